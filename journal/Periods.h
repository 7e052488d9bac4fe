#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "journal/Measurements.h"

namespace journal {

// Days counted as dayNumber counts them, first and last both in.
struct DayRange {
    std::int32_t first = 0;
    std::int32_t last = 0;

    bool holds(std::int32_t day) const { return day >= first && day <= last; }
    bool operator==(const DayRange&) const = default;
};

enum class Period { Everything, Today, Yesterday, ThisWeek, LastWeek, ThisMonth, LastMonth, ThisYear, Dates };

// The days of `period` as seen on `today`; nothing for the whole journal. Weeks begin on
// `firstDayOfWeek` (0 is Sunday); Dates is `chosen`, its ends put in order.
std::optional<DayRange> daysOf(Period period, std::int32_t today, unsigned firstDayOfWeek, DayRange chosen = {});

// The measurements that belong to `days`, in the journal's order: those whose start was read
// on one of them, since a measurement over midnight belongs to the day it began. All of them,
// read or not, when `days` is nothing.
std::vector<Measurement> measurementsIn(std::span<const Measurement> measurements, std::optional<DayRange> days);
// The same for a set of days, given in ascending order.
std::vector<Measurement> measurementsOn(std::span<const Measurement> measurements, std::span<const std::int32_t> days);

struct DayTotals {
    std::int32_t day = 0;
    std::size_t count = 0; // finished measurements
    std::int64_t total = 0; // seconds

    bool operator==(const DayTotals&) const = default;
};

// One entry per day with finished measurements whose start was read, in the days' order.
// Throws std::overflow_error as totalsOf does.
std::vector<DayTotals> totalsByDay(std::span<const Measurement> measurements);

} // namespace journal
