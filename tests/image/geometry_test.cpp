/*
 * Checks the rectangle, box, point, fixed-point, angle and line helpers. Rectangles hold two
 * corners with the far one exclusive, while boxes hold a corner and a size. Many helpers change
 * their first argument in place, so the tests set it again between calls. The expected numbers pin
 * down rounding direction, ties and degenerate input such as zero sizes, division by zero and
 * parallel lines.
 */
#include "image/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

// The printers let a failed comparison show coordinates instead of raw bytes. They stay outside
// the unnamed namespace because GoogleTest finds them by argument-dependent lookup, which searches
// the namespace of the printed type.
std::ostream& operator<<(std::ostream& os, const sRect& r) { return os << '(' << r.x0 << ',' << r.y0 << ',' << r.x1 << ',' << r.y1 << ')'; }
std::ostream& operator<<(std::ostream& os, const sBox& b) { return os << '(' << b.x << ',' << b.y << ',' << b.w << ',' << b.h << ')'; }

namespace {

TEST(Geometry, RectIntersectTouchingAndOverlapping)
{
    sRect a{0, 0, 10, 10};
    // Sharing the edge x = 10 is no overlap, since the far edge is exclusive.
    EXPECT_FALSE(RectIntersect(a, {10, 0, 20, 10}));
    a = {0, 0, 10, 10};
    EXPECT_TRUE(RectIntersect(a, {5, -5, 20, 7}));
    EXPECT_EQ(a, (sRect{5, 0, 10, 7}));
}

TEST(Geometry, UnionTreatsEmptyAsPointButIncludeRectGrowsByCorners)
{
    sRect a{0, 0, 0, 0};
    // The empty rectangle still adds its corner (0, 0), so it is no neutral start for collecting a
    // union: the result reaches back to the origin.
    RectUnion(a, {5, 5, 10, 10});
    EXPECT_EQ(a, (sRect{0, 0, 10, 10}));

    sRect e{5, 5, 5, 5};
    RectIncludeRect(e, {7, 7, 9, 9});
    EXPECT_EQ(e, (sRect{5, 5, 9, 9}));
}

TEST(Geometry, RectSubtractBandsInOrder)
{
    sRect out[4];
    // Removes the first rectangle from the second. The parts come as the full-width top band, left
    // and right of the middle, then the bottom band, without overlap: 20 + 12 + 12 + 20 = 64,
    // which is 100 - 36. The output needs room for four.
    ASSERT_EQ(RectSubtract({2, 2, 8, 8}, {0, 0, 10, 10}, out), 4);
    EXPECT_EQ(out[0], (sRect{0, 0, 10, 2}));
    EXPECT_EQ(out[1], (sRect{0, 2, 2, 8}));
    EXPECT_EQ(out[2], (sRect{8, 2, 10, 8}));
    EXPECT_EQ(out[3], (sRect{0, 8, 10, 10}));
    EXPECT_EQ(RectSubtract({0, 0, 10, 10}, {2, 2, 8, 8}, out), 0);
}

TEST(Geometry, FPosToPointBiasesUpward)
{
    struct Case { float x, y; int32_t px, py; };
    // A small amount is added before rounding down, so 2.995 reaches 3 and -0.005 reaches 0. It is
    // less than 0.02, as -0.02 still goes to -1.
    const Case cases[] = {{2.995f, -0.005f, 3, 0}, {-0.02f, 1.5f, -1, 1}, {0.0f, -1.0f, 0, -1}};
    for (const Case& c : cases) {
        const sPos p = FPosToPoint({c.x, c.y});
        EXPECT_EQ(p.x, c.px) << c.x;
        EXPECT_EQ(p.y, c.py) << c.y;
    }
}

TEST(Geometry, FitAndCenterBoxes)
{
    struct Case { sBox area; sSize image; sBox fit; };
    // The first image is scaled by 1/4 to 100 x 25 and centred at (50 - 25) / 2 = 12, with the
    // half dropped.
    const Case cases[] = {
        {{0, 0, 100, 50}, {400, 100}, {0, 12, 100, 25}},
        {{0, 0, 100, 50}, {1, 1000}, {49, 0, 1, 50}},  // width 0 raised to 1
        {{0, 0, 100, 50}, {200, 100}, {0, 0, 100, 50}},
        {{0, 0, 100, 50}, {0, 0}, {0, 0, 100, 50}},     // no aspect ratio: no division by zero
    };
    for (const Case& c : cases) {
        sBox b{};
        EXPECT_TRUE(FitBox(b, c.area, c.image));
        EXPECT_EQ(b, c.fit);
    }
    sBox b{};
    // An image smaller than the area keeps its size and is just centred: (100 - 20) / 2 = 40.
    EXPECT_TRUE(CenterOrFitBox(b, {0, 0, 100, 50}, {20, 10}));
    EXPECT_EQ(b, (sBox{40, 20, 20, 10}));
}

TEST(Geometry, ClampBoxIntoBox)
{
    struct Case { int32_t x, w; bool ok; int32_t expectX; };
    // The highest start allowed is 200 - w - 1, so a box of width 100 at 100 moves to 99. For
    // width 200 that gives -1, and the lower bound then wins with 0.
    const Case cases[] = {{50, 100, true, 50}, {100, 100, true, 99}, {-5, 100, true, 0}, {30, 200, true, 0}, {0, 201, false, 0}};
    for (const Case& c : cases) {
        sBox box{c.x, 0, c.w, 10};
        EXPECT_EQ(ClampBoxIntoBox(box, {0, 0, 200, 10}), c.ok) << c.x << ' ' << c.w;
        EXPECT_EQ(box.x, c.expectX) << c.x << ' ' << c.w;
    }
}

TEST(Geometry, ClampPoints)
{
    sPos p{-3, 12};
    ClampPointToSize(p, {10, 10});
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 9);
    p = {-3, 12};
    // The extent form lets a point lie on the far edge, 10, where the size form stops at 9.
    ClampPointToExtent(p, {10, 10});
    EXPECT_EQ(p.y, 10);
    p = {7, 7};
    // With a width of 0 no column lies inside, and x falls back to the left edge; y stops at 2 + 3
    // - 1 = 4.
    ClampPointToBox(p, {2, 2, 0, 3});
    EXPECT_EQ(p.x, 2);
    EXPECT_EQ(p.y, 4);
}

