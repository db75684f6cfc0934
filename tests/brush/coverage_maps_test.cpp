#include "brush/coverage_maps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int32_t F(double v) { return static_cast<int32_t>(v * 65536.0); }

TEST(CoverageMaps, SpanCoverageSplitsAcrossPixels) {
    int32_t out[8] = {};
    // Inside one pixel: length times weight.
    EXPECT_EQ(SpanCoverage(F(2.25), F(2.75), F(0.5), out, 1, 8), 1);
    EXPECT_EQ(out[0], F(0.25));
    // 0.5 .. 3.25: half, one, one, a quarter.
    EXPECT_EQ(SpanCoverage(F(0.5), F(3.25), kFix16One, out, 1, 8), 4);
    EXPECT_EQ(out[0], F(0.5));
    EXPECT_EQ(out[1], kFix16One);
    EXPECT_EQ(out[2], kFix16One);
    EXPECT_EQ(out[3], F(0.25));
    // Room runs out before the last pixel; entries are `step` apart.
    int32_t col[8] = {};
    EXPECT_EQ(SpanCoverage(F(0.5), F(3.25), kFix16One, col, 2, 2), 2);
    EXPECT_EQ(col[0], F(0.5));
    EXPECT_EQ(col[2], kFix16One);
}

TEST(CoverageMaps, SmallAndUnitDiscsOnAPixelCentre) {
    // Radius 0.25 on a pixel centre: one entry of a quarter pixel.
    SCoverageMap m;
    ASSERT_TRUE(m.alloc(3, 3));
    const sPos c = DiscAreaMapRows(m, F(0.5), F(0.5), F(0.25));
    EXPECT_EQ(c.x, 0);
    EXPECT_EQ(c.y, 0);
    EXPECT_EQ(m.at(0, 0), 16384);
    int nonzero = 0;
    for (int32_t v : m.cells) nonzero += v != 0;
    EXPECT_EQ(nonzero, 1);

    // Radius 2 on (2.5, 2.5): the middle row 0.5, 1, 1, 1, 0.5; the first and last rows only touch
    // the disc at a point, so they stay empty.
    ASSERT_TRUE(m.alloc(5, 5));
    const sPos c2 = DiscAreaMapRows(m, F(2.5), F(2.5), F(2.0));
    EXPECT_EQ(c2.x, 2);
    EXPECT_EQ(c2.y, 2);
    const int32_t middle[5] = {F(0.5), kFix16One, kFix16One, kFix16One, F(0.5)};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m.at(i, 2), middle[i]) << i;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(m.at(i, 0) | m.at(i, 4), 0) << i;
    EXPECT_EQ(m.at(2, 1), kFix16One);

    // The column version is the transpose for a disc on a pixel centre.
    SCoverageMap t;
    ASSERT_TRUE(t.alloc(5, 5));
    DiscAreaMapColumns(t, F(2.5), F(2.5), F(2.0));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(t.at(x, y), m.at(y, x)) << x << "," << y;
}

TEST(CoverageMaps, RadiusMapRunsFromCentreToRim) {
    SCoverageMap m;
    ASSERT_TRUE(m.alloc(9, 9));
    m.fill(kFix16One);
    DiscRadiusMap(m, F(4.5), F(4.5), true, F(4.0));
    EXPECT_EQ(m.at(4, 4), 0);
    // The pixel to the right of the centre is one pixel away: a quarter of the radius.
    EXPECT_EQ(m.at(5, 4), F(0.25));
    // The rim pixels of the middle row are sampled in the middle of their covered half.
    EXPECT_NEAR(m.at(0, 4), F(3.75 / 4.0), 2);
}

TEST(CoverageMaps, RoundEllipseMatchesTheDisc) {
    for (double deg : {0.0, 30.0, 90.0}) {
        SEllipseParam e;
        MakeEllipseParam(e, 3.0f, 1.0f, static_cast<float>(deg * 3.14159265358979 / 180.0));
        EXPECT_NEAR(e.w, 3.0f, 1e-4f);
        SCoverageMap a, b, ra, rb;
        ASSERT_TRUE(a.alloc(8, 8) && b.alloc(8, 8) && ra.alloc(8, 8) && rb.alloc(8, 8));
        const sPos ca = EllipseAreaMapRows(a, F(3.3), F(3.6), e);
        const sPos cb = DiscAreaMapRows(b, F(3.3), F(3.6), F(3.0));
        EXPECT_EQ(ca.x, cb.x);
        EXPECT_EQ(ca.y, cb.y);
        for (size_t i = 0; i < a.cells.size(); ++i) EXPECT_NEAR(a.cells[i], b.cells[i], 64) << deg << " cell " << i;
        // The ellipse samples on whole steps from the centre: on a whole-pixel centre its inner
        // samples are the pixel centres the disc uses.
        EllipseRadiusMap(ra, F(4.0), F(4.0), true, e);
        DiscRadiusMap(rb, F(4.0), F(4.0), true, F(3.0));
        int compared = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 1; x + 1 < 8; ++x) {
                if (rb.at(x - 1, y) == 0 || rb.at(x + 1, y) == 0 || rb.at(x, y) == 0) continue;
                EXPECT_NEAR(ra.at(x, y), rb.at(x, y), 64) << deg << " " << x << "," << y;
                ++compared;
            }
        EXPECT_GT(compared, 10);
    }
}

TEST(CoverageMaps, WritesStayInsideASmallMap) {
    // A map smaller than the shape's box: nothing is written outside it.
    SCoverageMap m;
    ASSERT_TRUE(m.alloc(2, 2));
    DiscAreaMapRows(m, F(3.0), F(3.0), F(6.0));
    DiscAreaMapColumns(m, F(3.0), F(3.0), F(6.0));
    DiscRadiusMap(m, F(3.0), F(3.0), false, F(6.0));
    SEllipseParam e;
    MakeEllipseParam(e, 6.0f, 0.3f, 0.7f);
    EllipseAreaMapColumns(m, F(3.0), F(3.0), e);
    EllipseRadiusMap(m, F(3.0), F(3.0), true, e);
    EXPECT_EQ(m.cells.size(), 4u);
    EXPECT_FALSE(m.alloc(-1, 5));
    EXPECT_FALSE(m.alloc(1 << 20, 1 << 20));
}

}  // namespace
