#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "MemoBytes.h"
#include "AppTestMain.h"
#include "TestSupport.h"
#include "memo/JournalMemo.h"
#include "Unit1.h"
#include "WindowTestSupport.h"
#include "totals/DateField.h"
#include "totals/DayTotalsModel.h"
#include "totals/MeasurementsModel.h"
#include "totals/ReadableColours.h"
#include "totals/TotalsWindow.h"
#include "journal/Recorder.h"

namespace {

// Nothing runs in a journal that only the totals show.
journal::RecorderState idle() { return {}; }

using windowtest::russianSettings;

std::string fileBytes(const char* name = "research.txt") { return testsupport::readFile(name); }

// A measurement as the recorder writes it, started at a whole minute.
struct Written {
    const char* name;
    int year;
    unsigned month, day, hour, minute;
    int seconds;
};

std::string journalOf(const std::vector<Written>& written, const journal::RegionalSettings& settings) {
    testsupport::FixedClock clock;
    journal::InMemoryJournal journal;
    for (const Written& w : written) {
        clock.set(w.year, w.month, w.day, w.hour, w.minute, 0);
        const journal::MeasurementStart measured = journal::measurementStarting(w.name, clock.now(), settings);
        journal::appendStart(journal, measured);
        clock.reading.instant += std::chrono::seconds(w.seconds);
        journal::appendEnd(journal, measured, clock.now(), settings);
    }
    return journal.text();
}

// The CSV's three parts: procedures, measurements, days; each a list of rows of cells.
std::vector<std::vector<QStringList>> csvParts(const std::string& csv) {
    QString text = QString::fromStdString(csv);
    text.remove(QChar(0xFEFF));
    const QChar separator(TTotalsWindow::csvSeparator());
    std::vector<std::vector<QStringList>> parts;
    for (const QString& part : text.split(QStringLiteral("\r\n\r\n"))) {
        std::vector<QStringList> rows;
        for (const QString& line : part.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            rows.push_back(line.split(separator));
        }
        parts.push_back(rows);
    }
    return parts;
}

QStringList firstCells(const std::vector<QStringList>& rows) {
    QStringList cells;
    for (std::size_t i = 1; i < rows.size(); ++i) { // past the header
        cells << rows[i].value(0);
    }
    return cells;
}

QPalette darkPalette() {
    QPalette dark;
    const QColor window(53, 53, 53), base(36, 36, 36), text(Qt::white), highlight(42, 130, 218);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, window);
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, window);
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::Highlight, highlight);
        dark.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    return dark;
}

// A theme whose selection, once the window has lost the focus, turns pale while its text stays
// white, as some desktop themes have it.
QPalette paleInactiveSelection() {
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(232, 232, 232));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Active, QPalette::HighlightedText, Qt::white);
    return palette;
}

// Gives the application its palette, style sheet and locale back, however a test ends.
class ApplicationLooks {
public:
    ApplicationLooks() : palette_(QApplication::palette()), styleSheet_(qApp->styleSheet()) {}
    ~ApplicationLooks() {
        qApp->setStyleSheet(styleSheet_);
        QApplication::setPalette(palette_);
        QLocale::setDefault(locale_);
    }

private:
    QPalette palette_;
    QString styleSheet_;
    QLocale locale_;
};

} // namespace

class TotalsWindowTest : public windowtest::WindowTestFixture {
    Q_OBJECT


    // "Итоги…" of `journal`, today being `year`-`month`-`day`.
    TTotalsWindow* totalsOf(const std::string& journal, int year, unsigned month, unsigned day) {
        memotest::show(form->session(), journal);
        window->clock.set(year, month, day, 18, 0, 0);
        clickMenu(form->MenuItem4);
        TTotalsWindow* totals = form->totalsWindow();
        if (!totals || !QTest::qWaitForWindowExposed(totals)) {
            qFatal("the totals window did not show");
        }
        return totals;
    }

