#include "journal/JournalJoin.h"

#include "journal/Journal.h"

#include <git2.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

namespace journal {

namespace {

// The merge treats a file with a NUL in it as binary and would not join it by lines, and it
// cannot tell a last line without a break from one with a break added. So each side is
// written as text before the merge and read back after it: NUL and the escape byte become
// the escape byte and a letter, and a last line without a break ends in the escape byte and
// "E" before a break of its own. The escapes are inside lines, so the lines stay the lines
// they were, and reading back is exact.
constexpr char kEscape = '\x01';

std::string asText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + 3);
    for (const char c : bytes) {
        if (c == '\0') {
            text += kEscape;
            text += '0';
        } else if (c == kEscape) {
            text += kEscape;
            text += '1';
        } else {
            text += c;
        }
    }
    if (!text.empty() && text.back() != '\n') {
        text += kEscape;
        text += "E\n";
    }
    return text;
}

std::string fromText(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != kEscape || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        switch (text[++i]) {
        case '0': bytes += '\0'; break;
        case '1': bytes += kEscape; break;
        case 'E':
            // The break written after the escape belongs to no side. A last line without a
            // break that the join put before other lines gets the journal's own, as an append
            // gives one: two lines never run into one.
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            if (i + 1 < text.size()) {
                bytes += kLineBreak;
            }
            break;
        default: // never written: kept as it stands
            bytes += kEscape;
            bytes += text[i];
            break;
        }
    }
    return bytes;
}

void check(int result, const char* what) {
    if (result < 0) {
        const git_error* error = git_error_last();
        throw std::runtime_error(std::string(what) + ": " + (error && error->message ? error->message : "ошибка сравнения"));
    }
}

// A text's lines, each with its LF.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    return lines;
}

// Lines of the base a side replaced, [from, to), with lines [sideFrom, sideTo) of its own.
struct Hunk {
    std::size_t from, to, sideFrom, sideTo;
};

// The side's changes to the base, as the library's diff finds them, without context lines.
std::vector<Hunk> changesOf(const std::string& base, const std::string& side) {
    git_diff_options options = GIT_DIFF_OPTIONS_INIT;
    options.context_lines = 0;
    options.interhunk_lines = 0;
    options.flags = GIT_DIFF_FORCE_TEXT;
    std::vector<Hunk> hunks;
    const auto hunk = [](const git_diff_delta*, const git_diff_hunk* h, void* payload) -> int {
        // An insertion names the line it follows; a change its first line, counted from one.
        const auto at = [](int start, int lines) { return static_cast<std::size_t>(lines == 0 ? start : start - 1); };
        const std::size_t from = at(h->old_start, h->old_lines);
        const std::size_t sideFrom = at(h->new_start, h->new_lines);
        static_cast<std::vector<Hunk>*>(payload)->push_back(
            {from, from + static_cast<std::size_t>(h->old_lines), sideFrom, sideFrom + static_cast<std::size_t>(h->new_lines)});
        return 0;
    };
    check(git_diff_buffers(base.data(), base.size(), nullptr, side.data(), side.size(), nullptr, &options, nullptr,
                           nullptr, hunk, nullptr, &hunks),
          "Журналы не объединены");
    return hunks;
}

// Where one side stands in the walk along the base: its lines, its changes, and how far the
// next change is.
struct Side {
    std::vector<std::string_view> lines;
    std::vector<Hunk> hunks;
    std::size_t next = 0;
    // The side's line for the base's line at the walk: the difference its changes so far made.
    std::ptrdiff_t shift = 0;

    bool changesBefore(std::size_t end) const { return next < hunks.size() && hunks[next].from <= end; }
};

