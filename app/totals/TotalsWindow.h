#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "journal/Measurements.h"

class QLabel;
class QPushButton;
class QTableView;
struct MeasuredJournal;
class MeasurementsModel;
class ProcedureTotalsModel;

// What the journal's measurements add up to: a table of procedures and, below it, the
// measurements themselves, both sortable by any column. It reads the journal when opened and
// on "Обновить", never on every key: reading a long journal takes a noticeable moment.
// "Копировать" puts rows on the clipboard as tab-separated text; "Сохранить CSV…" writes both
// tables to a file.
class TTotalsWindow : public QDialog {
    Q_OBJECT

public:
    // `journalText` gives the journal as it is at the moment it is called.
    explicit TTotalsWindow(std::function<std::string()> journalText, QWidget* parent = nullptr);
    ~TTotalsWindow() override;

    QTableView* TotalsTable;
    QTableView* MeasurementsTable;
    QLabel* Summary;
    QPushButton* RefreshButton;
    QPushButton* CopyButton;
    QPushButton* SaveButton;
    QPushButton* CloseButton;

    // Reads the journal again.
    void refresh();

    // What "Копировать" puts on the clipboard: the rows selected in the table used last, or the
    // whole table of procedures when none is selected there. Tab-separated, with a header row.
    std::string copiedText() const;
    void copyRows();
    // Both tables, in the order shown, as CSV, written atomically to `path`. The separator is
    // ';' where the user's decimal separator is a comma, ',' elsewhere.
    void saveCsv(const QString& path) const;

    // ';' or ',' for the user's decimal separator.
    static char csvSeparator();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void askAndSaveCsv();
    void showSummary(const MeasuredJournal& measured);
    std::vector<journal::ProcedureTotals> totalsInViewOrder(bool selectedOnly) const;
    std::vector<journal::Measurement> measurementsInViewOrder(bool selectedOnly) const;

    std::function<std::string()> journalText_;
    ProcedureTotalsModel* totalsModel_;
    MeasurementsModel* measurementsModel_;
    QTableView* lastTable_;
    // The application's focus signal, let go before the window's own parts are destroyed:
    // those move the focus on their way out, when this window is no longer one.
    QMetaObject::Connection followsFocus_;
};
