/*
 * Exercises a transform frame from its handles down to the pixels it draws. The first tests drag
 * markers, enter numbers, turn and flip, and read back corners, pivot, scale and angle. The next
 * ones set the four corners directly and check how destination points map back to the source,
 * partly against a forward map solved separately. The drawing tests then hold previews cut into
 * pieces, and the banded apply, against pictures drawn in one pass. Most tests build their frame
 * with Frame and their layers from generated patterns. The worker pool's thread count is shared
 * between tests, so the test that changes it sets it to 0 afterwards.
 */
#include "aids/select_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/worker_pool.h"
#include "image/block_vch.h"
#include "image/block_vmtc.h"
#include "image/pixel_put.h"

namespace {

// Radians in one degree: multiplying by it turns degrees into radians, and dividing an angle by it
// gives degrees for the comparisons.
constexpr float kDeg = TSelectTransform::kPi / 180.0f;

// A transform of a rectangle of the given corners on a 1000 x 1000 paper.
std::unique_ptr<TSelectTransform> Frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    auto t = std::make_unique<TSelectTransform>(0);
    // The right and bottom values are edges, not last pixels: {0, 0, 200, 100} puts corner 2 at
    // (200, 100). The check is an EXPECT because a fatal ASSERT cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(t->setFirstParam({x0, y0, x1, y1}, transTargetLayer, {1000, 1000}));
    return t;
}

// One drag from the given marker's place by (dx, dy) in a few steps.
void Drag(TSelectTransform& t, TTransformMarker marker, eTransformType type, float dx, float dy,
          STransformKeys keys = {})
{
    // The start is read before anything moves, because the marker travels with the drag. The
    // marker is set by its code and not by a hit test, so a handle lying under the pivot can be
    // dragged as well.
    const sFPos start = t.getViewMarkerPoint(marker);
    t.setMarkerTypeNow(marker);
    t.setTransformType(type);
    t.dragStart(start);
    // Positions are absolute, measured from the fixed start and not from the previous step. For dx
    // = 20 the pointer passes 5, 10, 15 and 20, so a frame that added up the steps would end at 50
    // and fail.
    for (int s = 1; s <= 4; ++s) t.transform({start.x + dx * float(s) / 4.0f, start.y + dy * float(s) / 4.0f}, keys);
    t.dragEnd();
}

// The index may be a corner from 0 to 3, numbered clockwise from the top left in a fresh frame, or
// a marker code such as kMarkerPivot or kMarkerCentre.
void ExpectCorner(const TSelectTransform& t, int i, float x, float y, float tol = 1e-3f)
{
    EXPECT_NEAR(t.getViewMarkerPoint(i).x, x, tol) << "corner " << i;
    EXPECT_NEAR(t.getViewMarkerPoint(i).y, y, tol) << "corner " << i;
}

// The frame shown is the frame before its rotation, turned by the frame angle about the datum:
// checked here through the centres, which both sets keep as line crossings.
void ExpectTurnedCopy(const TSelectTransform& t)
{
    const auto& V = t.ViewMarkerPoints();
    const auto& T = t.TransformPoints();
    const float a = t.frameAngle();
    const sFPos c = V[kMarkerCentre];
    const sFPos tc = T[kMarkerCentre];
    for (int i = 0; i < 4; ++i) {
        // The offset from the unturned centre is rotated and then added to the shown centre. In a
        // frame of 200 x 100, corner 0 has the offset (-100, -50); a quarter turn makes it (50,
        // -100), which puts the corner at (150, -50).
        const float hx = T[size_t(i)].x - tc.x, hy = T[size_t(i)].y - tc.y;
        EXPECT_NEAR(V[size_t(i)].x, c.x + std::cos(a) * hx - std::sin(a) * hy, 2e-3f) << i;
        EXPECT_NEAR(V[size_t(i)].y, c.y + std::sin(a) * hx + std::cos(a) * hy, 2e-3f) << i;
    }
}

}  // namespace

TEST(SelectTransform, ScaleShownInPercentOfTheRoundedBounds)
{
    // The percentage comes from the rounded bounds. A right edge at 66.67 counts as 67, and 67 of
    // 200 is 33.5 percent, where the unrounded edge would give 33.335.
    struct Case {
        float right;
        float shown;
    } cases[] = {{150.0f, 75.0f}, {66.67f, 33.5f}, {400.0f, 200.0f}};
    for (const Case& c : cases) {
        auto t = Frame(0, 0, 200, 100);
        Drag(*t, kMarkerRight, TRANSFORM_SCALE, c.right - 200.0f, 0.0f);
        EXPECT_NEAR(t->scaleW(), c.shown, 1e-4f) << c.right;
        EXPECT_NEAR(t->scaleH(), 100.0f, 1e-4f);
        EXPECT_FALSE(t->isSimpleMove());
        EXPECT_TRUE(t->modifyOriginal());
    }
}

TEST(SelectTransform, RotationWrapsOnceIntoTheHalfTurn)
{
    auto t = Frame(0, 0, 100, 100);
    const sFPos pivot = t->getViewMarkerPoint(kMarkerPivot);
    t->setTransformType(TRANSFORM_ROTATE);
    // The pointer starts on the ray at 0 degrees and circles the pivot at radius 100 in steps of
    // 20 degrees. The last position, 200 degrees, lies past the half turn and is reported as 200 -
    // 360 = -160. The pivot is still at the centre, so the centre stays where it was.
    t->dragStart({pivot.x + 100.0f, pivot.y});
    for (int deg = 20; deg <= 200; deg += 20)
        t->transform({pivot.x + 100.0f * std::cos(float(deg) * kDeg), pivot.y + 100.0f * std::sin(float(deg) * kDeg)});
    t->dragEnd();
    EXPECT_NEAR(t->frameAngle() / kDeg, -160.0f, 1e-3f);
    ExpectCorner(*t, kMarkerCentre, 50.0f, 50.0f);
}

TEST(SelectTransform, ViewCoordinatesSnapWithinA256th)
{
    // A 256th is about 0.0039, so 0.003 and 0.002 are pulled to the whole coordinate from either
    // side, also for negative ones, while 0.005 is left as it is.
    struct Case {
        int32_t x0;
        float dx;
        float shown;
    } cases[] = {{10, 0.003f, 10.0f}, {10, -0.003f, 10.0f}, {-3, -0.002f, -3.0f}, {-3, 0.002f, -3.0f},
                 {10, 0.005f, 10.005f}};
    for (const Case& c : cases) {
        auto t = Frame(c.x0, 0, c.x0 + 40, 40);
        const sFPos in = t->getViewMarkerPoint(kMarkerCentre);
        // The pivot lies on the centre, so the pointer goes down 3 pixels away from it, beyond the
        // reach of 1; otherwise the hit test would take the pivot and not the inside of the frame.
        t->setMarkerTypeInPos({in.x + 3.0f, in.y + 3.0f}, 1.0f);
        ASSERT_EQ(t->markerTypeNow(), kMarkerInside);
        t->setTransformType(TRANSFORM_MOVE);
        t->dragStart({in.x + 3.0f, in.y + 3.0f});
        t->transform({in.x + 3.0f + c.dx, in.y + 3.0f});
        t->dragEnd();
        EXPECT_FLOAT_EQ(t->getViewMarkerPoint(0).x, c.shown) << c.x0 << " " << c.dx;
    }
}

