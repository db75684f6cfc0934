/*
 * Checks the layer mode table and the layer drawing built on it. The table tests compare rows,
 * fallbacks and version-dependent pairs with expected values. The drawing tests run a whole-layer
 * or whole-image call on one copy of a random picture, apply the per-pixel kernel to a second copy
 * in a plain loop, and require both to be identical. Fixed generator seeds make the random
 * pictures repeat from run to run. The version argument selects the arithmetic, so the same layer
 * is checked against different kernels and coverages.
 */
#include <gtest/gtest.h>

#include <random>

#include "document/layer_blend_table.h"
#include "document/layer_data.h"
#include "image/blend_kernels.h"
#include "image/merge_pixel.h"
#include "image/pixel_tables.h"

namespace {

// ---- the table

TEST(LayerBlendTable, RowsByMode)
{
    // Expected values are spelled out rather than read from the table, so an accidental edit of
    // one of these rows shows up here.
    struct Row {
        TLayerMode mode;
        uint32_t bg, c0;
        bsMixTypeFlag flags;
        const char* name;
    } rows[] = {
        {LM_MUL, 0xFFFFFF, 0xFFFFFF, mtfNeutral, "乗算"},
        {LM_SUB, 0x000000, 0xFFFFFF, mtfNega | mtfNeutral, "減算"},
        {LM_STD, 0xFFFFFF, 0x000000, 0, "標準"},
        {LM_OVLY, 0x7F7F7F, 0x7F7F7F, mtfComplex | mtfInitGray | mtfNeutral, "オーバーレイ"},
        {LM_HUE, 0x000000, 0xFFFFFF, mtfComplex | mtfInitSrc | mtfHLS, "色相"},
        {LM_VIVIDLIGHT, 0xFFFFFF, 0xFFFFFF, mtfComplex, "ビビッドライト"},
        {LM_PASSTHROUGH, 0xFFFFFF, 0x000000, 0, "通過"},
    };
    for (const Row& r : rows) {
        const SLayerParam* p = GetLayerParam(r.mode);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->mode, r.mode);
        EXPECT_EQ(p->bg.all, r.bg) << int(r.mode);
        EXPECT_EQ(p->c0.all, r.c0) << int(r.mode);
        EXPECT_EQ(p->flags, r.flags) << int(r.mode);
        EXPECT_EQ(p->name, r.name);
    }
    // Every mode number below LM_MAX_NUM must have a named row, and its four functions must be the
    // ones the kernel lookup returns, so the two lookups cannot drift apart.
    for (uint32_t m = 0; m < LM_MAX_NUM; ++m) {
        const SLayerParam* p = GetLayerParam(m);
        const SBlendKernels* k = GetBlendKernels(m);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->fnPut, k->fnPut);
        EXPECT_EQ(p->fnPutA, k->fnPutA);
        EXPECT_EQ(p->fnBlt, k->fnBlt);
        EXPECT_EQ(p->fnMix, k->fnMix);
        EXPECT_FALSE(p->name.empty());
    }
    // Pass-through has no mixing of its own and shares the normal kernel.
    EXPECT_EQ(GetLayerParam(LM_PASSTHROUGH)->fnMix, GetLayerParam(LM_STD)->fnMix);
}

TEST(LayerBlendTable, ModesOutsideTheTableNeverIndexIt)
{
    // GetLayerParam reports an unknown mode as null, so its callers must check; the lookups for
    // colour, kernel and reference below fall back to the normal row instead, and the name lookup
    // gives an empty string.
    EXPECT_EQ(GetLayerParam(23), nullptr);
    EXPECT_EQ(GetLayerParam(0x7F), nullptr);
    EXPECT_EQ(GetLayerParam(0x80 | LM_SCR), GetLayerParam(LM_SCR));  // high bits are ignored
    EXPECT_EQ(GetLayerModeName(200), "");
    EXPECT_EQ(GetLayerModeBgColor(200), GetLayerModeBgColor(LM_STD));
    EXPECT_EQ(GetLayerMergeKernel(999), GetLayerMergeKernel(LM_STD));
    EXPECT_EQ(&LayerParamOf(0xFFFFFFFF), GetLayerParam(LM_STD));
    CLayerData ld(0, false);
    ld.setMode(TLayerMode(77));  // a stored value that slipped through is taken as normal
    EXPECT_EQ(ld.Mode(), LM_STD);
}

