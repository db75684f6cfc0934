/*
 * Applies a set of older pixel filters to one layer: blurs, sharpening, tone tables, noise,
 * mosaic, warps and tiles. MakeLegacyTarget has to succeed first, since the filters take layer,
 * backup, mask and rectangle from the target it fills. The usual path is to check the values,
 * sample the backup or a flat copy of it, and blend the result into rows that LegacyRows reads,
 * hands over with their mask coverage and writes back. The table filters, hue/saturation and
 * grayscale take their colours from the layer itself, so a second run builds on the first. Mosaic
 * and tiles write to the layer without LegacyRows.
 */
#include "filters/legacy/legacy_filters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/paper_pixel_put.h"
#include "filters/algorithms/gauss_kernels.h"
#include "filters/core/filter_helpers.h"
#include "filters/legacy/legacy_math.h"
#include "image/block_vmtc.h"
#include "image/channel.h"
#include "image/color_space.h"
#include "image/pixel_tables.h"
#include "image/tmtc.h"
#include "image/utils_random.h"

// ---- the target ----

int32_t SLegacyTarget::width() const { return layer->Width(); }
int32_t SLegacyTarget::height() const { return layer->Height(); }

// Without a mask each pixel counts as fully covered (255), so callers need no separate path for
// unmasked layers.
uint32_t SLegacyTarget::coverage(int32_t x, int32_t y) const
{
    return mask ? EffectMaskOnLayer(mask, &layerPos, x, y) : 255u;
}

// The target keeps pointers to the layer image, backup and mask, not copies, so all three must
// outlive it. On false those pointers are not set and the target must not be used.
bool MakeLegacyTarget(SLegacyTarget& t, CLayerData& layer, const CBlockVMTC& backup, const CMaskData* mask, bool lock)
{
    if (!layer.Image() || !GetFilterRect(layer, mask, t.rect)) return false;
    t.layer = layer.Image();
    t.backup = &backup;
    // A mask object that holds no mask is stored as nullptr, so coverage() and LegacyRows only
    // have to test the pointer.
    t.mask = mask && mask->hasMask() ? mask : nullptr;
    t.layerPos = layer.viewPos;
    t.lock = lock;
    return true;
}

