#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "journal/ClockValues.h"
#include "journal/DateTimeText.h"

class QWidget;

// Asks for a moment, as a forgotten Start or Stop is put right: one field with the date and
// time as the journal's lines write them, with seconds, set to `offered` and selected whole, so
// that typing replaces it. The moment must read back and be a wall time that is; `refusal` says
// why a moment read is not taken, or nothing. Asked again until one is taken; none when the
// user cancels.
using MomentRefusal = std::function<QString(const journal::ClockReading& moment)>;
std::optional<journal::ClockReading> askMoment(QWidget* parent, const QString& title, const QString& prompt,
                                               const journal::Clock& clock, const journal::RegionalSettings& settings,
                                               const journal::ClockReading& offered, const MomentRefusal& refusal);

// The moment a text gives, read as the journal's stamps are read back; none when the text is
// no such stamp, or its wall time never is.
std::optional<journal::ClockReading> momentOf(const QString& text, const journal::Clock& clock,
                                              const journal::RegionalSettings& settings);
// The stamp of `moment`, as the journal's lines write it.
QString stampOf(const journal::ClockReading& moment, const journal::RegionalSettings& settings);
