#include "window/figure_geometry.h"

#include <gtest/gtest.h>

#include "window/view_geometry.h"

namespace {

TEST(FigureGeometry, LinesHoldToFifteenDegreeSteps)
{
    struct SCase {
        sPos end, want;
    };
    const SCase cases[] = {
        {{10, 1}, {10, 0}}, {{10, 3}, {10, 2}}, {{10, 6}, {10, 5}},  {{0, 10}, {0, 10}},
        {{-10, 1}, {-10, 0}}, {{7, 7}, {7, 7}}, {{0, 0}, {0, 0}},
    };
    for (const SCase& c : cases) {
        const sPos got = ConstrainLine15({0, 0}, c.end);
        EXPECT_EQ(got.x, c.want.x) << c.end.x << "," << c.end.y;
        EXPECT_EQ(got.y, c.want.y) << c.end.x << "," << c.end.y;
    }
    // From another start the step is the same.
    const sPos got = ConstrainLine15({100, 50}, {110, 53});
    EXPECT_EQ(got.x, 110);
    EXPECT_EQ(got.y, 52);
}

TEST(FigureGeometry, RectangleCorners)
{
    // The far corner rounds away from the start.
    auto c = RectCorners({10.2f, 10.6f}, {20.3f, 15.2f}, false, false);
    EXPECT_EQ(c[0].x, 10);
    EXPECT_EQ(c[0].y, 11);
    EXPECT_EQ(c[2].x, 21);
    EXPECT_EQ(c[2].y, 16);
    // Square: the longer side wins, keeping the direction.
    c = RectCorners({10, 10}, {30, 4}, true, false);
    EXPECT_EQ(c[2].x, 30);
    EXPECT_EQ(c[2].y, -10);
    // From the centre: the start is the middle.
    c = RectCorners({10, 10}, {14, 13}, false, true);
    EXPECT_EQ(c[0].x, 6);
    EXPECT_EQ(c[0].y, 7);
    EXPECT_EQ(c[2].x, 14);
    EXPECT_EQ(c[2].y, 13);
}

TEST(FigureGeometry, ViewBoundAxisLockAndPenSize)
{
    EXPECT_EQ(CalcViewBound({7, 9}, true, 4.0f).x, 4);
    EXPECT_EQ(CalcViewBound({7, 9}, true, 4.0f).y, 8);
    EXPECT_EQ(CalcViewBound({7, 9}, false, 4.0f).x, -1);
    EXPECT_EQ(CalcViewBound({7, 9}, true, 0.5f).x, 7);
    struct SLock {
        int32_t dx, dy, wx, wy;
    };
    for (const SLock& l : {SLock{5, 3, 5, 0}, SLock{-2, 7, 0, 7}, SLock{4, -4, 0, -4}}) {
        int32_t dx = l.dx, dy = l.dy;
        LockToAxis(dx, dy);
        EXPECT_EQ(dx, l.wx);
        EXPECT_EQ(dy, l.wy);
    }
    float r = 0.0f;
    // No horizontal move changes nothing; the radius is from the press.
    EXPECT_FALSE(PenSizeFromDrag(0, 2.0f, 10.0f, 20.0f, 0.0f, r));
    EXPECT_FALSE(PenSizeFromDrag(5, 0.0f, 10.0f, 20.0f, 0.0f, r));
    ASSERT_TRUE(PenSizeFromDrag(10, 1.0f, 10.0f, 20.0f, 0.0f, r));
    EXPECT_FLOAT_EQ(r, 60.0f);
    // Equal largest and smallest radius do not divide by zero.
    ASSERT_TRUE(PenSizeFromDrag(3, 1.0f, 5.0f, 8.0f, 8.0f, r));
    EXPECT_FLOAT_EQ(r, 305.0f);
}

TEST(FigureGeometry, RotationOfADrag)
{
    const sSize vp{200, 100};
    // A quarter turn clockwise on the screen about the centre (100, 50).
    EXPECT_NEAR(RotationOfDrag({150, 50}, {100, 100}, vp, false), -1.5707963, 1e-6);
    EXPECT_NEAR(RotationOfDrag({150, 50}, {100, 100}, vp, true), 1.5707963, 1e-6);
    EXPECT_EQ(RotationOfDrag({150, 50}, {170, 50}, vp, false), 0.0);
}

TEST(FigureGeometry, PolygonPointsAndCurve)
{
    // The moving point becomes the release; a repeated point counts once; fewer than 3 give none.
    const std::vector<sPos> held = {{0, 0}, {10, 0}, {10, 0}, {3, 3}};
    const std::vector<sPos> pts = FigurePolygonPoints(held, {10, 10}, false, false);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[2].y, 10);
    EXPECT_TRUE(FigurePolygonPoints({{0, 0}, {5, 5}}, {5, 5}, false, false).empty());
    EXPECT_TRUE(FigurePolygonPoints({{1, 1}}, {5, 5}, false, true).empty());
    // While snapping the polygon drops its moving point, the lasso keeps every point.
    EXPECT_EQ(FigurePolygonPoints({{0, 0}, {9, 0}, {9, 9}, {4, 4}}, {0, 0}, true, false).size(), 3u);
    EXPECT_EQ(FigurePolygonPoints({{0, 0}, {9, 0}, {9, 9}}, {0, 0}, true, true).size(), 3u);
    // The curve runs from the line's end back to its start.
    const std::vector<sFPos> c = CurvePoints({0, 0}, {100, 0}, {50, 50});
    ASSERT_GT(c.size(), 8u);
    EXPECT_FLOAT_EQ(c.front().x, 100.0f);
    EXPECT_FLOAT_EQ(c.back().x, 0.0f);
    EXPECT_NEAR(c[c.size() / 2].y, 25.0f, 3.0f);
}

