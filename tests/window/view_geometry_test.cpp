/*
 * Checks the arithmetic of TViewGeometry, which maps view pixels to paper pixels through a scale,
 * an angle, a mirror flag and a centre. A scale of 36000 is 100 %, and smaller scales may use a
 * reduced level image, where level k halves the paper k times. The centre is a fixed-point
 * position in pixels of the current level, so a zoom that changes level must convert it too. Most
 * tests build a centred view, change one part of this state and compare positions on the paper
 * before and after.
 */
#include "window/view_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The centre is set last because it depends on the paper size and on the level that ChangeZoom
// picks. The scale may lie outside the table's range, since ChangeZoom clamps it.
TViewGeometry Geometry(int32_t pw, int32_t ph, int32_t vw, int32_t vh, int32_t scale)
{
    TViewGeometry g;
    g.FPaperSize = {pw, ph};
    g.FViewportSize = {vw, vh};
    g.ChangeZoom(scale);
    g.MoveToCenter();
    return g;
}

TEST(ViewGeometry, ZoomTableSteps)
{
    // A scale between two entries goes to the neighbour in the direction asked, as 1200 goes up to
    // 1500. The end entries 1125 and 1152000 stay put, and a scale beyond an end comes back to
    // that end.
    struct Case { int32_t from; bool up; int32_t to; };
    const Case cases[] = {
        {1200, true, 1500}, {36000, true, 48000}, {36000, false, 27000}, {1125, false, 1125},
        {1152000, true, 1152000}, {1, true, 1125}, {2000000, false, 1152000},
    };
    for (const Case& c : cases) {
        int32_t s = c.from;
        if (c.up)
            ZoomScaleUp(s);
        else
            ZoomScaleDown(s);
        EXPECT_EQ(s, c.to) << c.from;
    }
}

TEST(ViewGeometry, ZoomClampsAndStopsAtTheEnds)
{
    TViewGeometry g = Geometry(100, 100, 200, 200, 2000000);
    EXPECT_EQ(g.FViewScale, 1152000);
    // At the end of the table the call returns false and the scale stays as it was.
    EXPECT_FALSE(g.ZoomIn(10, 10));
    EXPECT_EQ(g.FViewScale, 1152000);
    g.ChangeZoom(100);
    EXPECT_EQ(g.FViewScale, 1125);
    EXPECT_FALSE(g.ZoomOut(10, 10));
    EXPECT_EQ(g.FViewScale, 1125);
}

TEST(ViewGeometry, LevelsAndLevelZoom)
{
    // The level is the most reduced one whose own zoom, scale * 2^k / 36000, is at most 1, with k
    // no higher than 4. Scale 4501 gives 0.5001 at level 2 and would exceed 1 at level 3. Scale
    // 1125 stays at level 4 with 0.5, although a level 5 would give exactly 1.
    struct Case { int32_t scale; int32_t k; float zk; bool simple; };
    const Case cases[] = {
        {18000, 1, 1.0f, true},  {18001, 0, 18001.0f / 36000.0f, false}, {1125, 4, 0.5f, false},
        {2250, 4, 1.0f, true},   {36000, 0, 1.0f, true},                 {54000, 0, 1.5f, false},
        {27000, 0, 0.75f, false}, {9000, 2, 1.0f, true},                 {4501, 2, 4501.0f * 4 / 36000, false},
    };
    for (const Case& c : cases) {
        TViewGeometry g;
        g.ChangeZoom(c.scale);
        EXPECT_EQ(g.GetImageIndex(), c.k) << c.scale;
        EXPECT_FLOAT_EQ(g.GetZoomLevel(c.k), c.zk) << c.scale;
        EXPECT_EQ(g.isSimpleScale(), c.simple) << c.scale;
    }
}

