/*
 * Blends one colour into one destination pixel for each layer mode. Kernels take the low byte of a
 * as coverage, work on the packed pixel channel by channel and write it back whole. Normal,
 * multiply, add and the subtract modes are spelled out here; the others are generated by a macro
 * that puts a formula type into the shared put, blt and mix shapes. The soft-light curves and the
 * hue, chroma and luma helpers come first.
 */
#include "image/blend_kernels.h"

#include <algorithm>
#include <cmath>

#include "image/blend_kernels_formulas.h"
#include "image/blend_kernels_shapes.h"
#include "image/geometry.h"
#include "image/pixel_tables.h"

// --- soft light ---

namespace {

// Each entry is d raised to a power chosen by s, on a 0..1 scale and rounded to a byte; the
// constructor fills all 65536 entries, so later lookups need no pow.
struct SSoftLightTable {
    alignas(64) SoftLightRows rows;
    SSoftLightTable()
    {
        for (int s = 0; s < 256; ++s) {
            // The exponent falls from about 1.99 at s = 0 to 1 at 127 and 128, which leave d
            // unchanged, and to about 0.5 at 255. For s = 0, d = 128 becomes 65.
            double x = s < 128 ? (255 - s) / 128.0 : 128.0 / s;
            for (int d = 0; d < 256; ++d) {
                double v = std::floor(std::pow(d / 255.0, x) * 255.0 + 0.5);
                rows[s][d] = uint8_t(std::min(255.0, v));
            }
        }
    }
};

}  // namespace

const SoftLightRows& SoftLightTable()
{
    // Built on first use; the initialisation of a function-local static is thread-safe.
    static const SSoftLightTable table;
    return table.rows;
}

// Works in fixed point: a square root above one quarter, the cubic ((16v - 12)v + 4)v up to it.
// Both give one half at v = 1/4, so the curve has no jump there.
uint32_t SoftLightCurve(uint32_t d)
{
    int32_t v = int32_t(d * uint32_t(kFixOne) / 255);
    int32_t curve;
    if (v > kFixOne / 4)
        curve = FixSqrt(v);
    else
        curve = FixMul(FixMul(16 * v - 12 * kFixOne, v) + 4 * kFixOne, v);
    return (uint32_t(curve) * 255) >> kFixShift;
}

// --- hue, chroma and luma ---

uint32_t PixelChroma(uint32_t c)
{
    uint32_t b = ColB(c), g = ColG(c), r = ColR(c);
    return std::max({b, g, r}) - std::min({b, g, r});
}

uint32_t PixelHueDegrees(uint32_t c)
{
    // Signed, because the channel differences below may be negative.
    int b = int(ColB(c)), g = int(ColG(c)), r = int(ColR(c));
    int mx = std::max({b, g, r});
    int delta = mx - std::min({b, g, r});
    if (delta == 0)
        return 0;
    int h;
    // On a tie red wins over green and green over blue. Magenta (255, 0, 255) therefore takes this
    // branch, gets -60 and is wrapped to 300 below.
    if (r == mx)
        h = int(std::nearbyint((g - b) * 60.0 / delta));
    else if (g == mx)
        h = int(std::nearbyint((b - r) * 60.0 / delta)) + 120;
    else
        h = int(std::nearbyint((r - g) * 60.0 / delta)) + 240;
    if (h < 0)
        h += 360;
    return uint32_t(h);
}

uint32_t SetChromaLuma(uint32_t h, uint32_t c, uint32_t y)
{
    int ch[3] = {int(ColB(h)), int(ColG(h)), int(ColR(h))};
    int hMax = std::max({ch[0], ch[1], ch[2]});
    int hMin = std::min({ch[0], ch[1], ch[2]});
    // A grey has no hue pattern to stretch, and its zero range would be a divisor below.
    if (c == 0 || hMax == hMin)
        return PackBGRA(y, y, y, ColA(h));
    // Moves the smallest channel to 0 and the largest to c, keeping the proportions between them.
    int r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = int(c) * (ch[i] - hMin) / (hMax - hMin);
    // The weights add up to 65536, so a grey keeps its value as luma. The arrays run B, G, R.
    auto luma = [](const int* v) { return int((int64_t(v[2]) * 19595 + int64_t(v[1]) * 38469 + int64_t(v[0]) * 7472) >> 16); };
    int iy = int(y);
    int y0 = luma(r);
    int delta = iy - y0;
    // The overflow test looks at the hue colour's maximum, not the stretched one.
    if (delta + hMax <= 255) {
        // Darkening scales, which keeps the channel ratios; y0 is above iy here and so never 0.
        // Brightening adds the same amount to each channel.
        for (int i = 0; i < 3; ++i)
            r[i] = delta < 0 ? iy * r[i] / y0 : r[i] + delta;
    } else {
        // Adding would overflow, so the distances from the maximum are scaled to a luma of 255 - y
        // instead. Pure red with c = 255 and y = 200 has distances of luma 178 and becomes R 255,
        // G and B 177.
        int q[3];
        for (int i = 0; i < 3; ++i)
            q[i] = hMax - r[i];
        // A difference goes negative when c exceeds hMax; the clamp below takes care of it.
        int u = luma(q);
        // Keeps the divisor below from being 0.
        if (u <= 1)
            u = 1;
        for (int i = 0; i < 3; ++i)
            r[i] = 255 - q[i] * (255 - iy) / u;
    }
    return PackBGRA(uint32_t(std::clamp(r[0], 0, 255)), uint32_t(std::clamp(r[1], 0, 255)),
                    uint32_t(std::clamp(r[2], 0, 255)), ColA(h));
}

