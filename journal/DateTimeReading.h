#pragma once

#include <compare>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/ClockValues.h"
#include "journal/DateTimeText.h"

namespace journal {

// A date and time of the local wall clock as a journal line gives it: the day as a count of
// days from 1 January 1970, the time as seconds from midnight. Comparing two orders them in
// time, as far as the wall clock tells.
struct WallTime {
    static constexpr std::int32_t kNotRead = std::numeric_limits<std::int32_t>::min();

    std::int32_t day = kNotRead;
    std::int32_t second = 0;

    bool read() const { return day != kNotRead; }
    auto operator<=>(const WallTime&) const = default;
};

std::int32_t dayNumber(const LocalDate& date);
LocalDate dateOfDayNumber(std::int32_t day);

// Reads the date and time texts the recorder writes ("<date> <time>") back, with the regional
// settings they were written with. Nothing is guessed: a text that the settings could not have
// written, or that they could have written for two different moments (fields with nothing
// between them), reads as nothing; so does a day name that is not the date's. A time is read
// with or without its hours' leading zero, whatever the settings say, since either reads one
// way only.
//
// A two-digit year takes the century that puts it at most 80 years before and less than 20
// after `today`'s year.
class DateTimeReader {
public:
    DateTimeReader(const RegionalSettings& settings, const LocalDate& today);

    std::optional<WallTime> read(std::string_view text) const;

    // The same readings, each date remembered until the next differs: a journal's lines mostly
    // carry the date of the line before them, and a long journal has hundreds of thousands.
    class Remembering {
    public:
        explicit Remembering(const DateTimeReader& reader) : reader_(reader) {}
        std::optional<WallTime> read(std::string_view text);

    private:
        const DateTimeReader& reader_;
        std::string lastDate_;
        std::optional<std::int32_t> lastDay_;
        bool remembers_ = false;
    };

    // One piece of the texts the settings write, in order.
    struct Token {
        enum class Kind { Text, Day, Month, TwoDigitYear, Year, MonthName, DayName, Hour, Minute, Second };
        Kind kind = Kind::Text;
        std::string text;               // Text: the bytes that must stand there
        std::size_t fewestDigits = 0;   // the numbers' widths
        std::size_t mostDigits = 0;
        std::vector<std::string> names; // MonthName, DayName: in order, January and Sunday first
    };

private:
    struct Split {
        std::string_view date;
        std::int32_t second;
    };
    // Where the time begins, read from the end, when the settings make that one place only.
    std::optional<Split> split(std::string_view text) const;
    std::optional<std::int32_t> readDate(std::string_view date) const;
    // H:MM:SS or HH:MM:SS and nothing more, in seconds.
    std::optional<std::int32_t> readTime(std::string_view time) const;

    std::vector<Token> tokens_; // the date's, then the time's
    std::size_t dateTokens_ = 0;
    std::string timeSeparator_;
    bool timeFromTheEnd_ = false;
    int twoDigitYearsFrom_;
};

} // namespace journal
