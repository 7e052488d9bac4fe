#pragma once

#include <QColor>
#include <QPalette>
#include <QStyledItemDelegate>

class QStyleOptionViewItem;

// How far apart two colours read, as the web's accessibility guidelines measure it: from 1
// (the same) to 21 (black on white). Text wants 4.5, a shape such as a bar 3.
double contrastRatio(const QColor& a, const QColor& b);

constexpr double kTextContrast = 4.5;
constexpr double kShapeContrast = 3.0;

// `wanted` where it reads on `background` at `ratio` or better; otherwise the nearest colour
// towards black or white (whichever stands further from the background) that does. Any ratio up
// to 4.5 is always reached.
QColor readableOn(const QColor& background, const QColor& wanted, double ratio);

// The colour group the style paints an item view's cell in: disabled, or inactive when its
// window is not the active one.
QPalette::ColorGroup colourGroupOf(const QStyleOptionViewItem& cell);

// The colour the style paints under a cell's text, as it paints it: the selection of an
// inactive window is pale in some themes, a style sheet may choose its own, some styles paint
// the selection without the palette at all.
QColor backgroundUnder(const QStyleOptionViewItem& cell);

// The cell's text colour (the model's or the palette's) where it reads on `background`, else
// black or white, whichever reads better.
QColor readableText(const QStyleOptionViewItem& cell, const QColor& background);

// Paints cells as the style does, with their text made readable on whatever the style puts
// under it.
class ReadableTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
