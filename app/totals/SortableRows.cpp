/*
 * Keeps a list of row numbers, `order_`, between the rows a view shows and the rows a derived
 * model holds. Sorting rebuilds that list through less() and sortsLast() and moves persistent
 * indexes along with their rows; replacing rows resets the model and applies the last sort again.
 * Reading a cell goes through the list first, then asks the derived model.
 */
#include "SortableRows.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "journal/MeasurementsExport.h"

SortableRows::SortableRows(QStringList headers, QObject* parent)
    : QAbstractTableModel(parent), headers_(std::move(headers)) {}

int SortableRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int SortableRows::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant SortableRows::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size()) {
        return headers_[section];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant SortableRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return cell(rowAt(index.row()), index.column());
    }
    // The derived model answers first, so it can override the alignment given below.
    if (QVariant own = cellRole(rowAt(index.row()), index.column(), role); own.isValid()) {
        return own;
    }
    if (role == Qt::TextAlignmentRole && index.column() > 0) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

void SortableRows::sort(int column, Qt::SortOrder order) {
    // A column that does not exist brings back the rows' own order.
    sortColumn_ = sortsBy(column) ? column : -1;
    sortOrder_ = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> rowsBefore;
    for (const QModelIndex& index : before) {
        // Noted before putInOrder() rewrites `order_`, after which the old places could not be
        // told.
        rowsBefore.push_back(rowAt(index.row()));
    }
    putInOrder();
    std::vector<std::size_t> whereIs(order_.size());
    for (std::size_t shown = 0; shown < order_.size(); ++shown) {
        // The inverse of `order_`: for {2, 0, 1} it is {1, 2, 0}, so row 0 is now shown second.
        whereIs[order_[shown]] = shown;
    }
    QModelIndexList after;
    for (std::size_t i = 0; i < rowsBefore.size(); ++i) {
        after.push_back(index(static_cast<int>(whereIs[rowsBefore[i]]), before[static_cast<int>(i)].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void SortableRows::replaceRows(std::size_t rows, const std::function<void()>& replace) {
    beginResetModel();
    // The new rows must be in place before putInOrder(), which compares them.
    replace();
    order_.resize(rows);
    putInOrder();
    endResetModel();
}

void SortableRows::putInOrder() {
    // Stable, and equal keys in the rows' own order either way.
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    if (sortColumn_ >= 0) {
        // Rows set last are left out of the sort below, so less() is not asked about values they
        // lack.
        const auto last = std::stable_partition(order_.begin(), order_.end(),
                                                [this](std::size_t row) { return !sortsLast(row, sortColumn_); });
        std::stable_sort(order_.begin(), last, [this](std::size_t a, std::size_t b) {
            // Descending swaps the arguments instead of negating the result, which would call
            // equal keys less than each other. Keys 5, 7, 5 come out as rows 1, 0, 2.
            return sortOrder_ == Qt::AscendingOrder ? less(a, b, sortColumn_) : less(b, a, sortColumn_);
        });
    }
}

QString SortableRows::text(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString SortableRows::duration(std::int64_t seconds) {
    return QString::fromStdString(journal::hoursMinutesSeconds(seconds));
}
