#pragma once

#include <cstdint>
#include <optional>

#include "MeasuredJournal.h"
#include "SortableRows.h"

// The measurements, one row each, finished or not. It holds the rows it shows, and with them
// the bytes their texts point into.
class MeasurementsModel final : public SortableRows {
public:
    static constexpr int kNoteColumn = 4;

    explicit MeasurementsModel(QObject* parent = nullptr);

    // Shows `measurements` in place of what was shown, sorted as last asked; never null.
    void show(SharedRows<journal::Measurement> measurements);

    // The row of the measurements' own order, whatever the order shown.
    const journal::Measurement& at(std::size_t row) const { return (*measurements_)[row]; }

    // The unfinished measurement whose start line is `line` is the one running now, for
    // `seconds` so far; none runs when nothing is given.
    void showRunning(std::optional<std::size_t> line, std::int64_t seconds);
    std::optional<std::size_t> runningLine() const { return runningLine_; }
    std::int64_t runningSeconds() const { return runningSeconds_; }

protected:
    QVariant cell(std::size_t row, int column) const override;
    QVariant cellRole(std::size_t row, int column, int role) const override;
    bool less(std::size_t a, std::size_t b, int column) const override;
    bool sortsLast(std::size_t row, int column) const override;

private:
    bool isRunning(const journal::Measurement& m) const { return !m.finished() && runningLine_ == m.line; }
    QString runningDuration() const;

    SharedRows<journal::Measurement> measurements_;
    std::optional<std::size_t> runningLine_;
    std::int64_t runningSeconds_ = 0;
};
