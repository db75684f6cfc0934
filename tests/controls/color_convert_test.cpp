// Colour-model conversions against double-precision formulas over a 16 x 16 x 16 grid, and the
// ramps and wheels that colour their pixels with them.
#include "controls/color_convert.h"

#include <gtest/gtest.h>

#include <cmath>

#include "controls/memory_graphic.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The textbook conversions, in doubles, to bytes rounded to nearest.
void RefHSV(double h, double s, double v, int out[3])
{
    // The inner remainder can still be negative for a negative hue, so 6 is added and the
    // remainder taken again to reach 0 up to 6. For -2π/3 that is -2, then 4, the sextant that
    // starts at blue.
    const double hp = std::fmod(std::fmod(h / (kPi / 3.0), 6.0) + 6.0, 6.0);
    // c is the spread between the largest and smallest channel, x the middle channel, which rises
    // and falls once every two sextants, and m the grey added to all three. With h = π/2, s = 1, v
    // = 0.8, hp is 1.5, c 0.8, x 0.4 and m 0, giving bytes 102, 204, 0.
    const double c = v * s, x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0)), m = v - c;
    double r = 0, g = 0, b = 0;
    switch (int(hp)) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    out[0] = int(std::lround((r + m) * 255.0));
    out[1] = int(std::lround((g + m) * 255.0));
    out[2] = int(std::lround((b + m) * 255.0));
}

void RefHSL(double h, double s, double l, int out[3])
{
    // The spread is widest at lightness 0.5 and closes to nothing at black and white. For l = 0.75
    // and s = 1, c is 0.5 and m is 0.5, so the channels run from 0.5 to 1.
    const double c = (1.0 - std::fabs(2.0 * l - 1.0)) * s;
    const double hp = std::fmod(std::fmod(h / (kPi / 3.0), 6.0) + 6.0, 6.0);
    const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0)), m = l - c / 2.0;
    double r = 0, g = 0, b = 0;
    switch (int(hp)) {
        case 0: r = c, g = x; break;
        case 1: r = x, g = c; break;
        case 2: g = c, b = x; break;
        case 3: g = x, b = c; break;
        case 4: r = x, b = c; break;
        default: r = c, b = x; break;
    }
    out[0] = int(std::lround((r + m) * 255.0));
    out[1] = int(std::lround((g + m) * 255.0));
    out[2] = int(std::lround((b + m) * 255.0));
}

TEST(ColorConvert, BytesAndFloatsWithinOneByteOfDoublesOverAGrid)
{
    int worst = 0;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            for (int k = 0; k < 16; ++k) {
                // Hues over two turns either side of zero; saturation and value or lightness 0..1.
                const float h = float(-2.0 * kPi + 4.0 * kPi * i / 15.0);
                // v serves as the value for HSV and as the lightness for HSL, so one grid drives
                // both models.
                const float s = float(j) / 15.0f, v = float(k) / 15.0f;
                int want[3];
                uint8_t r, g, b;
                float fr, fg, fb;
                RefHSV(h, s, v, want);
                HSVToRGBBytes(r, g, b, h, s, v);
                HSVToRGB(fr, fg, fb, h, s, v);
                // The first three entries come from the byte function, the last three from the
                // float function scaled to bytes. That is why the expected channel is picked with
                // c % 3.
                const int gotHSV[6] = {r, g, b, int(std::lround(fr * 255)), int(std::lround(fg * 255)), int(std::lround(fb * 255))};
                for (int c = 0; c < 6; ++c) {
                    EXPECT_NEAR(gotHSV[c], want[c % 3], 1) << "hsv " << h << " " << s << " " << v << " channel " << c;
                    worst = std::max(worst, std::abs(gotHSV[c] - want[c % 3]));
                }
                RefHSL(h, s, v, want);
                HSLToRGBBytes(r, g, b, h, s, v);
                HSLToRGB(fr, fg, fb, h, s, v);
                const int gotHSL[6] = {r, g, b, int(std::lround(fr * 255)), int(std::lround(fg * 255)), int(std::lround(fb * 255))};
                for (int c = 0; c < 6; ++c) EXPECT_NEAR(gotHSL[c], want[c % 3], 1) << "hsl " << h << " " << s << " " << v;
            }
    EXPECT_LE(worst, 1);
}

