/*
 * Turns procedure totals, measurements and day totals into delimited text, either tab-separated or
 * as one CSV file. Each exported table function fills a local Table, whose methods write a header
 * and then one row per item into a single growing string, and moves that string out. Cells travel
 * as views, and quoting is decided cell by cell at the moment of writing. The longer CSV function
 * starts from the text of the shorter one, which checks the separator and puts the byte-order mark
 * first.
 */
#include "journal/MeasurementsExport.h"
#include "journal/DateTimeText.h"
#include "journal/Journal.h"
#include "journal/TableColumns.h"

#include <array>
#include <stdexcept>
#include <string_view>

namespace journal {

namespace {

constexpr std::string_view kRecordEnd = "\r\n";

using namespace columns;

// Only position ties a heading to its value, so this order has to match the array that totals()
// builds for each row. An array given too few values still compiles and leaves empty cells at the
// end of the row.
constexpr std::array<std::string_view, 10> kTotalsHeader{
    kProcedure, kCount, kTotal, kTotalSeconds, kMean, kMeanSeconds, kShortest, kShortestSeconds, kLongest, kLongestSeconds};
constexpr std::array<std::string_view, 6> kMeasurementsHeader{kProcedure, kStart, kEnd, kDuration, kDurationSeconds, kNote};
constexpr std::array<std::string_view, 4> kDaysHeader{kDay, kCount, kTotal, kTotalSeconds};

// Rows of cells, quoted by the one rule that both RFC 4180 and spreadsheets pasting
// tab-separated text read back: a cell holding the separator, a quote or a line break goes in
// quotes, its quotes doubled.
class Table {
public:
    explicit Table(char separator) : separator_(separator) {}

    void row(std::span<const std::string_view> cells) {
        bool first = true;
        for (std::string_view cell : cells) {
            if (!first) {
                text.push_back(separator_);
            }
            first = false;
            this->cell(cell);
        }
        // The last row is ended like the others, so one more kRecordEnd after a table gives an
        // empty line and not just a line end.
        text.append(kRecordEnd);
    }

    void totals(std::span<const ProcedureTotals> totals) {
        row(kTotalsHeader);
        for (const ProcedureTotals& t : totals) {
            // The views in the row array own nothing, so these strings have to live until row()
            // has copied them into the text.
            const std::string count = std::to_string(t.count);
            const std::string total = std::to_string(t.total);
            const std::string mean = std::to_string(t.mean);
            const std::string shortest = std::to_string(t.shortest);
            const std::string longest = std::to_string(t.longest);
            const std::string totalText = hoursMinutesSeconds(t.total);
            const std::string meanText = hoursMinutesSeconds(t.mean);
            const std::string shortestText = hoursMinutesSeconds(t.shortest);
            const std::string longestText = hoursMinutesSeconds(t.longest);
            row(std::array<std::string_view, 10>{t.name, count, totalText, total, meanText, mean,
                                                 shortestText, shortest, longestText, longest});
        }
    }

    void measurements(std::span<const Measurement> measurements) {
        row(kMeasurementsHeader);
        for (const Measurement& m : measurements) {
            // Both duration cells stay empty for an unfinished measurement, which keeps it apart
            // from one of zero seconds, written as 0:00:00 and 0.
            const std::string duration =
                m.seconds ? hoursMinutesSeconds(*m.seconds) : std::string();
            const std::string seconds = m.seconds ? std::to_string(*m.seconds) : std::string();
            row(std::array<std::string_view, 6>{m.name, m.start, m.end, duration, seconds, m.note});
        }
    }

    void days(std::span<const DayTotals> days, const RegionalSettings& settings) {
        row(kDaysHeader);
        for (const DayTotals& d : days) {
            // The regional date goes through cell() like other texts, so a date that holds the
            // separator is quoted and stays in one column.
            const std::string date = dateText(dateOfDayNumber(d.day), settings);
            const std::string count = std::to_string(d.count);
            const std::string totalText = hoursMinutesSeconds(d.total);
            const std::string total = std::to_string(d.total);
            row(std::array<std::string_view, 4>{date, count, totalText, total});
        }
    }

