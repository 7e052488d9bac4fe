#include "Unit1.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QMenu>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>

#include "errorbox/Application.h"
#include "errorbox/Question.h"
#include "controls/AltTypesNothing.h"
#include "controls/FormFit.h"
#include "controls/KeyboardMenuBar.h"
#include "controls/RussianWords.h"
#include "controls/WaitCursor.h"
#include "loading/FolderJournalNote.h"
#include "loading/JournalLoading.h"
#include "loading/LoadRefusal.h"
#include "naming/ProcedureNameCompleter.h"
#include "platform/FileVersionInfo.h"
#include "platform/FreedMemory.h"
#include "memo/JournalMemo.h"
#include "session/JournalSession.h"
#include "recovery/RecoveryCopy.h"
#include "recovery/RecoveryQuestion.h"
#include "running/MomentQuestion.h"
#include "running/RunningDisplay.h"
#include "placement/WindowPlacement.h"
#include "versions/EarlierVersionsWindow.h"
#include "watching/ChangeNotice.h"
#include "watching/JournalWatch.h"
#include "journal/ConflictCopies.h"
#include "journal/JournalJoin.h"
#include "journal/PathText.h"
#include "journal/Measurements.h"
#include "journal/EarlierVersions.h"
#include "journal/JournalFile.h"
#include "journal/JournalKeeper.h"
#include "ui_Unit1.h"

#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

TForm1* Form1 = nullptr;

namespace {

// How many of the folder's newest earlier versions a conflict copy's base is looked for among:
// the journal both came from was kept by one of the last saves, if at all.
constexpr std::size_t kCopyBasesLooked = 8;

} // namespace

TForm1::TForm1(const journal::Clock& clock, journal::RegionalSettings settings,
               const std::filesystem::path& recoveryDirectory,
               QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TForm1>()), clock_(clock), settings_(std::move(settings)) {
    ui_->setupUi(this);
    Label1 = ui_->Label1;
    Memo1 = ui_->Memo1;
    Edit1 = ui_->Edit1;
    Button1 = ui_->Button1;
    MainMenu1 = ui_->MainMenu1;
    MenuItem1 = ui_->MenuItem1;
    MenuItem2 = ui_->MenuItem2;
    MenuItem3 = ui_->MenuItem3;
    MenuItem4 = ui_->MenuItem4;
    session_ = std::make_unique<JournalSession>(Memo1->documentMaker(), JournalScale{}, settings_);
    Memo1->showSession(*session_);
    altTypesNothingIn(*Memo1);
    altTypesNothingIn(*Edit1);

    keepJournalLinesLeftToRight();
    // A pasted name is never cut short without a word: one the journal cannot take is
    // refused whole at Start instead (journal::kLongestProcedureName).
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    // Empty, as the journal shown at start is; each journal that replaces it brings its names.
    names_ = std::make_unique<ProcedureNameCompleter>(*Edit1);
    // A fixed single border: the window can be minimised but not resized or maximised.
    // On Windows a fixed size alone still gets a sizing border, which lets a window manager
    // maximise the window: the thin frame of a fixed dialog has none.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    fitToFont(0);
    setFixedSize(sizeHint());
    // Where the window with its frame would be taller than the screen, the journal gives up
    // what it must.
    if (const QScreen* on = screen()) {
        const int over = height() + likelyFrame().top() + likelyFrame().bottom() - on->availableGeometry().height();
        if (over > 0) {
            fitToFont(centralWidget()->height() - over);
            setFixedSize(sizeHint());
        }
    }
    openWhereDesigned();

    // The name comes first in a measurement, so that is where typing goes.
    Edit1->setFocus();

    bindReportingErrors(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    // Right click, the menu key or Shift+F10: a forgotten Start or Stop put right.
    Button1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Button1, &QWidget::customContextMenuRequested, this, &TForm1::showButtonMenu);
    Button1->installEventFilter(this);
    letTheButtonTakeClicksOverTheNames();
    bindUndoToTheWindow();
    bindMenuToTheKeyboard();
    bindReportingErrors(MenuItem1, &QAction::triggered, this, &TForm1::MenuItem1Click);
    bindReportingErrors(MenuItem2, &QAction::triggered, this, &TForm1::MenuItem2Click);
    bindReportingErrors(MenuItem3, &QAction::triggered, this, &TForm1::MenuItem3Click);
    bindReportingErrors(MenuItem4, &QAction::triggered, this, &TForm1::MenuItem4Click);

    // A long journal's document leaves most of a hundred megabytes behind; given back once
    // the command that dropped it is done and has let go of what else it held.
    connect(session_.get(), &JournalSession::documentsDropped, this, [] { releaseFreedMemory(); }, Qt::QueuedConnection);
    recovery_ = std::make_unique<RecoveryCopy>(*session_, recoveryDirectory);
    // Earlier versions live beside the recovery copies.
    versions_ = std::make_unique<journal::EarlierVersions>(
        recoveryDirectory.parent_path() / "versions", std::filesystem::current_path());
    keeper_ = std::make_unique<journal::JournalKeeper>(*versions_);
    loading_ = new JournalLoading(*this, *Memo1, *session_);
    // A version's save killed part-way leaves a temporary file that only the next version
    // kept would find: the everyday save keeps none, so it goes now.
    journal::removeStaleTemporariesIn(versions_->directory());
    // A logout or shutdown may end the program without a word: have the copy up to date.
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this] { runReportingErrors([this] { recovery_->update(); }); });
    totalsFollow_ = new QTimer(this);
    totalsFollow_->setSingleShot(true);
    totalsFollow_->setInterval(kTotalsFollowMs);
    connect(totalsFollow_, &QTimer::timeout, this, [this] {
        runReportingErrors([this] {
            if (totals_ && totals_->isVisible()) {
                totals_->follow();
            }
        });
    });
    connect(session_.get(), &JournalSession::journalChanged, this, &TForm1::totalsToFollow);
    connect(session_.get(), &JournalSession::modifiedChanged, this, &QWidget::setWindowModified);
    sayWhatTheFolderHolds();
    running_ = new RunningDisplay(*this, *Button1, *Memo1, *session_, clock_);
    connect(running_, &RunningDisplay::stopRequested, this, [this] {
        runReportingErrors([this] {
            if (session_->measuring() && Button1->isEnabled()) {
                Button1Click();
            }
        });
    });
    connect(running_, &RunningDisplay::windowRequested, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
    // Whatever changed the work in hand (a click, an undo, a restore), the button says it.
    connect(session_.get(), &JournalSession::recorderStateChanged, this, [this] {
        const std::string_view caption = journal::captionFor(session_->recorderState());
        Button1->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
        totalsToFollow();
    });
    notice_ = new ChangeNotice(*Memo1, centralWidget());
    connect(notice_, &ChangeNotice::footTaken, Memo1, &TMemo::keepFootFree);
    watch_ = new JournalWatch(std::filesystem::path(journal::kJournalFileName), this);
    connect(watch_, &JournalWatch::changed, this, [this] { runReportingErrors([this] { takeOutsideChange(); }); });
    connect(watch_, &JournalWatch::looked, this, [this] { runReportingErrors([this] { joinConflictCopies(); }); });
    // The end of the session itself comes to the application object.
    qApp->installEventFilter(this);
}