namespace {

// The rows of r with their coverage (the same mapping as the current filters' selection).
template <class Fn>
void LegacyRows(const SLegacyTarget& t, const sRect& rect, Fn&& fn)
{
    // Clipping to the layer lets filters index per-column and per-row tables by x and y without
    // further checks. An empty result ends the run before the buffers are sized.
    sRect r = rect;
    if (!RectClipToSize(r, *t.layer->PSZ())) return;
    sFlt4Params p;
    p.layerTC = t.layer;
    p.layerPos = t.layerPos;
    p.maskData = t.mask;
    p.fnEffectMask = t.mask ? EffectMaskOnLayer : EffectMaskNone;
    const int32_t n = r.x1 - r.x0;
    // One buffer pair serves all rows. Index 0 stands for column r.x0, not for column 0 of the
    // layer, which is why the callbacks compute x0 + i.
    std::vector<uint32_t> px(static_cast<size_t>(n));
    std::vector<uint8_t> cover(static_cast<size_t>(n));
    for (int32_t y = r.y0; y < r.y1; ++y) {
        MaskRow(p, y, r.x0, n, cover.data());
        // A row with no coverage at all is neither read nor written.
        if (std::all_of(cover.begin(), cover.end(), [](uint8_t c) { return c == 0; })) continue;
        t.layer->readRow(r.x0, y, px.data(), n);
        // fn changes only the buffered row. Pixels it skips go back with the value just read, so
        // skipping a pixel leaves it as it was.
        fn(y, r.x0, n, reinterpret_cast<sBGRA*>(px.data()), cover.data());
        t.layer->writeRow(r.x0, y, px.data(), n);
    }
}

sRect Whole(const SLegacyTarget& t) { return SizeToRect(*t.layer->PSZ()); }

// The blurs and the mosaic get their put function here, so the lock decides how they write.
// Sharpen, the table filters, noise and emboss use PutNormal whatever the lock says.
fptrPixelPut4core LockPut(const SLegacyTarget& t) { return PutFor(t.lock); }

// A flat copy of the backup for clamped and random reads.
std::unique_ptr<TMTC> FlatBackup(const SLegacyTarget& t)
{
    // Both an exception and an image that is not enabled end in nullptr, which the callers turn
    // into a result of false with the layer untouched.
    std::unique_ptr<TMTC> img;
    try {
        img = std::make_unique<TMTC>(t.width(), t.height());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!img->isEnable()) return nullptr;
    // The copy starts at 0,0, so a layer coordinate can be used unchanged in the flat image.
    t.backup->CopyToEx(*img, {0, 0}, SizeToBox(*t.backup->PSZ()));
    return img;
}

// The layer as the backup holds it: what a filter leaves when its values change nothing.
bool KeepBackup(const SLegacyTarget& t)
{
    // Whatever the layer held before is overwritten, and the result is true: values without effect
    // count as a completed run, not as a failure.
    t.layer->simpleCopy(*t.backup);
    return true;
}

// Alpha-weighted mean of samples: alpha the plain mean, colours weighted by alpha; nothing
// (false) when every sample is transparent.
struct SAlphaMean {
    // An opaque sample with red 200 and a transparent one give a = 255, r = 51000 and n = 2: red
    // stays 51000 / 255 = 200 while alpha drops to 255 / 2 = 127. Transparent samples thus thin
    // the result but never tint it. The 64-bit sums leave room for very long sample runs.
    int64_t a = 0, b = 0, g = 0, r = 0, n = 0;
    void add(uint32_t c)
    {
        const int64_t ca = ColA(c);
        a += ca, b += ca * ColB(c), g += ca * ColG(c), r += ca * ColR(c);
        ++n;
    }
    bool get(uint32_t& out) const
    {
        // On false, out is left as it was. The test also keeps the divisions below from dividing
        // by zero.
        if (a == 0 || n == 0) return false;
        out = PackBGRA(uint32_t(b / a), uint32_t(g / a), uint32_t(r / a), uint32_t(a / n));
        return true;
    }
};

// Converting a double outside the int32_t range is undefined in C++, so the value is clamped first
// and NaN becomes 0. Fractions are cut toward zero: 2.7 gives 2 and -2.7 gives -2.
int32_t TruncInt(double v)
{
    if (std::isnan(v)) return 0;
    return int32_t(std::trunc(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// Samples along a 16.16 segment, clamped to the image, from start by step.
uint32_t SegmentMean(const SPixView& img, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t stepX, int32_t stepY,
                     int32_t count, bool& any)
{
    // The offsets are divided, not shifted, so they round toward zero on both sides: 98304 (1.5
    // pixels) reads x + 1 and -98304 reads x - 1. The caller must look at any before using the
    // colour, which is 0 when no sample had alpha.
    SAlphaMean m;
    for (int32_t i = 0; i < count; ++i, sx += stepX, sy += stepY) m.add(img.clamped(x + sx / 65536, y + sy / 65536));
    uint32_t c = 0;
    any = m.get(c);
    return c;
}

}  // namespace

// ---- blurs ----

bool LegacyMotionBlurFilter(const SLegacyTarget& t, int32_t distance, float angle)
{
    // A distance of 0 divides the step by zero: the layer stays.
    if (distance == 0 || !std::isfinite(angle)) return KeepBackup(t);
    const std::unique_ptr<TMTC> src = FlatBackup(t);
    if (!src) return false;
    const SPixView img = MakeView(*src, t.width(), t.height());
    // The angle is in radians. The segment runs from +f to -f around the pixel, so it is twice the
    // distance long, with about three samples for each unit of distance.
    const float fx = float(std::cos(double(angle)) * distance), fy = float(std::sin(double(angle)) * distance);
    const int32_t sx = TruncInt(double(fx) * 65536.0), sy = TruncInt(double(fy) * 65536.0);
    // For distance 10 and angle 0 the start is 655360, the step -43690 (cut from -43690.67) and
    // the count 31. The last offset is then -655340, which reads x - 9 and not x - 10; rounding
    // the step would change which pixels are averaged.
    const int32_t stepX = TruncInt(-2.0 * fx / distance / 3.0 * 65536.0), stepY = TruncInt(-2.0 * fy / distance / 3.0 * 65536.0);
    const int32_t count = TruncInt(3.0 * distance) + 1;
    // A negative distance arrives here with a count of 0 or less. The upper limit bounds the work
    // for one pixel to about a million samples.
    if (count <= 0 || count > (1 << 20)) return KeepBackup(t);
    const fptrPixelPut4core put = LockPut(t);
    LegacyRows(t, Whole(t), [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            bool any;
            const uint32_t c = SegmentMean(img, x0 + i, y, sx, sy, stepX, stepY, count, any);
            // Where all samples are transparent there is no colour to put, and the pixel keeps
            // what the layer holds.
            if (any) put(&px[i], c, cover[i]);
        }
    });
    return true;
}

bool LegacyRadialBlurFilter(const SLegacyTarget& t, float amount, int32_t cx, int32_t cy)
{
    const int32_t W = t.width(), H = t.height();
    // The half diagonal comes from halves in whole pixels, so a 1 x 1 layer gives 0 and is caught
    // by the check below.
    const float hd = float(std::sqrt(double(W / 2) * (W / 2) + double(H / 2) * (H / 2)));
    // No amount, or an image without a half diagonal, divides by zero: the layer stays.
    if (!(amount > 0.0f) || !std::isfinite(amount) || hd == 0.0f) return KeepBackup(t);
    const std::unique_ptr<TMTC> src = FlatBackup(t);
    if (!src) return false;
    const SPixView img = MakeView(*src, W, H);
    // The blur length grows with the distance from cx, cy. In an 800 x 600 layer hd is 500; with
    // amount 20, m is 0.04, and a pixel 250 to the right of the centre gets ox = 5. Its 41 samples
    // run from -5 to +5 in steps of about 0.25.
    const float m = float(double(amount) / hd);
    const int32_t count = TruncInt(2.0 * amount) + 1;
    // Since amount is above zero the count is at least 1, so only the upper limit needs a test
    // here.
    if (count > (1 << 20)) return KeepBackup(t);
    const fptrPixelPut4core put = LockPut(t);
    LegacyRows(t, Whole(t), [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        const float oy = float(double(m) * (y - cy) / 2.0);
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            const float ox = float(double(x0 + i - cx) * m / 2.0);
            bool any;
            const uint32_t c = SegmentMean(img, x0 + i, y, TruncInt(-double(ox) * 65536.0), TruncInt(-double(oy) * 65536.0),
                                           TruncInt(double(ox) / amount * 65536.0), TruncInt(double(oy) / amount * 65536.0),
                                           count, any);
            if (any) put(&px[i], c, cover[i]);
        }
    });
    return true;
}

bool LegacyGaussianBlurFilter(const SLegacyTarget& t, float sigma)
{
    // Written as a negated comparison so that a NaN sigma is turned away together with zero and
    // negative ones.
    if (!(sigma > 0.0f)) return KeepBackup(t);
    const int32_t W = t.width(), H = t.height();
    const std::unique_ptr<TMTC> src = FlatBackup(t);
    if (!src) return false;
    const SPixView img = MakeView(*src, W, H);
    std::vector<float> kh, kv;
    int32_t rh = 0, rv = 0;
    // The weight for offset k sits at index H / 2 + k or W / 2 + k. Both passes therefore skip
    // offsets that fall outside the kernel array as well as those outside the pixels.
    MakeGaussKernels(kh, W, kv, H, std::abs(double(sigma)), rh, rv);
    const sRect& r = t.rect;
    // The intermediate image reaches from the layer's origin to the right and bottom of the
    // rectangle, so it is indexed with layer coordinates and needs no offset.
    const int32_t tw = r.x1, th = r.y1;
    std::vector<uint32_t> temp;
    try {
        // Each entry starts with alpha 0, so pixels the vertical pass does not fill add no colour
        // to the horizontal pass.
        temp.assign(size_t(tw) * size_t(th), 0x00FFFFFFu);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int32_t cV = H / 2, cH = W / 2;
    // The vertical pass must finish before the horizontal one starts, because the latter reads
    // neighbouring columns from temp and no longer looks at the source.
    for (int32_t y = r.y0; y < r.y1; ++y)
        for (int32_t x = r.x0; x < r.x1; ++x) {
            double sw = 0, sa = 0, swa = 0, sc[3] = {0, 0, 0};
            int32_t count = 0;
            for (int32_t k = -rv; k <= rv; ++k) {
                if (y + k < 0 || y + k >= H || cV + k < 0 || cV + k >= H) continue;
                const uint32_t c = img.at(x, y + k);
                const double w = kv[size_t(cV + k)], a = ColA(c);
                // Colours are weighted by kernel and alpha together, but alpha itself is the plain
                // mean over the samples taken. Alphas of 255, 255 and 0 give 170 whatever their
                // kernel weights are.
                sw += w, sa += a, swa += w * a, ++count;
                sc[0] += w * a * ColB(c), sc[1] += w * a * ColG(c), sc[2] += w * a * ColR(c);
            }
            if (sw != 0 && sa != 0 && count != 0)
                temp[size_t(y) * size_t(tw) + size_t(x)] =
                    PackBGRA(uint32_t(sc[0] / swa), uint32_t(sc[1] / swa), uint32_t(sc[2] / swa), uint32_t(sa / count));
        }
    const fptrPixelPut4core put = LockPut(t);
    LegacyRows(t, r, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            const int32_t x = x0 + i;
            double sw = 0, sa = 0, swa = 0, sc[3] = {0, 0, 0};
            int32_t count = 0;
            for (int32_t k = -rh; k <= rh; ++k) {
                if (x + k < 0 || x + k >= tw || cH + k < 0 || cH + k >= W) continue;
                const uint32_t c = temp[size_t(y) * size_t(tw) + size_t(x + k)];
                const double w = kh[size_t(cH + k)], a = ColA(c);
                sw += w, sa += a, swa += w * a, ++count;
                sc[0] += w * a * ColB(c), sc[1] += w * a * ColG(c), sc[2] += w * a * ColR(c);
            }
            if (sw != 0 && sa != 0 && count != 0)
                put(&px[i], PackBGRA(uint32_t(sc[0] / swa), uint32_t(sc[1] / swa), uint32_t(sc[2] / swa), uint32_t(sa / count)),
                    cover[i]);
        }
    });
    return true;
}

