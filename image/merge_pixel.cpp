#include "image/merge_pixel.h"

#include <algorithm>
#include <cstdlib>

#include "image/blend_kernels.h"
#include "image/pixel_tables.h"

void MergePixelStd(psBGRA dst, uint32_t col, uint32_t a)
{
    PixelPutOver(dst, col, Mul255(a & 0xFF, ColA(col)));
}

void MergePixelMul(psBGRA dst, uint32_t col, uint32_t a)
{
    int32_t f = int32_t(Mul255(a & 0xFF, ColA(col)));
    int32_t da = dst->A;
    int32_t g = int32_t(Mul255(uint32_t(da), uint32_t(f)));
    int32_t h = da + f - g;
    dst->A = uint8_t(h);
    if (h <= 0)
        return;
    uint32_t d = dst->all;
    auto ch = [&](int32_t dc, int32_t sc) {
        int32_t v = (dc * da + sc * f - g * (sc + dc - int32_t(Div255(uint32_t(dc * sc))))) / h;
        return uint32_t(std::clamp(v, 0, 255));
    };
    dst->all = CombineChannels(d, col, uint32_t(h), ch);
}

void MergePixelAddSub(psBGRA dst, uint32_t col, uint32_t a)
{
    uint32_t c = MulTable[ColA(col)][a & 0xFF];
    uint32_t da = dst->A;
    uint32_t f = MulTable[c][da];
    if (da + c == f)
        return;
    uint32_t g = da + c - f;
    if (da != 0 && c != 0)
        g = 255;
    uint32_t d = dst->all;
    auto ch = [&](uint32_t dc, uint32_t sc) { return std::min(255u, (dc * da + sc * c) / g); };
    dst->all = CombineChannels(d, col, g, ch);
}

namespace {

// The alphas every merge of modes 4-21 starts from: the source's effective alpha e, the overlap
// g and the union alpha, which is stored at once.
struct SMergeAlpha {
    uint32_t e, g, da, a2;
};

inline SMergeAlpha MergeAlpha(psBGRA dst, uint32_t col, uint32_t a)
{
    SMergeAlpha m;
    m.e = Mul255(ColA(col), a & 0xFF);
    m.da = dst->A;
    m.g = Div255(m.da * m.e);
    m.a2 = m.da + m.e - m.g;
    dst->A = uint8_t(m.a2);
    return m;
}

// Source over the destination where the destination is transparent, the mode's blend where it
// is opaque, and the destination where the source is transparent, each weighted by its area:
// e (255 - dA) for the source alone, dA (255 - e) for the destination alone, e dA for the blend.
// The weights add up to the denominator, so the result is a true average; at dA = 0 it is the
// source colour, at dA = 255 the opaque blend.
template <class Blend>
inline void MergeWeighted(psBGRA dst, uint32_t col, const SMergeAlpha& m, Blend blendChannel)
{
    uint32_t d = dst->all;
    uint64_t ws = uint64_t(m.e) * (255 - m.da);
    uint64_t wd = uint64_t(m.da) * (255 - m.e);
    uint64_t wb = uint64_t(m.e) * m.da;
    uint64_t total = ws + wd + wb;
    auto ch = [&](uint32_t dc, uint32_t sc) { return uint32_t((ws * sc + wd * dc + wb * blendChannel(dc, sc)) / total); };
    dst->all = CombineChannels(d, col, m.a2, ch);
}

// The two-step merges: X is the mode's put of the colour onto the destination taken as opaque,
// with the source's effective alpha as coverage; the source alone covers e (255 - dA), X covers
// 255 dA (destination alone plus blend). At dA = 255 the result is X exactly, at dA = 0 the source.
inline void MergeTwoStep(psBGRA dst, uint32_t col, uint32_t a, fptrPixelPut4core put)
{
    SMergeAlpha m = MergeAlpha(dst, col, a);
    if (m.a2 == 0)
        return;
    sBGRA x = *dst;
    put(&x, col, m.e);
    if (m.da == 255) {
        dst->all = (x.all & 0x00FFFFFF) | m.a2 << 24;
        return;
    }
    uint32_t ws = m.e * (255 - m.da);
    uint32_t wx = 255 * m.da;
    uint32_t total = ws + wx;
    auto ch = [&](uint32_t xc, uint32_t sc) { return (ws * sc + wx * xc) / total; };
    dst->all = CombineChannels(x.all, col, m.a2, ch);
}

}  // namespace

