#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "journal/ClockValues.h"
#include "journal/DateTimeText.h"
#include "journal/Measurements.h"
#include "journal/Periods.h"
#include "journal/Recorder.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
struct JournalPart;
struct MeasuredJournal;
struct TotalsReport;
class DayTotalsModel;
class MeasurementsModel;
class ProcedureTotalsModel;

// What the journal's measurements add up to over a period: a table of procedures, one of days
// and one of the measurements themselves, each sortable by any column. Selecting days narrows
// the procedures and measurements to them. It reads the journal when opened and on
// "Обновить", never on every key: reading a long journal takes a noticeable moment; choosing
// another period reads nothing again. "Копировать" puts rows on the clipboard as
// tab-separated text; "Сохранить CSV…" writes the three tables as shown to a file, and
// "Сохранить PDF…" makes a report of them to hand in or print.
class TTotalsWindow : public QDialog {
    Q_OBJECT

public:
    // `journalText` gives the journal as it is at the moment it is called, `running` the
    // measurement running in it; `clock` says for how long, and which day today is;
    // `settings` are those the journal's dates are read and shown with.
    TTotalsWindow(std::function<std::string()> journalText, std::function<journal::RecorderState()> running,
                  const journal::Clock& clock, journal::RegionalSettings settings, QWidget* parent = nullptr);
    ~TTotalsWindow() override;

    // The choices of PeriodBox, in order.
    static constexpr journal::Period kPeriods[] = {
        journal::Period::Everything, journal::Period::Today,     journal::Period::Yesterday,
        journal::Period::ThisWeek,   journal::Period::LastWeek,  journal::Period::ThisMonth,
        journal::Period::LastMonth,  journal::Period::ThisYear,  journal::Period::Dates};

    QComboBox* PeriodBox;
    QDateEdit* FromDate;
    QDateEdit* ToDate;
    QLabel* PeriodDates;
    // Narrows the three tables to the measurements whose name or note holds its text.
    QLineEdit* FindField;
    QTableView* TotalsTable;
    QTableView* DaysTable;
    QTableView* MeasurementsTable;
    QLabel* Summary;
    QPushButton* RefreshButton;
    QPushButton* CopyButton;
    QPushButton* SaveButton;
    QPushButton* ReportButton;
    QPushButton* CloseButton;

    // Reads the journal again.
    void refresh();
    // Reads the journal again as it changes, keeping the period, each table's order and the
    // days selected.
    void follow();
    // Shows `period`, as if chosen in PeriodBox; Dates are those of FromDate and ToDate.
    void showPeriod(journal::Period period);
    journal::Period period() const;
    // The days of the period shown, nothing for the whole journal.
    std::optional<journal::DayRange> periodDays() const;
    // The program's name and version, for the report's pages.
    void setProgramName(const QString& name) { programName_ = name; }

    // What "Сохранить CSV…" (or, with "pdf", "Сохранить PDF…") offers to name the file: with
    // the dates of the days selected, or else of the period.
    QString suggestedFileName(const QString& extension = QStringLiteral("csv")) const;
    // Where the save dialog opens: the suggested name in the folder the last CSV or report of
    // this run went to, or else in the current folder.
    QString saveDialogStart(const QString& extension = QStringLiteral("csv")) const;

    // What "Копировать" puts on the clipboard: the rows selected in the table used last, or the
    // whole table of procedures when none is selected there. Tab-separated, with a header row.
    std::string copiedText() const;
    void copyRows();
    // The three tables as shown, in their order, as CSV, written atomically to `path`: with days
    // selected, those days and their procedures and measurements. The separator is ';' where the
    // user's decimal separator is a comma, ',' elsewhere.
    void saveCsv(const QString& path) const;

    // ';' or ',' for the user's decimal separator.
    static char csvSeparator();

    // What the window shows, as a report: the period, what narrows it, the three tables.
    TotalsReport report() const;
    // The report as a PDF, written atomically to `path`.
    void saveReport(const QString& path) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void askAndSaveCsv();
    void askAndSaveReport();
    // Throws when `path` is research.txt itself.
    static void refuseTheJournal(const QString& path);
    static QString& lastSaveFolder();
    // What the search narrows the tables to, in words.
    QString searchSaid() const;
    void applyPeriod();
    void narrowToSelectedDays();
    void showPart(const std::shared_ptr<const JournalPart>& part);
    void showSummary();
    // The running measurement's time so far, while the journal read ends in its start.
    void showRunning();
    std::int32_t today() const;
    std::vector<journal::ProcedureTotals> totalsInViewOrder(bool selectedOnly) const;
    std::vector<journal::Measurement> measurementsInViewOrder(bool selectedOnly) const;
    std::vector<journal::DayTotals> daysInViewOrder(bool selectedOnly) const;

    std::function<std::string()> journalText_;
    std::function<journal::RecorderState()> running_;
    const journal::Clock& clock_;
    const journal::RegionalSettings settings_;
    QString programName_;
    journal::RegionalSettings rangeSettings_; // settings_ with four-digit years
    ProcedureTotalsModel* totalsModel_;
    DayTotalsModel* daysModel_;
    MeasurementsModel* measurementsModel_;
    std::shared_ptr<const MeasuredJournal> measured_;
    std::shared_ptr<const JournalPart> period_; // the period's measurements
    std::shared_ptr<const JournalPart> shown_;  // those of the days selected, or the period's
    std::optional<journal::DayRange> periodDays_;
    QTableView* lastTable_;
    // The application's focus signal, let go before the window's own parts are destroyed:
    // those move the focus on their way out, when this window is no longer one.
    QMetaObject::Connection followsFocus_;
    // Once a second while a measurement runs.
    QTimer* runningTick_;
};
