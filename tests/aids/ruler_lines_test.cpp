/*
 * Draws parallel and radiant rulers onto an overlay and reads pixels back to see where the guide
 * lines fall; dragging, snapping a stroke to a guide and the stored byte form are checked too. A
 * ruler keeps a stored record and a working one for editing: the last argument of setAngle,
 * setSpace and drawRuler chooses between them, and copyDataTmpToOrg carries the working one over.
 * The rulers are built hidden, so setVisible has to come before lines can appear.
 */
#include "aids/ruler_lines.h"

#include <gtest/gtest.h>

#include <cmath>

#include "image/tmtc.h"

namespace {

// What drawRuler leaves where no line runs. The helpers call a pixel lit when it differs from this
// in any way, not only when it equals kCol.
constexpr uint32_t kClear = 0x00FFFFFFu;
constexpr uint32_t kCol = 0xFFFF8080u;
constexpr float kPi = 3.14159265358979f;

std::vector<int> LitRows(const TMTC& img, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < img.Height(); ++y)
        if (img.getColor(x, y) != kClear)
            rows.push_back(y);
    return rows;
}

bool AllClear(const TMTC& img)
{
    for (int y = 0; y < img.Height(); ++y)
        for (int x = 0; x < img.Width(); ++x)
            if (img.getColor(x, y) != kClear)
                return false;
    return true;
}

// Rays crossing a circle about c: runs of lit pixels along it.
int RaysCrossing(const TMTC& img, float cx, float cy, float r)
{
    // Counts changes from clear to lit in steps of 0.05 degrees. At radius 90 a step is about 0.08
    // pixels, so no line is stepped over.
    int runs = 0;
    bool prev = false, first = false;
    const int n = 7200;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / n;
        const int x = int(std::floor(cx + r * std::cos(a))), y = int(std::floor(cy + r * std::sin(a)));
        const bool lit = img.getColor(x, y) != kClear;
        if (i == 0)
            first = lit;
        else if (lit && !prev)
            ++runs;
        prev = lit;
    }
    // A run already lit at step 0 had no rise to count. If the last step is lit as well, that run
    // was counted where it began, before the wrap; otherwise it is added here.
    if (first && !prev)
        ++runs;
    return runs;
}

TEST(ParallelRuler, AxisAlignedLinesStartFromTheMiddle)
{
    struct Case {
        float angleDeg;
        int space;
        std::vector<int> expect;  // rows (horizontal) or columns (vertical) lit
    };
    std::vector<int> by30;
    for (int y = 10; y < 199; y += 30)
        by30.push_back(y);
    // Lines are laid out from the middle, row 100 of 200: spacing 30 gives 10, 40 and so on to
    // 190. The 0.5 degree case must look like 0: a true slope would drift about 2.6 rows over 300
    // columns, yet both ends are expected in one row.
    for (const Case& c : {Case{0, 50, {50, 100, 150}}, Case{0, 30, by30}, Case{0.5f, 50, {50, 100, 150}},
                          Case{180, 50, {50, 100, 150}}, Case{90, 100, {50, 150, 250}}}) {
        TParallelData p(false);
        p.setVisible(true);
        p.setAngle(c.angleDeg * kPi / 180.0f, false);
        p.setSpace(c.space, false);
        TMTC img(300, 200);
        p.drawRuler(img, 0.0f, 1.0f, false, false);
        if (c.angleDeg == 90) {
            std::vector<int> cols;
            for (int x = 0; x < 300; ++x)
                if (img.getColor(x, 7) != kClear)
                    cols.push_back(x);
            EXPECT_EQ(cols, c.expect);
            EXPECT_EQ(img.getColor(150, 0), kCol);
            EXPECT_EQ(img.getColor(150, 199), kCol);
        } else {
            EXPECT_EQ(LitRows(img, 5), c.expect) << c.angleDeg << " " << c.space;
            EXPECT_EQ(img.getColor(0, c.expect[0]), kCol);
            EXPECT_EQ(img.getColor(299, c.expect[0]), kCol);
        }
    }
}

