#include "palette/palette_operations.h"

#include <gtest/gtest.h>

#include "brush/paint_param.h"
#include "brush/tool_model.h"
#include "controls/num_mngr.h"
#include "palette/brush_options.h"

namespace {

// An image nib is sized by its scale in per cent, any other by its radius.
TEST(PaletteOperations, NibRadiusAsTheControlShowsIt)
{
    TPaintParam round(pmPencil5);
    round.FRadius = 12.5f;
    EXPECT_FLOAT_EQ(SelectNibRadius(round), 12.5f);
    EXPECT_FLOAT_EQ(SelectNibRealRadius(round), round.RealRadius());
    TPaintParam shaped(pmPencil5);
    const uint8_t px[4] = {255, 0, 0, 255};
    shaped.SetShapeImage(px, 2, 2);
    shaped.FShapeImageScale = 1.5f;
    shaped.FRadius = 7.0f;
    EXPECT_FLOAT_EQ(SelectNibRadius(shaped), 150.0f);
}

// The size keys move the brush frame's slider by 0.03 (20 px in the middle of 0.1 .. 500: the
// upper half spans 480 px) and the old layout's by 0.05 of the slider as its filters show it:
// from 20 px, 0.55 and 0.45 of the reshaped 0.1 .. 200 slider. Both stop at the ends.
TEST(PaletteOperations, NibSizeSteps)
{
    TNumMngr frame;
    frame.setValueMin(0.1f);
    frame.setValueMax(500.0f);
    frame.setUseCenter(true);
    frame.setValueCenter(20.0f);
    frame.setValue(20.0f);
    StepNibSizePosition(frame, true);
    EXPECT_NEAR(frame.Value(), 48.8f, 1e-3f);
    StepNibSizePosition(frame, false);
    StepNibSizePosition(frame, false);
    EXPECT_NEAR(frame.Value(), 20.0f - 19.9f * 0.06f, 1e-3f);
    frame.setValue(499.0f);
    StepNibSizePosition(frame, true);
    EXPECT_FLOAT_EQ(frame.Value(), 500.0f);

    TNumMngr old;
    old.setValueMin(0.1f);
    old.setValueMax(200.0f);
    const struct {
        bool up;
        float expect;
    } cases[] = {{true, 21971.0f / 919.45f}, {false, 18009.0f / 1079.55f}};
    for (const auto& c : cases) {
        old.setValue(20.0f);
        StepNibSizeFiltered(old, c.up, NibRadiusInFilter, NibRadiusOutFilter);
        EXPECT_NEAR(old.Value(), c.expect, 2e-3f) << c.up;
    }
    old.setValue(200.0f);
    StepNibSizeFiltered(old, true, NibRadiusInFilter, NibRadiusOutFilter);
    EXPECT_NEAR(old.Value(), 200.0f, 1e-3f);
}

}  // namespace
