#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// Where a window opened from the main window goes, as frames on the screen: beside the main
// window (right of it, else left, else below, else above) where `wanted` fits there whole;
// else on the side with the most room that still holds `least`, as large as that side allows;
// else beside the part that must stay in reach (the main window's button), wherever holds the
// most of it. Always within `screen`, and never over `keptInReach` while anything else holds
// `least`.
QRect placeBeside(const QRect& screen, const QRect& mainWindow, const QRect& keptInReach, QSize wanted, QSize least);

// Moves and sizes `window` (not shown yet, at the size it wants) by that rule, on the screen of
// `mainWindow`, keeping `keptInReach` (a part of the main window) uncovered. The window's frame
// is taken to be as thick as the main window's.
void placeBeside(QWidget& window, const QWidget& mainWindow, const QWidget& keptInReach);
