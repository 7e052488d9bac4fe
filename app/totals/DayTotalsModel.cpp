/*
 * Turns a shared list of day totals into cell texts, sort comparisons and the length of a bar.
 * Showing new days swaps the list and its longest total inside one reset run by the base class, so
 * a share compares a day with the longest of its own list. The base class then maps the rows shown
 * to rows of the list and calls back for their texts and order.
 */
#include "DayTotalsModel.h"

#include "journal/TableColumns.h"

#include <QLocale>

#include <algorithm>
#include <utility>

namespace columns = journal::columns;

DayTotalsModel::DayTotalsModel(journal::RegionalSettings settings, QObject* parent)
    : SortableRows({text(columns::kDay), text(columns::kCount), text(columns::kTotal), text(columns::kTotalSeconds)},
                   parent),
      settings_(std::move(settings)),
      days_(std::make_shared<const std::vector<journal::DayTotals>>()) {}

void DayTotalsModel::show(SharedRows<journal::DayTotals> days) {
    const std::size_t rows = days->size();
    replaceRows(rows, [&] {
        days_ = std::move(days);
        longest_ = 0;
        for (const journal::DayTotals& day : *days_) {
            longest_ = std::max(longest_, day.total);
        }
    });
}

QVariant DayTotalsModel::data(const QModelIndex& index, int role) const {
    if (role == kShareOfLongestRole) {
        // The test for zero also guards the division below: a list without any time gives no bar.
        if (!index.isValid() || index.column() != kTotalColumn || longest_ == 0) {
            return 0.0;
        }
        // With a longest total of 7200, a day of 1800 gives 0.25 and the longest day itself 1.
        return static_cast<double>(at(rowAt(index.row())).total) / static_cast<double>(longest_);
    }
    return SortableRows::data(index, role);
}

QVariant DayTotalsModel::cell(std::size_t row, int column) const {
    const journal::DayTotals& d = at(row);
    switch (column) {
    case 0: return QString::fromStdString(journal::dateText(journal::dateOfDayNumber(d.day), settings_));
    case 1: return QLocale().toString(static_cast<qulonglong>(d.count));
    case 2: return duration(d.total);
    default: return QLocale().toString(static_cast<qlonglong>(d.total));
    }
}

bool DayTotalsModel::less(std::size_t a, std::size_t b, int column) const {
    const journal::DayTotals& x = at(a);
    const journal::DayTotals& y = at(b);
    switch (column) {
    case 0: return x.day < y.day;
    case 1: return x.count < y.count;
    // Columns 2 and 3 write the same total in two ways, so they share one order.
    default: return x.total < y.total;
    }
}
