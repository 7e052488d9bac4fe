#include "TotalsWindow.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "errorbox/Application.h"
#include "platform/FilePath.h"
#include "journal/JournalFile.h"
#include "journal/MeasurementsExport.h"

namespace {

QString text(std::string_view bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

QString duration(std::int64_t seconds) { return QString::fromStdString(journal::hoursMinutesSeconds(seconds)); }

// A table whose rows keep their own order and are shown in any other: sorting moves row
// numbers, never the rows, and takes a fraction of a second on hundreds of thousands.
class SortableRows : public QAbstractTableModel {
public:
    SortableRows(QStringList headers, QObject* parent) : QAbstractTableModel(parent), headers_(std::move(headers)) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(order_.size()); }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(headers_.size()); }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < headers_.size()) {
            return headers_[section];
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) {
            return {};
        }
        if (role == Qt::DisplayRole) {
            return cell(order_[static_cast<std::size_t>(index.row())], index.column());
        }
        if (role == Qt::TextAlignmentRole && index.column() > 0) {
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    }

    void sort(int column, Qt::SortOrder order) override {
        if (column < 0 || column >= headers_.size()) {
            return;
        }
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<std::size_t> rowsBefore;
        for (const QModelIndex& index : before) {
            rowsBefore.push_back(order_[static_cast<std::size_t>(index.row())]);
        }
        // Stable, and equal keys in the journal's order either way.
        std::iota(order_.begin(), order_.end(), std::size_t{0});
        std::stable_sort(order_.begin(), order_.end(), [this, column, order](std::size_t a, std::size_t b) {
            return order == Qt::AscendingOrder ? less(a, b, column) : less(b, a, column);
        });
        std::vector<std::size_t> whereIs(order_.size());
        for (std::size_t shown = 0; shown < order_.size(); ++shown) {
            whereIs[order_[shown]] = shown;
        }
        QModelIndexList after;
        for (std::size_t i = 0; i < rowsBefore.size(); ++i) {
            after.push_back(index(static_cast<int>(whereIs[rowsBefore[i]]), before[static_cast<int>(i)].column()));
        }
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // The row of the underlying list shown at `viewRow`.
    std::size_t rowAt(int viewRow) const { return order_[static_cast<std::size_t>(viewRow)]; }

    // Shows `rows` rows, in their own order.
    void reset(std::size_t rows) {
        beginResetModel();
        order_.resize(rows);
        std::iota(order_.begin(), order_.end(), std::size_t{0});
        endResetModel();
    }

protected:
    virtual QVariant cell(std::size_t row, int column) const = 0;
    virtual bool less(std::size_t a, std::size_t b, int column) const = 0;

private:
    QStringList headers_;
    std::vector<std::size_t> order_;
};

} // namespace

class TotalsModel final : public SortableRows {
public:
    explicit TotalsModel(QObject* parent)
        : SortableRows({QStringLiteral("Процедура"), QStringLiteral("Измерений"), QStringLiteral("Всего"),
                        QStringLiteral("Среднее"), QStringLiteral("Кратчайшее"), QStringLiteral("Самое долгое")},
                       parent) {}

    void show(const std::vector<journal::ProcedureTotals>& totals) {
        totals_ = &totals;
        reset(totals.size());
    }

    const journal::ProcedureTotals& at(std::size_t row) const { return (*totals_)[row]; }

protected:
    QVariant cell(std::size_t row, int column) const override {
        const journal::ProcedureTotals& t = at(row);
        switch (column) {
        case 0: return text(t.name);
        case 1: return QLocale().toString(static_cast<qulonglong>(t.count));
        case 2: return duration(t.total);
        case 3: return duration(t.mean);
        case 4: return duration(t.shortest);
        default: return duration(t.longest);
        }
    }

    bool less(std::size_t a, std::size_t b, int column) const override {
        const journal::ProcedureTotals& x = at(a);
        const journal::ProcedureTotals& y = at(b);
        switch (column) {
        case 0: return x.name < y.name;
        case 1: return x.count < y.count;
        case 2: return x.total < y.total;
        case 3: return x.mean < y.mean;
        case 4: return x.shortest < y.shortest;
        default: return x.longest < y.longest;
        }
    }

private:
    const std::vector<journal::ProcedureTotals>* totals_ = nullptr;
};

class MeasurementsModel final : public SortableRows {
public:
    explicit MeasurementsModel(QObject* parent)
        : SortableRows({QStringLiteral("Процедура"), QStringLiteral("Начало"), QStringLiteral("Конец"),
                        QStringLiteral("Длительность")},
                       parent) {}

    void show(const std::vector<journal::Measurement>& measurements) {
        measurements_ = &measurements;
        reset(measurements.size());
    }

