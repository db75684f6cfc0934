#include "palette/tool_form_model.h"

#include <gtest/gtest.h>

#include "brush/pen_render5.h"
#include "document/paper.h"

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

// The stroke outlives every document: a document that goes takes its binding with it, and only
// its own; the brush then reaches the next document's renderer as before.
TEST(ToolFormModel, ClosedDocumentLeavesNothingInTheStroke)
{
    TToolFormModel m;
    std::unique_ptr<TPaper> a = TPaper::Create(nullptr);
    std::unique_ptr<TPaper> b = TPaper::Create(nullptr);
    ASSERT_TRUE(a && b);
    a->SetupStrokePixelFuncs(m.stroke());
    ASSERT_NE(m.stroke().pixelPipeline(), nullptr);
    m.releaseDocument(*b);
    EXPECT_NE(m.stroke().pixelPipeline(), nullptr);
    m.releaseDocument(*a);
    EXPECT_EQ(m.stroke().pixelPipeline(), nullptr);
    a.reset();
    ASSERT_TRUE(m.DispatchPaintParam(b->getPenRender5(), &b->getStrokeMngr5()));
    b->SetupStrokePixelFuncs(m.stroke());
    EXPECT_NE(m.stroke().pixelPipeline(), nullptr);
}

}  // namespace
