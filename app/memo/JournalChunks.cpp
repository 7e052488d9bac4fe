/*
 * Keeps a text as consecutive runs, each with its length in document positions and a shared string
 * of bytes that is null while the run is stale. A reported change merges the runs it touches into
 * one stale run. The caller then takes the first stale run, gathers its bytes and replaces it,
 * until none is stale and a snapshot can share the strings.
 */
#include "JournalChunks.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

void JournalChunks::forget(int positions) { reset({{positions, nullptr}}); }

void JournalChunks::reset(std::vector<Chunk> chunks) {
    chunks_ = std::move(chunks);
    positions_ = std::accumulate(chunks_.begin(), chunks_.end(), 0,
                                 [](int sum, const Chunk& chunk) { return sum + chunk.positions; });
}

void JournalChunks::changed(int position, int removed, int added, int total) {
    position = std::clamp(position, 0, positions_);
    if (chunks_.empty() || total - positions_ != added - removed || position + removed > positions_) {
        // A report that does not add up, as the document gives for a whole new text: take
        // everything from the change on as changed.
        removed = positions_ - position;
        // Both now reach to the end, so the merged length below comes out right for `total`.
        added = total - position;
    }
    std::size_t first = 0;
    int start = 0;
    while (first + 1 < chunks_.size() && start + chunks_[first].positions <= position) {
        start += chunks_[first].positions;
        ++first;
    }
    std::size_t last = first;
    int lastEnd = start + chunks_[first].positions;
    // The bytes of a run open with the break before its first line, so a change at the end of one
    // run can alter the next; the extra 1 takes that one in too.
    while (last + 1 < chunks_.size() && lastEnd <= position + removed + 1) {
        ++last;
        lastEnd += chunks_[last].positions;
    }
    // With three runs of 10, removing one position at 8 reaches the second run (10 <= 8 + 1 + 1)
    // and leaves runs of 19, stale, and 10.
    const int merged = lastEnd - start + added - removed;
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                  chunks_.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    chunks_[first] = {merged, nullptr};
    positions_ = total;
}

void JournalChunks::appended(int positions, std::string_view bytes) {
    if (chunks_.empty()) {
        throw std::logic_error("JournalChunks::appended: no run to append to");
    }
    Chunk& last = chunks_.back();
    last.positions += positions;
    positions_ += positions;
    // A long run is cut into short ones when it is gathered anew, rather than copied whole on
    // every append.
    if (last.bytes && last.positions <= 2 * runPositions_) {
        // A new string, because snapshots may still share the old one.
        auto longer = std::make_shared<std::string>();
        longer->reserve(last.bytes->size() + bytes.size());
        *longer += *last.bytes;
        *longer += bytes;
        last.bytes = std::move(longer);
    } else {
        last.bytes.reset();
    }
}

std::optional<JournalChunks::Stale> JournalChunks::firstStale() const {
    int position = 0;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        if (!chunks_[i].bytes) {
            return Stale{i, position, chunks_[i].positions};
        }
        position += chunks_[i].positions;
    }
    return std::nullopt;
}

// The lengths in `fresh` must add up to that of the run they replace, since positions_ stays as it
// is.
void JournalChunks::replace(std::size_t index, std::vector<Chunk> fresh) {
    chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(index));
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(index), std::make_move_iterator(fresh.begin()),
                   std::make_move_iterator(fresh.end()));
}

std::optional<char> JournalChunks::byteBefore(std::size_t index) const {
    // Steps back over runs with no bytes; nothing is returned when no byte precedes the run.
    for (std::size_t i = index; i > 0; --i) {
        const auto& bytes = chunks_[i - 1].bytes;
        if (!bytes) {
            throw std::logic_error("JournalChunks::byteBefore: the run before is stale");
        }
        if (!bytes->empty()) {
            return bytes->back();
        }
    }
    return std::nullopt;
}

journal::JournalSnapshot JournalChunks::snapshot() const {
    journal::JournalSnapshot snapshot;
    snapshot.pieces.reserve(chunks_.size());
    for (const Chunk& chunk : chunks_) {
        if (!chunk.bytes) {
            throw std::logic_error("JournalChunks::snapshot: a run is stale");
        }
        snapshot.pieces.push_back(chunk.bytes);
    }
    return snapshot;
}
