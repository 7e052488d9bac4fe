/*
 * Turns calendar dates and times of day into day counts with a fraction, and back, and shifts a
 * clock reading to another wall time. Both date directions count from the same day zero, so a
 * date's value leads back to that date.
 */
#include "journal/ClockValues.h"

#include <cmath>

namespace journal {

namespace {
constexpr double kMillisecondsPerDay = 86'400'000.0;
constexpr std::chrono::sys_days kDayZero =
    std::chrono::year{1899} / std::chrono::December / std::chrono::day{30};
} // namespace

double clockDateValue(const LocalDate& date) {
    const std::chrono::sys_days day =
        std::chrono::year{date.year} / std::chrono::month{date.month} / std::chrono::day{date.day};
    return static_cast<double>((day - kDayZero).count());
}

double clockTimeValue(const TimeOfDay& time) {
    const double ms = time.hour * 3'600'000.0 + time.minute * 60'000.0 + time.second * 1'000.0 +
                      time.millisecond;
    // 6:00 is 21'600'000 ms, which gives 0.25.
    return ms / kMillisecondsPerDay;
}

LocalDate localDateFromClockValue(double value) {
    // Truncation goes towards zero, so -1.25 is day -1, 29 December 1899, and its fraction counts
    // forwards as 6:00.
    const auto days = static_cast<std::int64_t>(std::trunc(value));
    const std::chrono::year_month_day ymd{kDayZero + std::chrono::days{days}};
    return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day())};
}

std::int64_t millisecondsOfDay(double value) {
    const double fraction = std::fabs(value - std::trunc(value));
    // A fraction within half a millisecond of 1 rounds up to 86'400'000, a full day.
    return std::llround(fraction * kMillisecondsPerDay);
}

std::optional<ClockReading> Clock::at(const LocalDate& date, const TimeOfDay& time) const {
    const ClockReading reading = now();
    const auto wall = [](const LocalDate& d, const TimeOfDay& t) {
        return std::chrono::sys_days{std::chrono::year{d.year} / std::chrono::month{d.month} / std::chrono::day{d.day}} +
               std::chrono::hours{t.hour} + std::chrono::minutes{t.minute} + std::chrono::seconds{t.second} +
               std::chrono::milliseconds{t.millisecond};
    };
    // With 10:00 on the clock, asking for 12:30 that day adds 2.5 hours to the instant.
    return ClockReading{date, time, reading.instant + (wall(date, time) - wall(reading.date, reading.time))};
}

} // namespace journal
