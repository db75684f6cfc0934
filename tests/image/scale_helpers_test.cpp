#include "image/scale_helpers.h"

#include <gtest/gtest.h>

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

TEST(ScaleHelpers, Average2x2AlphaRowMatchesReference)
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