// ---- sharpen ----

namespace {

// The middle row of the weights applied to the pixel above, the pixel and the pixel below.
bool PixelMatrix(const SLegacyTarget& t, float centre)
{
    // The result is divided by the sum of the weights, so a smaller centre sharpens more. With 100
    // above and below and 120 in the middle, centre 9 gives (1080 - 200) / 7 = 125, centre 3 gives
    // (360 - 200) / 1 = 160.
    const std::unique_ptr<TMTC> src = FlatBackup(t);
    if (!src) return false;
    const SPixView img = MakeView(*src, t.width(), t.height());
    const float f10 = -1.0f, f11 = centre, f12 = -1.0f;
    float s = f10 + f11 + f12;
    // A centre of 2 would make the sum zero; dividing by 1 keeps the values finite.
    if (s == 0.0f) s = 1.0f;
    LegacyRows(t, Whole(t), [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            const int32_t x = x0 + i;
            // The neighbours are clamped, so the top and bottom rows use their own pixel in place
            // of the missing one.
            const uint32_t up = img.clamped(x, y - 1), mid = img.at(x, y), down = img.clamped(x, y + 1);
            auto ch = [&](int sh) {
                const double v = (double(f10) * ((up >> sh) & 0xFF) + double(f11) * ((mid >> sh) & 0xFF) +
                                  double(f12) * ((down >> sh) & 0xFF)) / s;
                return uint32_t(std::clamp(TruncInt(v), 0, 255));
            };
            // Alpha goes through the same weights as the colours.
            PutNormal(&px[i], PackBGRA(ch(0), ch(8), ch(16), ch(24)), cover[i]);
        }
    });
    return true;
}

}  // namespace

