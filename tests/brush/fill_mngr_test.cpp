#include "brush/fill_mngr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "brush/rot_ellipse.h"
#include "brush/stroke.h"
#include "image/channel.h"
#include "image/tmtc.h"
#include "tests/brush/test_pipelines.h"

namespace {

using kestrova_test::RecordingPipeline;

struct AlphaTarget {
    TChannel ch;
    explicit AlphaTarget(int32_t w, int32_t h) : ch(w, h) {}
    int v(int32_t x, int32_t y) const { return ch.getColor(x, y); }
};

sRect Whole(int32_t w, int32_t h) { return {0, 0, w, h}; }

TEST(FillMngr, BoxCoversMaximumPlusOneWithFractionalEdges)
{
    TStroke stroke(5);
    AlphaTarget t(32, 16);
    CFillMngr f(nullptr, stroke, Whole(32, 16));
    f.setAlphaMode(255);
    ASSERT_TRUE(f.initBoxFill({20.75f, 8.0f}, {10.25f, 5.5f}));
    sBox box;
    f.getUpdateBox(box);
    EXPECT_EQ(box, (sBox{10, 5, 12, 4}));  // x 10.25 .. 21.75, y 5.5 .. 9
    EXPECT_EQ(f.boxFill(t.ch), 4);
    // Row 5 is half covered: its ends trunc(0.5 x 0.75 x 255), its inner pixels trunc(0.5 x 255).
    struct Row {
        int32_t y;
        int first, inner, last;
    };
    for (const Row& r : {Row{5, 95, 127, 95}, Row{6, 191, 255, 191}, Row{8, 191, 255, 191}}) {
        EXPECT_EQ(t.v(9, r.y), 0) << r.y;
        EXPECT_EQ(t.v(10, r.y), r.first) << r.y;
        EXPECT_EQ(t.v(15, r.y), r.inner) << r.y;
        EXPECT_EQ(t.v(21, r.y), r.last) << r.y;
        EXPECT_EQ(t.v(22, r.y), 0) << r.y;
    }
    EXPECT_EQ(t.v(15, 4), 0);
    EXPECT_EQ(t.v(15, 9), 0);
}

TEST(FillMngr, ColourWriterFeedsThePipelineWithOpacity)
{
    TStroke stroke(5);
    stroke.SetDrawColor(0x00336699);
    stroke.setOpaque(0.5f);
    RecordingPipeline pipe;
    TMTC img;
    ASSERT_TRUE(img.Resize(8, 8));
    CFillMngr f(&pipe, stroke, Whole(8, 8));
    ASSERT_TRUE(f.initBoxFill({1, 1}, {3, 2}));
    EXPECT_EQ(f.boxFill(img), 2);
    ASSERT_EQ(pipe.puts.size(), 6u);
    for (const auto& p : pipe.puts) {
        EXPECT_EQ(p.cov, 127);  // trunc(0.5 x 255)
        EXPECT_EQ(p.colour, 0x00336699u);
        EXPECT_TRUE(p.x >= 1 && p.x <= 3 && p.y >= 1 && p.y <= 2);
    }
    // The alpha writer refuses a 32-bit target and the colour writer an 8-bit one.
    TChannel ch(8, 8);
    EXPECT_EQ(f.boxFill(ch), 0);
    f.setAlphaMode(255);
    EXPECT_EQ(f.boxFill(img), 0);
}

TEST(FillMngr, ClipLimitsWritesAndEmptyClipFillsNothing)
{
    TStroke stroke(5);
    AlphaTarget t(16, 16);
    CFillMngr f(nullptr, stroke, {4, 4, 8, 8});
    f.setAlphaMode(255);
    ASSERT_TRUE(f.initBoxFill({0.5f, 0.5f}, {12, 12}));
    f.boxFill(t.ch);
    // The span starts left of the clip, so the clip's first column is written whole.
    EXPECT_EQ(t.v(4, 4), 255);
    EXPECT_EQ(t.v(3, 5), 0);
    EXPECT_EQ(t.v(8, 5), 0);
    CFillMngr none(nullptr, stroke, {0, 0, 0, 0});
    EXPECT_FALSE(none.initBoxFill({0, 0}, {5, 5}));
}

TEST(PolygonFiller, SquareAndRefusedShapes)
{
    TStroke stroke(5);
    AlphaTarget t(10, 10);
    CPolygonFiller f(nullptr, stroke, Whole(10, 10));
    f.setAlphaMode(255);
    const sFPos sq[] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
    ASSERT_TRUE(f.initPolygonFill(sq, 4));
    EXPECT_EQ(f.polygonFill(t.ch), 4);
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            EXPECT_EQ(t.v(x, y), (x >= 2 && x < 6 && y >= 2 && y < 6) ? 255 : 0) << x << "," << y;
    const sFPos two[] = {{0, 0}, {5, 5}};
    EXPECT_FALSE(f.initPolygonFill(two, 2));
    EXPECT_FALSE(f.initPolygonFill(sq, 0));
    const sFPos nan[] = {{0, 0}, {NAN, 5}, {5, 5}};
    EXPECT_FALSE(f.initPolygonFill(nan, 3));
    const sFPos outside[] = {{20, 20}, {30, 20}, {30, 30}};
    EXPECT_FALSE(f.initPolygonFill(outside, 3));
}

TEST(PolygonFiller, EvenOddAndShallowEdgeRamp)
{
    TStroke stroke(5);
    // Two overlapping squares as one outline: the overlap is a hole under the even-odd rule.
    AlphaTarget t(12, 12);
    CPolygonFiller f(nullptr, stroke, Whole(12, 12));
    f.setAlphaMode(255);
    const sFPos bow[] = {{1, 1}, {7, 1}, {7, 7}, {4, 7}, {4, 4}, {10, 4}, {10, 10}, {1, 10}, {1, 1}};
    ASSERT_TRUE(f.initPolygonFill(bow, 9));
    f.polygonFill(t.ch);
    EXPECT_EQ(t.v(2, 2), 255);
    EXPECT_EQ(t.v(5, 5), 0);
    EXPECT_EQ(t.v(8, 8), 255);
    // A shallow edge (4 pixels per row) ramps its coverage up over several pixels.
    AlphaTarget s(40, 8);
    CPolygonFiller g(nullptr, stroke, Whole(40, 8));
    g.setAlphaMode(255);
    const sFPos wedge[] = {{0, 0}, {32, 8}, {0, 8}};
    ASSERT_TRUE(g.initPolygonFill(wedge, 3));
    g.polygonFill(s.ch);
    // Row 4: the edge crosses x 18 at the row centre; the ramp of 1/4 steps ends the span.
    const int32_t y = 4;
    const int expect[] = {255, 255, 223, 159, 95, 0};
    for (int32_t x = 13; x <= 18; ++x)
        EXPECT_EQ(s.v(x, y), expect[x - 13]) << x;
    EXPECT_EQ(s.v(0, y), 255);
}

// Vertices and widths no integer holds (a recording may carry any float) fill what lies inside the
// target like a vertex just beyond it would, with every position still an integer on the way:
// a band and a wedge reaching far left or right, and an ellipse far wider than the target.
TEST(PolygonFiller, FarVerticesFillLikeNearOnes)
{
    TStroke stroke(5);
    struct Shape {
        std::vector<sFPos> (*points)(float far);
        int rows[10];  // the value of each row on the covered side
    } shapes[] = {
        {[](float far) { return std::vector<sFPos>{{far, 2}, {10, 2}, {10, 6}, {far, 6}}; },
         {0, 0, 255, 255, 255, 255, 0, 0, 0, 0}},
        // The slanted edges move half their slope from the row centre to the wedge's tips: the
        // ramp of such an edge, as long as a row step, leaves the first and last rows half covered.
        {[](float far) { return std::vector<sFPos>{{far, 4}, {10, 0}, {10, 8}}; },
         {127, 255, 255, 255, 255, 255, 255, 127, 0, 0}},
    };
    for (const float far : {3e23f, 3e38f, -3e23f, -3e38f, 2e9f}) {
        SCOPED_TRACE(far);
        for (const Shape& shape : shapes) {
            AlphaTarget t(20, 10);
            CPolygonFiller f(nullptr, stroke, Whole(20, 10));
            f.setAlphaMode(255);
            const std::vector<sFPos> p = shape.points(far);
            ASSERT_TRUE(f.initPolygonFill(p.data(), int32_t(p.size())));
            f.polygonFill(t.ch);
            // Inside the target the shape covers the side of x = 10 where its far vertex lies.
            for (int32_t y = 0; y < 10; ++y)
                for (int32_t x = 0; x < 20; ++x)
                    EXPECT_EQ(t.v(x, y), (far < 0) == (x < 10) ? shape.rows[y] : 0) << x << "," << y;
        }
        AlphaTarget e(20, 10);
        CEllipseFiller g(nullptr, stroke, Whole(20, 10), 1);
        g.setAlphaMode(255);
        if (g.initEllipseFill({-std::fabs(far), 0}, {std::fabs(far), 9})) g.ellipseFill(e.ch);
    }
}

TEST(EllipseFiller, SymmetricDiscAndVersionsDifferOnlyWhenClipped)
{
    TStroke stroke(5);
    auto fill = [&](int32_t ver, const sRect& clip, AlphaTarget& t) {
        CEllipseFiller f(nullptr, stroke, clip, ver);
        f.setAlphaMode(255);
        if (!f.initEllipseFill({2, 2}, {17, 17}))
            return false;
        f.ellipseFill(t.ch);
        return true;
    };
    AlphaTarget a(20, 20), b(20, 20);
    ASSERT_TRUE(fill(1, Whole(20, 20), a));
    ASSERT_TRUE(fill(0, Whole(20, 20), b));
    int differ = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            differ += a.v(x, y) != b.v(x, y);
            // Inside the disc's inscribed square everything is selected.
            if (x >= 6 && x <= 13 && y >= 6 && y <= 13) {
                EXPECT_EQ(a.v(x, y), 255) << x << "," << y;
            }
        }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(a.v(10, 10), 255);
    EXPECT_EQ(a.v(2, 2), 0);
    EXPECT_EQ(a.v(0, 10), 0);
    // Clipped at the layer's right edge: version 0 takes the slopes from the clipped box.
    AlphaTarget c(20, 20), d(20, 20);
    ASSERT_TRUE(fill(1, {0, 0, 12, 20}, c));
    ASSERT_TRUE(fill(0, {0, 0, 12, 20}, d));
    differ = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 12; ++x) {
            EXPECT_EQ(c.v(x, y), a.v(x, y)) << x << "," << y;
            differ += c.v(x, y) != d.v(x, y);
        }
    EXPECT_GT(differ, 0);
}