TEST(SelectTransform, HitTestSquaresArePivotFirstThenCornersInOrder)
{
    auto t = Frame(100, 100, 104, 104);  // corners 4 pixels apart: several within reach
    // Corner 0 at (100, 100), corner 1 at (104, 100) and the top midpoint at (102, 100) all lie
    // within 2.5 of the pointer on both axes. The pivot at (102, 102) is 3 away and drops out, so
    // the order among the handles decides.
    t->setMarkerTypeInPos({102.0f, 99.0f}, 2.5f);
    EXPECT_EQ(t->markerTypeNow(), 0);  // corner 0 before corner 1 and the top edge
    t->setMarkerTypeInPos({102.0f, 102.0f}, 3.0f);
    EXPECT_EQ(t->markerTypeNow(), kMarkerPivot);
    auto big = Frame(0, 0, 100, 100);
    // The square around a marker is half open: from m - d, included, up to m + d, excluded. For
    // corner 0 and a reach of 10 that is -10 to just under 10, so x = 10 misses and x = -10 hits.
    big->setMarkerTypeInPos({10.0f, 5.0f}, 10.0f);  // x = m.x + d: not in the square
    EXPECT_EQ(big->markerTypeNow(), kMarkerInside);
    big->setMarkerTypeInPos({-10.0f, -10.0f}, 10.0f);  // left and top edges are in
    EXPECT_EQ(big->markerTypeNow(), 0);
    big->setMarkerTypeInPos({150.0f, 50.0f}, 10.0f);
    EXPECT_EQ(big->markerTypeNow(), kMarkerOutside);
    EXPECT_EQ(TSelectTransform::getSymmetricMarker(kMarkerPivot), kMarkerNone);
    EXPECT_EQ(TSelectTransform::getSymmetricMarker(kMarkerInside), kMarkerNone);
    EXPECT_EQ(TSelectTransform::getSymmetricMarker(5), 7);
}

TEST(SelectTransform, PivotDropsAttachToNearMarkersAndFollowThem)
{
    auto t = Frame(0, 0, 100, 100);
    // The pivot starts at (50, 50) and is dropped at (105, 5), 5 pixels from corner 1 on each
    // axis, so it lands on the corner itself.
    Drag(*t, kMarkerPivot, TRANSFORM_ANCHOR, 55.0f, -45.0f);  // onto corner 1 within 8 pixels
    ExpectCorner(*t, kMarkerPivot, 100.0f, 0.0f);
    Drag(*t, kMarkerTopRight, TRANSFORM_SCALE, 20.0f, -10.0f);
    ExpectCorner(*t, kMarkerPivot, 120.0f, -10.0f);  // it followed the corner
    // After the corner drag the frame spans 0 to 120 by -10 to 100, with its centre at (60, 45).
    // The pivot is let go at (62, 47), near enough to attach to the centre.
    Drag(*t, kMarkerPivot, TRANSFORM_ANCHOR, -60.0f + 2.0f, 60.0f - 3.0f);  // back near the centre
    ExpectCorner(*t, kMarkerPivot, t->getViewMarkerPoint(kMarkerCentre).x, t->getViewMarkerPoint(kMarkerCentre).y);
}