bool LegacySharpenFilter(const SLegacyTarget& t) { return PixelMatrix(t, 9.0f); }
bool LegacySharpenMoreFilter(const SLegacyTarget& t) { return PixelMatrix(t, 3.0f); }

bool LegacySharpenCustomFilter(const SLegacyTarget& t, float amount)
{
    // Zero, negative or NaN amounts leave the layer as it stands, without copying the backup back.
    if (!(amount > 0.0f)) return true;
    const std::unique_ptr<TMTC> src = FlatBackup(t);
    if (!src) return false;
    const SPixView img = MakeView(*src, t.width(), t.height());
    const double a = amount;
    // The centre weight falls from 20 at amount 0 through 6.0875 at 0.5 to 4.1 at 1. The four
    // neighbours take away 4, so the sum of the weights shrinks from 16 to 0.1, and the nearer it
    // comes to zero the stronger the effect.
    const double c = (1.0 - a) * (1.0 - a) * (1.0 - a) * 15.9 + 4.1;
    const TMatrix3 k = {{0, -1, 0}, {-1, c, -1}, {0, -1, 0}};
    TMatrix3 m;
    NormalizeMatrix3(m, k);
    LegacyRows(t, Whole(t), [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            uint32_t nine[9];
            // The nine samples are taken row by row, with nine[4] the pixel itself, and positions
            // beyond the edge repeat the edge pixel.
            for (int32_t j = 0; j < 9; ++j) nine[j] = img.clamped(x0 + i + j % 3 - 1, y + j / 3 - 1);
            PutNormal(&px[i], ApplyMatrix3(m, nine), cover[i]);
        }
    });
    return true;
}

// ---- tables ----

namespace {

// A value of 50 gives 1 / 0.65 = 1.54 and -50 gives 0.65, each the reciprocal of the other; 0
// gives 1. The value must stay within 142 either way: at 143 the product passes 1 and the exponent
// changes sign, so callers check their range first.
float ContrastExponent(float v)
{
    const float a = 0.007f * std::abs(v);
    return v >= 0 ? 1.0f / (1.0f - a) : 1.0f - a;
}

// One table for red, green and blue over the rectangle, pixels without alpha skipped.
bool ApplyChannelLUTs(const SLegacyTarget& t, const uint8_t lut[256])
{
    // The table is applied to the layer's present pixels, not to the backup, so repeated runs add
    // up.
    LegacyRows(t, t.rect, [&](int32_t, int32_t, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i] || px[i].A == 0) continue;
            PutNormal(&px[i], PackBGRA(lut[px[i].B], lut[px[i].G], lut[px[i].R], 0), cover[i]);
        }
    });
    return true;
}

}  // namespace

bool LegacyPosterizeFilter(const SLegacyTarget& t, int32_t n)
{
    // Values out of range are reported as false here, not treated as no change. A count of 1 would
    // also divide by zero in step.
    if (n > 254 || n < 2) return false;
    uint8_t lut[256];
    float s = 0.0f, b = 0.0f;
    const float band = float(255.0 / n), step = float(255.0 / (n - 1));
    for (int32_t i = 0; i < 256; ++i) {
        // The level is taken before the band test moves it on, so the entry that crosses a band
        // edge still gets the lower level. With n = 4 a band is 63.75 wide and a step 85: entry 64
        // is still 0 and entry 65 is the first with 85. Swapping the two changes the output.
        const int32_t v = TruncInt(s);
        if (float(i) >= band + b) {
            s += step;
            b = band + b;
        }
        lut[i] = uint8_t(std::clamp(v, 0, 255));
    }
    return ApplyChannelLUTs(t, lut);
}

