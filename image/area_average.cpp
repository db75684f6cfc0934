/*
 * Averages a source rectangle into one destination pixel, weighting colour by alpha and by the
 * covered part of each pixel. The 1/64 forms reject or clip the rectangle, cut each axis into a
 * span and pass Average64 a small reader that fetches a pixel and its alpha, so image, row, column
 * and mask differ only in that reader. The channel form uses the same spans with its own sum. The
 * float form has separate spans, truncates instead of rounding and composites over the
 * destination.
 */
#include "image/area_average.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "image/area_average_kernel.h"
#include "image/channel.h"
#include "image/tmtc.h"

using namespace area_average_detail;

namespace {

// The one axis a row or column form does not read: a single pixel, factor 1.
constexpr Span64 kUnitSpan{0, 0, 0, 0, true, 1.0f};

// The kernel takes the weighting alpha apart from the pixel, so that a mask can lower it; here it
// is simply the pixel's own.
inline std::pair<sBGRA, uint32_t> Own(const sBGRA& p) { return {p, p.A}; }

// Cuts a 1/64 rectangle to an image of size; false when nothing is left.
bool ClipRect64(const sRect& r, const sSize& size, sRect& out)
{
    out.x0 = std::max(r.x0, 0);
    out.y0 = std::max(r.y0, 0);
    // The image edge in 1/64 units passes 32 bits from a size of 2^25 pixels, so it is compared in
    // 64 bits; the minimum with r.x1 fits again.
    out.x1 = int32_t(std::min<int64_t>(r.x1, int64_t(size.x) * kArea64One));
    out.y1 = int32_t(std::min<int64_t>(r.y1, int64_t(size.y) * kArea64One));
    return out.x0 < out.x1 && out.y0 < out.y1;
}

template <class Acc>
void Box64(sBGRA* dst, const sBGRA* src, ptrdiff_t stride, const sRect& r)
{
    // MakeSpan64 needs an end beyond its start, so empty and inverted rectangles leave here.
    if (r.x1 <= r.x0 || r.y1 <= r.y0)
        return;
    Average64<Acc>(dst, MakeSpan64(r.x0, r.x1), MakeSpan64(r.y0, r.y1),
                   [=](int32_t x, int32_t y) { return Own(src[ptrdiff_t(y) * stride + x]); });
}

}  // namespace

void AreaAverageRow64(sBGRA* dst, const sBGRA* row, const sRect& r)
{
    if (r.x1 <= r.x0)
        return;
    const Span64 sx = MakeSpan64(r.x0, r.x1);
    // x counts from the rectangle's column 0 while row starts at the first touched pixel: with
    // r.x0 = 130, first is 2 and column 2 is read from row[0].
    Average64<VecAcc>(dst, sx, kUnitSpan, [=](int32_t x, int32_t) { return Own(row[x - sx.first]); });
}

void AreaAverageColumn64(sBGRA* dst, const sBGRA* col, ptrdiff_t stride, const sRect& r)
{
    if (r.y1 <= r.y0)
        return;
    // For 130 to 200 the span starts at pixel 2 with head 62, whole 0 and tail 8, an extent of
    // 70/64.
    const Span64 sy = MakeSpan64(r.y0, r.y1);
    Average64<VecAcc>(dst, kUnitSpan, sy,
                      [=](int32_t, int32_t y) { return Own(col[ptrdiff_t(y - sy.first) * stride]); });
}

void AreaAverageBox64(sBGRA* dst, const sBGRA* src, ptrdiff_t stride, const sRect& r)
{
    Box64<VecAcc>(dst, src, stride, r);
}

void area_average_detail::AreaAverageBox64Reference(sBGRA* dst, const sBGRA* src, ptrdiff_t stride,
                                                    const sRect& r)
{
    Box64<PlainAcc>(dst, src, stride, r);
}

void AreaAverageTC64(sBGRA* dst, const TMTC& src, const sRect& r)
{
    sRect c;
    if (!src.isEnable() || !ClipRect64(r, *src.PSZ(), c))
        return;
    const TCDataStruct* s = src.TCDS();
    Average64<VecAcc>(dst, MakeSpan64(c.x0, c.x1), MakeSpan64(c.y0, c.y1),
                      [s](int32_t x, int32_t y) { return Own(*TCSeek32(s, x, y)); });
}

void AreaAverageTCMask64(sBGRA* dst, const TMTC& src, const TChannel& mask, const sRect& r)
{
    // Both are read at the same positions: only where both exist.
    const sSize both{std::min(src.Width(), mask.Width()), std::min(src.Height(), mask.Height())};
    sRect c;
    if (!src.isEnable() || !mask.isEnable() || !ClipRect64(r, both, c))
        return;
    const TCDataStruct* s = src.TCDS();
    const TCDataStruct* m = mask.TCDS();
    Average64<VecAcc>(dst, MakeSpan64(c.x0, c.x1), MakeSpan64(c.y0, c.y1), [s, m](int32_t x, int32_t y) {
        const sBGRA p = *TCSeek32(s, x, y);
        // Alpha 200 under mask 128 counts as 25600 / 255 = 100. A masked-out pixel adds no colour,
        // but its area still lowers the resulting alpha.
        return std::pair<sBGRA, uint32_t>{p, uint32_t(p.A) * *TCSeek8(m, x, y) / 255};
    });
}

