/*
 * Converts colours between RGB and the HSV and HSL models, with float and byte results. The
 * conversions to RGB first turn the hue into a whole step on a wheel, then pick a linear ramp by
 * sextant, so float results are quantised in hue as well. The byte entry points compute the step
 * and pass it to the AtStep forms, which a caller with a fixed hue can use directly.
 */
#include "controls/color_convert.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kWheelSteps = 1536;
constexpr int32_t kSextant = 256;
constexpr float kPi = 3.14159265358979f;

// Rounds to the nearest byte and clamps: 0.5 becomes trunc(128.0) = 128.
uint8_t ByteOf(float v) { return uint8_t(std::clamp(int32_t(std::trunc(v * 255.0f + 0.5f)), 0, 255)); }

int32_t WrapStep(int32_t step)
{
    // The remainder keeps the sign of the step in C++, so a negative one is moved up by a full
    // turn.
    step %= kWheelSteps;
    return step < 0 ? step + kWheelSteps : step;
}

// The HSL curve of one channel at a wheel step, between p (low) and q (high).
float HSLHue(int32_t step, float q, float p)
{
    // Rises from p to q over steps 0 to 255, stays at q up to 767, falls back to p by 1024 and
    // stays there. The callers shift the step, so wrapping is needed here.
    step = WrapStep(step);
    const float f = float(step) / float(kSextant);
    if (step < kSextant) return p + (q - p) * f;
    if (step < 3 * kSextant) return q;
    if (step < 4 * kSextant) return p + (q - p) * (4.0f - f);
    return p;
}

}  // namespace

int32_t HueWheelStep(float h)
{
    // Half a turn is 768 steps. A hue of -1 gives about -244.5, which truncates to -244 and wraps
    // to 1292.
    const float steps = h * float(kWheelSteps / 2) / kPi;
    if (!std::isfinite(steps)) return 0;
    // Beyond a few turns a float holds no fraction of a step anyway; keep the truncation in range.
    return WrapStep(int32_t(std::trunc(std::fmod(steps, float(kWheelSteps)))));
}

void RGBToHSV(float r, float g, float b, float& h, float& s, float& v)
{
    // Greys leave here, black included, so neither delta nor mx is zero in the divisions below for
    // components that are not negative.
    if (r == g && g == b) {
        h = 0.0f;
        s = 0.0f;
        v = b;
        return;
    }
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), delta = mx - mn;
    v = mx;
    // For (0.2, 0.4, 1) delta is 0.8, s is 0.8 and h is (-0.25 - 2) * pi / 3, about -2.36.
    s = delta / mx;
    if (r == mx)
        h = (g - b) / delta * kPi / 3.0f;
    else if (g == mx)
        h = ((b - r) / delta + 2.0f) * kPi / 3.0f;
    else
        h = ((r - g) / delta - 2.0f) * kPi / 3.0f;
}

void RGBToHSL(float r, float g, float b, float& h, float& s, float& l)
{
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
    // Black and white are taken out first because the saturation's divisor, mx + mn or 2 - mx -
    // mn, would be zero for them.
    if (mx <= 0.0f) {
        h = s = l = 0.0f;
        return;
    }
    if (mn >= 1.0f) {
        h = s = 0.0f;
        l = 1.0f;
        return;
    }
    const float delta = mx - mn;
    l = (mx + mn) / 2.0f;
    s = l > 0.5f ? delta / (2.0f - mx - mn) : delta / (mx + mn);
    if (delta < 0.0001f) {
        h = 0.0f;
        return;
    }
    if (r == mx)
        h = (g - b) / delta * kPi / 3.0f;
    else if (g == mx)
        h = ((b - r) / delta + 2.0f) * kPi / 3.0f;
    else
        h = ((r - g) / delta - 2.0f) * kPi / 3.0f;
}

void HSVToRGBBytes(uint8_t& r, uint8_t& g, uint8_t& b, float h, float s, float v)
{
    HSVToRGBBytesAtStep(r, g, b, s > 0.0f ? HueWheelStep(h) : 0, s, v);
}

