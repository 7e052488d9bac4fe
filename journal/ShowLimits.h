#pragma once

#include <cstddef>
#include <string_view>

namespace journal {

// How much of a journal a window can show without freezing: beyond its bytes, a journal costs
// the window for each line it holds, and for the longest line, which is laid out whole
// whenever it is shown or typed into.
struct ShowLimits {
    std::size_t lines;
    std::size_t lineBytes;
};

// The journal's lines, and the bytes of its longest (without its line break).
struct JournalShape {
    std::size_t lines = 1;
    std::size_t longestLine = 0;
};
JournalShape shapeOf(std::string_view bytes);

// Throws JournalFileError, naming the journal as `displayName`, when it has more lines or a
// longer line than `limits` allow.
void checkShowable(std::string_view bytes, std::string_view displayName, ShowLimits limits);

} // namespace journal
