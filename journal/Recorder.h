#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "journal/ClockValues.h"
#include "journal/DateTimeText.h"
#include "journal/Journal.h"
#include "journal/JournalLines.h"

namespace journal {

inline constexpr std::string_view kStartCaption = "Start";
inline constexpr std::string_view kStopCaption = "Stop";


// The longest procedure name a start line takes, in UTF-8 bytes. A longer one is refused
// whole rather than cut: a journal line that silently lost part of its name is worse than
// no line at all.
inline constexpr std::size_t kLongestProcedureName = std::size_t{1} << 20;

// Where a measurement started: the values its start line was written from.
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
// What one whole line says of the measurement above it, by kindOfLine: an end or total line
// closes it, a start line opens one, a note says nothing.
std::optional<bool> lineOpensMeasurement(std::string_view line);

// How long a measurement from `start` to `end` ran, as its lines print them: the two instants
// each taken to the whole second they print, so that subtracting the printed times gives the
// total. Real time, so right across midnight, a clock change or several days.
std::chrono::seconds elapsedOnStamps(Instant start, Instant end);

// Why a moment given for a forgotten Start or Stop is refused, if it is.
enum class Correction {
    Taken,
    StartInTheFuture, // a start may not lie after now
    EndInTheFuture,   // an end may not lie after now
    EndBeforeStart,   // nor before its start
};

// A measurement this long, or one begun on an earlier day, was most likely left running: its
// Stop asks first.
inline constexpr std::chrono::hours kLongRun{8};
inline constexpr long long kLongRunHours = kLongRun.count();

// The recorder's rules, apart from whoever keeps its state: the lines a Start and a Stop
// write, and the checks of a moment given for them. The journal being worked on keeps the
// state with each step of its history (the window's session), so that the button, the
// running time and the journal always agree.

// "Stop" while measuring, "Start" otherwise.
inline std::string_view captionFor(const RecorderState& state) { return state ? kStopCaption : kStartCaption; }

// The measurement a Start of `procedureName` at `at` begins (now, or the moment a forgotten
// Start is put right to), with the start line it writes. A name over kLongestProcedureName
// throws std::length_error.
MeasurementStart measurementStarting(std::string_view procedureName, const ClockReading& at,
                                     const RegionalSettings& settings);
// Appends the start line of `start`, as measurementStarting made it; a measurement running
// meanwhile is left as its start line is, without an end.
void appendStart(JournalStore& journal, const MeasurementStart& start);
// Appends the end of `start` at `at`: its end and total lines, in one append. They go below
// its own start line only where that is the journal's open start (opensThisMeasurement);
// anywhere else (the line deleted or closed by hand, a journal loaded or restored meanwhile,
// even one open under another start) its start line is written again before the end and the
// total, so that the journal never has an end without its own start, and the measurement is
// not lost.
void appendEnd(JournalStore& journal, const MeasurementStart& start, const ClockReading& at,
               const RegionalSettings& settings);

Correction checkStartAt(const ClockReading& at, const ClockReading& now);
// Nothing runs: nothing to end, and Taken. While the clock reads earlier than the start,
// the clock cannot bound the end: only an end before the start is refused.
Correction checkStopAt(const RecorderState& running, const ClockReading& at, const ClockReading& now);
bool runsLong(const RecorderState& running, const ClockReading& now);
// How long the running measurement has run by `now`, as its Stop would write it (below zero
// while clockBeforeStart); zero idle.
std::chrono::seconds elapsed(const RecorderState& running, const ClockReading& now);
// The clock reads earlier than the running measurement's start, to the second its lines
// print: put back since, or the start taken on another computer's clock. A Stop now would
// write a negative total, so the end has to be given.
inline bool clockBeforeStart(const RecorderState& running, const ClockReading& now) {
    return elapsed(running, now).count() < 0;
}

// A running measurement as text, kept beside a recovery copy so that a journal restored after
// a crash can still be stopped: the start values its start line was written from.
std::string measurementText(const MeasurementStart& start);
// The measurement from measurementText's text; nothing for any other text.
std::optional<MeasurementStart> parseMeasurement(std::string_view text);

// Where the journal's last measurement is open: its last line that is no note (by kindOfLine),
// when that is a start line. `previous` gives the journal's lines whole, without their breaks,
// from the last up, and nothing once past the first, in whatever holds them; read from the end,
// it costs what follows the start. Returns how many lines of `previous` the start stands above
// the last, none when the last measurement is closed or there is none.
template <class Previous> std::optional<std::size_t> openStartAbove(Previous previous) {
    for (std::size_t above = 0;; ++above) {
        const std::optional<std::string> line = previous();
        if (!line) {
            return std::nullopt;
        }
        if (const std::optional<bool> opens = lineOpensMeasurement(*line)) {
            return *opens ? std::optional(above) : std::nullopt;
        }
    }
}
// The open start line itself, by openStartAbove.
std::optional<std::string> openStartLine(const JournalSnapshot& journal);
bool lastMeasurementIsOpen(const JournalSnapshot& journal);
// Whether `line` is the start line of `start`: its name, and its start stamp (which a note may
// follow after a space).
bool opensThisMeasurement(std::string_view line, const MeasurementStart& start, const RegionalSettings& settings);
// The same by the start line as it was written (`startLine`, the measurement's StartLine).
bool opensThisMeasurement(std::string_view line, std::string_view startLine);

} // namespace journal
