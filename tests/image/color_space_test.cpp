#include "image/color_space.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t F = 65536;  // one in 16.16

std::array<uint8_t, 3> Rgb(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b}; }

TEST(ColorSpace, LuminanceAndDistance)
{
    EXPECT_EQ(PixelLuminance(MakeBGRA(255, 255, 255, 0)), 255u);
    EXPECT_EQ(PixelLuminance(MakeBGRA(0, 0, 255, 0)), 76u);
    const uint8_t bgr[3] = {0, 255, 0};  // a 24-bit pixel works as well
    EXPECT_EQ(PixelLuminance(bgr), 149u);
    EXPECT_EQ(Luminance3(255, 0, 0), 76u);

    // Alpha takes no part in the distance.
    EXPECT_EQ(ColorDistSq(MakeBGRA(10, 20, 30, 0), MakeBGRA(13, 16, 30, 255)), 9u + 16u);
    EXPECT_EQ(ColorDistSq(MakeBGRA(0, 0, 0, 0), MakeBGRA(255, 255, 255, 0)), 3u * 255 * 255);
}

TEST(ColorSpace, ByteOrderSwapsAndRowCopies)
{
    EXPECT_EQ(SwapRB(0x80112233u), 0x80332211u);
    EXPECT_EQ(SwapRB2(SwapRB(0x12345678u)), 0x12345678u);
    uint32_t c = 0xFF0000AAu;
    SwapRBVar(c);
    EXPECT_EQ(c, 0xFFAA0000u);

    uint8_t in[3] = {1, 2, 3}, out[3];
    CopyReverse3(in, out);
    EXPECT_EQ((std::array{out[0], out[1], out[2]}), (std::array<uint8_t, 3>{3, 2, 1}));
    CopyReverse3b(in, in);  // in place is allowed
    EXPECT_EQ((std::array{in[0], in[1], in[2]}), (std::array<uint8_t, 3>{3, 2, 1}));

    const uint8_t row24[6] = {1, 2, 3, 4, 5, 6};
    uint8_t row32[8] = {9, 9, 9, 0xAA, 9, 9, 9, 0xBB};
    Row24To32(row32, row24, 2);
    EXPECT_EQ((std::array{row32[0], row32[1], row32[2], row32[3], row32[4], row32[5], row32[6], row32[7]}),
              (std::array<uint8_t, 8>{1, 2, 3, 0xAA, 4, 5, 6, 0xBB}));
    uint8_t back[6] = {};
    Row32To24(back, row32, 2);
    EXPECT_EQ(0, std::memcmp(back, row24, 6));
}

struct HlsCase {
    uint8_t r, g, b;
    int32_t h, l, s;
};

// Values worked out by hand from the 16.16 steps.
constexpr HlsCase kHlsCases[] = {
    {255, 0, 0, 0, 255 * F / 2, 255 * F},
    {0, 255, 0, 120 * F, 255 * F / 2, 255 * F},
    {0, 0, 255, 240 * F, 255 * F / 2, 255 * F},
    {0, 255, 255, 180 * F, 255 * F / 2, 255 * F},
    {255, 0, 255, 300 * F, 255 * F / 2, 255 * F},
    {90, 90, 90, 0, 90 * F, 0},
    {255, 255, 255, 0, 255 * F, 0},
};

