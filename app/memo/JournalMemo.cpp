#include "JournalMemo.h"

#include "EditedLineLayout.h"
#include "JournalDocument.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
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

QTextDocument* TMemo::newDocument() {
    // A layout that never lays out the whole journal at once; see EditedLineLayout.
    auto* doc = new QTextDocument(this);
    doc->setDocumentLayout(new EditedLineLayout(doc));
    doc->documentLayout()->setPaintDevice(viewport());
    doc->setDefaultFont(font());
    if (QTextDocument* shown = document()) {
        // Options set on the memo's document by its owner hold for every journal it shows.
        doc->setDefaultTextOption(shown->defaultTextOption());
    }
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
    history_->dropFuture();
    const int positionsBefore = document()->characterCount();
    const ChangingItself guard(changingItself_);
    const QTextCursor cursor = appendJournalBytes(*document(), bytes);
    // The bytes before stay as they were, so the journal is exactly them and the new ones.
    history_->runs().appended(document()->characterCount() - positionsBefore, bytes);
    setTextCursor(cursor);
    ensureCursorVisible();
}

std::string TMemo::text() const { return snapshot().joined(); }

journal::JournalSnapshot TMemo::snapshot() const { return history_->snapshot(); }

bool TMemo::hasByteOrderMark() const { return history_->byteOrderMark(); }

void TMemo::showBytes(std::string_view body, bool byteOrderMark) {
    const ShownJournal shown = shownJournal(body, history_->runPositions());
    QTextDocument* doc = document();
    {
        const ChangingItself guard(changingItself_);
        // The widget gives the whole new text the caret's format, which may be a break's
        // kind or a character's original bytes: give it none.
        setTextCursor(QTextCursor(doc));
        setCurrentCharFormat(QTextCharFormat());
        setPlainText(shown.text);
        markShownJournal(*doc, shown);
    }
    // The text anew is where the document's undo stack starts.
    history_->shownAnew(shownRuns(body, shown, doc->characterCount()), byteOrderMark);
}

void TMemo::replaceText(std::string bytes) {
    emit aboutToReplace();
    const bool unsavedBefore = document()->isModified();
    const MarkedBytes marked = splitByteOrderMark(bytes);
    if (history_->untouched()) {
        // Where the history starts: an undo never takes the journal back to nothing.
        showBytes(marked.body, marked.byteOrderMark);
    } else {
        history_->add(textCursor().position());
        {
            const ChangingItself guard(changingItself_);
            setDocument(history_->document());
        }
        showBytes(marked.body, marked.byteOrderMark);
        history_->bound();
    }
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

void TMemo::switchTo(std::size_t index) {
    const journal::RecorderState recorderBefore = history_->recorderState();
    const JournalHistory::Reached reached = history_->moveTo(index, textCursor().position());
    {
        const ChangingItself guard(changingItself_);
        setDocument(history_->document());
    }
    if (reached.body) {
        showBytes(*reached.body, history_->byteOrderMark());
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

void TMemo::typeText(const QString& text) {
    // A clean format: typed text must not take a break's kind or a character's original bytes
    // from its neighbours.
    // The widget's own caret stood where the text goes, so it ends up after it. Setting it
    // anew, or scrolling to it now, would reach for a layout that a drop's open edit block
    // has not made yet.
    QTextCursor cursor = textCursor();
    cursor.insertText(text, QTextCharFormat());
    QMetaObject::invokeMethod(this, &TMemo::ensureCursorVisible, Qt::QueuedConnection);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
    const bool ctrlY = event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier;
    if (event->matches(QKeySequence::Undo)) {
        undoEdit();
    } else if (event->matches(QKeySequence::Redo) || ctrlY) {
        redoEdit();
    } else if (isReadOnly()) {
        QPlainTextEdit::keyPressEvent(event);
        return;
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
    }
    menu->exec(event->globalPos());
}
