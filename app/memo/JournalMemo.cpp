#include "JournalMemo.h"

#include "EditedLineLayout.h"
#include "controls/Contrast.h"
#include "session/JournalDocument.h"
#include "MemoDocument.h"
#include "SelectionMimeData.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>
#include <utility>

namespace {

// A key that types its text rather than giving a command. Ctrl with Alt is AltGr on Windows.
bool isTyping(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool ctrlAlt = (modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier);
    return ctrlAlt || !(modifiers & (Qt::ControlModifier | Qt::MetaModifier));
}

// A key that removes the selection.
bool deletes(const QKeyEvent& event) {
    const bool plain = !(event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
    return ((event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete) && plain) ||
           event.matches(QKeySequence::Delete) || event.matches(QKeySequence::Backspace) ||
           event.matches(QKeySequence::DeleteEndOfWord) || event.matches(QKeySequence::DeleteStartOfWord) ||
           event.matches(QKeySequence::DeleteEndOfLine) || event.matches(QKeySequence::DeleteCompleteLine);
}

} // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    keepGreyReadable();
}

void TMemo::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        keepGreyReadable();
    }
}

void TMemo::keepGreyReadable() {
    // Most styles fade the text by half for it, 4:1 on white: the theme's grey, on the memo's
    // background, changed no more than it takes to read.
    const QPalette theme = QApplication::palette(this);
    QPalette shown = palette();
    bool changed = false;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor base = shown.color(group, QPalette::Base);
        const QColor grey = theme.color(group, QPalette::PlaceholderText);
        const QColor readable = readableOn(base, mixedColour(base, grey, grey.alphaF()), kTextContrast);
        if (shown.color(group, QPalette::PlaceholderText) != readable) {
            shown.setColor(group, QPalette::PlaceholderText, readable);
            changed = true;
        }
    }
    // The change comes back as another palette change, which finds nothing more to do.
    if (changed) {
        setPalette(shown);
    }
}

TMemo::~TMemo() {
    // A session that outlives its view no longer asks it where the caret is, and its documents
    // no longer measure their text on it.
    if (session_) {
        session_->setCaretSource({});
    }
    for (MemoDocument* doc : documents_) {
        if (doc) {
            doc->documentLayout()->setPaintDevice(nullptr);
        }
    }
}

JournalSession::NewDocument TMemo::documentMaker() {
    return [memo = QPointer<TMemo>(this)](QObject* owner) -> QTextDocument* {
        if (!memo) { // the session outlived its view
            return JournalSession::plainDocument(owner);
        }
        auto* doc = new MemoDocument(*memo, owner);
        std::erase_if(memo->documents_, [](const QPointer<MemoDocument>& made) { return made.isNull(); });
        memo->documents_.emplace_back(doc);
        return doc;
    };
}

void TMemo::showSession(JournalSession& session) {
    if (session_) {
        disconnect(session_, nullptr, this, nullptr);
    }
    session_ = &session;
    session.setCaretSource([this] { return textCursor().position(); });
    connect(&session, &JournalSession::documentShown, this, &TMemo::showSessionsDocument);
    connect(&session, &JournalSession::caretPlaced, this, &TMemo::placeCaret);
    connect(&session, &JournalSession::ending, this, [this] {
        // An empty document of the memo's own, as before any session.
        session_ = nullptr;
        setDocument(nullptr);
    });
    setDocument(session.document());
    viewport()->update();
}

JournalSession& TMemo::session() const {
    if (!session_) {
        throw std::logic_error("TMemo: no journal shown");
    }
    return *session_;
}

void TMemo::showSessionsDocument(int caret, bool freshFormat) {
    setDocument(session_->document());
    // The document comes laid out by a view of its own (MemoDocument), so the memo lays out
    // nothing and would repaint no more than its caret: the whole viewport shows another
    // journal now.
    viewport()->update();
    QTextCursor at(document());
    at.setPosition(caret);
    setTextCursor(at);
    if (freshFormat) {
        // A clean format for what is typed next, whatever the caret stood on before.
        setCurrentCharFormat(QTextCharFormat());
    }
    ensureCursorVisible();
}

