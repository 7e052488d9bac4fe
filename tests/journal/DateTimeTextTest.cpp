/*
 * Checks the texts made from dates, clock values and durations under regional settings. Dates go
 * through a pattern, either directly or after its years are widened; times first become a fraction
 * of a day and are then formatted, so those cases cover both conversions together. Durations are
 * whole milliseconds and serve as the reference for times of day.
 */
#include <gtest/gtest.h>

#include "journal/DateTimeText.h"

using journal::RegionalSettings;

namespace {

// Month and day names keep their defaults, which the cases below expect to be English.
RegionalSettings withPattern(std::string pattern, std::string separator = "/") {
    RegionalSettings settings;
    settings.shortDatePattern = std::move(pattern);
    settings.dateSeparator = std::move(separator);
    return settings;
}

TEST(DateText, FollowsThePattern) {
    struct Case {
        std::string pattern;
        std::string separator;
        journal::LocalDate date;
        std::string expected;
    };
    // Letters count in either case. One or two y give two digits, three or four give four, padded
    // with zeros as in 0987. Quoted text is copied without its quotes, and an unclosed quote runs
    // to the end of the pattern. Other characters, bytes beyond ASCII included, pass through
    // unchanged.
    const std::vector<Case> cases{
        {"dd.MM.yyyy", ".", {2011, 3, 23}, "23.03.2011"},
        {"m/d/yy", "/", {2011, 3, 23}, "3/23/11"},  // the fallback
        {"d/m/y", "-", {2005, 1, 2}, "2-1-05"},      // "/" is the separator
        {"DD.MM.YYYY", ".", {2005, 1, 2}, "02.01.2005"},
        {"yyy-mm-dd", "/", {2005, 11, 9}, "2005-11-09"},
        {"yy", "/", {2000, 1, 1}, "00"},
        {"yyyy", "/", {987, 1, 1}, "0987"},
        {"d 'of' mmmm \"yy\" yyyy", "/", {2024, 2, 29}, "29 of February yy 2024"},
        {"ddd dddd mmm", "/", {2024, 2, 29}, "Thu Thursday Feb"},
        {"'unclosed d", "/", {2024, 2, 29}, "unclosed d"},
        {"d\xd0\xb3. x/z", "/", {2024, 2, 29}, "29\xd0\xb3. x/z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(journal::dateText(c.date, withPattern(c.pattern, c.separator)), c.expected)
            << c.pattern;
    }
}

TEST(DateText, WithFullYears) {
    struct Case {
        std::string pattern;
        std::string expected; // 30 December 1946
    };
    // Only year fields outside quotes are widened: in the fifth row both quoted parts stay as they
    // are while the last yy becomes 1946. An unclosed quote protects everything after it.
    const std::vector<Case> cases{
        {"m/d/yy", "12/30/1946"},    {"d/m/y", "30/12/1946"},        {"dd.MM.YYYY", "30.12.1946"},
        {"yyy-mm-dd", "1946-12-30"}, {"d 'yy' \"y\" yy", "30 yy y 1946"}, {"'unclosed yy", "unclosed yy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(journal::dateText({1946, 12, 30}, withPattern(journal::withFullYears(c.pattern))), c.expected) << c.pattern;
    }
}

TEST(DateText, OfAClockDateValue) {
    // Day 40625 counted from 30 December 1899 is 23 March 2011.
    EXPECT_EQ(journal::dateText(40625.0, withPattern("dd.mm.yyyy")), "23.03.2011");
    // The opposite direction, from date to day count. Exact comparison works because a double
    // holds whole numbers of this size exactly.
    EXPECT_EQ(journal::clockDateValue({2011, 3, 23}), 40625.0);
    EXPECT_EQ(journal::clockDateValue({1899, 12, 30}), 0.0);
}

TEST(TimeText, TwentyFourHourClockAndRegionalSettings) {
    struct Case {
        journal::TimeOfDay time;
        bool leadingZero;
        std::string separator;
        std::string expected;
    };
    // The leading zero concerns hours alone; minutes and seconds have two digits either way. The
    // last expected text is split into several literals because a hex escape takes in every hex
    // digit after it, so the zeros would otherwise join it.
    const std::vector<Case> cases{
        {{9, 5, 7, 0}, false, ":", "9:05:07"},
        {{21, 5, 7, 0}, false, ":", "21:05:07"},
        {{9, 5, 7, 0}, true, ":", "09:05:07"},
        {{0, 0, 0, 0}, false, ":", "0:00:00"},
        {{23, 59, 59, 999}, false, ".", "23.59.59"},  // milliseconds dropped, not rounded
        {{12, 0, 0, 500}, true, "\xd0\xb3", "12\xd0\xb3" "00\xd0\xb3" "00"},
    };
    for (const Case& c : cases) {
        RegionalSettings settings;
        settings.leadingZeroInHours = c.leadingZero;
        settings.timeSeparator = c.separator;
        EXPECT_EQ(journal::timeText(journal::clockTimeValue(c.time), settings), c.expected);
    }
}

TEST(TimeText, EveryMillisecondBoundaryOfTheDaySurvivesTheFloatingPoint) {
    // The count is rounded to whole milliseconds, so no second of the day may lose or gain
    // one by way of the double-precision day fraction.
    const RegionalSettings settings;
    // Tries the first and last millisecond of each second. For s = 32707 the parts are 9, 545 % 60
    // = 5 and 7, and both ends must give 9:05:07, the text durationText makes from integers
    // without a day fraction.
    for (unsigned s = 0; s < 86'400; ++s) {
        const journal::TimeOfDay first{s / 3600, s / 60 % 60, s % 60, 0};
        const journal::TimeOfDay last{s / 3600, s / 60 % 60, s % 60, 999};
        const std::string expected = journal::durationText(s * 1000LL, settings);
        ASSERT_EQ(journal::timeText(journal::clockTimeValue(first), settings), expected);
        ASSERT_EQ(journal::timeText(journal::clockTimeValue(last), settings), expected);
    }
}

TEST(TimeText, WholeDaysAndSignOfAClockValueAreIgnored) {
    const RegionalSettings settings;
    EXPECT_EQ(journal::timeText(40625.5, settings), "12:00:00");
    // The fraction counts by its size, so -0.25 is a quarter of a day after midnight, not before
    // it.
    EXPECT_EQ(journal::timeText(-0.25, settings), "6:00:00");
}

// Hours are not wrapped at 24, part seconds are dropped (59,999 ms gives 59 seconds), and a minus
// sign goes before the hours.
TEST(DurationText, HoursPassADay) {
    RegionalSettings settings;
    EXPECT_EQ(journal::durationText(42'000, settings), "0:00:42");
    EXPECT_EQ(journal::durationText(2 * 3'600'000 + 3 * 60'000, settings), "2:03:00");
    EXPECT_EQ(journal::durationText(59'999, settings), "0:00:59");
    EXPECT_EQ(journal::durationText(26 * 3'600'000LL, settings), "26:00:00");
    EXPECT_EQ(journal::durationText(-5'000, settings), "-0:00:05");
    // The zero pads hours to two digits at least, so 120 hours keep their three.
    settings.leadingZeroInHours = true;
    EXPECT_EQ(journal::durationText(42'000, settings), "00:00:42");
    EXPECT_EQ(journal::durationText(120 * 3'600'000LL, settings), "120:00:00");
}

} // namespace
