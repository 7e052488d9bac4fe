#include "JournalHistory.h"

#include "JournalDocument.h"

#include <QTextDocument>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

namespace {

// Equal bytes, compared piece by piece; pieces both share are equal without a look.
bool sameBytes(const journal::JournalSnapshot& a, const journal::JournalSnapshot& b) {
    if (a.size() != b.size()) {
        return false;
    }
    std::size_t i = 0, j = 0, at = 0, bt = 0;
    while (i < a.pieces.size() && j < b.pieces.size()) {
        const std::string& x = *a.pieces[i];
        const std::string& y = *b.pieces[j];
        if (at == 0 && bt == 0 && a.pieces[i] == b.pieces[j]) {
            ++i, ++j;
            continue;
        }
        const std::size_t n = std::min(x.size() - at, y.size() - bt);
        if (std::string_view(x).substr(at, n) != std::string_view(y).substr(bt, n)) {
            return false;
        }
        at += n, bt += n;
        if (at == x.size()) {
            ++i, at = 0;
        }
        if (bt == y.size()) {
            ++j, bt = 0;
        }
    }
    return true;
}

} // namespace

JournalHistory::JournalHistory(NewDocument newDocument, std::function<void()> documentsDropped, int runPositions,
                               HistoryLimits limits)
    : newDocument_(std::move(newDocument)), documentsDropped_(std::move(documentsDropped)),
      runPositions_(runPositions), limits_(limits) {
    eras_.push_back(newEra(newDocument_(), {}));
    runs().forget(document()->characterCount());
    markSaved();
}

JournalHistory::Era JournalHistory::newEra(QTextDocument* document, const journal::RecorderState& recorder) {
    return Era{document, JournalRuns(runPositions_), false, 0, std::nullopt, {StepState{recorder, false}}, recorder};
}

const JournalRuns& JournalHistory::freshRuns() const {
    const Era& era = eras_[current_];
    freshenRuns(*era.document, era.runs);
    return era.runs;
}

journal::JournalSnapshot JournalHistory::snapshot() const {
    const Era& era = eras_[current_];
    journal::JournalSnapshot snapshot = freshRuns().snapshot();
    if (era.byteOrderMark && !era.document->isEmpty()) {
        static const auto mark = std::make_shared<const std::string>(journal::kByteOrderMark);
        snapshot.pieces.insert(snapshot.pieces.begin(), mark);
    }
    return snapshot;
}

void JournalHistory::shownAnew(std::vector<JournalRuns::Run> runs, bool byteOrderMark) {
    Era& era = eras_[current_];
    era.byteOrderMark = byteOrderMark;
    era.runs.reset(std::move(runs));
    era.steps.assign(1, StepState{era.recorder, byteOrderMark});
}

void JournalHistory::setRecorderState(const journal::RecorderState& state) {
    eras_[current_].recorder = state;
    stepState().recorder = state;
}

void JournalHistory::stepAdded() {
    Era& era = eras_[current_];
    const auto place = static_cast<std::size_t>(era.document->availableUndoSteps());
    // Steps undone before it are gone from the document: their states go too.
    era.steps.resize(place + 1);
    era.steps[place] = StepState{era.recorder, era.byteOrderMark};
}

std::optional<journal::RecorderState> JournalHistory::stepReached() {
    Era& era = eras_[current_];
    const auto place = static_cast<std::size_t>(era.document->availableUndoSteps());
    if (place >= era.steps.size()) {
        return std::nullopt;
    }
    era.byteOrderMark = era.steps[place].byteOrderMark;
    return era.steps[place].recorder;
}

JournalHistory::StepState& JournalHistory::stepState() {
    Era& era = eras_[current_];
    const auto place = static_cast<std::size_t>(era.document->availableUndoSteps());
    if (era.steps.size() <= place) {
        era.steps.resize(place + 1, StepState{era.recorder, era.byteOrderMark});
    }
    return era.steps[place];
}

void JournalHistory::markSaved() {
    // A journal saved or loaded empty has no mark any more: text typed into it later is
    // written without one. An undo to a state that had one brings it back with that state.
    if (document()->isEmpty()) {
        eras_[current_].byteOrderMark = false;
        stepState().byteOrderMark = false;
    }
    saved_ = snapshot();
}

bool JournalHistory::differsFromSaved() const { return !sameBytes(snapshot(), saved_); }

