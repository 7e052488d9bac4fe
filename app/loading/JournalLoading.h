#pragma once

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/JournalSession.h"

class QAction;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QWidget;

// Makes a journal ready for the session without holding the window. A long journal is prepared
// a slice at a time while the window paints, moves and answers; past a moment a progress bar
// shows over the bottom of the memo with "Отмена" (Escape too). Meanwhile every other control
// of the program is disabled, so that nothing typed or clicked lands in a journal that is
// about to go, or in one half-built; a cancel leaves everything as it was. The focus stays
// with the window and goes back where it was after the load: no key but Escape stops it.
class JournalLoading : public QObject {
    Q_OBJECT

public:
    // Journals shorter than this are shown at once: they take a moment at most.
    static constexpr std::size_t kAtOnce = std::size_t{1} << 20;
    // The progress bar shows once a load has taken this long.
    static constexpr int kQuietMs = 300;

    // The progress shows over `memo`, which shows `session`.
    JournalLoading(QMainWindow& window, QWidget& memo, JournalSession& session);
    ~JournalLoading() override;

    // Runs `read` on a thread of its own, the window going on meanwhile with its controls held
    // as for a load; returns what it read, nothing when the user stopped the load meanwhile,
    // or throws what it threw.
    std::optional<std::string> readAside(const std::function<std::string()>& read);
    // Prepares `bytes` for the session, waiting here while the window goes on; returns the
    // journal prepared, for the session's replace, or nothing when the load was cancelled, or
    // the program is ending.
    std::unique_ptr<JournalSession::Preparation> prepare(std::string bytes);
    bool running() const { return running_; }
    // Stops the load that runs; it returns nothing.
    void cancel();

signals:
    // The progress bar and its cancel are showing.
    void progressShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Prepares slice by slice until done or cancelled, the window going on between slices.
    void runSlices(JournalSession::Preparation& preparation);
    void showProgress();
    void showPercent(int percent);
    // Holds every control but the cancel for as long as it lives.
    class Held;
    void holdControls();
    void releaseControls();

    QMainWindow& window_;
    QWidget& memo_;
    JournalSession& session_;
    QWidget* panel_;
    QProgressBar* bar_;
    QPushButton* cancelButton_;
    bool running_ = false;
    bool cancelled_ = false;
    // What was disabled for the load, to be enabled again after it.
    std::vector<QPointer<QWidget>> heldWidgets_;
    std::vector<QPointer<QAction>> heldActions_;
    QPointer<QWidget> focused_;
};
