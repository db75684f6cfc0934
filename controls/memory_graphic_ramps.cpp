// Colour ramps and wheels of the offscreen surface: hue, saturation and value (or lightness) laid
// along a direction, across two directions, or around a circle, at an opacity D that scales the
// colour and gives the source alpha byte.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "controls/color_convert.h"
#include "controls/memory_graphic.h"

namespace {

constexpr float kTwoPi = 6.28318530717959f;

enum ERampChannel { kHue, kSat, kVal };

bool Reversed(TAppearanceDirection d) { return d == adBottomTop || d == adRightLeft; }
bool Horizontal(TAppearanceDirection d) { return d == adLeftRight || d == adRightLeft; }

// The channel's value at index i of n along a direction: hue steps a full turn from start; the
// others run 0..1 (1..0 reversed).
float RampValue(int channel, float start, int32_t i, int32_t n, TAppearanceDirection dir)
{
    if (channel == kHue) {
        const float stepH = kTwoPi / float(n);
        return Reversed(dir) ? start - float(i) * stepH : start + float(i) * stepH;
    }
    const float t = n == 1 ? 0.0f : float(i) / float(n - 1);
    return Reversed(dir) ? 1.0f - t : t;
}

// The angle (atan2 of the pixel's offset from the square's middle) and the distance from the
// circle's centre of every pixel of an m x m square: a wheel redrawn for another colour finds
// them computed, with the same values.
struct SWheelGeometry {
    int32_t m = 0;
    std::vector<float> angle, dist;
};

const SWheelGeometry& WheelGeometry(int32_t m)
{
    thread_local SWheelGeometry g;
    if (g.m == m) return g;
    const float r = float(m - 1) / 2.0f, half = float(m) / 2.0f;
    g.angle.resize(size_t(m) * size_t(m));
    g.dist.resize(size_t(m) * size_t(m));
    for (int32_t j = 0; j < m; ++j)
        for (int32_t i = 0; i < m; ++i) {
            const float dx = float(i) - r, dy = float(j) - r;
            g.dist[size_t(j) * size_t(m) + size_t(i)] = std::sqrt(dx * dx + dy * dy);
            g.angle[size_t(j) * size_t(m) + size_t(i)] = std::atan2(half - float(j), float(i) - half);
        }
    g.m = m;
    return g;
}

TColor32 RampColor(float h, float s, float v, uint8_t alpha, bool hsv)
{
    TColor32 c;
    if (hsv)
        HSVToRGBBytes(c.r, c.g, c.b, h, s, v);
    else
        HSLToRGBBytes(c.r, c.g, c.b, h, s, v);
    c.a = alpha;
    return c;
}

uint8_t OpacityByte(float d) { return uint8_t(std::clamp(int32_t(std::trunc(d * 255.0f + 0.5f)), 0, 255)); }

}  // namespace

