#include "brush/stroke_smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A section of the B-spline is split where its middle strays half a pixel or more from the chord.
// Three equal points and a fourth d pixels below: the section runs from (0, 0) to (0, d / 6), its
// middle (t = 1/2) lies at d / 48 and the chord's middle at d / 12, d / 16 apart.
TEST(Interpolater, SectionsSplitWhereTheCurveStraysHalfAPixelFromTheChord) {
    struct Case {
        float d;
        std::vector<float> ys;  // the points of the section
    };
    const Case cases[] = {
        {7.2f, {0.0f, 1.2f}},           // 0.45 from the chord: one straight piece
        {12.0f, {0.0f, 0.25f, 2.0f}},   // 0.75: split once
        // y = 16 t^3: the halves stray 0.75 and 2.25, of their halves only (3/4, 1) 0.66 again.
        {96.0f, {0.0f, 0.25f, 2.0f, 6.75f, 10.71875f, 16.0f}},
    };
    for (const Case& c : cases) {
        CInterpolater ip;
        ip.setType(iptBSpline);
        ip.start(SStrokeData{0.0f, 0.0f, 0.5f});
        ip.add(SStrokeData{0.0f, 0.0f, 0.5f});
        ip.add(SStrokeData{0.0f, 0.0f, 0.5f});
        std::vector<SStrokeData> pts;
        EXPECT_FALSE(ip.getInterpolatePoints(&pts));  // a section needs four points
        ip.add(SStrokeData{0.0f, c.d, 1.0f});
        ASSERT_TRUE(ip.getInterpolatePoints(&pts));
        ASSERT_EQ(pts.size(), c.ys.size()) << c.d;
        for (size_t i = 0; i < pts.size(); ++i) {
            EXPECT_EQ(pts[i].x, 0.0f);
            EXPECT_NEAR(pts[i].y, c.ys[i], 1e-5f) << c.d << " point " << i;
        }
    }
}

// A section's pressure runs in a straight line in t from the second newest point's (t = 0) to the
// newest's (t = 1); the two older points' pressures play no part. Positions follow y = 16 t^3.
TEST(Interpolater, SectionPressureRunsFromTheSecondNewestToTheNewestPoint) {
    CInterpolater ip;
    ip.setType(iptBSpline);
    ip.start(SStrokeData{0.0f, 0.0f, 0.1f});
    ip.add(SStrokeData{0.0f, 0.0f, 0.2f});
    ip.add(SStrokeData{0.0f, 0.0f, 0.4f});
    ip.add(SStrokeData{0.0f, 96.0f, 0.9f});
    std::vector<SStrokeData> pts;
    ASSERT_TRUE(ip.getInterpolatePoints(&pts));
    ASSERT_EQ(pts.size(), 6u);
    EXPECT_EQ(pts.front().p, 0.4f);
    EXPECT_EQ(pts.back().p, 0.9f);
    for (const SStrokeData& d : pts) {
        const float t = std::cbrt(d.y / 16.0f);
        EXPECT_NEAR(d.p, 0.4f + 0.5f * t, 1e-5f) << d.y;
    }
}

}  // namespace
