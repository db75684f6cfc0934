// Private to the area-average kernels: the axis spans and the generic 1/64 kernel, written once
// for two accumulators: a 128-bit vector (the fast form) and four plain floats (the reference).
// Both do the same float operations in the same order, so they agree to the bit.
#pragma once

#include <cmath>
#include <cstdint>

#include "image/area_average.h"

namespace area_average_detail {

// How a rectangle's extent along one axis covers whole source pixels.
struct Span64 {
    int32_t first = 0;     // first pixel touched
    int32_t head = 0;      // covered part of a partial first pixel in 1/64, 0 when it is whole
    int32_t whole = 0;     // fully covered pixels after the head
    int32_t tail = 0;      // covered part of a partial last pixel in 1/64, 0 when there is none
    bool single = false;   // both ends fall within one pixel: that pixel counts whole, alone
    float extent = 1.0f;   // the axis' factor of the area
};

inline constexpr float kInv64 = 1.0f / float(kArea64One);

// a1 > a0. Computed in 64 bits so that no coordinate near the integer range can overflow.
inline Span64 MakeSpan64(int32_t a0, int32_t a1)
{
    Span64 s;
    s.first = a0 >> kArea64Shift;
    s.single = s.first == ((a1 - 1) >> kArea64Shift);
    if (s.single)
        return s;
    const int64_t ceil0 = ((int64_t(a0) + kArea64One - 1) >> kArea64Shift) << kArea64Shift;
    const int64_t floor1 = (int64_t(a1) >> kArea64Shift) << kArea64Shift;
    s.head = int32_t(ceil0 - a0);
    s.whole = int32_t((floor1 - ceil0) >> kArea64Shift);
    s.tail = int32_t(a1 - floor1);
    s.extent = float(s.whole) + float(s.head) * kInv64 + float(s.tail) * kInv64;
    return s;
}

// Calls f(index, weight, isWhole) for every pixel the span counts, in order.
template <class F>
inline void ForEachWeighted(const Span64& s, F&& f)
{
    int32_t i = s.first;
    if (s.single) {
        f(i, 1.0f, true);
        return;
    }
    if (s.head > 0)
        f(i++, float(s.head) * kInv64, false);
    for (int32_t n = 0; n < s.whole; ++n)
        f(i++, 1.0f, true);
    if (s.tail > 0)
        f(i, float(s.tail) * kInv64, false);
}

// Four floats B, G, R, A as one 128-bit vector.
using Vec4f = float __attribute__((vector_size(16)));
using Vec4i = int32_t __attribute__((vector_size(16)));

struct VecAcc {
    Vec4f v = {0, 0, 0, 0};

    static VecAcc Premultiplied(sBGRA p, uint32_t a)
    {
        const Vec4i c = {p.B, p.G, p.R, 1};
        return {__builtin_convertvector(c * int32_t(a), Vec4f)};
    }
    VecAcc operator*(float w) const { return {v * w}; }
    VecAcc& operator+=(const VecAcc& o)
    {
        v += o.v;
        return *this;
    }
    float operator[](int i) const { return v[i]; }
    VecAcc Quotient(float area) const
    {
        const Vec4f d = {v[3], v[3], v[3], area};
        return {v / d};
    }
};

struct PlainAcc {
    float v[4] = {0, 0, 0, 0};

    static PlainAcc Premultiplied(sBGRA p, uint32_t a)
    {
        return {{float(int32_t(p.B) * int32_t(a)), float(int32_t(p.G) * int32_t(a)),
                 float(int32_t(p.R) * int32_t(a)), float(a)}};
    }
    PlainAcc operator*(float w) const { return {{v[0] * w, v[1] * w, v[2] * w, v[3] * w}}; }
    PlainAcc& operator+=(const PlainAcc& o)
    {
        for (int i = 0; i < 4; ++i)
            v[i] += o.v[i];
        return *this;
    }
    float operator[](int i) const { return v[i]; }
    PlainAcc Quotient(float area) const { return {{v[0] / v[3], v[1] / v[3], v[2] / v[3], v[3] / area}}; }
};

inline uint8_t RoundToByte(float v)
{
    const float r = std::nearbyint(v);
    return r <= 0.0f ? 0 : r >= 255.0f ? 255 : uint8_t(r);
}

// Px(x, y) gives the pixel and its (possibly masked) alpha as {sBGRA, alpha}.
template <class Acc, class Px>
inline void Average64(sBGRA* dst, const Span64& sx, const Span64& sy, Px&& px)
{
    if (sx.single && sy.single) {
        const auto [p, a] = px(sx.first, sy.first);
        *dst = p;
        dst->A = uint8_t(a);
        return;
    }
    Acc sum;
    ForEachWeighted(sy, [&](int32_t y, float wy, bool wholeRow) {
        Acc line;
        ForEachWeighted(sx, [&](int32_t x, float wx, bool wholeColumn) {
            const auto [p, a] = px(x, y);
            const Acc v = Acc::Premultiplied(p, a);
            line += wholeColumn ? v : v * wx;
        });
        sum += wholeRow ? line : line * wy;
    });
    if (sum[3] == 0.0f)
        return;
    const Acc q = sum.Quotient(sx.extent * sy.extent);
    dst->B = RoundToByte(q[0]);
    dst->G = RoundToByte(q[1]);
    dst->R = RoundToByte(q[2]);
    dst->A = RoundToByte(q[3]);
}

// The reference instantiation of AreaAverageBox64, for tests that hold the fast one against it.
void AreaAverageBox64Reference(sBGRA* dst, const sBGRA* src, ptrdiff_t stride, const sRect& r);

}  // namespace area_average_detail
