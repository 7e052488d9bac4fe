#pragma once

#include "MeasuredJournal.h"
#include "SortableRows.h"

// The totals of each procedure, one row each. It holds the rows it shows, and with them the
// bytes their names point into.
class ProcedureTotalsModel final : public SortableRows {
public:
    explicit ProcedureTotalsModel(QObject* parent = nullptr);

    // Shows `totals` in place of what was shown, sorted as last asked; never null.
    void show(SharedRows<journal::ProcedureTotals> totals);

    // The row of the totals' own order, whatever the order shown.
    const journal::ProcedureTotals& at(std::size_t row) const { return (*totals_)[row]; }

protected:
    QVariant cell(std::size_t row, int column) const override;
    bool less(std::size_t a, std::size_t b, int column) const override;

private:
    SharedRows<journal::ProcedureTotals> totals_;
};
