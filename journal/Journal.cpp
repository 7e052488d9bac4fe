#include "journal/Journal.h"

#include <cstring>

namespace journal {

void appendLine(JournalStore& journal, std::string_view line) {
    std::string bytes;
    bytes.reserve(line.size() + 2 * kLineBreak.size());
    if (!journal.isEmpty() && !journal.endsWithLineBreak()) {
        bytes.append(kLineBreak);
    }
    for (char c : line) {
        bytes.push_back(c == '\r' || c == '\n' ? ' ' : c);
    }
    bytes.append(kLineBreak);
    journal.appendAtEnd(bytes);
}

std::string_view lineBreakBytes(LineBreak lineBreak) {
    switch (lineBreak) {
    case LineBreak::CrLf:
        return "\r\n";
    case LineBreak::Lf:
        return "\n";
    case LineBreak::Cr:
        return "\r";
    case LineBreak::None:
        break;
    }
    return {};
}

std::vector<Line> splitLines(std::string_view bytes) {
    std::vector<Line> lines;
    const char* const end = bytes.data() + bytes.size();
    const char* lineStart = bytes.data();
    // Lines are long runs of ordinary bytes: memchr finds the next LF and then a CR before
    // it. The LF position is kept between lines so that a file of bare CRs stays linear.
    const auto findLf = [end](const char* from) {
        const void* lf = std::memchr(from, '\n', static_cast<std::size_t>(end - from));
        return lf ? static_cast<const char*>(lf) : end;
    };
    const char* nextLf = bytes.empty() ? end : findLf(lineStart);
    while (lineStart != end) {
        if (nextLf < lineStart) {
            nextLf = findLf(lineStart);
        }
        const void* cr = std::memchr(lineStart, '\r', static_cast<std::size_t>(nextLf - lineStart));
        const char* at = cr ? static_cast<const char*>(cr) : nextLf;
        if (at == end) {
            break;
        }
        LineBreak lineBreak = LineBreak::Lf;
        if (*at == '\r') {
            lineBreak = at + 1 != end && at[1] == '\n' ? LineBreak::CrLf : LineBreak::Cr;
        }
        lines.push_back({{lineStart, static_cast<std::size_t>(at - lineStart)}, lineBreak});
        lineStart = at + lineBreakBytes(lineBreak).size();
    }
    lines.push_back({{lineStart, static_cast<std::size_t>(end - lineStart)}, LineBreak::None});
    return lines;
}

bool endsWithLineBreak(std::string_view bytes) {
    return !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
}

} // namespace journal
