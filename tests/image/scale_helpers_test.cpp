#include "image/scale_helpers.h"

#include <gtest/gtest.h>

#include "image/channel.h"
#include "image/tmtc.h"
#include "image/ttc.h"
#include "tests/vector_widths.h"

#include <memory>
#include <algorithm>
#include <random>
#include <vector>

namespace {

sBGRA Px(uint32_t all)
{
    sBGRA p;
    p.all = all;
    return p;
}

TEST(ScaleHelpers, Average2x2Forms)
{
    struct Case {
        const char* what;
        uint32_t p[4];
        uint32_t before, plain, alpha;
    };
    const Case cases[] = {
        // Blue 1, 1, 1, 0: the plain mean truncates to 0; alpha stays whatever dst had.
        {"truncated mean", {0xFF000001, 0xFF000001, 0xFF000001, 0xFF000000}, 0x7F999999, 0x7F000000, 0xFF000000},
        // Alphas 255, 0, 0, 0: alpha (255 + 3) >> 2 = 64, the colour of the only opaque pixel.
        {"one opaque pixel", {0xFF102030, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}, 0, 0x00C3C7CB, 0x40102030},
        // Alpha-weighted colour: (200 * 255 + 100 * 85) / 340 = 175, alpha (340 + 3) >> 2 = 85.
        {"weighted", {0xFF0000C8, 0x55000064, 0x00000000, 0x00000000}, 0, 0x0000004B, 0x550000AF},
        // No alpha at all: the colour bytes keep what dst held, alpha becomes 0.
        {"transparent", {0x00112233, 0x00445566, 0, 0}, 0x80ABCDEF, 0x80151D26, 0x00ABCDEF},
    };
    for (const Case& c : cases) {
        const sBGRA p[4] = {Px(c.p[0]), Px(c.p[1]), Px(c.p[2]), Px(c.p[3])};
        sBGRA d = Px(c.before), e = Px(c.before);
        Average2x2(&d, &p[0], &p[1], &p[2], &p[3]);
        Average2x2Alpha(&e, &p[0], &p[1], &p[2], &p[3]);
        EXPECT_EQ(d.all, c.plain) << c.what;
        EXPECT_EQ(e.all, c.alpha) << c.what;

        // The row forms give the same pixels.
        const sBGRA top[2] = {p[0], p[1]}, bottom[2] = {p[2], p[3]};
        sBGRA rd = Px(c.before), re = Px(c.before);
        Average2x2Row(&rd, top, bottom, 1);
        Average2x2AlphaRow(&re, top, bottom, 1);
        EXPECT_EQ(rd.all, c.plain) << c.what;
        EXPECT_EQ(re.all, c.alpha) << c.what;
    }
}

// The reciprocal division is exact for every alpha sum: the product only ever overshoots, so
// checking the last n before each multiple of the sum covers every n.
TEST(ScaleHelpers, AlphaSumDivisionIsExact)
{
    for (uint32_t d = 1; d <= 1020; ++d)
        for (uint32_t q = 1; q <= 255; ++q) {
            ASSERT_EQ(scale_helpers_detail::DivideByAlphaSum(q * d - 1, d), q - 1) << d;
            ASSERT_EQ(scale_helpers_detail::DivideByAlphaSum(q * d, d), q) << d;
        }
}

// The eight-at-a-time row at both vector widths it is compiled for.
class ScaleHelpersWidth : public VectorWidthTest {};
INSTANTIATE_TEST_SUITE_P(Widths, ScaleHelpersWidth, ::testing::Values(false, true), VectorWidthName);

TEST_P(ScaleHelpersWidth, Average2x2AlphaRowMatchesReference)
{
    std::mt19937 rng(5);
    constexpr int N = 257;
    std::vector<sBGRA> top(2 * N), bottom(2 * N), fast(N), ref(N);
    for (int round = 0; round < 200; ++round) {
        for (auto* row : {&top, &bottom})
            for (sBGRA& p : *row) {
                p.all = rng();
                const uint32_t k = rng() % 3;  // many transparent and opaque pixels
                p.A = k == 0 ? 0 : k == 1 ? 255 : p.A;
            }
        for (int i = 0; i < N; ++i)
            fast[i].all = ref[i].all = rng();
        Average2x2AlphaRow(fast.data(), top.data(), bottom.data(), N);
        scale_helpers_detail::Average2x2AlphaRowReference(ref.data(), top.data(), bottom.data(), N);
        for (int i = 0; i < N; ++i)
            ASSERT_EQ(fast[i].all, ref[i].all) << round << ' ' << i;
    }
}

// The eight-at-a-time row divides through a reciprocal: colour sums on either side of every
// multiple of every alpha sum give the plain division's bytes.
TEST_P(ScaleHelpersWidth, Average2x2AlphaRowDividesExactlyAtEveryMultiple)
{
    constexpr int N = 8;
    std::vector<sBGRA> top(2 * N), bottom(2 * N), fast(N), ref(N);
    for (uint32_t sum = 1; sum <= 1020; ++sum) {
        // The smallest first alpha the others can make up to the sum.
        const uint32_t a0 = std::max(1u, sum > 765 ? sum - 765 : 1u);
        const uint32_t rest = sum - a0;
        const uint32_t a[4] = {a0, (rest + 2) / 3, (rest + 1) / 3, rest / 3};
        for (uint32_t q = 1; q <= 255; q += N / 2) {
            for (int i = 0; i < N; ++i) {
                // Even outputs: every colour q (a sum of q times the alpha sum); odd ones: the
                // first pixel one lower (a0 below it).
                const uint32_t c = std::min(255u, q + uint32_t(i / 2));
                sBGRA* quad[4] = {&top[2 * i], &top[2 * i + 1], &bottom[2 * i], &bottom[2 * i + 1]};
                for (int k = 0; k < 4; ++k) {
                    const uint32_t v = k == 0 && i % 2 == 1 ? c - 1 : c;
                    quad[k]->all = v | v << 8 | v << 16 | a[k] << 24;
                }
                fast[i].all = ref[i].all = 0x00123456u;
            }
            Average2x2AlphaRow(fast.data(), top.data(), bottom.data(), N);
            scale_helpers_detail::Average2x2AlphaRowReference(ref.data(), top.data(), bottom.data(), N);
            for (int i = 0; i < N; ++i) ASSERT_EQ(fast[i].all, ref[i].all) << "alpha sum " << sum << ", colour " << q;
        }
    }
}

TEST(ScaleHelpers, RotateScaleByteMapIdentityPlacesCentre)
{
    // 6 x 4 source with distinct bytes; identity transform onto 4 x 4 around centre (3, 2):
    // destination (i, j) takes source (i - 2 + 3, j - 2 + 2).
    const sSize ss{6, 4}, ds{4, 4};
    std::vector<uint8_t> src(24);
    for (int i = 0; i < 24; ++i)
        src[i] = uint8_t(10 + i);
    std::vector<uint8_t> dst(16, 0);
    EXPECT_TRUE(RotateScaleByteMap(dst.data(), src.data(), ds, ss, {3, 2}, 0.0f, 1.0f, 1.0f, 0xAA));
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const int sx = i + 1, sy = j;
            EXPECT_EQ(dst[j * 4 + i], sx < 6 ? src[sy * 6 + sx] : 0xAA) << i << ',' << j;
        }