// Every scale of the table, turned and mirrored: a view point goes to paper and back to itself.
TEST(ViewGeometry, ViewPaperRoundTripWithinOnePixel)
{
    const float angles[] = {0.0f, 30.0f, 90.0f, -45.0f, 180.0f, 271.5f};
    int checked = 0;
    for (int32_t scale : kZoomTable)
        for (float a : angles)
            for (bool mirror : {false, true}) {
                TViewGeometry g = Geometry(640, 480, 701, 500, scale);
                g.FViewFlipHorizontal = mirror;
                g.SetViewDegree(a);
                // Moves the view off the paper's middle, so that errors which cancel out by
                // symmetry can show.
                g.ShiftCenter(37, -21);
                for (sPos v : {sPos{0, 0}, sPos{350, 250}, sPos{700, 13}, sPos{5, 499}}) {
                    const sFPos p = g.ViewPos2PaperPos({float(v.x), float(v.y)}, 0);
                    const sFPos back = g.PaperPos2ViewPos(p, 0);
                    EXPECT_NEAR(back.x, v.x, 1.0) << scale << " " << a << " " << mirror;
                    EXPECT_NEAR(back.y, v.y, 1.0) << scale << " " << a << " " << mirror;
                    ++checked;
                }
            }
    // Each scale adds 6 * 2 * 4 = 48 checks, so passing 1000 takes at least 21 table entries.
    EXPECT_GT(checked, 1000);
}

TEST(ViewGeometry, ZoomInAndOutKeepsThePointUnderTheCursor)
{
    for (bool mirror : {false, true})
        for (float a : {0.0f, 30.0f, 123.0f})
            for (int32_t start : {9000, 27000, 36000, 54000, 288000}) {
                TViewGeometry g = Geometry(1000, 700, 800, 600, start);
                g.FViewFlipHorizontal = mirror;
                g.SetViewDegree(a);
                const sPos at{600, 150};
                const sFPos before = g.ViewPos2PaperPos({float(at.x), float(at.y)}, 0);
                ASSERT_TRUE(g.ZoomIn(at.x, at.y));
                const sFPos mid = g.ViewPos2PaperPos({float(at.x), float(at.y)}, 0);
                ASSERT_TRUE(g.ZoomOut(at.x, at.y));
                const sFPos after = g.ViewPos2PaperPos({float(at.x), float(at.y)}, 0);
                // One pixel of level k covers 2^k paper pixels, so the tolerance grows with the
                // level: 4 at scale 9000, 1 from 27000 up.
                const double tol = double(1 << g.GetImageIndex());
                EXPECT_NEAR(mid.x, before.x, tol) << start << " " << a << " " << mirror;
                EXPECT_NEAR(mid.y, before.y, tol) << start << " " << a << " " << mirror;
                EXPECT_NEAR(after.x, before.x, tol) << start << " " << a << " " << mirror;
                EXPECT_NEAR(after.y, before.y, tol) << start << " " << a << " " << mirror;
                EXPECT_EQ(g.FViewScale, start);
            }
}

TEST(ViewGeometry, ChangeZoomKeepsTheCentrePointAcrossLevels)
{
    TViewGeometry g = Geometry(1000, 800, 400, 300, 36000);
    const sPos c0 = g.GetViewCenterPaperPos();
    for (int32_t s : {18000, 4500, 1125, 72000, 36000}) {
        g.ChangeZoom(s);
        const sPos c = g.GetViewCenterPaperPos();
        EXPECT_NEAR(c.x, c0.x, 1 << g.GetImageIndex()) << s;
        EXPECT_NEAR(c.y, c0.y, 1 << g.GetImageIndex()) << s;
    }
    // Back at the first scale the centre must match exactly, so rounding on the way through the
    // levels may not add up.
    EXPECT_EQ(g.GetViewCenterPaperPos(), c0);
}

TEST(ViewGeometry, ZoomAuto)
{
    // The fit leaves 80 view pixels free in each direction. For 100 x 100 in 1000 x 800 the height
    // decides: (800 - 80) / 100 = 7.2, which is 259200 and need not be a table entry. Without zin
    // the paper is not enlarged past 36000.
    struct Case { int32_t w, h, vw, vh; bool zin; float degree; int32_t scale; };
    const Case cases[] = {
        {100, 100, 1000, 800, false, 0.0f, 36000},
        {100, 100, 1000, 800, true, 0.0f, 259200},
        {2000, 1000, 1080, 880, true, 0.0f, 18000},  // the width decides: 1000 / 2000
        {2000, 1000, 1080, 880, true, 90.0f, 14400},  // turned, the height decides: 800 / 2000
    };
    for (const Case& c : cases) {
        TViewGeometry g = Geometry(c.w, c.h, c.vw, c.vh, 36000);
        g.SetViewDegree(c.degree);
        int32_t scale = 0;
        ASSERT_TRUE(g.ZoomAutoScale(c.zin, scale));
        EXPECT_EQ(scale, c.scale) << c.w << "x" << c.h << " " << c.zin;
        g.ChangeZoom(scale);
        if (c.zin) {
            EXPECT_FALSE(g.ZoomAutoDiffers()) << c.w << "x" << c.h;
        }
    }
    TViewGeometry empty = Geometry(0, 10, 500, 500, 36000);
    int32_t scale = 1;
    // A paper with no width has no fit: the call fails and leaves the output value alone.
    EXPECT_FALSE(empty.ZoomAutoScale(true, scale));
    EXPECT_EQ(scale, 1);
}

