// Whether a picture shows the checkerboard of 4 x 4 squares that lists and previews lay under what
// is transparent.
#pragma once

#include <QImage>

#include <cstdlib>
#include <functional>

// Three neighbouring columns of the area (inside, in the image's coordinates) whose greys alternate
// every 4 rows: alike 8 rows apart and apart by more than a rounding 4 rows apart. A gradient laid
// left to right is the same all down a column, so an opaque one never shows that, nor does a name's
// lettering.
inline bool ShowsCheckerboard(const QImage& img, const std::function<bool(int x, int y)>& inside)
{
    const auto in = [&](int x, int y) { return x < img.width() && y < img.height() && inside(x, y); };
    const auto alternates = [&](int x, int y) {
        if (!in(x, y) || !in(x, y + 12)) return false;
        const int g0 = qGray(img.pixel(x, y)), g4 = qGray(img.pixel(x, y + 4));
        return std::abs(g0 - g4) >= 8 && qGray(img.pixel(x, y + 8)) == g0 && qGray(img.pixel(x, y + 12)) == g4;
    };
    for (int x = 0; x + 2 < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (alternates(x, y) && alternates(x + 1, y) && alternates(x + 2, y)) return true;
    return false;
}