    // Centred at a corner: the destination's upper-left quarter falls outside and takes fill.
    EXPECT_TRUE(RotateScaleByteMap(dst.data(), src.data(), ds, ss, {0, 0}, 0.0f, 1.0f, 1.0f, 0xAA));
    EXPECT_EQ(dst[0], 0xAA);
    EXPECT_EQ(dst[1 * 4 + 1], 0xAA);
    EXPECT_EQ(dst[2 * 4 + 2], src[0]);
    EXPECT_EQ(dst[3 * 4 + 3], src[1 * 6 + 1]);
}

TEST(ScaleHelpers, RotateScaleByteMapQuarterTurnAndZoom)
{
    // A 2 x 2 map turned a quarter (pi / 2) about its centre.
    const std::vector<uint8_t> src = {1, 2, 3, 4};
    std::vector<uint8_t> dst(4, 0);
    RotateScaleByteMap(dst.data(), src.data(), {2, 2}, {2, 2}, {1, 1}, 1.5707964f, 1.0f, 1.0f, 0);
    // Destination pixel centre d maps to source centre R(d): (x, y) -> (x cos - y sin, x sin + y cos).
    // d = (-.5, -.5) -> (.5, -.5): source (1, 0) = 2; d = (.5, -.5) -> (.5, .5): 4;
    // d = (-.5, .5) -> (-.5, -.5): 1; d = (.5, .5) -> (-.5, .5): 3. The cosine rounds to 0 in
    // 16.16, so each footprint is exactly one source pixel.
    EXPECT_EQ(dst, (std::vector<uint8_t>{2, 4, 1, 3}));

    // Zoomed out by 2: each destination byte averages a 2 x 2 source block.
    const std::vector<uint8_t> big = {0, 40, 100, 100, 80, 0, 100, 100};
    std::vector<uint8_t> small(2, 0);
    RotateScaleByteMap(small.data(), big.data(), {2, 1}, {4, 2}, {2, 1}, 0.0f, 0.5f, 0.5f, 7);
    EXPECT_EQ(small, (std::vector<uint8_t>{30, 100}));

    // A zero zoom has no footprint: everything takes fill.
    RotateScaleByteMap(small.data(), big.data(), {2, 1}, {4, 2}, {2, 1}, 0.0f, 0.0f, 1.0f, 7);
    EXPECT_EQ(small, (std::vector<uint8_t>{7, 7}));
}

}  // namespace