TEST(ViewGeometry, ConversionsAcrossLevels)
{
    // At 50 % the view is level 1 at its own scale: one view pixel is one level-1 pixel.
    TViewGeometry g = Geometry(400, 300, 200, 150, 18000);
    EXPECT_EQ(g.GetImageIndex(), 1);
    EXPECT_EQ(g.ViewPos2PaperPosFloor({100, 75}, 1), (sPos{100, 75}));
    EXPECT_EQ(g.ViewPos2PaperPosFloor({100, 75}, 0), (sPos{200, 150}));
    EXPECT_EQ(g.ViewPos2PaperPosFloor({0, 0}, 0), (sPos{0, 0}));
    EXPECT_EQ(g.PaperPos2ViewPosFloor({400.0f, 300.0f}, 0), (sPos{200, 150}));
    // Mirrored, the left edge of the view shows the right of the paper.
    g.FViewFlipHorizontal = true;
    // The result is 400, not 399: positions are edges, so the mirrored left border falls just past
    // the last paper column.
    EXPECT_EQ(g.ViewPos2PaperPosFloor({0, 0}, 0), (sPos{400, 0}));
    const sBox pb = g.ViewBox2PaperBox({0, 0, 200, 150}, 1);
    // The paper box gets 5 extra pixels on every side, so 200 x 150 becomes 210 x 160. The
    // opposite conversion below adds none.
    EXPECT_EQ(pb, (sBox{-5, -5, 210, 160}));
    const sBox vb = g.PaperBox2ViewBox({0, 0, 400, 300}, 0);
    EXPECT_EQ(vb, (sBox{0, 0, 200, 150}));
}

TEST(ViewGeometry, AdjustViewCenterOnlyAtSimpleScales)
{
    TViewGeometry g;
    g.FViewportSize = {100, 100};
    g.ChangeZoom(72000);  // zk 2: whole level pixels are multiples of 2048
    g.FViewCenter = {5000, -5000};
    g.adjustViewCenter();
    // 5000 / 2048 is about 2.44 and becomes 2, giving 4096. The negative side gives -4096 and not
    // -6144, so the rounding is not a plain floor.
    EXPECT_EQ(g.FViewCenter, (sPos{4096, -4096}));
    g.ChangeZoom(54000);
    g.FViewCenter = {5000, 5000};
    g.adjustViewCenter();
    EXPECT_EQ(g.FViewCenter, (sPos{5000, 5000}));
}

// A 10000 pixel paper at 3200 %: the scroll numbers overflow 32-bit products.
TEST(ViewGeometry, ScrollBarsOfALargePaperAtHighZoom)
{
    TViewGeometry g = Geometry(10000, 10000, 800, 600, 1152000);
    SScrollBarNumbers h, v;
    g.ScrollBars(h, v);
    EXPECT_EQ(h.page, 200);
    // At 32 times the size the paper is 320000 view pixels wide; the range adds the viewport width
    // and one page. The position is measured to the view's centre, hence half of each, 160000 +
    // 400.
    EXPECT_EQ(h.max, 2 * 160000 + 800 + 200);
    EXPECT_EQ(h.pos, 160000 + 400);
    EXPECT_EQ(v.pos, 160000 + 300);
    g.ShiftCenter(-150000, 100);
    g.ScrollBars(h, v);
    EXPECT_EQ(h.pos, 160000 + 400 - 150000);
    EXPECT_EQ(v.pos, 160000 + 300 + 100);
}

}  // namespace