bool LegacyLevelsFilter(const SLegacyTarget& t, int32_t a, int32_t m, int32_t e, int32_t l, int32_t h)
{
    // A middle equal to the high input divides by zero at the top: the layer stays.
    if (e == m) return true;
    uint8_t lut[256];
    for (int32_t i = 0; i < 256; ++i) {
        // Inputs below a or above e take the value of that end.
        const int32_t v = std::min(std::max(i, a), e);
        float tt;
        // Inputs from a to m cover the first half of the output range, those from m to e the
        // second. With a = 0, m = 64, e = 255 and output 0 to 255, input 32 gives 0.25 and so 63,
        // input 64 gives 0.5 and so 127.
        if (m > v) tt = float(v - a) / float(m - a) * 0.5f;
        else tt = float(v - m) / float(e - m) * 0.5f + 0.5f;
        // An h below l makes the factor negative and the table runs downward.
        lut[i] = uint8_t(std::clamp(TruncInt(double(h - l) * tt) + l, 0, 255));
    }
    return ApplyChannelLUTs(t, lut);
}

// C comes before B in the argument list. B bends the table as a whole, while C bends its lower and
// upper halves separately.
bool LegacyBrightnessContrastFilter(const SLegacyTarget& t, int32_t C, int32_t B)
{
    // Beyond these values the exponents leave the numbers: the layer stays.
    if (std::abs(B) > 142 || std::abs(C) > 142) return true;
    const float P = ContrastExponent(float(-B)), Q = ContrastExponent(float(C)), R = ContrastExponent(float(-C));
    float d[256];
    // The array holds differences from the unchanged value, so both adjustments can be added up
    // and applied to the input once.
    for (int i = 0; i < 256; ++i) d[i] = NormPower(float(i) / 255.0f, P) - float(i) / 255.0f;
    // Each half of the table uses its own exponent over a full 0 to 1 scale: entries 64 and 192
    // both work with f = 64 / 127, the first with Q and the second with R.
    for (int j = 0; j < 128; ++j) {
        const float f = float(j) / 127.0f;
        d[j] += NormPower(f, Q) - f;
        d[128 + j] += NormPower(f, R) - f;
    }
    uint8_t lut[256];
    // The two differences together can leave 0 to 1, so the sum is clamped before it is scaled.
    for (int i = 0; i < 256; ++i)
        lut[i] = uint8_t(std::clamp(TruncInt(double(std::clamp(float(i) / 255.0f + d[i], 0.0f, 1.0f)) * 255.0), 0, 255));
    return ApplyChannelLUTs(t, lut);
}

bool LegacyHueSaturationFilter(const SLegacyTarget& t, int32_t hue, int32_t S, int32_t L)
{
    // Values that leave entries of the tables unfilled, or divide by zero: the layer stays.
    if (S < -100 || S > 100 || L < -127 || L > 127) return true;
    int32_t sat[256], light[256];
    // Both tables hold 16.16 values. S = 50 gives c = 127 and e = 129: inputs up to 129 are
    // stretched to the full 255 and higher ones stay there. S = -50 gives a factor of 129 / 255,
    // so input 255 ends at 129.
    const int32_t c = TruncInt(S * 2.55);
    if (c < 0) {
        for (int32_t i = 0; i < 256; ++i) sat[i] = TruncInt(double(c + 256) * i / 255.0 * 65536.0);
    } else {
        const int32_t e = 256 - c;
        for (int32_t i = 0; i < 256; ++i) sat[i] = i <= e ? TruncInt(double(i) * 255.0 / e * 65536.0) : 255 * 65536;
    }
    const float eLow = ContrastExponent(float(std::abs(L))), eHigh = ContrastExponent(float(-std::abs(L)));
    // The first loop fills e + 1 entries with the range up to 128 and the second fills g entries
    // above it, together exactly 256. With L = 28 that is entries 0 to 100 and 101 to 255; with L
    // = -28 the first part reaches entry 156.
    const int32_t e = 128 - L, g = L + 127;
    int32_t k = 0;
    for (int32_t i = 0; i <= e && k < 256; ++i)
        light[k++] = TruncInt(double(NormPower(float(i) / float(e), eLow)) * 128.0 * 65536.0);
    for (int32_t l = 1; l <= g && k < 256; ++l)
        light[k++] = TruncInt((double(NormPower(float(l) / float(g), eHigh)) * 127.0 + 128.0) * 65536.0);
    // Hue is in degrees as a 16.16 value, so a full turn is 360 << 16. The sum with the pixel's
    // hue is brought back into one turn before converting.
    const int32_t shift = ModPositive(hue, 360) << 16;
    LegacyRows(t, t.rect, [&](int32_t, int32_t, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i] || px[i].A == 0) continue;
            sHLSFix h;
            // ColorToHLS takes red in the lowest byte and HLSToColor returns red first, the
            // reverse of the pixel's order, hence the swapped bytes here and in PackBGRA below.
            ColorToHLS(uint32_t(px[i].R) | uint32_t(px[i].G) << 8 | uint32_t(px[i].B) << 16, h);
            h.h = ModPositive(h.h + shift, 360 << 16);
            // Only the whole part selects the table entry; the clamp keeps the index inside the
            // 256 entries.
            h.s = sat[std::clamp(h.s / 65536, 0, 255)];
            h.l = light[std::clamp(h.l / 65536, 0, 255)];
            uint8_t rgb[3];
            HLSToColor(h, rgb);
            PutNormal(&px[i], PackBGRA(rgb[2], rgb[1], rgb[0], 0), cover[i]);
        }
    });
    return true;
}

