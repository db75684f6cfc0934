// Tone and colour adjustments: each builds one lookup table of 256 entries (hue and saturation
// converts every pixel itself) and rewrites the layer's pixels in place, colour only except the
// gradient map without its protect flag. Floating point is used only while tables are built.
#include <algorithm>
#include <cmath>

#include "filters/algorithms/filter_algorithms.h"
#include "filters/algorithms/gauss_kernels.h"
#include "filters/core/filter_helpers.h"
#include "image/color_space.h"

namespace {

constexpr int32_t kOne = 65536;

// Truncation to an integer that a damaged value can never turn into undefined behaviour: not a
// number gives 0, everything else is held to the 32-bit range first.
int32_t TruncSafe(double v)
{
    if (std::isnan(v)) return 0;
    return int32_t(std::trunc(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// v must return 0 to 255 for each index, since the result is cut to a byte. ctx replaces captures,
// which a plain function pointer cannot carry. The alpha entry is the index itself.
void GreyTable(TColorTable t, int32_t (*v)(int32_t, const void*), const void* ctx)
{
    for (int i = 0; i < 256; ++i) {
        const uint8_t g = uint8_t(v(i, ctx));
        t[i].all = PackBGRA(g, g, g, uint32_t(i));
    }
}

// ---- levels ----

struct LevelRow {
    // These are 16.16 numbers. lo may exceed hi, and outLo may exceed outHi, which reverses the
    // slope; lo equal to hi must be kept out, because LevelMap divides by their difference.
    int32_t lo, mid, hi, outLo, outHi;
};

// The factor is 65536 / 255, so 255 gives exactly kOne and 128 gives 32897, which LevelOut turns
// back into 128.
int32_t LevelIn(uint32_t v) { return std::min(TruncSafe(v * 257.00392156862745 + 0.5), kOne); }
int32_t LevelMid(uint32_t v) { return TruncSafe(v * 655.36 + 0.5); }
int32_t LevelOut(int32_t x) { return std::min(TruncSafe(x * 0.0038909912109375 + 0.5), 255); }

// Finds x's place t between lo and hi, bends it by mid and spreads the result over outLo to outHi.
// Both forms send t = 0.25 to 0.5 for a midtone byte of 50, t = 0.75 to 0.5 for 150, and leave t
// alone at 100, which LevelMid makes 1.0.
int32_t LevelMap(int32_t x, const LevelRow& r, bool linear)
{
    int32_t t = FixDiv(x - r.lo, r.hi - r.lo);
    int32_t g;
    if (linear) {
        // Two straight pieces meet at t = m, where g is one half. m must lie strictly between 0
        // and kOne, as each piece divides by its own width.
        const int32_t m = (r.mid + 1) >> 1;
        if (m < t) g = FixDiv(FixMul(t - m, 32768), kOne - m) + 32768;
        else g = FixDiv(FixMul(t, 32768), m);
    } else {
        t = std::clamp(t, 0, kOne);
        const float ft = float(t) / 65536.0f;
        if (r.mid <= kOne) {
            g = TruncSafe(double(NormPower(ft, float(r.mid) / 65536.0f)) * 65536.0);
        } else {
            g = kOne - TruncSafe(double(NormPower(float(kOne - t) / 65536.0f, float(131072 - r.mid) / 65536.0f)) *
                                 65536.0);
        }
    }
    g = std::clamp(g, 0, kOne);
    return std::clamp(r.outLo + FixMul(g, r.outHi - r.outLo), 0, kOne);
}

// ---- brightness and contrast, curve form ----

float ContrastK(int32_t x)
{
    const float a = 0.007f * float(std::abs(x));
    return x >= 0 ? 1.0f / (1.0f - a) : 1.0f - a;
}

}  // namespace

bool LevelsFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj6Size || !obj) return false;
    const sFltObj6& r = *static_cast<const sFltObj6*>(obj);
    const bool linear = WordByte(r.data[5], 0) != 0;
    LevelRow rows[4];
    for (int c = 0; c < 4; ++c) {
        rows[c] = {LevelIn(WordByte(r.data[0], c)), LevelMid(WordByte(r.data[1], c)), LevelIn(WordByte(r.data[2], c)),
                   LevelIn(WordByte(r.data[3], c)), LevelIn(WordByte(r.data[4], c))};
        const uint8_t mid = WordByte(r.data[1], c);
        // An input range of nothing, and midtones the dialog cannot give (a linear midtone of 0
        // or one that reaches the top divides by zero), have no sound result: nothing changes.
        if (rows[c].lo == rows[c].hi || mid == 0 || mid > 199) return true;
    }
    TColorTable t;
    for (int i = 0; i < 256; ++i) {
        uint8_t ch[4];
        // The channel's own row comes first and row 0, shared by the three colours, works on its
        // result. The value stays in 16.16 between them, so it is rounded to a byte only once.
        for (int c = 1; c <= 3; ++c)
            ch[c] = uint8_t(LevelOut(LevelMap(LevelMap(LevelIn(uint32_t(i)), rows[c], linear), rows[0], linear)));
        t[i].all = PackBGRA(ch[3], ch[2], ch[1], uint32_t(i));
    }
    return ApplyChannelTable(p, t, true);
}

bool HueSaturationFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj4Size || !obj) return false;
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    const int32_t hue = ModPositive(WordInt(r.data[0]), 360);
    const int32_t sat = WordInt(r.data[1]), light = WordInt(r.data[2]);
    const bool mono = WordByte(r.data[3], 0) != 0, linear = WordByte(r.data[3], 1) != 0;
    // Beyond the dialog's range the tables overrun or divide by a negative amount.
    if (sat < -100 || sat > 100 || light < -100 || light > 100) return true;
    if (hue == 0 && sat == 0 && light == 0 && !mono) return CopyFlowUnderMask(p, nullptr, 0);

    // HT and ST hold 16.16 values. LT holds 16.16 lightness in the curve form but plain bytes in
    // the linear form, where it is applied to the colour channels instead of h.l.
    int32_t HT[360], ST[256], LT[256];
    for (int k = 0; k < 360; ++k) HT[k] = (mono ? hue : (hue + k) % 360) << 16;
    for (int k = 0; k < 256; ++k) {
        if (mono) {
            ST[k] = std::clamp((sat * 255 + 50) / 100, 0, 255) << 16;
            continue;
        }
        const int32_t v = k << 16;
        ST[k] = v;
        if (sat < 0) ST[k] = std::clamp(TruncSafe(v - double(v * -sat) / 100.0), 0, 0xFF0000);
        else if (sat > 0) ST[k] = std::clamp(TruncSafe(v / (255.0 - sat * 253.0 / 100.0) * 255.0 + 0.5), 0, 0xFF0000);
    }
    if (linear) {
        // Mixes towards white or black by a / 255. A light of 50 gives a = 128, so k = 100 becomes
        // 100 - 50 + 128 = 178; with -50 it becomes 50.
        const int32_t a = (std::abs(light) * 255 + 50) / 100;
        for (int k = 0; k < 256; ++k) LT[k] = std::clamp(k - (a * k + 127) / 255 + (light > 0 ? a : 0), 0, 255);
    } else {
        std::fill(LT, LT + 256, 0);
        const float b = 1.0f - 0.007f * float(std::abs(light));
        const float c = 1.0f / b;
        int32_t n = 0;
        // The two loops fill lowEnd + 1 + highEnd = 256 entries whatever light is, and entry
        // lowEnd is the one that reaches 128. A light of 100 moves that point down to index 28.
        const int32_t lowEnd = 128 - light;
        for (int32_t k = 0; k <= lowEnd; ++k)
            LT[n++] = TruncSafe(double(NormPower(float(k) / float(lowEnd), c)) * 128.0 * 65536.0);
        const int32_t highEnd = light + 127;
        for (int32_t j = 1; j <= highEnd && n < 256; ++j)
            LT[n++] = TruncSafe((double(NormPower(float(j) / float(highEnd), b)) * 127.0 + 128.0) * 65536.0);
    }
    // Linear lightness alone works on the colour channels directly, so the trip to HLS and back is
    // skipped.
    const bool plainLight = linear && hue == 0 && sat == 0 && !mono;
    return ForDstRows(*p, [&](int32_t, int32_t, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            sBGRA c = px[i];
            if (plainLight) {
                c.B = uint8_t(LT[c.B]), c.G = uint8_t(LT[c.G]), c.R = uint8_t(LT[c.R]);
            } else {
                sHLSFix h;
                PixelToHLS(c, h);
                h.h = HT[std::clamp(h.h >> 16, 0, 359)];
                h.s = ST[std::clamp(h.s >> 16, 0, 255)];
                if (!linear) h.l = LT[std::clamp(h.l >> 16, 0, 255)];
                HLSToPixel(h, c);
                if (linear) c.B = uint8_t(LT[c.B]), c.G = uint8_t(LT[c.G]), c.R = uint8_t(LT[c.R]);
            }
            PutNormal(&px[i], c.all, cover[i]);
        }
    });
}

