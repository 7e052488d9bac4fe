#include "JournalSession.h"

#include "JournalBuild.h"
#include "JournalDocument.h"
#include "journal/JournalJoin.h"
#include "journal/JournalKeeper.h"

#include <QPlainTextDocumentLayout>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

// Marks the session's own changes to its documents for as long as it lives.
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

QTextDocument* JournalSession::plainDocument(QObject* owner) {
    auto* doc = new QTextDocument(owner);
    doc->setDocumentLayout(new QPlainTextDocumentLayout(doc));
    return doc;
}

JournalSession::JournalSession(NewDocument newDocument, JournalScale scale, journal::RegionalSettings settings,
                               QObject* parent)
    : QObject(parent), newDocument_(std::move(newDocument)), sliceBytes_(scale.sliceBytes),
      settings_(std::move(settings)) {
    history_.emplace([this] { return this->newDocument(); }, [this] { emit documentsDropped(); }, scale.runPositions,
                     scale.history);
    shown_ = history_->document();
}

JournalSession::~JournalSession() {
    // The view lets go of the document before it goes.
    emit ending();
    history_.reset();
}

QTextDocument* JournalSession::newDocument() {
    QTextDocument* doc = newDocument_(this);
    watch(doc);
    return doc;
}

void JournalSession::watch(QTextDocument* doc) {
    // Every journal of the history has a document; only the one shown speaks.
    connect(doc, &QTextDocument::contentsChange, this, [this, doc](int position, int removed, int added) {
        if (doc == shown_) {
            // A new edit ends the chance to redo the journals that were undone; the document
            // merges typing into its last undo step without a word, so every edit counts.
            if (!changingItself_ && !undoing_) {
                history_->dropFuture();
            }
            // The session's own changes account for themselves.
            if (!changingItself_) {
                history_->runs().changed(position, removed, added, doc->characterCount());
            }
        }
    });
    connect(doc, &QTextDocument::undoCommandAdded, this, [this, doc] {
        if (doc == shown_ && !undoing_) {
            history_->stepAdded();
        }
    });
    connect(doc, &QTextDocument::contentsChanged, this, [this, doc] {
        if (doc == shown_ && !changingItself_) {
            // An undo or redo says where it ends up once it is done.
            if (!undoing_) {
                updateUnsaved();
            }
            emit journalChanged();
        }
    });
}

void JournalSession::updateUnsaved() {
    // The document's own idea of modified is a place in its undo stack, which typing deleted
    // again, or a save in another journal of the history, leaves behind: only the bytes tell.
    setUnsaved(history_->differsFromSaved());
}

void JournalSession::setUnsaved(bool unsaved) {
    if (shown_->isModified() != unsaved) {
        // The view's flag follows, for whatever shows it.
        const ChangingItself guard(changingItself_);
        shown_->setModified(unsaved);
    }
    if (unsaved != unsaved_) {
        unsaved_ = unsaved;
        emit modifiedChanged(unsaved);
    }
}

bool JournalSession::isEmpty() const { return shown_->isEmpty(); }

bool JournalSession::endsWithLineBreak() const { return ::endsWithLineBreak(*shown_); }

void JournalSession::appendAtEnd(std::string_view bytes) {
    history_->dropFuture();
    const int positionsBefore = shown_->characterCount();
    {
        const ChangingItself guard(changingItself_);
        const QTextCursor cursor = appendJournalBytes(*shown_, bytes);
        // The bytes before stay as they were, so the journal is exactly them and the new ones.
        history_->runs().appended(shown_->characterCount() - positionsBefore, bytes);
        emit caretPlaced(cursor.position());
    }
    // Bytes added to the saved ones differ from them: the program's own append costs the same
    // whatever the journal's length. (Bytes that bring an edited journal back to those on disk
    // by chance count as unsaved until the next edit compares.)
    if (!bytes.empty()) {
        setUnsaved(true);
    }
}

void JournalSession::start(std::string_view procedureName, const journal::ClockReading& at) {
    const journal::MeasurementStart started = journal::measurementStarting(procedureName, at, settings_);
    appendIn(started, [&] { journal::appendStart(*this, started); });
}

