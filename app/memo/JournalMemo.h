#pragma once

#include <QPlainTextEdit>

#include <memory>
#include <optional>
#include <string>

#include "JournalHistory.h"
#include "JournalRuns.h"
#include "journal/Journal.h"
#include "journal/Recorder.h"

class QMimeData;

// The journal's memo, and the journal's only store: the widget that shows the journal's
// bytes in its document (JournalDocument), keeps the history of the journals that undo and
// redo reach (JournalHistory), and types what keys, pastes and drops bring.
class TMemo : public QPlainTextEdit, public journal::JournalStore {
    Q_OBJECT

public:
    // The journal's bytes are kept in runs of lines of about `runPositions` characters.
    explicit TMemo(QWidget* parent = nullptr, int runPositions = JournalRuns::kPositions);

    bool isEmpty() const override;
    bool endsWithLineBreak() const override;
    // Appends bytes at the end, then puts the caret there and shows it.
    void appendAtEnd(std::string_view bytes) override;
    std::string text() const override;
    // Whether the journal's bytes are `bytes`, without joining its own.
    bool holds(std::string_view bytes) const;
    // The same bytes as text(), in pieces shared with the memo, for another thread to write.
    journal::JournalSnapshot snapshot() const override;
    // Replaces the whole text, as one step of the journal's history: the journal before it
    // stays one undo away, with its own undo steps behind it. Into a journal nobody has
    // touched yet (empty, nothing to undo) the history starts with the replacement instead.
    // The journal is then unsaved when its bytes are not those last loaded or saved.
    void replaceText(std::string bytes) override;

    // A journal being made ready to show, a slice at a time, away from the one shown: the
    // thread can paint and answer between slices, and a preparation dropped changes nothing.
    class Preparation {
    public:
        ~Preparation();
        bool done() const;
        void step();
        // How much of it is ready, from 0 to 1.
        double progress() const;
        // Finishes what is left, and gives its bytes away: they are in its runs now.
        std::string takeBytes();

    private:
        friend class TMemo;
        struct Parts;
        explicit Preparation(std::unique_ptr<Parts> parts);
        std::unique_ptr<Parts> parts_;
    };
    std::unique_ptr<Preparation> prepare(std::string bytes);
    // The next replaceText of the same bytes shows the journal prepared, without building it.
    // The preparation's bytes were taken (takeBytes), which finished it.
    void offer(std::unique_ptr<Preparation> prepared);
    // A preparation offered and not taken goes.
    void dropOffered();

    // The journal's bytes are those on disk now, loaded or saved: unsaved changes are what
    // differs from them. Once they are empty, the journal's byte-order mark is gone.
    void markSaved();
    // Whether the bytes differ from those last loaded or saved. A journal back at those bytes
    // counts as unchanged again, however it got there (a character typed and deleted is no
    // change), and says so with modifiedChanged.
    bool hasUnsavedChanges();
    // Whether the journal's bytes begin with a byte-order mark, which its document does not show.
    bool hasByteOrderMark() const;

    // What typing, pasting and dropping do: puts `typed` at the caret in place of the
    // selection. Every line break in it becomes a CR LF in the journal.
    void typeText(const QString& typed);

    // The recorder's state that belongs with the journal shown: the one it was in when this
    // state of the journal was made. Undo and redo, across replacements too, bring it back
    // with the journal, and say so with recorderStateChanged; edits by hand keep it.
    const journal::RecorderState& recorderState() const { return history_->recorderState(); }
    // The recorder's state from now on, for the journal as it stands: after a Start or a Stop,
    // or a restored measurement.
    void setRecorderState(const journal::RecorderState& state);

    // A note painted after the journal's open start line (the last line that holds the start
    // words, with no end or total line below it): display only, never part of the journal's
    // bytes, a copy or a save. None while empty.
    void setRunningNote(const QString& note);
    const QString& runningNote() const { return runningNote_; }
    // The block of the open start line the note is painted beside; none when no line is open.
    std::optional<int> openStartBlock() const;

    bool canUndo() const;
    bool canRedo() const;
    void undoEdit();
    void redoEdit();

    // How many journals the history holds: the one shown and those an undo or redo reaches
    // across replacements; and how many of them keep a document of their own.
    std::size_t journalCount() const { return history_->journalCount(); }
    std::size_t liveJournalCount() const { return history_->liveJournalCount(); }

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
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    // The selection's text is made only when asked for (SelectionMimeData).
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QTextDocument* newDocument();
    void watch(QTextDocument* doc);
    // The whole journal is selected.
    bool wholeSelected() const;
    // What an edit of the whole selected journal does: the journal becomes `text`, in a
    // document of its own, and the one it replaced stays whole, one undo away.
    void replaceWhole(const QString& text);
    void copyWhole();
    // Shows the journal the history just added, with the caret at `caret`.
    void showAdded(bool unsavedBefore, int caret);
    // The history's current document in the memo, painted anew.
    void showHistorysDocument();
    // Builds the journal of `body` (without the mark) in a document not shown.
    std::vector<JournalRuns::Run> buildInto(QTextDocument& document, std::string_view body);
    // Shows the journal at `index` of the history in the state it was left in.
    void switchTo(std::size_t index);
    // An undo or redo within the shown journal's own steps.
    void stepWithin(void (QPlainTextEdit::*step)());

    QString runningNote_;
    // Where the open start line was found (-1: none) in which document, at which revision.
    struct FoundStart {
        const QTextDocument* document;
        int revision;
        int block;
    };
    mutable std::optional<FoundStart> openStartBlock_;
    bool changingItself_ = false;
    bool undoing_ = false;
    // Made once the widget is set up: its documents take their options from it.
    std::optional<JournalHistory> history_;
    std::unique_ptr<Preparation> offered_;
};