TEST(LayerBlendTable, OlderMixPairsByVersion)
{
    // The version decides whether a pair exists: normal on normal has one at 0x30003 but not at
    // 0x20001, and add on add has one at 0x30003 but not at 0x20002. Null tells the caller that no
    // pair applies.
    EXPECT_EQ(FindLegacyMixPair(LM_STD, LM_STD, 0x30003), &MergePixelStd);
    EXPECT_EQ(FindLegacyMixPair(LM_STD, LM_STD, 0x20001), nullptr);
    EXPECT_EQ(FindLegacyMixPair(LM_SUB, LM_SUB, 0x20001), &MergePixelAddSub);
    EXPECT_EQ(FindLegacyMixPair(LM_MUL, LM_STD, 0x20002), &MergePixelStd);
    EXPECT_EQ(FindLegacyMixPair(LM_ADD, LM_ADD, 0x20002), nullptr);
    EXPECT_EQ(FindLegacyMixPair(LM_ADD, LM_ADD, 0x30003), &MergePixelAddSub);
    // Without a pair the two rows are combined: the start colour is the larger of 0x000000
    // (normal) and 0xFFFFFF (hue), and the flags are those of both rows plus mtfNopSrcTP. Each
    // row's put function is kept separately, in argument order.
    const sTCMixParam m = MakeLegacyMixParam(LM_STD, LM_HUE, 0x10000, false);
    EXPECT_EQ(m.c0.all, 0xFFFFFFu);
    EXPECT_EQ(m.flags, mtfComplex | mtfInitSrc | mtfHLS | mtfNopSrcTP);
    EXPECT_EQ(m.fnPut1, GetLayerParam(LM_STD)->fnPut);
    EXPECT_EQ(m.fnPut2, GetLayerParam(LM_HUE)->fnPut);
    EXPECT_EQ(GetLayerModePutFuncs(LM_MUL).blt, &LayerBltMul);
    // A mode without a blit of its own in this lookup gets the normal one.
    EXPECT_EQ(GetLayerModePutFuncs(LM_DIF).blt, &LayerBltNormal);
}

// ---- layer blits against the kernels

constexpr int32_t kW = 40, kH = 36;
// A nonzero offset with different x and y exposes swapped or forgotten coordinates.
constexpr sPos kAt{3, 2};
constexpr uint32_t kOpacity = 200;

// A layer with random pixels in its first block column, one solid coloured block and solid
// transparent blocks elsewhere.
CLayerDataPtr RandomLayer(TLayerMode mode, std::mt19937& rng)
{
    auto ld = std::make_unique<CLayerData>(0, false);
    EXPECT_TRUE(ld->createLayer(kW, kH, mode, ltRaster));
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x) ld->Image()->setPixel(x, y, rng());
    // The fill value has zero alpha, so the alpha is set in a second step; the block ends up as
    // 0x90336699.
    ld->Image()->fillImage(sBox{32, 0, 32, 32}, 0x00336699);
    ld->Image()->setAlpha(sBox{32, 0, 32, 32}, 0x90);
    ld->setTrans(uint8_t(kOpacity));
    return ld;
}

std::unique_ptr<TMTC> RandomImage(std::mt19937& rng, bool opaque)
{
    // The picture is larger than the layer at its offset (3 + 40 < 48 and 2 + 36 < 42), leaving a
    // margin on all sides where a stray write shows as a difference.
    auto img = std::make_unique<TMTC>(kW + 8, kH + 6);
    for (int32_t y = 0; y < img->Height(); ++y)
        for (int32_t x = 0; x < img->Width(); ++x) img->pixelAt(x, y)->all = rng() | (opaque ? 0xFF000000u : 0);
    return img;
}

// Every layer pixel put into ref through put with the coverage cov(pixel); transparent solid
// blocks are skipped as the block walk skips them.
template <class Cov>
void Reference(TMTC& ref, const CLayerData& ld, fptrPixelPut4core put, Cov&& cov)
{
    const CBlockVMTC& img = *ld.Image();
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            const uint32_t s = img.getColor(x, y);
            // Only uncommitted blocks are skipped. A transparent pixel in a committed block still
            // goes to the kernel, which matters when cov returns a fixed opacity instead of one
            // scaled by alpha.
            if (!img.isCommitted(img.blockIndexOfPixel(x, y)) && ColA(s) == 0) continue;
            put(ref.pixelAt(x + kAt.x, y + kAt.y), s, cov(s));
        }
}

int CountDiff(const TMTC& a, const TMTC& b)
{
    // Used to prove that a drawing call changed something: two untouched pictures would also
    // compare equal.
    int n = 0;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x) n += a.getColor(x, y) != b.getColor(x, y);
    return n;
}

