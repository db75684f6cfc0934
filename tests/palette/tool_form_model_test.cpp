#include "palette/tool_form_model.h"

#include <gtest/gtest.h>

#include "brush/pen_render.h"
#include "brush/pen_render5.h"
#include "brush/stroke_mngr.h"
#include "brush/stroke_mngr5.h"
#include "brush/tone_mngr.h"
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

// Documents paint through the palette's tone set once the brush reaches them; when the set goes,
// every document still holding it lets go (one closed before is not touched), while a document
// playing a recording keeps playback's set.
TEST(ToolFormModel, DocumentsLetGoOfAToneSetThatGoes)
{
    TToolFormModel m;
    auto tones = std::make_unique<CToneMngr>();
    CToneMngr play;
    std::unique_ptr<TPaper> closed = TPaper::Create(nullptr), live = TPaper::Create(nullptr),
                            playing = TPaper::Create(nullptr);
    ASSERT_TRUE(closed && live && playing);
    m.setToneSet(tones.get());
    for (TPaper* p : {closed.get(), live.get(), playing.get()}) {
        m.DispatchPaintParam(*p);
        EXPECT_EQ(p->getToneMngr(), tones.get());
    }
    playing->setToneMngr(&play);
    m.releaseDocument(*closed);
    closed.reset();
    m.setToneSet(nullptr);
    tones.reset();
    EXPECT_EQ(live->getToneMngr(), nullptr);
    EXPECT_EQ(playing->getToneMngr(), &play);
}

// Each brush mode keeps its own brush, made from the source at its first use; a tool without a
// brush edits the last brush used.
TEST(ToolFormModel, EveryBrushModeKeepsItsOwnBrush)
{
    TToolFormModel m;
    int made = 0;
    m.setBrushSource([&](uint8_t mode) {
        ++made;
        auto p = std::make_unique<TPaintParam>(mode);
        p->FRadius = mode == pmEraser5 ? 12.0f : 3.0f;
        return p;
    });
    m.FToolMode = tdPencil5;
    EXPECT_FLOAT_EQ(m.aliasParam().FRadius, 3.0f);
    m.SetPenRadius(7.0f);
    m.FToolMode = tdEraser5;
    EXPECT_EQ(m.brushMode(), pmEraser5);
    EXPECT_FLOAT_EQ(m.aliasParam().FRadius, 12.0f);
    m.FToolMode = tdSelectRectangle;
    EXPECT_EQ(m.brushMode(), pmEraser5);
    m.SetPenRadius(9.0f);
    m.FToolMode = tdPencil5;
    EXPECT_FLOAT_EQ(m.aliasParam().FRadius, 7.0f);
    m.FToolMode = tdEraser5;
    EXPECT_FLOAT_EQ(m.aliasParam().FRadius, 9.0f);
    EXPECT_EQ(made, 2);
    // A source that answers with another mode's brush is not taken.
    m.setBrushSource([](uint8_t) { return std::make_unique<TPaintParam>(pmPencil5); });
    EXPECT_EQ(m.paramFor(pmPencil4).Mode(), pmPencil4);
}

// The hand-over to a document fills both engines whatever the document's level is yet: a new
// document gets its level after its first hand-over, and a level switch must find the brush.
TEST(ToolFormModel, HandOverFillsBothEnginesOfADocument)
{
    TToolFormModel m;
    m.FToolMode = tdPencil4;
    m.SetPenRadius(5.5f);
    m.aliasParam().setSpace(0.37f);
    m.aliasParam().FSmoothLevel = 3;
    m.SetForegroundColor(0x0000C0u);
    std::unique_ptr<TPaper> doc = TPaper::Create(nullptr);
    ASSERT_TRUE(doc);
    for (ePaintLevel level : {PAINT_LEVEL_kV2, PAINT_LEVEL_kV4, PAINT_LEVEL_kV5}) {
        SCOPED_TRACE(int(level));
        doc->switchPaintLevel(level);
        ASSERT_TRUE(m.DispatchPaintParam(*doc));
        EXPECT_EQ(doc->getPenRender4().getPenParam().radius, 550);
        EXPECT_FLOAT_EQ(doc->getPenRender5().getRadius(), 5.5f);
        SStrokeParam p4, p5;
        doc->getStrokeMngr4().getParam(p4);
        doc->getStrokeMngr5().getParam(p5);
        EXPECT_EQ(p4.spacing, 370);
        EXPECT_EQ(p5.spacing, 370);
        EXPECT_EQ(p4.smooth, 3);
        EXPECT_EQ(p5.smooth, 3);
        EXPECT_NE(doc->GetActivePenShapeObj(), nullptr);
        EXPECT_EQ(m.stroke().DrawColor(), 0x0000C0u);
    }
}

}  // namespace
