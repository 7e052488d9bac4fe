#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace journal {

// Joins two journals that each went their own way from `base` into one, by lines, from
// libgit2's diffs of the base to each: what each side added, changed or deleted where the
// other left the lines alone is taken; where both changed the same lines or lines next to
// each other, both sides' lines are kept whole (the lines both begin with once), `theirs` first,
// then `ours`, so that nothing either wrote is lost and the lines of `ours`
// (the window's, with its running measurement's start) stay after those of another writer.
// Byte for byte: every kind of line break, NUL and invalid UTF-8 come through as they were;
// a byte-order mark stays at the start, where the side that changed it left it, else as the
// window has it; a last line without a break stays without one where it stays last,
// and gets the journal's break (CR LF) where the join puts lines after it. Lines are cut at LF,
// so a run of lines broken by lone CRs is one line to the join. Throws std::runtime_error
// when the merge itself fails, leaving the caller's journals as they were.
std::string joinedByLines(std::string_view base, std::string_view theirs, std::string_view ours);

// How many lines `side` took away from `base` or added to it, by the same diff as the join's.
std::size_t linesChanged(std::string_view base, std::string_view side);

// Where line `line` of `before` (counted from 0, lines cut at LF) is in `after`, by the same
// diff: a line kept moves with the lines added or taken away above it, and a line changed or
// taken away goes to where its change begins.
std::size_t lineAfterChange(std::string_view before, std::string_view after, std::size_t line);

} // namespace journal