void MergePixelScreen(psBGRA dst, uint32_t col, uint32_t a)
{
    SMergeAlpha m = MergeAlpha(dst, col, a);
    if (m.a2 == 0)
        return;
    uint32_t d = dst->all;
    auto ch = [&](int32_t dc, int32_t sc) {
        int32_t v = (dc * int32_t(m.da) + int32_t(m.e) * sc - int32_t(m.g) * int32_t(Div255(uint32_t(dc * sc)))) /
                    int32_t(m.a2);
        return uint32_t(std::clamp(v, 0, 255));
    };
    dst->all = CombineChannels(d, col, m.a2, ch);
}

void MergePixelDifference(psBGRA dst, uint32_t col, uint32_t a)
{
    SMergeAlpha m = MergeAlpha(dst, col, a);
    if (m.a2 == 0)
        return;
    uint32_t d = dst->all;
    auto ch = [&](int32_t dc, int32_t sc) {
        int32_t w = int32_t(m.da) * dc;
        int32_t v = (int32_t(m.e) * std::abs(255 * sc - w) + (255 - int32_t(m.e)) * w) / (255 * int32_t(m.a2));
        return uint32_t(std::clamp(v, 0, 255));
    };
    dst->all = CombineChannels(d, col, m.a2, ch);
}

void MergePixelDarken(psBGRA dst, uint32_t col, uint32_t a)
{
    SMergeAlpha m = MergeAlpha(dst, col, a);
    if (m.a2 == 0)
        return;
    MergeWeighted(dst, col, m, [](uint32_t dc, uint32_t sc) { return std::min(dc, sc); });
}

void MergePixelLighten(psBGRA dst, uint32_t col, uint32_t a)
{
    SMergeAlpha m = MergeAlpha(dst, col, a);
    if (m.a2 == 0)
        return;
    MergeWeighted(dst, col, m, [](uint32_t dc, uint32_t sc) { return std::max(dc, sc); });
}

void MergePixelOverlay(psBGRA dst, uint32_t col, uint32_t a)
{
    MergeTwoStep(dst, col, a, PutOverlay);
}

void MergePixelHardLight(psBGRA dst, uint32_t col, uint32_t a)
{
    MergeTwoStep(dst, col, a, PutHardLight);
}

void MergePixelSoftLight(psBGRA dst, uint32_t col, uint32_t a)
{
    MergeTwoStep(dst, col, a, PutSoftLight);
}

void MergePixelExclusion(psBGRA dst, uint32_t col, uint32_t a)
{
    MergeTwoStep(dst, col, a, PutExclusion);
}

void MergePixelBurn(psBGRA dst, uint32_t col, uint32_t a)
{
    MergeTwoStep(dst, col, a, PutBurn);
}

void MergePixelDodge(psBGRA dst, uint32_t col, uint32_t a)
{
    MergeTwoStep(dst, col, a, PutDodge);
}

void MergePixelHue(psBGRA dst, uint32_t col, uint32_t a)
{
    MergeTwoStep(dst, col, a, PutHue);
}

void MergePixelSaturation(psBGRA dst, uint32_t col, uint32_t a)
{
    MergeTwoStep(dst, col, a, PutSaturation);
}

void MergePixelColor(psBGRA dst, uint32_t col, uint32_t a)
{
    MergeTwoStep(dst, col, a, PutColor);
}

void MergePixelLuminosity(psBGRA dst, uint32_t col, uint32_t a)
{
    MergeTwoStep(dst, col, a, PutLuminosity);
}

void MergePixelSubNeg(psBGRA dst, uint32_t col, uint32_t a)
{
    MergeTwoStep(dst, col, a, PutSubNeg);
}

void MergePixelLinearLight(psBGRA dst, uint32_t col, uint32_t a)
{
    MergeTwoStep(dst, col, a, PutLinearLight);
}

void MergePixelVividLight(psBGRA dst, uint32_t col, uint32_t a)
{
    MergeTwoStep(dst, col, a, PutVividLight);
}

void MergePixelPinLight(psBGRA dst, uint32_t col, uint32_t a)
{
    MergeTwoStep(dst, col, a, PutPinLight);
}

const fptrPixelPut4core LayerMergeKernels[LM_MAX_NUM] = {
    MergePixelMul,
    MergePixelAddSub,
    MergePixelAddSub,
    MergePixelStd,
    MergePixelScreen,
    MergePixelOverlay,
    MergePixelHardLight,
    MergePixelSoftLight,
    MergePixelDifference,
    MergePixelExclusion,
    MergePixelDarken,
    MergePixelLighten,
    MergePixelBurn,
    MergePixelDodge,
    MergePixelHue,
    MergePixelSaturation,
    MergePixelColor,
    MergePixelLuminosity,
    MergePixelSubNeg,
    MergePixelLinearLight,
    MergePixelVividLight,
    MergePixelPinLight,
    MergePixelStd,
};