TEST(ColorSpace, HlsOfPrimariesBothVariants)
{
    for (const HlsCase& k : kHlsCases) {
        SCOPED_TRACE(testing::Message() << int(k.r) << ',' << int(k.g) << ',' << int(k.b));
        sHLSFix a, b;
        PixelToHLS(MakeBGRA(k.b, k.g, k.r, 0), a);
        ColorToHLS(uint32_t(k.r) | uint32_t(k.g) << 8 | uint32_t(k.b) << 16, b);
        EXPECT_EQ(a.h, k.h);
        EXPECT_EQ(a.l, k.l);
        EXPECT_EQ(a.s, k.s);
        EXPECT_EQ(b.h, k.h);
        EXPECT_EQ(b.l, k.l);
        EXPECT_EQ(b.s, k.s);

        sBGRA px = MakeBGRA(1, 2, 3, 0x5A);
        HLSToPixel(a, px);
        EXPECT_EQ(Rgb(px.R, px.G, px.B), Rgb(k.r, k.g, k.b));
        EXPECT_EQ(px.A, 0x5A);  // alpha is left alone
        uint8_t rgb[3];
        HLSToColor(b, rgb);
        EXPECT_EQ(Rgb(rgb[0], rgb[1], rgb[2]), Rgb(k.r, k.g, k.b));
    }
}

TEST(ColorSpace, HlsOfMixedColourFollowsFixedPointSteps)
{
    // R' = 51400, G' = 25700, B' = 12850 (x * 65536 div 255); L = 32125 <= 0.5, so
    // S = FixDiv(38550, 64250) = 39322 and the hue FixDiv(12850, 38550) = 21845 sixths.
    sHLSFix a;
    PixelToHLS(MakeBGRA(50, 100, 200, 0), a);
    EXPECT_EQ(a.h, 21845 * 60);
    EXPECT_EQ(a.l, 32125 * 255);
    EXPECT_EQ(a.s, 39322 * 255);

    // A hue given past a full turn or below zero lands on the same colour.
    sHLSFix wrapped = a;
    sBGRA p0 = MakeBGRA(0, 0, 0, 0), p1 = p0, p2 = p0;
    HLSToPixel(a, p0);
    wrapped.h = a.h + 360 * F;
    HLSToPixel(wrapped, p1);
    wrapped.h = a.h - 360 * F;
    HLSToPixel(wrapped, p2);
    EXPECT_EQ(p0.all, p1.all);
    EXPECT_EQ(p0.all, p2.all);
    uint8_t c0[3], c1[3];
    HLSToColor(a, c0);
    HLSToColor(wrapped, c1);
    EXPECT_EQ(Rgb(c0[0], c0[1], c0[2]), Rgb(c1[0], c1[1], c1[2]));
}

// The way back truncates, so a colour returns exactly or one step lower per channel, never higher.
TEST(ColorSpace, HlsRoundTripLosesAtMostOneStep)
{
    for (int r = 0; r < 256; r += 3)
        for (int g = 0; g < 256; g += 5)
            for (int b = 0; b < 256; b += 2) {
                sHLSFix h;
                sBGRA px = MakeBGRA(uint8_t(b), uint8_t(g), uint8_t(r), 0);
                PixelToHLS(px, h);
                sBGRA back = MakeBGRA(0, 0, 0, 0);
                HLSToPixel(h, back);
                const int dr = r - back.R, dg = g - back.G, db = b - back.B;
                ASSERT_TRUE(dr >= 0 && dr <= 1 && dg >= 0 && dg <= 1 && db >= 0 && db <= 1)
                    << "A: " << r << ',' << g << ',' << b;

                ColorToHLS(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16, h);
                uint8_t rgb[3];
                HLSToColor(h, rgb);
                ASSERT_TRUE(std::abs(r - rgb[0]) <= 1 && std::abs(g - rgb[1]) <= 1 && std::abs(b - rgb[2]) <= 1)
                    << "B: " << r << ',' << g << ',' << b;
            }
}

