#include "aids/ruler_pers.h"

#include <gtest/gtest.h>

#include "image/tmtc.h"

namespace {

constexpr uint32_t kClear = 0x00FFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kFloor = 0xFF67C764u;
constexpr uint32_t kWall1 = 0xFFFCA23Cu;
constexpr uint32_t kCorner = 0xFF0000FFu;

// A one-point ruler in a 100 x 80 overlay: eye (60, 8), vanishing point (50, 8), near floor edge
// at y = 72 between x 32.9 and 67.1, far edge at y = 24, height point 26.7 above corner 1.
TPerspectiveData Small(int kind = 1)
{
    TPerspectiveData p(false);
    const sRect r{0, 0, 100, 80};
    if (kind == 1)
        p.initOnePointParam(r);
    else
        p.initTwoPointParam(r);
    p.fillViewPositions(false, [](const sFPos& q) { return q; });
    return p;
}

int Count(const TMTC& img, uint32_t col)
{
    int n = 0;
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            n += img.getColor(x, y) == col;
    return n;
}

TEST(PersDraw, HorizonGuidesFloorAndWallAtChosenPixels)
{
    TPerspectiveData p = Small();
    TMTC img(100, 80);
    EXPECT_TRUE(p.drawPers(img, 0.0f, 1.0f, false, false));
    // The level horizon is a full-width line at the eye point's row.
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(img.getColor(x, 8), kBlack) << x;
    EXPECT_EQ(img.getColor(50, 7), kClear);
    EXPECT_EQ(img.getColor(50, 9), kBlack);  // both guide lines leave the vanishing point
    // Near edge and far edge rows of the floor.
    for (int x : {36, 40, 50, 60, 64})
        EXPECT_EQ(img.getColor(x, 72), kFloor) << x;
    EXPECT_EQ(img.getColor(50, 24), kFloor);
    EXPECT_EQ(img.getColor(30, 72), kClear);
    // Guide line 1 reaches the bottom edge left of the floor; guide line 2 on the right.
    EXPECT_EQ(img.getColor(31, 79), kBlack);
    EXPECT_EQ(img.getColor(68, 79), kBlack);
    EXPECT_EQ(img.getColor(50, 79), kClear);
    // Wall 1 stands at corner 1: its first vertical runs up to the height point.
    EXPECT_EQ(img.getColor(32, 60), kWall1);
    EXPECT_EQ(img.getColor(32, 50), kWall1);
    EXPECT_EQ(img.getColor(32, 40), kClear);
    // No markers without the ruler tool.
    EXPECT_EQ(Count(img, kCorner), 0);
    // Drawing stored the view it was made for.
    p.drawPers(img, 0.25f, 2.0f, true, false);
    EXPECT_EQ(p.FCanvasViewRad, 0.25f);
    EXPECT_EQ(p.FCanvasViewScale, 2.0f);
    EXPECT_TRUE(p.FCanvasFlipHorizon);
}

TEST(PersDraw, MarkersAndHiddenParts)
{
    TPerspectiveData p = Small();
    TMTC img(100, 80);
    p.drawPers(img, 0.0f, 1.0f, false, true);
    const sFPos f1 = p.FViewGridPoint.floorPoint1.pos;
    EXPECT_EQ(img.getColor(int(f1.x), int(f1.y)), kCorner);
    EXPECT_GT(Count(img, 0xFFFFFFFFu), 0);  // white handle markers
    EXPECT_EQ(img.getColor(60, 8), kBlack);  // the black dot of the eye point

    // A hidden floor hides its grid but not the corner markers.
    p.setFloorVisible(false);
    p.drawPers(img, 0.0f, 1.0f, false, true);
    EXPECT_EQ(Count(img, kFloor), 0);
    EXPECT_EQ(img.getColor(int(f1.x), int(f1.y)), kCorner);
    // Hidden walls and horizon leave only the guide lines.
    p.setWall1Visible(false);
    p.FViewEyeLevel.visible = false;
    p.drawPers(img, 0.0f, 1.0f, false, false);
    EXPECT_EQ(Count(img, kWall1), 0);
    EXPECT_EQ(img.getColor(10, 8), kClear);
    EXPECT_GT(Count(img, kBlack), 0);
}

// The markers and the eye point's rotation ring are whole circles: each reaches down as far below
// its centre as it reaches above it.
TEST(PersDraw, CirclesCloseAtTheirBottomRows)
{
    TPerspectiveData p = Small();
    TMTC img(100, 80);
    p.drawPers(img, 0.0f, 1.0f, false, true);
    const int ex = 60, ey = 8;  // the eye point: a white marker of radius 7 in a black outline
    for (int d : {-7, 7}) EXPECT_EQ(img.getColor(ex, ey + d), kBlack) << d;
    EXPECT_EQ(img.getColor(ex, ey + 6), 0xFFFFFFFFu);
    EXPECT_EQ(img.getColor(ex, ey + 8), kClear);
    // The vanishing point's marker of radius 5, and the ring 37 below the eye in its own colour
    // at half opacity (not being dragged).
    EXPECT_EQ(img.getColor(50, 8 + 5), kBlack);
    EXPECT_EQ(img.getColor(50, 8 + 6), kClear);
    const uint32_t ring = (p.FViewEyeLevel.color & 0xFFFFFFu) | 0x7F000000u;
    EXPECT_EQ(img.getColor(ex, ey + 37), ring);
}

TEST(PersDraw, GuideStraightUpReachesTheTopEdge)
{
    TPerspectiveData p = Small();
    p.setFloorVisible(false);
    p.setWall1Visible(false);
    p.FViewEyeLevel.visible = false;
    p.FViewVanishings[0].vanishingPoint.pos = {40, 50};
    p.FViewVanishings[0].persLine1.movePoint.pos = {40, 20};
    p.FViewVanishings[0].persLine2.visible = false;
    TMTC img(100, 80);
    p.drawPers(img, 0.0f, 1.0f, false, false);
    for (int y = 0; y <= 50; ++y)
        EXPECT_EQ(img.getColor(40, y), kBlack) << y;
    EXPECT_EQ(img.getColor(40, 52), kClear);
}

TEST(PersDraw, TwoPointGridsAndDegenerateRulersEndTheirWalks)
{
    TPerspectiveData p = Small(2);
    TMTC img(100, 80);
    p.drawPers(img, 0.0f, 1.0f, false, true);
    EXPECT_GT(Count(img, kFloor), 0);
    EXPECT_GT(Count(img, kWall1), 0);
    EXPECT_GT(Count(img, 0xFF75ADD1u), 0);

    // Everything on one point: every intersection fails and nothing loops.
    TPerspectiveData d(false);
    d.initTwoPointParam({0, 0, 0, 0});
    d.fillViewPositions(false, [](const sFPos& q) { return q; });
    d.drawPers(img, 0.0f, 1.0f, false, true);
    // Far-away geometry is skipped by its bounding box, not drawn across integer wrap.
    TPerspectiveData f = Small();
    f.fillViewPositions(false, [](const sFPos& q) { return sFPos{q.x * 1e12f, q.y * 1e12f}; });
    f.drawPers(img, 0.3f, 1.0f, false, true);
    SUCCEED();
}

}  // namespace
