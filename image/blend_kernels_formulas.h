// Private to the blend kernels: the per-mode blend of one destination pixel d with one colour s.
// Each mode gives two versions, `row` for the blit and mix kernels and `scalar` for the puts; they
// differ in rounding on purpose (the composed picture depends on it). Both return the blended
// B, G, R in the low 24 bits; the alpha byte is not looked at.
#pragma once

#include <algorithm>
#include <cstdint>

#include "image/blend_kernels.h"
#include "image/blend_kernels_shapes.h"
#include "image/pixel_tables.h"

namespace blend {

// A per-channel blend applied to B, G and R alike.
template <class F>
struct Separable {
    static uint32_t row(uint32_t d, uint32_t s)
    {
        return PackBGRA(F::row(ColB(d), ColB(s)), F::row(ColG(d), ColG(s)), F::row(ColR(d), ColR(s)), 0);
    }
    static uint32_t scalar(uint32_t d, uint32_t s)
    {
        return PackBGRA(F::scalar(ColB(d), ColB(s)), F::scalar(ColG(d), ColG(s)), F::scalar(ColR(d), ColR(s)),
                        0);
    }
};

// Values are passed as int so that the signed steps of the formulas read as written.
struct ScreenCh {
    static uint32_t row(int d, int s) { return Div255(65025 - (255 - d) * (255 - s)); }
    static uint32_t scalar(int d, int s) { return uint32_t(d + s - int(Div255(d * s))); }
};

struct OverlayCh {
    static uint32_t row(int d, int s)
    {
        return d >= 128 ? Div255(65025 - 2 * (255 - d) * (255 - s)) : Div255(2 * d * s);
    }
    static uint32_t scalar(int d, int s)
    {
        return d >= 128 ? uint32_t(65025 - 2 * (255 - d) * (255 - s)) / 255 : uint32_t(2 * d * s) / 255;
    }
};

struct HardLightCh {
    static uint32_t row(int d, int s)
    {
        return s >= 128 ? uint32_t(2 * (s + d) - 255 - int(Div255(2 * d * s))) : Div255(2 * d * s);
    }
    static uint32_t scalar(int d, int s)
    {
        return s >= 128 ? uint32_t(65025 - 2 * (255 - d) * (255 - s)) / 255 : uint32_t(2 * d * s) / 255;
    }
};

struct SoftLightCh {
    static uint32_t row(int d, int s) { return SoftLightTable()[s][d]; }
    static uint32_t scalar(int d, int s)
    {
        if (s >= 128)
            return uint32_t((255 * d + (int(SoftLightCurve(uint32_t(d))) - d) * (2 * s - 255)) / 255);
        return uint32_t((255 * d - (255 - 2 * s) * int(Div255(uint32_t(d * (255 - d))))) / 255);
    }
};

struct DifferenceCh {
    static uint32_t row(int d, int s) { return uint32_t(d > s ? d - s : s - d); }
    static uint32_t scalar(int d, int s) { return row(d, s); }
};

struct ExclusionCh {
    static uint32_t row(int d, int s) { return uint32_t(d + s - int(Div255(2 * d * s))); }
    static uint32_t scalar(int d, int s) { return uint32_t(d + s - 2 * int(Div255(d * s))); }
};

struct DarkenCh {
    static uint32_t row(int d, int s) { return uint32_t(std::min(d, s)); }
    static uint32_t scalar(int d, int s) { return row(d, s); }
};

struct LightenCh {
    static uint32_t row(int d, int s) { return uint32_t(std::max(d, s)); }
    static uint32_t scalar(int d, int s) { return row(d, s); }
};

struct BurnCh {
    static uint32_t row(int d, int s)
    {
        if (s == 0)
            return d == 255 ? 255 : 0;
        return uint32_t(255 - std::min(255, int(DivByByte(uint32_t((255 - d) * 255), uint32_t(s)))));
    }
    static uint32_t scalar(int d, int s) { return row(d, s); }
};

struct DodgeCh {
    static uint32_t row(int d, int s)
    {
        if (s == 255)
            return d > 0 ? 255 : 0;
        return uint32_t(std::min(255, int(DivByByte(uint32_t(d * 255), uint32_t(255 - s)))));
    }
    static uint32_t scalar(int d, int s) { return row(d, s); }
};

struct LinearLightCh {
    // 256, not 255: a colour of 128 is the neutral one.
    static uint32_t row(int d, int s) { return uint32_t(std::clamp(d + 2 * s - 256, 0, 255)); }
    static uint32_t scalar(int d, int s) { return row(d, s); }
};

struct VividLightCh {
    static uint32_t row(int d, int s)
    {
        if (s == 255)
            return 255;
        if (s >= 128)
            return uint32_t(std::min(255, int(DivByByte(uint32_t(d * 255), uint32_t(255 - s)) >> 1)));
        if (s == 0)
            return 0;
        return uint32_t(255 - std::min(255, int(DivByByte(uint32_t((255 - d) * 255), uint32_t(s)) >> 1)));
    }
    static uint32_t scalar(int d, int s) { return row(d, s); }
};

struct PinLightCh {
    static uint32_t row(int d, int s) { return uint32_t(std::min(std::max(d, 2 * s - 255), 2 * s)); }
    static uint32_t scalar(int d, int s) { return row(d, s); }
};

// The subtract kernels with the colour inverted.
struct SubNegCh {
    static uint32_t row(int d, int s) { return uint32_t(std::max(0, d - (255 - s))); }
    static uint32_t scalar(int d, int s) { return row(d, s); }
};

using Screen = Separable<ScreenCh>;
using Overlay = Separable<OverlayCh>;
using HardLight = Separable<HardLightCh>;
using SoftLight = Separable<SoftLightCh>;
using Difference = Separable<DifferenceCh>;
using Exclusion = Separable<ExclusionCh>;
using Darken = Separable<DarkenCh>;
using Lighten = Separable<LightenCh>;
using Burn = Separable<BurnCh>;
using Dodge = Separable<DodgeCh>;
using LinearLight = Separable<LinearLightCh>;
using VividLight = Separable<VividLightCh>;
using PinLight = Separable<PinLightCh>;
using SubNeg = Separable<SubNegCh>;

// The hue-type modes. The row kernels rebuild the colour from hue, chroma and luma; the puts
// stretch one pixel's hue pattern with SetChromaLuma.
uint32_t LumaChromaPixel(uint32_t hue, uint32_t chroma, uint32_t luma);
uint32_t PixelLuma(uint32_t c);

struct Hue {
    static uint32_t row(uint32_t d, uint32_t s)
    {
        // A grey colour has no hue to give: the result is the grey of the destination's luma.
        uint32_t chroma = PixelChroma(s) == 0 ? 0 : PixelChroma(d);
        return LumaChromaPixel(PixelHueDegrees(s), chroma, PixelLuma(d));
    }
    static uint32_t scalar(uint32_t d, uint32_t s) { return SetChromaLuma(s, PixelChroma(d), PixelLuma(d)); }
};

struct Saturation {
    static uint32_t row(uint32_t d, uint32_t s)
    {
        return LumaChromaPixel(PixelHueDegrees(d), PixelChroma(s), PixelLuma(d));
    }
    static uint32_t scalar(uint32_t d, uint32_t s) { return SetChromaLuma(d, PixelChroma(s), PixelLuma(d)); }
};

struct Color {
    static uint32_t row(uint32_t d, uint32_t s)
    {
        return LumaChromaPixel(PixelHueDegrees(s), PixelChroma(s), PixelLuma(d));
    }
    static uint32_t scalar(uint32_t d, uint32_t s) { return SetChromaLuma(s, PixelChroma(s), PixelLuma(d)); }
};

struct Luminosity {
    static uint32_t row(uint32_t d, uint32_t s)
    {
        return LumaChromaPixel(PixelHueDegrees(d), PixelChroma(d), PixelLuma(s));
    }
    static uint32_t scalar(uint32_t d, uint32_t s) { return SetChromaLuma(d, PixelChroma(d), PixelLuma(s)); }
};

}  // namespace blend