TEST(SelectTransform, HandleConstraints)
{
    struct Case {
        const char* what;
        TTransformMarker marker;
        float dx, dy;
        // The flags stand in the order shift, ctrl, alt.
        STransformKeys keys;
        float corners[4][2];
        eTransformType type;
    };
    // With shift, the pointer at (120, 50) is projected onto the diagonal through (0, 0) and (100,
    // 50): (120 x 2 + 50 x 1) / 5 = 58, which gives (116, 58). With alt, the corner's distance
    // from the pivot at (50, 25) doubles from (50, 25) to (100, 50), and the other corners double
    // theirs. Sliding along the top drops the dy of 3.
    const Case cases[] = {
        {"corner keeps the rectangle", 2, 10, 5, {}, {{0, 0}, {110, 0}, {110, 55}, {0, 55}}, TRANSFORM_SCALE},
        {"shift holds the diagonal", 2, 20, 0, {true, false, false}, {{0, 0}, {116, 0}, {116, 58}, {0, 58}},
         TRANSFORM_SCALE},
        {"alt zooms about the pivot", 2, 50, 25, {false, false, true}, {{-50, -25}, {150, -25}, {150, 75}, {-50, 75}},
         TRANSFORM_ZOOM},
        {"alt on an edge moves the opposite one back", kMarkerTop, 0, -10, {false, false, true},
         {{0, -10}, {100, -10}, {100, 60}, {0, 60}}, TRANSFORM_SCALE},
        {"shift ctrl slides along the top", 0, 8, 3, {true, true, false}, {{8, 0}, {100, 0}, {100, 50}, {0, 50}},
         TRANSFORM_SCALE},
        {"ctrl moves one corner", 2, 7, 9, {false, true, false}, {{0, 0}, {100, 0}, {107, 59}, {0, 50}},
         TRANSFORM_SCALE},
        {"ctrl shears by an edge", kMarkerBottom, 12, 4, {false, true, false}, {{0, 0}, {100, 0}, {112, 54}, {12, 54}},
         TRANSFORM_SCALE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = Frame(0, 0, 100, 50);
        Drag(*t, c.marker, TRANSFORM_SCALE, c.dx, c.dy, c.keys);
        for (int i = 0; i < 4; ++i) ExpectCorner(*t, i, c.corners[i][0], c.corners[i][1], 2e-3f);
        // The type is read back because a drag can change it: alt on a corner starts as a scale
        // and ends as a zoom.
        EXPECT_EQ(t->transformType(), c.type);
    }
}

TEST(SelectTransform, AltOnTheEdgeHoldingThePivotLeavesTheOppositeEdge)
{
    auto t = Frame(0, 0, 100, 50);
    // With the pivot at the centre, alt would move the bottom edge to 60, as in the constraint
    // table. Here the pivot sits on the dragged edge, so only the top edge moves and the bottom
    // stays at 50.
    Drag(*t, kMarkerPivot, TRANSFORM_ANCHOR, 0.0f, -25.0f);  // onto the top edge's midpoint
    ASSERT_FLOAT_EQ(t->getViewMarkerPoint(kMarkerPivot).y, 0.0f);
    // The pivot covers the midpoint, so the edge is taken by its marker code.
    const sFPos start = t->getViewMarkerPoint(kMarkerTop);
    t->setMarkerTypeNow(kMarkerTop);
    t->setTransformType(TRANSFORM_SCALE);
    t->dragStart(start);
    t->transform({start.x, start.y - 10.0f}, {false, false, true});
    t->dragEnd();
    ExpectCorner(*t, 0, 0.0f, -10.0f);
    ExpectCorner(*t, 3, 0.0f, 50.0f);
    ExpectCorner(*t, 2, 100.0f, 50.0f);
}

TEST(SelectTransform, PerspectiveCornerDragKeepsTheVanishingPoints)
{
    auto t = Frame(0, 0, 100, 100);
    // The left and right edges meet above, the top and the tilted bottom far to the left.
    t->setTransformPoints(std::vector<sFPos>{{30, 0}, {70, 0}, {100, 110}, {0, 100}}.data(), 4);
    // Finds where the line through markers a and b meets the line through c and d. The two lines
    // must not be parallel, which is why the frame above has no parallel sides.
    auto crossing = [](const TSelectTransform& s, int a, int b, int c, int d) {
        sFPos p{};
        EXPECT_TRUE(TSelectTransform::lineIntersection(s.getViewMarkerPoint(a), s.getViewMarkerPoint(b),
                                                       s.getViewMarkerPoint(c), s.getViewMarkerPoint(d), p));
        return p;
    };
    const sFPos vp1 = crossing(*t, 0, 1, 3, 2), vp2 = crossing(*t, 1, 2, 0, 3);
    Drag(*t, 2, TRANSFORM_SCALE, 6.0f, 4.0f);
    const sFPos n1 = crossing(*t, 0, 1, 3, 2), n2 = crossing(*t, 1, 2, 0, 3);
    // The top lies on y = 0 and the bottom rises by 1 in 10 towards the left, so they meet at
    // (-1000, 0). Rounding in the corners is magnified at that distance, so the tolerance grows
    // with the coordinate to about 0.11. The other crossing is near (51, -70) and gets a fixed
    // one.
    EXPECT_NEAR(n1.x, vp1.x, std::fabs(vp1.x) * 1e-4f + 1e-2f);
    EXPECT_NEAR(n1.y, vp1.y, std::fabs(vp1.y) * 1e-4f + 1e-2f);
    EXPECT_NEAR(n2.x, vp2.x, 1e-2f);
    EXPECT_NEAR(n2.y, vp2.y, 1e-2f);
}

TEST(SelectTransform, DragsOfThePivotCentreOrOutsideThroughTheHandlesChangeNothing)
{
    auto t = Frame(0, 0, 100, 50);
    const auto before = t->ViewMarkerPoints();
    // Pivot and centre share the point (50, 25), and the hit test tries the pivot first, so the
    // scale drag below holds the pivot marker. The corners must then stay exactly equal, hence the
    // tolerance of 0.
    t->setMarkerTypeInPos(t->getViewMarkerPoint(kMarkerPivot), 2.0f);
    t->setTransformType(TRANSFORM_SCALE);
    t->dragStart({50, 25});
    t->transform({70, 45});
    t->dragEnd();
    for (int i = 0; i < 4; ++i) ExpectCorner(*t, i, before[size_t(i)].x, before[size_t(i)].y, 0.0f);
    // The same position again changes nothing but the modified flag.
    auto u = Frame(0, 0, 100, 50);
    u->setTransformType(TRANSFORM_MOVE);
    u->setMarkerTypeInPos({30, 30}, 2.0f);
    u->dragStart({30, 30});
    u->transform({30, 30});
    EXPECT_TRUE(u->modifyOriginal());
    ExpectCorner(*u, 0, 0.0f, 0.0f, 0.0f);
}

TEST(SelectTransform, QuarterTurnsAddExactlyTheirTurn)
{
    auto t = Frame(0, 0, 200, 100);
    t->rotate90();
    EXPECT_FLOAT_EQ(t->frameAngle(), TSelectTransform::kHalfPi);
    ExpectCorner(*t, 0, 150.0f, -50.0f);
    t->rotate90();
    // The half turn may be reported as plus or minus pi, so only its size is compared. The third
    // turn reaches 270 degrees, which is shown as -90.
    EXPECT_FLOAT_EQ(std::fabs(t->frameAngle()), TSelectTransform::kPi);
    t->rotate90();
    EXPECT_NEAR(t->frameAngle(), -TSelectTransform::kHalfPi, 1e-6f);
    t->rotate90();
    EXPECT_NEAR(t->frameAngle(), 0.0f, 1e-5f);
    ExpectCorner(*t, 0, 0.0f, 0.0f);
    ExpectCorner(*t, 2, 200.0f, 100.0f);
    // A turn, then a move: the frame moves as it is shown, not turned once more.
    t->rotate270();
    ExpectTurnedCopy(*t);
    const sFPos c = t->getViewMarkerPoint(kMarkerCentre);
    t->setMarkerTypeInPos({c.x + 10.0f, c.y + 10.0f}, 1.0f);
    t->setTransformType(TRANSFORM_MOVE);
    t->dragStart({c.x + 10.0f, c.y + 10.0f});
    t->transform({c.x + 15.0f, c.y + 10.0f});
    t->dragEnd();
    // The turn by -90 degrees takes corner 0 from the offset (-100, -50) to (-50, 100), which is
    // (50, 150) on the paper; the move then adds 5 to x.
    ExpectCorner(*t, 0, 50.0f + 5.0f, 150.0f);
    ExpectTurnedCopy(*t);
}

TEST(SelectTransform, NudgeCarriesTheUnturnedFrame)
{
    auto t = Frame(0, 0, 100, 60);
    ASSERT_TRUE(t->changeTransformParam(TRANSFORM_ROTATE, 0, 0, 30.0f * kDeg));
    const sFPos c0 = t->getViewMarkerPoint(0);
    // The offset has to reach both point sets, the shown frame and the one before its rotation. If
    // only the shown one moved, the next turn would start from the old centre at (50, 30) and undo
    // the nudge.
    t->setTransformOfs({7, -3});
    t->dragEnd();
    ExpectCorner(*t, 0, c0.x + 7.0f, c0.y - 3.0f);
    ExpectTurnedCopy(*t);
    EXPECT_NEAR(t->frameAngle(), 30.0f * kDeg, 1e-6f);
    // A further turn turns the frame where it is now.
    ASSERT_TRUE(t->changeTransformParam(TRANSFORM_ROTATE, 0, 0, 60.0f * kDeg));
    ExpectCorner(*t, kMarkerCentre, 50.0f + 7.0f, 30.0f - 3.0f);
    ExpectTurnedCopy(*t);
    EXPECT_NEAR(t->frameAngle(), 60.0f * kDeg, 1e-6f);
}

TEST(SelectTransform, NumericEntryRefusesWhatCannotBeApplied)
{
    auto t = Frame(0, 0, 100, 60);
    const auto before = t->ViewMarkerPoints();
    // A refused entry must leave the frame exactly as it was and the modified flag unset. The
    // cases are a width of zero, values that are not finite, a shear of 90 degrees, whose tangent
    // has no bound, and finite numbers far too large for a frame.
    EXPECT_FALSE(t->changeTransformParam(TRANSFORM_SCALE, 0.0f, 100.0f, 0));
    EXPECT_FALSE(t->changeTransformParam(TRANSFORM_SCALE, NAN, 100.0f, 0));
    EXPECT_FALSE(t->changeTransformParam(TRANSFORM_ROTATE, 0, 0, INFINITY));
    EXPECT_FALSE(t->changeTransformParam(TRANSFORM_DISTORTION, 90.0f * kDeg, 0, 0));
    EXPECT_FALSE(t->changeTransformParam(TRANSFORM_ANCHOR, 1e30f, 0, 0));
    EXPECT_FALSE(t->changeTransformParam(TRANSFORM_SCALE, 1e9f, 100.0f, 0));
    EXPECT_EQ(t->ViewMarkerPoints(), before);
    EXPECT_FALSE(t->modifyOriginal());
    // Scaling works about the pivot at (50, 30): half the width, 50, becomes 25 and half the
    // height, 30, becomes 60, so the frame runs from (25, -30) to (75, 90).
    ASSERT_TRUE(t->changeTransformParam(TRANSFORM_SCALE, 50.0f, 200.0f, 0));
    ExpectCorner(*t, 0, 25.0f, -30.0f);
    ExpectCorner(*t, 2, 75.0f, 90.0f);
    EXPECT_FLOAT_EQ(t->scaleW(), 50.0f);
}

TEST(SelectTransform, NumericShearIsAppliedAndKept)
{
    auto t = Frame(0, 0, 100, 60);
    const float h = std::atan(0.5f);
    ASSERT_TRUE(t->changeTransformParam(TRANSFORM_DISTORTION, h, 0.0f, 0));
    EXPECT_FLOAT_EQ(t->distortionH(), h);
    // The sides lean by the angle: the top moves right by half of 60 x 0.5, the bottom left.
    ExpectCorner(*t, 0, 15.0f, 0.0f);
    ExpectCorner(*t, 3, -15.0f, 60.0f);
    EXPECT_FALSE(t->isSimpleMove());
    // The entered shear replaces the previous one. If it were added, corner 0 would move on to 30;
    // for the same reason entering 0 brings the rectangle back.
    ASSERT_TRUE(t->changeTransformParam(TRANSFORM_DISTORTION, h, 0.0f, 0));  // the same angle again
    ExpectCorner(*t, 0, 15.0f, 0.0f);
    ASSERT_TRUE(t->changeTransformParam(TRANSFORM_DISTORTION, 0.0f, 0.0f, 0));
    ExpectCorner(*t, 0, 0.0f, 0.0f);
    ExpectCorner(*t, 2, 100.0f, 60.0f);
}

TEST(SelectTransform, FlipsPerspectiveAndUpdateRectangles)
{
    auto t = Frame(0, 0, 100, 50);
    t->flipHorizontal();
    ExpectCorner(*t, 0, 100.0f, 0.0f);
    ExpectCorner(*t, kMarkerPivot, 50.0f, 25.0f);
    // A ratio above 100 is cut to 100, while values within the range are kept.
    t->SetPerspective(150);
    EXPECT_EQ(t->Perspective(), 100);
    t->SetPerspective(40);
    EXPECT_EQ(t->Perspective(), 40);
    // Partly covered pixels belong to the update rectangle.
    auto u = Frame(10, 10, 20, 20);
    const sFPos corners[4] = {{10.4f, 10.6f}, {30.5f, 10.2f}, {30.5f, 25.5f}, {10.4f, 25.5f}};
    u->setTransformPoints(corners, 4);
    sRect r;
    u->getAllUpdateRect(r);
    // The bounds are rounded outwards: the smallest coordinates 10.4 and 10.2 go down to 10, the
    // largest 30.5 and 25.5 go up to 31 and 26.
    EXPECT_EQ(r, (sRect{10, 10, 31, 26}));
    u->calcTransformRect(r);
    EXPECT_EQ(r, (sRect{10, 10, 31, 26}));
}

// ---------------------------------------------------------------- mapping

namespace {

// The projective map of the unit square onto a quad, forward, in closed form.
struct SForward {
    double a, b, c, d, e, f, g, h;
    // The corners belong to (0,0), (1,0), (1,1) and (0,1) in that order. For a parallelogram sx
    // and sy are 0, so g and h vanish and the map becomes affine. The divisor den is 0 when
    // corners 1, 2 and 3 lie on one line, so such a quad must not be passed. The work is done in
    // doubles so that its own rounding stays far below the tolerances of the test.
    explicit SForward(const sFPos q[4])
    {
        const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y, x2 = q[2].x, y2 = q[2].y, x3 = q[3].x,
                     y3 = q[3].y;
        const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double den = dx1 * dy2 - dx2 * dy1;
        g = (sx * dy2 - dx2 * sy) / den;
        h = (dx1 * sy - sx * dy1) / den;
        a = x1 - x0 + g * x1;
        b = x3 - x0 + h * x3;
        c = x0;
        d = y1 - y0 + g * y1;
        e = y3 - y0 + h * y3;
        f = y0;
    }
    sFPos at(double u, double v) const
    {
        const double w = g * u + h * v + 1.0;
        return {float((a * u + b * v + c) / w), float((d * u + e * v + f) / w)};
    }
};

std::unique_ptr<CBlockVMTC> Layer(int32_t w, int32_t h, uint32_t (*px)(int32_t, int32_t))
{
    auto img = std::make_unique<CBlockVMTC>(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) img->setPixel(x, y, px(x, y));
    return img;
}

// Alpha is always opaque, so a drawn pixel can be told from a transparent background. The sum
// binds before the shift and spills from green into red, but at the sizes used here it stays below
// the alpha byte. A step to the right adds 37 to the sum, so a picture moved by one pixel does not
// match.
uint32_t Pattern(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x * 37 + y * 11) << 8 | uint32_t(x ^ y); }

}  // namespace