namespace {

uint32_t At(const TMTC& img, int x, int y) { return TCSeek32(img.TCDS(), x, y)->all; }
void Set(TMTC& img, int x, int y, uint32_t v) { TCSeek32(img.TCDS(), x, y)->all = v; }

TEST(ScaleHelpers, ScaleImageToFitsOrStretches)
{
    TMTC src(10, 10), dst(100, 50);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            Set(src, x, y, 0xFF000000u | uint32_t(y * 10 + x));
    ASSERT_TRUE(ScaleImageTo(dst, src, true, 0x00C0C0C0));
    // Unscaled at ((100 - 10) / 2, (50 - 10) / 2) = (45, 20) on the background.
    EXPECT_EQ(At(dst, 45, 20), 0xFF000000u);
    EXPECT_EQ(At(dst, 54, 29), 0xFF000063u);
    EXPECT_EQ(At(dst, 44, 20), 0x00C0C0C0u);
    EXPECT_EQ(At(dst, 55, 29), 0x00C0C0C0u);
    EXPECT_EQ(At(dst, 45, 30), 0x00C0C0C0u);

    // Stretched 10 x 5 per source pixel: every destination pixel lies inside one source pixel.
    ASSERT_TRUE(ScaleImageTo(dst, src, false, 0x00C0C0C0));
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(At(dst, x, y), At(src, x / 10, y / 5)) << x << ',' << y;

    TMTC empty;
    EXPECT_FALSE(ScaleImageTo(dst, empty, true, 0));
}

TEST(ScaleHelpers, ScaleChannelToDrawsGrey)
{
    TChannel ch(2, 2);
    ch.PixelFill(90);
    *ch.seek(1, 1) = 10;
    TTC dst(2, 2, false);
    ASSERT_TRUE(ScaleChannelTo(dst, ch, false, 0));
    EXPECT_EQ(At(dst, 0, 0), 0xFF5A5A5Au);
    EXPECT_EQ(At(dst, 1, 1), 0xFF0A0A0Au);
}

TEST(ScaleHelpers, MakeScaledImageSizes)
{
    TMTC src(400, 100);
    src.PixelFill(0xFF336699);
    std::unique_ptr<TMTC> img = MakeScaledImage({100, 50}, src, true, true, 0);
    ASSERT_TRUE(img);
    EXPECT_EQ(*img->PSZ(), (sSize{100, 25}));
    EXPECT_EQ(At(*img, 0, 0), 0xFF336699u);
    EXPECT_EQ(At(*img, 99, 24), 0xFF336699u);

    // Without crop: the given size, the fitted box (0, 12, 100, 25) on the background.
    img = MakeScaledImage({100, 50}, src, false, true, 0x00FFFFFF);
    ASSERT_TRUE(img);
    EXPECT_EQ(*img->PSZ(), (sSize{100, 50}));
    EXPECT_EQ(At(*img, 50, 11), 0x00FFFFFFu);
    EXPECT_EQ(At(*img, 50, 12), 0xFF336699u);
    EXPECT_EQ(At(*img, 50, 36), 0xFF336699u);
    EXPECT_EQ(At(*img, 50, 37), 0x00FFFFFFu);

    // A small image is centred unscaled unless fitAlways.
    TMTC small(10, 10);
    small.PixelFill(0xFF000001);
    img = MakeScaledImage({100, 50}, small, true, false, 0);
    ASSERT_TRUE(img);
    EXPECT_EQ(*img->PSZ(), (sSize{10, 10}));

    EXPECT_FALSE(MakeScaledImage({0, 50}, src, true, true, 0));
    EXPECT_FALSE(MakeScaledImage({-1, -1}, src, false, false, 0));
}

// An odd-sized image halves without darkening or thinning its last row and column: a missing
// partner pixel is stood in for by the one that exists.
TEST(ScaleHelpers, HalveTCKeepsOddEdges)
{
    for (const bool alphaMode : {false, true})
        for (const bool odd : {false, true}) {
            TTC src(33, 33, false), dst(17, 17, false);
            src.PixelFill(0xC8406080);
            dst.PixelFill(0xC8000000);  // the plain form keeps dst's alpha
            HalveTC(dst, src, {0, 0, 17, 17}, alphaMode, odd, odd);
            for (int y = 0; y < 17; ++y)
                for (int x = 0; x < 17; ++x)
                    ASSERT_EQ(At(dst, x, y), 0xC8406080u) << alphaMode << odd << ' ' << x << ',' << y;
        }

    // A gradient: pixels away from the edge still average their own 2 x 2 block; the last column
    // averages the last source column with itself.
    TTC src(3, 2, false), dst(2, 1, false);
    const uint32_t px[2][3] = {{0xFF000010, 0xFF000020, 0xFF000031}, {0xFF000030, 0xFF000040, 0xFF000051}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            Set(src, x, y, px[y][x]);
    HalveTC(dst, src, {0, 0, 2, 1}, true, false, false);
    EXPECT_EQ(At(dst, 0, 0), 0xFF000028u);  // (16 + 32 + 48 + 64) / 4 = 40
    EXPECT_EQ(At(dst, 1, 0), 0xFF000041u);  // (49 + 49 + 81 + 81) / 4 = 65

    // Shifted by one (oddX): the first column pairs the missing column -1 with column 0.
    HalveTC(dst, src, {0, 0, 2, 1}, true, true, false);
    EXPECT_EQ(At(dst, 0, 0), 0xFF000020u);  // (16 + 16 + 48 + 48) / 4 = 32
    EXPECT_EQ(At(dst, 1, 0), 0xFF000038u);  // (32 + 49 + 64 + 81) / 4 = 56.5 -> 56

    // A box reaching past dst is clipped; pixels with no source at all average transparent black.
    TTC wide(4, 1, false);
    wide.PixelFill(0xFFFFFFFF);
    HalveTC(wide, src, {1, 0, 10, 1}, true, false, false);
    EXPECT_EQ(At(wide, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(At(wide, 1, 0), 0xFF000041u);
    EXPECT_EQ(At(wide, 2, 0), 0x00FFFFFFu);  // alpha 0, colour kept
}

}  // namespace