void TMemo::placeCaret(int position) {
    if (textCursor().position() != position) {
        QTextCursor at(document());
        at.setPosition(position);
        setTextCursor(at);
    }
    ensureCursorVisible();
}

void TMemo::keepFootFree(int height) {
    const bool caretInView = viewport()->rect().intersects(cursorRect());
    setViewportMargins(0, 0, 0, height);
    if (caretInView) {
        ensureCursorVisible();
    }
}

void TMemo::setRunningNote(const QString& note, const std::string& startLine) {
    if (startLine != runningStartLine_) {
        runningStartLine_ = startLine;
        openStartBlock_.reset();
        viewport()->update();
    }
    if (note != runningNote_) {
        runningNote_ = note;
        viewport()->update();
    }
}

std::optional<int> TMemo::openStartBlock() const {
    // Only what is on the screen is painted: the search goes no higher than the first line shown.
    const int firstShown = std::max(0, firstVisibleBlock().blockNumber());
    if (!openStartBlock_ || openStartBlock_->document != document() ||
        openStartBlock_->revision != document()->revision() || openStartBlock_->searchedFrom > firstShown) {
        // The journal's own rule, as a Stop reads it, over the lines shown: it costs the lines
        // from the end up to the start, or to the screen's first, once for each change.
        openStartBlock_ = FoundStart{document(), document()->revision(), firstShown, -1};
        QTextBlock block = document()->lastBlock();
        bool atLast = true;
        const auto previous = [&]() -> std::optional<std::string> {
            if (!std::exchange(atLast, false)) {
                block = block.previous();
            }
            return block.isValid() && block.blockNumber() >= firstShown ? std::optional(block.text().toStdString())
                                                                         : std::nullopt;
        };
        if (journal::openStartAbove(previous) &&
            (runningStartLine_.empty() || journal::opensThisMeasurement(block.text().toStdString(), runningStartLine_))) {
            openStartBlock_->block = block.blockNumber();
        }
    }
    return openStartBlock_->block >= 0 ? std::optional(openStartBlock_->block) : std::nullopt;
}

void TMemo::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (runningNote_.isEmpty()) {
        return;
    }
    const std::optional<int> number = openStartBlock();
    if (!number) {
        return;
    }
    const QTextBlock block = document()->findBlockByNumber(*number);
    const QTextLayout* layout = block.layout();
    if (!block.isVisible() || !layout || layout->lineCount() == 0) {
        return;
    }
    const QRectF shape = blockBoundingGeometry(block).translated(contentOffset());
    if (!shape.intersects(QRectF(event->rect()))) {
        return;
    }
    // After the line's last row, in the colour of text that is not the journal's.
    const QTextLine last = layout->lineAt(layout->lineCount() - 1);
    const QFontMetricsF metrics(font());
    const qreal gap = metrics.horizontalAdvance(QStringLiteral("  "));
    qreal x = shape.left() + layout->position().x() + last.x() + last.naturalTextWidth() + gap;
    qreal y = shape.top() + layout->position().y() + last.y();
    const qreal width = metrics.horizontalAdvance(runningNote_);
    if (x + width > viewport()->width()) { // no room on the row: below it, at its right
        x = std::max<qreal>(0, viewport()->width() - width - gap);
        y += last.height();
    }
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(QPointF(x, y + last.ascent()), runningNote_);
}

bool TMemo::wholeSelected() const {
    // Only a session's journal is replaced whole.
    const QTextCursor cursor = textCursor();
    return session_ && cursor.hasSelection() && cursor.selectionStart() == 0 &&
           cursor.selectionEnd() == document()->characterCount() - 1;
}

void TMemo::copyWhole() { QGuiApplication::clipboard()->setText(withoutLoneSurrogates(document()->toPlainText())); }