TForm1::~TForm1() = default;

double TForm1::StartDate() const { return session_->startDate(); }
double TForm1::StartTime() const { return session_->startTime(); }

// The design's positions and sizes at the font it was drawn for; a larger font (a style
// sheet, the platform's theme, the system's text size) gets controls that show it whole,
// in a window as large as they need, still of a fixed size.
void TForm1::fitToFont(int heightAvailable) {
    for (QWidget* widget : std::initializer_list<QWidget*>{Label1, Edit1, Button1, MainMenu1, Memo1}) {
        widget->ensurePolished(); // a style sheet's font is the widget's only once polished
    }
    FormNeeds needs;
    needs.label = Label1->sizeHint();
    needs.lineSpacing = std::max(Label1->fontMetrics().lineSpacing(), Edit1->fontMetrics().lineSpacing());
    // The text and the style's own margins, frame and default indicator: what the style needs
    // to show the caption, without a minimum width of its own for looks.
    QStyleOptionButton option;
    option.initFrom(Button1);
    option.features = Button1->autoDefault() ? QStyleOptionButton::AutoDefaultButton : QStyleOptionButton::None;
    const QStyle* style = Button1->style();
    const int chrome = style->pixelMetric(QStyle::PM_ButtonMargin, &option, Button1) +
                       2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, Button1) +
                       (Button1->autoDefault() ? 2 * style->pixelMetric(QStyle::PM_ButtonDefaultIndicator, &option, Button1) : 0);
    for (const std::string_view caption : {journal::kStartCaption, journal::kStopCaption}) {
        const QString text = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
        // With room for a letter on either side, as the design gives its captions.
        needs.buttonWidth = std::max(needs.buttonWidth, Button1->fontMetrics().horizontalAdvance(text) + chrome +
                                                            2 * Button1->fontMetrics().averageCharWidth());
    }
    needs.menuBarWidth = MainMenu1->sizeHint().width();
    needs.memoLineSpacing = Memo1->fontMetrics().lineSpacing();
    // The design was drawn for the platform's own font at its usual size.
    QFont designed = QApplication::font();
    designed.setPointSize(9);
    needs.designLineSpacing = QFontMetrics(designed).lineSpacing();
    needs.heightAvailable = heightAvailable;

    const FormGeometry fitted = fitForm(needs);
    Label1->setGeometry(fitted.label);
    Edit1->setGeometry(fitted.field);
    Button1->setGeometry(fitted.button);
    Memo1->setGeometry(fitted.memo);
    centralWidget()->setFixedSize(fitted.client);
}

