// Private to the resamplers: the averaging kernel and the box walk, written once over an
// operations type so that the slot-by-slot reference and the flat-store fast walks do the same
// float operations in the same order and agree to the bit.
//
// Ops (for the slot walk) provides: Acc (the accumulator, zero-initialised by Acc{}); add(acc, x, y);
// addRate(acc, x, y, w); line(acc, y, c0, wL, nX, wR) (the line sum of row y added into acc);
// static mulAdd(acc, t, w) (acc += t * w channel by channel); put(dst, acc, area); dst(x, y).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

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

// How a 16.16 span [a0, a1) along one axis covers source pixels.
struct AxisWeights {
    int32_t first = 0;   // first pixel touched
    float head = 0.0f;   // weight of a partial first pixel, 0 when it is whole
    int64_t whole = 0;   // whole pixels after the head
    float tail = 0.0f;   // weight of a partial last pixel, 0 when there is none
    bool single = false; // the span lies inside one pixel (not touching its start)
    float extent = 0.0f; // a1 - a0 in pixels
};

inline AxisWeights Weigh(int64_t a0, int64_t a1)
{
    const int64_t ceil0 = (a0 + kFixFracMask) & kFixMask64, floor1 = a1 & kFixMask64;
    AxisWeights w;
    w.first = int32_t(a0 >> kFixShift);
    w.head = float(ceil0 - a0) * kInvFix;
    w.whole = (floor1 - ceil0) >> kFixShift;
    w.tail = float(a1 - floor1) * kInvFix;
    w.single = w.whole < 0;
    w.extent = float(a1 - a0) * kInvFix;
    return w;
}

// Inside one pixel the pixel counts alone; inside one column or row only the other axis weighs.
inline float AreaOf(const AxisWeights& x, const AxisWeights& y)
{
    if (x.single)
        return y.single ? 1.0f : y.extent;
    return y.single ? x.extent : x.extent * y.extent;
}

// Cuts a 16.16 span to [0, limit pixels); false when nothing is left.
inline bool ClipSpan(int64_t& a0, int64_t& a1, int32_t limit)
{
    a0 = std::max<int64_t>(a0, 0);
    a1 = std::min<int64_t>(a1, int64_t(limit) * kFixOne);
    return a0 < a1;
}

// Averages the 16.16 source rectangle r into dst. The rectangle is cut to the source size;
// nothing is read or written when nothing is left of it.
template <class Ops>
void AverageRect(Ops& ops, uint8_t* dst, FixRect r, const sSize& srcSize)
{
    if (!ClipSpan(r.x0, r.x1, srcSize.x) || !ClipSpan(r.y0, r.y1, srcSize.y))
        return;
    const AxisWeights cx = Weigh(r.x0, r.x1), cy = Weigh(r.y0, r.y1);
    const int32_t c0 = cx.first;
    const float wL = cx.head, wR = cx.tail;
    const int64_t nX = cx.whole;

    typename Ops::Acc acc{};
    if (cx.single && cy.single) {
        ops.add(acc, c0, cy.first);
    } else if (cx.single) {
        int32_t y = cy.first;
        if (cy.head > 0.0f)
            ops.addRate(acc, c0, y++, cy.head);
        for (int64_t n = 0; n < cy.whole; ++n)
            ops.add(acc, c0, y++);
        if (cy.tail > 0.0f)
            ops.addRate(acc, c0, y, cy.tail);
    } else if (cy.single) {
        ops.line(acc, cy.first, c0, wL, nX, wR);
    } else {
        int32_t y = cy.first;
        if (cy.head > 0.0f) {
            typename Ops::Acc t{};
            ops.line(t, y++, c0, wL, nX, wR);
            Ops::mulAdd(acc, t, cy.head);
        }
        for (int64_t n = 0; n < cy.whole; ++n)
            ops.line(acc, y++, c0, wL, nX, wR);
        if (cy.tail > 0.0f) {
            typename Ops::Acc t{};
            ops.line(t, y, c0, wL, nX, wR);
            Ops::mulAdd(acc, t, cy.tail);
        }
    }
    ops.put(dst, acc, AreaOf(cx, cy));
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

// The same walk over a flat store, one destination row at a time: the column weights are worked
// out once per call, and each source row is swept once per destination row into a row of
// accumulators. Every accumulator sees the same operations in the same order as AverageRect.
//
// Traits: Pixel, Acc, static Acc load(const Pixel*), static void put(uint8_t* dst, Acc, area).
// srcRow(y) gives pixel 0 of source row y, dstAt(x, y) the destination pixel.
template <class Traits, class SrcRow, class DstAt>
void WalkRows(const CScaleImage::AxisPlan& px, const CScaleImage::AxisPlan& py, const sSize& srcSize, SrcRow srcRow,
              DstAt dstAt)
{
    using Acc = typename Traits::Acc;
    using Pixel = typename Traits::Pixel;
    std::vector<AxisWeights> cols;
    std::vector<int32_t> xs;
    for (int32_t x = px.first; x <= px.last; ++x) {
        int64_t x0, x1;
        if (px.span(x, x0, x1) && ClipSpan(x0, x1, srcSize.x)) {
            cols.push_back(Weigh(x0, x1));
            xs.push_back(x);
        }
    }
    const size_t n = cols.size();
    std::vector<Acc> acc(n);

    auto sweep = [&](int32_t r, float w, bool partial) {
        const Pixel* row = srcRow(r);
        for (size_t i = 0; i < n; ++i) {
            const AxisWeights& c = cols[i];
            const Pixel* p = row + c.first;
            if (c.single) {
                acc[i] += partial ? Traits::load(p) * w : Traits::load(p);
                continue;
            }
            Acc t{};
            Acc& into = partial ? t : acc[i];
            if (c.head > 0.0f)
                into += Traits::load(p++) * c.head;
            for (int64_t k = 0; k < c.whole; ++k)
                into += Traits::load(p++);
            if (c.tail > 0.0f)
                into += Traits::load(p) * c.tail;
            if (partial)
                acc[i] += t * w;
        }
    };

    for (int32_t y = py.first; y <= py.last; ++y) {
        int64_t y0, y1;
        if (!py.span(y, y0, y1) || !ClipSpan(y0, y1, srcSize.y))
            continue;
        const AxisWeights cy = Weigh(y0, y1);
        std::fill(acc.begin(), acc.end(), Acc{});
        if (cy.single) {
            sweep(cy.first, 1.0f, false);
        } else {
            int32_t r = cy.first;
            if (cy.head > 0.0f)
                sweep(r++, cy.head, true);
            for (int64_t k = 0; k < cy.whole; ++k)
                sweep(r++, 1.0f, false);
            if (cy.tail > 0.0f)
                sweep(r, cy.tail, true);
        }
        for (size_t i = 0; i < n; ++i)
            Traits::put(dstAt(xs[i], y), acc[i], AreaOf(cols[i], cy));
    }
}

}  // namespace scale_image_detail
