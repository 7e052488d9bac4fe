#pragma once

#include "ReadableColours.h"

// Draws a bar beside a cell's text, as long as the share the model gives for `role` (0 to 1)
// of the room the text leaves, so that a column of totals reads at a glance. The bar never
// lies under the text, and both read on whatever the style paints under them (3:1 for the
// bar, 4.5:1 for the text), selected or not, in the palette of the moment.
class ShareBarDelegate final : public ReadableTextDelegate {
public:
    ShareBarDelegate(int role, QObject* parent) : ReadableTextDelegate(parent), role_(role) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Room for the text of a total of up to 999 hours and a bar as wide beside it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int role_;
};