// A merge of three texts by the library's diffs of the base to each side: a change of one
// side where the other left the lines alone is taken; changes of both that overlap or touch
// are one conflict, whose two versions are kept whole, `first`'s then `second`'s, the lines
// both begin with once. Never finer than that: two measurements ending in the same total
// line keep a total line each.
std::string merged(const std::string& base, Side first, Side second) {
    const std::vector<std::string_view> baseLines = linesOf(base);
    std::string out;
    const auto append = [&out](const std::vector<std::string_view>& lines, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            out += lines[i];
        }
    };
    std::size_t at = 0; // the base's lines before it are written
    while (first.next < first.hunks.size() || second.next < second.hunks.size()) {
        // The conflict, or the lone change, that starts first, with all that overlaps it.
        std::size_t from = std::min(first.next < first.hunks.size() ? first.hunks[first.next].from : baseLines.size(),
                                    second.next < second.hunks.size() ? second.hunks[second.next].from : baseLines.size());
        std::size_t to = from;
        for (bool grew = true; grew;) {
            grew = false;
            for (Side* side : {&first, &second}) {
                // Hunks met in this loop stay in the group: taken one by one below.
                for (std::size_t h = side->next; h < side->hunks.size() && side->hunks[h].from <= to; ++h) {
                    if (side->hunks[h].to > to) {
                        to = side->hunks[h].to;
                        grew = true;
                    }
                }
            }
        }
        append(baseLines, at, from);
        // Each side's version of the base's lines [from, to).
        const auto version = [&](Side& side) {
            const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(from) + side.shift;
            bool changed = false;
            while (side.changesBefore(to)) {
                const Hunk& h = side.hunks[side.next++];
                side.shift += static_cast<std::ptrdiff_t>(h.sideTo - h.sideFrom) - static_cast<std::ptrdiff_t>(h.to - h.from);
                changed = true;
            }
            const std::ptrdiff_t end = static_cast<std::ptrdiff_t>(to) + side.shift;
            return std::pair{changed, std::vector<std::string_view>(side.lines.begin() + start, side.lines.begin() + end)};
        };
        const auto [firstChanged, firstLines] = version(first);
        const auto [secondChanged, secondLines] = version(second);
        if (firstChanged && secondChanged) {
            // Lines both begin with are written once: a last line without a break that each
            // side ended before adding lines of its own stays one line.
            const std::size_t same = static_cast<std::size_t>(
                std::mismatch(firstLines.begin(), firstLines.end(), secondLines.begin(), secondLines.end()).first -
                firstLines.begin());
            append(firstLines, 0, firstLines.size());
            append(secondLines, same, secondLines.size());
        } else {
            append(firstChanged ? firstLines : secondLines, 0, (firstChanged ? firstLines : secondLines).size());
        }
        at = to;
    }
    append(baseLines, at, baseLines.size());
    return out;
}

// How many bytes `base` shares from its start with both `theirs` and `ours`, up to `limit`,
// each appended to `out` as it is found: compared and copied in blocks, each block of the base
// against both sides and into `out` while it is in the cache, as memcmp and memcpy do it
// fastest, then byte by byte in the block that differs.
std::size_t sameFromStart(std::string_view base, std::string_view theirs, std::string_view ours, std::size_t limit,
                          std::string& out) {
    constexpr std::size_t kBlock = 65536;
    std::size_t at = 0;
    while (at + kBlock <= limit && std::memcmp(base.data() + at, theirs.data() + at, kBlock) == 0 &&
           std::memcmp(base.data() + at, ours.data() + at, kBlock) == 0) {
        out.append(base.data() + at, kBlock);
        at += kBlock;
    }
    const std::size_t blocks = at;
    while (at < limit && base[at] == theirs[at] && base[at] == ours[at]) {
        ++at;
    }
    out.append(base.data() + blocks, at - blocks);
    return at;
}

// The same from their ends.
std::size_t sameFromEnd(std::string_view a, std::string_view b, std::size_t limit) {
    constexpr std::size_t kBlock = 65536;
    std::size_t same = 0;
    while (same + kBlock <= limit &&
           std::memcmp(a.data() + a.size() - same - kBlock, b.data() + b.size() - same - kBlock, kBlock) == 0) {
        same += kBlock;
    }
    while (same < limit && a[a.size() - same - 1] == b[b.size() - same - 1]) {
        ++same;
    }
    return same;
}

// Once for the program: the library keeps its own state from here on.
void useLibrary() {
    static const int initialized = git_libgit2_init();
    check(initialized, "Журналы не объединены");
}

// How many bytes `a` and `b` share from their start, up to `limit`: in blocks, as sameFromEnd
// compares their ends, then byte by byte in the block that differs.
std::size_t sameFromStart(std::string_view a, std::string_view b, std::size_t limit) {
    constexpr std::size_t kBlock = 65536;
    std::size_t at = 0;
    while (at + kBlock <= limit && std::memcmp(a.data() + at, b.data() + at, kBlock) == 0) {
        at += kBlock;
    }
    while (at < limit && a[at] == b[at]) {
        ++at;
    }
    return at;
}

// Two journals' differing middle: what lies between the whole lines they begin with alike and
// those they end with alike.
struct Middles {
    std::size_t head; // bytes before the middles, the same in both
    std::string_view first, second;
};

Middles middlesOf(std::string_view first, std::string_view second) {
    const std::size_t shortest = std::min(first.size(), second.size());
    const std::size_t same = sameFromStart(first, second, shortest);
    const std::size_t lastBreak = first.substr(0, same).rfind('\n');
    const std::size_t head = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    std::size_t tail = sameFromEnd(first, second, shortest - head);
    const auto startsLine = [head](std::string_view text, std::size_t tailSize) {
        const std::size_t at = text.size() - tailSize;
        return at == head || text[at - 1] == '\n';
    };
    while (tail > 0 && !(startsLine(first, tail) && startsLine(second, tail))) {
        --tail;
    }
    return {head, first.substr(head, first.size() - head - tail), second.substr(head, second.size() - head - tail)};
}