    void selectDays(TTotalsWindow* totals, const QStringList& days) {
        totals->DaysTable->clearSelection();
        QAbstractItemModel* model = totals->DaysTable->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (days.contains(model->index(row, 0).data().toString())) {
                totals->DaysTable->selectionModel()->select(model->index(row, 0),
                                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
            }
        }
    }

private slots:
    void initTestCase() {
        // The colours are measured as the Fusion style paints them, on every platform.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }

    // The totals of measurements made with the button: counted per procedure by its exact
    // name, sortable, copied and saved as the user sees them, and read again on request.
    void totalsOfMeasurementsMadeWithTheButton() {
        const auto measure = [this](const QString& name, int startMinute, int seconds) {
            form->Edit1->setText(name);
            window->clock.set(2011, 3, 23, 9, startMinute, 0, 0);
            clickButton();
            window->clock.set(2011, 3, 23, 9 + seconds / 3600, startMinute + seconds % 3600 / 60, seconds % 60, 0);
            clickButton();
        };
        measure(QStringLiteral("Опыт 1"), 0, 90);
        measure(QStringLiteral("опыт 1"), 5, 3600);
        measure(QStringLiteral("Опыт 1"), 10, 30);
        journal::appendLine(form->session(), "заметка между измерениями");
        journal::appendLine(form->session(), "реактив \"Б\"; сменили");
        measure(QStringLiteral("Опыт 1 "), 20, 1);
        form->Edit1->setText(QStringLiteral("Опыт 2"));
        clickButton(); // still running

        clickMenu(form->MenuItem4);
        TTotalsWindow* totals = form->totalsWindow();
        QVERIFY(totals && totals->isVisible());
        QVERIFY(!totals->isModal());
        const auto row = [](QTableView* table, int r) {
            QStringList cells;
            for (int c = 0; c < table->model()->columnCount(); ++c) {
                cells << table->model()->index(r, c).data().toString();
            }
            return cells.join(u'|');
        };
        QCOMPARE(totals->TotalsTable->model()->rowCount(), 3);
        QCOMPARE(row(totals->TotalsTable, 0), QStringLiteral("Опыт 1|2|0:02:00|0:01:00|0:00:30|0:01:30"));
        QCOMPARE(row(totals->TotalsTable, 1), QStringLiteral("опыт 1|1|1:00:00|1:00:00|1:00:00|1:00:00"));
        QCOMPARE(row(totals->TotalsTable, 2), QStringLiteral("Опыт 1 |1|0:00:01|0:00:01|0:00:01|0:00:01"));
        QCOMPARE(totals->MeasurementsTable->model()->rowCount(), 5);
        QCOMPARE(row(totals->MeasurementsTable, 0), QStringLiteral("Опыт 1|23.03.2011 09:00:00|23.03.2011 09:01:30|0:01:30|"));
        QCOMPARE(row(totals->MeasurementsTable, 4), QStringLiteral("Опыт 2|23.03.2011 09:20:01|идёт|0:00:00|"));
        // The note under a measurement beside it: on one line in its cell, whole in its tooltip
        // and to a screen reader.
        const QModelIndex note = totals->MeasurementsTable->model()->index(2, MeasurementsModel::kNoteColumn);
        QCOMPARE(note.data().toString(), QStringLiteral("заметка между измерениями · реактив \"Б\"; сменили"));
        for (const int role : {int(Qt::ToolTipRole), int(Qt::AccessibleTextRole)}) {
            QCOMPARE(note.data(role).toString(), QStringLiteral("заметка между измерениями\nреактив \"Б\"; сменили"));
        }
        QVERIFY2(totals->Summary->text().contains(QStringLiteral("не закончено: 1")), qPrintable(totals->Summary->text()));

        // The longest total first, by a click on its column's header.
        QHeaderView* header = totals->TotalsTable->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, 5));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, 5));
        QCOMPARE(row(totals->TotalsTable, 0).section(u'|', 0, 0), QStringLiteral("опыт 1"));

        // Nothing selected: the whole table of procedures, as shown; the selected measurement
        // once its table was used.
        const QString totalsCopy = QStringLiteral("Процедура\tИзмерений\tВсего\tВсего, с");
        totals->copyRows();
        QVERIFY2(QGuiApplication::clipboard()->text().startsWith(totalsCopy), qPrintable(QGuiApplication::clipboard()->text()));
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("\r\nопыт 1\t1\t1:00:00\t3600\t")));
        totals->MeasurementsTable->setFocus();
        totals->MeasurementsTable->selectRow(1);
        QTest::keySequence(totals->MeasurementsTable, QKeySequence::Copy);
        const QStringList copied = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(copied.size(), 2);
        QVERIFY2(copied[1].startsWith(QStringLiteral("опыт 1\t23.03.2011 09:05:00\t23.03.2011 10:05:00\t1:00:00\t3600")), qPrintable(copied[1]));
        // A note goes with its measurement, one cell however many lines it has.
        totals->MeasurementsTable->selectRow(2);
        QTest::keySequence(totals->MeasurementsTable, QKeySequence::Copy);
        QVERIFY2(QGuiApplication::clipboard()->text().endsWith(
                     QStringLiteral("\t30\t\"заметка между измерениями\nреактив \"\"Б\"\"; сменили\"\r\n")),
                 qPrintable(QGuiApplication::clipboard()->text()));

        // Never over the journal, whatever the save dialog was told.
        form->MenuItem1->trigger();
        const std::string journalBytes = fileBytes();
        const QString overJournal = QDir::current().filePath(QStringLiteral("research.txt"));
        QString refused;
        try {
            totals->saveCsv(overJournal);
        } catch (const std::runtime_error& e) {
            refused = QString::fromUtf8(e.what());
        }
        QCOMPARE(refused, QStringLiteral("Итоги не сохранены: «%1» — это сам журнал, и он остался прежним. Выберите "
                                         "другое имя файла.")
                              .arg(QDir::toNativeSeparators(overJournal)));
        QCOMPARE(fileBytes(), journalBytes);
        totals->saveCsv(QStringLiteral("totals.csv"));
        const std::string csv = fileBytes("totals.csv");
        QVERIFY(csv.starts_with("\xEF\xBB\xBF\xD0\x9F")); // the mark, then "П"
        const std::string separator(1, TTotalsWindow::csvSeparator());
        QVERIFY(csv.find("\r\nопыт 1" + separator + "1" + separator + "1:00:00" + separator + "3600" + separator) != std::string::npos);

        // The journal as it is now, on request and on the command again, in the same window.
        window->clock.set(2011, 3, 23, 9, 21, 0, 0);
        clickButton(); // Stop
        QVERIFY(totals->MeasurementsTable->model()->index(4, 2).data().toString() != QStringLiteral("23.03.2011 09:21:00"));
        QTest::mouseClick(totals->RefreshButton, Qt::LeftButton);
        QCOMPARE(totals->MeasurementsTable->model()->index(4, 3).data().toString(), QStringLiteral("0:00:59"));
        QCOMPARE(totals->TotalsTable->model()->rowCount(), 4);
        memotest::show(form->session(), "");
        clickMenu(form->MenuItem4);
        QCOMPARE(form->totalsWindow(), totals);
        QCOMPARE(totals->TotalsTable->model()->rowCount(), 0);
        form->session().markSaved(); // the emptied journal asks nothing on closing

        // It goes with the main window: nothing is left open to keep the program running.
        QVERIFY(form->close());
        QVERIFY(!totals->isVisible());
    }

    // A journal the recorder wrote over many days, today from the clock: each period's totals
    // against a plain sum, days narrowing the tables, starts sorted by time, and the export.
    void totalsOfAPeriodDayByDay() {
        journal::InMemoryJournal journal(journalOf(
            {
                {"a", 2026, 11, 30, 10, 0, 600},  {"b", 2026, 12, 1, 10, 0, 1200}, {"c", 2026, 12, 7, 9, 0, 1800},
                {"d", 2026, 12, 13, 23, 30, 4200}, // over midnight, into this week's Monday
                {"e", 2026, 12, 14, 8, 0, 60},    {"f", 2026, 12, 15, 9, 0, 90},   {"f", 2026, 12, 15, 10, 0, 30},
                {"h", 2025, 12, 31, 12, 0, 45},
            },
            russianSettings()));
        // A date edited by hand into another form: never guessed, counted in the whole journal only.
        journal::appendLines(journal, {"руками начало: 2026-12-15 9:00:00", "            Конец: 2026-12-15 9:10:00",
                                       "            Всего веремни:  0:10:00"});
        memotest::show(form->session(), journal.text());
        window->clock.set(2026, 12, 15, 18, 0, 0); // a Tuesday

        clickMenu(form->MenuItem4);
        TTotalsWindow* totals = form->totalsWindow();
        QVERIFY(totals && QTest::qWaitForWindowExposed(totals));
        const auto seconds = [](const QString& hms) {
            const QStringList parts = hms.split(u':');
            return parts[0].toLongLong() * 3600 + parts[1].toLongLong() * 60 + parts[2].toLongLong();
        };
        const auto sumOf = [&](QTableView* table, int column) {
            qlonglong sum = 0;
            for (int r = 0; r < table->model()->rowCount(); ++r) {
                sum += seconds(table->model()->index(r, column).data().toString());
            }
            return sum;
        };
        const auto rows = [](QTableView* table) {
            QStringList lines;
            for (int r = 0; r < table->model()->rowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < table->model()->columnCount(); ++c) {
                    cells << table->model()->index(r, c).data().toString();
                }
                lines << cells.join(u'|');
            }
            return lines.join(u'\n');
        };

        struct Expected {
            journal::Period period;
            qlonglong total;    // the procedures'
            qlonglong dayTotal; // the days': dates not read are in no day
            int days;
        };
        const Expected expected[] = {
            {journal::Period::Everything, 8625, 8025, 7}, {journal::Period::Today, 120, 120, 1},
            {journal::Period::Yesterday, 60, 60, 1},      {journal::Period::ThisWeek, 180, 180, 2},
            {journal::Period::LastWeek, 6000, 6000, 2},   {journal::Period::ThisMonth, 7380, 7380, 5},
            {journal::Period::LastMonth, 600, 600, 1},    {journal::Period::ThisYear, 7980, 7980, 6},
        };
        for (const Expected& e : expected) {
            totals->showPeriod(e.period);
            const QString period = totals->PeriodBox->currentText();
            QCOMPARE(sumOf(totals->TotalsTable, 2), e.total);
            QCOMPARE(sumOf(totals->DaysTable, 2), e.dayTotal);
            QCOMPARE(totals->DaysTable->model()->rowCount(), e.days);
            QVERIFY2(totals->Summary->text().contains(e.period == journal::Period::Everything
                                                          ? QStringLiteral("Дата не прочитана: 1, строки 25.")
                                                          : QStringLiteral("в период не вошли: 1, строки 25.")),
                     qPrintable(period + ": " + totals->Summary->text()));
        }

        // From the keyboard: the third choice down is this week, whose days read at a glance.
        totals->showPeriod(journal::Period::Everything);
        totals->PeriodBox->setFocus();
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(totals->PeriodBox, Qt::Key_Down);
        }
        QCOMPARE(totals->period(), journal::Period::ThisWeek);
        QCOMPARE(totals->PeriodDates->text(), QStringLiteral("14.12.2026 – 20.12.2026"));
        QCOMPARE(rows(totals->DaysTable), QStringLiteral("14.12.2026|1|0:01:00|60\n15.12.2026|2|0:02:00|120"));
        QCOMPARE(totals->DaysTable->model()->index(1, 2).data(DayTotalsModel::kShareOfLongestRole).toDouble(), 1.0);
        QCOMPARE(totals->DaysTable->model()->index(0, 2).data(DayTotalsModel::kShareOfLongestRole).toDouble(), 0.5);
        QCOMPARE(totals->suggestedFileName(), QStringLiteral("итоги 2026-12-14 - 2026-12-20.csv"));

        // A day selected narrows the other tables to it; its row is what Ctrl+C copies there;
        // Escape gives the whole week back.
        totals->DaysTable->setFocus();
        totals->DaysTable->selectRow(1);
        QCOMPARE(rows(totals->TotalsTable), QStringLiteral("f|2|0:02:00|0:01:00|0:00:30|0:01:30"));
        QCOMPARE(totals->MeasurementsTable->model()->rowCount(), 2);
        QTest::keySequence(totals->DaysTable, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("День\tИзмерений\tВсего\tВсего, с\r\n15.12.2026\t2\t0:02:00\t120\r\n"));
        QTest::keyClick(totals->DaysTable, Qt::Key_Escape);
        QVERIFY(totals->isVisible());
        QCOMPARE(totals->MeasurementsTable->model()->rowCount(), 3);

        // The export holds the three tables of the period.
        totals->saveCsv(QStringLiteral("week.csv"));
        const std::string csv = fileBytes("week.csv");
        const std::string separator(1, TTotalsWindow::csvSeparator());
        const std::string secondsHeader = separator == "," ? "\"Всего, с\"" : "Всего, с";
        QVERIFY2(csv.ends_with("\r\n\r\nДень" + separator + "Измерений" + separator + "Всего" + separator + secondsHeader + "\r\n" +
                               "14.12.2026" + separator + "1" + separator + "0:01:00" + separator + "60\r\n" +
                               "15.12.2026" + separator + "2" + separator + "0:02:00" + separator + "120\r\n"),
                 csv.c_str());

        // Starts sort by time, either way, with the date that did not read after the rest.
        totals->showPeriod(journal::Period::Everything);
        QCOMPARE(totals->suggestedFileName(), QStringLiteral("итоги.csv"));
        const auto names = [totals] {
            QStringList shown;
            for (int r = 0; r < totals->MeasurementsTable->model()->rowCount(); ++r) {
                shown << totals->MeasurementsTable->model()->index(r, 0).data().toString();
            }
            return shown.join(QString());
        };
        totals->MeasurementsTable->sortByColumn(1, Qt::AscendingOrder);
        QCOMPARE(names(), QStringLiteral("habcdeffруками"));
        totals->MeasurementsTable->sortByColumn(1, Qt::DescendingOrder);
        QCOMPARE(names(), QStringLiteral("ffedcbahруками"));
        QVERIFY(totals->close());
    }

    // "Обновить" reads the journal into the tables as the user left them: sorted by the same
    // column the same way, the columns as wide as they were.
    // «Найти» narrows all three tables to the measurements whose name or note holds the text,
    // case aside in Cyrillic and Latin alike; Escape gives them all back before it closes.
    void findNarrowsTheTablesToNamesAndNotes() {
        const auto of = [](const std::string& name, const std::string& day = "14") {
            return name + " начало: " + day + ".12.2026 9:00:00\r\n            Конец: " + day +
                   ".12.2026 9:10:00\r\n            Всего веремни:  0:10:00\r\n";
        };
        TTotalsWindow* totals =
            totalsOf(of("Отстаивание") + "Осадок 2 мм\r\n" + of("Alpha", "15") + "реактив сменили\r\n" + of("Титрование", "15"),
                     2026, 12, 15);
        const auto column = [](QTableView* table, int c) {
            QStringList cells;
            for (int r = 0; r < table->model()->rowCount(); ++r) {
                cells << table->model()->index(r, c).data().toString();
            }
            return cells.join(u',');
        };
        struct Case {
            QString typed, measurements, procedures, days;
        } cases[] = {
            {QStringLiteral("осадок"), QStringLiteral("Отстаивание"), QStringLiteral("Отстаивание"), QStringLiteral("14.12.2026")},
            {QStringLiteral("ТИТР"), QStringLiteral("Титрование"), QStringLiteral("Титрование"), QStringLiteral("15.12.2026")},
            {QStringLiteral("ALPHA"), QStringLiteral("Alpha"), QStringLiteral("Alpha"), QStringLiteral("15.12.2026")},
            {QStringLiteral("НИЕ"), QStringLiteral("Отстаивание,Титрование"), QStringLiteral("Отстаивание,Титрование"),
             QStringLiteral("14.12.2026,15.12.2026")},
            {QStringLiteral("нет такого"), QString(), QString(), QString()},
        };
        for (const Case& c : cases) {
            totals->FindField->setText(c.typed);
            QVERIFY2(totals->Summary->text().endsWith(QStringLiteral(" Только измерения, в названии или заметке которых есть «%1».").arg(c.typed)),
                     qPrintable(totals->Summary->text()));
            QCOMPARE(column(totals->MeasurementsTable, 0), c.measurements);
            QCOMPARE(column(totals->TotalsTable, 0), c.procedures);
            QCOMPARE(column(totals->DaysTable, 0), c.days);
        }
        totals->FindField->setFocus();
        QTest::keyClick(totals->FindField, Qt::Key_Escape);
        QVERIFY(totals->isVisible());
        QCOMPARE(column(totals->MeasurementsTable, 0), QStringLiteral("Отстаивание,Alpha,Титрование"));
        QVERIFY(!totals->Summary->text().contains(QStringLiteral("Только измерения")));
        QTest::keyClick(totals->FindField, Qt::Key_Escape);
        QVERIFY(!totals->isVisible());
    }

    void refreshKeepsEachTablesSortAndColumns() {
        const auto measure = [this](const QString& name, int startMinute, int seconds) {
            form->Edit1->setText(name);
            window->clock.set(2011, 3, 23, 10, startMinute, 0, 0);
            clickButton();
            const int end = startMinute * 60 + seconds;
            window->clock.set(2011, 3, 23, 10 + end / 3600, end % 3600 / 60, end % 60, 0);
            clickButton();
        };
        measure(QStringLiteral("a"), 0, 30);
        measure(QStringLiteral("b"), 1, 90);
        measure(QStringLiteral("c"), 5, 60);
        clickMenu(form->MenuItem4);
        TTotalsWindow* totals = form->totalsWindow();
        QVERIFY(totals && QTest::qWaitForWindowExposed(totals));

        const auto headerState = [](QTableView* table) {
            const QHeaderView* header = table->horizontalHeader();
            QStringList widths;
            for (int section = 0; section < header->count(); ++section) {
                widths << QString::number(header->sectionSize(section));
            }
            return QStringLiteral("sorted by %1 %2; widths %3")
                .arg(header->sortIndicatorSection())
                .arg(header->sortIndicatorOrder() == Qt::DescendingOrder ? "descending" : "ascending", widths.join(u','));
        };
        const auto column = [](QTableView* table, int c) {
            QStringList cells;
            for (int r = 0; r < table->model()->rowCount(); ++r) {
                cells << table->model()->index(r, c).data().toString();
            }
            return cells.join(u',');
        };
        // The longest duration first, with the name column widened by hand.
        const int durationColumn[] = {2, 3};
        QTableView* tables[] = {totals->TotalsTable, totals->MeasurementsTable};
        QStringList before;
        for (int t = 0; t < 2; ++t) {
            tables[t]->sortByColumn(durationColumn[t], Qt::DescendingOrder);
            tables[t]->horizontalHeader()->resizeSection(0, 150);
            before << headerState(tables[t]);
        }
        QCOMPARE(column(totals->TotalsTable, 0), QStringLiteral("b,c,a"));

        measure(QStringLiteral("a much longer name than any of the others, wider than its column"), 10, 3599);
        QTest::mouseClick(totals->RefreshButton, Qt::LeftButton);
        QCOMPARE(column(totals->TotalsTable, 0), QStringLiteral("a much longer name than any of the others, wider than its column,b,c,a"));
        QCOMPARE(column(totals->MeasurementsTable, 3), QStringLiteral("0:59:59,0:01:30,0:01:00,0:00:30"));
        for (int t = 0; t < 2; ++t) {
            QCOMPARE(headerState(tables[t]), before[t]);
        }
    }


    // "Сохранить CSV…" writes what the window shows: with days selected, those days, their
    // procedures and their measurements, under a name that says which days; with none, the
    // whole period.
    void theExportFollowsTheDaysSelected() {
        const std::string journal = journalOf({{"a", 2026, 12, 14, 9, 0, 60},
                                               {"b", 2026, 12, 15, 9, 0, 120},
                                               {"c", 2026, 12, 15, 10, 0, 30},
                                               {"d", 2026, 12, 16, 9, 0, 600}},
                                              russianSettings());
        TTotalsWindow* totals = totalsOf(journal, 2026, 12, 16);
        totals->showPeriod(journal::Period::ThisWeek);
        struct Case {
            QStringList selected;
            QString name;
            QStringList procedures; // as the procedures' table shows them
            QStringList days;
        };
        const Case cases[] = {
            {{}, QStringLiteral("итоги 2026-12-14 - 2026-12-20.csv"), {"a", "b", "c", "d"}, {"14.12.2026", "15.12.2026", "16.12.2026"}},
            {{"15.12.2026"}, QStringLiteral("итоги 2026-12-15.csv"), {"b", "c"}, {"15.12.2026"}},
            {{"14.12.2026", "15.12.2026"}, QStringLiteral("итоги 2026-12-14 - 2026-12-15.csv"), {"a", "b", "c"}, {"14.12.2026", "15.12.2026"}},
            {{"14.12.2026", "16.12.2026"}, QStringLiteral("итоги 2026-12-14 - 2026-12-16, выбрано дней 2.csv"), {"a", "d"}, {"14.12.2026", "16.12.2026"}},
        };
        for (const Case& c : cases) {
            selectDays(totals, c.selected);
            QCOMPARE(totals->suggestedFileName(), c.name);
            totals->saveCsv(QStringLiteral("shown.csv"));
            const std::vector<std::vector<QStringList>> parts = csvParts(fileBytes("shown.csv"));
            QCOMPARE(parts.size(), std::size_t{3});
            QStringList procedures = firstCells(parts[0]);
            QStringList measured = firstCells(parts[1]);
            procedures.sort();
            measured.sort();
            QCOMPARE(procedures, c.procedures);
            QCOMPARE(measured, c.procedures); // one measurement each
            QCOMPARE(firstCells(parts[2]), c.days);
        }
    }

    // The save dialog opens where the last CSV of this run went, the totals window closed and
    // opened again meanwhile; in the current folder at first and once that folder is gone.
    void theSaveDialogOpensWhereTheLastCsvWent() {
        const std::string journal = journalOf({{"a", 2026, 12, 14, 9, 0, 60}}, russianSettings());
        TTotalsWindow* totals = totalsOf(journal, 2026, 12, 16);
        const QString name = totals->suggestedFileName();
        const QDir current = QDir::current();
        QCOMPARE(totals->saveDialogStart(), current.filePath(name));
        QVERIFY(current.mkpath(QStringLiteral("отчёты")));
        const QString folder = current.absoluteFilePath(QStringLiteral("отчёты"));
        totals->saveCsv(folder + QStringLiteral("/первый.csv"));
        QCOMPARE(totals->saveDialogStart(), QDir(folder).filePath(name));

        QVERIFY(totals->close());
        QTRY_VERIFY(!form->totalsWindow());
        totals = totalsOf(journal, 2026, 12, 16);
        QCOMPARE(totals->saveDialogStart(), QDir(folder).filePath(name));
        QVERIFY(QDir(folder).removeRecursively());
        QCOMPARE(totals->saveDialogStart(), current.filePath(name));
    }

    // "Сохранить PDF…": what the window shows, as A4 pages read back by a PDF reader: the
    // heading, the period, what the search narrows it to, each table with its header on every
    // page it runs over, the notes as typed (markup in them stays text), the program and the
    // page numbers at each foot, every font embedded. Never over the journal.
    void theReportIsWhatTheWindowShowsOnA4() {
        std::vector<Written> written;
        for (unsigned day = 1; day <= 28; ++day) {
            written.push_back({"Alpha", 2026, 11, day, 8, 0, 60});
            written.push_back({"Отстаивание", 2026, 11, day, 9, 0, 600 + static_cast<int>(day)});
            written.push_back({"Титрование", 2026, 11, day, 11, 0, 300});
        }
        std::string journal = journalOf(written, russianSettings());
        const std::string note = "<b>осадок</b> & «2 мм»";
        journal += note + "\r\n";
        TTotalsWindow* totals = totalsOf(journal, 2026, 11, 28);
        totals->showPeriod(journal::Period::ThisMonth);
        totals->FindField->setText(QStringLiteral("НИЕ")); // Отстаивание and Титрование, not Alpha

        testsupport::writeFile("research.txt", journal);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, totals->saveReport(QStringLiteral("research.txt")));
        QCOMPARE(fileBytes(), journal);
        totals->saveReport(QStringLiteral("report.pdf"));
        const std::string pdf = fileBytes("report.pdf");
        QVERIFY(pdf.starts_with("%PDF-"));
        QCOMPARE(totals->suggestedFileName(QStringLiteral("pdf")), QStringLiteral("итоги 2026-11-01 - 2026-11-30.pdf"));
