#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "journal/ClockValues.h"
#include "journal/DateTimeText.h"
#include "journal/Journal.h"

namespace journal {

inline constexpr std::string_view kStartCaption = "Start";
inline constexpr std::string_view kStopCaption = "Stop";

inline constexpr std::string_view kStartWords = " начало: ";
inline constexpr std::string_view kEndWords = "            Конец: ";
// The misspelling is part of every journal written so far; keep it.
inline constexpr std::string_view kTotalWords = "            Всего веремни:  ";

// The longest procedure name a start line takes, in UTF-8 bytes. A longer one is refused
// whole rather than cut: a journal line that silently lost part of its name is worse than
// no line at all.
inline constexpr std::size_t kLongestProcedureName = std::size_t{1} << 20;

// Where the running measurement started. The window keeps these as its own fields; the
// clock values are zero until the first start.
struct MeasurementStart {
    double StartDate = 0;
    double StartTime = 0;
    Instant StartInstant{};
    // The start line as it was written, without its break.
    std::string StartLine;

    bool operator==(const MeasurementStart&) const = default;
};

// What the recorder is doing: measuring since a start, or nothing. Each state of the journal's
// history carries the one it was made in, so that the button always agrees with the journal.
using RecorderState = std::optional<MeasurementStart>;


// The date and time of a reading as the recorder's lines write them.
std::string stampText(const ClockReading& reading, const RegionalSettings& settings);
// The name a measurement's start line was written with.
std::string procedureNameOf(const MeasurementStart& start);
// The stamp a measurement's start line carries; made from its values when it kept no line.
std::string startStampOf(const MeasurementStart& start, const RegionalSettings& settings);
// What one whole line says of the measurement above it, as the measurements are read back: a
// line beginning with the end or total words closes it, whatever else it holds; one holding
// the start words opens one; any other says nothing.
std::optional<bool> lineOpensMeasurement(std::string_view line);

// How long a measurement from `start` to `end` ran, as its lines print them: the two instants
// each taken to the whole second they print, so that subtracting the printed times gives the
// total. Real time, so right across midnight, a clock change or several days.
std::chrono::seconds elapsedOnStamps(Instant start, Instant end);

// A start at `at`: now, or the moment a forgotten Start is put right to. Appends the start
// line and makes `start` its values. A name over kLongestProcedureName throws
// std::length_error and changes nothing.
void startMeasurement(std::string_view procedureName, const ClockReading& at, const RegionalSettings& settings,
                      JournalStore& journal, MeasurementStart& start);
// The end of the measurement from `start` at `at`: appends the end and total lines. A stop
// whose start the journal shown no longer holds open (deleted or closed by hand, or a journal
// loaded meanwhile) writes its start line again before the end and the total, so that the
// journal never has an end without its start, and the measurement is not lost.
void stopMeasurement(const MeasurementStart& start, const ClockReading& at, const RegionalSettings& settings,
                     JournalStore& journal);

// One click of the Start/Stop button, now: "Start" starts a measurement, anything else ends
// the running one, as startMeasurement and stopMeasurement do. Returns the button's new
// caption.
std::string toggleMeasurement(std::string_view caption, std::string_view procedureName,
                              const Clock& clock, const RegionalSettings& settings,
                              JournalStore& journal, MeasurementStart& start);

// Why a moment given for a forgotten Start or Stop is refused, if it is.
enum class Correction {
    Taken,
    StartInTheFuture, // a start may not lie after now
    EndInTheFuture,   // an end may not lie after now
    EndBeforeStart,   // nor before its start
};
Correction checkStartAt(const ClockReading& at, const ClockReading& now);
Correction checkStopAt(const MeasurementStart& start, const ClockReading& at, const ClockReading& now);

// A measurement this long, or one begun on an earlier day, was most likely left running: its
// Stop asks first.
inline constexpr std::chrono::hours kLongRun{8};
bool runsLong(const MeasurementStart& start, const ClockReading& now);

// A running measurement as text, kept beside a recovery copy so that a journal restored after
// a crash can still be stopped: the start values its start line was written from.
std::string measurementText(const MeasurementStart& start);
// The measurement from measurementText's text; nothing for any other text.
std::optional<MeasurementStart> parseMeasurement(std::string_view text);

// Whether the journal's last measurement is open: its last line that holds the start words
// comes after its last end or total line (a line beginning with their words is one of those,
// whatever else it holds). Read from the end, it costs what follows the start.
bool lastMeasurementIsOpen(const JournalSnapshot& journal);

// How many measurements a journal holds that have their total line, as the recorder writes it.
std::size_t countFinishedMeasurements(std::string_view bytes);

} // namespace journal
