/*
 * Drives short strokes through CStrokeMngr and checks how many dabs come out, where they land and
 * which boxes they touch. Rig wires a stroke, a pen renderer and a recording pipeline together;
 * begin sets the correction, resets and starts, and move adds a point and has stroker walk the new
 * segment and return its dab count. CCorrect, which turns raw input into segment ends, is tested
 * by itself.
 */
#include "brush/stroke_mngr.h"

#include <gtest/gtest.h>

#include "brush/pen_render.h"
#include "brush/stroke.h"
#include "image/channel.h"
#include "image/tmtc.h"
#include "tests/brush/test_pipelines.h"

namespace {

TEST(StrokeMngr, AveragedCorrectorStartsHalfway) {
    CCorrect c;
    ASSERT_TRUE(c.start());
    // The first point counts with pressure 0 although 0.8 is given, and p1 is the mean of both: x
    // (10 + 20) / 2 = 15, y (10 + 30) / 2 = 20, pressure (0 + 0.8) / 2 = 0.4.
    c.add({10, 10, 0.8f});
    c.add({20, 30, 0.8f});
    SStrokeData p0, p1;
    ASSERT_TRUE(c.getP0(p0) && c.getP1(p1));
    EXPECT_EQ(p0.x, 10.0f);
    EXPECT_EQ(p0.p, 0.0f);
    EXPECT_EQ(p1.x, 15.0f);
    EXPECT_EQ(p1.y, 20.0f);
    EXPECT_FLOAT_EQ(p1.p, 0.4f);
    c.setType(corRaw);
    ASSERT_TRUE(c.start());
    c.add({1, 1, 1});
    c.add({5, 1, 1});
    ASSERT_TRUE(c.getP0(p0) && c.getP1(p1));
    EXPECT_EQ(p0.x, 1.0f);
    EXPECT_EQ(p1.x, 5.0f);
    c.setType(corMaxNum);
    EXPECT_FALSE(c.start());
    EXPECT_FALSE(c.add({1, 1, 1}));
}

struct Rig {
    TStroke stroke{4};
    CPenRender render{&stroke};
    kestrova_test::RecordingPipeline pipe;
    CStrokeMngr mngr{&stroke, &render};
    TMTC image;
    TChannel channel{64, 64};
    Rig() {
        image.Resize(64, 64);
        render.setPixelPipeline(&pipe);
        SPenParam pp;
        InitPenParam(pp, 4.0f);
        render.changePenParam(pp);
    }
    // Correction and targets must be in place before start. ASSERT_TRUE leaves just this function,
    // so a test goes on after a failed start.
    void begin(float x, float y, uint8_t correction = corRaw) {
        mngr.setCorrection(correction);
        mngr.reset(0, &image, &channel, nullptr, &stroke);
        ASSERT_TRUE(mngr.start({x, y, 1.0f}, 0));
    }
    int move(float x, float y, float p = 1.0f) {
        mngr.add({x, y, p});
        return mngr.stroker();
    }
};

TEST(StrokeMngr, SpacingDecidesWhichStepsLayDabs) {
    const struct {
        int32_t spacing, everyFreqR, highDensityR;
        int dabs;
    } cases[] = {
        {1000, 0, 0, 3},   // every 4th of 10 steps (radius 4): steps 0, 4, 8
        {0, 0, 0, 10},     // spacing 0 is raised: one dab per step, no division by zero
        {1000, 5, 0, 10},  // below everyFreqR every step lays a dab
        {1000, 5, 5, 20},  // below highDensityR too: the steps double
    };
    for (const auto& c : cases) {
        Rig rig;
        SStrokeParam sp;
        InitStrokeParam(sp);
        sp.spacing = c.spacing;
        sp.everyFreqR = c.everyFreqR;
        sp.highDensityR = c.highDensityR;
        rig.mngr.setParam(sp);
        rig.begin(10, 10);
        EXPECT_EQ(rig.move(20, 12), c.dabs) << c.spacing << " " << c.everyFreqR << " " << c.highDensityR;
    }
}

TEST(StrokeMngr, ShortAndStillSegments) {
    Rig rig;
    rig.begin(10, 10);
    const float progress = rig.stroke.PenProgress();
    EXPECT_EQ(rig.move(10, 10), 0);  // the same point: nothing, no progress
    EXPECT_EQ(rig.stroke.PenProgress(), progress);
    EXPECT_EQ(rig.move(10.4f, 10.3f), 1);  // under a pixel: one step over the whole segment
    // The list holds the dabs of the whole rig so far, so one entry also shows that neither start
    // nor the still move laid any.
    ASSERT_EQ(rig.pipe.dabs.size(), 1u);
    EXPECT_FLOAT_EQ(rig.pipe.dabs[0].x, 10.25f);
    EXPECT_FLOAT_EQ(rig.pipe.dabs[0].y, 10.25f);
}

TEST(StrokeMngr, TripledStepsBelowSevenTenths) {
    Rig rig;
    SStrokeParam sp;
    InitStrokeParam(sp);
    sp.enbPrsRadius = true;
    // Radius 4 is below both limits, so each step lays a dab and the count equals the steps: 4
    // pixels x 3 = 12.
    sp.everyFreqR = 100;
    sp.highDensityR = 100;
    rig.mngr.setParam(sp);
    SPenParam pp;
    InitPenParam(pp, 4.0f);
    pp.radiusMin = 125;  // 0.5 pixel at zero pressure
    rig.render.changePenParam(pp);
    rig.begin(10, 10);
    // The corrector starts at pressure 0: the smaller end radius is 0.5, so three steps per pixel.
    EXPECT_EQ(rig.move(14, 10), 12);
}

TEST(StrokeMngr, BoxesHaveEvenEdgesAndGrowOverTheStroke) {
    Rig rig;
    rig.begin(10, 10);
    rig.move(20, 10);
    sBox b, all;
    rig.mngr.getUpdateBox(b);
    rig.mngr.getUpdateAllBox(all);
    EXPECT_EQ(b.x % 2, 0);
    EXPECT_EQ(b.w % 2, 0);
    EXPECT_LE(b.x, 10 - 4);
    EXPECT_GE(b.x + b.w, 20 + 4);
    rig.move(40, 30);
    sBox b2, all2;
    rig.mngr.getUpdateBox(b2);
    rig.mngr.getUpdateAllBox(all2);
    // The second segment starts at x = 20, so its own box begins further right, while the stroke's
    // box keeps its left edge.
    EXPECT_GT(b2.x, b.x);  // the last call only
    EXPECT_EQ(all2.x, all.x);
    EXPECT_GE(all2.y + all2.h, 30 + 4);
}

TEST(StrokeMngr, RefusedModeFailsTheStart) {
    Rig rig;
    // begin asserts a successful start, so reset and start are called directly here.
    rig.render.changeMode(9, 255, -1, 0);
    rig.mngr.reset(0, &rig.image, &rig.channel, nullptr, &rig.stroke);
    EXPECT_FALSE(rig.mngr.start({1, 1, 1}, 0));
}

}  // namespace