#ifdef _WIN32
        // No PDF reader under Wine: the Windows program's report is read back in e2e_windows_totals.
#else
        const auto run = [](const QString& program, const QStringList& arguments) {
            QProcess process;
            process.start(program, arguments);
            if (!process.waitForFinished(60000) || process.exitCode() != 0) {
                qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
            }
            return QString::fromUtf8(process.readAllStandardOutput());
        };
        const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("report.pdf")});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595\\S* x 84[12]\\S* pts \\(A4\\)"))),
                 qPrintable(info));
        const int pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info).captured(1).toInt();
        QVERIFY2(pages >= 2, qPrintable(info));
        const QString whole = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("report.pdf"), QStringLiteral("-")});
        for (const QString& said :
             {QStringLiteral("Итоги измерений"), QStringLiteral("Этот месяц: 01.11.2026 – 30.11.2026"),
              QStringLiteral("Только измерения, в названии или заметке которых есть «НИЕ»."), QStringLiteral("Отстаивание"),
              QStringLiteral("Титрование"), QString::fromStdString(note), QStringLiteral("0:10:28"),
              QStringLiteral("28.11.2026"), QStringLiteral("Фиксация времени")}) {
            QVERIFY2(whole.contains(said), qPrintable(said + QStringLiteral(" not in:\n") + whole));
        }
        QVERIFY2(!whole.contains(QStringLiteral("Alpha")), qPrintable(whole));
        const QStringList pageTexts = whole.split(QChar('\f'), Qt::SkipEmptyParts);
        QCOMPARE(pageTexts.size(), pages);
        for (int page = 1; page <= pages; ++page) {
            const QString& text = pageTexts[page - 1];
            QVERIFY2(text.contains(QStringLiteral("Страница %1 из %2").arg(page).arg(pages)), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("Процедура")) || text.contains(QStringLiteral("День")), qPrintable(text));
        }
        // Page one as a picture: the days' bars are painted, in their colour, one for each day
        // there, their lengths the days' shares of the longest.
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), QStringLiteral("report.pdf"), QStringLiteral("page")});
        const QImage page(QStringLiteral("page.png"));
        QVERIFY(!page.isNull());
        QVERIFY2(std::abs(page.width() - 827) <= 1, qPrintable(QString::number(page.width()))); // A4 at 100 dpi
        std::vector<int> bars; // each run of rows holding the bar's colour, by its length
        for (int y = 0, inBar = 0; y < page.height(); ++y) {
            int length = 0;
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                length += std::abs(c.red() - 0x3f) + std::abs(c.green() - 0x6f) + std::abs(c.blue() - 0xa8) < 40;
            }
            if (length > 0 && !inBar) {
                bars.push_back(length);
            }
            inBar = length > 0;
        }
        QVERIFY2(bars.size() >= 20, qPrintable(QString::number(bars.size())));
        QVERIFY2(bars.front() < bars.back(), qPrintable(QStringLiteral("%1 %2").arg(bars.front()).arg(bars.back())));
        const QStringList fonts = run(QStringLiteral("pdffonts"), {QStringLiteral("report.pdf")}).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(fonts.size() > 2, qPrintable(fonts.join(u'\n')));
        for (const QString& font : fonts.mid(2)) { // past the header and its rule
            QVERIFY2(font.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"))),
                     qPrintable(font));
        }
