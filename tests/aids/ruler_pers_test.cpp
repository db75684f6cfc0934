/*
 * Exercises the perspective ruler without a window: its initial layouts, its stored form, hit
 * testing and the rules for dragging each handle. The ruler keeps a committed state, a working
 * state in the FTmp members and a view state in the FView members. An edit fills the view,
 * hit-tests a press, prepares the working state, turns the active handle into a command, corrects
 * the requested movement and applies the result; completeMovePoint then commits it. Comparing
 * working with committed members therefore shows what one edit changed. The view mapping is the
 * identity, so view and paper coordinates can be compared directly.
 */
#include "aids/ruler_pers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr float kPi = 3.14159265358979f;
// Degrees to radians. Since y grows downwards, angles between 0 and 180 degrees point below the
// horizon.
constexpr double kDeg = 3.14159265358979 / 180.0;

sFPos Id(const sFPos& p) { return p; }

void ExpectNear(const sFPos& a, const sFPos& b, float tol = 0.01f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

// A ruler laid out in 1000 x 800 with the view equal to the paper (no zoom, no rotation).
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
    return p;
}

// What the document window does before a press: view positions, derived handles mapped back.
void Hover(TPerspectiveData& p, const sFPos& at)
{
    // Callers often pass a position that lives inside p itself. Because the parameter is a
    // reference, it is read only after these calls have refreshed the handles; taking it by value
    // would test the press against a stale position.
    p.fillViewPositions(false, Id);
    p.calcRelativeControlPoint();
    p.mapViewHandlesToPaper(Id);
    // A press arrives in whole pixels, so the hit test has to find the handle although its
    // position may be fractional. floor also rounds negative coordinates downwards, where a plain
    // cast would round towards zero.
    const sPos pos{int32_t(std::floor(at.x)), int32_t(std::floor(at.y))};
    p.isInsideControlPoints(&pos);
    // Comes last: the edit calls that follow work on the state prepared here for the handle that
    // was just hit.
    p.prepareMovePoint();
}

TEST(PersLayout, OnePointNumbers)
{
    TPerspectiveData p = Make(1);
    EXPECT_EQ(p.rulerType(), typeRulerPersOne);
    ASSERT_EQ(p.FVanishingPoints.size(), 1u);
    EXPECT_EQ(p.FEyeLevel.movePoint.pos, (sFPos{600, 80}));
    // A fresh layout puts this rotation handle right on the eye point; it gets a place of its own
    // only once the view handles are calculated.
    EXPECT_EQ(p.FEyeLevel.rotPoint1.pos, (sFPos{600, 80}));
    const SVanishingPoint& v = p.FVanishingPoints[0];
    EXPECT_EQ(v.vanishingPoint.pos, (sFPos{500, 80}));
    ExpectNear(v.persLine1.movePoint.pos, {float(500 + 100 * std::cos(105 * kDeg)), float(80 + 100 * std::sin(105 * kDeg))});
    ExpectNear(v.persLine2.movePoint.pos, {float(500 + 100 * std::cos(75 * kDeg)), float(80 + 100 * std::sin(75 * kDeg))});
    const SPersGridData& g = p.FGridPoint;
    EXPECT_NEAR(g.floorPoint1.pos.y, 720.0f, 1e-3);
    EXPECT_NEAR(g.floorPoint2.pos.y, 720.0f, 1e-3);
    EXPECT_NEAR(g.floorPoint3.pos.y, 240.0f, 1e-3);
    EXPECT_NEAR(g.floorPoint1.pos.x, float(500 - 640 / std::tan(75 * kDeg)), 0.01);
    EXPECT_NEAR(g.floorPoint2.pos.x, float(500 + 640 / std::tan(75 * kDeg)), 0.01);
    // The height point stands a third of the paper height above corner 1, at y = 720 - 266.7 =
    // 453.3.
    ExpectNear(g.heightPoint1.pos, {g.floorPoint1.pos.x, 720.0f - 800.0f / 3.0f});
    EXPECT_NEAR(g.screenDistance, -320.0f, 1e-3);
    // The width point sits on the centre line, a fifth of the floor's depth in.
    EXPECT_NEAR(g.widthPoint.pos.y, 720.0f - 480.0f / 5.0f, 1e-3);
    EXPECT_NEAR(g.widthPoint.pos.x, 500.0f, 1e-3);
    EXPECT_EQ(p.FTmpGridPoint, p.FGridPoint);
    EXPECT_EQ(p.FViewVanishings.size(), 1u);
}

