/*
 * Lays out the main window for the font in use and finds where it opens on the screen. fitForm
 * sizes the name row first, chains its controls from left to right, then puts the journal under
 * the lowest of them. openingPosition works on the whole frame and turns the result back into the
 * kind of position it was given.
 */
#include "FormFit.h"

#include <algorithm>
#include <cmath>

namespace {

// The design, and the lines of the font it was drawn for where the platform's is not known.
constexpr int kDesignLine = 14;
constexpr QRect kLabel(16, 21, 113, 14);
constexpr QRect kField(136, 14, 144, 21);
constexpr QRect kButton(288, 15, 75, 20);
constexpr QRect kMemo(0, 36, 400, 244);
// QRect::right() is the last pixel inside, hence the + 1 wherever an edge is needed: 136 - (128 +
// 1) leaves a gap of 7.
constexpr int kLabelToField = kField.left() - (kLabel.right() + 1);
constexpr int kFieldToButton = kButton.left() - (kField.right() + 1);
// The button keeps at least the gap it has to the field from the window's edge.
constexpr int kRightMargin = kFieldToButton;

int grown(int designed, double factor) { return std::max(designed, static_cast<int>(std::lround(designed * factor))); }

} // namespace

FormGeometry fitForm(const FormNeeds& needs) {
    const int designLine = needs.designLineSpacing > 0 ? needs.designLineSpacing : kDesignLine;
    // Heights gain the extra pixels of one line, while the field's width is scaled. With a line of
    // 21 against 14, the field goes from 144 by 21 to 216 by 28.
    const int growth = std::max(0, needs.lineSpacing - designLine);
    const double factor = std::max(1.0, double(needs.lineSpacing) / designLine);

    FormGeometry g;
    g.field = QRect(0, kField.y(), grown(kField.width(), factor), kField.height() + growth);
    g.button = QRect(0, kButton.y(), std::max(kButton.width(), needs.buttonWidth), kButton.height() + growth);
    const QSize label(std::max(kLabel.width(), needs.label.width()), std::max(kLabel.height(), needs.label.height()));
    // A label of the designed height sits where it was drawn; a taller one is centred on the field.
    const int labelTop = label.height() > kLabel.height() ? g.field.center().y() - label.height() / 2 : kLabel.y();
    g.label = QRect(QPoint(kLabel.x(), std::max(0, labelTop)), label);
    // The label's width must be final before the field moves, and the field's before the button
    // does.
    g.field.moveLeft(g.label.right() + 1 + kLabelToField);
    g.button.moveLeft(g.field.right() + 1 + kFieldToButton);

    const int rowBottom = std::max({g.label.bottom(), g.field.bottom(), g.button.bottom()});
    const int memoTop = std::max(kMemo.y(), rowBottom + 1);
    const double memoFactor = std::max(1.0, double(needs.memoLineSpacing) / designLine);
    const int width = std::max({kMemo.width(), g.button.right() + 1 + kRightMargin, needs.menuBarWidth});
    int memoHeight = grown(kMemo.height(), memoFactor);
    if (needs.heightAvailable > 0) {
        // The three lines win over the height available, so on a very low screen the client area
        // can still come out taller than asked.
        const int leastHeight = 3 * std::max(kDesignLine, needs.memoLineSpacing);
        memoHeight = std::max(leastHeight, std::min(memoHeight, needs.heightAvailable - memoTop));
    }
    g.memo = QRect(0, memoTop, width, memoHeight);
    g.client = QSize(width, g.memo.bottom() + 1);
    return g;
}

QPoint openingPosition(QPoint designed, QSize size, const QMargins& frame, bool positionsFrame, const QRect& screen) {
    const QPoint corner = positionsFrame ? designed : designed - QPoint(frame.left(), frame.top());
    const QSize framed = size.grownBy(frame);
    // The left edge is applied last, so a frame wider than the screen keeps its left side visible.
    // On a screen from 0 to 1919, a frame 416 wide starts at 1504 at most.
    const int x = std::max(screen.left(), std::min(corner.x(), screen.right() + 1 - framed.width()));
    const int y = std::max(screen.top(), std::min(corner.y(), screen.bottom() + 1 - framed.height()));
    return positionsFrame ? QPoint(x, y) : QPoint(x + frame.left(), y + frame.top());
}