#endif
    }

    // The days' bars stand out from their cell at 3:1 and the totals beside them read at 4.5:1,
    // as painted: in a light and a dark palette and one whose inactive selection is pale, each
    // set while the window is open, in selected and other rows, the window active or not.
    void barsAndTheirTextReadInEveryPalette_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("styleSheet");
        const std::pair<const char*, QPalette> palettes[] = {
            {"light", QApplication::style()->standardPalette()},
            {"dark", darkPalette()},
            {"pale inactive selection", paleInactiveSelection()},
        };
        for (const auto& [name, palette] : palettes) {
            QTest::addRow("%s, active", name) << palette << true << QString();
            QTest::addRow("%s, inactive", name) << palette << false << QString();
            // A style sheet that sets a font, as a low-vision set-up gives.
            QTest::addRow("%s, active, style sheet", name) << palette << true << QStringLiteral("* { font-size: 10pt }");
        }
    }

    void barsAndTheirTextReadInEveryPalette() {
        QFETCH(QPalette, palette);
        QFETCH(bool, active);
        QFETCH(QString, styleSheet);
        const ApplicationLooks looks;
        qApp->setStyleSheet(styleSheet);
        // Opened in another palette, set as a theme sets it.
        QApplication::setPalette(palette.color(QPalette::Base) == darkPalette().color(QPalette::Base)
                                     ? QApplication::style()->standardPalette()
                                     : darkPalette());
        const std::string journal = journalOf({{"Опыт 1", 2026, 12, 14, 9, 0, 3600}, {"Опыт 2", 2026, 12, 15, 9, 0, 7200}},
                                              russianSettings());
        TTotalsWindow* totals = totalsOf(journal, 2026, 12, 16);
        QApplication::setPalette(palette);
        QTRY_COMPARE(totals->DaysTable->palette().color(QPalette::Inactive, QPalette::Highlight),
                     palette.color(QPalette::Inactive, QPalette::Highlight));
        for (QWidget* part : std::initializer_list<QWidget*>{totals->DaysTable, totals->PeriodDates, totals->Summary}) {
            QTRY_COMPARE(part->palette().color(QPalette::Base), palette.color(QPalette::Base));
            QTRY_COMPARE(part->palette().color(QPalette::WindowText), palette.color(QPalette::WindowText));
        }
        QWidget* activeOne = active ? static_cast<QWidget*>(totals) : form;
        activeOne->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(activeOne));
        QTableView* days = totals->DaysTable;
        days->selectRow(1); // the longest day, whose bar fills its room

        const QImage shown = days->viewport()->grab().toImage();
        for (int row = 0; row < 2; ++row) {
            const QString what = QStringLiteral("row %1 (%2)").arg(row).arg(row == 1 ? "selected" : "not selected");
            const QRect cell = days->visualRect(days->model()->index(row, DayTotalsModel::kTotalColumn));
            const int textWidth = days->fontMetrics().horizontalAdvance(QStringLiteral("000:00:00"));
            QVERIFY2(cell.width() >= 2 * textWidth, qPrintable(what));
            // Above the bar, half of its room long in the first row: the cell's own colour.
            const int alongTheBar = cell.left() + (cell.width() - textWidth) / 4;
            const QColor background = shown.pixelColor(alongTheBar, cell.top() + 1);
            const QColor bar = shown.pixelColor(alongTheBar, cell.center().y());
            QVERIFY2(contrastRatio(bar, background) >= kShapeContrast,
                     qPrintable(QStringLiteral("%1: bar %2 on %3").arg(what, bar.name(), background.name())));
            // The text's fully covered pixels stand furthest from the cell.
            double text = 1;
            for (int x = cell.right() - textWidth; x < cell.right(); ++x) {
                for (int y = cell.top(); y < cell.bottom(); ++y) {
                    text = std::max(text, contrastRatio(shown.pixelColor(x, y), background));
                }
            }
            QVERIFY2(text >= kTextContrast, qPrintable(QStringLiteral("%1: text at %2:1").arg(what).arg(text)));
        }
        // The procedures' table, painted by the style, reads too.
        const QRect name = totals->TotalsTable->visualRect(totals->TotalsTable->model()->index(0, 0));
        totals->TotalsTable->selectRow(0);
        const QImage procedures = totals->TotalsTable->viewport()->grab().toImage();
        const QColor under = procedures.pixelColor(name.right() - 2, name.top() + 1);
        double text = 1;
        for (int x = name.left(); x < name.right(); ++x) {
            for (int y = name.top(); y < name.bottom(); ++y) {
                text = std::max(text, contrastRatio(procedures.pixelColor(x, y), under));
            }
        }
        QVERIFY2(text >= kTextContrast, qPrintable(QStringLiteral("a selected procedure's name at %1:1").arg(text)));
    }

    // Every column whole in sight when the window first opens, each as wide as what it shows
    // and no wider, in the default font and larger ones; the dates to choose show whole in
    // every locale, with their whole year.
    void everyColumnAndDateShowsWhole_data() {
        QTest::addColumn<QString>("styleSheet");
        QTest::addColumn<QString>("locale");
        for (const char* font : {"", "* { font-size: 15pt }"}) {
            for (const char* locale : {"ru_RU", "en_US", "de_DE", "fa_IR", "zh_CN", "el_GR"}) {
                QTest::addRow("%s%s", locale, *font ? ", 15 pt" : "") << QString::fromLatin1(font) << QString::fromLatin1(locale);
            }
        }
    }

    void everyColumnAndDateShowsWhole() {
        QFETCH(QString, styleSheet);
        QFETCH(QString, locale);
        const ApplicationLooks looks;
        QLocale::setDefault(QLocale(locale));
        qApp->setStyleSheet(styleSheet);
        const std::string journal = journalOf({{"Центрифугирование образца", 2026, 12, 14, 9, 0, 36000},
                                               {"b", 2026, 12, 15, 9, 0, 120}},
                                              russianSettings());
        testsupport::FixedClock clock;
        clock.set(2026, 12, 16, 18, 0, 0);
        auto totals = std::make_unique<TTotalsWindow>([&journal] { return journal; }, idle, clock, russianSettings());
        totals->show();
        QVERIFY(QTest::qWaitForWindowExposed(totals.get()));
        // Whole where the screen lets the window take the width it asks for; a narrower screen
        // (Wine's, at 15 pt) scrolls, the columns as wide as ever.
        const bool roomy = totals->frameGeometry().width() < totals->screen()->availableGeometry().width();
        for (QTableView* table : {totals->TotalsTable, totals->DaysTable, totals->MeasurementsTable}) {
            if (roomy) {
                QTRY_COMPARE(table->horizontalScrollBar()->maximum(), 0);
            }
            for (int column = 0; column < table->model()->columnCount(); ++column) {
                const int contents = std::max(static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(column), table->horizontalHeader()->sectionSizeHint(column));
                QVERIFY2(table->columnWidth(column) == contents,
                         qPrintable(QStringLiteral("%1, column %2: %3 wide for %4")
                                        .arg(table->accessibleName()).arg(column).arg(table->columnWidth(column)).arg(contents)));
            }
        }

        totals->showPeriod(journal::Period::Dates);
        for (QDateEdit* field : {totals->FromDate, totals->ToDate}) {
            QVERIFY(field->isVisible());
            QVERIFY2(field->displayFormat().contains(QStringLiteral("yyyy")), qPrintable(field->displayFormat()));
            auto* edit = field->findChild<QLineEdit*>();
            QVERIFY(edit);
            for (int month = 1; month <= 12; ++month) {
                field->setDate(QDate(2026, month, 28));
                QCoreApplication::processEvents();
                const QMargins margins = edit->textMargins();
                // A line edit keeps two pixels each side and one for the cursor.
                const int room = edit->width() - margins.left() - margins.right() - 2 * 2 - 1;
                const int needed = edit->fontMetrics().horizontalAdvance(edit->text());
                QVERIFY2(needed <= room, qPrintable(QStringLiteral("\"%1\": %2 wide in %3").arg(edit->text()).arg(needed).arg(room)));
            }
        }
    }

    // Where the short date has two-digit years, the period's range shows them whole: the
    // journal's 1946 and 2045 never read as a range running backwards.
    void theRangeShowsWholeYears() {
        journal::RegionalSettings english;
        english.shortDatePattern = "m/d/yy";
        const std::string journal = journalOf({{"a", 1946, 12, 30, 9, 0, 60}, {"b", 2045, 12, 30, 9, 0, 60}}, english);
        QVERIFY(journal.find("12/30/46") != std::string::npos);
        testsupport::FixedClock clock;
        clock.set(2026, 12, 16, 18, 0, 0);
        TTotalsWindow totals([&journal] { return journal; }, idle, clock, english);
        QCOMPARE(totals.PeriodDates->text(), QStringLiteral("12/30/1946 – 12/30/2045"));
        QCOMPARE(totals.DaysTable->model()->index(0, 0).data().toString(), QStringLiteral("12/30/46")); // as the journal has it
    }

    // The period's choice is labelled "Период" for a screen reader: by its name, and by the
    // visible label whose mnemonic takes the keyboard to it, which Linux's screen readers read
    // (there a combo box's name is its value, as in GTK).
    void thePeriodChoiceIsLabelled() {
        const std::string journal = journalOf({{"a", 2026, 12, 14, 9, 0, 60}}, russianSettings());
        TTotalsWindow* totals = totalsOf(journal, 2026, 12, 16);
        QCOMPARE(totals->PeriodBox->accessibleName(), QStringLiteral("Период"));
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(totals->PeriodBox);
        QVERIFY(box);
        QStringList labels;
        for (const auto& [label, relation] : box->relations(QAccessible::Label)) {
            auto* widget = qobject_cast<QLabel*>(label->object());
            if (widget && widget->isVisible()) {
                labels << label->text(QAccessible::Name);
            }
        }
        QCOMPARE(labels, QStringList{QStringLiteral("Период:")});
#ifdef Q_OS_WIN
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Период"));
#endif
    }

};

TIMEJOURNAL_TEST_MAIN(TotalsWindowTest)
#include "totals_window_tests.moc"