TEST(Geometry, UnsignedInsideTests)
{
    EXPECT_TRUE(IsInsideSize(0, 0, 1, 1));
    // Read as unsigned, -1 is larger than any width, so one comparison rejects both negative and
    // too large values.
    EXPECT_FALSE(IsInsideSize(-1, 0, 10, 10));
    EXPECT_FALSE(IsInsideSize(10, 0, 10, 10));
    EXPECT_TRUE(SizeCoversWH(1, 1, -1, 5));  // -1 is huge unsigned, so it covers
}

TEST(Geometry, FixedPoint)
{
    EXPECT_EQ(FixCeil(65536), 1);
    EXPECT_EQ(FixCeil(65537), 2);
    // Negative values round towards positive infinity here and towards negative infinity in
    // FixFloor, so neither simply truncates.
    EXPECT_EQ(FixCeil(-1), 0);
    EXPECT_EQ(FixFloor(-1), -1);
    EXPECT_EQ(FixCeilFix(65537), 131072);
    EXPECT_EQ(FixMul(3 * kFixOne, kFixOne / 2), 3 * kFixOne / 2);
    EXPECT_EQ(FixMul(-kFixOne, kFixOne / 2), -kFixOne / 2);
    // Ties round to even: 1/131072 * 65536 = 0.5 -> 0; 3/131072 * 65536 = 1.5 -> 2.
    EXPECT_EQ(FixDiv(1, 131072), 0);
    EXPECT_EQ(FixDiv(3, 131072), 2);
    EXPECT_EQ(FixDiv(1, 3), 21845);
    EXPECT_EQ(FixDiv(5, 0), INT32_MAX);
    EXPECT_EQ(FixSqrt(4 * kFixOne), 2 * kFixOne);
    EXPECT_EQ(FixSqrt(-5), 0);
    // The raw value 3 * 65536 squared already exceeds 32 bits, so the sum of squares needs a wider
    // type.
    EXPECT_EQ(FixHypot(3 * kFixOne, 4 * kFixOne), 5 * kFixOne);
    EXPECT_EQ(FloatToFix(0.5f), kFixOne / 2);
    EXPECT_EQ(FloatToFix(1e20f), INT32_MAX);
    EXPECT_EQ(RoundF(2.5f), 2);
    EXPECT_EQ(RoundF(3.5f), 4);
    EXPECT_EQ(FractionToFloat({1, 0}), 32767.0f);
    EXPECT_EQ(FractionToFloat({1, 4}), 0.25f);
}

