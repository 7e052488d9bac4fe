#include "ReadableColours.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <cmath>

namespace {

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double share) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto channel = [share](float x, float y) { return static_cast<float>(x + (y - x) * share); };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()), channel(a.blueF(), b.blueF()));
}

QStyle* styleOf(const QStyleOptionViewItem& cell) { return cell.widget ? cell.widget->style() : QApplication::style(); }

} // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

QColor readableOn(const QColor& background, const QColor& wanted, double ratio) {
    QColor opaque = wanted.toRgb();
    opaque.setAlpha(255);
    if (contrastRatio(opaque, background) >= ratio) {
        return opaque;
    }
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    const QColor extreme = contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
    // The colour the palette meant, changed no more than it takes.
    constexpr int kSteps = 32;
    for (int step = 1; step < kSteps; ++step) {
        const QColor candidate = mixed(opaque, extreme, static_cast<double>(step) / kSteps);
        if (contrastRatio(candidate, background) >= ratio) {
            return candidate;
        }
    }
    return extreme;
}

QPalette::ColorGroup colourGroupOf(const QStyleOptionViewItem& cell) {
    if (!(cell.state & QStyle::State_Enabled)) {
        return QPalette::Disabled;
    }
    return cell.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
}

QColor backgroundUnder(const QStyleOptionViewItem& cell) {
    // The view's own background where the style paints nothing.
    const QColor base = cell.palette.color(colourGroupOf(cell), QPalette::Base);
    if (cell.rect.isEmpty()) {
        return base;
    }
    QStyleOptionViewItem bare = cell;
    bare.text.clear();
    bare.icon = {};
    bare.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration |
                       QStyleOptionViewItem::HasCheckIndicator);
    bare.state &= ~QStyle::State_HasFocus;
    bare.rect = QRect(QPoint(0, 0), cell.rect.size());
    QImage image(bare.rect.size(), QImage::Format_RGB32);
    image.fill(base);
    QPainter painter(&image);
    styleOf(cell)->drawControl(QStyle::CE_ItemViewItem, &bare, &painter, cell.widget);
    painter.end();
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
    cell.palette.setColor(colourGroupOf(cell), cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text,
                          readableText(cell, backgroundUnder(cell)));
    styleOf(cell)->drawControl(QStyle::CE_ItemViewItem, &cell, painter, cell.widget);
}
