#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWindow>
#include <QWidget>

#include <algorithm>
#include <array>
#include <optional>

namespace {

// The parts of `screen` right of, left of, below and above `around`, in that order of preference;
// all of it when `around` is elsewhere.
std::array<QRect, 4> sidesOf(const QRect& screen, const QRect& around) {
    const QRect a = around.intersected(screen);
    if (a.isEmpty()) {
        return {screen, screen, screen, screen};
    }
    return {QRect(QPoint(a.right() + 1, screen.top()), screen.bottomRight()),
            QRect(screen.topLeft(), QPoint(a.left() - 1, screen.bottom())),
            QRect(QPoint(screen.left(), a.bottom() + 1), screen.bottomRight()),
            QRect(screen.topLeft(), QPoint(screen.right(), a.top() - 1))};
}

bool holds(const QRect& side, QSize size) { return side.width() >= size.width() && side.height() >= size.height(); }

enum Side { Right, Left, Below, Above };

// `size` on side number `side` of `around`, against it and level with it as far as `room` lets.
QRect placedIn(const QRect& room, int side, const QRect& around, QSize size) {
    const QSize shown = size.boundedTo(room.size());
    const auto level = [](int wanted, int low, int high) { return std::clamp(wanted, low, std::max(low, high)); };
    const int top = level(around.top(), room.top(), room.bottom() - shown.height() + 1);
    const int left = level(around.left(), room.left(), room.right() - shown.width() + 1);
    switch (side) {
    case Right: return {QPoint(room.left(), top), shown};
    case Left: return {QPoint(room.right() - shown.width() + 1, top), shown};
    case Below: return {QPoint(left, room.top()), shown};
    default: return {QPoint(left, room.bottom() - shown.height() + 1), shown};
    }
}

std::optional<QRect> roomiest(const std::array<QRect, 4>& sides, const QRect& around, QSize wanted, QSize least) {
    std::optional<QRect> best;
    qint64 bestArea = -1;
    for (int side = Right; side <= Above; ++side) {
        const QRect& room = sides[static_cast<std::size_t>(side)];
        if (!holds(room, least)) {
            continue;
        }
        const QSize shown = wanted.boundedTo(room.size());
        const qint64 area = qint64(shown.width()) * shown.height();
        if (area > bestArea) {
            bestArea = area;
            best = placedIn(room, side, around, wanted);
        }
    }
    return best;
}

} // namespace

QRect placeBeside(const QRect& screen, const QRect& mainWindow, const QRect& keptInReach, QSize wanted, QSize least) {
    least = least.boundedTo(wanted);
    const std::array<QRect, 4> besideWindow = sidesOf(screen, mainWindow);
    for (int side = Right; side <= Above; ++side) {
        if (holds(besideWindow[static_cast<std::size_t>(side)], wanted)) {
            return placedIn(besideWindow[static_cast<std::size_t>(side)], side, mainWindow, wanted);
        }
    }
    if (const std::optional<QRect> placed = roomiest(besideWindow, mainWindow, wanted, least)) {
        return *placed;
    }
    // Over the main window then, but never over what must stay in reach.
    const std::array<QRect, 4> besideButton = sidesOf(screen, keptInReach);
    if (const std::optional<QRect> placed = roomiest(besideButton, keptInReach, wanted, least)) {
        return *placed;
    }
    // A screen too small for the window anywhere: as much of it as fits, at the screen's corner.
    return {screen.topLeft(), wanted.boundedTo(screen.size())};
}

void placeBeside(QWidget& window, const QWidget& mainWindow, const QWidget& keptInReach) {
    QScreen* screen = mainWindow.screen() ? mainWindow.screen() : QGuiApplication::primaryScreen();
    window.setScreen(screen);
    // The window manager's frame is not known before the window is shown; it is the same for
    // windows of one program.
    const QRect frame = mainWindow.frameGeometry();
    const QRect inner = mainWindow.geometry();
    QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                     frame.bottom() - inner.bottom());
    // Windows knows a window's own frame before it is shown, and a dialog's is not the main
    // window's: the one it will have.
    window.winId();
    if (const QWindow* handle = window.windowHandle(); handle && !handle->frameMargins().isNull()) {
        margins = handle->frameMargins();
    }
    const QSize thickness(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QRect button(keptInReach.mapToGlobal(QPoint(0, 0)), keptInReach.size());
    // Its least size as it will be shown, in its own style and fonts: before it is polished, the
    // layout says less (under Windows a little less, and it then ran off the screen's foot).
    window.ensurePolished();
    if (QLayout* layout = window.layout()) {
        layout->activate();
    }
    const QRect available = screen->availableGeometry();
    const QRect placed = placeBeside(available, frame, button, window.size() + thickness,
                                     window.minimumSizeHint().expandedTo(window.minimumSize()) + thickness);
    window.resize(placed.size() - thickness);
    // No smaller than its layout lets it, whatever the room: on the screen still.
    const QSize taken = window.size().expandedTo(window.minimumSize()) + thickness;
    const int left = std::clamp(placed.left(), available.left(), std::max(available.left(), available.right() + 1 - taken.width()));
    const int top = std::clamp(placed.top(), available.top(), std::max(available.top(), available.bottom() + 1 - taken.height()));
    // A window's position is that of its frame.
    window.move(left, top);
}
