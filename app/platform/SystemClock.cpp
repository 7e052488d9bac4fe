/*
 * Converts between instants of the system clock and local calendar dates and times, in both
 * directions, through QDateTime.
 */
#include "SystemClock.h"

#include <QDateTime>

journal::ClockReading SystemClock::now() const {
    // The clock is read once and cut to milliseconds, so date, time and instant describe the same
    // moment even at midnight.
    const auto instant = std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(instant.time_since_epoch().count(), Qt::LocalTime);
    const QDate date = local.date();
    const QTime time = local.time();
    return {
        {date.year(), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())},
        {static_cast<unsigned>(time.hour()), static_cast<unsigned>(time.minute()),
         static_cast<unsigned>(time.second()), static_cast<unsigned>(time.msec())},
        instant,
    };
}

std::optional<journal::ClockReading> SystemClock::at(const journal::LocalDate& date,
                                                     const journal::TimeOfDay& time) const {
    // A date such as 30 February makes this invalid. Where clocks jump from 02:00 to 03:00, 02:30
    // comes back with another hour and is refused below.
    const QDateTime local(QDate(date.year, static_cast<int>(date.month), static_cast<int>(date.day)),
                          QTime(static_cast<int>(time.hour), static_cast<int>(time.minute),
                                static_cast<int>(time.second), static_cast<int>(time.millisecond)),
                          Qt::LocalTime);
    // A wall time skipped by a change to summer time comes back moved past the gap.
    if (!local.isValid() || local.date() != QDate(date.year, static_cast<int>(date.month), static_cast<int>(date.day)) ||
        local.time().hour() != static_cast<int>(time.hour) || local.time().minute() != static_cast<int>(time.minute)) {
        return std::nullopt;
    }
    // A wall time that occurs twice when clocks go back passes the check; QDateTime picks which of
    // the two instants is returned.
    return journal::ClockReading{date, time, journal::Instant(std::chrono::milliseconds(local.toMSecsSinceEpoch()))};
}