void ExpectSame(const TMTC& a, const TMTC& b, const char* what, uint32_t mode)
{
    // Only the first three differing pixels are reported, so a broken mode does not flood the log;
    // the test fails all the same.
    int diffs = 0;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x)
            if (a.getColor(x, y) != b.getColor(x, y) && ++diffs <= 3)
                ADD_FAILURE() << what << " mode " << mode << " at " << x << "," << y << ": " << std::hex
                              << a.getColor(x, y) << " vs " << b.getColor(x, y);
}

TEST(LayerBlit, EveryModeMatchesItsKernels)
{
    std::mt19937 rng(7);
    const sBox all{0, 0, kW, kH};
    for (uint32_t mode = 0; mode < LM_MAX_NUM; ++mode) {
        auto ld = RandomLayer(TLayerMode(mode), rng);
        const SLayerParam& row = *GetLayerParam(mode);
        // Coverage in the current arithmetic is opacity times pixel alpha over 255, done as a
        // multiply and shift. For the solid block that is 200 * 144 / 255, a little under 113.
        const auto srcCov = [](uint32_t s) { return (kOpacity * ColA(s) * kDiv255Mul) >> kDiv255Shift; };

        auto opaque = RandomImage(rng, true);
        // Both copies start from the same picture, so any difference afterwards comes from the
        // drawing.
        TMTC out(*opaque), ref(*opaque);
        ld->bltToEx(out, 0, kAt, all, kVramMixVersionCurrent);
        Reference(ref, *ld, row.fnBlt, srcCov);
        ExpectSame(out, ref, "blt", mode);
        // The random block and the visible part of the solid one hold 32 * 32 + 8 * 32 = 1280 of
        // the 1440 layer pixels; requiring more than 720 changes leaves room for pixels that
        // happen to stay the same.
        EXPECT_GT(CountDiff(out, *opaque), kW * kH / 2) << mode;

        // Mixing is checked on a destination with random alpha, since it must work out the
        // resulting alpha as well as the colour.
        auto alpha = RandomImage(rng, false);
        TMTC mout(*alpha), mref(*alpha);
        EXPECT_TRUE(ld->mixToEx(mout, 0, kAt, all, kVramMixVersionCurrent));
        Reference(mref, *ld, row.fnMix, srcCov);
        ExpectSame(mout, mref, "mix", mode);
        EXPECT_GT(CountDiff(mout, *alpha), kW * kH / 2) << mode;

        TMTC oout(*opaque), oref(*opaque);
        ld->bltToEx(oout, 0, kAt, all, kVramMixVersionBefore55);
        // In the older arithmetic the coverage is the plain opacity; the pixel's alpha reaches
        // fnPutA only as part of the source colour.
        Reference(oref, *ld, row.fnPutA, [](uint32_t) { return kOpacity; });
        ExpectSame(oout, oref, "older blt", mode);
        EXPECT_GT(CountDiff(oout, *opaque), kW * kH / 2) << mode;
    }
}

TEST(LayerBlit, FlatImagesWithALayersSettingsMatchTheKernels)
{
    std::mt19937 rng(17);
    auto src = RandomImage(rng, false);
    const sBox box{0, 0, kW, kH};
    // Unlike Reference, this loop skips nothing, because a flat image has no blocks; byAlpha
    // selects between the current and the older coverage.
    const auto flatRef = [&](TMTC& ref, fptrPixelPut4core put, bool byAlpha) {
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const uint32_t s = src->getColor(x, y);
                const uint32_t cov = byAlpha ? (kOpacity * ColA(s) * kDiv255Mul) >> kDiv255Shift : kOpacity;
                put(ref.pixelAt(x + kAt.x, y + kAt.y), s, cov);
            }
    };
    for (uint32_t mode = 0; mode < LM_MAX_NUM; ++mode) {
        // The layer supplies only mode and opacity here and never gets an image of its own.
        CLayerData ld(0, false);
        ld.setMode(TLayerMode(mode));
        ld.setTrans(uint8_t(kOpacity));
        const SLayerParam& row = *GetLayerParam(mode);

        auto opaque = RandomImage(rng, true);
        TMTC out(*opaque), ref(*opaque);
        BltImageByLayerParam(out, *src, kAt, true, kVramMixVersionCurrent, ld, box);
        flatRef(ref, row.fnBlt, true);
        ExpectSame(out, ref, "flat blt", mode);

        TMTC oout(*opaque), oref(*opaque);
        BltImageByLayerParam(oout, *src, kAt, true, kVramMixVersionBefore55, ld, box);
        flatRef(oref, row.fnPutA, false);
        ExpectSame(oout, oref, "flat older blt", mode);

        auto alpha = RandomImage(rng, false);
        TMTC mout(*alpha), mref(*alpha);
        EXPECT_TRUE(MixImageByLayerParam(mout, *src, ld, kVramMixVersionCurrent, box, kAt));
        flatRef(mref, row.fnMix, true);
        ExpectSame(mout, mref, "flat mix", mode);
    }
    CLayerData std(0, false);
    std.setMode(LM_STD);
    std.setTrans(uint8_t(kOpacity));
    auto alpha = RandomImage(rng, false);
    TMTC out(*alpha), ref(*alpha);
    // At 0x30003 normal on normal has a pair, so MergePixelStd is expected with the plain opacity,
    // not the coverage scaled by alpha.
    EXPECT_TRUE(MixImageByLayerParam(out, *src, std, 0x30003, box, kAt));
    flatRef(ref, MergePixelStd, false);
    ExpectSame(out, ref, "flat pair", LM_STD);

    // The layer's own dither repeats; a fresh one is drawn from the clock.
    std.ditherEnable = true;
    std.dither = 100;
    TMTC d1(*alpha), d2(*alpha);
    BltImageByLayerParam(d1, *src, kAt, false, kVramMixVersionCurrent, std, box);
    BltImageByLayerParam(d2, *src, kAt, false, kVramMixVersionCurrent, std, box);
    ExpectSame(d1, d2, "dither repeat", LM_STD);
    // Two calls that drew nothing would also match, so at least one changed pixel is required.
    EXPECT_GT(CountDiff(d1, *alpha), 0);
}

