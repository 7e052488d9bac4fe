#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

#include "journal/ClockValues.h"
#include "journal/Recorder.h"

class JournalSession;

class QAction;
class QMenu;
class QPushButton;
class QSystemTrayIcon;
class QWidget;
class TMemo;

// Shows, while a measurement runs, what runs and for how long: at the start of the window's
// title (the time first), beside the journal's open start line (painted, never in its text), in the button's
// description for screen readers, and in the system tray where the platform has one. The time
// is always the clock's now less the start, as its Stop would write it, never a count of
// ticks: after a sleep, a clock change or a restore it is still right. A measurement that has
// run for the hours after which Stop asks (journal::kLongRun) says so once, in the tray's
// notification, and the title says so until Stop. Idle, the title is the window's own and
// nothing else shows.
class RunningDisplay : public QObject {
    Q_OBJECT

public:
    // Shows the measurement running in `session`, following each change of it.
    RunningDisplay(QWidget& window, QPushButton& button, TMemo& memo, const JournalSession& session,
                   const journal::Clock& clock);
    ~RunningDisplay() override;

    // The window's title of its own, shown alone while nothing runs; unsaved changes are
    // marked after it, in the platform's way.
    void setIdleTitle(const QString& title);
    const QString& idleTitle() const { return idleTitle_; }
    // Reads the clock and shows what it says now; the display's own timer calls it once a second.
    void refresh();

    // "H:MM:SS", as the running time is shown; while the clock reads earlier than the start,
    // by how much, in words: never a time of 0:00:00 that is not so.
    static QString runningTime(std::chrono::seconds elapsed);
    // "Измерение «name» идёт с <its start> — H:MM:SS.", or without the name when it has none.
    static QString describe(const journal::MeasurementStart& start, const journal::ClockReading& now,
                            const journal::RegionalSettings& settings);
    // "Идёт измерение «name», <run>", or without the name when it has none.
    static QString runningNow(const journal::MeasurementStart& start, const QString& run);
    // The tray's icon, while there is one.
    QSystemTrayIcon* trayIcon() const { return tray_.get(); }

signals:
    // The tray menu's commands.
    void stopRequested();
    void windowRequested();
    // Once for each measurement that has run for journal::kLongRun, with what the tray's
    // notification says of it.
    void longRunTold(const QString& message);

private:
    void showInTray(std::chrono::seconds elapsed);
    void tellLongRun(const QString& name);

    QWidget& window_;
    QPushButton& button_;
    TMemo& memo_;
    const JournalSession& session_;
    const journal::Clock& clock_;
    QString idleTitle_;
    QTimer tick_;
    std::unique_ptr<QMenu> trayMenu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    long long trayLookedMinute_ = -1; // the minute a tray was last looked for, while there is none
    std::optional<journal::Instant> toldLongRunOf_; // the start of the measurement told of
};