bool LegacyGrayscaleFilter(const SLegacyTarget& t)
{
    // The run covers the whole layer where the table filters stop at t.rect; the mask still
    // decides which pixels change.
    LegacyRows(t, Whole(t), [&](int32_t, int32_t, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i] || px[i].A == 0) continue;
            const uint32_t y = PixelLuminance(px[i]);
            PutNormal(&px[i], PackBGRA(y, y, y, 0), cover[i]);
        }
    });
    return true;
}

bool LegacyNoiseFilter(const SLegacyTarget& t, uint8_t mono, int32_t range)
{
    const std::unique_ptr<TMTC> src = FlatBackup(t);
    if (!src) return false;
    const SPixView img = MakeView(*src, t.width(), t.height());
    // Every call starts the generator afresh, so two playbacks give the same noise.
    RandomSetSeed(0);
    const int32_t h = range / 2;
    LegacyRows(t, Whole(t), [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            // Skipped pixels draw no random numbers, so a different mask or transparent area
            // changes the noise of the pixels after it.
            if (!cover[i] || px[i].A == 0) continue;
            // The draw order red, green, blue is part of the result. With mono set, one draw
            // serves all three channels, which shifts them by the same amount.
            const int32_t r = RandomInt(range) - h;
            int32_t g = r, b = r;
            if (!mono) {
                g = RandomInt(range) - h;
                b = RandomInt(range) - h;
            }
            // The offsets are added to the backup's colour, so noise does not pile up when the
            // filter runs again.
            const uint32_t c = img.at(x0 + i, y);
            auto ch = [](uint32_t v, int32_t d) { return uint32_t(std::clamp(int32_t(v) + d, 0, 255)); };
            PutNormal(&px[i], PackBGRA(ch(ColB(c), b), ch(ColG(c), g), ch(ColR(c), r), ColA(c)), cover[i]);
        }
    });
    return true;
}

bool LegacyMosaicFilter(const SLegacyTarget& t, int32_t n)
{
    if (n < 2) return false;
    const int32_t W = t.width(), H = t.height();
    const std::unique_ptr<TMTC> src = FlatBackup(t);
    if (!src) return false;
    const SPixView img = MakeView(*src, W, H);
    const fptrPixelPut4core put = LockPut(t);
    // A cell reaching past the image reads and writes its clamped positions: the edge pixel
    // stands for every position beyond it, as often as they clamp onto it.
    auto times = [](int32_t start, int32_t n, int32_t size, int32_t p) -> int64_t {
        // With width 10 and n = 4 the last cell starts at 8: pixel 8 counts once and pixel 9
        // counts 8 + 4 - 9 = 3 times, which makes 4. A cell ending exactly at the edge gives its
        // last pixel a count of 1.
        if (p < size - 1) return 1;
        return int64_t(start) + n - (size - 1);
    };
    // Cells are counted from the layer's corner and not from t.rect, so a mask does not shift the
    // grid.
    for (int32_t cy = 0; cy <= (H - 1) / n; ++cy)
        for (int32_t cx = 0; cx <= (W - 1) / n; ++cx) {
            const int32_t x0 = cx * n, y0 = cy * n;
            const int32_t x1 = std::min(x0 + n, W), y1 = std::min(y0 + n, H);
            int64_t a = 0, b = 0, g = 0, r = 0;
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x) {
                    const int64_t k = times(x0, n, W, x) * times(y0, n, H, y);
                    const uint32_t c = img.at(x, y);
                    const int64_t ca = ColA(c) * k;
                    a += ca, b += ca * ColB(c), g += ca * ColG(c), r += ca * ColR(c);
                }
            // A cell without any alpha has no mean colour and is left as the layer holds it.
            if (a == 0) continue;
            // The counts of a cell add up to n x n even when it is cut by the edge, so alpha is
            // divided by the full cell area.
            const uint32_t col = PackBGRA(uint32_t(b / a), uint32_t(g / a), uint32_t(r / a), uint32_t(a / (int64_t(n) * n)));
            for (int32_t y = y0; y < y1; ++y) {
                std::vector<uint32_t> row(static_cast<size_t>(x1 - x0));
                t.layer->readRow(x0, y, row.data(), x1 - x0);
                bool any = false;
                for (int32_t x = x0; x < x1; ++x) {
                    const uint32_t cv = t.coverage(x, y);
                    if (!cv) continue;
                    any = true;
                    sBGRA* px = reinterpret_cast<sBGRA*>(&row[size_t(x - x0)]);
                    // Repeated puts of one colour stop changing the pixel long before n x n.
                    const int64_t k = times(x0, n, W, x) * times(y0, n, H, y);
                    for (int64_t rep = 0; rep < k; ++rep) {
                        const uint32_t before = px->all;
                        put(px, col, cv);
                        if (px->all == before) break;
                    }
                }
                if (any) t.layer->writeRow(x0, y, row.data(), x1 - x0);
            }
        }
    return true;
}

// ---- geometry ----