// Through the byte wheel and back: the hue is truncated to a 1536th of a turn and each sextant's
// step rounds on its own, so a channel may land two off.
TEST(ColorConvert, RGBToHSVAndHSLRoundTrip)
{
    // Steps of 17 take 16 levels per channel and hit both 0 and 255, so black, white, the greys
    // and the pure primaries are all among the colours.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17) {
                float h, s, v, l, hs, ls;
                RGBToHSV(r / 255.0f, g / 255.0f, b / 255.0f, h, s, v);
                // The hue comes back as a signed angle within half a turn either way; the slack
                // allows for float rounding at the ends. The conversions back must therefore
                // accept negative hues.
                EXPECT_GE(h, float(-kPi) - 1e-5f);
                EXPECT_LE(h, float(kPi) + 1e-5f);
                uint8_t R, G, B;
                HSVToRGBBytes(R, G, B, h, s, v);
                EXPECT_NEAR(R, r, 2);
                EXPECT_NEAR(G, g, 2);
                EXPECT_NEAR(B, b, 2);
                RGBToHSL(r / 255.0f, g / 255.0f, b / 255.0f, hs, ls, l);
                HSLToRGBBytes(R, G, B, hs, ls, l);
                EXPECT_NEAR(R, r, 2) << r << "," << g << "," << b;
                EXPECT_NEAR(G, g, 2);
                EXPECT_NEAR(B, b, 2);
            }
}

TEST(ColorConvert, SpecialValues)
{
    uint8_t r, g, b;
    // With no saturation the hue of 1.0 must have no effect, and 0.4 * 255 is 102 in every
    // channel.
    HSVToRGBBytes(r, g, b, 1.0f, 0.0f, 0.4f);  // grey
    EXPECT_EQ(r, 102);
    EXPECT_EQ(g, 102);
    EXPECT_EQ(b, 102);
    // Blue is listed twice, at 4π/3 and at -2π/3, to check that a hue and the same hue one turn
    // lower give the same colour.
    const std::pair<float, uint32_t> primaries[] = {{0.0f, 0xFF0000}, {float(2 * kPi / 3), 0x00FF00},
                                                    {float(4 * kPi / 3), 0x0000FF}, {float(-2 * kPi / 3), 0x0000FF}};
    for (const auto& [h, rgb] : primaries) {
        HSVToRGBBytes(r, g, b, h, 1.0f, 1.0f);
        EXPECT_EQ(uint32_t(r) << 16 | uint32_t(g) << 8 | b, rgb) << h;
    }
    // The last step of each sextant reaches the next primary or secondary exactly.
    const std::pair<int, uint32_t> ends[] = {{255, 0xFFFF00}, {511, 0x00FF00}, {767, 0x00FFFF},
                                             {1023, 0x0000FF}, {1279, 0xFF00FF}, {1535, 0xFF0000}};
    for (const auto& [step, rgb] : ends) {
        // The half step aims at the middle of a 1536th of a turn, so float rounding cannot push
        // the truncated hue into a neighbouring step. Step 255 is the last of the first sextant
        // and already full yellow.
        HSVToRGBBytes(r, g, b, float((step + 0.5) * kPi / 768.0), 1.0f, 1.0f);
        EXPECT_EQ(uint32_t(r) << 16 | uint32_t(g) << 8 | b, rgb) << step;
    }
    float h, s, v;
    // Pure blue lies past half a turn, so it is reported as -2π/3 and not as 4π/3.
    RGBToHSV(0, 0, 1, h, s, v);
    EXPECT_NEAR(h, -2 * kPi / 3, 1e-6);
    RGBToHSV(0.3f, 0.3f, 0.3f, h, s, v);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_FLOAT_EQ(v, 0.3f);
    float l;
    // White and black leave no room for a spread between channels, so only the lightness is
    // checked here.
    RGBToHSL(1, 1, 1, h, s, l);
    EXPECT_EQ(l, 1.0f);
    RGBToHSL(0, 0, 0, h, s, l);
    EXPECT_EQ(l, 0.0f);
    // A hue that is not a number is red, not a crash.
    HSVToRGBBytes(r, g, b, NAN, 1.0f, 1.0f);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(b, 0);
}

