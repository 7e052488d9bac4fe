#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/Journal.h"

// The journal's bytes in runs of whole lines of the memo's document, each run knowing how
// many document positions its lines take (characters and line breaks alike). An edit makes
// stale only the runs it touches, so that gathering the journal after an edit costs what
// the edit touched rather than what the journal holds. A run's bytes never change once
// made, so snapshots share them.
class JournalRuns {
public:
    // About this many positions make a run: small enough to remake on every keystroke,
    // large enough that a long journal has no more than a few thousand of them.
    static constexpr int kPositions = 16 * 1024;

    explicit JournalRuns(int runPositions = kPositions) : runPositions_(runPositions) {}
    // The positions after which a run may end.
    int runPositions() const { return runPositions_; }

    struct Run {
        int positions;
        std::shared_ptr<const std::string> bytes; // null while stale
    };

    // A stale run: where it starts in the document and how far it reaches.
    struct Stale {
        std::size_t index;
        int position;
        int positions;
    };

    // Everything is stale: the document's `positions` are to be gathered anew.
    void forget(int positions);
    void reset(std::vector<Run> runs);

    // The document changed at `position`: `removed` positions gave way to `added` ones,
    // leaving `total`. The runs they touch go stale, and so does the run after them, since
    // a line break's bytes may depend on the line before it.
    void changed(int position, int removed, int added, int total);

    // The program's own append of `bytes`, taking `positions` more at the end.
    void appended(int positions, std::string_view bytes);

    std::optional<Stale> firstStale() const;
    // Puts fresh runs in the place of the stale one at `index`; together they take as many
    // positions as it did.
    void replace(std::size_t index, std::vector<Run> fresh);

    int positions() const { return positions_; }
    const std::vector<Run>& runs() const { return runs_; }
    // The last byte before the run at `index`, if there is one.
    std::optional<char> byteBefore(std::size_t index) const;
    // Every run must be fresh.
    journal::JournalSnapshot snapshot() const;

private:
    int runPositions_;
    std::vector<Run> runs_;
    int positions_ = 0;
};