TEST(PersLayout, TwoAndThreePointNumbers)
{
    for (int kind : {2, 3}) {
        TPerspectiveData p = Make(kind);
        ASSERT_EQ(p.FVanishingPoints.size(), size_t(kind));
        EXPECT_EQ(p.FEyeLevel.movePoint.pos, (sFPos{500, 400}));
        EXPECT_EQ(p.FVanishingPoints[0].vanishingPoint.pos, (sFPos{200, 400}));
        EXPECT_EQ(p.FVanishingPoints[1].vanishingPoint.pos, (sFPos{800, 400}));
        const SPersGridData& g = p.FGridPoint;
        // Corner 1 lies 300 to the side of each vanishing point at 60 degrees, so it drops 300 x
        // tan 60 = 519.6 to y = 919.6, below the edge of the paper. The layout does not clip it.
        ExpectNear(g.floorPoint1.pos, {500.0f, float(400 + 300 * std::tan(60 * kDeg))}, 0.05f);
        // Symmetric layout: the diagonal vanishing point is midway, the width point above corner 1.
        sFPos D;
        ASSERT_TRUE(p.diagonalVanishing(false, D));
        ExpectNear(D, {500, 400});
        EXPECT_NEAR(g.widthPoint.pos.x, 500.0f, 1e-3);
        // Corner 4 is the far corner, corners 2 and 3 on either side.
        EXPECT_LT(g.floorPoint4.pos.y, g.floorPoint2.pos.y);
        EXPECT_LT(g.floorPoint3.pos.x, g.floorPoint1.pos.x);
        EXPECT_GT(g.floorPoint2.pos.x, g.floorPoint1.pos.x);
        if (kind == 3) {
            EXPECT_EQ(p.FVanishingPoints[2].vanishingPoint.pos, (sFPos{500, 80}));
        }
    }
}

// Sets values that differ from the defaults first, so that a field missing from the stored body
// would show up as a default after reading.
TEST(PersModel, BodyRoundTripAndCopies)
{
    TPerspectiveData p = Make(3);
    p.setFloorVisible(false);
    p.setVanishingsColor(1, 0x80102030u);
    uint8_t body[kPersBodySize];
    p.writeBody(body);
    TPerspectiveData q(false);
    // The number of vanishing points is passed beside the body, whose size is the same for each
    // kind.
    ASSERT_TRUE(q.readBody(body, sizeof body, 3));
    EXPECT_EQ(q.FVanishingPoints.size(), 3u);
    EXPECT_EQ(q.FEyeLevel.movePoint, p.FEyeLevel.movePoint);
    // After reading, the rotation handle is back on the eye point, as in a fresh layout.
    EXPECT_EQ(q.FEyeLevel.rotPoint2.pos, p.FEyeLevel.movePoint.pos);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(q.FVanishingPoints[i].vanishingPoint, p.FVanishingPoints[i].vanishingPoint);
        EXPECT_EQ(q.FVanishingPoints[i].persLine1.movePoint, p.FVanishingPoints[i].persLine1.movePoint);
        EXPECT_EQ(q.FVanishingPoints[i].persLine2.color, p.FVanishingPoints[i].persLine2.color);
    }
    EXPECT_EQ(q.FGridPoint.widthPoint, p.FGridPoint.widthPoint);
    EXPECT_FALSE(q.FGridPoint.floorVisible);
    EXPECT_EQ(q.FTmpGridPoint, q.FGridPoint);
    // A body that is one byte short and a kind above 3 are both refused.
    EXPECT_FALSE(q.readBody(body, sizeof body - 1, 3));
    EXPECT_FALSE(q.readBody(body, sizeof body, 4));
    const float nan = std::nanf("");
    // A single NaN among the stored floats is enough to refuse the whole body. memcpy writes it
    // because a byte buffer must not be accessed through a float pointer.
    std::memcpy(body + 136, &nan, 4);
    EXPECT_FALSE(q.readBody(body, sizeof body, 3));

    // copyAll takes the source's length for all three arrays.
    TPerspectiveData one = Make(1);
    one.copyAll(p);
    EXPECT_EQ(one.FVanishingPoints.size(), 3u);
    EXPECT_EQ(one.FTmpVanishings.size(), 3u);
    EXPECT_EQ(one.FViewVanishings.size(), 3u);
    TPerspectiveData copy(p);
    EXPECT_EQ(copy.uniqueID(), p.uniqueID());
    EXPECT_EQ(copy.FGridPoint, p.FGridPoint);
}

