/*
 * Cuts a short date pattern into fields, separators and plain text in one pass from left to right.
 * Each branch takes at least one character, so the loop ends, and the written parts put end to end
 * give the pattern back.
 */
#include "journal/DatePattern.h"

#include <cctype>

namespace journal {

namespace {

// The cast matters for bytes above 127: std::tolower is undefined for a negative char other than
// EOF.
char lowered(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool isFieldLetter(char letter) { return letter == 'd' || letter == 'm' || letter == 'y'; }

DateField fieldOf(char letter, std::size_t count) {
    if (letter == 'y') {
        return count <= 2 ? DateField::TwoDigitYear : DateField::Year;
    }
    const bool day = letter == 'd';
    switch (count) {
    case 1: return day ? DateField::Day : DateField::Month;
    case 2: return day ? DateField::DayTwoDigits : DateField::MonthTwoDigits;
    case 3: return day ? DateField::ShortDayName : DateField::ShortMonthName;
    default: return day ? DateField::LongDayName : DateField::LongMonthName;
    }
}

} // namespace

std::vector<DatePatternPart> datePatternParts(std::string_view pattern) {
    std::vector<DatePatternPart> parts;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        const char letter = lowered(c);
        if (c == '\'' || c == '"') {
            const std::size_t close = pattern.find(c, i + 1);
            // For 'of' at the start, close is 3: text is the two characters from 1, written the
            // four from 0, and the scan goes on at 4. Without a closing quote, stop and end are
            // both the pattern's size.
            const std::size_t stop = close == std::string_view::npos ? pattern.size() : close;
            const std::size_t end = close == std::string_view::npos ? stop : stop + 1;
            parts.push_back({DateField::Text, pattern.substr(i + 1, stop - i - 1), pattern.substr(i, end - i)});
            i = end;
        } else if (isFieldLetter(letter)) {
            std::size_t count = 1;
            // Letters are compared lowered, so "dD" is one run of two.
            while (i + count < pattern.size() && lowered(pattern[i + count]) == letter) {
                ++count;
            }
            parts.push_back({fieldOf(letter, count), {}, pattern.substr(i, count)});
            i += count;
        } else if (c == '/') {
            parts.push_back({DateField::Separator, {}, pattern.substr(i, 1)});
            ++i;
        } else {
            // Everything up to the next field, separator or quote, in one piece.
            std::size_t count = 1;
            // In "d. m" the piece is ". "; an unquoted word is cut at its first d, m or y.
            while (i + count < pattern.size()) {
                const char next = pattern[i + count];
                if (next == '\'' || next == '"' || next == '/' || isFieldLetter(lowered(next))) {
                    break;
                }
                ++count;
            }
            parts.push_back({DateField::Text, pattern.substr(i, count), pattern.substr(i, count)});
            i += count;
        }
    }
    return parts;
}

} // namespace journal
