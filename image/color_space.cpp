/*
 * Converts colours between bytes and 16.16 fixed-point models, with integer arithmetic except in
 * LumaChromaToRGB, which works in floats. The two HLS pairs share FractionsToHLS and HlsToChannels
 * and differ in how they scale bytes to fractions and wrap the hue, so results of one pair are not
 * bit-identical to the other. Colours without saturation or chroma leave early, which keeps greys
 * exact and keeps zero divisors out of the hue formulas. The functions hold no state and write
 * only to their output arguments.
 */
#include "image/color_space.h"

#include <cmath>
#include <cstring>

#include "image/geometry.h"

namespace {

constexpr int32_t kFixHalf = 32768;
constexpr int32_t kDeg60 = 60 * kFixOne;
constexpr int32_t kDeg120 = 120 * kFixOne;
constexpr int32_t kDeg180 = 180 * kFixOne;
constexpr int32_t kDeg240 = 240 * kFixOne;
constexpr int32_t kDeg360 = 360 * kFixOne;
constexpr int32_t kFix255 = 255 * kFixOne;

// 16.16 times a small integer, wrapping like the 32-bit original.
inline int32_t MulInt(int32_t fix, int32_t n)
{
    return static_cast<int32_t>(static_cast<uint32_t>(fix) * static_cast<uint32_t>(n));
}

// Shared by both RGB to HLS variants once the bytes are 16.16 fractions.
struct HlsFractions {
    int32_t r, g, b;  // the channels as fractions of 1
    int32_t mx, mn;   // the largest and smallest of them
};

// Needs f.mx above f.mn, because delta is a divisor; both callers return early for greys. The hue
// is first counted in sixths of a turn from the channel that is largest, then scaled to degrees.
void FractionsToHLS(uint32_t rb, uint32_t gb, uint32_t bb, const HlsFractions& f, int32_t l,
                    bool upperHalf, sHLSFix& out)
{
    const int32_t delta = f.mx - f.mn;
    // Neither divisor can be zero here: the smallest fraction is below 1, so the first stays
    // positive, and the largest is above 0, so the second does too.
    const int32_t s = upperHalf ? FixDiv(delta, 2 * kFixOne - f.mx - f.mn) : FixDiv(delta, f.mx + f.mn);
    const uint32_t maxByte = rb > gb ? (rb > bb ? rb : bb) : (gb > bb ? gb : bb);
    int32_t h;
    // On a tie red wins over green and green over blue. Magenta (255, 0, 255) takes the red
    // branch, gets -1, becomes -60 degrees and ends at 300 after the turn is added.
    if (rb == maxByte)
        h = FixDiv(f.g - f.b, delta);
    else if (gb == maxByte)
        h = FixDiv(f.b - f.r, delta) + 2 * kFixOne;
    else
        h = FixDiv(f.r - f.g, delta) + 4 * kFixOne;
    h = MulInt(h, 60);
    if (h < 0) h += kDeg360;
    out.h = h;
    out.l = MulInt(l, 255);
    out.s = MulInt(s, 255);
}

// The piecewise ramp of one channel, the hue already brought into 0..360 degrees.
inline int32_t HueRamp(int32_t m1, int32_t m2, int32_t h)
{
    // Rises from m1 to m2 over the first 60 degrees, so 30 degrees lands halfway. Both 0 and 360
    // yield m1, which is why the wrap functions may leave 360 as it is.
    if (h < kDeg60) return m1 + FixMul(m2 - m1, h) / 60;
    if (h < kDeg180) return m2;
    if (h < kDeg240) return m1 + FixMul(m2 - m1, kDeg240 - h) / 60;
    return m1;
}

// Truncates instead of rounding: 65536 gives 255, 32768 gives 127.
inline uint8_t RampToByte(int32_t v) { return static_cast<uint8_t>((static_cast<uint32_t>(v) * 255u) >> 16); }

// Variant A wraps with mod so that it needs no loop: 360 itself stays 360, anything below 0
// lands just under 360. Done in 64 bits so that no stored hue can overflow the offsets.
inline int32_t WrapHueA(int64_t h)
{
    // Subtracting 1 before the modulo and adding it back maps whole turns to 360 instead of 0: 720
    // degrees becomes 360, 361 becomes 1.
    if (h > kDeg360) return static_cast<int32_t>((h - 1) % kDeg360 + 1);
    if (h < 0) {
        constexpr int64_t kTop = kDeg360 - 1;
        return static_cast<int32_t>(kTop - (kTop - h) % kDeg360);
    }
    return static_cast<int32_t>(h);
}

// Variant B subtracts 360 while above 360 and adds it while below 0; mod gives the same.
inline int32_t WrapHueB(int64_t h)
{
    if (h > kDeg360) return static_cast<int32_t>((h - 1) % kDeg360 + 1);
    if (h < 0) {
        h %= kDeg360;
        if (h < 0) h += kDeg360;
    }
    return static_cast<int32_t>(h);
}

void HlsToChannels(int32_t l, int32_t s, int32_t hue, bool variantA, uint8_t& r, uint8_t& g,
                   uint8_t& b)
{
    // m2 is the largest channel and m1 the smallest, with l midway between them. Red reads the
    // ramp 120 degrees ahead of the hue and blue 120 behind. For l = 0.5, s = 1 and hue 0, m2 is 1
    // and m1 is 0; red reads at 120 and gets 255, while green at 0 and blue at 240 get 0.
    const int32_t m2 = l > kFixHalf ? l + s - FixMul(l, s) : FixMul(l, kFixOne + s);
    const int32_t m1 = 2 * l - m2;
    auto wrap = variantA ? WrapHueA : WrapHueB;
    r = RampToByte(HueRamp(m1, m2, wrap(int64_t{hue} + kDeg120)));
    g = RampToByte(HueRamp(m1, m2, wrap(hue)));
    b = RampToByte(HueRamp(m1, m2, wrap(int64_t{hue} - kDeg120)));
}

}  // namespace