    // Open to the functions below, which append the byte-order mark and the empty lines past the
    // quoting and take the finished text out.
    std::string text;

private:
    void cell(std::string_view cell) {
        // The array has no terminating zero, so the view below gets its length from sizeof. The
        // separator is part of the set: a semicolon forces quotes in a table separated by
        // semicolons and is plain text in one separated by tabs.
        const char special[] = {separator_, '"', '\r', '\n'};
        if (cell.find_first_of(std::string_view(special, sizeof special)) ==
            std::string_view::npos) {
            text.append(cell);
            return;
        }
        // For example, a"b is written as "a""b". Separators and line breaks inside the quotes are
        // copied unchanged.
        text.push_back('"');
        for (char c : cell) {
            if (c == '"') {
                text.push_back('"');
            }
            text.push_back(c);
        }
        text.push_back('"');
    }

    char separator_;
};

} // namespace

std::string hoursMinutesSeconds(std::int64_t seconds) {
    // Negated as unsigned so that even the smallest count has a magnitude.
    const std::uint64_t magnitude =
        seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
    // For 3725 seconds the hour leaves 125, which makes 2 whole minutes, and the rest is 5, giving
    // 1:02:05. Both values are below 60, so two digits are enough for each.
    const std::uint64_t minutes = magnitude % 3600 / 60;
    const std::uint64_t rest = magnitude % 60;
    // The sign is kept apart from the hours, since -59 has zero hours and would otherwise lose it:
    // the result is -0:00:59.
    std::string text = seconds < 0 ? "-" : "";
    text += std::to_string(magnitude / 3600);
    text += ':';
    text += static_cast<char>('0' + minutes / 10);
    text += static_cast<char>('0' + minutes % 10);
    text += ':';
    text += static_cast<char>('0' + rest / 10);
    text += static_cast<char>('0' + rest % 10);
    return text;
}

std::string totalsTabSeparated(std::span<const ProcedureTotals> totals) {
    Table table('\t');
    table.totals(totals);
    // The text is a member of a local object, not a local itself, so without the move it would be
    // copied.
    return std::move(table.text);
}

std::string measurementsTabSeparated(std::span<const Measurement> measurements) {
    Table table('\t');
    table.measurements(measurements);
    return std::move(table.text);
}

std::string daysTabSeparated(std::span<const DayTotals> days, const RegionalSettings& settings) {
    Table table('\t');
    table.days(days, settings);
    return std::move(table.text);
}

std::string measurementsCsv(std::span<const ProcedureTotals> totals, std::span<const Measurement> measurements,
                            std::span<const DayTotals> days, const RegionalSettings& settings, char separator) {
    // Three arguments choose the other overload, so a separator it rejects throws here, before the
    // days are written.
    std::string csv = measurementsCsv(totals, measurements, separator);
    Table table(separator);
    // The table goes on from the finished text, byte-order mark included, since its methods only
    // append.
    table.text = std::move(csv);
    table.text.append(kRecordEnd);
    table.days(days, settings);
    return std::move(table.text);
}

std::string measurementsCsv(std::span<const ProcedureTotals> totals,
                            std::span<const Measurement> measurements, char separator) {
    // Checked before anything is built. The tab-separated functions need no such check, as their
    // separator is fixed.
    if (separator == '"' || separator == '\r' || separator == '\n') {
        throw std::invalid_argument(
            std::string("A CSV file cannot separate its fields with ") +
            (separator == '"' ? "a double quote" : "a line break") +
            ": readers would take it for quoting or for the end of a record.");
    }
    Table table(separator);
    // The mark counts only at the very start of the file, so it goes in before the first header
    // and not through cell().
    table.text.append(kByteOrderMark);
    table.totals(totals);
    table.text.append(kRecordEnd);
    table.measurements(measurements);
    return std::move(table.text);
}

} // namespace journal