// Ramps and wheels against their per-pixel definitions.
TEST(ColorRamps, RampsAndWheelsColourEachPixelByItsIndex)
{
    // Width and height differ so that a mix-up of the two axes would show.
    constexpr int32_t W = 17, H = 13;
    const TRect r = BoundsOf(-3, 2, 15, 20);  // cut on the left and at the bottom
    // The part left after clipping: columns 0 to 11 and rows 2 to 12. The ramps below are indexed
    // from this corner and scaled to this size, not to the uncut rectangle.
    const int32_t x0 = 0, y0 = 2, w = 12, h = 11;
    for (bool hsv : {true, false})
        for (TAppearanceDirection dir : {adTopBottom, adBottomTop, adLeftRight, adRightLeft}) {
            TMemoryGraphic g(W, H, TColor32{.bgra = 0xFF102030u});
            ASSERT_TRUE(g.FillSaturationRectangle(r, 1.0f, 0.8f, 0.75f, dir, BlendNormal, BlendReplace, hsv));
            TMemoryGraphic hue(W, H, TColor32{.bgra = 0xFF102030u});
            ASSERT_TRUE(hue.FillHueRectangle(r, 0.5f, 0.9f, 0.7f, 1.0f, dir, BlendReplace, BlendReplace, hsv));
            const bool horiz = dir == adLeftRight || dir == adRightLeft, rev = dir == adBottomTop || dir == adRightLeft;
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x) {
                    const bool in = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
                    const int32_t n = horiz ? w : h, i = horiz ? x - x0 : y - y0;
                    // Dividing by n - 1 makes the ramp reach both ends: with 12 columns, index 0
                    // gives 0 and index 11 gives 1.
                    const float t = rev ? 1.0f - float(i) / float(n - 1) : float(i) / float(n - 1);
                    uint8_t R, G, B;
                    if (hsv)
                        HSVToRGBBytes(R, G, B, 1.0f, t, 0.8f);
                    else
                        HSLToRGBBytes(R, G, B, 1.0f, t, 0.8f);
                    TColor32 want{.bgra = 0xFF102030u};
                    if (in) {
                        // The backdrop bytes 0x30, 0x20, 0x10 are its blue, green and red, in the
                        // argument order of MakeColor32. Alpha is replaced rather than blended, so
                        // it is 0.75 * 255 cut down to 191.
                        want = MakeColor32(BlendNormal(0x30, B, 0.75f), BlendNormal(0x20, G, 0.75f), BlendNormal(0x10, R, 0.75f), 191);
                    }
                    EXPECT_EQ(g.GetPixel(x, y).bgra, want.bgra) << x << "," << y << " dir " << int(dir);
                    // The hue ramp divides by n, unlike the saturation ramp, because a full turn
                    // ends where it began. Over 12 columns each step is 30 degrees and the last
                    // pixel stops one step short of the first colour.
                    const float step = 6.28318530717959f / float(n);
                    const float hh = rev ? 0.5f - float(i) * step : 0.5f + float(i) * step;
                    if (hsv)
                        HSVToRGBBytes(R, G, B, hh, 0.9f, 0.7f);
                    else
                        HSLToRGBBytes(R, G, B, hh, 0.9f, 0.7f);
                    const uint32_t wantHue = in ? MakeColor32(B, G, R, 255).bgra : 0xFF102030u;
                    EXPECT_EQ(hue.GetPixel(x, y).bgra, wantHue) << x << "," << y;
                }
        }
    // A wheel: hue by the angle from the centre (0 to the right, counter-clockwise on screen),
    // value by the distance.
    TMemoryGraphic g(W, W, TColor32{.bgra = 0});
    ASSERT_TRUE(g.FillHueValueCircle(sPos{0, 0}, W, 0.0f, 1.0f, 1.0f, BlendReplace, BlendReplace, true));
    // Here rad is 8 and half is 8.5: distances are measured from pixel (8, 8), angles from half a
    // pixel further right and down.
    const float rad = float(W - 1) / 2.0f, half = float(W) / 2.0f;
    for (int32_t y = 0; y < W; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const float d = std::hypot(float(x) - rad, float(y) - rad);
            // Coverage only decides whether a pixel is touched. At (0, 5) the distance is about
            // 8.54 and the coverage 0.46, yet replacing writes the full colour with alpha 255;
            // from a distance of 9 on, the pixel stays 0.
            const float cov = std::min(1.0f, rad - d + 1.0f);
            if (cov <= 0.0f) {
                EXPECT_EQ(g.GetPixel(x, y).bgra, 0u);
                continue;
            }
            uint8_t R, G, B;
            // Subtracting y from half turns the downward rows into an upward axis. The clamp is
            // needed for rim pixels, whose distance exceeds rad.
            HSVToRGBBytes(R, G, B, std::atan2(half - float(y), float(x) - half), 1.0f, std::clamp(d / rad, 0.0f, 1.0f));
            EXPECT_EQ(g.GetPixel(x, y).bgra, MakeColor32(B, G, R, 255).bgra) << x << "," << y;
        }
    // Red to the right of the centre; the hue grows counter-clockwise on screen, so above the
    // centre lies green-yellow and below it blue-magenta.
    const TColor32 right = g.GetPixel(W - 2, W / 2), top = g.GetPixel(W / 2, 1), bottom = g.GetPixel(W / 2, W - 2);
    EXPECT_GT(right.r, 200);
    EXPECT_LT(right.b, 10);
    EXPECT_GT(top.g, top.b);
    EXPECT_GT(bottom.b, bottom.g);
}

}  // namespace