// The opacity replaces the top byte and leaves the colour: 128 is 0x80, so the floor goes from
// 0xFF67C764 to 0x8067C764, while the committed colours keep 0xFF.
TEST(PersModel, LineOpacityChangesOnlyTheWorkingColours)
{
    TPerspectiveData p = Make(2);
    p.setLineOpacityAll(128);
    EXPECT_EQ(p.FTmpEyeLevel.color, 0x80000000u);
    EXPECT_EQ(p.FTmpVanishings[1].persLine2.color, 0x80000000u);
    EXPECT_EQ(p.FTmpGridPoint.floorColor, 0x8067C764u);
    EXPECT_EQ(p.FEyeLevel.color, 0xFF000000u);
    EXPECT_EQ(p.FGridPoint.wall2Color, 0xFF75ADD1u);
}

// Presses on each named handle and checks the command and index that getEditCommand derives from
// it. The index is that of the vanishing point, or -1 for handles that belong to none.
TEST(PersHitTest, EveryControlPointGivesItsCommand)
{
    struct Case {
        int kind;
        const char* name;
        int32_t command, idx;
        TShiftState shift;
    };
    // Modifiers select other commands for the same handle: a double click on a rotation handle
    // gives 20 instead of 2, and Ctrl on floor corner 2 gives 23. Ctrl together with Shift on
    // corner 3 gives the plain 13 again.
    const Case cases[] = {
        {1, "eye", 1, -1, 0},          {1, "rot1", 2, -1, 0},           {1, "rot2", 3, -1, 0},
        {1, "rot1", 20, -1, ssDouble}, {1, "vp0", 4, 0, 0},             {2, "vp1", 4, 1, 0},
        {1, "floor1", 11, -1, 0},      {1, "floor4", 14, -1, 0},        {2, "floor2", 23, -1, ssCtrl},
        {2, "floor3", 13, -1, ssCtrl | ssShift},                         {1, "height1", 15, -1, 0},
        {2, "height2", 16, -1, 0},     {1, "width", 17, -1, 0},         {2, "horizon", 18, -1, 0},
        {2, "ground", 19, -1, 0},      {3, "l1", 5, 2, 0},              {3, "l1r1", 6, 2, 0},
        {3, "l2r2", 10, 2, 0},
    };
    for (const Case& c : cases) {
        TPerspectiveData p = Make(c.kind);
        // The change goes into the committed grid before the view is filled, so it survives the
        // second fill inside Hover.
        if (std::string(c.name) == "height2")
            p.FGridPoint.heightPoint2.pos.x += 60;  // apart from height point 1
        p.fillViewPositions(false, Id);
        p.calcRelativeControlPoint();
        const SPersGridData& v = p.FViewGridPoint;
        const std::string n = c.name;
        // A copy this time, taken after the handles were calculated, so Hover can recalculate them
        // without disturbing the target.
        sFPos at{};
        if (n == "eye") at = p.FViewEyeLevel.movePoint.pos;
        if (n == "rot1") at = p.FViewEyeLevel.rotPoint1.pos;
        if (n == "rot2") at = p.FViewEyeLevel.rotPoint2.pos;
        if (n == "vp0") at = p.FViewVanishings[0].vanishingPoint.pos;
        if (n == "vp1") at = p.FViewVanishings[1].vanishingPoint.pos;
        if (n == "floor1") at = v.floorPoint1.pos;
        if (n == "floor2") at = v.floorPoint2.pos;
        if (n == "floor3") at = v.floorPoint3.pos;
        if (n == "floor4") at = v.floorPoint4.pos;
        if (n == "height1") at = v.heightPoint1.pos;
        if (n == "height2") at = v.heightPoint2.pos;
        if (n == "width") at = v.widthPoint.pos;
        if (n == "horizon") at = v.horizonLevel.pos;
        if (n == "ground") at = v.groundLevel.pos;
        if (n == "l1") at = p.FViewVanishings[2].persLine1.movePoint.pos;
        if (n == "l1r1") at = p.FViewVanishings[2].persLine1.rotPoint1.pos;
        if (n == "l2r2") at = p.FViewVanishings[2].persLine2.rotPoint2.pos;
        Hover(p, at);
        // Neither value is a valid answer, so a call that left an output unwritten would fail the
        // checks.
        int32_t idx = 99, cmd = 99;
        p.getEditCommand(idx, cmd, c.shift);
        EXPECT_EQ(cmd, c.command) << n;
        EXPECT_EQ(idx, c.idx) << n;
    }
}

