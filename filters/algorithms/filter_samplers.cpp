/*
 * Computes one colour from the four pixels around a fixed-point position, or around two positions
 * averaged. A neighbour rule picks the right and lower pixel, Taps turns the fractions into four
 * weights, and each tap adds its alpha-weighted share to a Sums. A finishing step then divides the
 * colour sums by the summed weight and packs the result. The public samplers are combinations of
 * one neighbour rule and one finishing step, and the premultiplied one has its own tap and finish.
 * Results depend on exact integer rounding, so reordering the arithmetic changes pixels.
 */
#include "filters/algorithms/filter_samplers.h"

#include <algorithm>
#include <cmath>

namespace {

// The full weight of the four taps of one position.
constexpr uint32_t kFullWeight = 1u << 24;
// Added before a division or shift by the full weight to round to nearest.
constexpr uint32_t kHalfWeight = kFullWeight / 2;

// The members fit 32 bits because the weights of one sample add up to at most 1 << 24: times 255
// that is 4278190080, and adding kHalfWeight still does not wrap.
struct Sums {
    uint32_t b = 0, g = 0, r = 0, a = 0, t = 0;
};

// One tap: its weight times its alpha, and that product over 255 (as shifts) for the colours.
inline void Tap(Sums& s, uint32_t c, uint32_t w)
{
    const uint32_t alpha = ColA(c);
    if (alpha == 0) return;
    const uint32_t wa = w * alpha;
    s.a += wa;
    // Approximates wa / 255 by shifts; the next line makes up the lost unit. A full-weight opaque
    // pixel gives 16711680 + 65280 + 255 = 16777215, and the correction lifts it to exactly 1 <<
    // 24.
    uint32_t e = wa / 256 + wa / 65536 + wa / 16777216;
    e += e >> 23;
    s.r += e * ColR(c);
    s.g += e * ColG(c);
    s.b += e * ColB(c);
    s.t += e;
}

// Multiplies each colour by alpha a second time, so the result comes out premultiplied. Alpha and
// total weight are gathered as in Tap.
inline void TapPremul(Sums& s, double (&cs)[3], uint32_t c, uint32_t w)
{
    const uint32_t alpha = ColA(c);
    if (alpha == 0) return;
    const uint32_t wa = w * alpha;
    s.a += wa;
    uint32_t e = wa / 256 + wa / 65536 + wa / 16777216;
    e += e >> 23;
    const double k = double(alpha) / 255.0 * double(e);
    cs[0] += std::trunc(double(ColB(c)) * k);
    cs[1] += std::trunc(double(ColG(c)) * k);
    cs[2] += std::trunc(double(ColR(c)) * k);
    s.t += e;
}

// The four taps of a position in their order; halve gives each half its weight (pair samplers).
template <class Next>
inline void Taps(Sums& s, const SPixView& img, int32_t x, int32_t y, bool halve, Next&& next)
{
    const int32_t x0 = x >> 16, y0 = y >> 16;
    int32_t x1, y1;
    next(x0, y0, x1, y1);
    const uint32_t fx = Fraction12(x), fy = Fraction12(y);
    // With x = 0x14000 and a whole y, x0 is 1 and fx is 1024, so the left pixel weighs 4096 * 3072
    // and the right one 4096 * 1024. The four weights add up to 1 << 24.
    uint32_t w00 = (4096 - fy) * (4096 - fx), w10 = (4096 - fy) * fx, w01 = fy * (4096 - fx), w11 = fx * fy;
    // Two halved positions together stay within the full weight, so the sums cannot overflow and
    // the same finishing steps apply.
    if (halve) w00 >>= 1, w10 >>= 1, w01 >>= 1, w11 >>= 1;
    const sBGRA* r0 = img.row(y0);
    const sBGRA* r1 = img.row(y1);
    Tap(s, r0[x0].all, w00);
    Tap(s, r0[x1].all, w10);
    Tap(s, r1[x0].all, w01);
    Tap(s, r1[x1].all, w11);
}

inline uint32_t Plain(const Sums& s)
{
    // No tap contributed colour, so the answer is transparent white; this also guards the
    // divisions below.
    if (s.t == 0) return 0x00FFFFFFu;
    // The rounding term is half the full weight, not half of t, so faint samples can pass 255.
    // Colour 255 at alpha 64 has t = 4210752 and yields 256, which the mask turns into 0;
    // Saturating returns 255 there.
    const uint32_t b = ((s.b + kHalfWeight) / s.t) & 0xFF, g = ((s.g + kHalfWeight) / s.t) & 0xFF,
                   r = ((s.r + kHalfWeight) / s.t) & 0xFF;
    const uint32_t a = uint32_t(s.a + kHalfWeight) >> 24;
    return PackBGRA(b, g, r, a);
}

inline uint32_t SatAlpha(uint32_t a)
{
    // True from 254.5 full weights upward; the 64-bit sum keeps the comparison itself from
    // wrapping.
    if (uint64_t(a) + 0x1800000u >= (uint64_t(1) << 32)) return 255;
    return uint32_t(a + kHalfWeight) >> 24;
}

inline uint32_t Saturating(const Sums& s)
{
    if (s.t == 0) return 0x00FFFFFFu;
    const uint32_t b = std::min<uint32_t>((s.b + kHalfWeight) / s.t, 255),
                   g = std::min<uint32_t>((s.g + kHalfWeight) / s.t, 255),
                   r = std::min<uint32_t>((s.r + kHalfWeight) / s.t, 255);
    return PackBGRA(b, g, r, SatAlpha(s.a));
}

inline void ClampNext(const SPixView& img, int32_t x0, int32_t y0, int32_t& x1, int32_t& y1)
{
    // On the last column the pixel becomes its own neighbour, so the edge colour continues.
    x1 = std::min(x0 + 1, img.w - 1);
    y1 = std::min(y0 + 1, img.h - 1);
}

inline void WrapNext(const SPixView& img, int32_t x0, int32_t y0, int32_t& x1, int32_t& y1)
{
    // Handles a single step past the edge only; x0 must already lie inside the image.
    x1 = x0 + 1 == img.w ? 0 : x0 + 1;
    y1 = y0 + 1 == img.h ? 0 : y0 + 1;
}

inline void TileNext(const SPixView& img, int32_t x0, int32_t y0, int32_t& x1, int32_t& y1)
{
    // The mask works only for sides that are powers of two: with a width of 256, column 255 gives
    // 256 & 255 = 0.
    x1 = (x0 + 1) & (img.w - 1);
    y1 = (y0 + 1) & (img.h - 1);
}

template <class NextFn>
Sums One(const SPixView& img, int32_t x, int32_t y, NextFn next)
{
    Sums s;
    Taps(s, img, x, y, false, [&](int32_t a, int32_t b, int32_t& c, int32_t& d) { next(img, a, b, c, d); });
    return s;
}

Sums Pair(const SPixView& img, const SSamplePos* a, const SSamplePos* b)
{
    Sums s;
    auto next = [&](int32_t x0, int32_t y0, int32_t& x1, int32_t& y1) { ClampNext(img, x0, y0, x1, y1); };
    Taps(s, img, a->x, a->y, true, next);
    Taps(s, img, b->x, b->y, true, next);
    return s;
}

}  // namespace

