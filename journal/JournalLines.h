#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace journal {

inline constexpr std::string_view kStartWords = " начало: ";
inline constexpr std::string_view kEndWords = "            Конец: ";
// The misspelling is part of every journal written so far; keep it.
inline constexpr std::string_view kTotalWords = "            Всего веремни:  ";

// What one whole line of a journal is to its measurements. The one rule every reader of the
// journal's lines goes by (the totals, the recorder's check that its start is still open, the
// earlier versions' counts), so that none can disagree: a line beginning with the total or the
// end words is that, whatever else it holds; any other line holding the start words starts a
// measurement, named by all before their last occurrence (a name may hold the words itself,
// while the date and time never do); any other line is a note.
struct LineKind {
    enum Kind { Note, Start, End, Total };
    Kind kind = Note;
    std::size_t startWords = std::string_view::npos; // where a start line's last start words begin
};

namespace lines_detail {

// How far the search for the start words steps back from a place whose first byte is `c`: to
// the nearest later place in the words holding `c`, or past the words when none does.
struct StepsBack {
    std::array<unsigned char, 256> byByte{};

    constexpr StepsBack() {
        static_assert(kStartWords.size() < 256);
        byByte.fill(static_cast<unsigned char>(kStartWords.size()));
        for (std::size_t i = kStartWords.size() - 1; i > 0; --i) {
            byByte[static_cast<unsigned char>(kStartWords[i])] = static_cast<unsigned char>(i);
        }
    }
};
inline constexpr StepsBack kStepsBack;

// Whether `text` begins with `words`: a compare of known length, which the compiler does in
// place rather than call for.
inline bool beginsWith(std::string_view text, std::string_view words) {
    return text.size() >= words.size() && std::memcmp(text.data(), words.data(), words.size()) == 0;
}

} // namespace lines_detail

// Where the last start words of a line begin, searched from the line's end (Horspool's search
// run backwards): most bytes of a date, a time or a note are no byte of the words, and the
// search then steps back the words' whole length at once.
inline std::size_t lastStartWords(std::string_view text) {
    constexpr std::size_t n = kStartWords.size();
    if (text.size() < n) {
        return std::string_view::npos;
    }
    const char* const data = text.data();
    for (std::size_t at = text.size() - n;;) {
        if (std::memcmp(data + at, kStartWords.data(), n) == 0) {
            return at;
        }
        const std::size_t step = lines_detail::kStepsBack.byByte[static_cast<unsigned char>(data[at])];
        if (at < step) {
            return std::string_view::npos;
        }
        at -= step;
    }
}

// Only the head of a line tells an end or a total line: the rest may be left out by a reader
// that knows the line holds no start words, or does not care where they are.
inline LineKind::Kind closingKindOf(std::string_view head) {
    static_assert(kTotalWords.starts_with(' ') && kEndWords.starts_with(' '));
    // The first byte tells most lines from end and total lines without a compare.
    if (head.empty() || head[0] != ' ') {
        return LineKind::Note;
    }
    if (lines_detail::beginsWith(head, kTotalWords)) {
        return LineKind::Total;
    }
    return lines_detail::beginsWith(head, kEndWords) ? LineKind::End : LineKind::Note;
}

inline LineKind kindOfLine(std::string_view line) {
    if (const LineKind::Kind closing = closingKindOf(line); closing != LineKind::Note) {
        return {closing};
    }
    const std::size_t at = lastStartWords(line);
    return at == std::string_view::npos ? LineKind{} : LineKind{LineKind::Start, at};
}

} // namespace journal
