#pragma once

#include <QStyledItemDelegate>

// Draws a bar behind a cell's text, as long as the share the model gives for `role` (0 to 1)
// of the cell's width, so that a column of totals reads at a glance.
class ShareBarDelegate final : public QStyledItemDelegate {
public:
    ShareBarDelegate(int role, QObject* parent) : QStyledItemDelegate(parent), role_(role) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int role_;
};