TEST(ParallelRuler, EditingDrawsTheWorkingRecordAndInvisibleDrawsNothing)
{
    TParallelData p(false);
    p.setSpace(40, true);
    TMTC img(300, 200);
    // The fill shows that drawRuler wipes the overlay even for a hidden ruler.
    img.fillAll(0x12345678u);
    p.drawRuler(img, 0.0f, 1.0f, false, false);
    EXPECT_TRUE(AllClear(img));
    p.setVisible(true);
    p.drawRuler(img, 0.0f, 1.0f, false, true);
    EXPECT_EQ(LitRows(img, 3), (std::vector<int>{20, 60, 100, 140, 180}));
}

TEST(ParallelRuler, GeneralAngleRunsThroughTheCentreAndCoversTheOverlay)
{
    TParallelData p(false);
    p.setVisible(true);
    p.setAngle(kPi / 4, false);
    TMTC img(300, 200);
    p.drawRuler(img, 0.0f, 1.0f, false, false);
    EXPECT_EQ(img.getColor(150, 100), kCol);
    // Neighbours run on both sides until their segments leave the overlay: the corners far
    // from the central line still get lines near them.
    int lit = 0;
    // At 45 degrees the central line is 148 rows off the middle at column 2, outside the overlay,
    // so what is lit here belongs to its neighbours.
    for (int y = 0; y < 200; ++y)
        lit += img.getColor(2, y) != kClear;
    EXPECT_GE(lit, 2);
    lit = 0;
    for (int y = 0; y < 200; ++y)
        lit += img.getColor(297, y) != kClear;
    EXPECT_GE(lit, 2);

    // A view rotated by 30 degrees shows angle 0 at -30 degrees: the central line climbs to the right.
    TMTC rot(300, 200);
    p.setAngle(0.0f, false);
    p.drawRuler(rot, 30.0f * kPi / 180.0f, 1.0f, false, false);
    EXPECT_EQ(rot.getColor(150, 100), kCol);
    // 80 columns to the right the line has climbed 80 x tan 30 = 46.2 rows, so y = 54; one row
    // either way is allowed.
    const int x = 150 + 80, y = 100 - int(std::lround(80 * std::tan(30.0 * kPi / 180)));
    bool near = false;
    for (int dy = -1; dy <= 1; ++dy)
        near |= rot.getColor(x, y + dy) == kCol;
    EXPECT_TRUE(near);
}

TEST(ParallelRuler, BrokenSpacingNeverHangsTheDrawing)
{
    TParallelData p(false);
    p.setVisible(true);
    // A step of 0 would never move on to the next line. It is tried first with axis-aligned lines,
    // then with slanted ones.
    p.setSpace(0, false);
    TMTC img(50, 40);
    p.drawRuler(img, 0.0f, 1.0f, false, false);
    EXPECT_TRUE(AllClear(img));
    p.setAngle(0.3f, false);
    p.drawRuler(img, 0.1f, 1.0f, false, false);
    EXPECT_TRUE(AllClear(img));
    p.setSpace(1, false);
    p.drawRuler(img, 0.1f, 1.0f, true, false);
    EXPECT_FALSE(AllClear(img));
}

TEST(ParallelRuler, DragSetsTheWorkingAngle)
{
    TParallelData p(false);
    p.rotRuler(sFPos{0, 0}, sFPos{0, -10}, 0.0f, false, false);
    EXPECT_FLOAT_EQ(p.tmpRulerData().angle, -kPi / 2);
    EXPECT_EQ(p.rulerData().angle, 0.0f);
    const double a = 44.6 * 3.14159265358979 / 180.0;
    p.rotRuler(sFPos{0, 0}, sFPos{float(100 * std::cos(a)), float(100 * std::sin(a))}, 0.0f, false, true);
    EXPECT_EQ(p.tmpRulerData().angle, float(45.0 * 3.14159265358979 / 180.0));
    p.rotRuler(sPos{0, 0}, sPos{10, 0}, 0.25f, true, false);
    // Mirrored, the angle is pi minus the view-relative one: 0 - 0.25 gives pi + 0.25, which is
    // past pi and comes back by a full turn to about -2.89.
    EXPECT_FLOAT_EQ(p.tmpRulerData().angle, kPi - (0.0f - 0.25f) - 2 * kPi);
    p.copyDataTmpToOrg();
    EXPECT_EQ(p.rulerData(), p.tmpRulerData());
}

