// The walk shared by the tiled images' partial reductions into a flat image.
#pragma once

#include <cstdint>

#include "image/geometry.h"
#include "image/tmtc.h"

// Each destination pixel of the box (clipped to dst) averages the (nX + 1) x (nY + 1) source
// pixels from its 22.10 step position over the source area simgW x simgH at (sx, sy);
// average(x0, y0, nX, nY, count) returns the pixel word.
template <class Average>
void SmallenPartWalk(TMTC& dst, sBox r, int32_t sx, int32_t sy, int32_t simgW, int32_t simgH, Average average)
{
    if (!dst.clipping(&r)) return;
    const int64_t W = dst.Width(), H = dst.Height();
    const int64_t stepX = int64_t(simgW) * 1024 / W, stepY = int64_t(simgH) * 1024 / H;
    const int32_t nX = int32_t(simgW / W), nY = int32_t(simgH / H);
    const uint32_t count = uint32_t(nX + 1) * uint32_t(nY + 1);
    for (int32_t y = r.y; y < r.y + r.h; ++y) {
        const int32_t y0 = sy + int32_t((stepY * y) >> 10);
        sBGRA* d = dst.pixelAt(r.x, y);
        for (int32_t x = r.x; x < r.x + r.w; ++x) {
            const int32_t x0 = sx + int32_t((stepX * x) >> 10);
            (d++)->all = average(x0, y0, nX, nY, count);
        }
    }
}
