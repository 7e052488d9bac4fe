#pragma once

#include <compare>
#include <cstddef>
#include <cstring>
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
        // Here rather than out of line: the date of the text before, a space and a time is
        // what nearly every stamp of a journal is, and a call for each cost a fifth of
        // reading them.
        std::optional<WallTime> read(std::string_view text) {
            // A time read forwards is the time the split from the end would find.
            const std::size_t d = lastDate_.size();
            if (remembers_ && text.size() > d && text[d] == ' ' && std::memcmp(text.data(), lastDate_.data(), d) == 0) {
                if (const std::optional<std::int32_t> second = reader_.readTime(text.substr(d + 1))) {
                    return lastDay_ ? std::optional(WallTime{*lastDay_, *second}) : std::nullopt;
                }
            }
            return readAnew(text);
        }

    private:
        std::optional<WallTime> readAnew(std::string_view text);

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
    std::optional<std::int32_t> readTime(std::string_view time) const {
        const std::size_t n = timeSeparator_.size();
        if (time.size() != 5 + 2 * n && time.size() != 6 + 2 * n) {
            return std::nullopt;
        }
        const char* at = time.data();
        int hour = digit(*at++);
        if (time.size() == 6 + 2 * n) {
            hour = hour * 10 + digit(*at++);
        }
        const int minutes = digit(at[n]) * 10 + digit(at[n + 1]);
        const int seconds = digit(at[2 * n + 2]) * 10 + digit(at[2 * n + 3]);
        // A byte that is no digit makes its field more than 99.
        if (hour > 23 || minutes > 59 || seconds > 59) {
            return std::nullopt;
        }
        // Byte by byte: the separator is a byte or two, shorter than a call to compare them.
        for (std::size_t i = 0; i < n; ++i) {
            if (at[i] != timeSeparator_[i] || at[n + 2 + i] != timeSeparator_[i]) {
                return std::nullopt;
            }
        }
        return hour * 3600 + minutes * 60 + seconds;
    }
    // A digit's value; 100 for any other byte, which no field of two digits reaches.
    static int digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 100; }

    std::vector<Token> tokens_; // the date's, then the time's
    std::size_t dateTokens_ = 0;
    std::string timeSeparator_;
    bool timeFromTheEnd_ = false;
    int twoDigitYearsFrom_;
};

} // namespace journal
