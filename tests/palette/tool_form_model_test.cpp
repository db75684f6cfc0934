#include "palette/tool_form_model.h"

#include <gtest/gtest.h>

#include "brush/pen_render5.h"

namespace {

TEST(ToolFormModel, FreshPaletteAndItsBrush)
{
    TToolFormModel m;
    EXPECT_EQ(m.FToolSubMode, tskDrawLocus);
    EXPECT_EQ(m.foreground(), 0x000000u);
    EXPECT_EQ(m.background(), 0xFFFFFFu);
    EXPECT_EQ(m.stroke().DrawColor(), 0x000000u);
    m.SetForegroundColor(0xFF123456u);
    EXPECT_EQ(m.stroke().DrawColor(), 0x123456u);
    // The outline follows the brush radius and the zoom.
    m.SetPenRadius(6.0f);
    EXPECT_EQ(m.ghostSize(1.0f), (sSize{6, 6}));
    EXPECT_EQ(m.ghostSize(1.5f), (sSize{9, 9}));
    // The brush reaches the renderer a document paints with.
    TStroke other(5);
    CPenRender5 render(&other);
    ASSERT_TRUE(m.DispatchPaintParam(render, nullptr));
    EXPECT_FLOAT_EQ(render.getRadius(), 6.0f);
    EXPECT_EQ(m.stroke().DrawColor(), 0x123456u);
}

}  // namespace
