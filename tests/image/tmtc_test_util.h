// Small fixtures for the tests of the 32-bit images: pictures that are a function of (x, y), so
// that an expected pixel can be computed independently of the code under test.
#pragma once

#include <cstdint>
#include <vector>

#include "image/tmtc.h"

namespace tmtc_test {

// Every byte differs between neighbours and rows, alpha included.
inline uint32_t Pattern(int32_t x, int32_t y)
{
    return PackBGRA(uint32_t(x * 40 + y * 7) & 255, uint32_t(y * 50 + x) & 255, uint32_t(x * y * 13) & 255,
                    uint32_t(255 - x * 10 - y) & 255);
}

template <class Fn>
void Paint(TMTC& img, Fn fn)
{
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) img.pixelAt(x, y)->all = fn(x, y);
}

inline void PaintPattern(TMTC& img) { Paint(img, Pattern); }

// The picture row by row, top row first, whatever the image's row order.
inline std::vector<uint32_t> Pixels(const TMTC& img)
{
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) v.push_back(img.getColor(x, y));
    return v;
}

}  // namespace tmtc_test