bool LegacyEmbossFilter(const SLegacyTarget& t, float angle, float height)
{
    if (!(height > 0.0f) || !std::isfinite(angle) || !std::isfinite(height)) return KeepBackup(t);
    // The vector has the length of height and points to one side of the pixel; the two samples lie
    // on opposite sides, twice the height apart.
    const TVector2 f = TVector2{0.0f, 1.0f}.Rotate(angle).Mul(height);
    LegacyRows(t, t.rect, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            const double x = x0 + i;
            const uint32_t a = SampleBlockBilinear(*t.backup, TruncInt((x - f.x) * 65536.0), TruncInt((y - f.y) * 65536.0), true);
            const uint32_t b = SampleBlockBilinear(*t.backup, TruncInt((x + f.x) * 65536.0), TruncInt((y + f.y) * 65536.0), true);
            auto ch = [&](int sh) {
                // Equal samples give the neutral 128. With 200 on one side and 100 on the other
                // the result is 128 + 50 = 178, and with the sides exchanged 78.
                return uint32_t(std::clamp(128 + (int32_t((a >> sh) & 0xFF) - int32_t((b >> sh) & 0xFF)) / 2, 0, 255));
            };
            PutNormal(&px[i], PackBGRA(ch(0), ch(8), ch(16), (ColA(a) + ColA(b)) >> 1), cover[i]);
        }
    });
    return true;
}

namespace {

// The wave and the twist write a sampled colour either through PutNormal with the coverage
// (locked layers) or straight into the pixel, alpha included.
void PutWarped(const SLegacyTarget& t, sBGRA& px, uint32_t sample, uint32_t cover)
{
    // Callers skip pixels with zero coverage. On an unlocked layer any other coverage replaces the
    // pixel completely.
    if (t.lock) PutNormal(&px, sample, cover);
    else px.all = sample;
}

// The short value of pi is part of the result: a more exact one would move the sampled positions
// slightly.
constexpr float kTurn = 2.0f * 3.14159f;

}  // namespace

bool LegacyWaveFilter(const SLegacyTarget& t, float ax, float ay, float fx, float fy, float phase)
{
    // An axis with no amplitude or no frequency counts as still, and when both are still the layer
    // is restored.
    if ((fx * ax == 0.0f && fy * ay == 0.0f) || !std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(fx) ||
        !std::isfinite(fy) || !std::isfinite(phase))
        return KeepBackup(t);
    const int32_t W = t.width(), H = t.height();
    // The shift of a pixel is the sum of one part from its column and one from its row, so sines
    // and cosines are computed once per column and row, not per pixel.
    std::vector<int32_t> cx(static_cast<size_t>(W)), sx(static_cast<size_t>(W)), cy(static_cast<size_t>(H)),
        sy(static_cast<size_t>(H));
    for (int32_t j = 0; j < W; ++j) {
        // The position across the layer becomes a turn and is multiplied, together with the phase,
        // by the frequency: fx = 3 gives three waves over the width. The cosine moves the sample
        // sideways and the sine up or down, so halfway across with fx = 1 and phase 0 it lies ax
        // pixels to the left.
        const double w = double(fx) * (double(phase) + double(float(double(j) / W * kTurn)));
        cx[size_t(j)] = TruncInt(double(ax) * std::cos(w) * 65536.0);
        sx[size_t(j)] = TruncInt(double(ax) * std::sin(w) * 65536.0);
    }
    for (int32_t k = 0; k < H; ++k) {
        const double w = double(fy) * (double(phase) + double(float(double(k) / H * kTurn)));
        cy[size_t(k)] = TruncInt(double(ay) * std::cos(w) * 65536.0);
        sy[size_t(k)] = TruncInt(double(ay) * std::sin(w) * 65536.0);
    }
    LegacyRows(t, t.rect, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            const int32_t x = x0 + i;
            const uint32_t s = SampleBlockBilinear(*t.backup, x * 65536 + cx[size_t(x)] + cy[size_t(y)],
                                                   y * 65536 + sx[size_t(x)] + sy[size_t(y)], true);
            PutWarped(t, px[i], s, cover[i]);
        }
    });
    return true;
}

bool LegacyTwistFilter(const SLegacyTarget& t, float turns, uint8_t square, float u, float v)
{
    if (turns == 0.0f || !std::isfinite(turns) || !std::isfinite(u) || !std::isfinite(v)) return KeepBackup(t);
    const int32_t W = t.width(), H = t.height();
    // The centre is given as fractions of the layer's width and height.
    const int32_t ox = TruncInt(double(W) * u), oy = TruncInt(double(H) * v);
    // These are the sides of a box around the centre that reaches the farther edge. With W = H =
    // 200, u = 0.25 and v = 0.5 the centre is 50, 100 and the box 300 x 200: the square form gets
    // a radius of 100, the round one half the diagonal, about 180.
    const int32_t sx = (W / 2 + std::abs(ox - W / 2)) * 2, sy = (H / 2 + std::abs(oy - H / 2)) * 2;
    const int32_t half = std::min(sx, sy) / 2;
    const float r = square ? float(half) : float(std::sqrt(double(sx / 2.0) * (sx / 2.0) + double(sy / 2.0) * (sy / 2.0)));
    // A twist of no radius divides by zero: the layer stays.
    if (!(r > 0.0f)) return KeepBackup(t);
    // Pixels outside the radius are skipped below and must show the backup, so it is put back
    // before any row is read.
    KeepBackup(t);
    const float angle = float(double(turns) * 6.28318);
    LegacyRows(t, t.rect, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            const int32_t x = x0 + i;
            if (square && (std::abs(ox - x) >= half || std::abs(oy - y) >= half)) continue;
            const TVector2 d{float(x - ox), float(y - oy)};
            const float dist = d.Size();
            if (dist >= r) continue;
            // The turn is full at the centre and fades to nothing at the radius, so the twist
            // joins the untouched pixels without a seam. Halfway out, one turn has become half a
            // turn.
            const TVector2 rot = d.Rotate(angle * float(1.0f - float(dist / r)));
            const uint32_t s = SampleBlockBilinear(*t.backup, TruncInt((double(ox) + rot.x) * 65536.0),
                                                   TruncInt((double(oy) + rot.y) * 65536.0), true);
            PutWarped(t, px[i], s, cover[i]);
        }
    });
    return true;
}