TEST(SelectTransform, HomographyAgreesWithAnIndependentSolver)
{
    const sFPos quads[][4] = {
        {{30, 5}, {90, 12}, {110, 95}, {5, 80}},
        {{0, 0}, {200, 40}, {200, 60}, {0, 100}},
        {{-40, 10}, {60, -20}, {150, 130}, {-10, 90}},
    };
    for (const auto& q : quads) {
        auto t = Frame(0, 0, 100, 100);
        t->setTransformPoints(q, 4);
        ASSERT_TRUE(t->transformPointsIsConvex());
        const SForward fwd(q);
        for (float u = 0.05f; u < 1.0f; u += 0.15f) {
            for (float v = 0.05f; v < 1.0f; v += 0.15f) {
                // The forward map takes (u, v) to a place in the quad, and mapPoint has to lead
                // from there back to the source. On a source of 100 x 100, u = 0.05 must come back
                // as x = 5.
                const sFPos d = fwd.at(u, v);
                const sFPos s = t->mapPoint(0, d.x, d.y);
                EXPECT_NEAR(s.x, u * 100.0f, 1e-2f);
                EXPECT_NEAR(s.y, v * 100.0f, 1e-2f);
                // Relative to the frame: 1e-4.
                EXPECT_LT(std::hypot(s.x - u * 100.0f, s.y - v * 100.0f) / 100.0f, 1e-4f);
            }
        }
    }
}

