#include "JournalMemo.h"

#include "EditedLineLayout.h"
#include "JournalBuild.h"
#include "JournalDocument.h"
#include "MemoDocument.h"
#include "SelectionMimeData.h"
#include "journal/JournalFile.h"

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
#include <utility>

namespace {

// A key that types its text rather than giving a command. Ctrl with Alt is AltGr on Windows.
bool isTyping(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    const bool ctrlAlt = (modifiers & Qt::ControlModifier) && (modifiers & Qt::AltModifier);
    return ctrlAlt || !(modifiers & (Qt::ControlModifier | Qt::MetaModifier));
}

// Marks the memo's own changes to its document for as long as it lives.
class ChangingItself {
public:
    explicit ChangingItself(bool& flag) : flag_(flag) { flag_ = true; }
    ~ChangingItself() { flag_ = false; }
    ChangingItself(const ChangingItself&) = delete;
    ChangingItself& operator=(const ChangingItself&) = delete;

private:
    bool& flag_;
};

// Whether the runs hold exactly `bytes`.
bool runsHold(const std::vector<JournalRuns::Run>& runs, std::string_view bytes) {
    for (const JournalRuns::Run& run : runs) {
        if (!bytes.starts_with(*run.bytes)) {
            return false;
        }
        bytes.remove_prefix(run.bytes->size());
    }
    return bytes.empty();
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

TMemo::TMemo(QWidget* parent, int runPositions) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    history_.emplace([this] { return newDocument(); }, [this] { emit documentsDropped(); }, runPositions);
    setDocument(history_->document());
}

void TMemo::setRunningNote(const QString& note) {
    if (note != runningNote_) {
        runningNote_ = note;
        viewport()->update();
    }
}

std::optional<int> TMemo::openStartBlock() const {
    if (!openStartBlock_ || openStartBlock_->document != document() ||
        openStartBlock_->revision != document()->revision()) {
        // As a Stop tells whether its start is still open, from the end: it costs the lines
        // typed below the start, and a note needs no search past a screenful of those.
        constexpr int kLinesSearched = 1000;
        openStartBlock_ = FoundStart{document(), document()->revision(), -1};
        int searched = 0;
        for (QTextBlock block = document()->lastBlock(); block.isValid() && searched < kLinesSearched;
             block = block.previous(), ++searched) {
            if (const std::optional<bool> opens = journal::lineOpensMeasurement(block.text().toStdString())) {
                openStartBlock_->block = *opens ? block.blockNumber() : -1;
                break;
            }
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

QTextDocument* TMemo::newDocument() {
    auto* doc = new MemoDocument(*this);
    watch(doc);
    return doc;
}

void TMemo::watch(QTextDocument* doc) {
    // Every journal of the history has a document; only the one shown speaks.
    connect(doc, &QTextDocument::contentsChange, this, [this, doc](int position, int removed, int added) {
        if (doc == document()) {
            // A new edit ends the chance to redo the journals that were undone; the document
            // merges typing into its last undo step without a word, so every edit counts.
            if (!changingItself_ && !undoing_) {
                history_->dropFuture();
            }
            // The memo's own changes account for themselves.
            if (!changingItself_) {
                history_->runs().changed(position, removed, added, doc->characterCount());
            }
        }
    });
    connect(doc, &QTextDocument::undoCommandAdded, this, [this, doc] {
        if (doc == document() && !undoing_) {
            history_->stepAdded();
        }
    });
    connect(doc, &QTextDocument::contentsChanged, this, [this, doc] {
        if (doc == document() && !changingItself_) {
            emit journalChanged();
        }
    });
    connect(doc, &QTextDocument::modificationChanged, this, [this, doc](bool modified) {
        // An undo or redo says where it ends up once it is done.
        if (doc != document() || changingItself_ || undoing_) {
            return;
        }
        if (!modified) {
            // The document's own idea of unmodified is a place in its undo stack; only the
            // bytes tell whether they are those on disk.
            if (history_->differsFromSaved()) {
                const ChangingItself guard(changingItself_);
                doc->setModified(true);
                return;
            }
            history_->markSaved();
        }
        emit modifiedChanged(modified);
    });
}

bool TMemo::isEmpty() const { return document()->isEmpty(); }

bool TMemo::endsWithLineBreak() const { return ::endsWithLineBreak(*document()); }

void TMemo::appendAtEnd(std::string_view bytes) {
    const bool unsavedBefore = document()->isModified();
    history_->dropFuture();
    const int positionsBefore = document()->characterCount();
    {
        const ChangingItself guard(changingItself_);
        const QTextCursor cursor = appendJournalBytes(*document(), bytes);
        // The bytes before stay as they were, so the journal is exactly them and the new ones.
        history_->runs().appended(document()->characterCount() - positionsBefore, bytes);
        setTextCursor(cursor);
        ensureCursorVisible();
    }
    if (document()->isModified() != unsavedBefore) {
        emit modifiedChanged(document()->isModified());
    }
}

std::string TMemo::text() const { return snapshot().joined(); }

journal::JournalSnapshot TMemo::snapshot() const { return history_->snapshot(); }

bool TMemo::holds(std::string_view bytes) const {
    const journal::JournalSnapshot shown = snapshot();
    return shown.size() == bytes.size() && journal::piecesBeginWith(shown.views(), bytes);
}

bool TMemo::hasByteOrderMark() const { return history_->byteOrderMark(); }

std::vector<JournalRuns::Run> TMemo::buildInto(QTextDocument& document, std::string_view body) {
    return JournalBuild(document, body, history_->runPositions()).finish();
}

struct TMemo::Preparation::Parts {
    std::string bytes;
    MarkedBytes marked;
    std::unique_ptr<QTextDocument> document;
    std::optional<JournalBuild> build;
    std::vector<JournalRuns::Run> runs;
};

TMemo::Preparation::Preparation(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
TMemo::Preparation::~Preparation() = default;

bool TMemo::Preparation::done() const { return parts_->build->done(); }

void TMemo::Preparation::step() {
    parts_->build->step();
    if (done() && parts_->runs.empty()) {
        parts_->runs = parts_->build->finish();
    }
}

double TMemo::Preparation::progress() const { return parts_->build->progress(); }

std::string TMemo::Preparation::takeBytes() {
    while (!done()) {
        step();
    }
    if (parts_->runs.empty()) { // nothing to build: no slice ever finished it
        parts_->runs = parts_->build->finish();
    }
    return std::move(parts_->bytes);
}

std::unique_ptr<TMemo::Preparation> TMemo::prepare(std::string bytes) {
    auto parts = std::make_unique<Preparation::Parts>();
    parts->bytes = std::move(bytes);
    parts->marked = splitByteOrderMark(parts->bytes);
    parts->document.reset(newDocument());
    parts->build.emplace(*parts->document, parts->marked.body, history_->runPositions());
    return std::unique_ptr<Preparation>(new Preparation(std::move(parts)));
}

void TMemo::offer(std::unique_ptr<Preparation> prepared) { offered_ = std::move(prepared); }

void TMemo::dropOffered() { offered_.reset(); }

void TMemo::replaceText(std::string bytes) {
    emit aboutToReplace();
    const bool unsavedBefore = document()->isModified();
    const MarkedBytes marked = splitByteOrderMark(bytes);
    // Built ahead when offered for these very bytes; their runs are the bytes.
    std::unique_ptr<Preparation> prepared = std::move(offered_);
    if (prepared && !(prepared->parts_->marked.byteOrderMark == marked.byteOrderMark &&
                      runsHold(prepared->parts_->runs, marked.body))) {
        prepared.reset();
    }
    std::unique_ptr<QTextDocument> doc;
    std::vector<JournalRuns::Run> runs;
    if (prepared) {
        doc = std::move(prepared->parts_->document);
        runs = std::move(prepared->parts_->runs);
    } else {
        doc.reset(newDocument());
        runs = buildInto(*doc, marked.body);
    }
    prepared.reset();
    // Where the history starts, the empty journal nobody touched goes: an undo never takes
    // the journal back to nothing.
    const bool untouched = history_->untouched();
    history_->add(textCursor().position(), doc.release());
    history_->shownAnew(std::move(runs), marked.byteOrderMark);
    showAdded(unsavedBefore, 0);
    if (untouched) {
        history_->dropPast();
    }
}

void TMemo::replaceWhole(const QString& text) {
    const bool unsavedBefore = document()->isModified();
    std::unique_ptr<QTextDocument> doc(newDocument());
    doc->setUndoRedoEnabled(false);
    QTextCursor(doc.get()).insertText(text, QTextCharFormat());
    doc->setUndoRedoEnabled(true);
    const int end = doc->characterCount() - 1;
    history_->addEdited(textCursor().position(), doc.release());
    showAdded(unsavedBefore, end);
}

void TMemo::showHistorysDocument() {
    setDocument(history_->document());
    // The document comes laid out by a view of its own (MemoDocument), so the memo lays out
    // nothing and would repaint no more than its caret: the whole viewport shows another
    // journal now.
    viewport()->update();
}

void TMemo::showAdded(bool unsavedBefore, int caret) {
    {
        const ChangingItself guard(changingItself_);
        showHistorysDocument();
        QTextCursor at(document());
        at.setPosition(caret);
        setTextCursor(at);
        // A clean format for what is typed next, whatever the caret stood on before.
        setCurrentCharFormat(QTextCharFormat());
    }
    ensureCursorVisible();
    history_->bound();
    // Unsaved exactly when its bytes are not those last loaded or saved.
    const bool unsaved = history_->differsFromSaved();
    {
        const ChangingItself guard(changingItself_);
        document()->setModified(unsaved);
    }
    emit journalChanged();
    if (unsaved != unsavedBefore) {
        emit modifiedChanged(unsaved);
    }
}

bool TMemo::wholeSelected() const {
    const QTextCursor cursor = textCursor();
    return cursor.hasSelection() && cursor.selectionStart() == 0 &&
           cursor.selectionEnd() == document()->characterCount() - 1;
}

void TMemo::copyWhole() { QGuiApplication::clipboard()->setText(withoutLoneSurrogates(document()->toPlainText())); }

QMimeData* TMemo::createMimeDataFromSelection() const {
    // Every selection on X11 comes here at once, to become the primary selection: the
    // toolkit's own copy of a whole long journal would hold the window for seconds.
    const QTextCursor cursor = textCursor();
    return new SelectionMimeData(*document(), history_->freshRuns().runs(), cursor.selectionStart(),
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

void TMemo::switchTo(std::size_t index) {
    const journal::RecorderState recorderBefore = history_->recorderState();
    const JournalHistory::Reached reached = history_->moveTo(index, textCursor().position());
    if (reached.body) {
        history_->shownAnew(buildInto(*history_->document(), *reached.body), history_->byteOrderMark());
    }
    {
        const ChangingItself guard(changingItself_);
        showHistorysDocument();
    }
    QTextCursor caret(document());
    caret.setPosition(std::clamp(reached.caret, 0, document()->characterCount() - 1));
    setTextCursor(caret);
    ensureCursorVisible();
    {
        // Unsaved exactly when its bytes are not those last loaded or saved.
        const ChangingItself guard(changingItself_);
        document()->setModified(history_->differsFromSaved());
    }
    history_->bound();
    emit journalChanged();
    emit modifiedChanged(document()->isModified());
    if (history_->recorderState() != recorderBefore) {
        emit recorderStateChanged();
    }
}

void TMemo::markSaved() {
    history_->markSaved();
    if (document()->isModified()) {
        {
            const ChangingItself guard(changingItself_);
            document()->setModified(false);
        }
        emit modifiedChanged(false);
    }
}

bool TMemo::hasUnsavedChanges() {
    if (document()->isModified() && !history_->differsFromSaved()) {
        markSaved();
    }
    return document()->isModified();
}

bool TMemo::canUndo() const { return document()->isUndoAvailable() || history_->current() > 0; }

bool TMemo::canRedo() const {
    return document()->isRedoAvailable() || history_->current() + 1 < history_->journalCount();
}

void TMemo::undoEdit() {
    if (document()->isUndoAvailable()) {
        stepWithin(&QPlainTextEdit::undo);
    } else if (history_->current() > 0) {
        switchTo(history_->current() - 1);
    }
}

void TMemo::redoEdit() {
    if (document()->isRedoAvailable()) {
        stepWithin(&QPlainTextEdit::redo);
    } else if (history_->current() + 1 < history_->journalCount()) {
        switchTo(history_->current() + 1);
    }
}

void TMemo::stepWithin(void (QPlainTextEdit::*step)()) {
    const bool before = document()->isModified();
    undoing_ = true;
    (this->*step)();
    undoing_ = false;
    const std::optional<journal::RecorderState> recorder = history_->stepReached();
    // The document's own idea of unmodified is a place in its undo stack, which a save in
    // another journal of the history, or typing that was deleted again, leaves behind: only
    // the bytes tell.
    const bool unsaved = history_->differsFromSaved();
    if (unsaved != document()->isModified()) {
        const ChangingItself guard(changingItself_);
        document()->setModified(unsaved);
    }
    if (unsaved != before) {
        emit modifiedChanged(unsaved);
    }
    if (recorder && *recorder != history_->recorderState()) {
        history_->followRecorder(*recorder);
        emit recorderStateChanged();
    }
}

void TMemo::setRecorderState(const journal::RecorderState& state) { history_->setRecorderState(state); }

void TMemo::typeText(const QString& typed) {
    const QString text = withoutLoneSurrogates(typed);
    if (wholeSelected()) {
        replaceWhole(text);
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
    for (MemoDocument* doc : findChildren<MemoDocument*>(Qt::FindDirectChildrenOnly)) {
        doc->fitTo(viewport()->width());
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
        replaceWhole(QString());
    } else if (wholeSelected() && deletes(*event)) {
        replaceWhole(QString());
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
                        replaceWhole(QString());
                    }
                });
            }
        }
    }
    menu->exec(event->globalPos());
}
