/*
 * Checks the state a TStroke keeps between and during strokes: spacing, clamped pen settings, the
 * changed flag, the point history and the touched ranges. It then checks what the stroke asks of
 * its pixel pipeline and how DrawLine walks a segment into an alpha plane. Setters hold values to
 * their range on the way in, while some getters adjust again on reading, so several tests write
 * m_penSpacing directly or change the pipeline's answer after setting a value.
 */
#include "brush/stroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/brush/test_pipelines.h"

namespace {

TEST(Stroke, SpacingPerDrawMode) {
    TStroke s(2);
    s.SetDrawMode(DM_PEN);
    s.setPenSpacing(1.5f);
    EXPECT_FLOAT_EQ(s.getPenSpacing(), 1.0f / 6.0f);
    s.SetDrawMode(DM_AIRBRUSH);
    s.m_penSpacing = 0.01f;
    EXPECT_FLOAT_EQ(s.getPenSpacing(), 0.02f);
    // Comparisons with NaN are false, so the lower limit has to be written so that NaN ends on
    // 0.02 too.
    s.m_penSpacing = NAN;
    EXPECT_FLOAT_EQ(s.getPenSpacing(), 0.02f);
    s.SetDrawMode(77);  // an unknown mode from an event offers no option and never indexes past a table
    EXPECT_FALSE(s.IfPenMinEnabled());
    EXPECT_FALSE(s.isScreenToneSupported());
}

TEST(Stroke, ChangedFlagAndClamps) {
    TStroke s(2);
    s.SetChanged(false);
    s.SetPenWidth(1000.0f);
    EXPECT_EQ(s.PenWidth(), 500.0f);
    EXPECT_TRUE(s.Changed());
    s.SetChanged(false);
    // Setting the value already held, here the clamped 500, must not raise the flag again.
    s.SetPenWidth(500.0f);
    EXPECT_FALSE(s.Changed());
    s.SetPenEffectAdd(150.0f);
    EXPECT_EQ(s.PenEffect(), 100.0f);
    EXPECT_FALSE(s.Changed());
    s.setOpaque(0.0f);
    EXPECT_EQ(s.getOpaque(), 0.01f);
    s.setOpaque(std::numeric_limits<float>::quiet_NaN());  // from a damaged recording
    EXPECT_EQ(s.getOpaque(), 0.01f);
    EXPECT_FALSE(s.switchMaskProtection(false, false));
    EXPECT_TRUE(s.switchMaskProtection(true, false));
    // The flag was last cleared before the repeated width, so this covers the effect, opacity and
    // mask protection calls as well.
    EXPECT_FALSE(s.Changed());
    EXPECT_TRUE(s.switchScreenTone(true, false));
    EXPECT_TRUE(s.Changed());
}

TEST(Stroke, HistoryAndRanges) {
    TStroke s(0);
    s.initBeginStrokeState(0, 0, 1, 0xFFFFFF);
    sBox box;
    s.GetMinimumStrokeRange(box);
    EXPECT_LT(box.w, 0);
    EXPECT_LT(box.h, 0);
    s.AddStroke(4, 4, 1);
    SStrokeData sd;
    s.getSD(sd, 1);
    // The new point is averaged with the start: (0 + 4) / 2 = 2 and pressure (0 + 1) / 2 = 0.5, so
    // the start counts with pressure 0.
    EXPECT_EQ(sd.x, 2.0f);
    EXPECT_EQ(sd.y, 2.0f);
    EXPECT_EQ(sd.p, 0.5f);
    s.m_bRawPoint = true;
    s.AddStroke(8, 8, 1);
    s.getSD(sd, 1);
    EXPECT_EQ(sd.x, 4.0f);  // raw mode keeps the previous raw point

    s.SetPenWidth(3.0f);
    // At width 3 the range reaches 6 pixels to either side of the point: x from 10 - 6 = 4 to 16,
    // y from 20 - 6 = 14 to 26.
    s.setStrokePos(10, 20, 1, 10, 20, 1);
    s.MinimumRectUpdate();
    s.GetMinimumMoveRange(box);
    EXPECT_EQ(box.x, 4);
    EXPECT_EQ(box.y, 14);
    EXPECT_EQ(box.w, 12);
    EXPECT_EQ(box.h, 12);
}

TEST(Stroke, PenSettingsPerModeAndPipelineServices) {
    struct Counting : kestrova_test::RecordingPipeline {
        void selectStrokePixelFuncs(const TStroke&) override { ++selects; }
        void setAirMap(uint8_t map, bool force) override {
            lastMap = map;
            forced = force;
        }
        bool isPaintLevelkV1() const override { return kv1; }
        int selects = 0;
        uint8_t lastMap = 255;
        bool forced = false;
        bool kv1 = false;
    } pipe;
    TStroke s(0);
    s.setPixelPipeline(&pipe);
    s.initPenSetting(DM_DARKEN);
    EXPECT_EQ(s.PenWidth(), 25.0f);
    EXPECT_EQ(s.PenEffect(), 50.0f);
    EXPECT_FLOAT_EQ(s.m_penSpacing, 0.15f);
    EXPECT_EQ(pipe.lastMap, ABMAP_CIRCLE);
    EXPECT_TRUE(pipe.forced);
    EXPECT_EQ(pipe.selects, 2);  // tone and gradation both reselect
    s.initPenSetting(DM_BLUR2);
    EXPECT_FLOAT_EQ(s.PenWidth(), 0.1f);
    s.SetDrawMode(DM_PEN);
    s.SetPenWidth(10.0f);
    s.SetPenMin(40.0f);
    s.SetPenIfSize(true);
    // The minimum is a percentage of the width: 40 % of 10 is 4, and half pressure adds half of
    // the remaining 6, giving 7.
    EXPECT_FLOAT_EQ(s.GetPenWidth(0.5f), 4.0f + 0.5f * 6.0f);
    s.setOpaque(0.5f);
    // 0.5 x 255 = 127.5 is cut, not rounded.
    EXPECT_EQ(s.OpaqueDWORD(), 127u);
    // The pipeline is asked on reading: the opacity set to 0.5 now reads as full without another
    // setter call.
    pipe.kv1 = true;
    EXPECT_EQ(s.getOpaque(), 1.0f);
    EXPECT_EQ(s.OpaqueDWORD(), 255u);
}

}  // namespace

