/*
 * Checks how a named period becomes a range of days, and how measurements read from a journal are
 * totalled and picked by day. The first test runs daysOf over a table of dates, periods and week
 * starts and compares both ends of the range, which are inclusive. The second parses one journal
 * text with readMeasurements and hands the same result to totalsByDay, measurementsIn and
 * measurementsOn.
 */
#include <gtest/gtest.h>

#include "journal/DateTimeReading.h"
#include "journal/Measurements.h"
#include "journal/Periods.h"

#include <optional>
#include <string>
#include <vector>

using journal::DateTimeReader;
using journal::DayRange;
using journal::LocalDate;
using journal::Period;
using journal::RegionalSettings;

namespace {

const LocalDate kToday{2026, 12, 15}; // a Tuesday

RegionalSettings settingsOf(std::string pattern, std::string dateSeparator) {
    RegionalSettings settings;
    settings.shortDatePattern = std::move(pattern);
    settings.dateSeparator = std::move(dateSeparator);
    return settings;
}

// Expected days and inputs go through the same dayNumber, so these tests fix how days relate, not
// which number a date maps to.
std::int32_t day(int year, unsigned month, unsigned d) { return journal::dayNumber({year, month, d}); }

TEST(Periods, BoundsOfEachPeriod) {
    struct Case {
        LocalDate today;
        Period period;
        unsigned firstDayOfWeek;
        LocalDate first, last;
    };
    // firstDayOfWeek counts from 0 for Sunday, so 1 is Monday and 6 is Saturday. With a Saturday
    // start, Tuesday 15 December lies in the week of 12 to 18, which makes last week 5 to 11.
    const std::vector<Case> cases{
        {kToday, Period::Today, 1, {2026, 12, 15}, {2026, 12, 15}},
        {kToday, Period::Yesterday, 1, {2026, 12, 14}, {2026, 12, 14}},
        {kToday, Period::ThisWeek, 1, {2026, 12, 14}, {2026, 12, 20}},
        {kToday, Period::ThisWeek, 0, {2026, 12, 13}, {2026, 12, 19}},
        {kToday, Period::LastWeek, 1, {2026, 12, 7}, {2026, 12, 13}},
        {kToday, Period::LastWeek, 6, {2026, 12, 5}, {2026, 12, 11}},
        {{2026, 12, 20}, Period::ThisWeek, 1, {2026, 12, 14}, {2026, 12, 20}}, // a Sunday
        {{2026, 12, 20}, Period::ThisWeek, 0, {2026, 12, 20}, {2026, 12, 26}},
        {{2026, 1, 1}, Period::ThisWeek, 1, {2025, 12, 29}, {2026, 1, 4}},
        {kToday, Period::ThisMonth, 1, {2026, 12, 1}, {2026, 12, 31}},
        {kToday, Period::LastMonth, 1, {2026, 11, 1}, {2026, 11, 30}},
        {{2026, 1, 31}, Period::LastMonth, 1, {2025, 12, 1}, {2025, 12, 31}},
        {{2024, 3, 1}, Period::LastMonth, 1, {2024, 2, 1}, {2024, 2, 29}},
        {{2024, 3, 1}, Period::Yesterday, 1, {2024, 2, 29}, {2024, 2, 29}},
        {{2023, 2, 10}, Period::ThisMonth, 1, {2023, 2, 1}, {2023, 2, 28}},
        {kToday, Period::ThisYear, 1, {2026, 1, 1}, {2026, 12, 31}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(journal::daysOf(c.period, journal::dayNumber(c.today), c.firstDayOfWeek),
                  (DayRange{journal::dayNumber(c.first), journal::dayNumber(c.last)}))
            << static_cast<int>(c.period) << " from " << c.today.year << "-" << c.today.month << "-" << c.today.day;
    }
    // No range at all stands for everything, which measurementsIn also accepts below.
    EXPECT_EQ(journal::daysOf(Period::Everything, day(2026, 12, 15), 1), std::nullopt);
    // The chosen dates arrive later one first and come back in order; today is passed as 0 because
    // it has no bearing here.
    EXPECT_EQ(journal::daysOf(Period::Dates, 0, 1, {day(2026, 12, 13), day(2026, 12, 7)}),
              (DayRange{day(2026, 12, 7), day(2026, 12, 13)}));
}

// Days are the wall clock's: a day of 23 or 25 hours at a daylight-saving change is one day,
// and a measurement belongs wholly to the day it began on.
TEST(Periods, MeasurementsBelongToTheDayTheyBegan) {
    const std::string bytes =
        "a начало: 28.03.2026 23:30:00\r\n            Конец: 29.03.2026 0:30:00\r\n"
        "            Всего веремни:  1:00:00\r\n"
        "b начало: 29.03.2026 0:10:00\r\n            Конец: 29.03.2026 23:50:00\r\n"
        "            Всего веремни:  22:40:00\r\n"                 // a day of 23 hours
        "c начало: 25.10.2026 0:00:00\r\n            Конец: 25.10.2026 23:30:00\r\n"
        "            Всего веремни:  24:30:00\r\n"                 // and one of 25
        "d начало: 2026-10-25 9:00:00\r\n            Конец: 2026-10-25 9:00:01\r\n"
        "            Всего веремни:  0:00:01\r\n"                  // written under other settings
        "e начало: 25.10.2026 10:00:00\r\n";                        // still running
    const DateTimeReader reader(settingsOf("dd.MM.yyyy", "."), kToday);
    const journal::JournalMeasurements read = journal::readMeasurements(bytes, reader);

    using journal::DayTotals;
    // Seconds come from the printed total, not from the stamps: b spans 23:40 on the clock but
    // counts 22:40:00, or 81600. Measurement a goes wholly to 28 March though it ends on the 29th.
    // Neither d, whose date the reader's pattern does not fit, nor e, which has no end, adds to 25
    // October.
    EXPECT_EQ(journal::totalsByDay(read.measurements),
              (std::vector<DayTotals>{{day(2026, 3, 28), 1, 3600}, {day(2026, 3, 29), 1, 81600},
                                      {day(2026, 10, 25), 1, 88200}}));

    // Names are single letters joined in the order returned, so one string comparison checks both
    // selection and order.
    const auto names = [](const std::vector<journal::Measurement>& measurements) {
        std::string joined;
        for (const journal::Measurement& m : measurements) {
            joined += m.name;
        }
        return joined;
    };
    // Selection goes by the start alone, so the unfinished e is in, while a is out despite ending
    // on the 29th.
    EXPECT_EQ(names(journal::measurementsIn(read.measurements, DayRange{day(2026, 3, 29), day(2026, 10, 25)})), "bce");
    // Without a range even d is kept, though its date gives it no day.
    EXPECT_EQ(names(journal::measurementsIn(read.measurements, std::nullopt)), "abcde");
    // These are separate days, not the ends of a span: b, on 29 March between them, must stay out.
    const std::vector<std::int32_t> days{day(2026, 3, 28), day(2026, 10, 25)};
    EXPECT_EQ(names(journal::measurementsOn(read.measurements, days)), "ace");
}

} // namespace
