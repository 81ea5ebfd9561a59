#pragma once

// What the eye gets from drawn pixels: the WCAG 2 relative luminance and contrast ratio of two colours,
// the background of a region (its commonest colour) and the strongest contrast drawn on it.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace pbk::test {

// Relative luminance of an sRGB colour, 0 for black to 1 for white (WCAG 2).
inline double relativeLuminance(const QColor& colour) {
    const auto linear = [](int component) {
        const double c = component / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

// The contrast ratio of two colours, 1 (none) to 21 (black on white).
inline double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The commonest colour of the region: the background that text or lines are drawn on.
inline QColor backgroundOf(const QImage& image, const QRect& region) {
    QHash<QRgb, int> counts;
    const QRect inside = region & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    }
    QRgb commonest = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            commonest = it.key();
        }
    }
    return QColor::fromRgb(commonest);
}

// The contrast of the pixel in the region that stands out most from the region's background: for a
// region holding text, the contrast of the text's full-strength strokes.
inline double strongestContrast(const QImage& image, const QRect& region) {
    const QColor background = backgroundOf(image, region);
    const QRect inside = region & image.rect();
    double strongest = 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            strongest = std::max(strongest, contrastRatio(QColor::fromRgb(image.pixel(x, y)), background));
    }
    return strongest;
}

} // namespace pbk::test