TEST(PersHitTest, NearestWinsAndHiddenHorizonCannotBeHit)
{
    TPerspectiveData p = Make(1);
    p.fillViewPositions(false, Id);
    const sPos far{5, 5};
    EXPECT_FALSE(p.isInsideControlPoints(&far));
    // A vanishing point one pixel nearer than the eye point wins over it.
    p.FViewEyeLevel.movePoint.pos = {600, 80};
    // With the press at x = 603 the eye point is 3 pixels away and the vanishing point 2. Moving
    // the latter to 606 below makes both distances 3, the tie that the order of the list decides.
    p.FViewVanishings[0].vanishingPoint.pos = {605, 80};
    const sPos at{603, 80};
    ASSERT_TRUE(p.isInsideControlPoints(&at));
    EXPECT_TRUE(p.FViewVanishings[0].vanishingPoint.isActive);
    EXPECT_FALSE(p.FViewEyeLevel.movePoint.isActive);
    EXPECT_TRUE(p.FVanishingPoints[0].vanishingPoint.isActive);  // mirrored into the committed copy
    // Exactly between the two: the one listed first (the eye point) stays.
    p.FViewVanishings[0].vanishingPoint.pos = {606, 80};
    ASSERT_TRUE(p.isInsideControlPoints(&at));
    EXPECT_TRUE(p.FViewEyeLevel.movePoint.isActive);
    EXPECT_FALSE(p.FViewVanishings[0].vanishingPoint.isActive);

    TPerspectiveData h = Make(2);
    h.setActiveStatusAll(false);
    h.FEyeLevel.visible = false;
    // Carries the hidden flag into the view copy, which is what the hit test looks at.
    h.initViewData(false);
    h.fillViewPositions(false, Id);
    const sPos eye{500, 400};
    // Another handle may lie within reach of this spot, so a hit as such is allowed; only the eye
    // point must not become active.
    EXPECT_FALSE(h.isInsideControlPoints(&eye) && h.FViewEyeLevel.movePoint.isActive);
    EXPECT_FALSE(h.FViewEyeLevel.movePoint.isActive);
    h.calcRelativeControlPoint();
    // The horizon level handle stays usable while the horizon itself is hidden.
    const sFPos hl = h.FViewGridPoint.horizonLevel.pos;
    const sPos hp{int32_t(hl.x), int32_t(hl.y)};
    EXPECT_TRUE(h.isInsideControlPoints(&hp));
    EXPECT_TRUE(h.FViewGridPoint.horizonLevel.isActive);
}

// ---- edit rules ----

TEST(PersEdit, ShiftTurnsTheHorizonInFifteenDegreeSteps)
{
    // 22 and 23 degrees lie on either side of 22.5, the halfway mark between the steps at 15 and
    // 30.
    for (auto [deg, expect] : {std::pair{22.0, 15.0}, std::pair{23.0, 30.0}}) {
        TPerspectiveData p = Make(2);
        Hover(p, p.FViewEyeLevel.rotPoint1.pos);
        const sFPos E = p.FEyeLevel.movePoint.pos, S = p.FEyeLevel.rotPoint1.pos;
        const sFPos T{float(E.x + 100 * std::cos(deg * kDeg)), float(E.y + 100 * std::sin(deg * kDeg))};
        // getCorrectpos takes the movement since the press, not a target, and returns the
        // corrected absolute position. Hence T - S goes in, and r is measured from the eye point
        // E.
        const sFPos r = p.getCorrectpos({T.x - S.x, T.y - S.y}, -1, pecEyeRot1, ssShift);
        EXPECT_NEAR(std::atan2(r.y - E.y, r.x - E.x), expect * kDeg, 1e-5);
        p.movePoint(r, -1, pecEyeRot1);
        EXPECT_NEAR(p.FTmpEyeLevel.angle, expect * kDeg, 1e-5);
        // The floor turned with the horizon; the committed copy still holds the start.
        EXPECT_EQ(p.FGridPoint.floorPoint1.pos.x, 500.0f);
        sFPos f1 = p.FTmpGridPoint.floorPoint1.pos;
        // Turning the working corner back by the snapped angle must land on the committed corner,
        // which proves that the floor turned about the eye point by exactly that angle.
        RotatePoint(f1, E, -float(expect * kDeg));
        ExpectNear(f1, p.FGridPoint.floorPoint1.pos, 0.05f);
        p.completeMovePoint();
        EXPECT_NEAR(p.FEyeLevel.angle, expect * kDeg, 1e-5);
    }
}