void AreaAverageCH64(uint8_t* dst, const TChannel& src, const sRect& r)
{
    sRect c;
    if (!src.isEnable() || !ClipRect64(r, *src.PSZ(), c))
        return;
    const TCDataStruct* s = src.TCDS();
    const Span64 sx = MakeSpan64(c.x0, c.x1), sy = MakeSpan64(c.y0, c.y1);
    // A lone pixel is copied even when it is 0, whereas the averaging path below keeps *dst on a
    // zero sum.
    if (sx.single && sy.single) {
        *dst = *TCSeek8(s, sx.first, sy.first);
        return;
    }
    float sum = 0.0f;
    ForEachWeighted(sy, [&](int32_t y, float wy, bool wholeRow) {
        float line = 0.0f;
        ForEachWeighted(sx, [&](int32_t x, float wx, bool wholeColumn) {
            const float v = float(*TCSeek8(s, x, y));
            line += wholeColumn ? v : v * wx;
        });
        sum += wholeRow ? line : line * wy;
    });
    // Values 10 and 20, each half covered in a single row, sum to 15 over an extent of 1 and give
    // 15.
    if (sum > 0.0f)
        *dst = RoundToByte(sum / (sx.extent * sy.extent));
}

namespace {

// One axis of a float rectangle, in the terms of the 1/64 spans.
struct SpanF {
    int32_t first = 0;
    float head = 0.0f;  // weight of a partial first pixel, 0 when it is whole
    int32_t whole = 0;
    float tail = 0.0f;
    bool single = false;
    float extent = 1.0f;
};

// a1 > a0 >= 0.
SpanF MakeSpanF(float a0, float a1)
{
    SpanF s;
    // Truncation equals floor only because a0 is not negative.
    s.first = int32_t(a0);
    const float c0 = std::ceil(a0), f1 = std::floor(a1);
    // The last touched pixel is ceil(a1) - 1, so an end exactly on a border does not reach the
    // next one: 2.25 to 3.0 is pixel 2 alone.
    s.single = float(s.first) == std::ceil(a1) - 1.0f;
    if (s.single)
        return s;
    // From 1.25 to 4.5: head 0.75, whole 2, tail 0.5, extent 3.25.
    s.head = c0 - a0;
    s.whole = int32_t(f1 - c0);
    s.tail = a1 - f1;
    s.extent = float(s.whole) + s.head + s.tail;
    return s;
}

template <class F>
void ForEachWeightedF(const SpanF& s, F&& f)
{
    int32_t i = s.first;
    if (s.single) {
        f(i, 1.0f);
        return;
    }
    // Without a head, first is itself a whole pixel, so the index must not advance here.
    if (s.head > 0.0f)
        f(i++, s.head);
    for (int32_t n = 0; n < s.whole; ++n)
        f(i++, 1.0f);
    if (s.tail > 0.0f)
        f(i, s.tail);
}

inline uint8_t TruncClamp(float v)
{
    // Written as a negated test so that NaN also gives 0.
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : uint8_t(int32_t(v));
}

}  // namespace

void AreaAverageTCF(sBGRA* dst, const TMTC& src, sFRect& r)
{
    if (!src.isEnable())
        return;
    // The lowered ends stay visible to the caller; the raised starts are kept in locals.
    r.x1 = std::min(r.x1, float(src.Width()));
    r.y1 = std::min(r.y1, float(src.Height()));
    // A start left of or above the image would read outside it; NaN fails every test and stops.
    const float x0 = std::max(r.x0, 0.0f), y0 = std::max(r.y0, 0.0f);
    if (!(x0 < r.x1 && y0 < r.y1))
        return;
    const SpanF sx = MakeSpanF(x0, r.x1), sy = MakeSpanF(y0, r.y1);
    const TCDataStruct* s = src.TCDS();

    float sumR = 0.0f, sumG = 0.0f, sumB = 0.0f, sumA = 0.0f;
    ForEachWeightedF(sy, [&](int32_t y, float wy) {
        ForEachWeightedF(sx, [&](int32_t x, float wx) {
            const sBGRA p = *TCSeek32(s, x, y);
            const float aw = float(p.A) * (wx * wy);
            sumR += float(p.R) * aw;
            sumG += float(p.G) * aw;
            sumB += float(p.B) * aw;
            sumA += aw;
        });
    });
    if (!(sumA > 0.0f))
        return;
    // Inside one pixel the sums are that pixel's, used as they are.
    const float A = (sx.single && sy.single) ? 0.0f : sx.extent * sy.extent;
    // As is the mean alpha, and Ps the mean of colour times alpha, hence the further division by
    // 255 when compositing.
    const float As = A > 0.0f ? sumA / A : sumA;
    const float Ps[3] = {A > 0.0f ? sumR / A : sumR, A > 0.0f ? sumG / A : sumG, A > 0.0f ? sumB / A : sumB};
    const float sums[3] = {sumR, sumG, sumB};
    uint8_t* c[3] = {&dst->R, &dst->G, &dst->B};
    if (dst->A != 0) {
        // A single pixel of 200 with alpha 128 over an opaque 100 gives 49.8 + 100.4, stored as
        // 150. The 0.001 keeps a result just under an integer from being cut to the one below.
        const float da = float(dst->A);
        for (int i = 0; i < 3; ++i)
            *c[i] = TruncClamp(float(*c[i]) * (255.0f - As) / 255.0f + Ps[i] / 255.0f + 0.001f);
        dst->A = TruncClamp(As + (255.0f - As) * da / 255.0f + 0.001f);
    } else {
        // A transparent destination has no colour to mix in, so the alpha weight is divided out
        // again.
        for (int i = 0; i < 3; ++i)
            *c[i] = TruncClamp(sums[i] / sumA + 0.001f);
        dst->A = TruncClamp(As + 0.001f);
    }
}