journal::MeasurementStart JournalSession::stop(const journal::ClockReading& at) {
    if (!measuring()) {
        throw std::logic_error("Измерение не идёт, заканчивать нечего. Журнал не изменён.");
    }
    const journal::MeasurementStart ended = *recorderState();
    appendIn(std::nullopt, [&] { journal::appendEnd(*this, ended, at, settings_); });
    return ended;
}

void JournalSession::resume(const journal::MeasurementStart& running) {
    const journal::RecorderState before = recorderState();
    history_->setRecorderState(running);
    recorderStateFrom(before);
}

void JournalSession::appendIn(const journal::RecorderState& state, const std::function<void()>& append) {
    const journal::RecorderState before = recorderState();
    // The step the append adds is made in the new state; the state it undoes to stays the old.
    history_->recorderFromNow(state);
    append();
    // And the state reached has it, whether the document made the append a step of its own
    // or merged it into the one before.
    history_->setRecorderState(state);
    emit journalChanged();
    recorderStateFrom(before);
}

void JournalSession::recorderStateFrom(const journal::RecorderState& before) {
    const journal::RecorderState& now = recorderState();
    if (now == before) {
        return;
    }
    if (now) {
        lastStart_ = *now;
    }
    emit recorderStateChanged();
}

std::string JournalSession::text() const { return snapshot().joined(); }

journal::JournalSnapshot JournalSession::snapshot() const { return history_->snapshot(); }

bool JournalSession::holds(std::string_view bytes) const {
    const journal::JournalSnapshot shown = snapshot();
    return shown.size() == bytes.size() && journal::piecesBeginWith(shown.views(), bytes);
}

struct JournalSession::Preparation::Parts {
    std::string bytes;
    MarkedBytes marked;
    // The session's child until shown: a session that went first took it with it.
    QPointer<QTextDocument> document;
    std::optional<JournalBuild> build;
    std::vector<JournalRuns::Run> runs;
    bool finished = false;
    bool onDisk = false;

    ~Parts() {
        build.reset();
        delete document.data();
    }
};

