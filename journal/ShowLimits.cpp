#include "journal/ShowLimits.h"

#include <algorithm>
#include <cmath>

namespace journal {

namespace {

// Measured on the development machine through the window's loading path: an empty line 1.8 µs
// and one of 8 to 48 bytes 2.9 µs, a lone LF or CR 1.9 µs more than a CR LF, a byte of a long
// line some 0.01 µs.
constexpr double kLineUs = 2.9;
constexpr double kLoneBreakUs = 1.9;
constexpr double kByteUs = 0.01;
constexpr double kCleanBytesPerLine = 50;

} // namespace

JournalShape shapeOf(std::string_view bytes) {
    JournalShape shape;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            continue;
        }
        shape.longestLine = std::max(shape.longestLine, i - lineStart);
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i; // one CR LF
        } else {
            ++shape.loneBreaks;
        }
        lineStart = i + 1;
        ++shape.lines;
    }
    shape.longestLine = std::max(shape.longestLine, bytes.size() - lineStart);
    return shape;
}

double showCost(const JournalShape& shape, std::size_t bytes) {
    return kLineUs * static_cast<double>(shape.lines) + kLoneBreakUs * static_cast<double>(shape.loneBreaks) +
           kByteUs * static_cast<double>(bytes);
}

double cleanShowCost(std::size_t bytes) {
    return (kLineUs / kCleanBytesPerLine + kByteUs) * static_cast<double>(bytes);
}

std::optional<ShowRefusal> refusalOf(const JournalShape& shape, std::size_t bytes, const ShowLimits& limits) {
    if (shape.longestLine > limits.lineBytes) {
        return ShowRefusal{ShowRefusal::Reason::LongLine, shape.longestLine, limits.lineBytes};
    }
    const double allowed =
        std::max(limits.timesClean * cleanShowCost(bytes), cleanShowCost(limits.cleanBytesAnyway));
    if (showCost(shape, bytes) > allowed) {
        // As many lines as would be allowed, the share of lone breaks and the bytes as they are.
        const double perLine = kLineUs + kLoneBreakUs * static_cast<double>(shape.loneBreaks) /
                                             static_cast<double>(shape.lines);
        const double lines = (allowed - kByteUs * static_cast<double>(bytes)) / perLine;
        return ShowRefusal{ShowRefusal::Reason::ManyLines, shape.lines,
                           static_cast<std::size_t>(std::max(0.0, std::floor(lines)))};
    }
    return std::nullopt;
}

} // namespace journal