namespace {

TEST(Stroke, OldestLevelLineStepsAndDabs) {
    struct Case {
        float width;
        int32_t steps;
    };
    for (const Case& c : {Case{1.5f, 22}, Case{4.0f, 11}}) {
        TStroke s(0);
        s.initPenSetting(DM_PEN);
        s.SetPenIfSize(false);
        s.SetPenWidth(c.width);
        TChannel alpha(32, 32);
        alpha.PixelFill(0);
        s.initBeginStrokeState(4, 8, 1, 0xFFFFFF);
        s.DrawLine(4, 8, 1, 14, 8, 1, nullptr, &alpha, 0);
        EXPECT_EQ(s.PenCount(), c.steps) << c.width;
        // A step adds 10 / 11 x 4 at either width, so the thin pen's doubled steps double the
        // progress: 80 against 40.
        EXPECT_FLOAT_EQ(s.PenProgress(), static_cast<float>(c.steps) * 10.0f / 11.0f * 4.0f) << c.width;
        EXPECT_GT(alpha.getColor(9, 8), 0u) << c.width;
        EXPECT_EQ(alpha.getColor(9, 20), 0u) << c.width;
    }
    TStroke s(0);
    s.initPenSetting(DM_PEN);
    s.DrawLine(0, 0, 1, 1e30f, 0, 1, nullptr, nullptr, 0);  // a damaged segment walks nothing
    EXPECT_EQ(s.PenCount(), 0);
}

}  // namespace