    const journal::Measurement& at(std::size_t row) const { return (*measurements_)[row]; }

protected:
    QVariant cell(std::size_t row, int column) const override {
        const journal::Measurement& m = at(row);
        switch (column) {
        case 0: return text(m.name);
        case 1: return text(m.start);
        case 2: return m.finished() ? text(m.end) : QStringLiteral("не закончено");
        default: return m.finished() ? duration(*m.seconds) : QString();
        }
    }

    // Starts and ends are texts in whatever regional settings they were written with: the
    // journal's order is their time order. Unfinished measurements come after all durations.
    bool less(std::size_t a, std::size_t b, int column) const override {
        const journal::Measurement& x = at(a);
        const journal::Measurement& y = at(b);
        switch (column) {
        case 0: return x.name < y.name;
        case 1: return x.line < y.line;
        case 2: return x.finished() != y.finished() ? x.finished() : x.lastLine < y.lastLine;
        default:
            return x.finished() != y.finished() ? x.finished() : x.finished() && *x.seconds < *y.seconds;
        }
    }

private:
    const std::vector<journal::Measurement>* measurements_ = nullptr;
};

namespace {

QTableView* makeTable(QAbstractItemModel* model, const QString& name, QWidget* parent) {
    auto* table = new QTableView(parent);
    table->setModel(model);
    table->setAccessibleName(name);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTabKeyNavigation(false); // Tab moves on, as everywhere else in the program
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // Rows of one height need no measuring, which hundreds of thousands of rows would take.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setSortingEnabled(true);
    // Shown in the journal's order until the user picks a column.
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    return table;
}

// A table under its label, whose mnemonic takes the keyboard to it, as one part of `splitter`.
QTableView* addLabelledTable(QSplitter* splitter, const QString& label, QAbstractItemModel* model, const QString& name) {
    auto* part = new QWidget(splitter);
    auto* layout = new QVBoxLayout(part);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(label, part);
    QTableView* table = makeTable(model, name, part);
    title->setBuddy(table);
    layout->addWidget(title);
    layout->addWidget(table);
    splitter->addWidget(part);
    return table;
}

template <class Model> std::vector<std::size_t> rowsShown(const QTableView& table, const Model& model, bool selectedOnly) {
    std::vector<std::size_t> rows;
    if (selectedOnly) {
        QModelIndexList selected = table.selectionModel()->selectedRows();
        std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        for (const QModelIndex& index : selected) {
            rows.push_back(model.rowAt(index.row()));
        }
    } else {
        for (int row = 0; row < model.rowCount({}); ++row) {
            rows.push_back(model.rowAt(row));
        }
    }
    return rows;
}

} // namespace

TTotalsWindow::TTotalsWindow(std::function<std::string()> journalText, QWidget* parent)
    : QDialog(parent), journalText_(std::move(journalText)) {
    setWindowTitle(QStringLiteral("Итоги"));
    setAccessibleName(QStringLiteral("Итоги измерений журнала"));
    auto* layout = new QVBoxLayout(this);

    totalsModel_ = new TotalsModel(this);
    measurementsModel_ = new MeasurementsModel(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    TotalsTable = addLabelledTable(splitter, QStringLiteral("&Процедуры"), totalsModel_, QStringLiteral("Итоги по процедурам"));
    MeasurementsTable = addLabelledTable(splitter, QStringLiteral("&Измерения"), measurementsModel_, QStringLiteral("Измерения"));
    // The measurements' columns from their headers and first rows: measuring every row of a
    // long journal would take seconds.
    MeasurementsTable->horizontalHeader()->setResizeContentsPrecision(100);
    layout->addWidget(splitter, 1);

    Summary = new QLabel(this);
    Summary->setWordWrap(true);
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Summary->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(Summary);

    auto* buttons = new QDialogButtonBox(this);
    RefreshButton = buttons->addButton(QStringLiteral("Обновить"), QDialogButtonBox::ActionRole);
    CopyButton = buttons->addButton(QStringLiteral("Копировать"), QDialogButtonBox::ActionRole);
    SaveButton = buttons->addButton(QStringLiteral("Сохранить CSV…"), QDialogButtonBox::ActionRole);
    CloseButton = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    bindReportingErrors(RefreshButton, &QPushButton::clicked, this, &TTotalsWindow::refresh);
    bindReportingErrors(CopyButton, &QPushButton::clicked, this, &TTotalsWindow::copyRows);
    bindReportingErrors(SaveButton, &QPushButton::clicked, this, &TTotalsWindow::askAndSaveCsv);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter in a table is no command here; "Закрыть" is Escape.
    for (QPushButton* button : {RefreshButton, CopyButton, SaveButton, CloseButton}) {
        button->setAutoDefault(false);
    }
    // Ctrl+C copies rows from the table that has the keyboard, not the one cell a table copies.
    TotalsTable->installEventFilter(this);
    MeasurementsTable->installEventFilter(this);
    lastTable_ = TotalsTable;
    followsFocus_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == TotalsTable || now == MeasurementsTable) {
            lastTable_ = static_cast<QTableView*>(now);
        }
    });

    resize(720, 520);
    refresh();
    TotalsTable->resizeColumnsToContents();
    MeasurementsTable->resizeColumnsToContents();
    TotalsTable->setFocus();
}

