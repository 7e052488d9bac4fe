/*
 * Measures a journal in one pass over its bytes, then throws if either figure is over its limit.
 * The line length is checked first, so a journal over both limits is reported for its longest
 * line. Nothing is decoded: lengths are in bytes, and invalid UTF-8 is measured like any other
 * text.
 */
#include "journal/ShowLimits.h"

#include "journal/JournalFile.h"

#include <algorithm>
#include <string>

namespace journal {

JournalShape shapeOf(std::string_view bytes) {
    JournalShape shape;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            continue;
        }
        shape.longestLine = std::max(shape.longestLine, i - lineStart);
        // Without this skip "a\r\nb" would count three lines, one of them empty, instead of two.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            ++i; // one CR LF
        }
        lineStart = i + 1;
        ++shape.lines;
    }
    // The last line has no break to close it in the loop. The count starts at 1 for it, so "a\r\n"
    // is two lines and empty text is one line of 0 bytes.
    shape.longestLine = std::max(shape.longestLine, bytes.size() - lineStart);
    return shape;
}

void checkShowable(std::string_view bytes, std::string_view displayName, ShowLimits limits) {
    const JournalShape shape = shapeOf(bytes);
    const std::string name = "\"" + std::string(displayName) + "\"";
    if (shape.longestLine > limits.lineBytes) {
        throw JournalFileError("Journal " + name + " cannot be shown: it has a line of " +
                               std::to_string(shape.longestLine) + " bytes (at most " +
                               std::to_string(limits.lineBytes) + " are shown)");
    }
    if (shape.lines > limits.lines) {
        throw JournalFileError("Journal " + name + " cannot be shown: it has " + std::to_string(shape.lines) +
                               " lines (at most " + std::to_string(limits.lines) + " are shown)");
    }
}

} // namespace journal
