// Private to the resamplers: the averaging kernel and the box walk, written once over an
// operations type so that the slot-by-slot reference and the flat-store fast walks do the same
// float operations in the same order and agree to the bit.
//
// Ops provides: Acc (the accumulator, zero-initialised by Acc{}); add(acc, x, y);
// addRate(acc, x, y, w); line(acc, y, c0, wL, nX, wR) (the line sum of row y added into acc);
// static mulAdd(acc, t, w) (acc += t * w channel by channel); put(dst, acc, area); dst(x, y).
#pragma once

#include <algorithm>
#include <cstdint>

#include "image/scale_image.h"

namespace scale_image_detail {

inline constexpr float kInvFix = 1.0f / 65536.0f;
inline constexpr int64_t kFixMask64 = ~int64_t(kFixFracMask);

struct FixRect {
    int64_t x0, y0, x1, y1;
};

// Trunc of a float, clamped to 0..255; NaN (0 / 0) gives 0.
inline uint8_t TruncToByte(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return uint8_t(int32_t(v));
}

// The 0.01 lifts sums that float error left just under a whole number.
inline void PutPlain32(uint8_t* dst, float b, float g, float r, float a, float area)
{
    dst[0] = TruncToByte((b + 0.01f) / area);
    dst[1] = TruncToByte((g + 0.01f) / area);
    dst[2] = TruncToByte((r + 0.01f) / area);
    dst[3] = TruncToByte((a + 0.01f) / area);
}

// Colours are premultiplied sums; an area without alpha becomes transparent white.
inline void PutAlpha32(uint8_t* dst, float b, float g, float r, float a, float area)
{
    if (a == 0.0f) {
        dst[0] = dst[1] = dst[2] = 255;
        dst[3] = 0;
        return;
    }
    dst[0] = TruncToByte(b / a + 0.01f);
    dst[1] = TruncToByte(g / a + 0.01f);
    dst[2] = TruncToByte(r / a + 0.01f);
    dst[3] = TruncToByte(a / area + 0.01f);
}

// Averages the 16.16 source rectangle r into dst. The rectangle is cut to the source size;
// nothing is read or written when nothing is left of it.
template <class Ops>
void AverageRect(Ops& ops, uint8_t* dst, FixRect r, const sSize& srcSize)
{
    r.x0 = std::max<int64_t>(r.x0, 0);
    r.y0 = std::max<int64_t>(r.y0, 0);
    r.x1 = std::min<int64_t>(r.x1, int64_t(srcSize.x) * kFixOne);
    r.y1 = std::min<int64_t>(r.y1, int64_t(srcSize.y) * kFixOne);
    if (r.x1 <= r.x0 || r.y1 <= r.y0)
        return;
    const int64_t cx0 = (r.x0 + kFixFracMask) & kFixMask64, cy0 = (r.y0 + kFixFracMask) & kFixMask64;
    const int64_t fx1 = r.x1 & kFixMask64, fy1 = r.y1 & kFixMask64;
    const float wL = float(cx0 - r.x0) * kInvFix, wT = float(cy0 - r.y0) * kInvFix;
    const float wR = float(r.x1 - fx1) * kInvFix, wB = float(r.y1 - fy1) * kInvFix;
    const int64_t nX = (fx1 - cx0) >> kFixShift, nY = (fy1 - cy0) >> kFixShift;
    const float W = float(r.x1 - r.x0) * kInvFix, H = float(r.y1 - r.y0) * kInvFix;
    const int32_t c0 = int32_t(r.x0 >> kFixShift), r0 = int32_t(r.y0 >> kFixShift);

    typename Ops::Acc acc{};
    if (nX < 0 && nY < 0) {  // inside one source pixel
        ops.add(acc, c0, r0);
        ops.put(dst, acc, 1.0f);
        return;
    }
    if (nX < 0) {  // inside one source column
        int32_t y = r0;
        if (wT > 0.0f)
            ops.addRate(acc, c0, y++, wT);
        for (int64_t n = 0; n < nY; ++n)
            ops.add(acc, c0, y++);
        if (wB > 0.0f)
            ops.addRate(acc, c0, y, wB);
        ops.put(dst, acc, H);
        return;
    }
    if (nY < 0) {  // inside one source row
        ops.line(acc, r0, c0, wL, nX, wR);
        ops.put(dst, acc, W);
        return;
    }
    int32_t y = r0;
    if (wT > 0.0f) {
        typename Ops::Acc t{};
        ops.line(t, y++, c0, wL, nX, wR);
        Ops::mulAdd(acc, t, wT);
    }
    for (int64_t n = 0; n < nY; ++n)
        ops.line(acc, y++, c0, wL, nX, wR);
    if (wB > 0.0f) {
        typename Ops::Acc t{};
        ops.line(t, y, c0, wL, nX, wR);
        Ops::mulAdd(acc, t, wB);
    }
    ops.put(dst, acc, W * H);
}

// Every planned destination pixel, rows top to bottom, columns left to right.
template <class Ops>
void Walk(Ops& ops, const CScaleImage::AxisPlan& px, const CScaleImage::AxisPlan& py, const sSize& srcSize)
{
    for (int32_t y = py.first; y <= py.last; ++y) {
        int64_t y0, y1;
        if (!py.span(y, y0, y1))
            continue;
        for (int32_t x = px.first; x <= px.last; ++x) {
            int64_t x0, x1;
            if (!px.span(x, x0, x1))
                continue;
            AverageRect(ops, ops.dst(x, y), FixRect{x0, y0, x1, y1}, srcSize);
        }
    }
}

}  // namespace scale_image_detail
