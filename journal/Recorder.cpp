/*
 * Turns a Start or Stop into journal lines and reads the journal from its end to learn whether its
 * last measurement is still open. measurementStarting builds the start line that appendStart
 * writes; appendEnd first compares the open start line with the measurement being stopped, then
 * decides which lines to write. The correction checks, the running time and the written total go
 * through elapsedOnStamps, so they agree to the second. No state is kept between calls: the caller
 * hands in the running measurement, and measurementText and parseMeasurement carry it through
 * text.
 */
#include "journal/Recorder.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace journal {

std::string stampText(const ClockReading& reading, const RegionalSettings& settings) {
    return dateText(reading.date, settings) + " " + timeText(clockTimeValue(reading.time), settings);
}

// The name stands before the start words and may contain those words itself, so the last
// occurrence is the one that ends it. Without a start line the name is empty.
std::string procedureNameOf(const MeasurementStart& start) {
    const std::size_t words = start.StartLine.rfind(kStartWords);
    return words == std::string::npos ? std::string() : start.StartLine.substr(0, words);
}

// A stamp already written is cut from its line rather than formatted again, so it still matches
// the journal after the regional settings change.
std::string startStampOf(const MeasurementStart& start, const RegionalSettings& settings) {
    const std::size_t words = start.StartLine.rfind(kStartWords);
    if (words != std::string::npos) {
        return start.StartLine.substr(words + kStartWords.size());
    }
    return dateText(start.StartDate, settings) + " " + timeText(start.StartTime, settings);
}

std::optional<bool> lineOpensMeasurement(std::string_view line) {
    switch (kindOfLine(line).kind) {
    case LineKind::Start: return true;
    case LineKind::Note: return std::nullopt;
    default: return false;
    }
}

std::chrono::seconds elapsedOnStamps(Instant start, Instant end) {
    return std::chrono::floor<std::chrono::seconds>(end) - std::chrono::floor<std::chrono::seconds>(start);
}

MeasurementStart measurementStarting(std::string_view procedureName, const ClockReading& at,
                                     const RegionalSettings& settings) {
    if (procedureName.size() > kLongestProcedureName) {
        throw std::length_error("Название процедуры длиной " + std::to_string(procedureName.size()) +
                                " байт, а название может быть не длиннее " + std::to_string(kLongestProcedureName) +
                                " байт (1 МиБ). Измерение не начато, журнал не изменён.");
    }
    MeasurementStart started;
    started.StartDate = clockDateValue(at.date);
    started.StartTime = clockTimeValue(at.time);
    started.StartInstant = at.instant;
    started.StartLine = std::string(procedureName) + std::string(kStartWords) + stampText(at, settings);
    return started;
}

void appendStart(JournalStore& journal, const MeasurementStart& start) { appendLine(journal, start.StartLine); }

void appendEnd(JournalStore& journal, const MeasurementStart& start, const ClockReading& at,
               const RegionalSettings& settings) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        elapsedOnStamps(start.StartInstant, at.instant));
    const std::string end = std::string(kEndWords) + stampText(at, settings);
    const std::string total = std::string(kTotalWords) + durationText(elapsed.count(), settings);
    // The end and the total in one append: one step to undo, never an end without its total.
    const std::optional<std::string> open = openStartLine(journal.snapshot());
    if (open && opensThisMeasurement(*open, start, settings)) {
        appendLines(journal, {end, total});
    } else {
        // A measurement kept from before its start line was written carries no line: made
        // anew from its values, without the name.
        const std::string startLine = !start.StartLine.empty()
                                          ? start.StartLine
                                          : std::string(kStartWords) + startStampOf(start, settings);
        appendLines(journal, {startLine, end, total});
    }
}

Correction checkStartAt(const ClockReading& at, const ClockReading& now) {
    return elapsedOnStamps(at.instant, now.instant).count() < 0 ? Correction::StartInTheFuture : Correction::Taken;
}

// The clock test comes first and is waived while the clock reads before the start. With a start at
// 10:00:00 and a clock at 9:59:00, an end at 10:05:00 is Taken although it lies after now, while
// one at 9:58:00 is EndBeforeStart.
Correction checkStopAt(const RecorderState& running, const ClockReading& at, const ClockReading& now) {
    if (elapsedOnStamps(at.instant, now.instant).count() < 0 && !clockBeforeStart(running, now)) {
        return Correction::EndInTheFuture;
    }
    if (running && elapsedOnStamps(running->StartInstant, at.instant).count() < 0) {
        return Correction::EndBeforeStart;
    }
    return Correction::Taken;
}

// Either condition is enough: a run from 23:50 to 00:10 counts as long by its date alone, and one
// from 9:00 to 17:00 by reaching exactly eight hours.
bool runsLong(const RecorderState& running, const ClockReading& now) {
    return running &&
           (clockDateValue(now.date) > running->StartDate || now.instant - running->StartInstant >= kLongRun);
}

std::chrono::seconds elapsed(const RecorderState& running, const ClockReading& now) {
    return running ? elapsedOnStamps(running->StartInstant, now.instant) : std::chrono::seconds{0};
}