TEST(PersEdit, ShiftMovesTheEyePointAlongOneAxis)
{
    struct Case {
        sFSize move;
        sFPos expectOffset;
    };
    // The axis with the larger movement wins and the other is dropped. The sizes are compared
    // without their signs, so {-4, 3} keeps -4.
    for (const Case& c : {Case{{10, 11}, {0, 11}}, Case{{11, 10}, {11, 0}}, Case{{-4, 3}, {-4, 0}}}) {
        TPerspectiveData p = Make(1);
        Hover(p, p.FViewEyeLevel.movePoint.pos);
        const sFPos r = p.getCorrectpos(c.move, -1, pecEyePoint, ssShift);
        ExpectNear(r, {600 + c.expectOffset.x, 80 + c.expectOffset.y}, 1e-3f);
        p.movePoint(r, -1, pecEyePoint);
        // Everything but the handles follows the eye point.
        ExpectNear(p.FTmpVanishings[0].vanishingPoint.pos, {500 + c.expectOffset.x, 80 + c.expectOffset.y}, 1e-3f);
        // The grid shifts by the same offset, so the shape of the perspective is unchanged.
        ExpectNear(p.FTmpGridPoint.widthPoint.pos,
                   {p.FGridPoint.widthPoint.pos.x + c.expectOffset.x, p.FGridPoint.widthPoint.pos.y + c.expectOffset.y}, 1e-3f);
        EXPECT_EQ(p.FViewEyeLevel.movePoint.pos, p.FTmpEyeLevel.movePoint.pos);
    }
}

TEST(PersEdit, SideVanishingPointsStayOnTheHorizon)
{
    TPerspectiveData p = Make(2);
    Hover(p, p.FViewVanishings[0].vanishingPoint.pos);
    // The movement is projected onto the level horizon: {0, 50} is perpendicular to it and leaves
    // the point where it was, while {-30, 50} keeps only its -30. Both calls measure from the same
    // press, since correcting a position applies nothing.
    const sFPos r = p.getCorrectpos({0, 50}, 0, pecVanishing, 0);
    EXPECT_EQ(r, (sFPos{200, 400}));
    const sFPos r2 = p.getCorrectpos({-30, 50}, 0, pecVanishing, 0);
    ExpectNear(r2, {170, 400}, 1e-3f);
    p.movePoint(r2, 0, pecVanishing);
    // The floor was re-solved towards the new point and line 1 aims at corner 1 again.
    EXPECT_NEAR(PointAngle(p.FTmpVanishings[0].vanishingPoint.pos, p.FTmpGridPoint.floorPoint1.pos),
                p.FTmpVanishings[0].persLine1.angle, 1e-5);
    EXPECT_NE(p.FTmpGridPoint.floorPoint3.pos, p.FGridPoint.floorPoint3.pos);
}

TEST(PersEdit, VanishingPointMoveThatBreaksTheFloorIsRefused)
{
    TPerspectiveData p = Make(2);
    Hover(p, p.FViewVanishings[0].vanishingPoint.pos);
    // 200 + 750 = 950 lies beyond the other point at 800, where the floor can no longer be solved.
    // movePoint then leaves the working state equal to the committed one instead of keeping a
    // half-finished change.
    const sFPos r = p.getCorrectpos({750, 0}, 0, pecVanishing, 0);  // past the right vanishing point
    p.movePoint(r, 0, pecVanishing);
    EXPECT_EQ(p.FTmpVanishings, p.FVanishingPoints);
    EXPECT_EQ(p.FTmpGridPoint, p.FGridPoint);
}

