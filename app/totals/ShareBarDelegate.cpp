/*
 * Paints a cell in three layers by having the style draw it without text, filling a translucent
 * bar in proportion to the model's share, and drawing the elided text on top.
 */
#include "ShareBarDelegate.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

void ShareBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The cell without its text (background, selection, focus), then the bar, then the text
    // over the bar.
    const QString text = cell.text;
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    // A missing or non-numeric value becomes 0 and draws no bar. A cell 100 pixels wide leaves 96
    // for the bar: a share of 0.5 fills 48, and 0.001 rounds to 0 but is raised to 1, so it stays
    // visible.
    const double share = std::clamp(index.data(role_).toDouble(), 0.0, 1.0);
    const bool selected = cell.state & QStyle::State_Selected;
    if (share > 0) {
        const QRect area = cell.rect.adjusted(2, 3, -2, -3);
        const int width = std::max(1, static_cast<int>(std::lround(area.width() * share)));
        QColor bar = selected ? cell.palette.color(QPalette::HighlightedText) : cell.palette.color(QPalette::Highlight);
        bar.setAlpha(selected ? 90 : 70);
        painter->fillRect(QRect(area.topLeft(), QSize(width, area.height())), bar);
    }
    // The style works out the text rectangle from the option, so the text must be back in it
    // first.
    cell.text = text;
    const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
    painter->save();
    painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(cell.font);
    painter->drawText(textArea.adjusted(3, 0, -3, 0), static_cast<int>(cell.displayAlignment),
                      cell.fontMetrics.elidedText(text, cell.textElideMode, textArea.width() - 6));
    painter->restore();
}