bool BrightnessContrastFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj4Size || !obj) return false;
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    const int32_t B = WordInt(r.data[0]), C = WordInt(r.data[1]);
    const bool linear = WordByte(r.data[2], 0) != 0;
    // Beyond the dialog's range the curve's exponents leave the numbers.
    if (B < -100 || B > 100 || C < -100 || C > 100) return true;
    int32_t v[256];
    if (linear) {
        // The contrast slope is num / den. C = -100 leaves num at 1 and C = 100 leaves den at 100,
        // so the divisor never reaches 0.
        int32_t num = kOne, den = kOne;
        if (C < 0) num = std::min(kOne + (C * kOne + 50) / 100, kOne);
        else den = kOne - std::min((C * 65436 + 50) / 100, 65535);
        // Level 127 - B is the pivot and lands on 127 + B. With C = 0 the slope is 1, so B = 10
        // raises each level by 20 before the clamp.
        for (int i = 0; i < 256; ++i) v[i] = std::clamp(((B - 127 + i) * num) / den + (B + 127), 0, 255);
    } else {
        const float kB = ContrastK(-B), k1 = ContrastK(C), k2 = ContrastK(-C);
        // D collects how far each curve departs from the straight line, so brightness and contrast
        // can simply be added. Contrast treats 0 to 127 and 128 to 255 as separate spans from 0 to
        // 1 with reciprocal exponents: a positive C pulls the lower half down and the upper half
        // up, while the ends of both halves stay in place.
        float D[256];
        for (int i = 0; i < 256; ++i) {
            const float f = float(i) / 255.0f;
            D[i] = NormPower(f, kB) - f;
        }
        for (int i = 0; i < 128; ++i) {
            const float t = float(i) / 127.0f;
            D[i] += NormPower(t, k1) - t;
            D[128 + i] += NormPower(t, k2) - t;
        }
        for (int i = 0; i < 256; ++i) v[i] = std::clamp(TruncSafe(double(i) + double(D[i]) * 255.0), 0, 255);
    }
    TColorTable t;
    for (int i = 0; i < 256; ++i) t[i].all = PackBGRA(uint32_t(v[i]), uint32_t(v[i]), uint32_t(v[i]), uint32_t(i));
    return ApplyChannelTable(p, t, true);
}

