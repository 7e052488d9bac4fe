#pragma once

#include <QColor>
#include <QPalette>
#include <QStyledItemDelegate>

#include "controls/Contrast.h"

class QStyleOptionViewItem;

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