TEST(RotEllipse, DegenerateInputsAreRefused)
{
    std::vector<sFPos> pts;
    int32_t n = -1;
    EXPECT_FALSE(MakeRotEllipsePoints(pts, {5, 5}, {5, 5}, {5, 9}, n, 0));
    EXPECT_FALSE(MakeRotEllipsePoints(pts, {0, 0}, {10, 10}, {2, 2}, n, 0));  // collinear
    EXPECT_FALSE(MakeRotEllipsePoints(pts, {0, 0}, {10, 0}, {5, 4}, n, 7));   // no such mode
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(MakeRotEllipsePoints(pts, {-1e7f, 0}, {1e7f, 0}, {0, -1e7f}, n, 0));  // absurd size
}

TEST(RotEllipse, RowPointsAndOutlineLieOnTheRotatedEllipse)
{
    // A rotated ellipse: a diameter from (0, 0) to (20, 10), a shorter half diameter to (4, 14).
    const sFPos a{0, 0}, b{20, 10}, c{4, 14};
    SRotEllipse e;
    ASSERT_TRUE(e.setup(a, b, c));
    // The longer half diameter (a1, length^2 125) is a principal axis; the other axis is
    // perpendicular and just long enough for c to lie on the ellipse.
    const double ux = e.a1.x / std::sqrt(125.0), uy = e.a1.y / std::sqrt(125.0);
    const double cu = e.c1.x * ux + e.c1.y * uy, cv = -e.c1.x * uy + e.c1.y * ux;
    const double beta2 = cv * cv / (1.0 - cu * cu / 125.0);
    auto onEllipse = [&](const sFPos& p, double tol) {
        const double px = p.x - e.o1.x, py = p.y - e.o1.y;
        const double pu = px * ux + py * uy, pv = -px * uy + py * ux;
        return std::fabs(pu * pu / 125.0 + pv * pv / beta2 - 1.0) < tol;
    };
    EXPECT_TRUE(onEllipse(a, 1e-5) && onEllipse(b, 1e-5) && onEllipse(c, 1e-5));
    std::vector<sFPos> rows, outline;
    int32_t nr = 0, no = 0;
    ASSERT_TRUE(MakeRotEllipsePoints(rows, a, b, c, nr, 0));
    ASSERT_GT(nr, 10);
    for (const sFPos& p : rows)
        EXPECT_TRUE(onEllipse(p, 1e-3)) << p.x << "," << p.y;
    ASSERT_TRUE(MakeRotEllipsePoints(outline, a, b, c, no, 1));
    ASSERT_EQ(no % 4, 0);
    for (const sFPos& p : outline)
        EXPECT_TRUE(onEllipse(p, 1e-3)) << p.x << "," << p.y;
    EXPECT_TRUE(outline.front() == (sFPos{b.x, b.y}));
}

}  // namespace