TEST(SelectTransform, UnmovedFrameAndWholePixelMovesAreExact)
{
    // Equality is exact on purpose, and it is asked for points outside the frame as well: an
    // untouched frame must not shift a position by even one rounding step, whatever the blend of
    // the two maps.
    for (uint16_t ratio : {uint16_t(100), uint16_t(0), uint16_t(50)}) {
        auto t = Frame(3, 2, 40, 33);
        t->SetPerspective(ratio);
        for (float y = 0; y <= 40; y += 1)
            for (float x = 0; x <= 50; x += 1) {
                const sFPos p = t->mapPoint(0, x, y);
                ASSERT_EQ(p.x, x);
                ASSERT_EQ(p.y, y);
            }
    }
    const auto layer = Layer(37, 31, Pattern);
    // The offset is added to a paper position to reach the layer, so paper (3, 2) is layer pixel
    // (0, 0).
    const STransformLayerSrc src{layer.get(), {-3, -2}, 255, 1};
    for (const sPos move : {sPos{0, 0}, sPos{5, -2}, sPos{-7, 9}}) {
        auto t = Frame(3, 2, 40, 33);
        const sFPos c[4] = {{3.0f + move.x, 2.0f + move.y}, {40.0f + move.x, 2.0f + move.y},
                            {40.0f + move.x, 33.0f + move.y}, {3.0f + move.x, 33.0f + move.y}};
        t->setTransformPoints(c, 4);
        TMTC out(60, 60);
        out.fillAll(0x00FFFFFFu);
        ASSERT_TRUE(t->CopyTransformImage(out, {0, 0, 60, 60}, -10, -10, src));
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < 60; ++x) {
                // Output pixel (0, 0) is paper (-10, -10), so going back to the layer takes off
                // the move and the frame's corner. For the move (5, -2), output (18, 10) is 18 -
                // 10 - 5 - 3 = 0 and 10 - 10 + 2 - 2 = 0, the layer's first pixel.
                const int32_t lx = x - 10 - move.x - 3, ly = y - 10 - move.y - 2;
                const uint32_t want = lx >= 0 && ly >= 0 && lx < 37 && ly < 31 ? Pattern(lx, ly) : 0x00FFFFFFu;
                ASSERT_EQ(out.getColor(x, y), want) << x << "," << y;
            }
    }
}

TEST(SelectTransform, BowTieMapsBilinearAndRatioBlends)
{
    auto t = Frame(0, 0, 100, 100);
    // The edge from corner 0 to 1 and the one from 2 to 3 cross at (50, 50). Such a frame has no
    // usable projective map, so the full ratio a new frame starts with must give the same point as
    // ratio 0.
    const sFPos bow[4] = {{0, 0}, {100, 100}, {100, 0}, {0, 100}};
    t->setTransformPoints(bow, 4);
    EXPECT_FALSE(t->transformPointsIsConvex());
    const sFPos a = t->mapPoint(0, 30, 20);
    t->SetPerspective(0);
    const sFPos b = t->mapPoint(0, 30, 20);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);

    auto u = Frame(0, 0, 100, 100);
    const sFPos trap[4] = {{20, 0}, {80, 0}, {100, 100}, {0, 100}};
    u->setTransformPoints(trap, 4);
    const sFPos h = u->mapPoint(0, 40, 30);
    u->SetPerspective(0);
    const sFPos bl = u->mapPoint(0, 40, 30);
    u->SetPerspective(50);
    const sFPos m = u->mapPoint(0, 40, 30);
    EXPECT_NEAR(m.x, (h.x + bl.x) / 2.0f, 1e-4f);
    EXPECT_NEAR(m.y, (h.y + bl.y) / 2.0f, 1e-4f);
    // Without a real difference between the two maps, the midpoint check above would pass for any
    // ratio.
    EXPECT_GT(std::fabs(h.y - bl.y), 0.5f);  // the two maps differ on a trapezoid
}

TEST(SelectTransform, FrameOfNoAreaHasNoProjectiveMapAndNoPositions)
{
    auto t = Frame(0, 0, 100, 100);
    const sFPos line[4] = {{0, 0}, {50, 50}, {100, 100}, {25, 25}};
    t->setTransformPoints(line, 4);
    // Corners on one line never turn the wrong way, so the convexity test alone does not show that
    // a map exists. The solver has to refuse as well, and positions then come back as NaN. Drawing
    // such a frame still counts as success.
    EXPECT_TRUE(t->transformPointsIsConvex());
    SHomography h;
    EXPECT_FALSE(t->calcHomographyParam(0, h));
    EXPECT_TRUE(std::isnan(t->mapPoint(0, 10, 10).x));
    const auto layer = Layer(100, 100, Pattern);
    TMTC out(100, 100);
    out.fillAll(0x00FFFFFFu);
    EXPECT_TRUE(t->CopyTransformImage(out, {0, 0, 100, 100}, 0, 0, {layer.get(), {0, 0}, 255, 1}));
}

TEST(SelectTransform, PartlyCoveredPixelsFadeByTheCoveredShare)
{
    // Five opaque columns scaled to half: destination column 2 reads source [4, 6), half of it
    // inside the layer's content.
    auto layer = std::make_unique<CBlockVMTC>(8, 8);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 5; ++x) layer->setPixel(x, y, 0xFF204080u);
    auto t = Frame(0, 0, 8, 8);
    const sFPos half[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    t->setTransformPoints(half, 4);
    TMTC out(8, 8);
    out.fillAll(0x00FFFFFFu);
    ASSERT_TRUE(t->CopyTransformImage(out, {0, 0, 8, 8}, 0, 0, {layer.get(), {0, 0}, 255, 1}));
    // Column 1 reads source columns 2 and 3, both opaque, and keeps its alpha. Column 2 reads 4
    // and 5, of which only 4 has content: half of 255 gives alpha 0x80, with the colour itself
    // unchanged. Column 3 reads 6 and 7 and stays background.
    EXPECT_EQ(out.getColor(1, 1), 0xFF204080u);
    EXPECT_EQ(out.getColor(2, 1), 0x80204080u);
    EXPECT_EQ(out.getColor(3, 1), 0x00FFFFFFu);
}

