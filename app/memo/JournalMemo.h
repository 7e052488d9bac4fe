#pragma once

#include <QPlainTextEdit>

#include <optional>
#include <string>

#include "JournalChunks.h"
#include "journal/Journal.h"
#include "journal/Recorder.h"

class QMimeData;

// The journal's memo, and the journal's only store. Its document shows the text; what the
// document alone would lose rides on the characters themselves, as properties of their
// formats, so that every edit, undo and redo carries it along exactly as it carries the
// text: a line break's kind (CR LF, LF or CR) on the break, and the original bytes of a
// character shown as U+FFFD (invalid UTF-8, or a character the document would take for a
// line break) on that character. A byte-order mark at the start of a loaded file belongs
// to the file and is kept outside the document.
class TMemo : public QPlainTextEdit, public journal::JournalStore {
    Q_OBJECT

public:
    // The journal's bytes are kept in runs of lines of about `runPositions` characters.
    explicit TMemo(QWidget* parent = nullptr, int runPositions = JournalChunks::kPositions);

    bool isEmpty() const override;
    bool endsWithLineBreak() const override;
    // Appends bytes at the end, then puts the caret there and shows it.
    void appendAtEnd(std::string_view bytes) override;
    std::string text() const override;
    // The same bytes as text(), in pieces shared with the memo, for another thread to write.
    journal::JournalSnapshot snapshot() const override;
    // Replaces the whole text, as one step of the journal's history: the journal before it
    // stays one undo away, with its own undo steps behind it. Into a journal nobody has
    // touched yet (empty, nothing to undo) the history starts with the replacement instead.
    void replaceText(std::string bytes) override;

    // The bytes last loaded or saved: unsaved changes are what differs from them. Once they
    // are empty, the journal's byte-order mark is gone.
    void markClean();
    bool differsFromClean() const;
    // When the bytes are those last loaded or saved, the journal counts as unmodified again,
    // however it got there (a character typed and deleted is no change).
    void settleModified();

    // The bytes as the document gives them, gathered from every line anew.
    std::string serialize() const;

    // What typing, pasting and dropping do: puts `text` at the caret in place of the
    // selection. Every line break in it becomes a CR LF in the journal.
    void typeText(const QString& text);

    // The recorder's state that belongs with the journal shown: the one it was in when this
    // state of the journal was made. Undo and redo, across replacements too, bring it back
    // with the journal, and say so with recorderStateChanged; edits by hand keep it.
    const journal::RecorderState& recorderState() const { return recorderState_; }
    // The recorder's state from now on, for the journal as it stands: after a Start or a Stop,
    // or a restored measurement.
    void setRecorderState(const journal::RecorderState& state);

    bool canUndo() const;
    bool canRedo() const;
    void undoEdit();
    void redoEdit();

    // Characters the documents of the history's other journals may hold together before the
    // farthest of them are kept as bytes alone, without their own undo steps.
    static constexpr qsizetype kLiveCharacters = qsizetype{4} << 20;
    // Bytes the journals kept that way may take together before the oldest leave the history.
    static constexpr std::size_t kKeptBytes = std::size_t{256} << 20;
    // How many journals the history holds: the one shown and those an undo or redo reaches
    // across replacements; and how many of them keep a document of their own.
    std::size_t journalCount() const { return eras_.size(); }
    std::size_t liveJournalCount() const;

signals:
    // Just before replaceText changes anything.
    void aboutToReplace();
    // After every change of the journal: edits, appends, undo and redo, replacements.
    void journalChanged();
    // Whether the journal has unsaved changes, whenever that changes.
    void modifiedChanged(bool modified);
    // The documents of journals of the history went; their memory is free.
    void documentsDropped();
    // An undo or redo went to a state of the journal made in another state of the recorder.
    void recorderStateChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // One journal of the history: the one a replacement put in, with its document, whose own
    // undo stack holds the edits made to it. While shown, its bytes and mark live in the
    // memo's own members; a journal far from the one shown keeps only its bytes.
    // The journal's state beside its document's: the recorder's, and the byte-order mark, which
    // a save of the emptied journal drops while an undo to a journal that had it brings it back.
    struct StepState {
        journal::RecorderState recorder;
        bool byteOrderMark = false;
    };
    struct Era {
        QTextDocument* document = nullptr; // none while kept as bytes alone
        JournalChunks chunks;
        bool byteOrderMark = false;
        int caret = 0;
        std::optional<journal::JournalSnapshot> bytes; // without the mark; set while it has no document
        // What the document does not hold, at each place of its undo stack
        // (availableUndoSteps): as it was when the step that ends there was made.
        std::vector<StepState> steps;
        journal::RecorderState parkedRecorder; // while another journal is shown
    };

    QTextDocument* newDocument();
    void watch(QTextDocument* doc);
    void documentChanged(int position, int removed, int added);
    void freshen() const;
    // `body` is without the mark.
    void showBytes(std::string_view body, bool byteOrderMark);
    bool untouched() const;
    void dropFuture();
    // Shows the journal at `index` of the history in the state it was left in.
    void switchTo(std::size_t index);
    void bound();
    // The shown journal's state goes into its era, for another one to be shown.
    void park();
    // An undo or redo within the shown journal's own steps.
    void stepWithin(void (QPlainTextEdit::*step)());
    // A new step on the shown journal's undo stack is made in the recorder's state of now.
    void stepAdded();
    // The shown journal's state at its place in its undo stack, after an undo or redo.
    void followRecorder(const journal::RecorderState& state);
    StepState& stepState();

    // The journal's bytes, kept in runs of lines: made from the file on a load, extended by
    // the journal's own appends, and gathered anew from the document only where an edit
    // touched it. Saving a long journal would otherwise spend most of its time gathering
    // the text back from the document.
    mutable JournalChunks chunks_;
    bool changingItself_ = false;
    bool undoing_ = false;
    bool byteOrderMark_ = false;

    std::vector<Era> eras_;
    std::size_t current_ = 0;
    journal::JournalSnapshot clean_;
    journal::RecorderState recorderState_;
};
