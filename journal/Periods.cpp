/*
 * Works out which days a period covers, and picks or sums measurements by the day they began. The
 * range from daysOf, or nothing for the whole journal, is what measurementsIn takes as its filter;
 * measurementsOn takes a list of days instead, and totalsByDay sums the finished measurements of
 * each day. Days are plain integers counted from 1970-01-01, so ranges are compared and shifted
 * with ordinary arithmetic, and chrono is used where the calendar matters.
 */
#include "journal/Periods.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <stdexcept>
#include <string>

namespace journal {

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

std::int32_t numberOf(sys_days day) { return static_cast<std::int32_t>(day.time_since_epoch().count()); }

// Any day of the month gives the same range. The last day is resolved by the calendar, so a date
// in February 2024 ends on the 29th.
DayRange monthOf(year_month_day date) {
    const auto first = date.year() / date.month() / std::chrono::day{1};
    const auto last = date.year() / date.month() / std::chrono::last;
    return {numberOf(sys_days{first}), numberOf(sys_days{last})};
}

} // namespace

std::optional<DayRange> daysOf(Period period, std::int32_t today, unsigned firstDayOfWeek, DayRange chosen) {
    const sys_days day{days{today}};
    const year_month_day date{day};
    switch (period) {
    // Nothing means no limit, not an empty range: measurementsIn then keeps even measurements
    // whose start was not read.
    case Period::Everything: return std::nullopt;
    case Period::Today: return DayRange{today, today};
    case Period::Yesterday: return DayRange{today - 1, today - 1};
    case Period::ThisWeek:
    case Period::LastWeek: {
        // Days passed since the week began. With weeks from Monday (1), a Wednesday gives (3 + 7 -
        // 1) % 7 = 2 and a Sunday (0 + 7 - 1) % 7 = 6. Adding 7 keeps the unsigned subtraction
        // from wrapping below zero.
        const unsigned sinceWeekBegan = (std::chrono::weekday{day}.c_encoding() + 7 - firstDayOfWeek % 7) % 7;
        const std::int32_t first = today - static_cast<std::int32_t>(sinceWeekBegan) - (period == Period::LastWeek ? 7 : 0);
        return DayRange{first, first + 6};
    }
    case Period::ThisMonth: return monthOf(date);
    // Steps back one day from the first of this month, which lands in the previous month whatever
    // its length, and from January in December of the year before. Taking a month off 31 March
    // would name a 31 February.
    case Period::LastMonth: return monthOf(year_month_day{sys_days{date.year() / date.month() / 1} - days{1}});
    case Period::ThisYear:
        return DayRange{numberOf(sys_days{date.year() / std::chrono::January / 1}),
                        numberOf(sys_days{date.year() / std::chrono::December / 31})};
    case Period::Dates: return DayRange{std::min(chosen.first, chosen.last), std::max(chosen.first, chosen.last)};
    }
    // Reached only by a value that is none of the enumerators, as each case above returns.
    return std::nullopt;
}

std::vector<Measurement> measurementsIn(std::span<const Measurement> measurements, std::optional<DayRange> days) {
    if (!days) {
        return {measurements.begin(), measurements.end()};
    }
    std::vector<Measurement> in;
    std::copy_if(measurements.begin(), measurements.end(), std::back_inserter(in),
                 [&](const Measurement& m) { return m.startAt.read() && days->holds(m.startAt.day); });
    return in;
}

std::vector<Measurement> measurementsOn(std::span<const Measurement> measurements, std::span<const std::int32_t> days) {
    std::vector<Measurement> on;
    std::copy_if(measurements.begin(), measurements.end(), std::back_inserter(on), [&](const Measurement& m) {
        // The binary search relies on the ascending order of the days; in an unsorted list it
        // could miss a day without any sign.
        return m.startAt.read() && std::binary_search(days.begin(), days.end(), m.startAt.day);
    });
    return on;
}

std::vector<DayTotals> totalsByDay(std::span<const Measurement> measurements) {
    std::vector<DayTotals> byDay;
    for (const Measurement& m : measurements) {
        if (m.finished() && m.startAt.read()) {
            byDay.push_back({m.startAt.day, 1, *m.seconds});
        }
    }
    // The journal's order need not be the order of days. Sorting puts equal days side by side, so
    // the loop below has to compare only with the last merged entry.
    std::stable_sort(byDay.begin(), byDay.end(), [](const DayTotals& a, const DayTotals& b) { return a.day < b.day; });
    std::vector<DayTotals> merged;
    for (const DayTotals& one : byDay) {
        if (merged.empty() || merged.back().day != one.day) {
            merged.push_back(one);
            continue;
        }
        DayTotals& t = merged.back();
        // Tested by subtraction before adding, because the sum itself could overflow, which is
        // undefined for signed integers. Durations are never negative, so the subtraction stays in
        // range.
        if (one.total > std::numeric_limits<std::int64_t>::max() - t.total) {
            throw std::overflow_error("Итоги по дням не подсчитаны: измерения одного дня вместе длятся больше " +
                                      std::to_string(std::numeric_limits<std::int64_t>::max()) +
                                      " секунд, а больше программа не считает. Журнал не изменён.");
        }
        t.total += one.total;
        ++t.count;
    }
    return merged;
}

} // namespace journal