// Corner 1 follows the pointer in both modes. Without Ctrl the vanishing points slide along the
// horizon to suit the new floor; with Ctrl they stay put and the other corners have to adapt.
TEST(PersEdit, FloorCornerDragMovesVanishingPointsOnlyWithoutCtrl)
{
    for (bool ctrl : {false, true}) {
        TPerspectiveData p = Make(2);
        Hover(p, p.FViewGridPoint.floorPoint1.pos);
        int32_t idx, cmd;
        p.getEditCommand(idx, cmd, ctrl ? ssCtrl : 0);
        ASSERT_EQ(cmd, ctrl ? 22 : 11);
        sFPos f[4];
        // A corner drag can affect the whole floor, so all four corrected corners are returned and
        // then applied together by movePointFloor.
        p.getCorrectposFLoor(&f[0], &f[1], &f[2], &f[3], {40, 30}, cmd, ctrl ? ssCtrl : 0);
        EXPECT_EQ(f[0], (sFPos{p.FGridPoint.floorPoint1.pos.x + 40, p.FGridPoint.floorPoint1.pos.y + 30}));
        p.movePointFloor(f[0], f[1], f[2], f[3], cmd);
        const sFPos v0 = p.FTmpVanishings[0].vanishingPoint.pos, v1 = p.FTmpVanishings[1].vanishingPoint.pos;
        if (ctrl) {
            EXPECT_EQ(v0, p.FVanishingPoints[0].vanishingPoint.pos);
            EXPECT_EQ(v1, p.FVanishingPoints[1].vanishingPoint.pos);
        } else {
            EXPECT_NE(v0.x, 200.0f);
            EXPECT_NE(v1.x, 800.0f);
            // The x values may change, but y stays at 400 because the points must not leave the
            // horizon.
            EXPECT_NEAR(v0.y, 400.0f, 1e-3);
            EXPECT_NEAR(v1.y, 400.0f, 1e-3);
        }
        // The guide lines of both points aim at corner 1 and corner 4.
        for (int i = 0; i < 2; ++i) {
            const SVanishingPoint& v = p.FTmpVanishings[size_t(i)];
            EXPECT_NEAR(v.persLine1.angle, PointAngle(v.vanishingPoint.pos, p.FTmpGridPoint.floorPoint1.pos), 1e-5);
            EXPECT_NEAR(v.persLine2.angle, PointAngle(v.vanishingPoint.pos, p.FTmpGridPoint.floorPoint4.pos), 1e-5);
        }
    }
}

TEST(PersEdit, OnePointFarCornerStaysBelowTheHorizon)
{
    TPerspectiveData p = Make(1);
    Hover(p, p.FViewGridPoint.floorPoint3.pos);
    sFPos f[4];
    // Corner 3 starts at y = 240, so the full movement would take it to -160, above the horizon at
    // 80. It is held one pixel below the horizon, at 81.
    p.getCorrectposFLoor(&f[0], &f[1], &f[2], &f[3], {0, -400}, 13, 0);
    EXPECT_NEAR(f[2].y, 81.0f, 1e-3);
    // Alt slides the corner along the nearer of its edges.
    p.getCorrectposFLoor(&f[0], &f[1], &f[2], &f[3], {30, 1}, 13, ssAlt);
    EXPECT_NEAR(f[2].y, 240.0f, 1e-3);
}

TEST(PersEdit, HorizonAngleOnlyFromItsTwoCommands)
{
    TPerspectiveData p = Make(3);
    p.prepareMovePoint();
    // Commands that do not set the horizon angle must pass through without touching the working
    // state, even though an angle is supplied.
    for (int32_t cmd : {0, 19, 1, 22}) {
        p.rotEyeLevel(0.3f, cmd);
        EXPECT_EQ(p.FTmpEyeLevel, p.FEyeLevel);
        EXPECT_EQ(p.FTmpGridPoint, p.FGridPoint);
    }
    p.rotEyeLevel(0.3f, pecEyeAngle);
    EXPECT_EQ(p.FTmpEyeLevel.angle, 0.3f);
    // The guide lines turn with the horizon, so each angle grows by the same 0.3 radians.
    EXPECT_NEAR(p.FTmpVanishings[2].persLine1.angle, p.FVanishingPoints[2].persLine1.angle + 0.3f, 1e-6);
    // Commits the turn first, so that levelling starts from a tilted ruler and has to rotate the
    // points back to their original places.
    p.completeMovePoint();
    p.prepareMovePoint();
    p.initEyeLevelAngle();
    EXPECT_EQ(p.FTmpEyeLevel.angle, 0.0f);
    ExpectNear(p.FTmpVanishings[0].vanishingPoint.pos, {200, 400}, 0.01f);
}

TEST(PersEdit, CommandsWithoutARuleAndBadIndexesChangeNothing)
{
    TPerspectiveData p = Make(2);
    p.prepareMovePoint();
    // With no rule for the command, or with index 7 on a ruler of two vanishing points, the result
    // is the point {0, 0}. It is no usable position, and movePoint likewise ignores such an index
    // or command.
    EXPECT_EQ(p.getCorrectpos({5, 5}, -1, 0, 0), (sFPos{0, 0}));
    EXPECT_EQ(p.getCorrectpos({5, 5}, 7, pecVanishing, 0), (sFPos{0, 0}));
    p.movePoint({1, 1}, 7, pecVanishing);
    p.movePoint({1, 1}, -1, pecNone);
    EXPECT_EQ(p.FTmpVanishings, p.FVanishingPoints);
    EXPECT_EQ(p.FTmpGridPoint, p.FGridPoint);
}

