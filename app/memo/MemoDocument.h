#pragma once

#include <QPlainTextEdit>
#include <QTextDocument>

#include <memory>

// A document of the memo's that stays laid out for it while the memo shows other documents.
//
// A plain-text view lays out the whole of a document anew when it takes one that no view
// keeps laid out at its width, and makes a layout for every line on the way: for a journal
// of 670,000 lines, about a second with the window frozen and a hundred megabytes, whenever
// a load, an undo or a redo shows it. So each document has a hidden view of its own, the
// memo's width, from the time it is empty: the document is always laid out at that width,
// and the memo takes it as it is, laying out only the lines it shows.
class MemoDocument : public QTextDocument {
    Q_OBJECT

public:
    // A document for `memo`, owned by `owner`, with the memo's font, its layout for lines
    // (EditedLineLayout) and the text options of the document the memo shows now.
    MemoDocument(QPlainTextEdit& memo, QObject* owner);
    ~MemoDocument() override;

    // The memo's view is now `width` wide: lines are laid out again at that width.
    void fitTo(int width);

private:
    std::unique_ptr<QPlainTextEdit> standIn_;
};
