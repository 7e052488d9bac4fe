#pragma once

#include "MeasuredJournal.h"
#include "SortableRows.h"

#include "journal/DateTimeText.h"

// The totals of each day, one row each: the date as the regional settings write it, the
// finished measurements begun that day, and their total, whose cell also gives its share of
// the longest day shown for a bar to draw.
class DayTotalsModel final : public SortableRows {
public:
    // The total's share of the longest day's, from 0 to 1, in the total's column.
    static constexpr int kShareOfLongestRole = Qt::UserRole + 1;
    static constexpr int kTotalColumn = 2;

    explicit DayTotalsModel(journal::RegionalSettings settings, QObject* parent = nullptr);

    // Shows `days` in place of what was shown, sorted as last asked; never null.
    void show(SharedRows<journal::DayTotals> days);

    // The row of the days' own order, whatever the order shown.
    const journal::DayTotals& at(std::size_t row) const { return (*days_)[row]; }

    QVariant data(const QModelIndex& index, int role) const override;

protected:
    QVariant cell(std::size_t row, int column) const override;
    bool less(std::size_t a, std::size_t b, int column) const override;

private:
    journal::RegionalSettings settings_;
    SharedRows<journal::DayTotals> days_;
    std::int64_t longest_ = 0;
};