uint32_t SampleBilinearClamp(const SPixView& img, int32_t x, int32_t y) { return Plain(One(img, x, y, ClampNext)); }
uint32_t SampleBilinearClampSat(const SPixView& img, int32_t x, int32_t y)
{
    return Saturating(One(img, x, y, ClampNext));
}
uint32_t SampleBilinearPair(const SPixView& img, const SSamplePos* a, const SSamplePos* b)
{
    return Plain(Pair(img, a, b));
}
uint32_t SampleBilinearPairSat(const SPixView& img, const SSamplePos* a, const SSamplePos* b)
{
    return Saturating(Pair(img, a, b));
}
uint32_t SampleBilinearWrap(const SPixView& img, int32_t x, int32_t y) { return Plain(One(img, x, y, WrapNext)); }
uint32_t SampleBilinearWrapSat(const SPixView& img, int32_t x, int32_t y)
{
    return Saturating(One(img, x, y, WrapNext));
}
uint32_t SampleBilinearTileSat(const SPixView& img, int32_t x, int32_t y)
{
    return Saturating(One(img, x, y, TileNext));
}

uint32_t SampleBilinearTilePremul(const SPixView& img, int32_t x, int32_t y)
{
    const int32_t x0 = x >> 16, y0 = y >> 16;
    int32_t x1, y1;
    TileNext(img, x0, y0, x1, y1);
    const uint32_t fx = Fraction12(x), fy = Fraction12(y);
    Sums s;
    double cs[3] = {0, 0, 0};
    TapPremul(s, cs, img.at(x0, y0), (4096 - fy) * (4096 - fx));
    TapPremul(s, cs, img.at(x1, y0), (4096 - fy) * fx);
    TapPremul(s, cs, img.at(x0, y1), fy * (4096 - fx));
    TapPremul(s, cs, img.at(x1, y1), fx * fy);
    if (s.t == 0) return 0x00FFFFFFu;
    // Dividing by the alpha sum and scaling by 255 leaves colour times alpha / 255: colour 255 at
    // alpha 128 gives 128. s.a is not zero here, since a nonzero t requires it.
    auto ch = [&](double v) { return uint32_t(std::min(std::trunc(v / double(s.a) * 255.0), 255.0)); };
    return PackBGRA(ch(cs[0]), ch(cs[1]), ch(cs[2]), SatAlpha(s.a));
}
