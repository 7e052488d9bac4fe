#pragma once

#include <QMainWindow>
#include <QPointer>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "journal/DateTimeText.h"
#include "journal/EarlierVersions.h"
#include "journal/JournalKeeper.h"
#include "journal/Recorder.h"
#include "journal/ShowLimits.h"
#include "totals/TotalsWindow.h"

class ChangeNotice;
class JournalLoading;
class JournalSession;
class JournalWatch;
class ProcedureNameCompleter;
class RunningDisplay;
class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTimer;
class RecoveryCopy;
class TFileVersionInfo;
class TMemo;

namespace Ui {
class TForm1;
}

// The main window: it binds the journal's session, which holds the journal and the work in hand
// (the measurement running, with each step of the journal's history), to the controls that
// show it. Memo1 shows the journal; the button, the running time, the totals and the recovery
// copy follow the session's state, whatever changed it: a click, an undo, a restore.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // Unsaved changes are kept in `recoveryDirectory` until they are saved or discarded.
    TForm1(const journal::Clock& clock, journal::RegionalSettings settings,
           const std::filesystem::path& recoveryDirectory, QWidget* parent = nullptr);
    ~TForm1() override;

    QLabel* Label1;
    TMemo* Memo1;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QMenuBar* MainMenu1;
    QAction* MenuItem1;
    QAction* MenuItem2;
    QAction* MenuItem3;
    QAction* MenuItem4;

    std::unique_ptr<TFileVersionInfo> VersionInfo;
    // Where the last measurement started, kept after its stop.
    double StartDate() const;
    double StartTime() const;

    void Button1Click();
    // A forgotten Start or Stop put right: the start, or the end, at a moment the user gives.
    void startAtGivenMoment();
    void stopAtGivenMoment();
    void FormShow();
    void MenuItem1Click();
    void MenuItem2Click();
    // Lists this folder's earlier versions; the one chosen is loaded as a load would.
    void MenuItem3Click();
    // Opens the totals of the journal as it is now, or reads it again into the one open.
    void MenuItem4Click();
    TTotalsWindow* totalsWindow() const { return totals_; }

    // Offers back, one by one, the unsaved journals of programs that ended without saving
    // them, until the user restores one or puts the question off to the next start.
    void offerRecovery();
    // The journal worked on: Memo1 shows it.
    JournalSession& session() { return *session_; }
    RecoveryCopy& recoveryCopy() { return *recovery_; }
    // research.txt watched for other writers; look() takes a change in at once.
    JournalWatch& journalWatch() { return *watch_; }
    ChangeNotice& changeNotice() { return *notice_; }
    RunningDisplay& runningDisplay() { return *running_; }
    journal::EarlierVersions& earlierVersions() { return *versions_; }

    // Files larger than this are refused on load: the memo needs many times a file's size.
    static constexpr std::uintmax_t kLoadLimit = journal::kJournalLoadLimit;
    // Files past these are refused before anything is replaced (a journal the program held
    // itself, restored, never is): one that would take far longer to show than a journal of
    // its size, as bench/load_shapes measures. And the memo lays a line out whole, in time
    // that grows with the square of a line without spaces: 32 KiB take some 160 ms to show
    // and 80 ms a key to type into on a busy machine here, 128 KiB take 2.4 s and 1.2 s.
    static constexpr journal::ShowLimits kShowLimits{std::size_t{32} << 10};
    // The totals open follow the journal at most this often: reading a long journal's
    // measurements takes some tens of milliseconds.
    static constexpr int kTotalsFollowMs = 400;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Asks about unsaved changes when there are any; whether the window may close.
    bool mayClose();
    void endWithSession();
    void startAt(const journal::ClockReading& at);
    void stopAt(const journal::ClockReading& at);
    void totalsToFollow();
    // The empty window says what research.txt in the folder holds, and how to load it.
    void sayWhatTheFolderHolds();
    // The moment a Stop of a measurement most likely left running ends it at: now, or one
    // the user gives; none when the user thinks better of it.
    std::optional<journal::ClockReading> endOfLongRun(const journal::ClockReading& now);
    QString refusedStop(const journal::ClockReading& at) const;
    // Where a measurement left running most likely ended: its start plus the median of its
    // procedure's earlier measurements (its start where there are none), never after `now`.
    journal::ClockReading likelyEnd(const journal::ClockReading& now) const;
    void showButtonMenu(const QPoint& at);
    // Undo and redo wherever the keyboard is in the window: in the name field they are its
    // own while it has typing to undo or redo.
    void bindUndoToTheWindow();
    // Alt+letter, F10 and a shortcut for each of the menu's commands.
    void bindMenuToTheKeyboard();
    // A click on the button while the name list is open closes the list and is the click.
    void letTheButtonTakeClicksOverTheNames();
    // How a journal put in place of the one shown ended: shown (or nothing to show), refused
    // with its reason told, or stopped by the user, changing nothing.
    enum class Loaded { Shown, Refused, Stopped };
    // Loads research.txt, as Загрузить does. A missing research.txt is an empty journal when
    // `missingIsEmpty`, and leaves the journal shown as it is. `afterRefusal`: what a refusal
    // to show the file says after its reason.
    Loaded loadJournalFile(bool missingIsEmpty, const QString& afterRefusal = {});
    // The one road of a journal in place of the one shown, whatever brought it (a load, an
    // earlier version, a restore): refused when it could not be shown (told as `refused`,
    // then its reason and `afterRefusal`), unless the program held it itself; left alone
    // when shown already; a long one shown without holding the window. The journal replaced
    // is kept first when it has unsaved changes; a journal loaded counts as saved; the
    // recovery copy follows at once.
    Loaded showInPlace(std::string bytes, journal::VersionReason reason, const QString& refused = {},
                       const QString& afterRefusal = {}, bool keepPlace = false);
    // research.txt is no longer as the window last read or wrote it: another writer's change,
    // taken in as one step of the history and said in the notice line. A journal without
    // unsaved changes shows the file; one with them joins the file's changes since the base
    // into its own (journal::joinedByLines). Nothing without a base, or with the bytes of it.
    void takeOutsideChange();
    // What research.txt holds against the base: its bytes when they differ; none when they do
    // not, or there is no base or no file, and none but `unread` when it could not be read
    // now (under Windows another writer holds it while it saves). `stamp`: the file's, read
    // once by the caller before the bytes, and taken as theirs.
    struct OutsideChange {
        std::optional<std::string> bytes;
        bool unread = false;
    };
    OutsideChange outsideChange(const std::optional<journal::FileStamp>& stamp) const;
    // Shows `bytes`, research.txt as another writer left it, as takeOutsideChange says.
    void takeIn(std::string bytes, const journal::FileStamp& stamp);
    // Joins each sync engine's conflict copy of research.txt in the folder into the journal
    // shown, as one step, against what both most likely came from (their common beginning),
    // then keeps it among the earlier versions and takes it out of the folder, so that each is
    // joined once. Only while the window shows research.txt as it is (its base).
    void joinConflictCopies();
    void showFolderJournalFor(const journal::MeasurementStart& running);
    // The journal no taller than leaves the client area `heightAvailable` (none when 0).
    void fitToFont(int heightAvailable);
    void openWhereDesigned();
    QMargins likelyFrame() const;
    void keepJournalLinesLeftToRight();

    std::unique_ptr<Ui::TForm1> ui_;
    const journal::Clock& clock_;
    const journal::RegionalSettings settings_;
    // Declared before what reads it, so that it outlives them; it goes before Memo1, a child
    // of the window, which shows it.
    std::unique_ptr<JournalSession> session_;
    std::unique_ptr<RecoveryCopy> recovery_;
    std::unique_ptr<journal::EarlierVersions> versions_;
    // Every save, load and replacement of the session's journal, so that none loses what it held.
    std::unique_ptr<journal::JournalKeeper> keeper_;
    QPointer<TTotalsWindow> totals_;
    JournalLoading* loading_;
    // The names the name field offers: those of the journal shown.
    std::unique_ptr<ProcedureNameCompleter> names_;
    RunningDisplay* running_;
    // The totals open read the journal again this long after it changed, not on every key.
    QTimer* totalsFollow_;
    // research.txt watched for other writers, and the line that says what they did.
    JournalWatch* watch_;
    ChangeNotice* notice_;
    // Conflict copies tried and not joined (unreadable, refused, not kept): left alone.
    std::set<std::filesystem::path> unjoinedCopies_;
    // Conflict copies that could not be read at the last look.
    std::set<std::filesystem::path> unreadCopies_;
    // Takes the folder's note away once the journal holds anything.
    QMetaObject::Connection folderNote_;
};

// The one main window, as long as it exists.
extern TForm1* Form1;