// One channel ramps along dir; the other two are fixed (in h, s, v order with the ramped one
// taking the place given by channel: hue ramp a1 = s, a2 = v; saturation ramp h, a2 = v; value
// ramp h, a1 = s).
bool TMemoryGraphic::ramp1(const TRect& r, int channel, float h, float a1, float a2, float d,
                           TAppearanceDirection dir, TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    int32_t x, y, w, hh;
    if (!CalcDrawRect(x, y, w, hh, r)) return false;
    const uint8_t alpha = OpacityByte(d);
    const int32_t n = Horizontal(dir) ? w : hh;
    auto colourAt = [&](int32_t i) {
        const float t = RampValue(channel, channel == kHue ? h : 0.0f, i, n, dir);
        switch (channel) {
            case kHue: return RampColor(t, a1, a2, alpha, hsv);
            case kSat: return RampColor(h, t, a2, alpha, hsv);
            default: return RampColor(h, a1, t, alpha, hsv);
        }
    };
    if (Horizontal(dir)) {
        std::vector<TColor32> row;
        try {
            row.resize(size_t(w));
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (int32_t i = 0; i < w; ++i) row[size_t(i)] = colourAt(i);
        for (int32_t j = 0; j < hh; ++j) {
            TColor32* p = Seek(x, y + j);
            for (int32_t i = 0; i < w; ++i) BlendPixelFactor(p + i, row[size_t(i)], d, 1.0f, blendRGB, blendA);
        }
    } else {
        for (int32_t j = 0; j < hh; ++j) {
            const TColor32 c = colourAt(j);
            TColor32* p = Seek(x, y + j);
            for (int32_t i = 0; i < w; ++i) BlendPixelFactor(p + i, c, d, 1.0f, blendRGB, blendA);
        }
    }
    return true;
}

// Two channels ramp, chA along dirA and chB along dirB; the third is fixed.
bool TMemoryGraphic::ramp2(const TRect& r, int chA, int chB, float h, float fixed, float d, TAppearanceDirection dirA,
                           TAppearanceDirection dirB, TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    int32_t x, y, w, hh;
    if (!CalcDrawRect(x, y, w, hh, r)) return false;
    const uint8_t alpha = OpacityByte(d);
    const int32_t nA = Horizontal(dirA) ? w : hh, nB = Horizontal(dirB) ? w : hh;
    // A hue that stays over the whole area is stepped once.
    const bool hueStays = chA != kHue && chB != kHue;
    const int32_t k = hueStays ? HueWheelStep(h) : 0;
    for (int32_t j = 0; j < hh; ++j) {
        TColor32* p = Seek(x, y + j);
        for (int32_t i = 0; i < w; ++i) {
            float ch[3] = {h, fixed, fixed};
            ch[chA] = RampValue(chA, h, Horizontal(dirA) ? i : j, nA, dirA);
            ch[chB] = RampValue(chB, h, Horizontal(dirB) ? i : j, nB, dirB);
            TColor32 c;
            if (!hueStays)
                c = RampColor(ch[kHue], ch[kSat], ch[kVal], alpha, hsv);
            else if (hsv)
                HSVToRGBBytesAtStep(c.r, c.g, c.b, k, ch[kSat], ch[kVal]);
            else
                HSLToRGBBytesAtStep(c.r, c.g, c.b, k, ch[kSat], ch[kVal]);
            c.a = alpha;
            BlendPixelFactor(p + i, c, d, 1.0f, blendRGB, blendA);
        }
    }
    return true;
}

bool TMemoryGraphic::FillHueRectangle(const TRect& r, float h, float s, float v, float d, TAppearanceDirection dir,
                                      TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    return ramp1(r, kHue, h, s, v, d, dir, blendRGB, blendA, hsv);
}

bool TMemoryGraphic::FillSaturationRectangle(const TRect& r, float h, float v, float d, TAppearanceDirection dir,
                                             TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    return ramp1(r, kSat, h, 0.0f, v, d, dir, blendRGB, blendA, hsv);
}

bool TMemoryGraphic::FillValueRectangle(const TRect& r, float h, float s, float d, TAppearanceDirection dir,
                                        TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    return ramp1(r, kVal, h, s, 0.0f, d, dir, blendRGB, blendA, hsv);
}

bool TMemoryGraphic::FillHueValueRectangle(const TRect& r, float h, float s, float d, TAppearanceDirection dirH,
                                           TAppearanceDirection dirV, TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    return ramp2(r, kHue, kVal, h, s, d, dirH, dirV, blendRGB, blendA, hsv);
}

bool TMemoryGraphic::FillHueSaturationRectangle(const TRect& r, float h, float v, float d, TAppearanceDirection dirH,
                                                TAppearanceDirection dirS, TBlendProc blendRGB, TBlendProc blendA,
                                                bool hsv)
{
    return ramp2(r, kHue, kSat, h, v, d, dirH, dirS, blendRGB, blendA, hsv);
}

bool TMemoryGraphic::FillSaturationValueRectangle(const TRect& r, float h, float d, TAppearanceDirection dirS,
                                                  TAppearanceDirection dirV, TBlendProc blendRGB, TBlendProc blendA,
                                                  bool hsv)
{
    return ramp2(r, kSat, kVal, h, 0.0f, d, dirS, dirV, blendRGB, blendA, hsv);
}

// A disc (radial < 0: hue only) or a ring (edge > 0, through DrawHueCircle) coloured by angle;
// radial names the channel that grows with the distance from the centre.
bool TMemoryGraphic::wheel(sPos pos, int32_t diameter, int radial, float h, float s, float v, float d,
                           TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    int32_t x, y, w, hh;
    if (!CalcDrawRect(x, y, w, hh, pos.x, pos.y, diameter, diameter)) return false;
    if (radial >= 0 && (w <= 1 || hh <= 1)) return false;
    const int32_t m = std::min(w, hh);
    const float r = float(m - 1) / 2.0f;
    const uint8_t alpha = OpacityByte(d);
    const SWheelGeometry& geo = WheelGeometry(m);
    for (int32_t j = 0; j < m; ++j) {
        TColor32* p = Seek(x, y + j);
        const float* distRow = geo.dist.data() + size_t(j) * size_t(m);
        const float* angleRow = geo.angle.data() + size_t(j) * size_t(m);
        for (int32_t i = 0; i < m; ++i) {
            const float dist = distRow[i];
            const float cov = std::min(1.0f, r - dist + 1.0f);
            if (cov <= 0.0f) continue;
            float ch[3] = {h + angleRow[i], s, v};
            if (radial >= 0) ch[radial] = std::clamp(dist / r, 0.0f, 1.0f);
            BlendPixelFactor(p + i, RampColor(ch[kHue], ch[kSat], ch[kVal], alpha, hsv), cov * d, cov, blendRGB,
                             blendA);
        }
    }
    return true;
}

bool TMemoryGraphic::FillHueCircle(sPos pos, int32_t diameter, float h, float s, float v, float d,
                                   TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    return wheel(pos, diameter, -1, h, s, v, d, blendRGB, blendA, hsv);
}

bool TMemoryGraphic::FillHueSaturationCircle(sPos pos, int32_t diameter, float h, float v, float d,
                                             TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    return wheel(pos, diameter, kSat, h, 0.0f, v, d, blendRGB, blendA, hsv);
}

bool TMemoryGraphic::FillHueValueCircle(sPos pos, int32_t diameter, float h, float s, float d, TBlendProc blendRGB,
                                        TBlendProc blendA, bool hsv)
{
    return wheel(pos, diameter, kVal, h, s, 0.0f, d, blendRGB, blendA, hsv);
}

bool TMemoryGraphic::DrawHueCircle(sPos pos, int32_t diameter, int32_t edge, float h, float s, float v, float d,
                                   TBlendProc blendRGB, TBlendProc blendA, bool hsv)
{
    int32_t x, y, w, hh;
    if (!CalcDrawRect(x, y, w, hh, pos.x, pos.y, diameter, diameter)) return false;
    const int32_t m = std::min(w, hh);
    const float r = float(m - 1) / 2.0f;
    const float ri = r - float(edge);
    if (ri <= 0.0f) return FillHueCircle(pos, diameter, h, s, v, d, blendRGB, blendA, hsv);
    const uint8_t alpha = OpacityByte(d);
    const SWheelGeometry& geo = WheelGeometry(m);
    for (int32_t j = 0; j < m; ++j) {
        TColor32* p = Seek(x, y + j);
        const float* distRow = geo.dist.data() + size_t(j) * size_t(m);
        const float* angleRow = geo.angle.data() + size_t(j) * size_t(m);
        for (int32_t i = 0; i < m; ++i) {
            const float dist = distRow[i];
            if (dist < ri) {
                i = std::max(i, m - i - 1);
                continue;
            }
            const float cov = std::min(1.0f, RingCoverage(dist, r, ri));
            if (cov <= 0.0f) continue;
            const float hue = h + angleRow[i];
            BlendPixelFactor(p + i, RampColor(hue, s, v, alpha, hsv), cov * d, cov, blendRGB, blendA);
        }
    }
    return true;
}
