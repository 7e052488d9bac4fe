/*
 * Checks that DateTimeReader turns the date and time texts of a journal back into wall times and
 * refuses texts without a single valid reading. One test has the recorder write a measurement for
 * each of several moments under several regional settings, reads the journal's text back and
 * compares starts and ends. The other gives hand-written texts straight to a reader. Both build
 * their expected values with the same helpers and share one fixed today, on which the century of
 * two-digit years depends.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "journal/DateTimeReading.h"
#include "journal/Measurements.h"
#include "journal/Recorder.h"

#include <optional>
#include <string>
#include <vector>

using journal::DateTimeReader;
using journal::LocalDate;
using journal::RegionalSettings;
using journal::WallTime;

namespace {

// Fixed, so that two-digit years do not change meaning with the day the tests run. It makes them
// span 1946 to 2045; with a date in 2027 here, 46 would become 2046 and the first American row
// below would fail.
const LocalDate kToday{2026, 12, 15}; // a Tuesday

RegionalSettings settingsOf(std::string pattern, std::string dateSeparator, std::string timeSeparator = ":",
                            bool leadingZero = false) {
    RegionalSettings settings;
    settings.shortDatePattern = std::move(pattern);
    settings.dateSeparator = std::move(dateSeparator);
    settings.timeSeparator = std::move(timeSeparator);
    settings.leadingZeroInHours = leadingZero;
    return settings;
}

// The lists start at January and at Sunday, so 23 March 2011, a Wednesday, takes the third month
// name and the fourth day name. The quoted part of the pattern is literal text.
RegionalSettings russianNames() {
    RegionalSettings settings = settingsOf("d mmmm yyyy 'г.' dddd", ".");
    settings.longMonthNames = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                               "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    settings.longDayNames = {"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"};
    return settings;
}

std::int32_t day(int year, unsigned month, unsigned d) { return journal::dayNumber({year, month, d}); }

// Pairs the day number with the seconds since midnight: 9:05:07 becomes 9 * 3600 + 5 * 60 + 7 =
// 32707.
WallTime at(int year, unsigned month, unsigned d, int hour, int minute, int second) {
    return {day(year, month, d), hour * 3600 + minute * 60 + second};
}

struct NamedSettings {
    const char* name;
    RegionalSettings settings;
};

const std::vector<NamedSettings>& everySettings() {
    static const std::vector<NamedSettings> all{
        {"ru", settingsOf("dd.MM.yyyy", ".")},
        {"en-US", settingsOf("M/d/yy", "/")},
        {"de-CH", settingsOf("dd.MM.yy", ".")},
        {"ja", settingsOf("yyyy/MM/dd", "/")},
        {"names", russianNames()},
        {"leading zero", settingsOf("yyyy-mm-dd", "-", ".", true)},
        {"fallback", RegionalSettings{}},
    };
    return all;
}

// Measurements written by the recorder itself at each moment, read back: reader and writer
// cannot drift apart.
TEST(DatesRead, WhatTheRecorderWroteReadsBackToTheSameMoment) {
    struct Moment {
        int year;
        unsigned month, day, hour, minute, second;
    };
    // Years must stay within 1946 to 2045, because some of the settings write only two digits: a
    // moment in 1945 would come back as 2045.
    const std::vector<Moment> moments{
        {2011, 3, 23, 9, 5, 7},  {2024, 2, 29, 0, 0, 0}, {1999, 12, 31, 23, 59, 59},
        {2000, 1, 1, 12, 5, 7},  {2026, 12, 15, 21, 0, 9}, {2045, 6, 30, 1, 2, 3},
    };
    for (const NamedSettings& s : everySettings()) {
        testsupport::FixedClock clock;
        journal::InMemoryJournal journal;
        for (const Moment& m : moments) {
            clock.set(m.year, m.month, m.day, m.hour, m.minute, m.second);
            const journal::MeasurementStart measured = journal::measurementStarting("Опыт", clock.now(), s.settings);
            journal::appendStart(journal, measured);
            // The clock has not been set again since the start, so one expected value serves for
            // both start and end.
            journal::appendEnd(journal, measured, clock.now(), s.settings);
        }
        const std::string bytes = journal.text();
        const DateTimeReader reader(s.settings, kToday);
        const journal::JournalMeasurements read = journal::readMeasurements(bytes, reader);
        // Stops the test before the loop below can index past the end of a shorter result.
        ASSERT_EQ(read.measurements.size(), moments.size()) << s.name;
        for (std::size_t i = 0; i < moments.size(); ++i) {
            const Moment& m = moments[i];
            const WallTime expected = at(m.year, m.month, m.day, m.hour, m.minute, m.second);
            EXPECT_EQ(read.measurements[i].startAt, expected) << s.name << ": " << read.measurements[i].start;
            EXPECT_EQ(read.measurements[i].endAt, expected) << s.name << ": " << read.measurements[i].end;
        }
    }
}

TEST(DatesRead, TextsTheSettingsCouldNotHaveWrittenOrCouldHaveWrittenTwiceAreNotRead) {
    struct Case {
        RegionalSettings settings;
        std::string text;
        std::optional<WallTime> expected;
    };
    const RegionalSettings russian = settingsOf("dd.MM.yyyy", ".");
    const RegionalSettings american = settingsOf("M/d/yy", "/");
    // Differs from the Russian settings only in the leading zero, which governs writing: hours of
    // one or two digits read under both.
    const RegionalSettings zeroes = settingsOf("dd.MM.yyyy", ".", ":", true);
    // Day, month and hour may lack their leading zero, but minutes may not, and spaces must match
    // exactly. Two-digit years go by calendar year alone: 5 January 2046 is under 20 full years
    // after today, yet 46 gives 1946. Without separators each split is tried: 11226 is 1 December
    // or 11 February, so it is refused, while 31226 leaves only 3 December. Names must match in
    // case, and a day name must agree with the date.
    const std::vector<Case> cases{
        {russian, "23.03.2011 9:05:07", at(2011, 3, 23, 9, 5, 7)},
        {russian, "23.03.2011 09:05:07", at(2011, 3, 23, 9, 5, 7)},
        {zeroes, "23.03.2011 9:05:07", at(2011, 3, 23, 9, 5, 7)},
        {zeroes, "23.03.2011 12:05:07", at(2011, 3, 23, 12, 5, 7)},
        {russian, "3.3.2011 9:05:07", at(2011, 3, 3, 9, 5, 7)}, // edited by hand, one way only
        {russian, "3/23/11 9:05:07", std::nullopt},             // other settings
        {russian, "2011-03-23 9:05:07", std::nullopt},
        {russian, "31.02.2011 9:05:07", std::nullopt},
        {russian, "23.13.2011 9:05:07", std::nullopt},
        {russian, "23.03.2011 24:00:00", std::nullopt},
        {russian, "23.03.2011 9:60:00", std::nullopt},
        {russian, "23.03.2011 9:5:07", std::nullopt},
        {russian, "23.03.2011 9:05:07 ", std::nullopt},
        {russian, "23.03.2011  9:05:07", std::nullopt},
        {russian, "23.03.2011", std::nullopt},
        {russian, "", std::nullopt},
        {russian, "23.03.11 9:05:07", std::nullopt},
        // Two-digit years: at most 80 years back from 2026, less than 20 ahead.
        {american, "1/5/46 0:00:00", at(1946, 1, 5, 0, 0, 0)},
        {american, "1/5/45 0:00:00", at(2045, 1, 5, 0, 0, 0)},
        {american, "1/5/00 0:00:00", at(2000, 1, 5, 0, 0, 0)},
        {american, "2/29/23 0:00:00", std::nullopt},
        // Fields with nothing between them, read two ways: never guessed.
        {settingsOf("dmyy", "/"), "11226 9:05:07", std::nullopt},
        {settingsOf("dmyy", "/"), "31226 9:05:07", at(2026, 12, 3, 9, 5, 7)}, // not 31 February
        // A day name that is not the date's.
        {russianNames(), "23 марта 2011 г. среда 9:05:07", at(2011, 3, 23, 9, 5, 7)},
        {russianNames(), "23 марта 2011 г. четверг 9:05:07", std::nullopt},
        {russianNames(), "23 Марта 2011 г. среда 9:05:07", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTimeReader(c.settings, kToday).read(c.text), c.expected) << c.text;
    }
}

} // namespace