uint32_t ColorDistSq(const sBGRA& a, const sBGRA& b)
{
    // The bytes are widened before subtracting so that differences keep their sign. The largest
    // sum, black against white, is 195075.
    const int32_t db = int32_t(b.B) - a.B, dg = int32_t(b.G) - a.G, dr = int32_t(b.R) - a.R;
    return static_cast<uint32_t>(db * db + dg * dg + dr * dr);
}

void CopyReverse3(const uint8_t* p, uint8_t* out)
{
    // All three bytes are read before the first write, which is what makes reversing in place
    // work.
    const uint8_t b0 = p[0], b1 = p[1], b2 = p[2];
    out[0] = b2;
    out[1] = b1;
    out[2] = b0;
}

void CopyReverse3b(const uint8_t* p, uint8_t* out) { CopyReverse3(p, out); }

void Row24To32(uint8_t* dst, const uint8_t* src, size_t count)
{
    // The rows must not overlap: going forward, the wider destination pixels would overwrite
    // source pixels not yet read.
    for (size_t i = 0; i < count; ++i) {
        dst[4 * i + 0] = src[3 * i + 0];
        dst[4 * i + 1] = src[3 * i + 1];
        dst[4 * i + 2] = src[3 * i + 2];
    }
}

void Row32To24(uint8_t* dst, const uint8_t* src, size_t count)
{
    // Going forward, writes never pass the reads, so dst may equal src to pack a row in place.
    for (size_t i = 0; i < count; ++i) {
        dst[3 * i + 0] = src[4 * i + 0];
        dst[3 * i + 1] = src[4 * i + 1];
        dst[3 * i + 2] = src[4 * i + 2];
    }
}

void PixelToHLS(const sBGRA& c, sHLSFix& out)
{
    const uint32_t rb = c.R, gb = c.G, bb = c.B;
    const uint32_t mxb = rb > gb ? (rb > bb ? rb : bb) : (gb > bb ? gb : bb);
    const uint32_t mnb = rb < gb ? (rb < bb ? rb : bb) : (gb < bb ? gb : bb);
    // Grey has no defined hue, so hue and saturation are stored as 0 and the byte goes into l
    // unscaled. HLSToPixel takes it back by a plain shift, so greys survive the round trip
    // exactly.
    if (mxb == mnb) {
        out = {0, static_cast<int32_t>(mxb) * kFixOne, 0};
        return;
    }
    // 255 becomes exactly 65536. Byte 128 becomes 32896 here but 32897 in ColorToHLS, so swapping
    // the scalings changes results.
    auto frac = [](uint32_t x) { return static_cast<int32_t>((x * 65536u) / 255u); };
    const HlsFractions f{frac(rb), frac(gb), frac(bb), frac(mxb), frac(mnb)};
    const int32_t l = (f.mx + f.mn) / 2;
    FractionsToHLS(rb, gb, bb, f, l, l > kFixHalf, out);
}