// A view fitted to its window offers no second fit, whatever the truncation of the scale.
TEST(FigureGeometry, FittedViewOffersNoFit)
{
    TViewGeometry g;
    g.FPaperSize = {777, 555};
    g.FViewportSize = {1000, 800};
    int32_t scale = 0;
    ASSERT_TRUE(g.ZoomAutoScale(true, scale));
    EXPECT_TRUE(g.ZoomAutoDiffers());
    g.ChangeZoom(scale);
    EXPECT_FALSE(g.ZoomAutoDiffers());
}

// What moves by a paper offset moves on the screen by that offset zoomed, turned and mirrored.
TEST(FigureGeometry, PaperOffsetsOnTheScreen)
{
    struct SCase {
        int32_t scale;
        float degree;
        bool mirror;
        sPos paper, view;  // a paper offset and its view shift
    };
    const SCase cases[] = {
        {36000, 0.0f, false, {40, 0}, {40, 0}},
        {72000, 0.0f, false, {40, -5}, {80, -10}},
        {18000, 0.0f, false, {40, 10}, {20, 5}},
        {36000, 0.0f, true, {40, 10}, {-40, 10}},
        {36000, 90.0f, false, {40, 0}, {0, -40}},
        {36000, 30.0f, false, {40, 0}, {35, -20}},
        {72000, 30.0f, true, {40, 0}, {-69, -40}},
    };
    for (const SCase& c : cases) {
        TViewGeometry g;
        g.FPaperSize = {400, 300};
        g.FViewportSize = {300, 200};
        g.ChangeZoom(c.scale);
        g.MoveToCenter();
        g.FViewFlipHorizontal = c.mirror;
        g.SetViewDegree(c.degree);
        const sPos v = PaperShiftToView(g, c.paper);
        EXPECT_EQ(v.x, c.view.x) << c.scale << " " << c.degree << " " << c.mirror;
        EXPECT_EQ(v.y, c.view.y) << c.scale << " " << c.degree << " " << c.mirror;
    }
}

}  // namespace
