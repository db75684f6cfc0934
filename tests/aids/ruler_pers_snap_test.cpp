#include "aids/ruler_pers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kDeg = 3.14159265358979 / 180.0;

TPerspectiveData Make(int kind)
{
    TPerspectiveData p(false);
    const sRect r{0, 0, 1000, 800};
    if (kind == 1)
        p.initOnePointParam(r);
    else if (kind == 2)
        p.initTwoPointParam(r);
    else
        p.initThreePointParam(r);
    p.fillViewPositions(false, [](const sFPos& q) { return q; });
    return p;
}

sFPos Along(const sFPos& s, double deg, float len)
{
    return {float(s.x + len * std::cos(deg * kDeg)), float(s.y + len * std::sin(deg * kDeg))};
}

TEST(PersSnap, MovementThresholdAndPlaneSwitch)
{
    const sPos o{0, 0}, a{7, 7}, b{10, 0};
    EXPECT_FALSE(TPerspectiveData::canSnap(&o, &a));
    EXPECT_TRUE(TPerspectiveData::canSnap(&o, &b));
    TPerspectiveData p = Make(1);
    p.setSnapMode(true, true, false);
    EXPECT_EQ(p.snapState(), pssFloor);
    p.setSnapMode(false, false, true);
    EXPECT_EQ(p.snapState(), pssWall2);
    p.setSnapMode(false, false, false);
    EXPECT_EQ(p.snapState(), 0);
}

TEST(PersSnap, StrokeChoosesTheGuideNearestInAngle)
{
    struct Case {
        int kind;
        uint8_t plane;  // 0 none, else the plane switch
        sFPos start;
        double deg;
        char guide;  // 'h' horizon, 'v' vertical, '0'..'2' vanishing point
    };
    const Case cases[] = {
        // One-point, level horizon: 5 degrees below horizontal snaps to the horizon.
        {1, 0, {100, 300}, 5, 'h'},
        {1, 0, {100, 300}, 85, 'v'},
        {1, pssWall2, {100, 300}, 5, 'h'},
        // Two-point on the floor: a vertical stroke goes to the nearer vanishing point line.
        {2, pssFloor, {300, 700}, 90, '0'},
        {2, 0, {300, 700}, 90, 'v'},
        {2, pssFloor, {700, 700}, 90, '1'},
        // Straight up towards the third point above the start: chosen across the +-pi seam.
        {3, 0, {500, 600}, -90, '2'},
    };
    for (const Case& c : cases) {
        TPerspectiveData p = Make(c.kind);
        p.setSnapMode(c.plane == pssFloor, c.plane == pssWall1, c.plane == pssWall2);
        const sFPos cur = Along(c.start, c.deg, 40);
        p.setSnapPaint(&c.start, &cur, 0.0f, false);
        char got = p.FIsSnapEyeHorizon ? 'h' : p.FIsSnapEyeVetical ? 'v' : '?';
        for (size_t i = 0; i < p.FVanishingPoints.size(); ++i)
            if (p.FVanishingPoints[i].isSnap) {
                EXPECT_EQ(got, '?');
                got = char('0' + i);
            }
        EXPECT_EQ(got, c.guide) << c.kind << " " << c.deg;
    }
}

TEST(PersSnap, StrokePointsAreProjectedOntoTheChosenGuide)
{
    TPerspectiveData p = Make(1);
    const sFPos s{100, 300};
    sFPos q = Along(s, 5, 40);
    p.setSnapPaint(&s, &q, 0.0f, false);
    sFPos pt{180.7f, 311.0f};
    p.snapPaint(&s, &pt, 0.0f, false, false);
    EXPECT_EQ(pt, (sFPos{180, 300}));  // truncated to whole pixels

    TPerspectiveData t = Make(3);
    const sFPos s3{500, 600};
    sFPos up{500, 560};
    t.setSnapPaint(&s3, &up, 0.0f, false);
    sFPos pt3{503.0f, 450.0f};
    t.snapPaint(&s3, &pt3, 0.0f, false, false);
    EXPECT_EQ(pt3, (sFPos{500, 450}));
    // A stroke starting on the vanishing point keeps its point.
    const sFPos onVp{500, 80};
    sFPos keep{530.5f, 140.0f};
    t.snapPaint(&onVp, &keep, 0.0f, false, false);
    EXPECT_EQ(keep, (sFPos{530.5f, 140.0f}));
}

TEST(PersSnap, BoxQuadrantTestThresholds)
{
    TPerspectiveData p = Make(1);
    bool h, v;
    EXPECT_TRUE(p.checkCanSnapBox(1.5707f, 0.5f, h, v));
    EXPECT_TRUE(h);
    EXPECT_TRUE(v);
    EXPECT_TRUE(p.checkCanSnapBox(1.57079f, 0.5f, h, v));
    EXPECT_TRUE(h);
    EXPECT_FALSE(v);
    EXPECT_FALSE(p.checkCanSnapBox(0.0f, 0.5f, h, v));
    EXPECT_FALSE(p.checkCanSnapBox(3.1415f, 0.5f, h, v));
}

TEST(PersSnap, FloorBoxConvergesToTheVanishingPoints)
{
    TPerspectiveData p = Make(2);
    p.setSnapMode(true, false, false);
    const sFPos a{450, 600}, b{550, 700};
    p.setSnapBox(&a, &b);
    ASSERT_TRUE(p.FVanishingPoints[0].isSnap);
    ASSERT_TRUE(p.FVanishingPoints[1].isSnap);
    sFPos p1, p2, p3, p4;
    p.snapBox(&a, &b, &p1, &p2, &p3, &p4);
    EXPECT_EQ(p1, a);
    EXPECT_EQ(p3, b);
    // p2 lies on the line from [0] through a, p4 on the line from [1] through a.
    const sFPos v0 = p.FVanishingPoints[0].vanishingPoint.pos, v1 = p.FVanishingPoints[1].vanishingPoint.pos;
    EXPECT_NEAR(PointAngle(v0, p2), PointAngle(v0, a), 1e-4);
    EXPECT_NEAR(PointAngle(v1, p4), PointAngle(v1, a), 1e-4);

    // A drag whose perspective corners would cross falls back to the plain rectangle.
    const sFPos c{450, 600}, d{550, 300};  // across the horizon
    p.setSnapBox(&c, &d);
    p.FVanishingPoints[0].isSnap = p.FVanishingPoints[1].isSnap = true;
    p.snapBox(&c, &d, &p1, &p2, &p3, &p4);
    EXPECT_EQ(p2, (sFPos{550, 600}));
    EXPECT_EQ(p4, (sFPos{450, 300}));
}

}  // namespace