JournalSession::Preparation::Preparation(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
JournalSession::Preparation::~Preparation() = default;

bool JournalSession::Preparation::done() const { return parts_->build->done(); }

void JournalSession::Preparation::step() { parts_->build->step(); }

double JournalSession::Preparation::progress() const { return parts_->build->progress(); }

void JournalSession::Preparation::finish() {
    if (!parts_->finished) {
        // The build shows what is left, and gives the runs its text makes; once only.
        parts_->runs = parts_->build->finish();
        parts_->finished = true;
    }
}

const std::string& JournalSession::Preparation::bytes() const { return parts_->bytes; }

void JournalSession::Preparation::isOnDisk() { parts_->onDisk = true; }

std::unique_ptr<JournalSession::Preparation> JournalSession::prepare(std::string bytes) {
    auto parts = std::make_unique<Preparation::Parts>();
    parts->bytes = std::move(bytes);
    parts->marked = splitByteOrderMark(parts->bytes);
    parts->document = newDocument();
    parts->build.emplace(*parts->document, parts->marked.body, history_->runPositions(), sliceBytes_);
    return std::unique_ptr<Preparation>(new Preparation(std::move(parts)));
}

void JournalSession::replace(std::unique_ptr<Preparation> prepared, journal::JournalKeeper& keeper,
                             journal::VersionReason reason, bool keepPlace) {
    keeper.keepReplaced(*this, hasUnsavedChanges(), reason);
    replace(std::move(prepared), keepPlace);
}

void JournalSession::replace(std::unique_ptr<Preparation> prepared, bool keepPlace) {
    if (!prepared) {
        throw std::logic_error("JournalSession::replace: no journal prepared");
    }
    emit aboutToReplace();
    // The caret stays on its own line, wherever the new journal put it, and in its place there.
    std::size_t caretLine = 0;
    int caretColumn = 0;
    if (keepPlace) {
        const QTextBlock block = shown_->findBlock(std::clamp(caret(), 0, shown_->characterCount() - 1));
        caretLine = journal::lineAfterChange(text(), prepared->bytes(), static_cast<std::size_t>(block.blockNumber()));
        caretColumn = caret() - block.position();
    }
    prepared->finish();
    Preparation::Parts& parts = *prepared->parts_;
    // Where the history starts, the empty journal nobody touched goes: an undo never takes
    // the journal back to nothing.
    const bool untouched = history_->untouched();
    history_->add(caret(), std::exchange(parts.document, nullptr).data());
    history_->shownAnew(std::move(parts.runs), parts.marked.byteOrderMark);
    if (parts.onDisk) {
        history_->markSaved();
    }
    prepared.reset();
    int newCaret = 0;
    if (keepPlace) {
        const QTextDocument* shownNext = history_->document();
        const QTextBlock block =
            shownNext->findBlockByNumber(static_cast<int>(std::min<std::size_t>(caretLine, shownNext->blockCount() - 1)));
        newCaret = block.position() + std::clamp(caretColumn, 0, block.length() - 1);
    }
    showAdded(newCaret, true);
    if (untouched) {
        history_->dropPast();
    }
}

void JournalSession::replaceWhole(const QString& text) {
    std::unique_ptr<QTextDocument> doc(newDocument());
    doc->setUndoRedoEnabled(false);
    QTextCursor(doc.get()).insertText(text, QTextCharFormat());
    doc->setUndoRedoEnabled(true);
    const int end = doc->characterCount() - 1;
    history_->addEdited(caret(), doc.release());
    showAdded(end, true);
}

void JournalSession::showAdded(int caret, bool freshFormat) {
    {
        const ChangingItself guard(changingItself_);
        shown_ = history_->document();
        emit documentShown(caret, freshFormat);
    }
    history_->bound();
    updateUnsaved();
    emit journalChanged();
}

void JournalSession::switchTo(std::size_t index) {
    const journal::RecorderState recorderBefore = recorderState();
    const JournalHistory::Reached reached = history_->moveTo(index, caret());
    if (reached.body) {
        history_->shownAnew(JournalBuild(*history_->document(), *reached.body, history_->runPositions(), sliceBytes_).finish(),
                            history_->byteOrderMark());
    }
    {
        const ChangingItself guard(changingItself_);
        shown_ = history_->document();
        emit documentShown(std::clamp(reached.caret, 0, shown_->characterCount() - 1), false);
    }
    history_->bound();
    updateUnsaved();
    emit journalChanged();
    recorderStateFrom(recorderBefore);
}

void JournalSession::markSaved() {
    history_->markSaved();
    updateUnsaved();
}

void JournalSession::markOnDisk(const journal::FileStamp& stamp) {
    markSaved();
    base_ = Base{snapshot(), stamp};
}

void JournalSession::sawOnDisk(std::string bytes, const journal::FileStamp& stamp) {
    journal::JournalSnapshot onDisk{{std::make_shared<const std::string>(std::move(bytes))}};
    history_->markOnDisk(onDisk);
    base_ = Base{std::move(onDisk), stamp};
    updateUnsaved();
}

bool JournalSession::canUndo() const { return shown_->isUndoAvailable() || history_->current() > 0; }

bool JournalSession::canRedo() const {
    return shown_->isRedoAvailable() || history_->current() + 1 < history_->journalCount();
}

void JournalSession::undo() {
    if (shown_->isUndoAvailable()) {
        stepWithin(true);
    } else if (history_->current() > 0) {
        switchTo(history_->current() - 1);
    }
}

void JournalSession::redo() {
    if (shown_->isRedoAvailable()) {
        stepWithin(false);
    } else if (history_->current() + 1 < history_->journalCount()) {
        switchTo(history_->current() + 1);
    }
}

void JournalSession::stepWithin(bool undo) {
    QTextCursor cursor(shown_);
    cursor.setPosition(std::clamp(caret(), 0, shown_->characterCount() - 1));
    undoing_ = true;
    if (undo) {
        shown_->undo(&cursor);
    } else {
        shown_->redo(&cursor);
    }
    undoing_ = false;
    emit caretPlaced(cursor.position());
    const journal::RecorderState recorderBefore = recorderState();
    if (const std::optional<journal::RecorderState> recorder = history_->stepReached()) {
        history_->followRecorder(*recorder);
    }
    updateUnsaved();
    recorderStateFrom(recorderBefore);
}