bool ColorBalanceFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj4Size || !obj) return false;
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    // Exponents for red, green and blue; 0.5 turns level 64 into 127. They are not range-checked:
    // through TruncSafe and the clamp a power of plus infinity ends as 255 and not-a-number as 0.
    const float gamma[3] = {WordFloat(r.data[0]), WordFloat(r.data[1]), WordFloat(r.data[2])};
    TColorTable t;
    for (int i = 0; i < 256; ++i) {
        uint32_t c[3];
        for (int k = 0; k < 3; ++k)
            c[k] = uint32_t(std::clamp(TruncSafe(double(NormPower(float(i) / 255.0f, gamma[k])) * 255.0), 0, 255));
        t[i].all = PackBGRA(c[2], c[1], c[0], uint32_t(i));
    }
    return ApplyChannelTable(p, t, true);
}

bool PosterizeFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj2Size || !obj) return false;
    const int32_t n = std::clamp(WordInt(static_cast<const sFltObj2*>(obj)->data[0]), 2, 255);
    TColorTable t;
    GreyTable(
        t, [](int32_t i, const void* ctx) {
            const int32_t n = *static_cast<const int32_t*>(ctx);
            // n = 4 sends 100 to 1 * 255 / 3 = 85. Only i = 255 reaches step n, which the clamp
            // folds into the top level. The lower limit of 2 on n keeps the divisor above 0.
            return std::clamp(((i * n) / 255 * 255) / (n - 1), 0, 255);
        },
        &n);
    return ApplyChannelTable(p, t, true);
}

bool ThresholdFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj2Size || !obj) return false;
    const uint32_t w = static_cast<const sFltObj2*>(obj)->data[0];
    // Levels above c become 255 and the others 0. A byte of 128 gives c = 127, so 128 is the first
    // white level; a byte of 0 acts like 1.
    const int32_t c = std::clamp(int32_t(WordByte(w, 0)) - 1, 0, 254);
    TColorTable t;
    GreyTable(
        t, [](int32_t i, const void* ctx) { return std::clamp((i - *static_cast<const int32_t*>(ctx)) * 255, 0, 255); },
        &c);
    return WordByte(w, 1) ? ApplyLumaColorAlphaTable(p, t, true) : ApplyLumaColorTable(p, t, true);
}

bool InvertFilter4(const sFlt4Params* p, const void*, int32_t len)
{
    if (!CheckFlt4Params(p) || len != 0) return false;
    TColorTable t;
    GreyTable(t, [](int32_t i, const void*) { return 255 - i; }, nullptr);
    return ApplyChannelTable(p, t, true);
}

bool GrayscaleFilter4(const sFlt4Params* p, const void*, int32_t len)
{
    if (!CheckFlt4Params(p) || len != 0) return false;
    TColorTable t;
    // The table is the identity; the change to grey comes from looking it up by luma.
    GreyTable(t, [](int32_t i, const void*) { return i; }, nullptr);
    return ApplyLumaColorTable(p, t, true);
}

bool GradientMapFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObjGradientMapSize || !obj) return false;
    const sFltObjGradientMap& g = *static_cast<const sFltObjGradientMap*>(obj);
    if (!g.crsg) return false;
    const CGradation grad(sPos{0, 0}, sPos{510 << 16, 0}, g.crsg);
    TColorTable t;
    for (int j = 0; j < 256; ++j) {
        // The middle of the j-th of 256 equal steps of a 510-pixel gradient; red comes first.
        const uint32_t c = grad.getColor(sPos{2 * j + 1, 0});
        // With reverse set, step 0 lands at index 255 and step 255 at index 0.
        t[g.reverse ? 255 - j : j].all = PackBGRA((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24);
    }
    return ApplyLumaColorAlphaTable(p, t, g.protect);
}