TEST(LayerBlit, OpacityZeroDrawsNothingInEitherArithmetic)
{
    std::mt19937 rng(3);
    auto ld = RandomLayer(LM_SCR, rng);
    ld->setTrans(0);
    auto img = RandomImage(rng, false);
    TMTC out(*img);
    const sBox all{0, 0, kW, kH};
    // All calls draw into the same picture, so the single comparison at the end covers every
    // version and both entry points. The mixing calls must also return false, which tells the
    // caller that nothing was mixed.
    for (uint32_t v : {kVramMixVersionCurrent, kVramMixVersionBefore55, 0x20001u}) {
        ld->bltToEx(out, 0, kAt, all, v);
        EXPECT_FALSE(ld->mixToEx(out, 0, kAt, all, v));
    }
    EXPECT_FALSE(ld->mixToEx(out, kAt, all, 0x30003));
    ExpectSame(out, *img, "opacity 0", LM_SCR);
}

TEST(LayerBlit, DitherIsTheSameOnEveryMerge)
{
    std::mt19937 rng(5);
    auto ld = std::make_unique<CLayerData>(0, false);
    ASSERT_TRUE(ld->createLayer(kW, kH, LM_STD, ltRaster));
    ld->Image()->fillImageAll(0x000000FF);
    ld->Image()->setAlphaAll(0xFF);
    ld->ditherEnable = true;
    ld->dither = 128;
    // A fixed state makes the pattern repeatable; both merges below must start from it, not from
    // where the previous one stopped.
    ld->setDitherState(1234);
    auto img = RandomImage(rng, true);
    TMTC a(*img), b(*img), plain(*img);
    const sBox all{0, 0, kW, kH};
    ld->bltToEx(a, 0, kAt, all, kVramMixVersionCurrent);
    ld->bltToEx(b, 0, kAt, all, kVramMixVersionCurrent);
    ExpectSame(a, b, "dither repeat", LM_STD);
    int hits = 0;
    // A pixel that passes the dither becomes exactly opaque blue, so counting that value counts
    // the hits. With dither at 128 about half should pass; the limits accept 361 to 1079 of 1440.
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) hits += a.getColor(x + kAt.x, y + kAt.y) == 0xFF0000FFu;
    EXPECT_GT(hits, kW * kH / 4);
    EXPECT_LT(hits, kW * kH * 3 / 4);
}