QMimeData* TMemo::createMimeDataFromSelection() const {
    // Every selection on X11 comes here at once, to become the primary selection: the
    // toolkit's own copy of a whole long journal would hold the window for seconds.
    if (!session_) {
        return QPlainTextEdit::createMimeDataFromSelection();
    }
    const QTextCursor cursor = textCursor();
    return new SelectionMimeData(*document(), session().freshRuns().runs(), cursor.selectionStart(),
                                 cursor.selectionEnd());
}

bool TMemo::canInsertFromMimeData(const QMimeData* source) const {
    // Asked on every move of a drag over the memo: the memo's own selection says whether it
    // has text without making it.
    if (const auto* selection = dynamic_cast<const SelectionMimeData*>(source)) {
        return !selection->empty();
    }
    return QPlainTextEdit::canInsertFromMimeData(source);
}

bool TMemo::canUndo() const { return session_ && session_->canUndo(); }

bool TMemo::canRedo() const { return session_ && session_->canRedo(); }

void TMemo::undoEdit() {
    if (session_) {
        session_->undo();
    }
}

void TMemo::redoEdit() {
    if (session_) {
        session_->redo();
    }
}

void TMemo::typeText(const QString& typed) {
    const QString text = withoutLoneSurrogates(typed);
    if (wholeSelected()) {
        session().replaceWhole(text);
        return;
    }
    // A clean format: typed text must not take a break's kind or a character's original bytes
    // from its neighbours.
    // The widget's own caret stood where the text goes, so it ends up after it. Setting it
    // anew, or scrolling to it now, would reach for a layout that a drop's open edit block
    // has not made yet.
    QTextCursor cursor = textCursor();
    cursor.insertText(text, QTextCharFormat());
    QMetaObject::invokeMethod(this, &TMemo::ensureCursorVisible, Qt::QueuedConnection);
}

void TMemo::resizeEvent(QResizeEvent* event) {
    // Every document of the memo's stays laid out at its width, before the memo would lay
    // out the one it shows itself.
    for (MemoDocument* doc : documents_) {
        if (doc) {
            doc->fitTo(viewport()->width());
        }
    }
    QPlainTextEdit::resizeEvent(event);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    const bool ctrlY = event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier;
    if (event->matches(QKeySequence::Undo)) {
        undoEdit();
    } else if (event->matches(QKeySequence::Redo) || ctrlY) {
        redoEdit();
    } else if (wholeSelected() && event->matches(QKeySequence::Copy)) {
        copyWhole();
    } else if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    } else if (wholeSelected() && event->matches(QKeySequence::Cut)) {
        copyWhole();
        session().replaceWhole(QString());
    } else if (wholeSelected() && deletes(*event)) {
        session().replaceWhole(QString());
    } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
               event->matches(QKeySequence::InsertLineSeparator)) {
        typeText(QStringLiteral("\n"));
    } else if (const QString typed = event->text(); !typed.isEmpty() && typed.front().isPrint() && isTyping(*event)) {
        typeText(typed);
    } else {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TMemo::insertFromMimeData(const QMimeData* source) {
    if (source->hasText()) {
        typeText(source->text());
    }
}

void TMemo::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    // Undo and redo reach replacements too, which the document's own history does not hold.
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-undo")) {
            action->disconnect();
            action->setEnabled(canUndo());
            connect(action, &QAction::triggered, this, &TMemo::undoEdit);
        } else if (action->objectName() == QLatin1String("edit-redo")) {
            action->disconnect();
            action->setEnabled(canRedo());
            connect(action, &QAction::triggered, this, &TMemo::redoEdit);
        }
        // The whole journal is copied and replaced at once, not taken apart line by line.
        if (wholeSelected()) {
            const QString name = action->objectName();
            if (name == QLatin1String("edit-copy") || name == QLatin1String("edit-cut") ||
                name == QLatin1String("edit-delete")) {
                action->disconnect();
                connect(action, &QAction::triggered, this, [this, name] {
                    if (name != QLatin1String("edit-delete")) {
                        copyWhole();
                    }
                    if (name != QLatin1String("edit-copy")) {
                        session().replaceWhole(QString());
                    }
                });
            }
        }
    }
    menu->exec(event->globalPos());
}