TEST(PersEdit, HeightAndWidthPointsStayInsideTheirLimits)
{
    TPerspectiveData p = Make(2);
    Hover(p, p.FViewGridPoint.widthPoint.pos);
    // Far past the floor: held just short of the nearer far edge.
    const sFPos w = p.getCorrectpos({0, -2000}, -1, pecWidth, 0);
    EXPECT_GT(w.y, 400.0f);
    EXPECT_LT(w.y, p.FGridPoint.floorPoint1.pos.y);
    EXPECT_NEAR(w.x, 500.0f, 1e-2);
    // Below corner 1: set just above it.
    const sFPos w2 = p.getCorrectpos({0, 500}, -1, pecWidth, 0);
    // The width point must stay strictly inside the floor, so a drag below corner 1 stops 0.1
    // above it rather than on it.
    EXPECT_NEAR(w2.y, p.FGridPoint.floorPoint1.pos.y - 0.1f, 1e-2);

    Hover(p, p.FViewGridPoint.heightPoint1.pos);
    const sFPos h = p.getCorrectpos({2000, 0}, -1, pecHeight1, 0);
    // Sideways the height point can go no further than the near corner on that side, here corner
    // 2.
    EXPECT_NEAR(h.x, p.FGridPoint.floorPoint2.pos.x, 1e-2);
    p.movePoint(h, -1, pecHeight1);
    EXPECT_EQ(p.FTmpGridPoint.heightPoint1.pos, h);
}

}  // namespace

