#pragma once

#include <string_view>
#include <vector>

namespace journal {

// What one piece of a short date pattern stands for. Letters d, m and y (any case) are day,
// month and year, their form told by how many stand together: d and dd the day's number (dd
// with a leading zero), ddd and dddd (or more) its weekday's short and long names; m to mmmm
// likewise for the month; y and yy the year's last two digits, yyy and more the year in full.
// "/" is the date separator of the regional settings; text in single or double quotes (an
// unclosed quote runs to the end) and every other character stand for themselves.
enum class DateField {
    Text,
    Separator,
    Day,
    DayTwoDigits,
    ShortDayName,
    LongDayName,
    Month,
    MonthTwoDigits,
    ShortMonthName,
    LongMonthName,
    TwoDigitYear,
    Year,
};

struct DatePatternPart {
    DateField field = DateField::Text;
    std::string_view text;    // Text: the characters that stand for themselves, without quotes
    std::string_view written; // the piece as the pattern has it, quotes and letters' case kept
};

// `pattern` in pieces, in order; the pieces view `pattern`, which must outlive them.
std::vector<DatePatternPart> datePatternParts(std::string_view pattern);

} // namespace journal