std::size_t breaksIn(std::string_view text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

} // namespace

std::size_t linesChanged(std::string_view base, std::string_view side) {
    // What the two begin and end with alike is no change: only what lies between is diffed.
    const Middles middles = middlesOf(base, side);
    useLibrary();
    std::size_t changed = 0;
    for (const Hunk& hunk : changesOf(asText(middles.first), asText(middles.second))) {
        changed += (hunk.to - hunk.from) + (hunk.sideTo - hunk.sideFrom);
    }
    return changed;
}

std::size_t lineAfterChange(std::string_view before, std::string_view after, std::size_t line) {
    const Middles middles = middlesOf(before, after);
    const std::size_t headLines = breaksIn(before.substr(0, middles.head));
    if (line < headLines) {
        return line;
    }
    const std::size_t beforeLines = breaksIn(middles.first);
    const std::size_t afterLines = breaksIn(middles.second);
    const std::size_t at = line - headLines;
    if (at >= beforeLines) {
        return line + afterLines - beforeLines;
    }
    useLibrary();
    std::ptrdiff_t shift = 0;
    for (const Hunk& hunk : changesOf(asText(middles.first), asText(middles.second))) {
        if (at < hunk.from) {
            break;
        }
        if (at < hunk.to) {
            return headLines + hunk.sideFrom;
        }
        shift += static_cast<std::ptrdiff_t>(hunk.sideTo - hunk.sideFrom) - static_cast<std::ptrdiff_t>(hunk.to - hunk.from);
    }
    return headLines + static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + shift);
}

std::string joinedByLines(std::string_view base, std::string_view theirs, std::string_view ours) {
    useLibrary();
    // A byte-order mark belongs to the file's start, never to a line the join may move: the
    // bodies are joined, and the mark is the side's that changed it, else the window's.
    const auto marked = [](std::string_view& journal) {
        const bool mark = journal.starts_with(kByteOrderMark);
        if (mark) {
            journal.remove_prefix(kByteOrderMark.size());
        }
        return mark;
    };
    const bool baseMark = marked(base);
    const bool theirMark = marked(theirs);
    const bool ourMark = marked(ours);
    // The lines all three begin with, and those all three end with, are no side's change: only
    // what lies between is diffed, so that a long journal with a measurement added at its end
    // costs about what reading it does.
    const std::size_t shortest = std::min({base.size(), theirs.size(), ours.size()});
    // The joined journal begins with them: copied while they are compared. Room for the longest
    // side and a little is the journal's size whenever each side added no more than a few lines.
    std::string joined;
    joined.reserve(kByteOrderMark.size() + std::max({base.size(), theirs.size(), ours.size()}) + 4096);
    const bool mark = theirMark != baseMark ? theirMark : ourMark;
    if (mark) {
        joined += kByteOrderMark;
    }
    const std::size_t same = sameFromStart(base, theirs, ours, shortest, joined);
    const std::size_t lastBreak = base.substr(0, same).rfind('\n');
    const std::size_t head = lastBreak == std::string_view::npos ? 0 : lastBreak + 1;
    const std::size_t sameEnd = std::min(sameFromEnd(base, theirs, shortest - head), sameFromEnd(base, ours, shortest - head));
    // A common end that starts a line in all three: at the middle's start, or after a break.
    const auto startsLine = [head](std::string_view text, std::size_t tailSize) {
        const std::size_t at = text.size() - tailSize;
        return at == head || text[at - 1] == '\n';
    };
    std::size_t tail = sameEnd;
    while (tail > 0 && !(startsLine(base, tail) && startsLine(theirs, tail) && startsLine(ours, tail))) {
        --tail;
    }
    const auto middle = [head, tail](std::string_view text) { return text.substr(head, text.size() - head - tail); };
    const std::string baseText = asText(middle(base));
    const std::string theirText = asText(middle(theirs));
    const std::string ourText = asText(middle(ours));
    Side first{linesOf(theirText), changesOf(baseText, theirText)};
    Side second{linesOf(ourText), changesOf(baseText, ourText)};
    const std::string joinedText = merged(baseText, std::move(first), std::move(second));
    joined.resize((mark ? kByteOrderMark.size() : 0) + head);
    joined += fromText(joinedText);
    joined += base.substr(base.size() - tail);
    return joined;
}

} // namespace journal
