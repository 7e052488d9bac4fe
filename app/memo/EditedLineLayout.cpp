#include "EditedLineLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

EditedLineLayout::EditedLineLayout(QTextDocument* document)
    : QPlainTextDocumentLayout(document), blockCount_(document->blockCount()) {}

QRectF EditedLineLayout::blockBoundingRect(const QTextBlock& block) const {
    if (block.isValid() && block.layout()->lineCount() == 0 && layOut(block)) {
        const_cast<EditedLineLayout*>(this)->sizeChanged();
    }
    return QPlainTextDocumentLayout::blockBoundingRect(block);
}

// The stock layout's own steps, less its keeping track of the widest line.
void EditedLineLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    QTextDocument* doc = document();
    const int blockCount = doc->blockCount();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(std::max(0, from + charsRemoved + charsAdded - 1));
    bool visibilityChanged = false;
    if (first == last && blockCount == blockCount_ && !filling_) {
        if (first.isValid() && first.length() > 0) {
            const qreal oldHeight = blockBoundingRect(first).height();
            if (layOut(first)) {
                sizeChanged();
            }
            if (blockBoundingRect(first).height() == oldHeight) {
                emit updateBlock(first);
                return;
            }
        }
    } else {
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            block.clearLayout();
            if (block.isVisible() ? block.lineCount() == 0 : block.lineCount() > 0) {
                visibilityChanged = true;
                block.setLineCount(block.isVisible() ? 1 : 0);
            }
            if (block == last) {
                break;
            }
        }
    }
    if (blockCount != blockCount_ || visibilityChanged) {
        const int added = blockCount - blockCount_;
        blockCount_ = blockCount;
        sizeChanged();
        if (added == 1 && last.blockNumber() == blockCount - 1) {
            // Lines added at the end: only they need painting.
            for (QTextBlock block = first;; block = block.next()) {
                emit updateBlock(block);
                if (block == last) {
                    return;
                }
            }
        }
    }
    emit update(QRectF(0., -doc->documentMargin(), 1e9, 1e9));
}

bool EditedLineLayout::layOut(const QTextBlock& block) const {
    QTextDocument* doc = document();
    // The width the view gave the layout; the frame is never wider, since this layout
    // does not widen it for wide lines as the stock one does.
    const qreal viewWidth = frameBoundingRect(doc->rootFrame()).width();
    const qreal margin = doc->documentMargin();
    const qreal width = (viewWidth > 0 ? viewWidth : qreal(INT_MAX)) - 2 * margin;
    QTextLayout* layout = block.layout();
    layout->setTextOption(doc->defaultTextOption());
    layout->beginLayout();
    qreal height = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0) {
            height += std::ceil(line.leading());
        }
    }
    layout->endLayout();
    const int lineCount = doc->lineCount();
    const_cast<QTextBlock&>(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    return doc->lineCount() != lineCount;
}

// The view measures itself again when told, and lays out lines as it does: what it lays
// out then is measured in the same go, so it is not told again meanwhile.
void EditedLineLayout::sizeChanged() {
    if (sayingSize_) {
        return;
    }
    sayingSize_ = true;
    emit documentSizeChanged(documentSize());
    sayingSize_ = false;
}