TEST(Geometry, Angles)
{
    // Angles run from 0 up towards a full turn: straight towards negative y is three quarters of a
    // turn, not minus a quarter.
    EXPECT_EQ(PointAngle({0, 0}, {0, -3}), 4.712389f);
    EXPECT_EQ(PointAngle({0, 0}, {0, 3}), 1.5707964f);
    EXPECT_EQ(PointAngle({0, 0}, {0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(PointAngle({0, 0}, {-1, 0}), float(M_PI));
    // The middle argument is the vertex where the two arms meet.
    EXPECT_FLOAT_EQ(AngleBetween({1, 0}, {0, 0}, {0, 1}), float(M_PI / 2));
    EXPECT_EQ(AngleBetween({0, 0}, {0, 0}, {0, 1}), float(std::acos(0.0)));  // zero length counts as 1
    sFPos p{2, 1};
    RotatePoint(p, {1, 1}, float(M_PI / 2));
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    EXPECT_NEAR(p.y, 2.0f, 1e-6f);
}

TEST(Geometry, LineIntersect)
{
    // Starts away from zero to show that a failed call resets the point to the origin.
    sFPos out{9, 9};
    EXPECT_FALSE(LineIntersect(out, {0, 0}, {1, 0}, {0, 1}, {1, 1}));
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    ASSERT_TRUE(LineIntersect(out, {0, 0}, {2, 2}, {0, 2}, {2, 0}));
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 1.0f);
    // Nearly parallel lines meet far away; the clamped form keeps the point in range.
    ASSERT_TRUE(LineIntersectClamped(out, {0, 0}, {1, 0}, {0, 1}, {1, 0.999f}, 100.0f));
    // The second line drops 0.001 per unit from height 1, so the true meeting point is at x = 1000
    // and is cut to the limit.
    EXPECT_EQ(out.x, 100.0f);
}

TEST(Geometry, ConversionsAndNormalize)
{
    EXPECT_EQ(BoxFromPoints({5, 5}, {2, 8}), (sBox{2, 5, 3, 3}));
    // Low edges round down and high edges round up, so the integer rectangle covers the whole
    // float one.
    EXPECT_EQ(FRectToRect({0.5f, -0.5f, 2.1f, 3.0f}), (sRect{0, -1, 3, 3}));
    const sFRect f = FRectFromPoints({3, 1}, {1, 2});
    EXPECT_EQ(f.x0, 1.0f);
    // The far corner is the larger coordinate plus 1, so the point at x = 3 lies inside;
    // BoxFromPoints adds nothing.
    EXPECT_EQ(f.x1, 4.0f);
    EXPECT_EQ(f.y1, 3.0f);
    sBox b{0, 0, 10, 10};
    EXPECT_FALSE(BoxIntersect(b, {20, 20, 5, 5}));
    b = {0, 0, 10, 10};
    BoxUnion(b, {20, 20, 5, 5});
    EXPECT_EQ(b, (sBox{0, 0, 25, 25}));
}

}  // namespace
