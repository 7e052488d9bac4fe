#pragma once

#include "journal/DateTimeText.h"
#include "journal/Measurements.h"
#include "journal/Periods.h"

#include <cstdint>
#include <span>
#include <string>

namespace journal {

// Whole seconds as hours, minutes and seconds, like the journal's total lines: "H:MM:SS",
// hours not limited to a day and without a leading zero, a leading "-" when negative.
std::string hoursMinutesSeconds(std::int64_t seconds);

// The tables below have a header row and one row per procedure or measurement. Each duration
// is given twice: as H:MM:SS for people and in whole seconds for sums; the mean is rounded
// half up. An unfinished measurement has an empty end and empty durations. A measurement's
// note comes last, its lines kept, one cell.
//
// Tab-separated text for the clipboard, to be pasted into a spreadsheet: rows end in CR LF. A
// cell holding a tab, CR, LF or double quote is put in double quotes with its quotes doubled,
// as spreadsheets copy such cells, so that it stays one cell when pasted.
std::string totalsTabSeparated(std::span<const ProcedureTotals> totals);
std::string measurementsTabSeparated(std::span<const Measurement> measurements);
// Days as the regional settings write dates.
std::string daysTabSeparated(std::span<const DayTotals> days, const RegionalSettings& settings);

// A CSV file (RFC 4180) holding both tables: the totals, one empty line, then the
// measurements. UTF-8 with a byte-order mark, so that spreadsheets do not take the Cyrillic
// for another code page; records end in CR LF; a field holding the separator, a double quote,
// CR or LF is quoted, its quotes doubled. The caller picks the separator: ';' where the
// decimal separator is a comma, ',' elsewhere. Throws std::invalid_argument for a separator
// that could not be told from a quote or a line break.
std::string measurementsCsv(std::span<const ProcedureTotals> totals,
                            std::span<const Measurement> measurements, char separator);
// The same with a third table after another empty line: the totals by day.
std::string measurementsCsv(std::span<const ProcedureTotals> totals, std::span<const Measurement> measurements,
                            std::span<const DayTotals> days, const RegionalSettings& settings, char separator);

} // namespace journal
