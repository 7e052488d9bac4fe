#include "journal/DateTimeText.h"

#include <cctype>
#include <chrono>
#include <cstdlib>

namespace journal {

namespace {

std::string twoDigits(std::int64_t value) {
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

std::string fourDigits(int year) {
    std::string text = std::to_string(std::abs(year));
    if (text.size() < 4) {
        text.insert(0, 4 - text.size(), '0');
    }
    return year < 0 ? "-" + text : text;
}

unsigned weekdayIndex(const LocalDate& date) {
    const std::chrono::sys_days day =
        std::chrono::year{date.year} / std::chrono::month{date.month} / std::chrono::day{date.day};
    return std::chrono::weekday{day}.c_encoding();
}

std::string dateField(char letter, std::size_t count, const LocalDate& date,
                      const RegionalSettings& settings) {
    switch (letter) {
    case 'd':
        if (count == 1) {
            return std::to_string(date.day);
        }
        if (count == 2) {
            return twoDigits(date.day);
        }
        if (!date.month || date.month > 12 || !date.day || date.day > 31) {
            return std::to_string(date.day);
        }
        return (count == 3 ? settings.shortDayNames : settings.longDayNames)[weekdayIndex(date)];
    case 'm':
        if (count <= 2 || !date.month || date.month > 12) {
            return count == 1 ? std::to_string(date.month) : twoDigits(date.month);
        }
        return (count == 3 ? settings.shortMonthNames : settings.longMonthNames)[date.month - 1];
    default: // 'y'
        if (count <= 2) {
            return twoDigits(((date.year % 100) + 100) % 100);
        }
        return fourDigits(date.year);
    }
}

} // namespace

std::string dateText(const LocalDate& date, const RegionalSettings& settings) {
    const std::string& pattern = settings.shortDatePattern;
    std::string text;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '\'' || c == '"') {
            // Quoted text stands for itself; an unclosed quote runs to the end.
            const std::size_t close = pattern.find(c, i + 1);
            const std::size_t stop = close == std::string::npos ? pattern.size() : close;
            text.append(pattern, i + 1, stop - i - 1);
            i = close == std::string::npos ? stop : stop + 1;
        } else if (letter == 'd' || letter == 'm' || letter == 'y') {
            std::size_t count = 1;
            while (i + count < pattern.size() &&
                   std::tolower(static_cast<unsigned char>(pattern[i + count])) == letter) {
                ++count;
            }
            text += dateField(letter, count, date, settings);
            i += count;
        } else if (c == '/') {
            text += settings.dateSeparator;
            ++i;
        } else {
            text.push_back(c);
            ++i;
        }
    }
    return text;
}

std::string withFullYears(std::string_view pattern) {
    std::string full;
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\'' || c == '"') {
            const std::size_t close = pattern.find(c, i + 1);
            const std::size_t stop = close == std::string_view::npos ? pattern.size() : close + 1;
            full.append(pattern.substr(i, stop - i));
            i = stop;
        } else if (c == 'y' || c == 'Y') {
            std::size_t count = 1;
            while (i + count < pattern.size() && (pattern[i + count] == 'y' || pattern[i + count] == 'Y')) {
                ++count;
            }
            full.append(count <= 2 ? std::string(4, c) : std::string(pattern.substr(i, count)));
            i += count;
        } else {
            full.push_back(c);
            ++i;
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
    const std::uint64_t hours = count / 3'600'000;
    const std::uint64_t minutes = count % 3'600'000 / 60'000;
    const std::uint64_t seconds = count % 60'000 / 1'000;

    std::string text = negative ? "-" : "";
    const std::string hourText = std::to_string(hours);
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
