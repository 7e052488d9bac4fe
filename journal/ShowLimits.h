#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace journal {

// The journal's lines, the bytes of its longest (without its line break), and how many of
// its lines end in a lone LF or CR rather than CR LF.
struct JournalShape {
    std::size_t lines = 1;
    std::size_t longestLine = 0;
    std::size_t loneBreaks = 0;
};
JournalShape shapeOf(std::string_view bytes);

// How long a window takes to show a journal, in microseconds of the machine it was measured
// on (bench/load_shapes): each line costs the window far more than its bytes, a line that
// ends in a lone LF or CR more again (the memo keeps its kind of break), and a byte little.
double showCost(const JournalShape& shape, std::size_t bytes);
// The same for a clean journal of `bytes`: the recorder's lines, some 50 bytes each.
double cleanShowCost(std::size_t bytes);

// What a window shows without making its user wait far longer than a journal of the same size
// would: anything that costs at most `timesClean` a clean journal of its size, or at most a
// clean journal of `cleanBytesAnyway`, and no line longer than `lineBytes`, which is laid out
// whole whenever it is shown or typed into.
struct ShowLimits {
    std::size_t lineBytes;
    double timesClean = 2;
    std::size_t cleanBytesAnyway = std::size_t{30} << 20;
};

// Why a journal is not shown: a line too long, or too many lines for its size.
struct ShowRefusal {
    enum class Reason { LongLine, ManyLines };
    Reason reason;
    // The longest line's bytes and the longest shown, or the journal's lines and the most
    // that a journal of its size may have.
    std::size_t found;
    std::size_t allowed;
};
std::optional<ShowRefusal> refusalOf(const JournalShape& shape, std::size_t bytes, const ShowLimits& limits);
inline std::optional<ShowRefusal> refusalOf(std::string_view bytes, const ShowLimits& limits) {
    return refusalOf(shapeOf(bytes), bytes.size(), limits);
}

} // namespace journal
