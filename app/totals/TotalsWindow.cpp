/*
 * Shows a journal's measurements in three linked tables, narrowed by a period, a search text and
 * the days selected, and copies or saves what is shown. Data runs one way: refresh() reads the
 * journal, applyPeriod() cuts that reading to the period and the search and fills the days, and
 * showPart() fills the other two tables and the summary. Each step keeps its result in a member
 * the next one reads, so nothing may be applied before the first refresh(). Copying, CSV and PDF
 * take their rows back from the tables, in the order the user sorted them.
 */
#include "TotalsWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "DayTotalsModel.h"
#include "MeasuredJournal.h"
#include "MeasurementsModel.h"
#include "TotalsReport.h"
#include "controls/WaitCursor.h"
#include "DateField.h"
#include "ProcedureTotalsModel.h"
#include "ReadableColours.h"
#include "ShareBarDelegate.h"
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
    // Several rows can be selected: copying takes them all, and the days narrow the window to all
    // those selected.
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setTabKeyNavigation(false); // Tab moves on, as everywhere else in the program
    table->setWordWrap(false);
    table->verticalHeader()->hide();
    // Rows of one height need no measuring, which hundreds of thousands of rows would take.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A first height only. The constructor sets it again once the window is polished, as a style
    // sheet may change the font.
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    // Each column as wide as what it shows; room to spare stays empty rather than widening
    // one column of times beyond reading.
    table->horizontalHeader()->setStretchLastSection(false);
    table->setItemDelegate(new ReadableTextDelegate(table));
    // Enabling sorting sorts at once by the column the header's indicator names, which is why the
    // indicator is cleared below.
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
    // The label has to stay the first item: the constructor takes the title's height from item 0
    // of this layout.
    layout->addWidget(title);
    layout->addWidget(table);
    splitter->addWidget(part);
    return table;
}

// Turns the rows of the view into positions in the model's data through rowAt(), in the order the
// view shows them. The tables hold these models directly, with no proxy between, so a view row is
// a model row.
template <class Model> std::vector<std::size_t> rowsShown(const QTableView& table, const Model& model, bool selectedOnly) {
    std::vector<std::size_t> rows;
    if (selectedOnly) {
        QModelIndexList selected = table.selectionModel()->selectedRows();
        // The selection lists rows by how they were selected, not from top to bottom.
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

// There is no default case, so a compiler that warns of unhandled enumerators points here when a
// period is added. The return after the switch serves a value outside the enumeration.
QString periodName(journal::Period period) {
    switch (period) {
    case journal::Period::Everything: return QStringLiteral("Все записи");
    case journal::Period::Today: return QStringLiteral("Сегодня");
    case journal::Period::Yesterday: return QStringLiteral("Вчера");
    case journal::Period::ThisWeek: return QStringLiteral("Эта неделя");
    case journal::Period::LastWeek: return QStringLiteral("Прошлая неделя");
    case journal::Period::ThisMonth: return QStringLiteral("Этот месяц");
    case journal::Period::LastMonth: return QStringLiteral("Прошлый месяц");
    case journal::Period::ThisYear: return QStringLiteral("Этот год");
    case journal::Period::Dates: return QStringLiteral("Даты…");
    }
    return {};
}

// The journal's functions count in day numbers and the date fields hold QDate. This and dayOf() go
// between the two.
QDate qDateOf(std::int32_t day) {
    const journal::LocalDate date = journal::dateOfDayNumber(day);
    return {date.year, static_cast<int>(date.month), static_cast<int>(date.day)};
}

// Expects a valid date, since an invalid QDate gives 0 for year, month and day.
std::int32_t dayOf(QDate date) {
    return journal::dayNumber({date.year(), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())});
}

// Used in file names: year first, so that names sort by date, and without a slash, which would
// split the path.
QString isoDate(std::int32_t day) { return qDateOf(day).toString(Qt::ISODate); }

// Twelve lines give the first ten and an ellipsis, exactly ten give no ellipsis, and none gives an
// empty text.
QString listOfLines(const std::vector<std::size_t>& lines) {
    constexpr std::size_t kLinesNamed = 10;
    const QLocale locale;
    QStringList named;
    for (std::size_t i = 0; i < std::min(kLinesNamed, lines.size()); ++i) {
        named << locale.toString(static_cast<qulonglong>(lines[i]));
    }
    return named.join(QStringLiteral(", ")) + (lines.size() > kLinesNamed ? QStringLiteral(" …") : QString());
}

} // namespace

