/*
 * Keeps the title, the memo's note, the button's description and the tray in step with the
 * session's recorder state. All of them are set from refresh(), which runs on a state change, on a
 * new idle title and on a one-shot timer that it rearms while a measurement runs. Each pass works
 * everything out again from the state and the clock. What lasts between passes is the tray icon
 * with its menu, the minute a tray was last looked for and the start of the measurement whose long
 * run was told.
 */
#include "RunningDisplay.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QWidget>

#include "memo/JournalMemo.h"
#include "session/JournalSession.h"

namespace {

// Where the platform marks unsaved changes in the title, as the window says it has them.
const QString kModifiedMark = QStringLiteral("[*]");

using journal::kLongRunHours;

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString RunningDisplay::runningNow(const journal::MeasurementStart& start, const QString& run) {
    const QString name = fromUtf8(journal::procedureNameOf(start));
    return name.isEmpty() ? QStringLiteral("Идёт измерение, %1").arg(run)
                          : QStringLiteral("Идёт измерение «%1», %2").arg(name, run);
}

// The window is the parent and deletes the display. The other references are only borrowed, so
// what they refer to must outlive it. Nothing is shown until the first refresh().
RunningDisplay::RunningDisplay(QWidget& window, QPushButton& button, TMemo& memo, const JournalSession& session,
                               const journal::Clock& clock)
    : QObject(&window), window_(window), button_(button), memo_(memo), session_(session), clock_(clock) {
    tick_.setSingleShot(true);
    // A coarse timer may be off by some 5%, about 50 ms in a second, and could fire before the
    // second has turned.
    tick_.setTimerType(Qt::PreciseTimer);
    connect(&tick_, &QTimer::timeout, this, &RunningDisplay::refresh);
    connect(&session_, &JournalSession::recorderStateChanged, this, &RunningDisplay::refresh);
}

// Defined here, where QMenu and QSystemTrayIcon are complete types, as their unique_ptr members
// need.
RunningDisplay::~RunningDisplay() = default;

QString RunningDisplay::runningTime(std::chrono::seconds elapsed) {
    if (elapsed.count() < 0) {
        // The call inside gets a positive time, so it goes one level deep: -65 s puts 0:01:05 into
        // the words.
        return QStringLiteral("часы на %1 раньше начала").arg(runningTime(-elapsed));
    }
    const long long seconds = elapsed.count();
    // Hours are neither padded nor wrapped into days: 93784 s gives 26:03:04.
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString RunningDisplay::describe(const journal::MeasurementStart& start, const journal::ClockReading& now,
                                 const journal::RegionalSettings& settings) {
    const QString name = fromUtf8(journal::procedureNameOf(start));
    const QString since = fromUtf8(journal::startStampOf(start, settings));
    const QString run = runningTime(journal::elapsedOnStamps(start.StartInstant, now.instant));
    return name.isEmpty() ? QStringLiteral("Измерение идёт с %1 — %2.").arg(since, run)
                          : QStringLiteral("Измерение «%1» идёт с %2 — %3.").arg(name, since, run);
}

void RunningDisplay::setIdleTitle(const QString& title) {
    idleTitle_ = title;
    refresh();
}

void RunningDisplay::refresh() {
    // A refresh from outside the timer would otherwise leave the old tick pending, and the idle
    // branch must leave none.
    tick_.stop();
    const journal::RecorderState& state = session_.recorderState();
    if (!state) {
        window_.setWindowTitle(idleTitle_ + kModifiedMark);
        memo_.setRunningNote(QString());
        button_.setAccessibleDescription(QStringLiteral("Начать измерение"));
        // Later: a Stop from the tray's own menu comes from inside that menu.
        if (tray_) {
            tray_->hide();
            // release() empties the pointers, so nothing is deleted twice and the next measurement
            // makes a new icon and menu.
            tray_.release()->deleteLater();
            trayMenu_.release()->deleteLater();
        }
        // Without this, a next measurement in the same minute of its run would not look for a
        // tray.
        trayLookedMinute_ = -1;
        return;
    }
    const journal::ClockReading now = clock_.now();
    const std::chrono::seconds elapsed = journal::elapsed(state, now);
    const QString name = fromUtf8(journal::procedureNameOf(*state));
    const QString time = runningTime(elapsed);
    const bool longRun = elapsed >= journal::kLongRun;
    const QString longRunSaid = longRun ? QStringLiteral(" — идёт дольше %1 ч").arg(kLongRunHours) : QString();
    // The time first: a narrow title or a task bar's button shortens the end. A clock put back
    // is said after the name, whose measurement it concerns.
    const QString lead = name.isEmpty()           ? time
                         : elapsed.count() < 0    ? name + QStringLiteral(": ") + time
                                                  : time + QStringLiteral(" ") + name;
    // With a name, 3909 s gives "1:05:09 name", then the long-run words if due, then the idle
    // title.
    window_.setWindowTitle(lead + longRunSaid + QStringLiteral(" — ") + idleTitle_ + kModifiedMark);
    memo_.setRunningNote(time, state->StartLine);
    // What a press does, then what runs: the caption alone is a word of another language.
    button_.setAccessibleDescription(name.isEmpty() ? QStringLiteral("Закончить измерение, идёт %1").arg(time)
                                                    : QStringLiteral("Закончить измерение «%1», идёт %2").arg(name, time));
    // Comes before tellLongRun, which needs the icon made here to show its notification.
    showInTray(elapsed);
    // Told by start and not cleared when idle, so a measurement taken up again with the same start
    // is not told twice. The start is noted before telling, so a refresh made by a receiver of
    // longRunTold does not tell again.
    if (longRun && toldLongRunOf_ != state->StartInstant) {
        toldLongRunOf_ = state->StartInstant;
        tellLongRun(name);
    }
    // Next when the second the stamps print turns over.
    const auto intoSecond = std::chrono::duration_cast<std::chrono::milliseconds>(
        now.instant - std::chrono::floor<std::chrono::seconds>(now.instant));
    // At 250 ms into a second the wait is 755 ms; the extra 5 ms put the tick just past the turn.
    tick_.start(static_cast<int>(1000 - intoSecond.count()) + 5);
}

void RunningDisplay::tellLongRun(const QString& name) {
    const QString message = name.isEmpty() ? QStringLiteral("Измерение идёт уже %1 ч").arg(kLongRunHours)
                                           : QStringLiteral("Измерение «%1» идёт уже %2 ч").arg(name).arg(kLongRunHours);
    // Without a tray the title says it alone.
    if (tray_) {
        tray_->showMessage(idleTitle_, message, QSystemTrayIcon::Information);
    }
    // Sent with or without a tray, so a receiver cannot take it that a notification was shown.
    emit longRunTold(message);
}

// Needs a running measurement, since the tooltip dereferences the recorder state.
void RunningDisplay::showInTray(std::chrono::seconds elapsed) {
    if (!tray_) {
        // Looked for once a minute while there is none: a panel may start meanwhile.
        const long long minute = elapsed.count() / 60;
        // At 59 s the minute is still 0 and nothing is looked for; at 60 s it is 1 and the search
        // runs again.
        if (minute == trayLookedMinute_) {
            return;
        }
        trayLookedMinute_ = minute;
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            return;
        }
        trayMenu_ = std::make_unique<QMenu>();
        // The menu only emits signals; the icon goes once the session reports the measurement
        // ended.
        connect(trayMenu_->addAction(QStringLiteral("Stop")), &QAction::triggered, this, &RunningDisplay::stopRequested);
        connect(trayMenu_->addAction(QStringLiteral("Показать окно")), &QAction::triggered, this,
                &RunningDisplay::windowRequested);
        tray_ = std::make_unique<QSystemTrayIcon>(window_.windowIcon());
        // The icon does not take ownership of the menu, hence the separate pointer.
        tray_->setContextMenu(trayMenu_.get());
        connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Other reasons are passed over, among them the request for the context menu, which
            // the icon opens itself.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                emit windowRequested();
            }
        });
        tray_->show();
    }
    // To the second, as the title: "0:05" would read as five seconds.
    tray_->setToolTip(runningNow(*session_.recorderState(), runningTime(elapsed)));
}