// ---- tiles ----

bool LegacyTilesFilter(const SLegacyTarget& t, int32_t count, int32_t kind, int32_t s, const uint32_t colors[3])
{
    if (s <= 0) return KeepBackup(t);
    // No colours, or more than the record holds, leave the layer as it is.
    if (count <= 0 || count > 3 || kind < 0 || kind > 1) return true;
    const int32_t W = t.width(), H = t.height();
    const sRect& r = t.rect;
    const fptrPixelPut4core put = t.lock ? PixelPutBySrcAlpha : PixelPutOver;
    // Tiles may hang over the layer on any side; stamp drops the outside positions. The mask only
    // decides whether a pixel is painted, and the strength is the smaller of the shape's value and
    // the colour's alpha.
    auto stamp = [&](const TChannel& shape, int32_t sw, int32_t sh, int32_t left, int32_t top, uint32_t col) {
        for (int32_t j = 0; j < sh; ++j) {
            const int32_t y = top + j;
            if (y < 0 || y >= H) continue;
            for (int32_t i = 0; i < sw; ++i) {
                const int32_t x = left + i;
                if (x < 0 || x >= W || !t.coverage(x, y)) continue;
                const uint32_t v = std::min<uint32_t>(shape.getColor(i, j), ColA(col));
                sBGRA* px = t.layer->seekPixel(x, y);
                if (px) put(px, col, v);
            }
        }
    };
    if (kind == 0) {
        TChannel shape(s, s);
        if (!shape.isEnable()) return false;
        shape.PixelFill(255);
        // The counts come from the far edge and not from the rectangle's width, so the grid
        // reaches past it: s = 10 with the rectangle from 25 to 60 gives 6 columns, covering 25 to
        // 85.
        const int32_t cols = (r.x1 + s - 1) / s, rows = (r.y1 + s - 1) / s;
        // Adding row and column steps the colours along diagonals; two colours make a
        // checkerboard.
        for (int32_t o = 0; o < rows; ++o)
            for (int32_t u = 0; u < cols; ++u) stamp(shape, s, s, r.x0 + u * s, r.y0 + o * s, colors[(o + u) % count]);
        return true;
    }
    const int32_t w = s / 2;
    // The height of an equilateral triangle with side s: for s = 20 it is 17.32, and h is 17.
    const double hf = std::sqrt(3.0) * s / 2.0;
    const int32_t h = std::max(TruncInt(hf), 1);
    const int32_t sw = 2 * w + 2, shh = h + 2;
    TChannel up(sw, shh), down(sw, shh);
    if (!up.isEnable() || !down.isEnable()) return false;
    // The shapes are cleared first because the polygons fill only the triangles, and the rest must
    // have strength 0.
    up.PixelFill(0);
    down.PixelFill(0);
    // The 0.01 keeps a value just below a whole number from dropping to the one before. The added
    // 1 moves the triangle into the shape's one-pixel margin, and the -1 in the stamp positions
    // below takes it out again.
    auto corner = [](double x, double y) { return sPos{int32_t(std::floor(x + 0.01)) + 1, int32_t(std::floor(y + 0.01)) + 1}; };
    const sPos pu[3] = {corner(s / 2.0, 0), corner(0, hf), corner(s, hf)};
    const sPos pd[3] = {corner(0, 0), corner(s / 2.0, hf), corner(s, 0)};
    up.DrawPolygon(pu, 3);
    down.DrawPolygon(pd, 3);
    const int32_t rows = (r.y1 + h - 1) / h, cols = (r.x1 + w - 1) / w + 1;
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t y = r.y0 + i * TruncInt(hf) - 1;
        for (int32_t j = 0;; ++j) {
            // Upright and inverted triangles alternate every half side. Odd rows start another
            // half side to the left, so each row is offset against the one above.
            const int32_t x = (i & 1) == 0 ? r.x0 - w + j * w - 1 : r.x0 - w + j * w - (w + 1);
            // A row ends only when its planned tiles are drawn and the next one would start beyond
            // the layer's right edge.
            if (j >= cols && x >= W) break;
            stamp((j & 1) == 0 ? up : down, sw, shh, x, y, colors[j % count]);
        }
    }
    return true;
}
