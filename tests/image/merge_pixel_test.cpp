#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "image/blend_kernels.h"
#include "image/merge_pixel.h"
#include "image/pixel_tables.h"
#include "tests/image/put_routine_helpers.h"

namespace {

TEST(MergePixel, LeafMergesOfTheFirstFourModes)
{
    struct Case {
        fptrPixelPut4core fn;
        uint32_t d, col, k, want;
    };
    const Case cases[] = {
        // Multiply: onto transparent the source, onto opaque the product.
        {MergePixelMul, 0x00FFFFFFu, 0xFF80C020u, 255, 0xFF80C020u},
        {MergePixelMul, Grey(128, 255), Grey(128, 255), 255, Grey(64, 255)},
        {MergePixelMul, Grey(128, 0), Grey(200, 0), 255, Grey(128, 0)},  // nothing to merge
        // Blue: (50 * 128 + 32 * 255 - 128 * (32 + 50 - 6)) / 255 = 18; green 133, red 113.
        {MergePixelMul, 0x80C86432u, 0xFF80C020u, 255, 0xFF718512u},
        // Add/subtract: a covered pixel with alpha becomes opaque.
        {MergePixelAddSub, Grey(100, 128), Grey(100, 255), 255, Grey(150, 255)},
        {MergePixelAddSub, Grey(100, 0), Grey(100, 255), 128, Grey(100, 128)},
        {MergePixelAddSub, Grey(100, 128), Grey(200, 0), 255, Grey(100, 128)},
        {MergePixelAddSub, Grey(100, 0), Grey(200, 0), 255, Grey(100, 0)},
        // Normal: painting over with the coverage times the colour's alpha.
        {MergePixelStd, 0x00000000u, 0x80FF8040u, 255, 0x80FF8040u},
        {MergePixelStd, 0xFF000000u, 0xFFFFFFFFu, 128, 0xFF808080u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Apply(c.fn, c.d, c.col, c.k), c.want) << std::hex << c.d << " " << c.col << " " << c.k;
}

TEST(MergePixel, KernelTableByMode)
{
    EXPECT_EQ(LayerMergeKernels[LM_MUL], MergePixelMul);
    EXPECT_EQ(LayerMergeKernels[LM_ADD], MergePixelAddSub);
    EXPECT_EQ(LayerMergeKernels[LM_SUB], MergePixelAddSub);
    EXPECT_EQ(LayerMergeKernels[LM_STD], MergePixelStd);
    EXPECT_EQ(LayerMergeKernels[LM_SCR], MergePixelScreen);
    EXPECT_EQ(LayerMergeKernels[LM_HUE], MergePixelHue);
    EXPECT_EQ(LayerMergeKernels[LM_PINLIGHT], MergePixelPinLight);
    EXPECT_EQ(LayerMergeKernels[LM_PASSTHROUGH], MergePixelStd);
}

TEST(MergePixel, ScreenWithNothingOntoNothingStaysTransparent)
{
    EXPECT_EQ(Apply(MergePixelScreen, 0x00123456u, 0xFFFFFFFFu, 0), 0x00123456u);
}

bool IsMendedMode(uint32_t mode)
{
    return mode >= LM_OVLY && mode <= LM_PINLIGHT && mode != LM_DIF;
}

// Every merge of modes 4-21: onto a transparent pixel the colour comes through as it is, a
// coverage of 0 changes nothing, and onto an opaque pixel the two-step modes give their put.
TEST(MergePixel, MergeEnds)
{
    std::mt19937 rng(3);
    for (uint32_t mode = LM_SCR; mode <= LM_PINLIGHT; ++mode) {
        const fptrPixelPut4core merge = LayerMergeKernels[mode];
        const SBlendKernels* bk = GetBlendKernels(mode);
        for (int i = 0; i < 500; ++i) {
            uint32_t col = rng(), d = rng(), k = 1 + rng() % 255;
            uint32_t e = Mul255(ColA(col), k);
            uint32_t transparent = d & 0x00FFFFFF;
            uint32_t want = e == 0 ? transparent : (col & 0x00FFFFFF) | e << 24;
            EXPECT_EQ(Apply(merge, transparent, col, k), want) << "mode " << mode;
            EXPECT_EQ(Apply(merge, d, col, 0), d) << "mode " << mode;
            if (IsMendedMode(mode) && mode != LM_DARK && mode != LM_LIGHT) {
                uint32_t opaque = d | 0xFF000000u;
                EXPECT_EQ(Apply(merge, opaque, col, k), Apply(bk->fnPut, opaque, col, e)) << "mode " << mode;
            }
        }
    }
}

// Between the ends the merge stays between the colour alone and the opaque result: a partly
// transparent destination never washes the result out past both.
TEST(MergePixel, PartlyTransparentDestinationsDoNotWashOut)
{
    std::mt19937 rng(11);
    for (uint32_t mode = LM_OVLY; mode <= LM_PINLIGHT; ++mode) {
        if (!IsMendedMode(mode))
            continue;
        const fptrPixelPut4core merge = LayerMergeKernels[mode];
        for (int i = 0; i < 2000; ++i) {
            uint32_t col = rng(), colour = rng() & 0x00FFFFFF, k = rng() % 256, dA = 1 + rng() % 254;
            sBGRA out, opaque, s;
            out.all = Apply(merge, colour | dA << 24, col, k);
            opaque.all = Apply(merge, colour | 0xFF000000u, col, k);
            s.all = col;
            uint32_t e = Mul255(ColA(col), k);
            ASSERT_EQ(out.A, dA + e - Div255(dA * e));
            for (int c = 0; c < 3; ++c) {
                uint8_t v = (&out.B)[c], x = (&opaque.B)[c], sc = (&s.B)[c];
                uint8_t d = uint8_t(colour >> (8 * c));
                // Darken and lighten weigh destination, colour and blend separately.
                uint8_t lo = std::min({sc, x, mode == LM_DARK || mode == LM_LIGHT ? d : x});
                uint8_t hi = std::max({sc, x, mode == LM_DARK || mode == LM_LIGHT ? d : x});
                ASSERT_GE(v, lo) << "mode " << mode << " dA " << dA << " k " << k << std::hex << " col " << col;
                ASSERT_LE(v, hi) << "mode " << mode << " dA " << dA << " k " << k << std::hex << " col " << col;
            }
        }
    }
}

TEST(MergePixel, DarkenOrLightenAColourWithItselfKeepsIt)
{
    for (fptrPixelPut4core merge : {MergePixelDarken, MergePixelLighten, MergePixelPinLight})
        for (uint32_t dA : {1u, 64u, 128u, 254u, 255u})
            for (uint32_t sA : {1u, 128u, 255u}) {
                sBGRA out;
                out.all = Apply(merge, PackBGRA(100, 30, 220, dA), PackBGRA(100, 30, 220, sA), 255);
                EXPECT_EQ(out.all & 0x00FFFFFF, PackBGRA(100, 30, 220, 0)) << dA << " " << sA;
            }
}

TEST(MergePixel, OpaqueDarkenAndLightenKeepTheirBlend)
{
    // (e * min(s, d) + (255 - e) * d) / 255 with e = 128.
    EXPECT_EQ(Apply(MergePixelDarken, Grey(200, 255), Grey(100, 255), 128), Grey(149, 255));
    EXPECT_EQ(Apply(MergePixelLighten, Grey(100, 255), Grey(200, 255), 128), Grey(150, 255));
}

}  // namespace
