/*
 * Measures how far apart two colours read, and moves a colour towards black or white until it
 * reads on its background. Channels are made linear, weighted into a luminance, and two luminances
 * give the ratio that readableOn tests at each step.
 */
#include "Contrast.h"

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

} // namespace

QColor mixedColour(const QColor& from, const QColor& to, double share) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    const auto channel = [share](float x, float y) { return static_cast<float>(x + (y - x) * share); };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()), channel(a.blueF(), b.blueF()));
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double x = luminance(a);
    const double y = luminance(b);
    // The larger luminance goes on top, so the order of the arguments doesn't matter. Black on
    // white gives 1.05 / 0.05 = 21.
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
    // Both extremes give about 4.58 at a background luminance near 0.18; elsewhere the better one
    // gives more.
    const QColor extreme = contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
    // The colour the palette meant, changed no more than it takes.
    constexpr int kSteps = 32;
    for (int step = 1; step < kSteps; ++step) {
        const QColor candidate = mixedColour(opaque, extreme, static_cast<double>(step) / kSteps);
        if (contrastRatio(candidate, background) >= ratio) {
            return candidate;
        }
    }
    return extreme;
}