void ColorToHLS(uint32_t color, sHLSFix& out)
{
    const uint32_t rb = color & 0xFF, gb = (color >> 8) & 0xFF, bb = (color >> 16) & 0xFF;
    const uint32_t mxb = rb > gb ? (rb > bb ? rb : bb) : (gb > bb ? gb : bb);
    const uint32_t mnb = rb < gb ? (rb < bb ? rb : bb) : (gb < bb ? gb : bb);
    if (mxb == mnb) {
        out = {0, static_cast<int32_t>(mxb) * kFixOne, 0};
        return;
    }
    auto frac = [](uint32_t x) { return static_cast<int32_t>((x * 32897u) >> 7); };
    const HlsFractions f{frac(rb), frac(gb), frac(bb), frac(mxb), frac(mnb)};
    const int32_t l = (f.mx + f.mn) >> 1;
    FractionsToHLS(rb, gb, bb, f, l, l > kFixHalf, out);
}

void HLSToPixel(const sHLSFix& hls, sBGRA& c)
{
    if (hls.s == 0) {
        const uint8_t v = static_cast<uint8_t>(static_cast<uint32_t>(hls.l) >> 16);
        c.B = c.G = c.R = v;
        return;
    }
    HlsToChannels(hls.l / 255, hls.s / 255, hls.h, true, c.R, c.G, c.B);
}

void HLSToColor(const sHLSFix& hls, uint8_t* rgb)
{
    if (hls.s == 0) {
        rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(static_cast<uint32_t>(hls.l) >> 16);
        return;
    }
    // The product needs 64 bits: lightness reaches 255 << 16.
    auto frac = [](int32_t x) { return static_cast<int32_t>((static_cast<int64_t>(x) * 32897) >> 23); };
    // Multiplying by 32897 and shifting right by 23 stands in for a division by 255: 255 << 16
    // gives exactly 65536.
    HlsToChannels(frac(hls.l), frac(hls.s), hls.h, false, rgb[0], rgb[1], rgb[2]);
}

void HSVToRGBFix(const sHSVFix& hsv, uint8_t* rgb)
{
    if (hsv.s == 0) {
        rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(static_cast<uint32_t>(hsv.v) >> 16);
        return;
    }
    int32_t hue = hsv.h;
    // One turn added to a negative hue, whole turns taken off a large one; a hue below -360
    // degrees (only from a damaged record) is wrapped fully instead of left negative.
    if (hue < 0) hue = static_cast<int32_t>(int64_t{hue} % kDeg360 + kDeg360) % kDeg360;
    if (hue >= kDeg360) hue %= kDeg360;
    // The hue is now at least 0 and below 360 degrees, so the sector is 0 to 5 and the default
    // case below is sector 5.
    const int32_t sector = hue / kDeg60;
    // (hue mod 60) * 65536 div (60 << 16), without the 32-bit overflow of the product.
    const int64_t f = (hue % kDeg60) / 60;
    const int64_t s = hsv.s, v = hsv.v;
    const int64_t sf = (f * s) >> 16;
    // FixMul of 255 x 255 in 16.16 needs the full unsigned 32 bits before the division by 255.
    auto part = [v](int64_t a) {
        const uint32_t prod = static_cast<uint32_t>((a * v) >> 16);
        return static_cast<uint8_t>((prod / 255u) >> 16);
    };
    const uint8_t vb = static_cast<uint8_t>(static_cast<uint32_t>(hsv.v) >> 16);
    // p is the smallest channel, q the one falling across a sector and t the one rising. With hue
    // 30 and s and v at 255, f is 32768 and sf is 127.5 in 16.16, so p = 0 and t = 127; sector 0
    // then gives (255, 127, 0).
    const uint8_t p = part(kFix255 - s);
    const uint8_t q = part(kFix255 - sf);
    const uint8_t t = part(kFix255 + sf - s);
    uint8_t r, g, b;
    switch (sector) {
        case 0: r = vb, g = t, b = p; break;
        case 1: r = q, g = vb, b = p; break;
        case 2: r = p, g = vb, b = t; break;
        case 3: r = p, g = q, b = vb; break;
        case 4: r = t, g = p, b = vb; break;
        default: r = vb, g = p, b = q; break;
    }
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
}