// --- modes 0-3 ---

void BltPixelStd(psBGRA dst, uint32_t col, uint32_t a)
{
    PutNormalSSE2(dst, col, a);
}

void MixPixelStd(psBGRA dst, uint32_t col, uint32_t a)
{
    uint32_t k = a & 0xFF;
    if (k == 0)
        return;
    uint32_t d = dst->all;
    uint32_t dA = ColA(d);
    // Full coverage hides the destination and a transparent one has no colour to give, so the
    // colour is stored with the coverage as its alpha.
    if (k == 255 || dA == 0) {
        dst->all = (col & 0x00FFFFFF) | k << 24;
        return;
    }
    if (dA == 255) {
        BltPixelStd(dst, col, k);
        return;
    }
    // w is the destination's share left uncovered, a2 the joint alpha. With k = 102 and dA = 100
    // they are 60 and 162, so 50 under 200 gives (3000 + 20400) / 162 = 144.
    uint32_t w = Div255(dA * (255 - k));
    uint32_t a2 = k + dA - Div255(k * dA);
    auto ch = [&](uint32_t dc, uint32_t sc) { return (w * dc + k * sc) / a2; };
    dst->all = CombineChannels(d, col, a2, ch);
}

void BltPixelMul(psBGRA dst, uint32_t col, uint32_t a)
{
    uint32_t k = a & 0xFF;
    if (k == 0)
        return;
    uint32_t d = dst->all;
    auto ch = [k](uint32_t dc, uint32_t sc) {
        if (k == 255)
            return Div255(sc * dc);
        // Partial coverage first pulls the colour towards white, the neutral value of multiply:
        // black at k = 51 acts as 204 and turns 100 into 80.
        return Div255((255 - Div255(k * (255 - sc))) * dc);
    };
    dst->all = CombineChannels(d, col, ColA(d), ch);
}

void MixPixelMul(psBGRA dst, uint32_t col, uint32_t a)
{
    uint32_t k = a & 0xFF;
    // A true result means the pixel is already finished; the division by a2 below is reached only
    // otherwise.
    if (blend::MixEnds<BltPixelMul>(dst, col, k, col))
        return;
    uint32_t d = dst->all;
    uint32_t dA = ColA(d);
    // f is the overlap of both alphas. The sum equals (dA - f) of the destination, (k - f) of the
    // colour and f of their product; its last bracket can be negative, hence the signed 64-bit
    // arithmetic.
    int64_t f = Div255(k * dA);
    int64_t a2 = int64_t(k) + dA - f;
    auto ch = [&](int64_t dc, int64_t sc) {
        return uint32_t(uint8_t((dA * dc + k * sc + f * (sc * dc / 255 - dc - sc)) / a2));
    };
    dst->all = CombineChannels(d, col, uint32_t(a2), ch);
}

void BltPixelAdd(psBGRA dst, uint32_t col, uint32_t a)
{
    uint32_t k = a & 0xFF;
    uint32_t d = dst->all;
    auto ch = [k](uint32_t dc, uint32_t sc) { return std::min(255u, dc + (k == 255 ? sc : Div255(k * sc))); };
    dst->all = CombineChannels(d, col, ColA(d), ch);
}

void MixPixelAdd(psBGRA dst, uint32_t col, uint32_t a)
{
    uint32_t k = a & 0xFF;
    if (blend::MixEnds<BltPixelAdd>(dst, col, k, col))
        return;
    uint32_t d = dst->all;
    uint32_t dA = ColA(d);
    uint32_t a2 = k + dA - Div255(k * dA);
    // The overlap counts both colours in full, so the quotient can pass 255: two channels of 255
    // with k = 102 and dA = 100 give 317 before the limit.
    auto ch = [&](uint32_t dc, uint32_t sc) { return std::min(255u, (dA * dc + k * sc) / a2); };
    dst->all = CombineChannels(d, col, a2, ch);
}