// The frame the window will have, not known before it is shown: a border of two pixels, as
// thin as one lets the designed window open whole on a screen of 800 by 600, and a title bar
// of two lines of the platform's text (the window manager's, not a style sheet's).
QMargins TForm1::likelyFrame() const {
    return QMargins(2, 2 * QFontMetrics(QApplication::font()).height() + 8, 2, 2);
}

// Where the window was designed to open, unless part of it would be off the screen there (a
// large font, a scaled screen). A window's position names its frame's corner, but an X11
// window manager puts the frame around the position a window asks for before it has a frame
// (seen with openbox).
void TForm1::openWhereDesigned() {
    const QPoint designed(396, 175);
    const bool positionsFrame = QGuiApplication::platformName() != QLatin1String("xcb");
    const QScreen* on = screen() ? screen() : QGuiApplication::primaryScreen();
    move(on ? openingPosition(designed, size(), likelyFrame(), positionsFrame, on->availableGeometry()) : designed);
}

// The journal's own words, dates and times read left to right, so a line is laid out that
// way even when it begins with a name in a right-to-left script; otherwise the bidirectional
// algorithm would move the name behind the time. Only the display changes, never the bytes.
// The option lives in the document, and each document made for the memo takes it from the one
// it shows.
void TForm1::keepJournalLinesLeftToRight() {
    QTextOption option = Memo1->document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    Memo1->document()->setDefaultTextOption(option);
}

void TForm1::Button1Click() {
    const journal::ClockReading now = clock_.now();
    if (!session_->measuring()) {
        startAt(now);
        return;
    }
    if (const std::optional<journal::ClockReading> end = endOfLongRun(now)) {
        stopAt(*end);
    }
}

void TForm1::startAt(const journal::ClockReading& at) {
    session_->start(Edit1->text().toStdString(), at);
}

void TForm1::stopAt(const journal::ClockReading& at) {
    const journal::MeasurementStart ended = session_->stop(at);
    // Ended: its name is the most recent, and the rest of the journal is as it was read.
    names_->measured(ended.StartLine);
}

// Shown in the empty memo as a placeholder is, never as its text; gone for good once the
// journal holds anything.
void TForm1::sayWhatTheFolderHolds() {
    const QString note = folderJournalNote(settings_, clock_.now().date);
    if (note.isEmpty()) {
        return;
    }
    Memo1->setPlaceholderText(note);
    Memo1->setAccessibleDescription(note);
    folderNote_ = connect(session_.get(), &JournalSession::journalChanged, this, [this] {
        if (!session_->isEmpty()) {
            Memo1->setPlaceholderText(QString());
            Memo1->setAccessibleDescription(QString());
            disconnect(folderNote_);
        }
    });
}

void TForm1::totalsToFollow() {
    if (totals_ && totals_->isVisible() && !totalsFollow_->isActive()) {
        totalsFollow_->start();
    }
}

std::optional<journal::ClockReading> TForm1::endOfLongRun(const journal::ClockReading& now) {
    // A clock put back would have the Stop write a negative total: its end is to be given.
    const journal::RecorderState& running = session_->recorderState();
    const bool clockBack = journal::clockBeforeStart(running, now);
    if (!clockBack && !journal::runsLong(running, now)) {
        return now;
    }
    const QString why =
        clockBack ? QStringLiteral("Часы показывают время раньше начала измерения: их перевели назад, или измерение "
                                   "начато по часам другого компьютера. Закончить его сейчас значило бы записать "
                                   "отрицательное время; укажите, когда оно закончилось.")
        : now.instant - running->StartInstant >= journal::kLongRun
            ? QStringLiteral("Оно идёт дольше %1 ч: быть может, Stop не нажали вовремя. Укажите, когда оно "
                             "закончилось, или закончите его сейчас.")
                  .arg(journal::kLongRunHours)
            : QStringLiteral("Оно начато в другой день: быть может, Stop не нажали вовремя. Укажите, когда оно "
                             "закончилось, или закончите его сейчас.");
    // The time in it runs on while the question is open, as in the title.
    const auto textNow = [this, why] {
        return RunningDisplay::describe(*session_->recorderState(), clock_.now(), settings_) + QStringLiteral("\n\n") + why;
    };
    std::vector<Answer> answers;
    if (!clockBack) {
        answers.push_back({QStringLiteral("Закончить сейчас"), QMessageBox::AcceptRole});
    }
    const std::size_t give = answers.size();
    answers.push_back({QStringLiteral("Указать время…"), QMessageBox::ActionRole});
    answers.push_back({QStringLiteral("Отмена"), QMessageBox::RejectRole});
    // Enter gives the time: a reflexive one would have written all the hours since.
    const std::size_t answer = ask(this, QMessageBox::Question, textNow(), QStringLiteral("Закончить измерение?"),
                                   answers, give, answers.size() - 1, textNow);
    if (answer < give) {
        return clock_.now();
    }
    if (answer == give) {
        return askMoment(this, QStringLiteral("Закончить в…"), QStringLiteral("Измерение закончилось:"), clock_,
                         settings_, likelyEnd(clock_.now()), [this](const journal::ClockReading& at) { return refusedStop(at); });
    }
    return std::nullopt;
}