TEST(SelectTransform, PreviewLevelsAndSettings)
{
    const auto layer = Layer(64, 64, Pattern);
    auto t = Frame(0, 0, 64, 64);
    const sFPos moved[4] = {{8, 4}, {72, 4}, {72, 68}, {8, 68}};
    t->setTransformPoints(moved, 4);
    // Draws the layer at 1 / 2^k of its size and counts the pixels written. This works because the
    // target starts at 0 and the pattern is opaque, so a written pixel is never 0.
    auto draw = [&](eAntiAliasType aa, int32_t k) {
        t->setAntiAliasType(aa);
        TMTC dst(64 >> k, 64 >> k);
        dst.fillAll(0);
        const STransformLayerSrc src{layer.get(), {0, 0}, 255, 1};
        t->TransformLayer(dst, {0, 0}, src, {0, 0, 64 >> k, 64 >> k}, k, PutCopy);
        int n = 0;
        for (int32_t y = 0; y < dst.Height(); ++y)
            for (int32_t x = 0; x < dst.Width(); ++x) n += dst.getColor(x, y) != 0;
        return n;
    };
    EXPECT_EQ(draw(aatIntegration, 2), 0);
    EXPECT_EQ(draw(aatBilinear, 0), 0);
    EXPECT_GT(draw(aatNone, 0), 0);
    // The frame covers columns 8 to 71 and rows 4 to 67; the view of 64 x 64 shows 64 - 8 = 56
    // columns and 64 - 4 = 60 rows of it.
    EXPECT_EQ(draw(aatIntegration, 0), 56 * 60);
    // A level-2 image of the layer at level 2: nearest samples land there too.
    CBlockVMTC small(16, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) small.setPixel(x, y, 0xFF0000FFu);
    t->setAntiAliasType(aatNone);
    TMTC dst(16, 16);
    dst.fillAll(0);
    t->TransformLayer(dst, {0, 0}, {&small, {0, 0}, 255, 2}, {0, 0, 16, 16}, 2, PutCopy);
    // At level 2 the frame's corner (8, 4) becomes (2, 1), so pixel (0, 0) lies outside the frame
    // and (5, 5) inside it.
    EXPECT_EQ(dst.getColor(0, 0), 0u);
    EXPECT_EQ(dst.getColor(5, 5), 0xFF0000FFu);
    // The apply step's mask resampler writes nothing without integration.
    CBlockVCH mask(64, 64);
    mask.fillArea(sBox{0, 0, 64, 64}, 255);
    TChannel ch(80, 80);
    // The value 7 is neither of the expected results, so reading 0 below proves that the box was
    // cleared even though no mask sample was written.
    ch.PixelFill(7);
    EXPECT_TRUE(t->CopyTransformMask(ch, {0, 0, 80, 80}, 0, 0, {&mask, {0, 0}}));
    EXPECT_EQ(ch.getColor(20, 20), 0u);
    t->setAntiAliasType(aatIntegration);
    EXPECT_TRUE(t->CopyTransformMask(ch, {0, 0, 80, 80}, 0, 0, {&mask, {0, 0}}));
    EXPECT_EQ(ch.getColor(20, 20), 255u);
    EXPECT_EQ(ch.getColor(7, 20), 0u);
}

uint32_t Noise(int32_t x, int32_t y)
{
    // A fixed hash in wrapping 32-bit arithmetic, so each run gets the same picture. Neighbouring
    // pixels have unrelated colours, which makes even a small error in a sampling position change
    // the result.
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return 0xFF000000u | (h & 0xFFFFFFu);
}

// The level-0 preview with the area integration is the finer picture a view shows once a drag
// ends: whatever boxes the view and the merge thread cut it into, in whatever order, it is the
// picture the apply step writes. A frame in perspective grows its positions along whole rows;
// a turned one (partly beyond the paper) maps each point on its own.
TEST(SelectTransform, IntegratedPreviewIsTheAppliedPictureHoweverItIsCut)
{
    constexpr int32_t kSide = 900;
    const auto layer = Layer(600, 450, Noise);
    const STransformLayerSrc src{layer.get(), {0, 0}, 255, 1};
    const sFPos quads[][4] = {
        {{37.3f, 21.7f}, {811.9f, 83.1f}, {703.6f, 688.2f}, {9.4f, 591.8f}},
        {{160, 2}, {880, 300}, {630, 870}, {-90, 572}},
        // In perspective past the paper's left edge: rows grow from the frame's edge, not the paper's.
        {{-60.5f, 30.2f}, {700.1f, 10.7f}, {820.3f, 640.9f}, {-20.8f, 520.4f}},
    };
    for (const auto& q : quads) {
        // Every pass gets a new frame with the same settings, so nothing worked out for an earlier
        // way of cutting can hide a difference in the next one.
        auto make = [&] {
            auto t = std::make_unique<TSelectTransform>(0);
            EXPECT_TRUE(t->setFirstParam({0, 0, 600, 450}, transTargetLayer, {kSide, kSide}));
            t->setTransformPoints(q, 4);
            t->SetPerspective(60);
            return t;
        };
        auto t = make();
        TMTC applied(kSide, kSide);
        applied.fillAll(0x00FFFFFFu);
        ASSERT_TRUE(t->CopyTransformImage(applied, {0, 0, kSide, kSide}, 0, 0, src));
        int32_t opaque = 0;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) opaque += (applied.getColor(x, y) >> 24) == 255;
        // The frame holds most of the layer's pixels, however it is drawn.
        ASSERT_GT(opaque, 200000);
        // Band by band as the merge thread goes, and from the bottom right, as a view scrolled
        // there and back would ask.
        for (const int32_t cut : {kSide, 256, 97}) {
            for (const bool back : {false, true}) {
                SCOPED_TRACE(testing::Message() << cut << (back ? " backwards" : ""));
                t = make();
                TMTC shown(kSide, kSide);
                shown.fillAll(0x00FFFFFFu);
                // The number of pieces per side is rounded up: 900 cut by 97 gives 10, the last
                // one only 900 - 9 x 97 = 27 pixels wide. The std::min calls below keep that piece
                // inside the picture.
                const int32_t n = (kSide + cut - 1) / cut;
                for (int32_t i = 0; i < n * n; ++i) {
                    // The remainder picks the column and the quotient the row, each multiplied by
                    // the piece size afterwards. With 4 pieces of 256 per side, j = 6 starts at x
                    // = 512, y = 256.
                    const int32_t j = back ? n * n - 1 - i : i, x = j % n * cut, y = j / n * cut;
                    t->TransformLayer(shown, {0, 0}, src, {x, y, std::min(cut, kSide - x), std::min(cut, kSide - y)},
                                      0, PutCopy);
                }
                int32_t off = 0;
                for (int32_t y = 0; y < kSide; ++y)
                    for (int32_t x = 0; x < kSide; ++x) {
                        const uint32_t a = shown.getColor(x, y), b = applied.getColor(x, y);
                        // A pixel faded to nothing is left unwritten by the preview.
                        if ((a >> 24) != 0 || (b >> 24) != 0) off += a != b;
                    }
                EXPECT_EQ(off, 0);
            }
        }
    }
}

