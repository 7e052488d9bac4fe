/*
 * Tracks which stretches of a text need their bytes gathered again, as a list of runs where null
 * bytes mark a stale one. Edits merge the runs they touch into one stale run, and appends extend
 * the last run. Through firstStale and replace a caller fills the gaps from the front, which must
 * be finished before snapshot, as it throws on a stale run. positions_ must stay the sum of the
 * runs' positions, because edits are checked against it.
 */
#include "JournalRuns.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

void JournalRuns::forget(int positions) { reset({{positions, nullptr}}); }

void JournalRuns::reset(std::vector<Run> runs) {
    runs_ = std::move(runs);
    positions_ = std::accumulate(runs_.begin(), runs_.end(), 0,
                                 [](int sum, const Run& run) { return sum + run.positions; });
}

void JournalRuns::changed(int position, int removed, int added, int total) {
    position = std::clamp(position, 0, positions_);
    if (runs_.empty() || total - positions_ != added - removed || position + removed > positions_) {
        // A report that does not add up, as the document gives for a whole new text: take
        // everything from the change on as changed.
        removed = positions_ - position;
        added = total - position;
    }
    std::size_t first = 0;
    int start = 0;
    while (first + 1 < runs_.size() && start + runs_[first].positions <= position) {
        start += runs_[first].positions;
        ++first;
    }
    std::size_t last = first;
    int lastEnd = start + runs_[first].positions;
    // The extra 1 pulls in the next run when the change reaches this run's last position, its
    // closing line break. With runs of 10, 10 and 10, inserting one position at 9 gives 10 <= 10,
    // so the first two merge into a stale run of 21.
    while (last + 1 < runs_.size() && lastEnd <= position + removed + 1) {
        ++last;
        lastEnd += runs_[last].positions;
    }
    const int merged = lastEnd - start + added - removed;
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                  runs_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    runs_[first] = {merged, nullptr};
    positions_ = total;
}

void JournalRuns::appended(int positions, std::string_view bytes) {
    if (runs_.empty()) {
        throw std::logic_error("JournalRuns::appended: no run to append to");
    }
    Run& last = runs_.back();
    last.positions += positions;
    positions_ += positions;
    // A long run is cut into short ones when it is gathered anew, rather than copied whole on
    // every append.
    if (last.bytes && last.positions <= 2 * runPositions_) {
        // Snapshots may share the old string, so a longer copy replaces it instead of growing it
        // in place.
        auto longer = std::make_shared<std::string>();
        longer->reserve(last.bytes->size() + bytes.size());
        *longer += *last.bytes;
        *longer += bytes;
        last.bytes = std::move(longer);
    } else {
        last.bytes.reset();
    }
}

std::optional<JournalRuns::Stale> JournalRuns::firstStale() const {
    int position = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (!runs_[i].bytes) {
            return Stale{i, position, runs_[i].positions};
        }
        position += runs_[i].positions;
    }
    return std::nullopt;
}

// positions_ is not recomputed here, so the fresh runs must add up to the old run's count.
void JournalRuns::replace(std::size_t index, std::vector<Run> fresh) {
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(index));
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(index), std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
}

std::optional<char> JournalRuns::byteBefore(std::size_t index) const {
    // Runs with empty bytes are skipped, so the answer may come from further back.
    for (std::size_t i = index; i > 0; --i) {
        const auto& bytes = runs_[i - 1].bytes;
        if (!bytes) {
            throw std::logic_error("JournalRuns::byteBefore: the run before is stale");
        }
        if (!bytes->empty()) {
            return bytes->back();
        }
    }
    return std::nullopt;
}

journal::JournalSnapshot JournalRuns::snapshot() const {
    journal::JournalSnapshot snapshot;
    snapshot.pieces.reserve(runs_.size());
    for (const Run& run : runs_) {
        if (!run.bytes) {
            throw std::logic_error("JournalRuns::snapshot: a run is stale");
        }
        snapshot.pieces.push_back(run.bytes);
    }
    return snapshot;
}
