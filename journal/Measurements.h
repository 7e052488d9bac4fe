#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal/DateTimeReading.h"

namespace journal {

// One measurement as the recorder wrote it: a start line and, once finished, an end line and
// a total line, with any lines the user typed in between. The texts are views into the bytes
// read and live as long as they do: a long journal holds hundreds of thousands of
// measurements, and a copy of each text would cost more than reading them.
struct Measurement {
    std::string_view name;
    // The date and time as written: older lines may follow other regional settings, so they
    // are kept as text, never parsed.
    std::string_view start;
    std::string_view end; // empty until finished
    // The total line's duration in whole seconds, never negative; nothing until finished.
    // An unfinished measurement is still running when it is the journal's last one, and was
    // abandoned when another start line follows it.
    std::optional<std::int64_t> seconds;
    std::size_t line = 0;     // of the start line, counted from 1
    std::size_t lastLine = 0; // of the total line when finished, else the start line
    // The start and end read back with today's regional settings, when the reading was given
    // them; not read otherwise, and where the text does not read.
    WallTime startAt{};
    WallTime endAt{};
    // What the user wrote under it (notesOf), where the reader was given it; it points into
    // the notes read and lives as long as they do.
    std::string_view note{};

    bool finished() const { return seconds.has_value(); }
    bool operator==(const Measurement&) const = default;
};

// Why some of the recorder's lines make no measurement. Each is reported once, at the line
// that needs looking at, and nothing in it is guessed.
enum class Unreadable {
    // The total line does not hold hours, separator, two-digit minutes, the same separator and
    // two-digit seconds, as the recorder writes them: edited by hand. Line: the total line.
    TotalText,
    // The total line holds a negative time: the clock was set back while the measurement ran,
    // so how long it took is not known. It is left out rather than taken off the totals.
    // Line: the total line.
    NegativeTotal,
    // An end line with no total line before the next start or end line or the journal's end.
    // Line: the end line.
    NoTotal,
    // A total line with no end line since the last start or total line. Line: the total line.
    NoEnd,
    // An end line with no start line before it (the total after it belongs to it). Line: the
    // end line.
    NoStart,
};

struct UnreadableBlock {
    std::size_t line = 0; // counted from 1
    Unreadable why{};

    bool operator==(const UnreadableBlock&) const = default;
};

struct JournalMeasurements {
    std::vector<Measurement> measurements;   // in the journal's order
    std::vector<UnreadableBlock> unreadable; // in the journal's order
};

// The measurements of a journal's bytes, whatever they hold: any bytes at all are read in
// one pass, with CR LF, LF and CR each ending a line as in the memo, so that line numbers are
// those the user sees. A byte-order mark at the very start belongs to no line.
//
// A start line is any line holding the start words; the name is everything before their last
// occurrence, since a name may hold the words itself while the date and time never do. End
// and total lines are those beginning with their words. Lines of neither kind are skipped.
JournalMeasurements readMeasurements(std::string_view bytes);
// The same, with each start and end read back as a date and time too.
JournalMeasurements readMeasurements(std::string_view bytes, const DateTimeReader& dates);
// The measurements' texts point into the bytes, which a temporary string would take away.
JournalMeasurements readMeasurements(std::string&& bytes) = delete;
JournalMeasurements readMeasurements(std::string&& bytes, const DateTimeReader& dates) = delete;

// The note of each of `measurements`, read from the `bytes` they were read from, in their
// order: the lines the user wrote from its start line to the next start line, other than its
// own end and total lines, blank ones (empty or only spaces and tabs) left out, as written,
// with LF between them. Lines before the first start line belong to no measurement; a line
// that begins as no program line does is a note, whatever it holds; a stray end or total line
// that makes no measurement of its own is shown in the note as it stands.
std::vector<std::string> notesOf(std::string_view bytes, std::span<const Measurement> measurements);

// How many finished measurements the journal holds, as the totals count them.
std::size_t countFinishedMeasurements(std::string_view bytes);

// The day the journal's last measurement whose start reads began on; nothing when none reads.
// `bytes` may begin inside a line (the tail of a long file): that part line is not read.
std::optional<std::int32_t> lastMeasurementDay(std::string_view bytes, bool fromInsideALine, const DateTimeReader& dates);

// The finished measurements of one procedure. Names are compared byte for byte: names that
// differ only in case or in a trailing space are different procedures.
struct ProcedureTotals {
    std::string_view name;
    std::size_t count = 0; // finished measurements
    // In whole seconds. The mean is rounded half up.
    std::int64_t total = 0;
    std::int64_t mean = 0;
    std::int64_t shortest = 0;
    std::int64_t longest = 0;

    bool operator==(const ProcedureTotals&) const = default;
};

// Totals of the finished measurements, one entry per procedure in the order of its first
// finished measurement. Unfinished measurements count nowhere here: how long they took is not
// known. Throws std::overflow_error when a procedure's total passes what 64 bits of seconds
// hold, which only a hand-made journal can do, and std::invalid_argument for a negative
// duration, which readMeasurements never gives.
std::vector<ProcedureTotals> totalsOf(std::span<const Measurement> measurements);

// How long the finished measurements of the procedure `name` (its bytes exactly) take as a
// rule: their median duration in whole seconds, of an even count the lower middle one; none
// when there are none.
std::optional<std::int64_t> medianSecondsOf(std::span<const Measurement> measurements, std::string_view name);

} // namespace journal
