#pragma once

#include <QPlainTextEdit>

#include <QPointer>

#include <optional>
#include <vector>

#include "session/JournalSession.h"

class MemoDocument;
class QMimeData;

// The journal's memo: shows the document of a JournalSession's journal and turns keys,
// pastes and drops into edits of it; the session keeps the bytes, the history and what is
// saved. Until it shows a session it shows an empty document of its own.
class TMemo : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    // Makes the documents of a session this memo is to show: each stays laid out at the
    // memo's width while another is shown (MemoDocument).
    JournalSession::NewDocument documentMaker();
    // Shows `session` from now on, until the session ends.
    void showSession(JournalSession& session);
    JournalSession& session() const;

    // What typing, pasting and dropping do: puts `typed` at the caret in place of the
    // selection. Every line break in it becomes a CR LF in the journal.
    void typeText(const QString& typed);

    // A note painted after the running measurement's start line, `startLine` as it was
    // written, where that is the journal's open start (journal::opensThisMeasurement): display
    // only, never part of the journal's bytes, a copy or a save. None while empty; beside any
    // open start for a measurement kept without its line.
    void setRunningNote(const QString& note, const std::string& startLine = {});
    // Keeps `height` pixels at the foot free of the journal, for a line shown there: the caret,
    // when it was in view, stays in view above it.
    void keepFootFree(int height);
    const QString& runningNote() const { return runningNote_; }
    // The block of the running measurement's open start line the note is painted beside; none
    // when the journal's open start is not its own, nothing is open, or the start lies above
    // the first line shown.
    std::optional<int> openStartBlock() const;

    // The session's undo and redo, from the memo's keys and menu or the window's.
    bool canUndo() const;
    bool canRedo() const;
    void undoEdit();
    void redoEdit();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    // The selection's text is made only when asked for (SelectionMimeData).
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The grey of the empty window's note and of a running measurement's time, made to read on
    // the memo's background at 4.5:1.
    void keepGreyReadable();
    // The whole journal is selected.
    bool wholeSelected() const;
    void copyWhole();
    // The session's document in the memo, painted anew, with the caret at `caret`.
    void showSessionsDocument(int caret, bool freshFormat);
    void placeCaret(int position);

    JournalSession* session_ = nullptr;
    QMetaObject::Connection sessionEnding_;
    // The documents made for the session, kept laid out at the memo's width.
    std::vector<QPointer<MemoDocument>> documents_;
    QString runningNote_;
    std::string runningStartLine_;
    // Where the open start line was found (-1: none) in which document, at which revision.
    struct FoundStart {
        const QTextDocument* document;
        int revision;
        int searchedFrom; // the highest block looked at
        int block;
    };
    mutable std::optional<FoundStart> openStartBlock_;
};
