#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace journal {

struct LocalDate {
    int year = 1899;
    unsigned month = 12;
    unsigned day = 30;
};

struct TimeOfDay {
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    unsigned millisecond = 0;
};

using Instant = std::chrono::system_clock::time_point;

// One reading of the local clock: the calendar date and the time of day as the user's
// wall clock shows them, and the absolute instant used to measure elapsed time.
// All three come from one reading, so a date and a time always belong together.
struct ClockReading {
    LocalDate date;
    TimeOfDay time;
    Instant instant;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual ClockReading now() const = 0;
    // The reading the clock gave, or will give, when its wall clock shows `date` and `time`;
    // none for a wall time that never is (the hour skipped by a change to summer time). By
    // default the wall clock keeps the distance from the instants it has now.
    virtual std::optional<ClockReading> at(const LocalDate& date, const TimeOfDay& time) const;
};

// Clock values are counted in days: the date as whole days from 30 December 1899, the time
// of day as a fraction of a day.
double clockDateValue(const LocalDate& date);
double clockTimeValue(const TimeOfDay& time);
LocalDate localDateFromClockValue(double value);

// The time-text rule's millisecond count for a clock value: the fractional part, sign
// dropped, in whole milliseconds.
std::int64_t millisecondsOfDay(double value);

} // namespace journal
