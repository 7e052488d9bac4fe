/*
 * Turns dates, times of day and durations into text under the given RegionalSettings. A date is
 * built by walking the parts that datePatternParts finds in the pattern: dateText puts in literal
 * text and separators itself and leaves the other fields to dateField. A time of day becomes a
 * count of milliseconds first and is then written as a duration. No state is kept between calls.
 */
#include "journal/DateTimeText.h"
#include "journal/DatePattern.h"

#include <chrono>
#include <cstdlib>

namespace journal {

namespace {

std::string twoDigits(std::int64_t value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

// Pads the magnitude and adds the sign last, so -44 gives "-0044"; a year of five digits keeps
// them all.
std::string fourDigits(int year) {
    std::string text = std::to_string(std::abs(year));
    if (text.size() < 4) {
        text.insert(0, 4 - text.size(), '0');
    }
    return year < 0 ? "-" + text : text;
}

// Counts from Sunday as 0, the order of the day name arrays. Month and day must have passed
// validDayAndMonth; a day past its month's end runs on into the next, so 31 February 2023 counts
// as 3 March.
unsigned weekdayIndex(const LocalDate& date) {
    const std::chrono::sys_days day =
        std::chrono::year{date.year} / std::chrono::month{date.month} / std::chrono::day{date.day};
    return std::chrono::weekday{day}.c_encoding();
}

bool validDayAndMonth(const LocalDate& date) {
    return date.month && date.month <= 12 && date.day && date.day <= 31;
}

std::string dateField(DateField field, const LocalDate& date, const RegionalSettings& settings) {
    switch (field) {
    case DateField::Day: return std::to_string(date.day);
    case DateField::DayTwoDigits: return twoDigits(date.day);
    case DateField::ShortDayName:
    case DateField::LongDayName:
        // Without a real weekday there is no name to look up, so the day's number stands in.
        if (!validDayAndMonth(date)) {
            return std::to_string(date.day);
        }
        return (field == DateField::ShortDayName ? settings.shortDayNames : settings.longDayNames)[weekdayIndex(date)];
    case DateField::Month: return std::to_string(date.month);
    case DateField::MonthTwoDigits: return twoDigits(date.month);
    case DateField::ShortMonthName:
    case DateField::LongMonthName:
        // Keeps the index below within the twelve names; month 0 would otherwise wrap or fall
        // before the first.
        if (!date.month || date.month > 12) {
            return twoDigits(date.month);
        }
        return (field == DateField::ShortMonthName ? settings.shortMonthNames : settings.longMonthNames)[date.month - 1];
    // The remainder of a negative year is negative in C++: -44 gives -44, then 56 after adding
    // 100. The second remainder brings 1999's 199 back to 99.
    case DateField::TwoDigitYear: return twoDigits(((date.year % 100) + 100) % 100);
    case DateField::Year: return fourDigits(date.year);
    case DateField::Separator:
    case DateField::Text: break;
    }
    return {};
}

} // namespace

std::string dateText(const LocalDate& date, const RegionalSettings& settings) {
    std::string text;
    for (const DatePatternPart& part : datePatternParts(settings.shortDatePattern)) {
        switch (part.field) {
        case DateField::Text: text.append(part.text); break;
        case DateField::Separator: text += settings.dateSeparator; break;
        default: text += dateField(part.field, date, settings);
        }
    }
    return text;
}

std::string withFullYears(std::string_view pattern) {
    std::string full;
    for (const DatePatternPart& part : datePatternParts(pattern)) {
        if (part.field == DateField::TwoDigitYear) {
            // Repeats the letter the pattern itself uses, so its case is kept: "m/d/yy" becomes
            // "m/d/yyyy".
            full.append(4, part.written.front());
        } else {
            full.append(part.written);
        }
    }
    return full;
}

std::string dateText(double clockDate, const RegionalSettings& settings) {
    return dateText(localDateFromClockValue(clockDate), settings);
}

std::string durationText(std::int64_t milliseconds, const RegionalSettings& settings) {
    const bool negative = milliseconds < 0;
    // Negated as unsigned so that even the smallest count has a magnitude.
    const std::uint64_t count =
        negative ? 0 - static_cast<std::uint64_t>(milliseconds) : static_cast<std::uint64_t>(milliseconds);
    // 3,723,004 ms gives 1 hour, 2 minutes and 3 seconds, written "1:02:03" with the default
    // settings.
    const std::uint64_t hours = count / 3'600'000;
    const std::uint64_t minutes = count % 3'600'000 / 60'000;
    const std::uint64_t seconds = count % 60'000 / 1'000;

    std::string text = negative ? "-" : "";
    const std::string hourText = std::to_string(hours);
    // Only the hours depend on the setting; minutes and seconds take two digits either way.
    if (settings.leadingZeroInHours && hourText.size() < 2) {
        text += '0';
    }
    text += hourText;
    text += settings.timeSeparator;
    text += twoDigits(static_cast<std::int64_t>(minutes));
    text += settings.timeSeparator;
    text += twoDigits(static_cast<std::int64_t>(seconds));
    return text;
}

std::string timeText(double clockTime, const RegionalSettings& settings) {
    return durationText(millisecondsOfDay(clockTime), settings);
}

} // namespace journal
