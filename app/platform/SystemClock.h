#pragma once

#include "journal/ClockValues.h"

// The computer's clock, read in the local time zone.
class SystemClock final : public journal::Clock {
public:
    journal::ClockReading now() const override;
    std::optional<journal::ClockReading> at(const journal::LocalDate& date,
                                            const journal::TimeOfDay& time) const override;
};
