#include "journal/Recorder.h"

#include <cstdio>
#include <stdexcept>

namespace journal {

namespace {

std::string stamp(const ClockReading& reading, const RegionalSettings& settings) {
    return dateText(reading.date, settings) + " " + timeText(clockTimeValue(reading.time), settings);
}

} // namespace

std::string toggleMeasurement(std::string_view caption, std::string_view procedureName,
                              const Clock& clock, const RegionalSettings& settings,
                              JournalStore& journal, MeasurementStart& start) {
    const ClockReading reading = clock.now();
    if (caption == kStartCaption) {
        if (procedureName.size() > kLongestProcedureName) {
            throw std::length_error("The procedure name is " + std::to_string(procedureName.size()) +
                                    " bytes long; a name may be at most " +
                                    std::to_string(kLongestProcedureName) + " bytes (1 MiB). Nothing was started.");
        }
        start.StartDate = clockDateValue(reading.date);
        start.StartTime = clockTimeValue(reading.time);
        start.StartInstant = reading.instant;
        appendLine(journal, std::string(procedureName) + std::string(kStartWords) + stamp(reading, settings));
        return std::string(kStopCaption);
    }

    // The total is the real time between the two instants, so that a measurement across
    // midnight, a clock change or several days is right.
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        reading.instant - start.StartInstant);
    // The end and the total in one append: one step to undo, never an end without its total.
    appendLines(journal, {std::string(kEndWords) + stamp(reading, settings),
                          std::string(kTotalWords) + durationText(elapsed.count(), settings)});
    return std::string(kStartCaption);
}

std::size_t countFinishedMeasurements(std::string_view bytes) {
    std::size_t count = 0;
    forEachLine(bytes, [&count](const Line& line) { count += line.text.starts_with(kTotalWords); });
    return count;
}

namespace {

constexpr std::string_view kMeasurementMagic = "timejournal running measurement\n";

} // namespace

std::string measurementText(const MeasurementStart& start) {
    char values[128];
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(start.StartInstant.time_since_epoch()).count();
    std::snprintf(values, sizeof values, "%.17g\n%.17g\n%lld\n", start.StartDate, start.StartTime,
                  static_cast<long long>(ms));
    return std::string(kMeasurementMagic) + values;
}

std::optional<MeasurementStart> parseMeasurement(std::string_view text) {
    if (!text.starts_with(kMeasurementMagic)) {
        return std::nullopt;
    }
    const std::string rest(text.substr(kMeasurementMagic.size()));
    MeasurementStart start;
    long long ms = 0;
    char end = 0;
    if (std::sscanf(rest.c_str(), "%lf\n%lf\n%lld%c", &start.StartDate, &start.StartTime, &ms, &end) != 4 || end != '\n') {
        return std::nullopt;
    }
    start.StartInstant = Instant(std::chrono::milliseconds(ms));
    return start;
}

} // namespace journal
