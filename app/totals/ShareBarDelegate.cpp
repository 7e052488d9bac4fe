/*
 * Paints a cell in layers: the style draws it without text, then come a bar for the model's share
 * and the text itself. The text gets a slot of fixed width at the side it is aligned to, and the
 * bar grows from the left edge of what remains, so bars in equally wide cells start and scale
 * alike.
 */
#include "ShareBarDelegate.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPadding = 3; // between the cell's edge, the bar and the text

int textSlot(const QStyleOptionViewItem& cell) {
    return cell.fontMetrics.horizontalAdvance(QStringLiteral("000:00:00")) + 2 * kPadding;
}

} // namespace

QSize ShareBarDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QSize text = ReadableTextDelegate::sizeHint(option, index);
    // If the sample text is 60 pixels wide, a slot is 66 and the least width 138: a slot for the
    // text, as much for the bar, and the bar's padding.
    return {std::max(text.width(), 2 * textSlot(cell) + 2 * kPadding), text.height()};
}

void ShareBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QWidget* widget = cell.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const bool selected = cell.state & QStyle::State_Selected;
    const QColor background = backgroundUnder(cell);

    // The cell without its text (background, selection, focus), then the text on the side its
    // alignment gives and the bar in the room left beside it.
    const QString text = cell.text;
    cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    // Put back before the style lays out the cell to find the text's rectangle.
    cell.text = text;
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget);
    // In a narrow column the text takes the whole width; the room beside it is then empty and no
    // bar is drawn.
    const int slot = std::min(area.width(), textSlot(cell));
    const bool textOnTheLeft = QStyle::visualAlignment(cell.direction, cell.displayAlignment) & Qt::AlignLeft;
    // QRect's right() is left + width - 1, hence the ones added here: an area from 0 to 137 with a
    // slot of 66 puts the text at 72 and leaves 72 pixels for the bar's room.
    const QRect textArea = textOnTheLeft ? QRect(area.left(), area.top(), slot, area.height())
                                         : QRect(area.right() - slot + 1, area.top(), slot, area.height());
    const QRect room = textOnTheLeft ? QRect(textArea.right() + 1, area.top(), area.right() - textArea.right(), area.height())
                                     : QRect(area.left(), area.top(), textArea.left() - area.left(), area.height());
    const QRect barArea = room.adjusted(kPadding, kPadding, -kPadding, -kPadding);

    const double share = std::clamp(index.data(role_).toDouble(), 0.0, 1.0);
    if (share > 0 && barArea.width() > 0 && barArea.height() > 0) {
        // A share above zero shows at least one pixel: of 66 pixels, 0.25 gives 17 and 0.001 gives
        // 1.
        const int width = std::max(1, static_cast<int>(std::lround(barArea.width() * share)));
        const QColor wanted = cell.palette.color(colourGroupOf(cell), selected ? QPalette::HighlightedText : QPalette::Highlight);
        painter->fillRect(QRect(barArea.topLeft(), QSize(width, barArea.height())),
                          readableOn(background, wanted, kShapeContrast));
    }
    painter->save();
    painter->setPen(readableText(cell, background));
    painter->setFont(cell.font);
    const QRect textBox = textArea.adjusted(kPadding, 0, -kPadding, 0);
    painter->drawText(textBox, static_cast<int>(cell.displayAlignment),
                      cell.fontMetrics.elidedText(text, cell.textElideMode, textBox.width()));
    painter->restore();
}
