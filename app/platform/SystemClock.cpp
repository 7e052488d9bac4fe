/*
 * Reads the system clock once and derives the local date and time from that same instant, so that
 * the parts of one reading agree even when it falls right at midnight.
 */
#include "SystemClock.h"

#include <QDateTime>

journal::ClockReading SystemClock::now() const {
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