// A layer of varied colour and alpha (some pixels transparent), and a selection of soft edges.
uint32_t Speckle(int32_t x, int32_t y)
{
    const uint32_t c = Noise(x, y);
    // The first rule that fits decides the alpha: (1, 2) gives 5 and is transparent, (3, 0) has
    // the product 0 and is opaque, (1, 1) fits neither and takes its alpha from the hash. Clear,
    // solid and partly clear pixels thus lie side by side, where errors in weighting by alpha show
    // up.
    const uint32_t a = (x + 2 * y) % 5 == 0 ? 0u : (x * y) % 3 == 0 ? 255u : (c >> 4) & 0xFFu;
    return a << 24 | (c & 0xFFFFFFu);
}

// The apply writes in row bands on several threads what the one pass on one thread writes, byte for
// byte, for every kind of frame, whatever the thread count, and takes the squares the finer picture
// made at level 0 in place of working them out again.
TEST(SelectTransform, BandedApplyIsTheOnePassApply)
{
    constexpr int32_t kW = 400, kH = 300;
    const auto layer = Layer(240, 180, Speckle);
    CBlockVCH mask(kW, kH);
    // The selection rises by 3 per column and 1 per row from 0 at (10, 20) and is capped at 255,
    // which the top row reaches at x = 95.
    for (int32_t y = 20; y < 170; ++y)
        for (int32_t x = 10; x < 230; ++x) mask.setPixel(x, y, uint8_t(std::min(255, (x - 10) * 3 + (y - 20))));
    struct Case {
        const char* kind;
        sFPos q[4];
        uint16_t ratio;
    };
    // Three of the frames have the same corners and differ only in the ratio: 100, 60 and 0 cover
    // the projective map, the blend and the bilinear map.
    const Case cases[] = {
        {"scaled", {{0, 0}, {151.5f, 0}, {151.5f, 97.25f}, {0, 97.25f}}, 100},
        {"moved by a fraction", {{12.25f, -7.5f}, {252.25f, -7.5f}, {252.25f, 172.5f}, {12.25f, 172.5f}}, 100},
        {"turned", {{60, -20}, {268, 100}, {178, 256}, {-30, 136}}, 100},
        {"flipped", {{240, 0}, {0, 0}, {0, 180}, {240, 180}}, 100},
        {"distorted", {{-23.3f, 11.7f}, {371.9f, 43.1f}, {303.6f, 318.2f}, {9.4f, 261.8f}}, 100},
        {"in perspective", {{-23.3f, 11.7f}, {371.9f, 43.1f}, {303.6f, 318.2f}, {9.4f, 261.8f}}, 60},
        {"bilinear", {{-23.3f, 11.7f}, {371.9f, 43.1f}, {303.6f, 318.2f}, {9.4f, 261.8f}}, 0},
        {"crossed", {{20, 20}, {300, 250}, {300, 30}, {20, 260}}, 100},
    };
    const STransformLayerSrc src{layer.get(), {0, 0}, 255, 1};
    const STransformMaskSrc sel{&mask, {0, 0}};
    auto equal = [](const CDibCore& a, const CDibCore& b, size_t bytes) {
        // Rows are compared one at a time over the pixels alone, so whatever a buffer holds
        // between two rows does not count.
        for (int32_t y = 0; y < a.Height(); ++y)
            if (std::memcmp(a.seek(0, y), b.seek(0, y), size_t(a.Width()) * bytes) != 0) return false;
        return true;
    };
    for (const Case& c : cases) {
        for (const eTransformTarget target : {transTargetLayer, transTargetBoth}) {
            auto make = [&] {
                auto t = std::make_unique<TSelectTransform>(0);
                // This is the rectangle of the mask pixels set above, right and bottom edges
                // excluded.
                if (target == transTargetBoth) t->setSrcMask({10, 20, 230, 170});
                EXPECT_TRUE(t->setFirstParam({0, 0, 240, 180}, target, {kW, kH}));
                t->setTransformPoints(c.q, 4);
                t->SetPerspective(c.ratio);
                return t;
            };
            // The document's box: the frame and the paper, from its top-left corner.
            auto t = make();
            sRect box;
            t->calcTransformRect(box);
            RectUnion(box, {0, 0, kW, kH});
            // The buffers start at 0 while the box may begin left of or above the paper, so box.x0
            // and box.y0 go along as the place of pixel (0, 0). With the layer as target, the
            // frame moved by a fraction starts at y = -7.5, so its box starts at -8 and is 308
            // rows high.
            const sBox b{0, 0, box.x1 - box.x0, box.y1 - box.y0};
            TMTC want(b.w, b.h), wantBoth(b.w, b.h);
            TChannel wantMask(b.w, b.h);
            want.fillAll(0x00FFFFFFu);
            wantBoth.fillAll(0x12345678u);
            ASSERT_TRUE(t->CopyTransformImageReference(want, b, box.x0, box.y0, src));
            ASSERT_TRUE(t->CopyTransformImageWithMaskReference(wantBoth, b, box.x0, box.y0, src, sel));
            ASSERT_TRUE(t->CopyTransformMaskReference(wantMask, b, box.x0, box.y0, sel));
            for (const int32_t threads : {1, 4}) {
                int64_t whole = 0;
                // The order matters: the pass without a preview stores in whole how many pixels a
                // complete apply works out, and the pass with one is measured against that number.
                for (const bool madeFirst : {false, true}) {
                    SCOPED_TRACE(testing::Message() << c.kind << " target " << int(target) << ", " << threads
                                                    << " threads" << (madeFirst ? ", finer picture first" : ""));
                    worker_pool::SetThreadCount(threads);
                    t = make();
                    int64_t madeBefore = 0;
                    if (madeFirst) {
                        // The finer picture of the paper's left half, as a view there shows it.
                        TMTC view(kW / 2, kH);
                        view.fillAll(0);
                        const sBox half{0, 0, kW / 2, kH};
                        ASSERT_TRUE(t->prepareLayer(src, nullptr, half, 0, false));
                        t->TransformLayer(view, {0, 0}, src, half, 0, PutCopy);
                        madeBefore = t->integratedPixels();
                    }
                    TMTC got(b.w, b.h), gotBoth(b.w, b.h);
                    TChannel gotMask(b.w, b.h);
                    got.fillAll(0x00FFFFFFu);
                    gotBoth.fillAll(0x12345678u);
                    // The start value differs from a cleared channel, so a pixel the apply failed
                    // to write would show up against the reference.
                    gotMask.PixelFill(99);
                    ASSERT_TRUE(t->CopyTransformImage(got, b, box.x0, box.y0, src));
                    // The counter keeps growing over the frame's life, so the preview's share is
                    // taken off. It is read before the two calls below so that whatever they add
                    // stays out.
                    const int64_t worked = t->integratedPixels() - madeBefore;
                    ASSERT_TRUE(t->CopyTransformImageWithMask(gotBoth, b, box.x0, box.y0, src, sel));
                    ASSERT_TRUE(t->CopyTransformMask(gotMask, b, box.x0, box.y0, sel));
                    EXPECT_TRUE(equal(got, want, 4));
                    EXPECT_TRUE(equal(gotBoth, wantBoth, 4));
                    EXPECT_TRUE(equal(gotMask, wantMask, 1));
                    // What the finer picture made is not worked out again.
                    if (madeFirst) {
                        EXPECT_GT(madeBefore, 0);
                        // If the apply worked out the left half again, the sum would exceed whole.
                        // Equality also shows that the preview did no work the apply has no use
                        // for.
                        EXPECT_EQ(worked + madeBefore, whole);
                    } else {
                        whole = worked;
                    }
                }
            }
            worker_pool::SetThreadCount(0);
        }
    }
}

