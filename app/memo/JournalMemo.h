#pragma once

#include <QPlainTextEdit>

#include <optional>
#include <string>

#include "JournalChunks.h"
#include "journal/Journal.h"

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
    // Replaces the whole text. The document's own undo history starts afresh, but one more
    // undo at its bottom brings back the journal as it was before, and a redo after that
    // the replacement again.
    void replaceText(std::string bytes) override;

    // The bytes as the document gives them, gathered from every line anew.
    std::string serialize() const;

    // What typing, pasting and dropping do: puts `text` at the caret in place of the
    // selection. Every line break in it becomes a CR LF in the journal.
    void typeText(const QString& text);

    bool canUndo() const;
    bool canRedo() const;
    void undoEdit();
    void redoEdit();

signals:
    // Just before replaceText changes anything.
    void aboutToReplace();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Journal {
        std::string bytes;
        bool byteOrderMark; // the first three bytes are the file's mark, not a character
        bool modified;
        int cleanGeneration; // whose meaning of unmodified `modified` refers to
    };

    void documentChanged(int position, int removed, int added);
    void freshen() const;
    void showBytes(const std::string& bytes, bool byteOrderMark);
    void swapReplaced(std::optional<Journal>& from, std::optional<Journal>& to);

    // The journal's bytes, kept in runs of lines: made from the file on a load, extended by
    // the journal's own appends, and gathered anew from the document only where an edit
    // touched it. Saving a long journal would otherwise spend most of its time gathering
    // the text back from the document.
    mutable JournalChunks chunks_;
    bool changingItself_ = false;
    bool byteOrderMark_ = false;

    // The journal a replacement took away, for an undo at the bottom of the document's own
    // history; and the one that undo took away, for a redo.
    std::optional<Journal> beforeReplacement_;
    std::optional<Journal> undoneReplacement_;
    // Counts the changes of what unmodified means: saves and loads.
    int cleanGeneration_ = 0;
};