// Builds the widgets, connects them, reads the journal and sizes the window, in that order:
// refresh() needs the widgets and models in place, and the column widths need the rows it brings.
// Both functions passed in are kept and called again later, the text at each refresh, the
// recorder's state each time the running measurement is shown.
TTotalsWindow::TTotalsWindow(std::function<std::string()> journalText, std::function<journal::RecorderState()> running,
                             const journal::Clock& clock, journal::RegionalSettings settings, QWidget* parent)
    : QDialog(parent), journalText_(std::move(journalText)), running_(std::move(running)), clock_(clock),
      settings_(std::move(settings)), rangeSettings_(settings_) {
    // The range may span centuries that two digits cannot tell apart.
    rangeSettings_.shortDatePattern = journal::withFullYears(settings_.shortDatePattern);
    // Made before the first refresh(), as showRunning() starts or stops it.
    runningTick_ = new QTimer(this);
    runningTick_->setInterval(1000);
    connect(runningTick_, &QTimer::timeout, this, &TTotalsWindow::showRunning);
    setWindowTitle(QStringLiteral("Итоги"));
    setAccessibleName(QStringLiteral("Итоги измерений журнала"));
    auto* layout = new QVBoxLayout(this);

    auto* periodRow = new QHBoxLayout();
    auto* periodLabel = new QLabel(QStringLiteral("П&ериод:"), this);
    PeriodBox = new QComboBox(this);
    // The items must stand in the order of kPeriods, because period() and showPeriod() translate
    // between the two by index alone.
    for (journal::Period period : kPeriods) {
        PeriodBox->addItem(periodName(period));
    }
    PeriodBox->setAccessibleName(QStringLiteral("Период"));
    periodLabel->setBuddy(PeriodBox);
    FromDate = new DateField(QStringLiteral("Период с"), this);
    ToDate = new DateField(QStringLiteral("Период по"), this);
    auto* fromLabel = new QLabel(QStringLiteral("&с"), this);
    auto* toLabel = new QLabel(QStringLiteral("п&о"), this);
    fromLabel->setBuddy(FromDate);
    toLabel->setBuddy(ToDate);
    PeriodDates = new QLabel(this);
    PeriodDates->setTextInteractionFlags(Qt::TextSelectableByMouse);
    periodRow->addWidget(periodLabel);
    periodRow->addWidget(PeriodBox);
    periodRow->addSpacing(8);
    for (QWidget* w : std::initializer_list<QWidget*>{fromLabel, FromDate, toLabel, ToDate}) {
        periodRow->addWidget(w);
    }
    periodRow->addSpacing(8);
    periodRow->addWidget(PeriodDates, 1);
    layout->addLayout(periodRow);
    // The dates are asked for only when the period is theirs.
    const auto showDateFields = [fromLabel, toLabel, this](bool shown) {
        for (QWidget* w : std::initializer_list<QWidget*>{fromLabel, FromDate, toLabel, ToDate}) {
            w->setVisible(shown);
        }
    };
    showDateFields(false);

    auto* findRow = new QHBoxLayout();
    auto* findLabel = new QLabel(QStringLiteral("&Найти:"), this);
    FindField = new QLineEdit(this);
    FindField->setAccessibleName(QStringLiteral("Найти в названиях и заметках"));
    FindField->setPlaceholderText(QStringLiteral("название или слово из заметки"));
    FindField->setClearButtonEnabled(true);
    FindField->installEventFilter(this);
    findLabel->setBuddy(FindField);
    findRow->addWidget(findLabel);
    findRow->addWidget(FindField, 1);
    layout->addLayout(findRow);

    totalsModel_ = new ProcedureTotalsModel(this);
    daysModel_ = new DayTotalsModel(settings_, this);
    measurementsModel_ = new MeasurementsModel(this);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    TotalsTable = addLabelledTable(splitter, QStringLiteral("&Процедуры"), totalsModel_, QStringLiteral("Итоги по процедурам"));
    // The days beside the measurements they narrow.
    auto* lower = new QSplitter(Qt::Horizontal, splitter);
    DaysTable = addLabelledTable(lower, QStringLiteral("По &дням"), daysModel_, QStringLiteral("Итоги по дням"));
    // For this column the delegate replaces the one makeTable() set for the whole table.
    DaysTable->setItemDelegateForColumn(DayTotalsModel::kTotalColumn,
                                        new ShareBarDelegate(DayTotalsModel::kShareOfLongestRole, DaysTable));
    MeasurementsTable = addLabelledTable(lower, QStringLiteral("&Измерения"), measurementsModel_, QStringLiteral("Измерения"));
    splitter->addWidget(lower);
    // The measurements' columns from their headers and first rows: measuring every row of a
    // long journal would take seconds.
    MeasurementsTable->horizontalHeader()->setResizeContentsPrecision(100);
    layout->addWidget(splitter, 1);

    Summary = new QLabel(this);
    Summary->setWordWrap(true);
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Set after the interaction flags, because setTextInteractionFlags() picks a focus policy of
    // its own.
    Summary->setFocusPolicy(Qt::TabFocus);
    layout->addWidget(Summary);

    auto* buttons = new QDialogButtonBox(this);
    RefreshButton = buttons->addButton(QStringLiteral("Обновить"), QDialogButtonBox::ActionRole);
    CopyButton = buttons->addButton(QStringLiteral("Копировать"), QDialogButtonBox::ActionRole);
    SaveButton = buttons->addButton(QStringLiteral("Сохранить CSV…"), QDialogButtonBox::ActionRole);
    ReportButton = buttons->addButton(QStringLiteral("Сохранить PDF…"), QDialogButtonBox::ActionRole);
    CloseButton = buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    // These slots may throw, as refuseTheJournal() does, and Qt does not support an exception
    // leaving a slot. That is why they are bound through this helper rather than by a plain
    // connect().
    bindReportingErrors(RefreshButton, &QPushButton::clicked, this, &TTotalsWindow::refresh);
    bindReportingErrors(CopyButton, &QPushButton::clicked, this, &TTotalsWindow::copyRows);
    bindReportingErrors(SaveButton, &QPushButton::clicked, this, &TTotalsWindow::askAndSaveCsv);
    // What this window shows is what it saves: the keys every editor saves with.
    auto* save = new QShortcut(QKeySequence::Save, this);
    bindReportingErrors(save, &QShortcut::activated, this, &TTotalsWindow::askAndSaveCsv);
    SaveButton->setToolTip(save->key().toString(QKeySequence::NativeText));
    // A report is what one prints: the keys of printing.
    bindReportingErrors(ReportButton, &QPushButton::clicked, this, &TTotalsWindow::askAndSaveReport);
    auto* print = new QShortcut(QKeySequence::Print, this);
    bindReportingErrors(print, &QShortcut::activated, this, &TTotalsWindow::askAndSaveReport);
    ReportButton->setToolTip(print->key().toString(QKeySequence::NativeText));
    // "Закрыть" has the reject role, so its click arrives here and needs no connection of its own.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter in a table is no command here; "Закрыть" is Escape.
    for (QPushButton* button : {RefreshButton, CopyButton, SaveButton, ReportButton, CloseButton}) {
        button->setAutoDefault(false);
    }
    // Ctrl+C copies rows from the table that has the keyboard, not the one cell a table copies.
    for (QTableView* table : {TotalsTable, DaysTable, MeasurementsTable}) {
        table->installEventFilter(this);
    }
    // Pressing the copy button can take the focus from the table, so the last table to have it is
    // remembered. It starts as the procedures, as copiedText() uses the pointer without a check.
    lastTable_ = TotalsTable;
    followsFocus_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == TotalsTable || now == DaysTable || now == MeasurementsTable) {
            lastTable_ = static_cast<QTableView*>(now);
        }
    });

    // The dates are set before their signals are connected, so that nothing calls applyPeriod()
    // while measured_ is still empty.
    const QDate today = qDateOf(this->today());
    FromDate->setDate(today);
    ToDate->setDate(today);
    connect(PeriodBox, &QComboBox::currentIndexChanged, this, [this, showDateFields](int) {
        showDateFields(period() == journal::Period::Dates);
        // Dates to choose start as those of the period shown until now.
        if (period() == journal::Period::Dates && periodDays_) {
            // The period already counts as "Даты…" here, so each setDate() would apply the period
            // by itself, the first time with one new date and one old. Blocked, the two change
            // together and the call below applies them once.
            const QSignalBlocker quietFrom(FromDate);
            const QSignalBlocker quietTo(ToDate);
            FromDate->setDate(qDateOf(periodDays_->first));
            ToDate->setDate(qDateOf(periodDays_->last));
        }
        runReportingErrors([this] { applyPeriod(); });
    });
    for (QDateEdit* edit : {FromDate, ToDate}) {
        connect(edit, &QDateEdit::dateChanged, this, [this] {
            // While another period is chosen the fields are hidden and do not count. applyPeriod()
            // reads them again once the period is theirs.
            if (period() == journal::Period::Dates) {
                runReportingErrors([this] { applyPeriod(); });
            }
        });
    }
    // The selection model came with the model set in makeTable(). A later setModel() would bring a
    // new one and leave this connection on the old.
    connect(DaysTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { runReportingErrors([this] { narrowToSelectedDays(); }); });
    // Each keystroke filters the reading already in memory; the journal itself is not read again.
    connect(FindField, &QLineEdit::textChanged, this, [this] { runReportingErrors([this] { applyPeriod(); }); });

    // Called without the error wrapper, so a failure to read the journal leaves the constructor as
    // an exception for whoever opens the window.
    refresh();
    // Sized in the fonts and style the window will be shown in, a style sheet's included.
    ensurePolished();
    for (QTableView* table : {TotalsTable, DaysTable, MeasurementsTable}) {
        table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
        table->resizeColumnsToContents();
    }
    // Every column in sight at first, each table's scroll bar beside it; the days beside the
    // measurements, a few rows of each.
    const auto wholeWidth = [](const QTableView* table) {
        // Room for the vertical scroll bar is counted whether or not it shows, so that its coming
        // does not hide part of the last column.
        int width = 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width();
        for (int column = 0; column < table->model()->columnCount(); ++column) {
            width += table->columnWidth(column);
        }
        return width;
    };
    // With bounds of 4 and 8, two rows get the height of four and twenty rows the height of eight.
    // The frame, the header and a horizontal scroll bar come on top.
    const auto heightOfRows = [](const QTableView* table, int fewest, int most) {
        const int rows = std::clamp(table->model()->rowCount(), fewest, most);
        return 2 * table->frameWidth() + table->horizontalHeader()->sizeHint().height() +
               table->horizontalScrollBar()->sizeHint().height() + rows * table->verticalHeader()->defaultSectionSize();
    };
    const int daysWidth = wholeWidth(DaysTable);
    const int measurementsWidth = wholeWidth(MeasurementsTable);
    // The upper table and the lower pair share one width, so the wider of them decides. The pair
    // includes the handle between its halves.
    const int tablesWidth = std::max(wholeWidth(TotalsTable), daysWidth + lower->handleWidth() + measurementsWidth);
    const int totalsHeight = heightOfRows(TotalsTable, 4, 8);
    const int lowerHeight = std::max(heightOfRows(DaysTable, 8, 14), heightOfRows(MeasurementsTable, 8, 14));
    const int titleHeight = TotalsTable->parentWidget()->layout()->itemAt(0)->sizeHint().height() +
                            TotalsTable->parentWidget()->layout()->spacing();
    // Room the window gains or loses goes to the measurements.
    lower->setStretchFactor(0, 0);
    lower->setStretchFactor(1, 1);
    lower->setSizes({daysWidth, measurementsWidth});
    splitter->setSizes({titleHeight + totalsHeight, titleHeight + lowerHeight});
    const QMargins margins = layout->contentsMargins();
    // What the window needs besides the splitter: the rows above it, the summary, the buttons and
    // the spacing. The splitter's own height is then added from the table heights worked out
    // above.
    const QSize around = sizeHint() - splitter->sizeHint();
    resize(std::max(sizeHint().width(), tablesWidth + margins.left() + margins.right()),
           around.height() + splitter->handleWidth() + 2 * titleHeight + totalsHeight + lowerHeight);
    TotalsTable->setFocus();
}