TEST(LineRulers, SnapProjectsOntoTheGuideThroughTheStart)
{
    TParallelData p(false);
    sFPos s{10, 10}, q{50, 37};
    p.snapPaint(&s, &q);
    EXPECT_NEAR(q.x, 50.0f, 1e-4);
    EXPECT_NEAR(q.y, 10.0f, 1e-4);

    TRadiantData r(sRect{0, 0, 0, 0}, false);
    sFPos q2{20, 0};
    r.snapPaint(&s, &q2);
    // The ray through the centre (0, 0) and the start (10, 10) is the diagonal, and (20, 0)
    // projects onto it at (20 + 0) / 2 = 10 both ways.
    EXPECT_NEAR(q2.x, 10.0f, 1e-4);
    EXPECT_NEAR(q2.y, 10.0f, 1e-4);
    // A stroke starting on the centre has no ray: the point stays.
    sFPos c{0, 0}, q3{7, 3};
    r.snapPaint(&c, &q3);
    EXPECT_EQ(q3, (sFPos{7, 3}));
}

TEST(RadiantRuler, CentreOfOddSizesAndRayCounts)
{
    TRadiantData r(sRect{0, 0, 301, 201}, false);
    EXPECT_EQ(r.rulerData().pos, (sFPos{150.5f, 100.5f}));
    EXPECT_EQ(r.tmpRulerData(), r.rulerData());
    r.setVisible(true);
    struct Case {
        uint16_t step;
        int rays;
    };
    // A step that does not divide 360 still fills the circle: 360 / 7 = 51.4 gives 52 rays, the
    // last gap being 3 degrees.
    for (const Case& c : {Case{10, 36}, Case{180, 2}, Case{7, 52}}) {
        r.setSpace(c.step, false);
        TMTC img(400, 400);
        r.drawRuler(img, {200, 200}, 0.0f, 1.0f, false, false);
        EXPECT_EQ(RaysCrossing(img, 200.5f, 200.5f, 90.0f), c.rays) << c.step;
        // The cross at the centre.
        EXPECT_EQ(img.getColor(195, 200), kCol);
        // With step 180 the two opposite rays cover at most one of these two pixels, so the cross
        // has to supply the other.
        EXPECT_EQ(img.getColor(200, 195), kCol);
    }
    r.setSpace(0, false);
    TMTC img(40, 40);
    r.drawRuler(img, {20, 20}, 0.0f, 1.0f, false, false);
    EXPECT_EQ(RaysCrossing(img, 20.5f, 20.5f, 12.0f), 0);
}

TEST(LineRulers, StoredRecordsRoundTripAndRefuseAZeroStep)
{
    SParallelData p{0.75f, 0x11223344u, 25};
    uint8_t buf[kParallelRecordSize];
    WriteParallelRecord(p, buf);
    EXPECT_EQ(buf[4], 0x44);
    SParallelData q;
    ASSERT_TRUE(ReadParallelRecord(buf, sizeof buf, q));
    EXPECT_EQ(q, p);
    EXPECT_FALSE(ReadParallelRecord(buf, sizeof buf - 1, q));
    // Bytes 8 and 9 hold the spacing, after the 4-byte angle and the 4-byte colour. In the radiant
    // record the position takes 8 bytes, which puts the step at 12.
    buf[8] = buf[9] = 0;
    EXPECT_FALSE(ReadParallelRecord(buf, sizeof buf, q));

    SRadiantData r{{-3.5f, 9.25f}, 0xAABBCCDDu, 15};
    uint8_t rb[kRadiantRecordSize];
    WriteRadiantRecord(r, rb);
    SRadiantData s;
    ASSERT_TRUE(ReadRadiantRecord(rb, sizeof rb, s));
    EXPECT_EQ(s, r);
    rb[12] = rb[13] = 0;
    EXPECT_FALSE(ReadRadiantRecord(rb, sizeof rb, s));
}

}  // namespace