journal::ClockReading TForm1::likelyEnd(const journal::ClockReading& now) const {
    const journal::MeasurementStart& start = *session_->recorderState();
    // A clock put back has no end before it that Stop would take.
    if (journal::clockBeforeStart(session_->recorderState(), now)) {
        return now;
    }
    const std::string journal = session_->text();
    const std::int64_t usual =
        journal::medianSecondsOf(journal::readMeasurements(journal).measurements, journal::procedureNameOf(start)).value_or(0);
    const std::int64_t intoDay = journal::millisecondsOfDay(start.StartTime) / 1000 + usual;
    const journal::LocalDate day = journal::localDateFromClockValue(start.StartDate + static_cast<double>(intoDay / 86400));
    const std::int64_t second = intoDay % 86400;
    const std::optional<journal::ClockReading> at =
        clock_.at(day, {static_cast<unsigned>(second / 3600), static_cast<unsigned>(second / 60 % 60),
                        static_cast<unsigned>(second % 60), 0});
    return at && at->instant <= now.instant ? *at : now;
}

QString TForm1::refusedStop(const journal::ClockReading& at) const {
    switch (journal::checkStopAt(session_->recorderState(), at, clock_.now())) {
    case journal::Correction::EndInTheFuture:
        return QStringLiteral("Конец измерения не может быть позже, чем сейчас.");
    case journal::Correction::EndBeforeStart:
        return QStringLiteral("Конец измерения не может быть раньше его начала, %1.")
            .arg(QString::fromStdString(journal::startStampOf(*session_->recorderState(), settings_)));
    default:
        return QString();
    }
}

void TForm1::startAtGivenMoment() {
    if (session_->measuring()) {
        return;
    }
    const std::optional<journal::ClockReading> at =
        askMoment(this, QStringLiteral("Начать в…"), QStringLiteral("Измерение началось:"), clock_, settings_,
                  clock_.now(), [this](const journal::ClockReading& moment) {
                      return journal::checkStartAt(moment, clock_.now()) == journal::Correction::Taken
                                 ? QString()
                                 : QStringLiteral("Начало измерения не может быть позже, чем сейчас.");
                  });
    if (at) {
        startAt(*at);
    }
}

void TForm1::stopAtGivenMoment() {
    if (!session_->measuring()) {
        return;
    }
    const std::optional<journal::ClockReading> at =
        askMoment(this, QStringLiteral("Закончить в…"), QStringLiteral("Измерение закончилось:"), clock_, settings_,
                  likelyEnd(clock_.now()), [this](const journal::ClockReading& moment) { return refusedStop(moment); });
    if (at) {
        stopAt(*at);
    }
}

void TForm1::showButtonMenu(const QPoint& at) {
    if (!Button1->isEnabled()) {
        return;
    }
    QMenu menu(this);
    const bool running = session_->measuring();
    QAction* correction = menu.addAction(running ? QStringLiteral("Закончить в…") : QStringLiteral("Начать в…"));
    // Opened on its command: Enter takes it at once.
    menu.setActiveAction(correction);
    // Asked once the menu is gone, not from inside it.
    if (menu.exec(Button1->mapToGlobal(at), correction) == correction) {
        runReportingErrors([this, running] { running ? stopAtGivenMoment() : startAtGivenMoment(); });
    }
}

