#include "TotalsWindow.h"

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
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "MeasuredJournal.h"
#include "MeasurementsModel.h"
#include "ProcedureTotalsModel.h"
#include "errorbox/Application.h"
#include "platform/FilePath.h"
#include "journal/JournalFile.h"
#include "journal/MeasurementsExport.h"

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

    totalsModel_ = new ProcedureTotalsModel(this);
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
    const std::shared_ptr<const MeasuredJournal> measured = readMeasuredJournal(journalText_());
    // Each table sorted as the user left it, if at all; the columns keep the widths they have.
    totalsModel_->show(totalsRows(measured));
    measurementsModel_->show(measurementRows(measured));
    showSummary(*measured);
}

void TTotalsWindow::showSummary(const MeasuredJournal& measured) {
    const journal::JournalMeasurements& read = measured.read;
    const std::size_t unfinished = static_cast<std::size_t>(std::count_if(
        read.measurements.begin(), read.measurements.end(), [](const journal::Measurement& m) { return !m.finished(); }));
    const QLocale locale;
    QString summary = QStringLiteral("Процедур: %1. Измерений: %2, из них не закончено: %3.")
                          .arg(locale.toString(static_cast<qulonglong>(measured.totals.size())),
                               locale.toString(static_cast<qulonglong>(read.measurements.size())),
                               locale.toString(static_cast<qulonglong>(unfinished)));
    if (!read.unreadable.empty()) {
        constexpr std::size_t kLinesNamed = 10;
        QStringList lines;
        for (std::size_t i = 0; i < std::min(kLinesNamed, read.unreadable.size()); ++i) {
            lines << locale.toString(static_cast<qulonglong>(read.unreadable[i].line));
        }
        summary += QStringLiteral(" Не прочитано (исправлено вручную?): %1, строки %2%3.")
                       .arg(locale.toString(static_cast<qulonglong>(read.unreadable.size())), lines.join(QStringLiteral(", ")),
                            read.unreadable.size() > kLinesNamed ? QStringLiteral(" …") : QString());
    }
    Summary->setText(summary);
}

std::vector<journal::ProcedureTotals> TTotalsWindow::totalsInViewOrder(bool selectedOnly) const {
    std::vector<journal::ProcedureTotals> rows;
    for (std::size_t row : rowsShown(*TotalsTable, *totalsModel_, selectedOnly)) {
        rows.push_back(totalsModel_->at(row));
    }
    return rows;
}

std::vector<journal::Measurement> TTotalsWindow::measurementsInViewOrder(bool selectedOnly) const {
    std::vector<journal::Measurement> rows;
    for (std::size_t row : rowsShown(*MeasurementsTable, *measurementsModel_, selectedOnly)) {
        rows.push_back(measurementsModel_->at(row));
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
    QGuiApplication::clipboard()->setText(QString::fromStdString(copied));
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
