#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "journal/ClockValues.h"

namespace journal {

// The user's regional settings for dates and times, as plain data. The defaults are the
// fallbacks used when the system's settings cannot be read.
struct RegionalSettings {
    // Read as journal/DatePattern.h reads it: d, m and y for day, month and year, "/" for the
    // date separator.
    std::string shortDatePattern = "m/d/yy";
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
    bool leadingZeroInHours = false;
    // The day weeks begin on: 0 is Sunday, 1 Monday and so on; Monday, as ISO 8601 has it,
    // where the system does not say.
    unsigned firstDayOfWeek = 1;

    // Names for the ddd, dddd, mmm and mmmm forms; day names start with Sunday.
    std::array<std::string, 12> shortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames{"January", "February", "March",     "April",
                                               "May",     "June",     "July",      "August",
                                               "September", "October", "November", "December"};
    std::array<std::string, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> longDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
};

std::string dateText(const LocalDate& date, const RegionalSettings& settings);
std::string dateText(double clockDate, const RegionalSettings& settings);

// `pattern` with the year in full where it has two digits, for dates a reader must not take for
// another century's.
std::string withFullYears(std::string_view pattern);

// Hours, minutes and seconds of a count of milliseconds; the milliseconds are dropped and
// the hours are not limited to a day. A negative count is written with a leading "-".
std::string durationText(std::int64_t milliseconds, const RegionalSettings& settings);

// The time of day a clock value stands for, on a 24-hour clock.
std::string timeText(double clockTime, const RegionalSettings& settings);

} // namespace journal
