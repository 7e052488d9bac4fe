#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// What the main window's controls need in the font they are shown in.
struct FormNeeds {
    QSize label;          // the label's size for its text
    int lineSpacing = 0;  // of the name row's font
    int buttonWidth = 0;  // for the wider of the button's two captions
    int menuBarWidth = 0; // every command on the bar shown whole
    int memoLineSpacing = 0;
    int heightAvailable = 0;   // for the client area on the screen, 0 when unknown
    int designLineSpacing = 0; // of the font the design was drawn for, 14 pixels when unknown
};

// Where each control goes, in the window's client area.
struct FormGeometry {
    QRect label, field, button, memo;
    QSize client;
};

// The designed positions and sizes, for the font they were designed in;
// a larger font widens and heightens what shows text by as much as the font grew, moves what
// follows along, and makes the window as wide and as tall as that needs. Nothing is made
// smaller than designed but the journal, which gives up lines (keeping three) where the window
// would be taller than the screen; the order of the controls stays.
FormGeometry fitForm(const FormNeeds& needs);

// The designed opening position of a window of client `size` in `frame`, moved as little as
// keeps the whole frame on `screen` (its available area). The position names the frame's
// corner where the platform knows the frame (`positionsFrame`), else the client's, the frame
// then added around it by the window manager.
QPoint openingPosition(QPoint designed, QSize size, const QMargins& frame, bool positionsFrame, const QRect& screen);