TEST(LayerBlit, OlderCompositionChoosesPairsByVersion)
{
    std::mt19937 rng(11);
    auto ld = RandomLayer(LM_STD, rng);
    const sBox all{0, 0, kW, kH};
    auto img = RandomImage(rng, false);
    TMTC out(*img), ref(*img);
    EXPECT_TRUE(ld->mixToEx(out, 0, kAt, all, 0x30003));
    // The pair takes the plain opacity as coverage, like the older blit.
    Reference(ref, *ld, MergePixelStd, [](uint32_t) { return kOpacity; });
    ExpectSame(out, ref, "pair", LM_STD);
    EXPECT_GT(CountDiff(out, *img), kW * kH / 2);

    // Version 0x20001 has no (normal, normal) pair: the two-step mix, written out for one pixel.
    auto one = std::make_unique<CLayerData>(0, false);
    ASSERT_TRUE(one->createLayer(1, 1, LM_STD, ltRaster));
    one->Image()->setPixel(0, 0, 0xFFFF0000);
    one->setTrans(128);
    TMTC d(1, 1);
    d.pixelAt(0, 0)->all = 0x800000FF;
    EXPECT_TRUE(one->mixToEx(d, 0, {0, 0}, {0, 0, 1, 1}, 0x20001));
    // Source coverage: 255 * 128 / 255 = 128.
    const uint32_t i = (255u * 128u * kDiv255Mul) >> kDiv255Shift;
    // Combined alpha of both layers, a + b - a * b / 255: 128 + 128 - 64 = 192.
    const uint32_t j = 128u + i - ((128u * i * kDiv255Mul) >> kDiv255Shift);
    sBGRA w;
    w.all = 0;  // the larger start colour of two normal rows
    // First step: the destination and then the source are put over the start colour, each with its
    // own coverage. This leaves about 64 of blue and 128 of red.
    PutNormal(&w, 0x000000FF, 128);
    PutNormal(&w, 0xFFFF0000, i);
    // Second step: dividing by the combined alpha undoes the darkening from the black start, so
    // red becomes about 128 * 255 / 192 = 170. The cap at 255 keeps a rounding excess from
    // spilling into the next channel.
    const uint32_t expect = std::min(255u, w.B * 255u / j) | std::min(255u, w.G * 255u / j) << 8 |
                            std::min(255u, w.R * 255u / j) << 16 | j << 24;
    EXPECT_EQ(d.getColor(0, 0), expect);
}

TEST(LayerBlit, MergingLayersUsesTheMergeKernels)
{
    std::mt19937 rng(13);
    auto dst = RandomLayer(LM_STD, rng);
    auto src = RandomLayer(LM_MUL, rng);
    dst->setTrans(230);
    // The merge overwrites the destination layer, so its pixels are copied out first for the
    // expected values.
    auto before = std::make_unique<TMTC>(kW, kH);
    dst->copyTo(*before);
    EXPECT_TRUE(dst->mixWith(*src));
    // The destination's opacity is worked into its pixels during the merge, so the layer itself
    // must end fully opaque or the opacity would count twice.
    EXPECT_EQ(dst->Trans(), 255);
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) {
            sBGRA d;
            d.all = before->getColor(x, y);
            // This is that step for one pixel: an alpha of 144 at opacity 230 becomes 129. It has
            // to precede the multiply kernel, which reads the destination alpha.
            d.A = uint8_t((230u * d.A * kDiv255Mul) >> kDiv255Shift);
            MergePixelMul(&d, src->Image()->getColor(x, y), kOpacity);
            ASSERT_EQ(dst->Image()->getColor(x, y), d.all) << x << "," << y;
        }

    // The older merge into a subtract layer ends with every colour inverted.
    auto sub = std::make_unique<CLayerData>(0, false);
    ASSERT_TRUE(sub->createLayer(8, 8, LM_SUB, ltRaster));
    // The pixel lies outside the 4x4 area being merged, so it shows that the inversion reaches
    // beyond that area: 10, 20, 30 become EF, DF, CF while alpha stays FF.
    sub->Image()->setPixel(5, 5, 0xFF102030);
    auto add = std::make_unique<CLayerData>(0, false);
    ASSERT_TRUE(add->createLayer(4, 4, LM_ADD, ltRaster));
    EXPECT_TRUE(sub->mixWithEx(*add, {0, 0}, {0, 0, 4, 4}, 0x30003));
    EXPECT_EQ(sub->Image()->getColor(5, 5), 0xFFEFDFCFu);

    // An add layer into an add layer adds through its pair.
    auto a1 = std::make_unique<CLayerData>(0, false);
    auto a2 = std::make_unique<CLayerData>(0, false);
    ASSERT_TRUE(a1->createLayer(2, 1, LM_ADD, ltRaster));
    ASSERT_TRUE(a2->createLayer(2, 1, LM_ADD, ltRaster));
    a1->Image()->setPixel(0, 0, 0xFF101010);
    a2->Image()->setPixel(0, 0, 0xFF202020);
    sBGRA expect;
    expect.all = 0xFF101010;
    // Neither layer had its opacity set, and the expected coverage is the full 255.
    MergePixelAddSub(&expect, 0xFF202020, 255);
    EXPECT_TRUE(a1->mixWithEx(*a2, {0, 0}, {0, 0, 2, 1}, 0x30003));
    EXPECT_EQ(a1->Image()->getColor(0, 0), expect.all);
}

}  // namespace
