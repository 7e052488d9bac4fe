// The totals of a period chosen in the totals window of a 30 MB journal (some 220,000
// measurements over ten years), timed from the choice to the three tables painted: the
// absolute figure the window answers in, reported rather than held to a floor, beside the
// reading of the whole journal that "Обновить" does; and the PDF report of this month and of
// this year, from what the window shows to the file's bytes.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "totals/TotalsReport.h"
#include "totals/TotalsWindow.h"

namespace {

// A clock that stands still at 18:00 on 15 December 2026, so a period counted from today does not
// shift from one run to the next.
class Today final : public journal::Clock {
public:
    journal::ClockReading now() const override { return {{2026, 12, 15}, {18, 0, 0, 0}, {}}; }
};

// Takes a copy, so the caller's timings keep their order. Sorted, seven values give the one at
// index 3 and three the one at index 1; there must be at least one.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The window gets a lambda that refers to this string, so it is declared first and must
    // outlive the window; each call of the lambda hands back a copy of the 30 MB.
    const std::string journal = bench::measuredJournal(30 * bench::kMegabyte);
    const Today today;
    TTotalsWindow window([&journal] { return journal; }, [] { return journal::RecorderState{}; }, today,
                         bench::russianSettings());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "totals_bench: the window was not shown\n");
        return 1;
    }
    const auto paintTables = [&window] {
        // repaint() paints before it returns, where update() would leave the painting to the event
        // loop, outside the time taken.
        for (QTableView* table : {window.TotalsTable, window.DaysTable, window.MeasurementsTable}) {
            table->viewport()->repaint();
        }
    };
    const auto timed = [&](auto&& command) {
        QElapsedTimer clock;
        clock.start();
        command();
        paintTables();
        return static_cast<double>(clock.nsecsElapsed()) / 1e6;
    };

    std::vector<double> week;
    std::vector<double> everything;
    std::vector<double> refresh;
    // The week and everything alternate, so each choice changes what is shown, and the refresh
    // runs with the whole journal still chosen. Events left over are handled after the three
    // timings, not within them.
    for (int run = 0; run < 7; ++run) {
        week.push_back(timed([&] { window.showPeriod(journal::Period::ThisWeek); }));
        everything.push_back(timed([&] { window.showPeriod(journal::Period::Everything); }));
        refresh.push_back(timed([&] { window.refresh(); }));
        QCoreApplication::processEvents();
    }
    const auto reportOf = [&](journal::Period period, std::vector<double>& times, int& pages) {
        // The period is chosen before the clock starts: only making the report and its PDF is
        // timed.
        window.showPeriod(period);
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer clock;
            clock.start();
            const std::string pdf = totalsReportPdf(window.report());
            times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            pages = 0;
            // The line feed in the searched text keeps the page tree's "/Type /Pages" from being
            // counted as a page.
            for (std::size_t at = pdf.find("/Type /Page\n"); at != std::string::npos; at = pdf.find("/Type /Page\n", at + 1)) {
                ++pages;
            }
        }
        return window.MeasurementsTable->model()->rowCount();
    };
    std::vector<double> monthReport, yearReport;
    int monthPages = 0, yearPages = 0;
    const int monthRows = reportOf(journal::Period::ThisMonth, monthReport, monthPages);
    const int yearRows = reportOf(journal::Period::ThisYear, yearReport, yearPages);
    // The reports left the whole year on show, so the week is chosen again before its rows are
    // counted.
    window.showPeriod(journal::Period::ThisWeek);
    std::printf("measurements in this week: %d of the journal's\n", window.MeasurementsTable->model()->rowCount());
    std::printf("%-44s %10s %10s\n", "command, to the tables painted (median of 7)", "ms", "goal");
    std::printf("%-44s %10.1f %10s %s\n", "\"Эта неделя\" chosen", median(week), "< 100",
                median(week) < 100 ? "ok" : "OVER");
    std::printf("%-44s %10.1f %10s\n", "\"Все записи\" chosen", median(everything), "");
    std::printf("%-44s %10.1f %10s\n", "\"Обновить\" (the journal read again)", median(refresh), "");
    std::printf("%-44s %10.1f %10s %d measurements, %d pages\n", "PDF report of this month (median of 3)",
                median(monthReport), "", monthRows, monthPages);
    std::printf("%-44s %10.1f %10s %s, %d measurements, %d pages\n", "PDF report of this year (median of 3)",
                median(yearReport), "< 1000", median(yearReport) < 1000 ? "ok" : "OVER", yearRows, yearPages);
    return 0;
}