namespace {

TEST(PersEdit, GuideLineHandlesAndTheirRotationHandles)
{
    // Line handle: the line turns to run through it.
    TPerspectiveData p = Make(1);
    Hover(p, p.FViewVanishings[0].persLine1.movePoint.pos);
    const sFPos h = p.getCorrectpos({-20, 5}, 0, pecLine1Handle, 0);
    p.movePoint(h, 0, pecLine1Handle);
    EXPECT_EQ(p.FTmpVanishings[0].persLine1.movePoint.pos, h);
    // The angle is measured from the vanishing point at (500, 80), which stays fixed while the
    // line swings.
    EXPECT_FLOAT_EQ(p.FTmpVanishings[0].persLine1.angle, PointAngle({500, 80}, h));

    // A rotation handle of a side vanishing point (replayed: only the third point shows them)
    // slides the point along the horizon.
    TPerspectiveData two = Make(2);
    // There is no Hover here, because these handles cannot be pressed on a side point. Preparing
    // the working state is enough to replay the command.
    two.prepareMovePoint();
    const sFPos r = two.getCorrectpos({0, 25}, 0, pecLine1Rot1, 0);
    two.movePoint(r, 0, pecLine1Rot1);
    const SVanishingPoint& v = two.FTmpVanishings[0];
    EXPECT_NEAR(v.vanishingPoint.pos.y, 400.0f, 1e-3);
    EXPECT_NE(v.vanishingPoint.pos.x, 200.0f);
    // The line handle keeps its place, so the line has to be aimed at it again from the new
    // vanishing point.
    EXPECT_NEAR(v.persLine1.angle, PointAngle(v.vanishingPoint.pos, v.persLine1.movePoint.pos), 1e-5);

    // The third point slides along its other line.
    TPerspectiveData three = Make(3);
    Hover(three, three.FViewVanishings[2].persLine2.rotPoint2.pos);
    int32_t idx, cmd;
    three.getEditCommand(idx, cmd, 0);
    ASSERT_EQ(cmd, pecLine2Rot2);
    three.movePoint(three.getCorrectpos({15, 0}, idx, cmd, 0), idx, cmd);
    const SVanishingPoint& w = three.FTmpVanishings[2];
    const sFPos m = w.persLine1.movePoint.pos;
    EXPECT_NEAR(PointAngle(w.vanishingPoint.pos, m), PointAngle(three.FVanishingPoints[2].vanishingPoint.pos, m), 1e-4);
    EXPECT_NE(w.vanishingPoint.pos, three.FVanishingPoints[2].vanishingPoint.pos);
}

TEST(PersEdit, HeightPointWithCtrlKeepsItsHeight)
{
    TPerspectiveData p = Make(1);
    Hover(p, p.FViewGridPoint.heightPoint1.pos);
    const sFPos s = p.FGridPoint.heightPoint1.pos;
    const sFPos free = p.getCorrectpos({30, -40}, -1, pecHeight1, 0);
    EXPECT_NEAR(free.y, s.y - 40, 1e-3);
    const sFPos locked = p.getCorrectpos({30, -40}, -1, pecHeight1, ssCtrl);
    EXPECT_NEAR(locked.y, s.y, 1e-3);
    // The start lies straight above corner 1 at about x = 328.5, so 30 to the right is still
    // between the near corners. The drag to the left below is already at its limit and goes
    // nowhere.
    EXPECT_NEAR(locked.x, s.x + 30, 1e-3);
    // Held between the near corners.
    const sFPos far = p.getCorrectpos({-400, 0}, -1, pecHeight1, 0);
    EXPECT_NEAR(far.x, p.FGridPoint.floorPoint1.pos.x, 1e-3);
}

TEST(PersEdit, HorizonAndGroundLevelHandles)
{
    TPerspectiveData p = Make(1);
    Hover(p, p.FViewGridPoint.horizonLevel.pos);
    // The handle moves only up and down: of {7, 20} the 7 is dropped, and the 20 lowers the
    // horizon from 80 to 100.
    const sFPos hl = p.getCorrectpos({7, 20}, -1, pecHorizonLevel, 0);
    EXPECT_NEAR(hl.x, 600.0f, 1e-3);  // on the vertical through the eye point
    p.movePoint(hl, -1, pecHorizonLevel);
    EXPECT_NEAR(p.FTmpEyeLevel.movePoint.pos.y, 100.0f, 1e-3);
    EXPECT_NEAR(p.FTmpVanishings[0].vanishingPoint.pos.y, 100.0f, 1e-3);
    EXPECT_EQ(p.FTmpGridPoint.floorPoint1.pos, p.FGridPoint.floorPoint1.pos);
    // The far corners keep their verticals and follow the lines to the lowered vanishing point.
    EXPECT_EQ(p.FTmpGridPoint.floorPoint3.pos.x, p.FGridPoint.floorPoint3.pos.x);
    // Corner 3 lies a quarter of the way from the vanishing point to corner 1. With the vanishing
    // point at 100 that gives 100 + 0.25 x (720 - 100) = 255, down from 240.
    EXPECT_GT(p.FTmpGridPoint.floorPoint3.pos.y, 240.0f);
    EXPECT_NEAR(PointAngle(p.FTmpVanishings[0].vanishingPoint.pos, p.FTmpGridPoint.floorPoint3.pos),
                PointAngle(p.FTmpVanishings[0].vanishingPoint.pos, p.FTmpGridPoint.floorPoint1.pos), 1e-4);

    TPerspectiveData two = Make(2);
    Hover(two, two.FViewGridPoint.groundLevel.pos);
    // Again only the vertical part counts: the 12 is dropped and the floor rises by 30, while the
    // vanishing points stay in place.
    const sFPos gl = two.getCorrectpos({12, -30}, -1, pecGroundLevel, 0);
    two.movePoint(gl, -1, pecGroundLevel);
    ExpectNear(two.FTmpGridPoint.floorPoint1.pos,
               {two.FGridPoint.floorPoint1.pos.x, two.FGridPoint.floorPoint1.pos.y - 30}, 1e-3f);
    EXPECT_EQ(two.FTmpVanishings[0].vanishingPoint.pos, two.FVanishingPoints[0].vanishingPoint.pos);
}

TEST(PersEdit, DoubleClickOnARotationHandleLevelsTheHorizon)
{
    TPerspectiveData p = Make(2);
    p.prepareMovePoint();
    p.rotEyeLevel(0.4f, pecEyeAngle);
    // The tilt has to be committed before the double click, so that the reset works on a ruler
    // that really stands at 0.4 radians.
    p.completeMovePoint();
    p.fillViewPositions(false, Id);
    p.calcRelativeControlPoint();
    Hover(p, p.FViewEyeLevel.rotPoint2.pos);
    int32_t idx, cmd;
    p.getEditCommand(idx, cmd, ssDouble);
    ASSERT_EQ(cmd, pecEyeAngleReset);
    // A double click brings no movement; the command alone levels the ruler, and the second
    // vanishing point returns to its place in the layout.
    p.movePoint(p.getCorrectpos({0, 0}, idx, cmd, ssDouble), idx, cmd);
    EXPECT_EQ(p.FTmpEyeLevel.angle, 0.0f);
    ExpectNear(p.FTmpVanishings[1].vanishingPoint.pos, {800, 400}, 0.01f);
}

}  // namespace