// The first look a drag shows takes the nearest sample of each pixel's own position, however the
// view cuts it; in perspective the positions between every eighth one are laid on a line, which
// tips a sample lying within a few thousandths of a pixel's edge (about one in a hundred here).
TEST(SelectTransform, FirstLookTakesTheNearestSampleOfEachPixel)
{
    constexpr int32_t kSide = 400;
    const auto layer = Layer(300, 200, Noise);
    const STransformLayerSrc src{layer.get(), {0, 0}, 255, 1};
    const sFPos quads[][4] = {
        {{17.3f, 11.7f}, {371.9f, 43.1f}, {303.6f, 318.2f}, {9.4f, 291.8f}},
        {{80, 2}, {380, 150}, {280, 350}, {-20, 202}},
    };
    for (const auto& q : quads) {
        auto t = std::make_unique<TSelectTransform>(0);
        ASSERT_TRUE(t->setFirstParam({0, 0, 300, 200}, transTargetLayer, {kSide, kSide}));
        t->setTransformPoints(q, 4);
        t->SetPerspective(60);
        TMTC shown(kSide, kSide);
        shown.fillAll(0x00FFFFFFu);
        for (int32_t y = 0; y < kSide; y += 100)
            for (int32_t x = 0; x < kSide; x += 100) t->TransformLayer(shown, {0, 0}, src, {x, y, 100, 100}, 0, PutCopy, true);
        int32_t drawn = 0, off = 0;
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                const sFPos p = t->mapPoint(0, float(x), float(y));
                const int32_t sx = int32_t(std::floor(p.x + 0.5f)), sy = int32_t(std::floor(p.y + 0.5f));
                // The position itself must lie in the layer and so must its rounded pixel: -0.3
                // would round to column 0 but is outside, and 299.6 is inside but rounds to column
                // 300, which does not exist.
                const bool in = p.x >= 0 && p.x < 300 && p.y >= 0 && p.y < 200 && sx < 300 && sy < 200;
                const uint32_t want = in ? Noise(sx, sy) : 0x00FFFFFFu;
                drawn += in;
                off += shown.getColor(x, y) != want;
            }
        EXPECT_GT(drawn, 40000);
        // Up to 2 percent of the drawn pixels may differ, about twice the share expected from
        // laying positions on a line. The count also includes pixels drawn outside the layer or
        // missing inside it.
        EXPECT_LE(off, drawn / 50) << off << " of " << drawn;
    }
}

// ---------------------------------------------------------------- replay resamplers

TEST(SelectTransform, ReplayMovesCutAtTheEdgesAndNeverReadPastTheCapture)
{
    TChannel src(4, 3);
    // The value tells the place, and the added 1 keeps it apart from the 0 of an unwritten pixel:
    // 12 is row 1, column 1. With the frame starting at (-1, -1), that is the pixel that must land
    // on (0, 0).
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) *src.seek(x, y) = uint8_t(10 * y + x + 1);
    auto t = Frame(0, 0, 4, 3);
    TChannel dst(10, 10);
    t->simpleMoveMask(src, dst, {-1, -1, 3, 2});
    EXPECT_EQ(dst.getColor(0, 0), 12u);  // the row and column beyond the left and top are cut
    EXPECT_EQ(dst.getColor(1, 0), 13u);
    // A frame larger than the capture copies what there is and nothing beyond.
    TChannel wide(10, 10);
    t->simpleMoveMask(src, wide, {2, 2, 9, 9});
    // The capture is 4 wide and 3 high, so from (2, 2) it fills columns 2 to 5 and rows 2 to 4.
    // Column 6 and row 5 lie in the frame but past the capture.
    EXPECT_EQ(wide.getColor(5, 2), 4u);
    EXPECT_EQ(wide.getColor(6, 2), 0u);
    EXPECT_EQ(wide.getColor(2, 5), 0u);

    TMTC img(6, 6);  // 4 x 4 pixels with the transparent border
    img.fillAll(0x00FFFFFFu);
    for (int32_t y = 1; y < 5; ++y)
        for (int32_t x = 1; x < 5; ++x) *img.pixelAt(x, y) = sBGRA{{10, 20, 30, 255}};
    auto m = Frame(0, 0, 4, 4);
    const sFPos big[4] = {{2, 2}, {20, 2}, {20, 20}, {2, 20}};
    m->setTransformPoints(big, 4);
    CBlockVMTC layer(24, 24);
    EXPECT_TRUE(m->simpleMoveImage(layer, img, {0, 0}));
    // The bytes are blue, green, red, alpha, so {10, 20, 30, 255} reads as 0xFF1E140A. The frame
    // is 18 pixels wide, but a plain move does not stretch the 4 captured ones, so (10, 10) keeps
    // the layer's initial colour.
    EXPECT_EQ(layer.getColor(3, 3), 0xFF1E140Au);
    EXPECT_EQ(layer.getColor(10, 10), kBlockVMTCInitColor);
    // Enlarged more than twice, every covered pixel still takes a source pixel.
    m->setSimpleMove(false);
    CBlockVMTC up(24, 24);
    EXPECT_TRUE(m->transformImage(up, img, {0, 0}, true));
    int opaque = 0;
    for (int32_t y = 3; y < 19; ++y)
        for (int32_t x = 3; x < 19; ++x) opaque += (up.getColor(x, y) >> 24) != 0;
    EXPECT_GT(opaque, 16 * 16 / 2);
}
