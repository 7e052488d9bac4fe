#pragma once

#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "JournalRuns.h"
#include "journal/Journal.h"
#include "journal/Recorder.h"

class QTextDocument;

// How much memory the history's other journals may hold.
struct HistoryLimits {
    // Characters the documents of the history's other journals may hold together before the
    // farthest of them are kept as bytes alone, without their own undo steps.
    qsizetype liveCharacters = qsizetype{4} << 20;
    // Bytes the journals kept that way may take together before the oldest leave the history.
    std::size_t keptBytes = std::size_t{256} << 20;
};

// The journals an undo or redo reaches across replacements: the one shown, and those a
// replacement put in before or after it, each with its document, whose own undo stack holds
// the edits made to it. Beside each document the history keeps what the document does not
// hold: the journal's bytes in runs of lines, its byte-order mark, and the recorder's state
// at each place of its undo stack. And it keeps the bytes last loaded or saved: unsaved
// changes are what differs from them.
//
// The documents are made for the view that shows them; the history lets go of those of journals far
// from the one shown, keeping their bytes, and of the oldest journals kept that way.
class JournalHistory {
public:
    using NewDocument = std::function<QTextDocument*()>;

    // Starts with one empty journal, in a document of `newDocument`, which makes every
    // document of the history. `documentsDropped` is told whenever documents went.
    JournalHistory(NewDocument newDocument, std::function<void()> documentsDropped, int runPositions,
                   HistoryLimits limits = {});
    JournalHistory(const JournalHistory&) = delete;
    JournalHistory& operator=(const JournalHistory&) = delete;

    // The shown journal's document.
    QTextDocument* document() const { return eras_[current_].document; }
    int runPositions() const { return runPositions_; }
    // The shown journal's bytes, which its document's changes make stale.
    JournalRuns& runs() { return eras_[current_].runs; }
    bool byteOrderMark() const { return eras_[current_].byteOrderMark; }
    // The shown journal's bytes, with its mark: the stale runs gathered anew from its document.
    journal::JournalSnapshot snapshot() const;
    // The shown journal's runs, the stale ones gathered anew from its document: each run's
    // bytes and the document positions they take.
    const JournalRuns& freshRuns() const;
    // The shown journal's document has a new text, whose bytes are `runs`; its undo stack
    // starts there.
    void shownAnew(std::vector<JournalRuns::Run> runs, bool byteOrderMark);

    // The recorder's state that belongs with the journal shown: the one it was in when this
    // state of the journal was made.
    const journal::RecorderState& recorderState() const { return eras_[current_].recorder; }
    // The recorder's state from now on, and for the state of the journal as it stands.
    void setRecorderState(const journal::RecorderState& state);
    // The recorder's state of the steps added from now on; the state of the journal as it
    // stands keeps the one it was made in.
    void recorderFromNow(const journal::RecorderState& state) { eras_[current_].recorder = state; }
    // A new step on the shown document's undo stack is made in the recorder's state of now.
    void stepAdded();
    // After an undo or redo within the shown journal: the mark of the state it reached comes
    // back, and the recorder's state of that state, if it was kept, is returned.
    std::optional<journal::RecorderState> stepReached();
    // The recorder's state of the journal shown, as an undo or redo reached it.
    void followRecorder(const journal::RecorderState& state) { eras_[current_].recorder = state; }

    // The shown journal's bytes are those on disk now: those loaded or saved. Once they are
    // empty, the journal's byte-order mark is gone.
    void markSaved();
    // The bytes on disk are `onDisk`, whatever the journal shown: unsaved changes are what
    // differs from them.
    void markOnDisk(journal::JournalSnapshot onDisk) { saved_ = std::move(onDisk); }
    bool differsFromSaved() const;

    // Nothing but the empty journal the history started with, never edited.
    bool untouched() const;
    std::size_t journalCount() const { return eras_.size(); }
    std::size_t liveJournalCount() const;
    std::size_t current() const { return current_; }

    // Puts a new journal after the shown one, in `document` (made as newDocument makes
    // them), and shows it; the journals after the shown one go. `caret` is where the shown
    // one was left.
    void add(int caret, QTextDocument* document);
    // The journals before the shown one go, once nothing shows their documents.
    void dropPast();
    // Puts the journal an edit of the whole shown one made after it, in `document`, and
    // shows it: as add() does, and the journal it replaced keeps its document while it is
    // one undo away, so that the undo costs what it would within one journal. The steps
    // undone in the journal it replaced go, as after any edit.
    void addEdited(int caret, QTextDocument* document);
    // The journals after the shown one go: a new edit ends the chance to redo them.
    void dropFuture();
    // What the view shows when the session goes to another journal of the history.
    struct Reached {
        int caret;
        // The bytes, without the mark, of a journal that was kept as bytes alone: its new
        // document is empty until they are shown in it (and shownAnew said so).
        std::optional<std::string> body;
    };
    // Goes to the journal at `index`; the shown one was left with its caret at `caret`.
    Reached moveTo(std::size_t index, int caret);
    // Keeps the history's memory within its limits.
    void bound();

private:
    // The journal's state beside its document's: the recorder's, and the byte-order mark, which
    // a save of the emptied journal drops while an undo to a journal that had it brings it back.
    struct StepState {
        journal::RecorderState recorder;
        bool byteOrderMark = false;
    };
    // One journal of the history.
    struct Era {
        QTextDocument* document = nullptr; // none while kept as bytes alone
        // Gathered anew when read.
        mutable JournalRuns runs;
        bool byteOrderMark = false;
        int caret = 0;
        std::optional<journal::JournalSnapshot> bytes; // without the mark; set while it has no document
        // What the document does not hold, at each place of its undo stack
        // (availableUndoSteps): as it was when the step that ends there was made.
        std::vector<StepState> steps;
        journal::RecorderState recorder;
        // Made by an edit of the whole journal before it.
        bool edited = false;
    };

    Era newEra(QTextDocument* document, const journal::RecorderState& recorder);
    StepState& stepState();

    NewDocument newDocument_;
    std::function<void()> documentsDropped_;
    int runPositions_;
    HistoryLimits limits_;
    std::vector<Era> eras_;
    std::size_t current_ = 0;
    journal::JournalSnapshot saved_;
};
