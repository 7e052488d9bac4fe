#pragma once

#include <QPlainTextDocumentLayout>

#include "session/FilledLayout.h"

// The plain-text layout, laying out each line by itself and never the whole document.
//
// The stock layout keeps track of the widest line, for a horizontal scroll bar; whenever
// the widest line gets narrower (as a line being typed into wraps, or is split by a line
// break) it measures every line of the document again, and gives each a layout of its own
// on the way. In a journal of hundreds of thousands of lines that stalls the window for a
// large part of a second, and the layouts cost more memory than the text. The memo wraps
// its lines and has no horizontal scroll bar, so the widest line is of no use to it; this
// layout does what the stock one does, line by line, without it.
class EditedLineLayout : public QPlainTextDocumentLayout, public FilledLayout {
    Q_OBJECT

public:
    explicit EditedLineLayout(QTextDocument* document);

    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // While a document is filled before anyone sees it, its lines are laid out only once
    // shown: a line that grows slice by slice would otherwise be laid out again at each.
    void setFilling(bool filling) override { filling_ = filling; }

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // Lays out one line at the view's width; says whether the document's count of lines
    // changed with it.
    bool layOut(const QTextBlock& block) const;
    void sizeChanged();

    int blockCount_;
    bool sayingSize_ = false;
    bool filling_ = false;
};
