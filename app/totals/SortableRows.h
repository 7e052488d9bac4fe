#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// A table whose rows keep their own order and are shown in any other: sorting moves row
// numbers, never the rows, and takes a fraction of a second on hundreds of thousands. The
// last sort asked for holds for rows that replace these, as the view's sort indicator still
// shows it; column -1 is the rows' own order.
class SortableRows : public QAbstractTableModel {
public:
    SortableRows(QStringList headers, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    // The row of the underlying list shown at `viewRow`.
    std::size_t rowAt(int viewRow) const { return order_[static_cast<std::size_t>(viewRow)]; }

protected:
    // Runs `replace`, which puts `rows` new rows in place of the old ones, inside one reset:
    // views and proxies let go of the old rows before they go.
    void replaceRows(std::size_t rows, const std::function<void()>& replace);

    virtual QVariant cell(std::size_t row, int column) const = 0;
    // What a cell says beside its text (a tooltip, what a screen reader reads, its alignment);
    // nothing gives the table's own: numbers to the right, the first column to the left.
    virtual QVariant cellRole(std::size_t, int, int) const { return {}; }
    virtual bool less(std::size_t a, std::size_t b, int column) const = 0;
    // Rows with nothing to sort by in `column` (an unfinished measurement's duration, say): they
    // follow all the others in their own order, whichever way the others are sorted.
    virtual bool sortsLast(std::size_t, int) const { return false; }

    static QString text(std::string_view bytes);
    static QString duration(std::int64_t seconds);

private:
    bool sortsBy(int column) const { return column >= 0 && column < headers_.size(); }
    void putInOrder();

    QStringList headers_;
    std::vector<std::size_t> order_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};
