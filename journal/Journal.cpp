/*
 * Holds the parts of the journal's text handling that are not templates: putting snapshots
 * together, appending whole lines to a store, and splitting or joining raw bytes. Bytes pass
 * through unchanged except where appendLines flattens breaks and joinedJournals drops an inner
 * byte-order mark.
 */
#include "journal/Journal.h"

namespace journal {

std::size_t JournalSnapshot::size() const {
    std::size_t size = 0;
    for (const auto& piece : pieces) {
        size += piece->size();
    }
    return size;
}

std::string JournalSnapshot::joined() const {
    std::string out;
    out.reserve(size());
    for (const auto& piece : pieces) {
        out += *piece;
    }
    return out;
}

std::vector<std::string_view> JournalSnapshot::views() const {
    std::vector<std::string_view> views;
    views.reserve(pieces.size());
    for (const auto& piece : pieces) {
        // Each view points into a string the snapshot's shared pointer keeps alive.
        views.emplace_back(*piece);
    }
    return views;
}

void appendLines(JournalStore& journal, std::initializer_list<std::string_view> lines) {
    std::string bytes;
    // An unfinished last line is closed first: appending "b" to "a" adds CR LF, "b", CR LF in one
    // step.
    if (!journal.isEmpty() && !journal.endsWithLineBreak()) {
        bytes.append(kLineBreak);
    }
    for (std::string_view line : lines) {
        for (char c : line) {
            bytes.push_back(c == '\r' || c == '\n' ? ' ' : c);
        }
        bytes.append(kLineBreak);
    }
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
    forEachLine(bytes, [&lines](const Line& line) { lines.push_back(line); });
    return lines;
}

bool endsWithLineBreak(std::string_view bytes) {
    return !bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r');
}

std::string joinedJournals(std::string_view earlier, std::string_view shown) {
    // An empty `earlier` also ends here, since every text begins with it.
    if (shown.starts_with(earlier)) {
        return std::string(shown);
    }
    if (!earlier.empty() && shown.starts_with(kByteOrderMark)) {
        const std::string_view body = shown.substr(kByteOrderMark.size());
        // Tried again without the mark, for an earlier journal saved without one; the shown text
        // is then returned with its mark.
        if (body.starts_with(earlier)) {
            return std::string(shown);
        }
        shown = body;
    }
    std::string joined(earlier);
    if (!shown.empty() && !endsWithLineBreak(joined)) {
        joined += "\r\n";
    }
    joined += shown;
    return joined;
}

} // namespace journal