TEST(ViewGeometry, AQuarterTurnKeepsThePaperPointUnderTheCentre)
{
    // 800 x 80 looked at around (600, 20); turned, the same picture point is (60, 600) to the
    // right and (20, 200) to the left, at a plain scale and at a reduced level alike.
    for (int32_t scale : {kViewScale100, kViewScale100 / 4}) {
        for (bool right : {true, false}) {
            TViewGeometry g = Geometry(800, 80, 300, 200, scale);
            const int32_t k = g.GetImageIndex();
            // The centre counts pixels of level k, so one paper pixel is kViewFixOne >> k units.
            g.FViewCenter = {600 * (kViewFixOne >> k), 20 * (kViewFixOne >> k)};
            ASSERT_EQ(g.GetViewCenterPaperPos(), (sPos{600, 20}));
            // The paper already has its new size when TurnCenter runs, and the old size is passed
            // in. To the right, x becomes 80 - 20 = 60 and y becomes 600; to the left, x becomes
            // 20 and y becomes 800 - 600 = 200.
            g.FPaperSize = {80, 800};
            g.TurnCenter(right, {800, 80});
            EXPECT_EQ(g.GetViewCenterPaperPos(), right ? (sPos{60, 600}) : (sPos{20, 200})) << scale;
        }
    }
    // A centre the paper no longer reaches comes back to its edge.
    TViewGeometry g = Geometry(800, 80, 300, 200, kViewScale100);
    g.FViewCenter = {700 * kViewFixOne, 40 * kViewFixOne};
    g.FPaperSize = {80, 800};
    g.KeepCenterOnPaper();
    // x is limited to the paper's edge, 80 itself and not 79, while y was within range and stays
    // 40.
    EXPECT_EQ(g.GetViewCenterPaperPos(), (sPos{80, 40}));
}

TEST(ViewGeometry, AResampledPaperKeepsThePictureUnderTheCentre)
{
    TViewGeometry g = Geometry(800, 600, 300, 200, kViewScale100);
    g.FViewCenter = {600 * kViewFixOne, 150 * kViewFixOne};
    g.FPaperSize = {400, 900};
    g.ScaleCenter({800, 600});
    // Each axis scales by its own factor: 600 * 400 / 800 = 300 and 150 * 900 / 600 = 225.
    EXPECT_EQ(g.GetViewCenterPaperPos(), (sPos{300, 225}));
}

// A drag's paper offset: the view pixels covered, turned back by the view's angle (mirrored first)
// and divided by the zoom, truncated. A drag of a whole number of paper pixels at a zoom that
// divides it gives that number, not one less.
TEST(ViewGeometry, DragDeltaByZoomAngleAndMirror)
{
    struct Case {
        int32_t scale;
        float degree;
        bool flip;
        sPos to;
        int32_t dx, dy;
    };
    // Scale 108000 is 3 times, so 33 gives 11, and -2 gives 0 because truncation goes toward zero.
    // At 48000, 5 / (4 / 3) = 3.75 becomes 3. At 45 degrees, 30 * 0.7071 = 21.2 becomes 21 on both
    // axes.
    const Case cases[] = {
        {108000, 0, false, {30, 0}, 10, 0},     {108000, 0, false, {3, 0}, 1, 0},
        {108000, 0, false, {33, 0}, 11, 0},     {108000, 0, false, {-33, 0}, -11, 0},
        {108000, 0, false, {0, 30}, 0, 10},     {108000, 0, false, {2, -2}, 0, 0},
        {48000, 0, false, {4, -8}, 3, -6},      {48000, 0, false, {5, 0}, 3, 0},
        {18000, 0, false, {3, -3}, 6, -6},      {36000, 90, false, {30, 0}, 0, 30},
        {108000, 90, false, {0, 30}, -10, 0},   {108000, 0, true, {30, 0}, -10, 0},
        {36000, 90, true, {30, 0}, 0, -30},     {36000, 45, false, {30, 0}, 21, 21},
        {216000, 0, false, {-36, 42}, -6, 7},
    };
    for (const Case& c : cases) {
        TViewGeometry g = Geometry(400, 300, 300, 200, c.scale);
        g.SetViewDegree(c.degree);
        g.FViewFlipHorizontal = c.flip;
        const sPos from{100, 80};
        // Starting from 99 shows that both outputs are written even when the drag is too short to
        // move anything.
        int32_t dx = 99, dy = 99;
        const bool moved = g.DragDelta(from, {from.x + c.to.x, from.y + c.to.y}, dx, dy);
        EXPECT_EQ(dx, c.dx) << c.scale << " " << c.degree << " " << c.flip << " " << c.to.x << "," << c.to.y;
        EXPECT_EQ(dy, c.dy) << c.scale << " " << c.degree << " " << c.flip << " " << c.to.x << "," << c.to.y;
        EXPECT_EQ(moved, c.dx != 0 || c.dy != 0);
    }
}
