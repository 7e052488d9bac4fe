#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal/ClockValues.h"
#include "journal/DateTimeText.h"
#include "journal/Measurements.h"
#include "journal/Periods.h"

// What the totals window shows, as a report to hand in or print: the period and its dates, the
// procedures with their counts and totals, the days with a bar for each, the measurements with
// their notes.
struct TotalsReport {
    QString period;       // as chosen, with its dates: "Эта неделя: 28.12.2026 – 03.01.2027"
    QStringList narrowed; // what narrows it further, each said in a line: days selected, a search
    QString program;      // the program's name and version
    journal::ClockReading made;
    journal::RegionalSettings settings; // the days and when it was made are written in them
    std::vector<journal::ProcedureTotals> totals;
    std::vector<journal::DayTotals> days;
    std::vector<journal::Measurement> measurements;
    // The unfinished measurement of this start line runs now, for so many seconds.
    std::optional<std::size_t> runningLine;
    std::int64_t runningSeconds = 0;
};

// The report as a PDF of A4 pages, in Russian: a heading, the three tables (their header rows
// repeated on each page they run over), and at each page's foot the program, when the report
// was made, and "Страница N из M". The fonts are embedded, so that the Cyrillic prints anywhere.
// Whatever a name or note holds is written as text, never read as markup.
std::string totalsReportPdf(const TotalsReport& report);