void TForm1::bindUndoToTheWindow() {
    auto* undo = new QAction(this);
    undo->setShortcut(QKeySequence::Undo);
    auto* redo = new QAction(this);
    // The platform's keys for redo, and Ctrl+Y everywhere: a key given twice would be ambiguous.
    QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
    if (const QKeySequence ctrlY(QStringLiteral("Ctrl+Y")); !redoKeys.contains(ctrlY)) {
        redoKeys << ctrlY;
    }
    redo->setShortcuts(redoKeys);
    for (QAction* action : {undo, redo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    // The memo takes these keys itself while it has the keyboard; elsewhere they come here.
    connect(undo, &QAction::triggered, this, [this] {
        runReportingErrors([this] {
            if (Memo1->canUndo() && Memo1->isEnabled()) {
                Memo1->undoEdit();
            }
        });
    });
    connect(redo, &QAction::triggered, this, [this] {
        runReportingErrors([this] {
            if (Memo1->canRedo() && Memo1->isEnabled()) {
                Memo1->redoEdit();
            }
        });
    });
    Edit1->installEventFilter(this);
}

void TForm1::bindMenuToTheKeyboard() {
    // The keys every editor saves and opens with; one each for the two windows, free in the
    // journal and the name field alike.
    MenuItem1->setShortcut(QKeySequence::Save);
    MenuItem2->setShortcut(QKeySequence::Open);
    MenuItem4->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    MenuItem3->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    // F10 takes the keyboard to the menu bar as a lone Alt does, here as on Windows; no key
    // meant for the menu reaches the journal.
    auto* menuKey = new QAction(this);
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    menuKey->setShortcutContext(Qt::WindowShortcut);
    addAction(menuKey);
    connect(menuKey, &QAction::triggered, ui_->MainMenu1, &KeyboardMenuBar::takeTheKeyboard);
}

void TForm1::letTheButtonTakeClicksOverTheNames() {
    // The list is a popup: a press outside it only closes it, and the button would never see it.
    Edit1->completer()->popup()->installEventFilter(this);
}

void TForm1::FormShow() {
    VersionInfo = std::make_unique<TFileVersionInfo>();
    VersionInfo->setFileName(QCoreApplication::applicationFilePath());
    // Without a version the title still gets its marker, and no empty gap.
    const QString version = VersionInfo->VersionStrings.size() > 2 ? VersionInfo->VersionStrings[2] : QString();
    const QString title = running_->idleTitle().isEmpty() ? windowTitle() : running_->idleTitle();
    running_->setIdleTitle(title + (version.isEmpty() ? QString() : QStringLiteral(" ") + version) +
                           QStringLiteral(" альфа"));
}

void TForm1::MenuItem1Click() {
    // A save never takes away what the window did not see: another writer's change is joined first.
    const std::optional<journal::FileStamp> before = journal::stampOf(journal::kJournalFileName);
    if (OutsideChange outside = outsideChange(before); outside.bytes) {
        takeIn(std::move(*outside.bytes), before.value_or(journal::FileStamp{}));
    }
    // Saved over a research.txt this window never loaded: the save keeps the old one among the
    // earlier versions, and the notice joins it back with a click.
    std::optional<std::string> replaced;
    if (!session_->base() && keeper_->saveWouldReplace(*session_)) {
        replaced = keeper_->read();
    }
    // The stamp of what this save wrote: another writer's file put in its place at once is
    // another writer's change.
    const journal::FileStamp stamp = keeper_->save(*session_);
    session_->markOnDisk(stamp);
    watch_->know(stamp);
    if (replaced) {
        notice_->say(QStringLiteral("«research.txt» заменён журналом окна; прежний файл сохранён среди прежних версий."),
                     QStringLiteral("Объединить с журналом"), [this, old = std::move(*replaced)] {
                         showInPlace(journal::joinedJournals(old, session_->text()), journal::VersionReason::EarlierVersion);
                     });
    }
}

void TForm1::MenuItem2Click() { loadJournalFile(false); }

TForm1::Loaded TForm1::loadJournalFile(bool missingIsEmpty, const QString& afterRefusal) {
    std::error_code ec;
    if (missingIsEmpty && !std::filesystem::exists(std::filesystem::path(journal::kJournalFileName), ec)) {
        return Loaded::Shown;
    }
    const QString refused = QStringLiteral("Журнал «research.txt» не показан");
    const std::optional<journal::FileStamp> stamp = journal::stampOf(journal::kJournalFileName);
    std::optional<std::string> bytes;
    try {
        bytes = loading_->readAside([this] { return keeper_->read(); });
    } catch (const journal::JournalTooLarge& tooLarge) {
        tellTooLarge(this, refused, tooLarge.limit(), afterRefusal);
        return Loaded::Refused;
    }
    if (!bytes) {
        return Loaded::Stopped;
    }
    const Loaded loaded = showInPlace(std::move(*bytes), journal::VersionReason::Load, refused, afterRefusal);
    if (loaded == Loaded::Shown) {
        // The stamp taken before the read: a change meanwhile is told as another writer's.
        session_->markOnDisk(stamp.value_or(journal::FileStamp{}));
        watch_->know(stamp);
        recovery_->update();
        joinConflictCopies();
    }
    return loaded;
}

void TForm1::joinConflictCopies() {
    if (!session_->base() || loading_->running()) {
        return;
    }
    // One that could not be read or joined is said once, not at every look: it stays in the folder.
    std::vector<std::pair<std::filesystem::path, std::string>> copies;
    for (const std::filesystem::path& copy : journal::conflictCopiesIn(std::filesystem::current_path())) {
        if (unjoinedCopies_.contains(copy)) {
            continue;
        }
        try {
            copies.emplace_back(copy, journal::readWholeFile(copy, journal::pathText(copy)));
            unreadCopies_.erase(copy);
        } catch (const journal::JournalFileError&) {
            // Another window on the folder may have joined and taken it meanwhile, or hold it
            // as it does: looked at again at the next look, and said only when it still cannot
            // be read then.
            std::error_code ec;
            if (std::filesystem::exists(copy, ec) && !unreadCopies_.insert(copy).second) {
                unjoinedCopies_.insert(copy);
                throw;
            }
        }
    }
    // Only once the window is in step with research.txt, looked at after the copies were read:
    // a sync engine renames the file it replaces to the copy's name first and puts the new one
    // in its place after, so a copy read meanwhile may hold the very journal the window shows,
    // about to be replaced, and joined into it, it would be joined into nothing.
    if (copies.empty() || journal::stampOf(journal::kJournalFileName) != session_->base()->stamp) {
        return;
    }
    // Where the copy and the window's journal parted, when the folder's newest earlier versions
    // hold it: a line one of them changed is then one change, not two journals side by side.
    std::vector<std::string> earlier;
    for (const journal::EarlierVersion& version : versions_->list()) {
        if (earlier.size() == kCopyBasesLooked) {
            break;
        }
        try {
            earlier.push_back(versions_->read(version));
        } catch (const journal::JournalFileError&) {
            // one that cannot be read is no base
        }
    }
    QStringList joined;
    for (const auto& entry : copies) {
        // Named, not bound: the keep below takes the bytes into a lambda.
        const std::filesystem::path& copy = entry.first;
        const std::string& bytes = entry.second;
        unjoinedCopies_.insert(copy);
        const std::string shown = session_->text();
        const std::string together = journal::joinedByLines(journal::baseOfCopy(bytes, shown, earlier), bytes, shown);
        if (together != shown && showInPlace(together, journal::VersionReason::Join, {}, {}, true) != Loaded::Shown) {
            return;
        }
        // Kept first: a copy that cannot be kept stays in the folder.
        journal::sayingWhatIsLeft("Копия осталась в папке.", [&] {
            versions_->keep(bytes, journal::VersionReason::ConflictCopy);
        });
        unjoinedCopies_.erase(copy);
        std::error_code gone;
        std::filesystem::remove(copy, gone);
        joined << QString::fromStdString(journal::pathBytes(copy.filename()));
    }
    if (!joined.isEmpty()) {
        notice_->say(QStringLiteral("Копия конфликта синхронизации %1 объединена с журналом в окне и перенесена "
                                    "в прежние версии.")
                         .arg(QStringLiteral("«") + joined.join(QStringLiteral("», «")) + QStringLiteral("»")),
                     QStringLiteral("Отменить"), [this] {
                         if (Memo1->canUndo()) {
                             Memo1->undoEdit();
                         }
                     });
    }
}

TForm1::Loaded TForm1::showInPlace(std::string bytes, journal::VersionReason reason, const QString& refused,
                                   const QString& afterRefusal, bool keepPlace) {
    // A journal the program held itself, restored, is never refused.
    if (reason != journal::VersionReason::Restore) {
        if (const std::optional<journal::ShowRefusal> refusal = journal::refusalOf(bytes, kShowLimits)) {
            tellRefusal(this, refused, *refusal, afterRefusal);
            return Loaded::Refused;
        }
    }
    // What is shown already keeps its caret, undo history and text.
    if (!session_->holds(bytes)) {
        std::unique_ptr<JournalSession::Preparation> prepared = loading_->prepare(std::move(bytes));
        if (!prepared) {
            return Loaded::Stopped;
        }
        if (reason == journal::VersionReason::Load) {
            prepared->isOnDisk();
        }
        const WaitCursor waiting;
        const QStringList names = ProcedureNameCompleter::namesOf(prepared->bytes());
        // Whether there are unsaved changes is asked now: nothing could make any meanwhile.
        session_->replace(std::move(prepared), *keeper_, reason, keepPlace);
        names_->offer(names);
    }
    recovery_->update();
    return Loaded::Shown;
}

TForm1::OutsideChange TForm1::outsideChange(const std::optional<journal::FileStamp>& stamp) const {
    const std::optional<JournalSession::Base>& base = session_->base();
    if (!base || stamp == base->stamp) {
        return {};
    }
    std::string bytes;
    try {
        bytes = keeper_->read();
    } catch (const journal::JournalFileError&) {
        return {std::nullopt, true}; // gone or held: a save says so, a load too
    }
    if (bytes.size() == base->bytes.size() && journal::piecesBeginWith(base->bytes.views(), bytes)) {
        return {};
    }
    return {std::move(bytes)};
}

void TForm1::takeOutsideChange() {
    if (loading_->running()) {
        return; // the load reads the file itself
    }
    const std::optional<journal::FileStamp> stamp = journal::stampOf(journal::kJournalFileName);
    OutsideChange outside = outsideChange(stamp);
    if (outside.bytes) {
        takeIn(std::move(*outside.bytes), stamp.value_or(journal::FileStamp{}));
    } else if (outside.unread) {
        // Not read, so not known: the watch looks again at its next poll. Taken as seen, a
        // change another writer was still saving would be lost to this window's next save.
        watch_->know(session_->base()->stamp);
    } else if (session_->base() && stamp) {
        session_->markStamp(*stamp);
    }
}

void TForm1::takeIn(std::string bytes, const journal::FileStamp& stamp) {
    const JournalSession::Base& base = *session_->base();
    const auto measurements = [](std::string_view journal) {
        return static_cast<long long>(journal::readMeasurements(journal).measurements.size());
    };
    const std::string baseBytes = base.bytes.joined();
    const long long added = measurements(bytes) - measurements(baseBytes);
    const journal::TimeOfDay at = clock_.now().time;
    QString said = QStringLiteral("«research.txt» изменён другой программой в %1:%2")
                       .arg(at.hour)
                       .arg(at.minute, 2, 10, QLatin1Char('0'));
    if (added > 0) {
        said += QStringLiteral(": добавлено ") +
                countedInRussian(added, QStringLiteral("измерение"), QStringLiteral("измерения"), QStringLiteral("измерений"));
    }
    const int scrolled = Memo1->verticalScrollBar()->value();
    const bool joining = session_->hasUnsavedChanges();
    std::string shown = joining ? journal::joinedByLines(baseBytes, bytes, session_->text()) : bytes;
    if (showInPlace(std::move(shown), joining ? journal::VersionReason::Join : journal::VersionReason::Load, {}, {},
                    true) != Loaded::Shown) {
        return;
    }
    if (joining) {
        session_->sawOnDisk(std::move(bytes), stamp);
        said += QStringLiteral(", объединено с журналом в окне.");
    } else {
        session_->markOnDisk(stamp);
        said += QStringLiteral(".");
    }
    watch_->know(stamp);
    Memo1->verticalScrollBar()->setValue(scrolled);
    notice_->say(said, QStringLiteral("Отменить"), [this] {
        if (Memo1->canUndo()) {
            Memo1->undoEdit();
        }
    });
}

void TForm1::MenuItem3Click() {
    TEarlierVersionsWindow window(*versions_, settings_, clock_.now().date, this);
    placeBeside(window, *this, *Button1);
    // research.txt is not touched until the user saves.
    const auto show = [this](const std::string& bytes) {
        runReportingErrors([this, &bytes] {
            showInPlace(bytes, journal::VersionReason::EarlierVersion, QStringLiteral("Прежняя версия журнала не показана"));
        });
    };
    connect(&window, &TEarlierVersionsWindow::loadRequested, this, show);
    // The forgotten load mended: the version's lines first, then the journal's, in one step.
    connect(&window, &TEarlierVersionsWindow::joinRequested, this,
            [this, show](const std::string& bytes) { show(journal::joinedJournals(bytes, session_->text())); });
    window.exec();
}

void TForm1::MenuItem4Click() {
    const WaitCursor waiting;
    if (totals_) {
        totals_->refresh();
    } else {
        // Beside the main window, not over it: the journal stays in reach while it is open.
        totals_ = new TTotalsWindow([this] { return session_->text(); }, [this] { return session_->recorderState(); },
                                    clock_, settings_, this);
        totals_->setProgramName(running_->idleTitle());
        totals_->setAttribute(Qt::WA_DeleteOnClose);
        placeBeside(*totals_, *this, *Button1);
    }
    totals_->show();
    totals_->raise();
    totals_->activateWindow();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Restoring from the task bar is a spontaneous show; only showing the window counts.
    if (!event->spontaneous()) {
        runReportingErrors([this] { FormShow(); });
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (loading_->running()) {
        // The load stops, changing nothing, and the window is closed as usual after it.
        loading_->cancel();
        event->ignore();
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    event->setAccepted(mayClose());
    // The totals show this journal: they go with it, and leave nothing open to keep the
    // program running.
    if (event->isAccepted() && totals_) {
        totals_->close();
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::ShortcutOverride) {
        // Undo and redo are the field's own only while it has typing to undo or redo; not
        // taken here, they reach the window's history.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = key->matches(QKeySequence::Undo);
        const bool redo = key->matches(QKeySequence::Redo) || key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y);
        if ((undo && !Edit1->isUndoAvailable()) || (redo && !Edit1->isRedoAvailable())) {
            return true;
        }
    }
    if (watched == Button1 && event->type() == QEvent::KeyPress) {
        // Windows itself turns Shift+F10 into the menu key; X11 leaves it a key.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->keyCombination() == QKeyCombination(Qt::ShiftModifier, Qt::Key_F10) &&
            QGuiApplication::platformName() != QLatin1String("windows")) {
            showButtonMenu(Button1->rect().center());
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonPress && watched == Edit1->completer()->popup()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint onButton = Button1->mapFromGlobal(mouse->globalPosition().toPoint());
        if (mouse->button() == Qt::LeftButton && Button1->rect().contains(onButton) && Button1->isEnabled()) {
            Edit1->completer()->popup()->hide();
            runReportingErrors([this] { Button1Click(); });
            return true;
        }
    }
    // The system asks the toolkit to quit when the session ends (WM_ENDSESSION on Windows, the
    // session manager's "die" on X11), and the toolkit would close the window, which asks about
    // unsaved changes that nobody is there to answer while the system waits on us. A quit of
    // the program's own is posted, never spontaneous.
    if (watched == qApp && event->type() == QEvent::Quit && event->spontaneous()) {
        endWithSession();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Ends the program as a logout or shutdown does elsewhere: unsaved changes stay in the
// recovery copy, written and synced now, with the running measurement beside it, for the next
// start to offer back.
void TForm1::endWithSession() {
    try {
        recovery_->update();
    } catch (const std::exception&) {
        // Nobody is left to read a message: the copy taken at the session's first notice stands.
    }
    QCoreApplication::exit(0);
}

bool TForm1::mayClose() {
    if (!session_->hasUnsavedChanges()) {
        return true; // a running measurement stays kept, for the next start here
    }
    QString question = QStringLiteral("Журнал изменён и не сохранён. Сохранить изменения в «research.txt»?");
    if (const journal::RecorderState& running = session_->recorderState()) {
        const QString time = RunningDisplay::runningTime(journal::elapsed(running, clock_.now()));
        question += QStringLiteral("\n\n") + RunningDisplay::runningNow(*running, time) +
                    QStringLiteral(". Оно не прервётся: при следующем запуске в этой папке его можно будет закончить.");
    }
    if (keeper_->saveWouldReplace(*session_)) {
        question += QStringLiteral("\n\nВ «research.txt» есть то, чего нет в журнале; прежний файл будет сохранён "
                                   "среди прежних версий.");
    }
    question += QStringLiteral("\n\n«Не сохранять» оставит журнал среди прежних версий.");
    enum { Save, Discard, Stay };
    const std::size_t answer = ask(this, QMessageBox::Warning, question, QStringLiteral("Сохранить изменения?"),
                                   {{QStringLiteral("Сохранить"), QMessageBox::AcceptRole},
                                    {QStringLiteral("Не сохранять"), QMessageBox::DestructiveRole},
                                    {QStringLiteral("Отмена"), QMessageBox::RejectRole}},
                                   Save, Stay);

    bool closing = false;
    if (answer == Save) {
        // A failed save shows the error box and leaves the window open, the journal as it was.
        runReportingErrors([this, &closing] {
            MenuItem1Click();
            closing = true;
        });
    } else if (answer == Discard) {
        // Kept first; when it cannot be, the error box says so and the window stays open.
        runReportingErrors([this, &closing] {
            const journal::JournalSnapshot journal = session_->snapshot();
            journal::sayingWhatIsLeft("Окно не закрыто, журнал в нём не изменён.", [&] {
                keeper_->keepLetGo(journal.views(), journal::VersionReason::NotSavedAtClose);
            });
            session_->markSaved(); // counts as saved: nothing left to recover either
            closing = true;
        });
    }
    return closing;
}

// A measurement left alone belongs to the journal saved in its folder, which is shown for it.
// Where that cannot be (refused, unreadable, its load stopped), the measurement runs on all
// the same, in the journal the window shows, and the window says so: its Stop writes its start
// again, then its end and total, to be saved or joined to research.txt.
void TForm1::showFolderJournalFor(const journal::MeasurementStart& running) {
    const QString name = QString::fromStdString(journal::procedureNameOf(running));
    const QString runsOn =
        (name.isEmpty() ? QStringLiteral("Измерение идёт дальше") : QStringLiteral("Измерение «%1» идёт дальше").arg(name)) +
        QStringLiteral(" в журнале окна. Stop запишет в него начало измерения, конец и итог; журнал можно сохранить "
                       "в «research.txt» (прежний файл останется среди прежних версий, и его можно будет присоединить) "
                       "или сохранить позже.");
    QString notShown;
    try {
        switch (loadJournalFile(true, runsOn)) {
        case Loaded::Shown:
        case Loaded::Refused: // and said so, with what becomes of the measurement
            return;
        case Loaded::Stopped:
            notShown = QStringLiteral("Загрузка журнала «research.txt» остановлена.");
            break;
        }
    } catch (const std::exception& failed) {
        notShown = QStringLiteral("Журнал «research.txt» не показан: %1").arg(QString::fromUtf8(failed.what()));
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Журнал не показан"),
                    notShown + QStringLiteral("\n\n") + runsOn, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TForm1::offerRecovery() {
    const auto restore = [this](const std::optional<std::string>& bytes, const std::optional<std::string>& measurement) {
        const journal::RecorderState running = measurement ? journal::parseMeasurement(*measurement) : std::nullopt;
        if (bytes) {
            // A load of the copy stopped half-way leaves it, and its measurement, for next time.
            if (showInPlace(*bytes, journal::VersionReason::Restore) != Loaded::Shown) {
                return false;
            }
        } else if (running) {
            showFolderJournalFor(*running);
        } else if (loadJournalFile(true) != Loaded::Shown) {
            return false;
        }
        // The measurement that ran when the program ended runs on, from its own start.
        if (running) {
            session_->resume(*running);
            Edit1->setText(QString::fromStdString(journal::procedureNameOf(*running)));
        }
        return true;
    };
    const auto describe = [this](const std::string& measurement) {
        const journal::RecorderState running = journal::parseMeasurement(measurement);
        return running ? RunningDisplay::describe(*running, clock_.now(), settings_) : QString();
    };
    const auto keepDeleted = [this](const std::string& bytes) {
        const std::string_view piece(bytes);
        journal::sayingWhatIsLeft("Резервная копия журнала не удалена.", [&] {
            keeper_->keepLetGo(journal::BytePieces(&piece, 1), journal::VersionReason::DeletedAtStart);
        });
    };
    offerOrphans(this, *recovery_, restore, describe, keepDeleted);
}
