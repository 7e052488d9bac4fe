#include "MemoDocument.h"

#include "EditedLineLayout.h"

#include <QEvent>

namespace {

// The view that keeps a document laid out at the memo's width; it is never shown.
class StandInView : public QPlainTextEdit {
public:
    explicit StandInView(const QPlainTextEdit& memo) {
        setFrameStyle(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // As the memo's: a view sets its wrapping on the document it takes.
        setLineWrapMode(memo.lineWrapMode());
        setWordWrapMode(memo.wordWrapMode());
    }

    // Its viewport, and so the width it lays out at, becomes `width` wide.
    void setViewportWidth(int width) {
        resize(width, 100);
        // A hidden view is not told of its new size: have it place its viewport now.
        setViewportMargins(0, 0, 0, 0);
    }

protected:
    void changeEvent(QEvent* event) override {
        // The document's font is the memo's; a view would give it its own.
        if (event->type() != QEvent::FontChange) {
            QPlainTextEdit::changeEvent(event);
        }
    }
};

} // namespace

MemoDocument::MemoDocument(QPlainTextEdit& memo, QObject* owner) : QTextDocument(owner) {
    setDocumentLayout(new EditedLineLayout(this));
    documentLayout()->setPaintDevice(memo.viewport());
    setDefaultFont(memo.font());
    if (const QTextDocument* shown = memo.document()) {
        // Options set on the memo's document by its owner hold for every journal it shows.
        setDefaultTextOption(shown->defaultTextOption());
    }
    auto standIn = std::make_unique<StandInView>(memo);
    standIn->setViewportWidth(memo.viewport()->width());
    // Taken while empty, at no cost: from now on this view lays the document out.
    standIn->setDocument(this);
    standIn_ = std::move(standIn);
}

MemoDocument::~MemoDocument() = default;

void MemoDocument::fitTo(int width) {
    if (standIn_->viewport()->width() == width) {
        return;
    }
    static_cast<StandInView&>(*standIn_).setViewportWidth(width);
    // Taking its document again lays it out at the new width.
    standIn_->setDocument(this);
}
