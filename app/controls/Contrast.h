#pragma once

#include <QColor>

// How far apart two colours read, as the web's accessibility guidelines measure it: from 1
// (the same) to 21 (black on white). Text wants 4.5, a shape such as a bar 3.
double contrastRatio(const QColor& a, const QColor& b);

constexpr double kTextContrast = 4.5;
constexpr double kShapeContrast = 3.0;

// `wanted` where it reads on `background` at `ratio` or better; otherwise the nearest colour
// towards black or white (whichever stands further from the background) that does. Any ratio up
// to 4.5 is always reached.
QColor readableOn(const QColor& background, const QColor& wanted, double ratio);

// `from` moved `share` of the way (0 to 1) towards `to`, channel by channel: a colour drawn at
// `share` opacity over `from`.
QColor mixedColour(const QColor& from, const QColor& to, double share);
