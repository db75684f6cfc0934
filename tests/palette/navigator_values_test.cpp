// The zoom field's slider puts 100 % in its middle and reaches both ends of 3.125 % to 3200 %; with
// Shift the zoom stops on the nearer table entry and the rotation on 15-degree steps; the zoom
// buttons step from the zoom shown to the next table entry.
#include "palette/navigator_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

// A part of the window's table, enough to show the choices.
constexpr std::array<int32_t, 7> kTable = {1125, 18000, 27000, 36000, 48000, 54000, 72000};

int32_t Step(int32_t scale, bool up)
{
    if (up) {
        for (int32_t s : kTable)
            if (s > scale) return s;
    } else {
        for (auto it = kTable.rbegin(); it != kTable.rend(); ++it)
            if (*it < scale) return *it;
    }
    return scale;
}

// The zoom in percent a slider position stands for.
float Percent(float sliderPos, bool adjust)
{
    return (DispScaleOutFilter(sliderPos, adjust, Step) * 31.96875f + 0.03125f) * 100.0f;
}

TEST(NavigatorValues, TheZoomSliderBendsAroundOneHundredPercent)
{
    // Linear position of 100 % on 3.125..3200 is (1 - 1/32) / 31.96875.
    const float linear100 = (1.0f - 0.03125f) / 31.96875f;
    EXPECT_FLOAT_EQ(DispScaleInFilter(linear100), 0.5f);
    EXPECT_FLOAT_EQ(DispScaleInFilter(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(DispScaleInFilter(1.0f), 1.0f);
    // Out of range positions are held to the ends.
    EXPECT_FLOAT_EQ(DispScaleInFilter(-3.0f), 0.0f);
    EXPECT_FLOAT_EQ(DispScaleInFilter(7.0f), 1.0f);
    EXPECT_NEAR(Percent(0.5f, false), 100.0f, 1e-3f);
    EXPECT_NEAR(Percent(-1.0f, false), 3.125f, 1e-4f);
    EXPECT_NEAR(Percent(2.0f, false), 3200.0f, 0.05f);
    // In and out are inverse.
    for (float p : {0.1f, 0.3f, 0.7f, 0.95f}) EXPECT_NEAR(DispScaleOutFilter(DispScaleInFilter(p), false, Step), p, 1e-5f) << p;
}

TEST(NavigatorValues, ShiftStopsOnTheNearerTableEntry)
{
    // The slider position whose zoom is the given percentage.
    auto at = [](float percent) { return DispScaleInFilter((percent / 100.0f - 0.03125f) / 31.96875f); };
    const struct {
        float percent, want;
    } cases[] = {
        {110.0f, 100.0f},   // between 100 and 133.3: nearer 100
        {120.0f, 133.33f},  // nearer 133.3
        {141.0f, 133.33f},
        {145.0f, 150.0f},
        {100.0f, 100.0f},   // an entry stays
        {60.0f, 50.0f},
        {70.0f, 75.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(Percent(at(c.percent), true), c.want, 0.01f) << c.percent;
        EXPECT_NEAR(Percent(at(c.percent), false), c.percent, 0.01f) << c.percent;
    }
}

TEST(NavigatorValues, ShiftTurnsInFifteenDegreeSteps)
{
    // 0..1 over -180..180: 1/24 is 15 degrees.
    EXPECT_FLOAT_EQ(DispRotOutFilter(0.52f, true), 0.5f);
    EXPECT_FLOAT_EQ(DispRotOutFilter(0.5208f, true), 0.5f);
    EXPECT_FLOAT_EQ(DispRotOutFilter(0.5209f, true), 13.0f / 24.0f);
    EXPECT_FLOAT_EQ(DispRotOutFilter(0.52f, false), 0.52f);
}

TEST(NavigatorValues, TheZoomButtonsStepThroughTheTable)
{
    const struct {
        float percent;
        bool in;
        float want;
    } cases[] = {
        {100.0f, true, 133.333f}, {100.0f, false, 75.0f}, {110.0f, true, 133.333f}, {110.0f, false, 100.0f},
        {200.0f, true, 200.0f},   // past the table's end the zoom stays
        {3.125f, false, 3.125f},
    };
    for (const auto& c : cases) EXPECT_NEAR(ZoomButtonStep(c.percent, c.in, Step), c.want, 0.001f) << c.percent << c.in;
}

}  // namespace