void BltPixelSub(psBGRA dst, uint32_t col, uint32_t a)
{
    uint32_t k = a & 0xFF;
    uint32_t d = dst->all;
    auto ch = [k](uint32_t dc, uint32_t sc) {
        uint32_t t = k == 255 ? sc : Div255(k * sc);
        // Compared first, since an unsigned difference below 0 would wrap round to a huge value.
        return dc > t ? dc - t : 0u;
    };
    dst->all = CombineChannels(d, col, ColA(d), ch);
}

namespace {

// Subtraction at full coverage as a formula type for MixShape; the result carries alpha 0, only
// its colour bytes matter.
struct SubRow {
    static uint32_t row(uint32_t d, uint32_t s)
    {
        auto ch = [](uint32_t dc, uint32_t sc) { return dc > sc ? dc - sc : 0u; };
        return CombineChannels(d, s, 0, ch);
    }
};

// XOR with this turns each colour byte into 255 minus itself and leaves alpha alone.
constexpr uint32_t kInvertColour = 0x00FFFFFF;

}  // namespace

void MixPixelSub(psBGRA dst, uint32_t col, uint32_t a)
{
    blend::MixShape<SubRow, BltPixelSub>(dst, col, a & 0xFF, col);
}

// --- subtract-negative ---

void BltPixelSubNeg(psBGRA dst, uint32_t col, uint32_t a)
{
    BltPixelSub(dst, col ^ kInvertColour, a);
}

void MixPixelSubNeg(psBGRA dst, uint32_t col, uint32_t a)
{
    // Where the destination is transparent the colour shows through as it is, not inverted, so
    // that a destination alpha of 1 gives nearly what 0 gives.
    blend::MixShape<SubRow, BltPixelSub>(dst, col ^ kInvertColour, a & 0xFF, col);
}

// Inverts inside the channel step, so col keeps its own bytes. White subtracts nothing; 155 at k =
// 51 subtracts 20.
void PutSubNeg(psBGRA dst, uint32_t col, uint32_t a)
{
    uint32_t k = a & 0xFF;
    uint32_t d = dst->all;
    auto ch = [k](uint32_t dc, uint32_t sc) {
        uint32_t t = Div255(k * (255 - sc));
        return dc > t ? dc - t : 0u;
    };
    dst->all = CombineChannels(d, col, ColA(d), ch);
}

void PutSubNegA(psBGRA dst, uint32_t col, uint32_t a)
{
    // Coverage 200 with a colour alpha of 128 becomes 100, rounded down.
    PutSubNeg(dst, col, (a & 0xFF) * ColA(col) / 255);
}

// --- modes 4-21 ---

#define KESTROVA_BLEND_MODE(Name, Formula)                                                        \
    void Put##Name(psBGRA dst, uint32_t col, uint32_t a) { blend::PutShape<Formula>(dst, col, a); } \
    void Put##Name##A(psBGRA dst, uint32_t col, uint32_t a)                                       \
    {                                                                                             \
        blend::PutShape<Formula>(dst, col, (a & 0xFF) * ColA(col) / 255);                        \
    }                                                                                             \
    void BltPixel##Name(psBGRA dst, uint32_t col, uint32_t a) { blend::BltShape<Formula>(dst, col, a); } \
    void MixPixel##Name(psBGRA dst, uint32_t col, uint32_t a)                                     \
    {                                                                                             \
        blend::MixShape<Formula, BltPixel##Name>(dst, col, a & 0xFF, col);                        \
    }

// Each line defines four functions, whose names must match the header's declarations. The mix
// kernel takes the blt kernel of the same name as a template argument, so the macro has to define
// that one first.
KESTROVA_BLEND_MODE(Screen, blend::Screen)
KESTROVA_BLEND_MODE(Overlay, blend::Overlay)
KESTROVA_BLEND_MODE(HardLight, blend::HardLight)
KESTROVA_BLEND_MODE(SoftLight, blend::SoftLight)
KESTROVA_BLEND_MODE(Difference, blend::Difference)
KESTROVA_BLEND_MODE(Exclusion, blend::Exclusion)
KESTROVA_BLEND_MODE(Darken, blend::Darken)
KESTROVA_BLEND_MODE(Lighten, blend::Lighten)
KESTROVA_BLEND_MODE(Burn, blend::Burn)
KESTROVA_BLEND_MODE(Dodge, blend::Dodge)
KESTROVA_BLEND_MODE(Hue, blend::Hue)
KESTROVA_BLEND_MODE(Saturation, blend::Saturation)
KESTROVA_BLEND_MODE(Color, blend::Color)
KESTROVA_BLEND_MODE(Luminosity, blend::Luminosity)
KESTROVA_BLEND_MODE(LinearLight, blend::LinearLight)
KESTROVA_BLEND_MODE(VividLight, blend::VividLight)
KESTROVA_BLEND_MODE(PinLight, blend::PinLight)

#undef KESTROVA_BLEND_MODE