TTotalsWindow::~TTotalsWindow() { disconnect(followsFocus_); }

bool TTotalsWindow::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == TotalsTable || watched == MeasurementsTable) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        lastTable_ = static_cast<QTableView*>(watched);
        runReportingErrors([this] { copyRows(); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TTotalsWindow::refresh() {
    // The models point into what is replaced here: they let go first.
    static const std::vector<journal::ProcedureTotals> noTotals;
    static const std::vector<journal::Measurement> noMeasurements;
    totalsModel_->show(noTotals);
    measurementsModel_->show(noMeasurements);

    bytes_ = journalText_();
    read_ = journal::readMeasurements(bytes_);
    totals_ = journal::totalsOf(read_.measurements);

    totalsModel_->show(totals_);
    measurementsModel_->show(read_.measurements);
    // Sorted as the user left each table, if at all; the columns keep the widths they have.
    for (QTableView* table : {TotalsTable, MeasurementsTable}) {
        const QHeaderView* header = table->horizontalHeader();
        table->model()->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    }
    showSummary();
}

void TTotalsWindow::showSummary() {
    const std::size_t unfinished = static_cast<std::size_t>(std::count_if(
        read_.measurements.begin(), read_.measurements.end(), [](const journal::Measurement& m) { return !m.finished(); }));
    const QLocale locale;
    QString summary = QStringLiteral("Процедур: %1. Измерений: %2, из них не закончено: %3.")
                          .arg(locale.toString(static_cast<qulonglong>(totals_.size())),
                               locale.toString(static_cast<qulonglong>(read_.measurements.size())),
                               locale.toString(static_cast<qulonglong>(unfinished)));
    if (!read_.unreadable.empty()) {
        constexpr std::size_t kLinesNamed = 10;
        QStringList lines;
        for (std::size_t i = 0; i < std::min(kLinesNamed, read_.unreadable.size()); ++i) {
            lines << locale.toString(static_cast<qulonglong>(read_.unreadable[i].line));
        }
        summary += QStringLiteral(" Не прочитано (исправлено вручную?): %1, строки %2%3.")
                       .arg(locale.toString(static_cast<qulonglong>(read_.unreadable.size())), lines.join(QStringLiteral(", ")),
                            read_.unreadable.size() > kLinesNamed ? QStringLiteral(" …") : QString());
    }
    Summary->setText(summary);
}

std::vector<journal::ProcedureTotals> TTotalsWindow::totalsInViewOrder(bool selectedOnly) const {
    std::vector<journal::ProcedureTotals> rows;
    for (std::size_t row : rowsShown(*TotalsTable, *totalsModel_, selectedOnly)) {
        rows.push_back(totals_[row]);
    }
    return rows;
}

std::vector<journal::Measurement> TTotalsWindow::measurementsInViewOrder(bool selectedOnly) const {
    std::vector<journal::Measurement> rows;
    for (std::size_t row : rowsShown(*MeasurementsTable, *measurementsModel_, selectedOnly)) {
        rows.push_back(read_.measurements[row]);
    }
    return rows;
}

std::string TTotalsWindow::copiedText() const {
    if (lastTable_->selectionModel()->hasSelection()) {
        return lastTable_ == MeasurementsTable ? journal::measurementsTabSeparated(measurementsInViewOrder(true))
                                               : journal::totalsTabSeparated(totalsInViewOrder(true));
    }
    return journal::totalsTabSeparated(totalsInViewOrder(false));
}

void TTotalsWindow::copyRows() {
    const std::string copied = copiedText();
    QGuiApplication::clipboard()->setText(text(copied));
}

char TTotalsWindow::csvSeparator() { return QLocale::system().decimalPoint() == QStringLiteral(",") ? ';' : ','; }

void TTotalsWindow::saveCsv(const QString& path) const {
    // A save dialog lets anything be replaced after a question; never the journal itself, which
    // is nowhere else.
    std::error_code unknown;
    if (std::filesystem::equivalent(toFilePath(path), journal::kJournalFileName, unknown)) {
        throw std::runtime_error("The totals were not saved: \"" + QDir::toNativeSeparators(path).toStdString() +
                                 "\" is the journal. Choose another file name.");
    }
    const std::string csv = journal::measurementsCsv(totalsInViewOrder(false), measurementsInViewOrder(false), csvSeparator());
    journal::writeFileAtomically(toFilePath(path), csv, QDir::toNativeSeparators(path).toStdString());
}

void TTotalsWindow::askAndSaveCsv() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить итоги"),
                                                      QDir::current().filePath(QStringLiteral("итоги.csv")),
                                                      QStringLiteral("CSV (*.csv)"));
    if (!path.isEmpty()) {
        saveCsv(path);
    }
}
