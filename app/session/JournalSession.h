#pragma once

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "JournalBuild.h"
#include "JournalHistory.h"
#include "JournalRuns.h"
#include "journal/EarlierVersions.h"
#include "journal/JournalFile.h"
#include "journal/Journal.h"
#include "journal/Recorder.h"

class QString;
class QTextDocument;

namespace journal {
class JournalKeeper;
}

// The journal being worked on, apart from any widget, and its only store: its bytes in the
// document of the journal shown (JournalDocument), the history of the journals that undo and
// redo reach (JournalHistory), the bytes last loaded or saved and whether the journal differs
// from them, the recorder's state that belongs with each step, and the replacement of the
// whole journal. A view (the memo) shows its document and turns keys, pastes and drops into
// edits of it; the session tells the view where the caret goes.
// The sizes at which the session's roads change: the runs of lines its bytes are kept in,
// the slices a long journal is shown in, and what the history keeps. Tests and the fuzzer
// make them small, so that short journals take every road a long one does.
struct JournalScale {
    int runPositions = JournalRuns::kPositions;
    std::size_t sliceBytes = JournalBuild::kSliceBytes;
    HistoryLimits history{};
};

class JournalSession : public QObject, public journal::JournalStore {
    Q_OBJECT

public:
    // Makes a document for the session, owned by `owner`: the view's, laid out for it.
    using NewDocument = std::function<QTextDocument*(QObject* owner)>;
    // A document laid out for no view: the session of a test, a fuzzer or a benchmark.
    static QTextDocument* plainDocument(QObject* owner);

    // Start and Stop write their times as `settings` say.
    explicit JournalSession(NewDocument newDocument = plainDocument, JournalScale scale = {},
                            journal::RegionalSettings settings = {}, QObject* parent = nullptr);
    ~JournalSession() override;

    // The shown journal's document, which the view shows.
    QTextDocument* document() const { return shown_; }
    // Where the view's caret stands; each journal of the history is left with its caret there.
    void setCaretSource(std::function<int()> caret) { caret_ = std::move(caret); }

    bool isEmpty() const override;
    bool endsWithLineBreak() const override;
    // Appends bytes at the end, and puts the caret there.
    void appendAtEnd(std::string_view bytes) override;
    std::string text() const override;
    // Whether the journal's bytes are `bytes`, without joining its own.
    bool holds(std::string_view bytes) const;
    // The same bytes as text(), in pieces shared with the session, for another thread to write.
    journal::JournalSnapshot snapshot() const override;
    // The shown journal's runs of lines, gathered anew: each run's bytes and its positions.
    const JournalRuns& freshRuns() const { return history_->freshRuns(); }

    // A journal being made ready to show, a slice at a time, away from the one shown: the
    // thread can paint and answer between slices, and a preparation dropped changes nothing.
    class Preparation {
    public:
        ~Preparation();
        bool done() const;
        void step();
        // How much of it is ready, from 0 to 1.
        double progress() const;
        // Prepares what is left.
        void finish();
        // The journal's bytes, as given to prepare().
        const std::string& bytes() const;
        // The bytes are research.txt's as read: shown, they count as saved from the first
        // moment, never unsaved for an instant in between (a title marked so meanwhile tells
        // of a change nobody made, and the recovery copy would start writing one).
        void isOnDisk();

    private:
        friend class JournalSession;
        struct Parts;
        explicit Preparation(std::unique_ptr<Parts> parts);
        std::unique_ptr<Parts> parts_;
    };
    std::unique_ptr<Preparation> prepare(std::string bytes);
    // Shows the journal prepared in place of the one shown, as one step of the journal's
    // history: the journal before it stays one undo away, with its own undo steps behind it.
    // Into a journal nobody has touched yet (empty, nothing to undo) the history starts with
    // the replacement instead. The journal is then unsaved when its bytes are not those last
    // loaded or saved. What is left of the preparation is finished first.
    void replace(std::unique_ptr<Preparation> prepared, bool keepPlace = false);
    // The same, after `keeper` kept the journal shown with `reason` when it has unsaved
    // changes; when it cannot be kept, the journal shown stays as it was.
    // `keepPlace`: the caret stays on the line of the same number, as for a journal another
    // writer changed, rather than going to the start.
    void replace(std::unique_ptr<Preparation> prepared, journal::JournalKeeper& keeper, journal::VersionReason reason,
                 bool keepPlace = false);
    // What an edit of the whole journal does: the journal becomes `text`, in a document of
    // its own, and the one it replaced stays whole, one undo away; the caret at its end.
    void replaceWhole(const QString& text);