void CMYKToRGBFix(const sCMYKFix& cmyk, uint8_t* rgb)
{
    // The share of light that black leaves, applied to all three channels. With k at 255 it is 0
    // and the result is black whatever the other inks are.
    const int32_t a = FixDiv(kFix255 - cmyk.k, kFix255);
    auto toByte = [a](int32_t ink) -> uint8_t {
        // The added half rounds to the nearest byte. It also lifts a full channel above 255, so
        // the upper clamp is reached by ordinary white as well as by inks out of range.
        const int64_t v = static_cast<int64_t>(FixMul(kFix255 - ink, a)) + kFixHalf;
        if (v > kFix255) return 255;
        if (v < 0) return 0;
        return static_cast<uint8_t>(v >> 16);
    };
    rgb[0] = toByte(cmyk.c);
    rgb[1] = toByte(cmyk.m);
    rgb[2] = toByte(cmyk.y);
}

void LumaChromaToRGB(uint8_t* out, const sLumaChroma& lc)
{
    if (lc.chroma == 0) {
        out[0] = out[1] = out[2] = static_cast<uint8_t>(lc.luma);
        return;
    }
    // Indices into out: 0 = B, 1 = G, 2 = R. Per sector: the largest, middle, smallest channel.
    static constexpr int kOrder[6][3] = {{2, 1, 0}, {1, 2, 0}, {1, 0, 2}, {0, 1, 2}, {0, 2, 1}, {2, 0, 1}};
    static constexpr float kWeight[3] = {0.1145f, 0.5866f, 0.2989f};
    const uint32_t sector = lc.hue / 60;
    // A hue of 360 or more would index past kOrder, so it gives black. With zero chroma the hue is
    // not looked at.
    if (sector > 5) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    const int iM = kOrder[sector][0], iD = kOrder[sector][1], iN = kOrder[sector][2];
    const float wM = kWeight[iM], wD = kWeight[iD];
    const float Y = static_cast<float>(lc.luma) / 255.0f;
    float C = static_cast<float>(lc.chroma) / 255.0f;
    const float X = 1.0f - std::fabs(static_cast<float>(lc.hue % 120) / 60.0f - 1.0f);
    // n is the smallest channel. The weights add up to 1, so adding n to all three channels raises
    // the luma by n; this picks the n that brings it to Y.
    float n = Y - (wM * C + wD * X * C);
    float M, D, N;
    if (n >= 0.0f) {
        M = C + n;
        if (M > 1.0f) {
            // Solves for the chroma at which the largest channel is exactly 1 while the luma stays
            // Y. Hue 0, chroma 255 and luma 128 would put red at about 1.2; C drops to about 0.71
            // and the result is R 255, G and B 74. The divisor is at least the smallest channel's
            // weight, so it stays positive.
            C = (1.0f - Y) / (1.0f - wM - wD * X);
            const float Xc = X * C;
            n = Y - (wM * C + wD * Xc);
            M = C + n;
            D = Xc + n;
        } else {
            D = X * C + n;
        }
        N = n;
    } else {
        // The smallest channel would be negative, so it is pinned to 0 and the other two carry the
        // whole luma; the sum reduces to Y / (wM + wD * X). Hue 0, chroma 255 and luma 51 give R
        // 171, G and B 0.
        M = C + n / (wM + wD * X);
        D = X * M;
        N = 0.0f;
    }
    // Out-of-range records (luma or chroma above 255) must not wrap a byte.
    auto toByte = [](float v) -> uint8_t {
        const float r = std::nearbyint(v * 255.0f);
        return r <= 0.0f ? 0 : r >= 255.0f ? 255 : static_cast<uint8_t>(r);
    };
    out[iM] = toByte(M);
    out[iD] = toByte(D);
    out[iN] = toByte(N);
}