namespace {

// A journal's lines from its last up, however its pieces cut them, each gathered whole.
class LinesFromEnd {
public:
    // The reader holds a reference to the snapshot and views into its pieces, so the snapshot must
    // outlive it. rest_ starts empty, which makes the first call fetch the last piece.
    explicit LinesFromEnd(const JournalSnapshot& journal) : journal_(journal), unread_(journal.pieces.size()) {}

    // Text is put in front of what was gathered until a break or the journal's beginning is met:
    // the pieces "a\nb" and "c" give "bc", then "a", then nothing. An empty journal gives one
    // empty line.
    std::optional<std::string> operator()() {
        if (done_) {
            return std::nullopt;
        }
        std::string line;
        for (;;) {
            // CR and LF each cut on their own, so a CR LF gives an extra empty line between its
            // two bytes. openStartLine uses the text of the line found, not its distance from the
            // end.
            if (const std::size_t lineBreak = rest_.find_last_of("\r\n"); lineBreak != std::string_view::npos) {
                line.insert(0, rest_.substr(lineBreak + 1));
                rest_ = rest_.substr(0, lineBreak);
                return line;
            }
            line.insert(0, rest_);
            rest_ = {};
            if (unread_ == 0) {
                // The first line: a byte-order mark before it is the file's, no part of the line.
                done_ = true;
                if (line.starts_with(kByteOrderMark)) {
                    line.erase(0, kByteOrderMark.size());
                }
                return line;
            }
            rest_ = *journal_.pieces[--unread_];
        }
    }

private:
    const JournalSnapshot& journal_;
    std::size_t unread_;
    std::string_view rest_;
    bool done_ = false;
};

} // namespace

std::optional<std::string> openStartLine(const JournalSnapshot& journal) {
    LinesFromEnd lines(journal);
    std::string last;
    // openStartAbove takes this lambda by value, but the captures are references, so the line it
    // read last remains here. It stops reading at the start line it finds, which leaves exactly
    // that line in `last`.
    const auto previous = [&]() -> std::optional<std::string> {
        std::optional<std::string> line = lines();
        if (line) {
            last = *line;
        }
        return line;
    };
    return openStartAbove(previous) ? std::optional(std::move(last)) : std::nullopt;
}

bool lastMeasurementIsOpen(const JournalSnapshot& journal) { return openStartLine(journal).has_value(); }

namespace {

bool opensMeasurementOf(std::string_view line, std::string_view name, std::string_view stamp) {
    const LineKind kind = kindOfLine(line);
    if (kind.kind != LineKind::Start || line.substr(0, kind.startWords) != name) {
        return false;
    }
    const std::string_view stamped = line.substr(kind.startWords + kStartWords.size());
    // A bare prefix is not enough: the stamp "9:05:07" matches "9:05:07" and "9:05:07 note", but
    // not "9:05:071".
    return stamped.starts_with(stamp) && (stamped.size() == stamp.size() || stamped[stamp.size()] == ' ');
}

} // namespace

bool opensThisMeasurement(std::string_view line, const MeasurementStart& start, const RegionalSettings& settings) {
    return opensMeasurementOf(line, procedureNameOf(start), startStampOf(start, settings));
}

// Needs no regional settings, as name and stamp both come from the written line; a startLine
// without the start words matches nothing.
bool opensThisMeasurement(std::string_view line, std::string_view startLine) {
    const std::size_t words = startLine.rfind(kStartWords);
    return words != std::string_view::npos &&
           opensMeasurementOf(line, startLine.substr(0, words), startLine.substr(words + kStartWords.size()));
}


namespace {

constexpr std::string_view kMeasurementMagic = "timejournal running measurement\n";

} // namespace

std::string measurementText(const MeasurementStart& start) {
    char values[128];
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(start.StartInstant.time_since_epoch()).count();
    // Seventeen significant digits bring a double back exactly, so a parsed measurement has the
    // same date and time values.
    std::snprintf(values, sizeof values, "%.17g\n%.17g\n%lld\n", start.StartDate, start.StartTime,
                  static_cast<long long>(ms));
    // The start line follows the values to the end: older texts end with them.
    return std::string(kMeasurementMagic) + values + start.StartLine;
}

std::optional<MeasurementStart> parseMeasurement(std::string_view text) {
    if (!text.starts_with(kMeasurementMagic)) {
        return std::nullopt;
    }
    const std::string rest(text.substr(kMeasurementMagic.size()));
    MeasurementStart start;
    long long ms = 0;
    char end = 0;
    // The fourth conversion must read the break right after the milliseconds, so a text cut inside
    // or just after that number is refused.
    if (std::sscanf(rest.c_str(), "%lf\n%lf\n%lld%c", &start.StartDate, &start.StartTime, &ms, &end) != 4 || end != '\n') {
        return std::nullopt;
    }
    start.StartInstant = Instant(std::chrono::milliseconds(ms));
    // Steps past the three value lines; whatever follows is the start line. It is empty when the
    // text ends there, and appendEnd then makes a nameless one from the values.
    std::size_t valuesEnd = 0;
    for (int line = 0; line < 3; ++line) {
        valuesEnd = rest.find('\n', valuesEnd) + 1;
    }
    start.StartLine = rest.substr(valuesEnd);
    return start;
}

} // namespace journal