// Left to itself the connection would last until the QObject destructor. Before that the child
// widgets are destroyed, and losing the focused one can emit focusChanged into a lambda that reads
// members of a window already gone.
TTotalsWindow::~TTotalsWindow() { disconnect(followsFocus_); }

bool TTotalsWindow::event(QEvent* event) {
    // A style sheet fixes each widget's palette as it polishes it, so that a new palette (a
    // theme changed while the window is open) would reach only some of them: polished again,
    // each takes the new one.
    if (event->type() == QEvent::ApplicationPaletteChange && !qApp->styleSheet().isEmpty()) {
        style()->polish(this);
        // findChildren() goes down through all levels, so the tables inside the nested splitters
        // are reached as well.
        for (QWidget* widget : findChildren<QWidget*>()) {
            widget->style()->polish(widget);
        }
        update();
    }
    return QDialog::event(event);
}

// Returning true keeps the key from the widget and from the dialog, which would close on Escape.
// Keys not handled here go on as usual.
bool TTotalsWindow::eventFilter(QObject* watched, QEvent* event) {
    // Escape in the find field takes its text away before it closes the window.
    if (watched == FindField && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // An empty field lets Escape through, so a second press closes the window. clear() emits
        // textChanged, which applies the period again without the search.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !FindField->text().isEmpty()) {
            FindField->clear();
            return true;
        }
    }
    auto* table = qobject_cast<QTableView*>(watched);
    if ((table == TotalsTable || table == DaysTable || table == MeasurementsTable) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            // Set here as well, so that copyRows() takes its rows from the table the key was
            // pressed in.
            lastTable_ = table;
            runReportingErrors([this] { copyRows(); });
            return true;
        }
        // Escape gives the whole period back before it closes the window.
        if (table == DaysTable && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
            DaysTable->selectionModel()->hasSelection()) {
            // Clearing fires the selection's signal, and narrowToSelectedDays() then runs with no
            // days.
            DaysTable->clearSelection();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::int32_t TTotalsWindow::today() const { return journal::dayNumber(clock_.now().date); }

journal::Period TTotalsWindow::period() const {
    // A combo box with nothing chosen has index -1, which counts here as the first period.
    const int index = std::max(0, PeriodBox->currentIndex());
    return kPeriods[static_cast<std::size_t>(index)];
}

std::optional<journal::DayRange> TTotalsWindow::periodDays() const { return periodDays_; }

// Changing the index sets off the handler that applies the period. Asking for the period already
// chosen emits nothing, so the window stays as it is.
void TTotalsWindow::showPeriod(journal::Period period) {
    const auto* at = std::find(std::begin(kPeriods), std::end(kPeriods), period);
    PeriodBox->setCurrentIndex(static_cast<int>(at - std::begin(kPeriods)));
}

void TTotalsWindow::refresh() {
    // Today as the settings would write it, for two-digit years.
    const journal::DateTimeReader dates(settings_, journal::dateOfDayNumber(today()));
    // Assigned only once the reading has succeeded: if it throws, measured_ keeps the earlier one
    // and the tables stay as they were.
    measured_ = readMeasuredJournal(journalText_(), dates);
    applyPeriod();
}

// Reads the journal again without losing the days selected. They are remembered by day number,
// since a new day or another order moves the rows.
void TTotalsWindow::follow() {
    std::vector<std::int32_t> selected;
    for (const QModelIndex& index : DaysTable->selectionModel()->selectedRows()) {
        selected.push_back(daysModel_->at(daysModel_->rowAt(index.row())).day);
    }
    refresh();
    // refresh() has shown the whole period, which is already right when no day was selected.
    if (selected.empty()) {
        return;
    }
    QItemSelection again;
    for (int row = 0; row < daysModel_->rowCount(); ++row) {
        if (std::find(selected.begin(), selected.end(), daysModel_->at(daysModel_->rowAt(row)).day) != selected.end()) {
            // Gathered into one selection and applied at once below, so the other tables are
            // narrowed in one go rather than day by day. A day no longer in the table is simply
            // not selected again.
            again.select(daysModel_->index(row, 0), daysModel_->index(row, daysModel_->columnCount() - 1));
        }
    }
    DaysTable->selectionModel()->select(again, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TTotalsWindow::applyPeriod() {
    // Today is asked of the clock each time, so in a window left open past midnight "Сегодня"
    // means the new day from the next time the period is applied. The two dates are passed
    // whatever the period.
    periodDays_ = journal::daysOf(period(), today(), settings_.firstDayOfWeek, {dayOf(FromDate->date()), dayOf(ToDate->date())});
    // The search is applied before the days are made, so days, procedures and measurements all
    // obey it.
    period_ = holding(partOf(measured_, periodDays_), FindField->text());
    // The days shown anew, each table sorted as the user left it; the selection of days goes
    // with them, and the period is shown whole.
    daysModel_->show(dayRows(period_));
    // Called here rather than left to the selection's signal: if no day was selected before,
    // clearing the selection would signal nothing and the other tables would stay old.
    showPart(period_);
}

// Narrows from period_, not from what is shown now, so that adding a day to the selection can
// bring rows back. The days table itself keeps all its rows.
void TTotalsWindow::narrowToSelectedDays() {
    std::vector<std::int32_t> days;
    for (const QModelIndex& index : DaysTable->selectionModel()->selectedRows()) {
        days.push_back(daysModel_->at(daysModel_->rowAt(index.row())).day);
    }
    // The view may be sorted by another column and the selection has an order of its own, so the
    // days are put in date order first.
    std::sort(days.begin(), days.end());
    showPart(narrowedTo(period_, days));
}

void TTotalsWindow::showPart(const std::shared_ptr<const JournalPart>& part) {
    // Set before the calls below, because showSummary() counts from shown_.
    shown_ = part;
    totalsModel_->show(totalsRows(part));
    measurementsModel_->show(measurementRows(part));
    showRunning();
    showSummary();
}

// Finds whether the recorder's present measurement is in the journal as read, and hands its line
// and seconds to the table. It looks at the last measurement of the whole reading, not of the part
// shown, so the answer does not depend on the period or search.
void TTotalsWindow::showRunning() {
    std::optional<std::size_t> line;
    const std::vector<journal::Measurement>& read = measured_->read.measurements;
    const journal::RecorderState state = running_();
    if (state && !read.empty() && !read.back().finished()) {
        const journal::Measurement& last = read.back();
        // An unfinished last entry is not enough, as it may be left from an earlier run. Both the
        // name and the start, written as the settings write it, must be those of the recorder.
        if (last.name == journal::procedureNameOf(*state) && last.start == journal::startStampOf(*state, settings_)) {
            line = last.line;
        }
    }
    measurementsModel_->showRunning(line, line ? journal::elapsed(state, clock_.now()).count() : 0);
    // start() on a timer already running would begin its second anew, so it is called only when
    // the timer is idle. Once nothing runs the ticks stop, until showPart() next finds a running
    // measurement.
    if (line && !runningTick_->isActive()) {
        runningTick_->start();
    } else if (!line) {
        runningTick_->stop();
    }
}

void TTotalsWindow::showSummary() {
    const journal::JournalMeasurements& read = measured_->read;
    const std::vector<journal::Measurement>& shown = shown_->measurements;
    // Counted in the part shown, so the figure follows the period, the search and the selected
    // days.
    const std::size_t unfinished = static_cast<std::size_t>(
        std::count_if(shown.begin(), shown.end(), [](const journal::Measurement& m) { return !m.finished(); }));
    const QLocale locale;
    const auto number = [&locale](std::size_t n) { return locale.toString(static_cast<qulonglong>(n)); };

    // The dates the period runs over; for the whole journal, those of its first and last
    // measurement read.
    std::optional<journal::DayRange> dates = periodDays_;
    // The test is on the part shown, the ends come from period_. Shown days are taken from the
    // period's, so if there is one, period_ has one too, and selecting days leaves the range as it
    // was. The first and last entries serve as its ends, so the days must be in date order.
    if (!dates && !shown_->days.empty()) {
        dates = journal::DayRange{period_->days.front().day, period_->days.back().day};
    }
    const auto dateText = [this](std::int32_t day) {
        return QString::fromStdString(journal::dateText(journal::dateOfDayNumber(day), rangeSettings_));
    };
    PeriodDates->setText(!dates ? QString()
                         : dates->first == dates->last
                             ? dateText(dates->first)
                             : QStringLiteral("%1 – %2").arg(dateText(dates->first), dateText(dates->last)));

    QString summary = QStringLiteral("Процедур: %1. Измерений: %2, из них не закончено: %3.")
                          .arg(number(shown_->totals.size()), number(shown.size()), number(unfinished));
    // Looked for in the whole reading, not in the part shown: a measurement without a readable
    // date fits no period, and would otherwise be missing from the window without a word.
    std::vector<std::size_t> undated;
    for (const journal::Measurement& m : read.measurements) {
        if (!m.startAt.read()) {
            undated.push_back(m.line);
        }
    }
    if (!undated.empty()) {
        summary += (periodDays_ ? QStringLiteral(" Дата не прочитана, в период не вошли: %1, строки %2.")
                                : QStringLiteral(" Дата не прочитана: %1, строки %2."))
                       .arg(number(undated.size()), listOfLines(undated));
    }
    // These blocks gave no measurement at all, so this sentence is the only trace of them here,
    // whatever the period.
    if (!read.unreadable.empty()) {
        std::vector<std::size_t> lines;
        for (const journal::UnreadableBlock& block : read.unreadable) {
            lines.push_back(block.line);
        }
        summary += QStringLiteral(" Не прочитано (исправлено вручную?): %1, строки %2.")
                       .arg(number(read.unreadable.size()), listOfLines(lines));
    }
    if (!FindField->text().isEmpty()) {
        summary += QStringLiteral(" ") + searchSaid();
    }
    Summary->setText(summary);
}

// Returns copies in the order the table is sorted. rowsShown() gives positions in the model's
// data, and those are what at() takes.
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

std::vector<journal::DayTotals> TTotalsWindow::daysInViewOrder(bool selectedOnly) const {
    std::vector<journal::DayTotals> rows;
    for (std::size_t row : rowsShown(*DaysTable, *daysModel_, selectedOnly)) {
        rows.push_back(daysModel_->at(row));
    }
    return rows;
}

// With rows selected in the last table used, only those are copied, as tab-separated text.
std::string TTotalsWindow::copiedText() const {
    if (lastTable_->selectionModel()->hasSelection()) {
        if (lastTable_ == DaysTable) {
            return journal::daysTabSeparated(daysInViewOrder(true), settings_);
        }
        return lastTable_ == MeasurementsTable ? journal::measurementsTabSeparated(measurementsInViewOrder(true))
                                               : journal::totalsTabSeparated(totalsInViewOrder(true));
    }
    if (lastTable_ == DaysTable) {
        return journal::daysTabSeparated(daysInViewOrder(false), settings_);
    }
    // With nothing selected, this serves both the procedures and the measurements: either way the
    // totals of all procedures shown are copied.
    return journal::totalsTabSeparated(totalsInViewOrder(false));
}

void TTotalsWindow::copyRows() {
    const std::string copied = copiedText();
    QGuiApplication::clipboard()->setText(QString::fromStdString(copied));
}

// Where the system writes decimals with a comma, as a Russian one does, the semicolon separates
// the fields; elsewhere the comma does. The system's locale is asked, not the program's default
// one.
char TTotalsWindow::csvSeparator() { return QLocale::system().decimalPoint() == QStringLiteral(",") ? ';' : ','; }

void TTotalsWindow::refuseTheJournal(const QString& path) {
    // A save dialog lets anything be replaced after a question; never the journal itself, which
    // is nowhere else.
    std::error_code unknown;
    // Compares the files, not their names, so another spelling of the path or a link to the
    // journal is recognised too. For a path that does not exist yet the call reports an error and
    // returns false, which lets a new file through, so the error code needs no look.
    if (std::filesystem::equivalent(toFilePath(path), journal::kJournalFileName, unknown)) {
        throw std::runtime_error("Итоги не сохранены: «" + QDir::toNativeSeparators(path).toStdString() +
                                 "» — это сам журнал, и он остался прежним. Выберите другое имя файла.");
    }
}

void TTotalsWindow::saveCsv(const QString& path) const {
    // Checked first, before any rows are gathered or anything is written.
    refuseTheJournal(path);
    // What the window shows: with days selected, the procedures and measurements are already
    // those of these days, and so are the days written.
    const bool daysSelected = DaysTable->selectionModel()->hasSelection();
    const std::string csv = journal::measurementsCsv(totalsInViewOrder(false), measurementsInViewOrder(false),
                                                     daysInViewOrder(daysSelected), settings_, csvSeparator());
    journal::writeFileAtomically(toFilePath(path), csv, QDir::toNativeSeparators(path).toStdString());
    // Set after the write, so that a save that throws leaves the remembered folder as it was.
    lastSaveFolder() = QFileInfo(path).absolutePath();
}

TotalsReport TTotalsWindow::report() const {
    TotalsReport report;
    const QString dates = PeriodDates->text();
    // The dates come from the label, so the report states the same range as the window. With an
    // empty label the period's name stands alone.
    report.period = dates.isEmpty() ? PeriodBox->currentText() : PeriodBox->currentText() + QStringLiteral(": ") + dates;
    const bool daysSelected = DaysTable->selectionModel()->hasSelection();
    if (daysSelected) {
        report.narrowed << QStringLiteral("Только выбранные дни: %1.")
                               .arg(DaysTable->selectionModel()->selectedRows().size());
    }
    if (!FindField->text().isEmpty()) {
        report.narrowed << searchSaid();
    }
    report.program = programName_;
    report.made = clock_.now();
    report.settings = settings_;
    report.totals = totalsInViewOrder(false);
    report.days = daysInViewOrder(daysSelected);
    report.measurements = measurementsInViewOrder(false);
    // Taken from the table rather than from the recorder, so the report gives the seconds the
    // window last showed.
    report.runningLine = measurementsModel_->runningLine();
    report.runningSeconds = measurementsModel_->runningSeconds();
    return report;
}

void TTotalsWindow::saveReport(const QString& path) const {
    refuseTheJournal(path);
    // The whole PDF is made in memory before writing begins, so a report that fails to render
    // leaves an existing file untouched.
    journal::writeFileAtomically(toFilePath(path), totalsReportPdf(report()), QDir::toNativeSeparators(path).toStdString());
    lastSaveFolder() = QFileInfo(path).absolutePath();
}

// Shared by the summary and the report, so that both describe the search in the same words.
QString TTotalsWindow::searchSaid() const {
    return QStringLiteral("Только измерения, в названии или заметке которых есть «%1».").arg(FindField->text());
}

QString& TTotalsWindow::lastSaveFolder() {
    // For this run only: the program keeps no settings of its own.
    static QString folder;
    return folder;
}

QString TTotalsWindow::saveDialogStart(const QString& extension) const {
    const QString& last = lastSaveFolder();
    // The remembered folder may have gone since, with a drive removed for instance; the dialog
    // then starts in the current one.
    const QDir folder = !last.isEmpty() && QFileInfo(last).isDir() ? QDir(last) : QDir::current();
    return folder.filePath(suggestedFileName(extension));
}

// Builds the name from the days it covers: the selected ones if there are any, otherwise those of
// the period.
QString TTotalsWindow::suggestedFileName(const QString& extension) const {
    std::vector<std::int32_t> selected;
    for (const QModelIndex& index : DaysTable->selectionModel()->selectedRows()) {
        selected.push_back(daysModel_->at(daysModel_->rowAt(index.row())).day);
    }
    std::sort(selected.begin(), selected.end());
    std::optional<journal::DayRange> days = periodDays_;
    // Days chosen here and there are told apart from all the days between them.
    QString some;
    if (!selected.empty()) {
        days = journal::DayRange{selected.front(), selected.back()};
        const auto count = static_cast<std::int32_t>(selected.size());
        // Days 10, 11 and 14 are three out of a span of five, so the name also gives their number.
        // Days 10, 11 and 12 fill their span, and the two ends say it all.
        if (count != selected.back() - selected.front() + 1) {
            some = QStringLiteral(", выбрано дней %1").arg(count);
        }
    }
    // A period without bounds has no dates to put in the name.
    if (!days) {
        return QStringLiteral("итоги.%1").arg(extension);
    }
    if (days->first == days->last) {
        return QStringLiteral("итоги %1.%2").arg(isoDate(days->first), extension);
    }
    // All four texts go into one arg() call, which replaces the markers in a single pass, so a
    // percent sign inside one of them is not taken for a marker.
    return QStringLiteral("итоги %1 - %2%3.%4").arg(isoDate(days->first), isoDate(days->last), some, extension);
}

void TTotalsWindow::askAndSaveCsv() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить итоги"), saveDialogStart(),
                                                      QStringLiteral("CSV (*.csv)"));
    // The path is empty when the dialog was cancelled, and then nothing is saved or remembered.
    if (!path.isEmpty()) {
        saveCsv(path);
    }
}

void TTotalsWindow::askAndSaveReport() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить отчёт"),
                                                      saveDialogStart(QStringLiteral("pdf")), QStringLiteral("PDF (*.pdf)"));
    if (!path.isEmpty()) {
        // Made only after the dialog has closed, and in force until the save returns or throws.
        const WaitCursor waiting;
        saveReport(path);
    }
}