TEST(ColorSpace, HsvToRgb)
{
    struct Case {
        int32_t h, s, v;
        std::array<uint8_t, 3> rgb;
    };
    const Case cases[] = {
        {0, 255 * F, 255 * F, {255, 0, 0}},
        {120 * F, 255 * F, 255 * F, {0, 255, 0}},
        {30 * F, 255 * F, 255 * F, {255, 127, 0}},    // t = 0.5 of 255, truncated
        {200 * F, 0, 77 * F, {77, 77, 77}},           // no saturation: grey of the value
        {-30 * F, 200 * F, 180 * F, {180, 38, 109}},  // the same as 330 degrees
        {330 * F, 200 * F, 180 * F, {180, 38, 109}},
        {690 * F, 200 * F, 180 * F, {180, 38, 109}},
    };
    for (const Case& k : cases) {
        uint8_t rgb[3];
        HSVToRGBFix({k.h, k.s, k.v}, rgb);
        EXPECT_EQ(Rgb(rgb[0], rgb[1], rgb[2]), k.rgb) << k.h / F;
    }
}

TEST(ColorSpace, CmykToRgb)
{
    struct Case {
        int32_t c, m, y, k;
        std::array<uint8_t, 3> rgb;
    };
    const Case cases[] = {
        {0, 0, 0, 0, {255, 255, 255}},
        {255 * F, 0, 128 * F, 0, {0, 255, 127}},
        {0, 0, 0, 128 * F, {127, 127, 127}},  // a = FixDiv(127, 255) = 32639; 255 * a + 0.5 -> 127
        {0, 77 * F, 255 * F, 255 * F, {0, 0, 0}},
        {255 * F, 255 * F, 255 * F, 255 * F, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        uint8_t rgb[3];
        CMYKToRGBFix({k.c, k.m, k.y, k.k}, rgb);
        EXPECT_EQ(Rgb(rgb[0], rgb[1], rgb[2]), k.rgb);
    }
}

std::array<uint8_t, 3> LumaChroma(uint32_t hue, uint32_t chroma, uint32_t luma)
{
    uint8_t bgr[3];
    LumaChromaToRGB(bgr, {hue, chroma, luma});
    return {bgr[0], bgr[1], bgr[2]};
}

TEST(ColorSpace, LumaChromaEnds)
{
    using Bgr = std::array<uint8_t, 3>;
    for (uint32_t hue : {0u, 59u, 60u, 150u, 240u, 359u})
        for (uint32_t chroma : {1u, 100u, 255u}) {
            EXPECT_EQ(LumaChroma(hue, chroma, 255), (Bgr{255, 255, 255})) << hue << ' ' << chroma;
            EXPECT_EQ(LumaChroma(hue, chroma, 0), (Bgr{0, 0, 0})) << hue << ' ' << chroma;
        }
    EXPECT_EQ(LumaChroma(123, 0, 77), (Bgr{77, 77, 77}));
    EXPECT_EQ(LumaChroma(360, 100, 128), (Bgr{0, 0, 0}));
    EXPECT_EQ(LumaChroma(4000, 100, 128), (Bgr{0, 0, 0}));

    // Pure red: Y = 76/255 lies just under wR, so n < 0 and M = C + n / wR = 254.2 / 255.
    EXPECT_EQ(LumaChroma(0, 255, 76), (Bgr{0, 0, 254}));
    // Hue 60 (red and green equal) at full chroma and luma 240: n >= 0 and M > 1, so the chroma
    // drops to (1 - Y) / (1 - wG - wR) = 0.514 until green and red reach 255; blue keeps
    // n = Y - 0.8855 C' = 0.486 of the luma.
    EXPECT_EQ(LumaChroma(60, 255, 240), (Bgr{124, 255, 255}));
}

// The reconstruction keeps the luma it is given, to within one step of the integer luminance.
TEST(ColorSpace, LumaChromaKeepsLuma)
{
    for (uint32_t hue = 0; hue < 360; hue += 7)
        for (uint32_t chroma = 0; chroma < 256; chroma += 3)
            for (uint32_t luma = 0; luma < 256; ++luma) {
                uint8_t bgr[3];
                LumaChromaToRGB(bgr, {hue, chroma, luma});
                ASSERT_LE(std::abs(int(PixelLuminance(bgr)) - int(luma)), 1) << hue << ' ' << chroma << ' ' << luma;
            }
}

}  // namespace
