/*
 * Finds the colour a style puts under an item's text and chooses a text colour that reads on it.
 * The background is learnt by letting the style draw the cell without its contents into an image
 * and reading a pixel back. The delegate then puts the chosen colour in its copy of the cell's
 * palette and leaves the painting to the style.
 */
#include "ReadableColours.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace {

QStyle* styleOf(const QStyleOptionViewItem& cell) { return cell.widget ? cell.widget->style() : QApplication::style(); }

} // namespace

QPalette::ColorGroup colourGroupOf(const QStyleOptionViewItem& cell) {
    // Tested first, so a disabled cell counts as disabled even in the active window.
    if (!(cell.state & QStyle::State_Enabled)) {
        return QPalette::Disabled;
    }
    return cell.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
}

QColor backgroundUnder(const QStyleOptionViewItem& cell) {
    // The view's own background where the style paints nothing.
    const QColor base = cell.palette.color(colourGroupOf(cell), QPalette::Base);
    // An image of no size would have no pixel to read.
    if (cell.rect.isEmpty()) {
        return base;
    }
    QStyleOptionViewItem bare = cell;
    bare.text.clear();
    bare.icon = {};
    bare.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration |
                       QStyleOptionViewItem::HasCheckIndicator);
    bare.state &= ~QStyle::State_HasFocus;
    // Moved to the origin, because the image is just as large as the cell and starts at 0, 0.
    bare.rect = QRect(QPoint(0, 0), cell.rect.size());
    QImage image(bare.rect.size(), QImage::Format_RGB32);
    image.fill(base);
    QPainter painter(&image);
    styleOf(cell)->drawControl(QStyle::CE_ItemViewItem, &bare, &painter, cell.widget);
    painter.end();
    // The centre stands for the whole cell, away from borders and rounded corners at its edges.
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

QColor readableText(const QStyleOptionViewItem& cell, const QColor& background) {
    const bool selected = cell.state & QStyle::State_Selected;
    const QColor wanted = cell.palette.color(colourGroupOf(cell), selected ? QPalette::HighlightedText : QPalette::Text);
    if (contrastRatio(wanted, background) >= kTextContrast) {
        return wanted;
    }
    // Not a colour just past the line: the edges of smoothed letters are paler than the colour.
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

void ReadableTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // Set in the same group and role that readableText() reads the wanted colour from, chosen by
    // whether the cell is selected.
    cell.palette.setColor(colourGroupOf(cell), cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text,
                          readableText(cell, backgroundUnder(cell)));
    styleOf(cell)->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}
