#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <memory>
#include <string>
#include <string_view>

#include "AppTestMain.h"
#include "journal/Recorder.h"
#include "totals/MeasuredJournal.h"
#include "totals/MeasurementsModel.h"
#include "totals/ProcedureTotalsModel.h"

namespace {

// A measurement as the recorder writes it; no total makes it unfinished.
std::string measurement(std::string_view name, std::string_view total = {}) {
    std::string lines = std::string(name) + std::string(journal::kStartWords) + "23.03.2011 09:00:00\n";
    if (!total.empty()) {
        lines += std::string(journal::kEndWords) + "23.03.2011 10:00:00\n";
        lines += std::string(journal::kTotalWords) + std::string(total) + "\n";
    }
    return lines;
}

// The journal the tables show first, and the one that replaces it.
std::string firstJournal() {
    return measurement("first journal's longest name, past any short string's own buffer", "0:00:10") +
           measurement("first journal's y", "0:00:20") + measurement("first journal's z");
}
std::string nextJournal() {
    return measurement("b", "0:01:30") + measurement("c", "0:01:00") + measurement("a", "0:00:30") + measurement("d");
}

// The whole of a journal, read with the settings its dates were written with.
std::shared_ptr<const JournalPart> wholeJournal(std::string bytes) {
    journal::RegionalSettings settings;
    settings.shortDatePattern = "dd.mm.yyyy";
    settings.dateSeparator = ".";
    return partOf(readMeasuredJournal(std::move(bytes), journal::DateTimeReader(settings, {2026, 12, 15})), std::nullopt);
}

QString column(const QAbstractItemModel& model, int c) {
    QStringList cells;
    for (int r = 0; r < model.rowCount(); ++r) {
        cells << model.index(r, c).data().toString();
    }
    return cells.join(u',');
}

// A table as the window shows it: sorted by the model itself on a click of a header.
struct SortingView {
    explicit SortingView(QAbstractItemModel* model) {
        view.setModel(model);
        view.setSortingEnabled(true);
        view.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    }
    QTableView view;
};

} // namespace

class TotalsModelTest : public QObject {
    Q_OBJECT

    // Each model keeps what it shows alive, and lets go of it when shown something else: while
    // views, a sort proxy and a selection hold it, none of them reads the old rows again.
    template <class Model, class Rows> void replacedUnderViewsAndAProxy(Rows rowsOf) {
        Model model;
        std::shared_ptr<const JournalPart> first = wholeJournal(firstJournal());
        const std::weak_ptr<const JournalPart> firstLives = first;
        model.show(rowsOf(first));
        first.reset();
        QVERIFY(!firstLives.expired());

        SortingView direct(&model);
        direct.view.sortByColumn(0, Qt::DescendingOrder);
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        QTableView proxied;
        proxied.setModel(&proxy);
        proxied.setSortingEnabled(true);
        proxied.sortByColumn(0, Qt::AscendingOrder);
        direct.view.selectRow(0);
        proxied.selectRow(1);
        for (QTableView* view : {&direct.view, &proxied}) {
            view->show();
            QVERIFY(QTest::qWaitForWindowExposed(view));
        }
        QVERIFY(column(proxy, 0).startsWith(QStringLiteral("first journal's longest name")));

        model.show(rowsOf(wholeJournal(nextJournal())));
        QVERIFY(firstLives.expired());
        QCOMPARE(column(model, 0).split(u',').last(), QStringLiteral("a"));
        QCOMPARE(column(proxy, 0).split(u',').first(), QStringLiteral("a"));
        for (QTableView* view : {&direct.view, &proxied}) {
            QVERIFY(!view->selectionModel()->hasSelection());
            view->viewport()->repaint();
        }
    }

private slots:
    void replacingTheRowsWhileViewsAndAProxyHoldTheModel() {
        replacedUnderViewsAndAProxy<ProcedureTotalsModel>(totalsRows);
        if (QTest::currentTestFailed()) {
            return;
        }
        replacedUnderViewsAndAProxy<MeasurementsModel>(measurementRows);
    }

    // The last sort asked for holds for the rows that replace those it was asked on, as the
    // header's indicator still shows it; -1 is the journal's order.
    void replacedRowsSortedAsLastAsked_data() {
        QTest::addColumn<bool>("measurements");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<Qt::SortOrder>("order");
        QTest::addColumn<QString>("names");
        QTest::newRow("procedures_by_total_longest_first") << false << 2 << Qt::DescendingOrder << QStringLiteral("b,c,a");
        QTest::newRow("procedures_by_name") << false << 0 << Qt::AscendingOrder << QStringLiteral("a,b,c");
        QTest::newRow("procedures_in_journal_order") << false << -1 << Qt::AscendingOrder << QStringLiteral("b,c,a");
        // Unfinished measurements have no duration to sort by: after the rest either way.
        QTest::newRow("measurements_by_duration_unfinished_last") << true << 3 << Qt::AscendingOrder << QStringLiteral("a,c,b,d");
        QTest::newRow("measurements_by_duration_longest_first") << true << 3 << Qt::DescendingOrder << QStringLiteral("b,c,a,d");
        QTest::newRow("measurements_in_journal_order") << true << -1 << Qt::AscendingOrder << QStringLiteral("b,c,a,d");
    }
    void replacedRowsSortedAsLastAsked() {
        QFETCH(bool, measurements);
        QFETCH(int, sortColumn);
        QFETCH(Qt::SortOrder, order);
        QFETCH(QString, names);
        ProcedureTotalsModel totals;
        MeasurementsModel measured;
        const auto show = [&](const std::string& bytes) {
            const std::shared_ptr<const JournalPart> journal = wholeJournal(bytes);
            totals.show(totalsRows(journal));
            measured.show(measurementRows(journal));
        };
        show(firstJournal());
        SortingView table(measurements ? static_cast<QAbstractItemModel*>(&measured) : &totals);
        table.view.sortByColumn(0, Qt::DescendingOrder);
        table.view.sortByColumn(sortColumn, order);
        show(nextJournal());
        QCOMPARE(column(*table.view.model(), 0), names);
    }

    // A sort moves the selection with its rows.
    void aSortKeepsTheSelectedRows() {
        MeasurementsModel model;
        model.show(measurementRows(wholeJournal(nextJournal())));
        SortingView table(&model);
        table.view.selectRow(1);
        table.view.sortByColumn(0, Qt::AscendingOrder);
        const QModelIndexList selected = table.view.selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().row(), 2);
        QCOMPARE(selected.first().data().toString(), QStringLiteral("c"));
    }
};

TIMEJOURNAL_TEST_MAIN(TotalsModelTest)

#include "totals_model_tests.moc"