// Expects k in 0..1535. The largest channel is c, the smallest c - m, and the third moves along a
// ramp: up reaches c at the last step of its sextant, down leaves c at the first. With s and v at
// 1 and k at 128, green is 255 + trunc(-127.5) = 128, giving (255, 128, 0).
void HSVToRGBBytesAtStep(uint8_t& r, uint8_t& g, uint8_t& b, int32_t k, float s, float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    const int32_t c = int32_t(std::trunc(v * 255.0f + 0.5f));
    r = g = b = uint8_t(c);
    // Written as a negated comparison so that a saturation that is not a number also ends as grey.
    if (!(s > 0.0f)) return;
    s = std::min(s, 1.0f);
    const float e = v * s;
    const int32_t m = int32_t(std::trunc(e * 255.0f + 0.5f));
    auto up = [&](int32_t end) { return std::clamp(c + int32_t(std::trunc(float(k - end) * e - 0.5f)), 0, 255); };
    auto down = [&](int32_t start) { return std::clamp(c - int32_t(std::trunc(float(k - start) * e + 0.5f)), 0, 255); };
    int32_t R, G, B;
    switch (k / kSextant) {
        case 0: R = c, G = up(255), B = c - m; break;
        case 1: R = down(256), G = c, B = c - m; break;
        case 2: R = c - m, G = c, B = up(767); break;
        case 3: R = c - m, G = down(768), B = c; break;
        case 4: R = up(1279), G = c - m, B = c; break;
        default: R = c, G = c - m, B = down(1280); break;
    }
    r = uint8_t(R);
    g = uint8_t(G);
    b = uint8_t(B);
}

void HSVToRGB(float& r, float& g, float& b, float h, float s, float v)
{
    const float c = std::clamp(v, 0.0f, 1.0f);
    r = g = b = c;
    if (!(s > 0.0f)) return;
    const float e = c * std::min(s, 1.0f);
    const int32_t k = HueWheelStep(h);
    // The same ramps as in the byte form, left unrounded: 255 steps cover the full range e.
    auto step = [&](int32_t from) { return float(k - from) * e / 255.0f; };
    switch (k / kSextant) {
        case 0: r = c, g = c + step(255), b = c - e; break;
        case 1: r = c - step(256), g = c, b = c - e; break;
        case 2: r = c - e, g = c, b = c + step(767); break;
        case 3: r = c - e, g = c - step(768), b = c; break;
        case 4: r = c + step(1279), g = c - e, b = c; break;
        default: r = c, g = c - e, b = c - step(1280); break;
    }
}

void HSLToRGBBytes(uint8_t& r, uint8_t& g, uint8_t& b, float h, float s, float l)
{
    HSLToRGBBytesAtStep(r, g, b, s > 0.0f ? HueWheelStep(h) : 0, s, l);
}

void HSLToRGBBytesAtStep(uint8_t& r, uint8_t& g, uint8_t& b, int32_t k, float s, float l)
{
    r = g = b = ByteOf(l);
    if (!(s > 0.0f)) return;
    // q and p are the highest and lowest channel, placed evenly around l: l 0.75 with s 0.5 gives
    // q 0.875 and p 0.625.
    const float q = l > 0.5f ? l + s * (1.0f - l) : l * (s + 1.0f);
    const float p = 2.0f * l - q;
    // Red and blue read the green curve a third of a turn ahead and behind. At k 0, red reads step
    // 512 (q), green step 0 (p) and blue step 1024 (p), which is pure red for full saturation.
    r = ByteOf(HSLHue(k + 2 * kSextant, q, p));
    g = ByteOf(HSLHue(k, q, p));
    b = ByteOf(HSLHue(k - 2 * kSextant, q, p));
}

void HSLToRGB(float& r, float& g, float& b, float h, float s, float l)
{
    // Without saturation the lightness is returned as given, unclamped, unlike the coloured
    // results below.
    r = g = b = l;
    if (!(s > 0.0f)) return;
    const float q = l > 0.5f ? l + s * (1.0f - l) : l * (s + 1.0f);
    const float p = 2.0f * l - q;
    const int32_t k = HueWheelStep(h);
    r = std::clamp(HSLHue(k + 2 * kSextant, q, p), 0.0f, 1.0f);
    g = std::clamp(HSLHue(k, q, p), 0.0f, 1.0f);
    b = std::clamp(HSLHue(k - 2 * kSextant, q, p), 0.0f, 1.0f);
}
