/*
 * Writes the totals of each procedure as table text and compares them by the values behind that
 * text. The base class keeps the order shown and passes in rows of the list's own order.
 */
#include "ProcedureTotalsModel.h"

#include "journal/TableColumns.h"

#include <QLocale>

#include <utility>

namespace columns = journal::columns;

ProcedureTotalsModel::ProcedureTotalsModel(QObject* parent)
    : SortableRows({text(columns::kProcedure), text(columns::kCount), text(columns::kTotal), text(columns::kMean),
                    text(columns::kShortest), text(columns::kLongest)},
                   parent),
      totals_(std::make_shared<const std::vector<journal::ProcedureTotals>>()) {}

void ProcedureTotalsModel::show(SharedRows<journal::ProcedureTotals> totals) {
    // Counted before the lambda moves `totals` away.
    const std::size_t rows = totals->size();
    replaceRows(rows, [&] { totals_ = std::move(totals); });
}

QVariant ProcedureTotalsModel::cell(std::size_t row, int column) const {
    const journal::ProcedureTotals& t = at(row);
    // The column numbers follow the headers given in the constructor, and less() uses the same
    // ones: a column moved in one place must move in the others.
    switch (column) {
    case 0: return text(t.name);
    case 1: return QLocale().toString(static_cast<qulonglong>(t.count));
    case 2: return duration(t.total);
    case 3: return duration(t.mean);
    case 4: return duration(t.shortest);
    default: return duration(t.longest);
    }
}

// Compares values, not cell texts: as text, a count of 10 would come before 9.
bool ProcedureTotalsModel::less(std::size_t a, std::size_t b, int column) const {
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