    // The journal's bytes are those on disk now, loaded or saved: unsaved changes are what
    // differs from them. Once they are empty, the journal's byte-order mark is gone.
    void markSaved();
    // research.txt as the window last read or wrote it: what another writer's change is told
    // from, and what a join of it starts from.
    struct Base {
        journal::JournalSnapshot bytes;
        journal::FileStamp stamp;
    };
    // None until the window loaded or saved research.txt.
    const std::optional<Base>& base() const { return base_; }
    // The journal shown is research.txt now, with `stamp`: just loaded or saved. It is the
    // base, and unsaved changes are what differs from it.
    void markOnDisk(const journal::FileStamp& stamp);
    // research.txt holds `bytes` now, with `stamp`, and the window has taken them in (joined
    // them into the journal shown): they are the base, and unsaved changes are what differs
    // from them.
    void sawOnDisk(std::string bytes, const journal::FileStamp& stamp);
    // research.txt was written again with the base's own bytes: only its stamp is new.
    void markStamp(const journal::FileStamp& stamp) {
        if (base_) {
            base_->stamp = stamp;
        }
    }
    // Whether the bytes differ from those last loaded or saved: the one comparison, kept as
    // the journal changes. A journal back at those bytes counts as unchanged again, however
    // it got there (a character typed and deleted is no change), and says so with
    // modifiedChanged. The document's own modified flag only follows it, for the view.
    bool hasUnsavedChanges() const { return unsaved_; }
    // Whether the journal's bytes begin with a byte-order mark, which its document does not show.
    bool hasByteOrderMark() const { return history_->byteOrderMark(); }

    // The work in hand: the measurement running in the journal shown, if any. It belongs with
    // each state of the journal, as the one it was made in: undo and redo, across
    // replacements too, bring it back with the journal; edits by hand keep it. Every change
    // of it is said with recorderStateChanged.
    const journal::RecorderState& recorderState() const { return history_->recorderState(); }
    bool measuring() const { return recorderState().has_value(); }
    // Where the last measurement started, kept after its stop; zero before the first.
    double startDate() const { return lastStart_.StartDate; }
    double startTime() const { return lastStart_.StartTime; }
    // A Start of `procedureName` at `at`: its start line at the journal's end, made in the
    // running state, as one step of the history. A name over journal::kLongestProcedureName
    // throws std::length_error and changes nothing.
    void start(std::string_view procedureName, const journal::ClockReading& at);
    // The end of the running measurement at `at` (journal::appendEnd), made in the idle state,
    // as one step of the history; returns the measurement ended. Throws std::logic_error when
    // nothing runs.
    journal::MeasurementStart stop(const journal::ClockReading& at);
    // A measurement kept after a crash runs on in the journal shown, from its own start.
    void resume(const journal::MeasurementStart& running);

    bool canUndo() const;
    bool canRedo() const;
    // Within the shown journal's own steps, then across replacements.
    void undo();
    void redo();

    // How many journals the history holds: the one shown and those an undo or redo reaches
    // across replacements; and how many of them keep a document of their own.
    std::size_t journalCount() const { return history_->journalCount(); }
    std::size_t liveJournalCount() const { return history_->liveJournalCount(); }

signals:
    // Just before a replacement changes anything.
    void aboutToReplace();
    // After every change of the journal: edits, appends, undo and redo, replacements.
    void journalChanged();
    // Whether the journal has unsaved changes, whenever that changes.
    void modifiedChanged(bool modified);
    // The documents of journals of the history went; their memory is free.
    void documentsDropped();
    // The recorder's state is another: a Start, a Stop, a measurement resumed, or an undo or
    // redo to a state of the journal made in another.
    void recorderStateChanged();
    // Another journal's document is shown now, with the caret at `caret`; `freshFormat`: what
    // is typed next takes a clean format, whatever the caret stood on before.
    void documentShown(int caret, bool freshFormat);
    // An append or an undo put the caret at `position`.
    void caretPlaced(int position);
    // The session is going, and its documents with it.
    void ending();

private:
    QTextDocument* newDocument();
    void watch(QTextDocument* doc);
    int caret() const { return caret_ ? caret_() : 0; }
    // Shows the journal the history just added, with the caret at `caret`.
    void showAdded(int caret, bool freshFormat);
    // Shows the journal at `index` of the history in the state it was left in.
    void switchTo(std::size_t index);
    // An undo or redo within the shown journal's own steps.
    void stepWithin(bool undo);
    // Compares the bytes with those last loaded or saved, and says so when that changed.
    void updateUnsaved();
    void setUnsaved(bool unsaved);
    // Appends what `append` writes as a step made in the recorder's state `state`.
    void appendIn(const journal::RecorderState& state, const std::function<void()>& append);
    // Says so when the recorder's state is no longer `before`.
    void recorderStateFrom(const journal::RecorderState& before);

    NewDocument newDocument_;
    std::size_t sliceBytes_;
    const journal::RegionalSettings settings_;
    journal::MeasurementStart lastStart_;
    std::optional<Base> base_;
    std::function<int()> caret_;
    bool changingItself_ = false;
    bool undoing_ = false;
    bool unsaved_ = false;
    // The document the view shows: the history's, once the session has shown it.
    QTextDocument* shown_ = nullptr;
    std::optional<JournalHistory> history_;
};