bool JournalHistory::untouched() const {
    const QTextDocument* doc = document();
    return eras_.size() == 1 && doc->isEmpty() && !doc->isUndoAvailable() && !doc->isRedoAvailable() &&
           !doc->isModified();
}

std::size_t JournalHistory::liveJournalCount() const {
    return static_cast<std::size_t>(
        std::count_if(eras_.begin(), eras_.end(), [](const Era& era) { return era.document != nullptr; }));
}

void JournalHistory::add(int caret, QTextDocument* document) {
    dropFuture();
    eras_[current_].caret = caret;
    eras_.push_back(newEra(document, eras_[current_].recorder));
    current_ = eras_.size() - 1;
}

void JournalHistory::addEdited(int caret, QTextDocument* document) {
    // An edit ends the chance to redo: what was undone in the journal it replaced goes too,
    // or a redo there would bring it back instead of this journal.
    Era& replaced = eras_[current_];
    replaced.document->clearUndoRedoStacks(QTextDocument::RedoStack);
    replaced.steps.resize(std::min(replaced.steps.size(),
                                   static_cast<std::size_t>(replaced.document->availableUndoSteps()) + 1));
    const bool byteOrderMark = replaced.byteOrderMark;
    add(caret, document);
    Era& era = eras_[current_];
    era.edited = true;
    // The mark is the file's: it stays with what replaces the text.
    era.byteOrderMark = byteOrderMark;
    era.steps.assign(1, StepState{era.recorder, byteOrderMark});
    era.runs.forget(document->characterCount());
}

void JournalHistory::dropPast() {
    if (current_ == 0) {
        return;
    }
    bool dropped = false;
    for (std::size_t i = 0; i < current_; ++i) {
        dropped = dropped || eras_[i].document;
        delete eras_[i].document;
    }
    eras_.erase(eras_.begin(), eras_.begin() + static_cast<std::ptrdiff_t>(current_));
    current_ = 0;
    if (dropped) {
        documentsDropped_();
    }
}

void JournalHistory::dropFuture() {
    bool dropped = false;
    while (eras_.size() > current_ + 1) {
        dropped = dropped || eras_.back().document;
        delete eras_.back().document;
        eras_.pop_back();
    }
    if (dropped) {
        documentsDropped_();
    }
}

JournalHistory::Reached JournalHistory::moveTo(std::size_t index, int caret) {
    eras_[current_].caret = caret;
    current_ = index;
    Era& era = eras_[index];
    Reached reached{era.caret, std::nullopt};
    if (!era.document) {
        // Kept as bytes alone: shown anew, with no undo steps of its own.
        era.document = newDocument_();
        reached.body = era.bytes->joined();
        era.bytes.reset();
    }
    return reached;
}

// The documents of journals far from the one shown go, their bytes stay; and the oldest
// journals kept as bytes leave the history when those take too much.
void JournalHistory::bound() {
    qsizetype live = 0;
    std::vector<std::size_t> byDistance;
    // The journal an edit of the whole replaced is kept whole while it is one undo away.
    const std::size_t wholeBefore = eras_[current_].edited ? current_ - 1 : current_;
    for (std::size_t i = 0; i < eras_.size(); ++i) {
        if (i != current_ && i != wholeBefore && eras_[i].document) {
            byDistance.push_back(i);
        }
    }
    // Of two as far, the earlier keeps its document first.
    std::stable_sort(byDistance.begin(), byDistance.end(), [this](std::size_t a, std::size_t b) {
        const auto distance = [this](std::size_t i) { return i > current_ ? i - current_ : current_ - i; };
        return distance(a) < distance(b);
    });
    bool dropped = false;
    for (const std::size_t i : byDistance) {
        Era& era = eras_[i];
        live += era.document->characterCount();
        if (live > limits_.liveCharacters) {
            freshenRuns(*era.document, era.runs);
            era.bytes = era.runs.snapshot();
            era.runs = JournalRuns(runPositions_);
            delete std::exchange(era.document, nullptr);
            dropped = true;
        }
    }
    if (dropped) {
        documentsDropped_();
    }
    std::size_t kept = 0;
    for (std::size_t i = eras_.size(); i-- > 0;) {
        if (eras_[i].bytes) {
            kept += eras_[i].bytes->size();
        }
    }
    while (kept > limits_.keptBytes && current_ > 0 && eras_.front().bytes) {
        kept -= eras_.front().bytes->size();
        eras_.erase(eras_.begin());
        --current_;
    }
}
