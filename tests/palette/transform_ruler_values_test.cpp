// The tool options of the free transform and of the ruler tool against a real document: values
// the window reports are shown without acting, values changed here reach the transform or the
// ruler, and a ruler slider previews on the working record and records one event at its release.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"
#include "brush/stroke.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "events/event_mngr.h"
#include "palette/transform_ruler_values.h"
#include "playback/play_paper.h"
#include "tools/sample_session.h"

namespace {

struct Window : IToolOptionWindow {
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
    TStroke stroke{5};
    int params = 0, perspective = -1, flips = 0, ends = 0, redraws = 0, modified = 0;
    eTransformType lastType = TRANSFORM_NONE;
    float lastX = 0, lastY = 0, lastAngle = 0;
    bool editing = false, applied = false;

    Window()
    {
        EXPECT_TRUE(BeginSampleDocument(*paper, stroke, "options", 1000, 600));
        paper->setInitialtRuler();
    }
    TPaper* optionPaper() const override { return paper; }
    bool optionPlaying() const override { return false; }
    bool transformParam(eTransformType type, float x, float y, float angle) override
    {
        ++params;
        lastType = type;
        lastX = x;
        lastY = y;
        lastAngle = angle;
        return paper->doTransform(type, x, y, angle);
    }
    bool setPerspectiveRatio(int32_t ratio) override
    {
        perspective = ratio;
        return true;
    }
    bool TransformFlipLR() override { return ++flips > 0; }
    bool TransformFlipTB() override { return ++flips > 0; }
    bool transformEnd(bool apply) override
    {
        ++ends;
        applied = apply;
        return paper->doTransformEnd(apply);
    }
    void changeTransformParamStart() override {}
    void changeTransformParamEnd() override {}
    void setIsRulerEditing(bool flag) override { editing = flag; }
    void rulerRedraw() override { ++redraws; }
    void optionModified() override { ++modified; }
    uint32_t events() const { return paper->__getEventMngr()->getCurLength(); }
};

TEST(TransformOptions, ReportedValuesShowAndTypedValuesTransform)
{
    Window w;
    ASSERT_TRUE(w.paper->eventSelectRect(w.paper->getActiveFlow(), 0, {100, 100}, {300, 200}, matNew, true));
    ASSERT_TRUE(w.paper->doSelectTransform());
    TTransformOptionValues v;
    v.bind(&w);
    v.initView(1000, 600, 200, 150);
    EXPECT_EQ(v.NumMngrX.ValueMin(), -500);
    EXPECT_EQ(v.NumMngrX.ValueMax(), 1500);
    EXPECT_EQ(v.NumMngrX.ValueCenter(), 500);
    EXPECT_EQ(v.NumMngrY.ValueMin(), -300);
    EXPECT_EQ(v.NumMngrY.ValueMax(), 900);
    EXPECT_EQ(v.NumMngrWidth.Value(), 100);
    EXPECT_EQ(v.NumMngrRot.Value(), 0);
    // What the window reports is shown without being sent back.
    v.setTransScale(130, 80);
    v.setTransAngle(12);
    v.setTransDat(210, 160);
    EXPECT_EQ(v.NumMngrWidth.Value(), 130);
    EXPECT_EQ(v.NumMngrRot.Value(), 12);
    EXPECT_EQ(w.params, 0);
    // Typed: a width with the aspect fixed scales both ways.
    v.chkFix = true;
    v.NumMngrWidth.setValue(150);
    EXPECT_EQ(w.params, 1);
    EXPECT_EQ(w.lastType, TRANSFORM_SCALE);
    EXPECT_EQ(v.NumMngrHeight.Value(), 150);
    EXPECT_EQ(w.lastY, 150);
    EXPECT_NEAR(w.paper->getSelectTransform()->scaleW(), 150, 1e-3);
    // The pivot, the rotation in radians, the perspective, the flips and the end.
    v.NumMngrX.setValue(250);
    EXPECT_EQ(w.lastType, TRANSFORM_ANCHOR);
    EXPECT_EQ(w.lastX, 250);
    v.NumMngrRot.setValue(30);
    EXPECT_EQ(w.lastType, TRANSFORM_ROTATE);
    EXPECT_NEAR(w.lastAngle, 0.5235988f, 1e-6);
    v.NumMngrPers.setValue(40.7f);
    EXPECT_EQ(w.perspective, 40);
    v.TransformOptionChange(TTransformOptionValues::sndFlipLR);
    EXPECT_EQ(w.flips, 1);
    bool ended = false;
    v.OnEnd = [&] { ended = true; };
    v.TransformOptionChange(TTransformOptionValues::sndOk);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(w.applied);
    EXPECT_EQ(w.paper->getSelectTransform(), nullptr);
    // Without a transform nothing is sent.
    const int before = w.params;
    v.NumMngrWidth.setValue(90);
    EXPECT_EQ(w.params, before);
}

TEST(RulerOptions, ParallelSlidersPreviewThenRecordOnce)
{
    Window w;
    TPaper& p = *w.paper;
    TPaperRulers rulers = p.Rulers();
    ASSERT_TRUE(rulers.eventCreateParallelRuler(true));
    auto* r = static_cast<TParallelData*>(p.getActiveRulerData());
    ASSERT_TRUE(rulers.eventRulerChangeDens(p.__getRulerMngr()->activeIndex(), 153, true));
    TRulerOptionValues v;
    v.bind(&w);
    ASSERT_TRUE(v.initView(r, false));
    EXPECT_TRUE(v.rotShown);
    EXPECT_FALSE(v.lockShown);
    EXPECT_NEAR(v.numOpacity.Value(), 60, 1e-4);
    // Opacity from 60 to 80: previewed, then one event with 204.
    uint32_t before = w.events();
    v.RulerTrackBarMouseDown(TRulerOptionValues::sndOpacityBar);
    EXPECT_TRUE(w.editing);
    v.numOpacity.setValue(70);
    v.numOpacity.setValue(80);
    EXPECT_EQ(r->tmpDens(), 204);
    EXPECT_EQ(r->dens(), 153);
    EXPECT_EQ(w.events(), before);
    v.RulerTrackBarMouseUp(TRulerOptionValues::sndOpacityBar);
    EXPECT_FALSE(w.editing);
    EXPECT_EQ(r->dens(), 204);
    EXPECT_GT(w.events(), before);
    // Turned by the slider: the working angle follows, and the release records the turn.
    before = w.events();
    v.RulerTrackBarMouseDown(TRulerOptionValues::sndRotBar);
    v.numRot.setValue(30);
    EXPECT_NEAR(r->tmpRulerData().angle, 0.5235988f, 1e-6);
    v.RulerTrackBarMouseUp(TRulerOptionValues::sndRotBar);
    EXPECT_NEAR(r->rulerData().angle, 0.5235988f, 1e-6);
    EXPECT_GT(w.events(), before);
    EXPECT_EQ(w.modified, 2);
    // Released where it stands: nothing.
    before = w.events();
    v.RulerTrackBarMouseDown(TRulerOptionValues::sndRotBar);
    v.RulerTrackBarMouseUp(TRulerOptionValues::sndRotBar);
    v.RulerTrackBarMouseDown(TRulerOptionValues::sndOpacityBar);
    v.RulerTrackBarMouseUp(TRulerOptionValues::sndOpacityBar);
    EXPECT_EQ(w.events(), before);
}

TEST(RulerOptions, PerspectiveDialAndEditsAndTheRadiatingFrame)
{
    Window w;
    TPaper& p = *w.paper;
    ASSERT_TRUE(p.Rulers().eventCreateTwoPointPers({0, 0, 1000, 600}, true));
    auto* r = static_cast<TPerspectiveData*>(p.getActiveRulerData());
    TRulerOptionValues v;
    v.bind(&w);
    ASSERT_TRUE(v.initView(r, false));
    EXPECT_TRUE(v.lockShown);
    // The dial released at the horizon's own angle records nothing.
    uint32_t before = w.events();
    v.RulerTrackBarMouseDown(TRulerOptionValues::sndRotBar);
    v.RulerTrackBarMouseUp(TRulerOptionValues::sndRotBar);
    EXPECT_EQ(w.events(), before);
    // Turned: the working horizon previews, the release records the turn.
    v.RulerTrackBarMouseDown(TRulerOptionValues::sndRotBar);
    v.numRot.setValue(-15);
    EXPECT_NEAR(r->FTmpEyeLevel.angle, -0.2617994f, 1e-6);
    v.RulerTrackBarMouseUp(TRulerOptionValues::sndRotBar);
    EXPECT_NEAR(r->FEyeLevel.angle, -0.2617994f, 1e-6);
    EXPECT_GT(w.events(), before);
    // The opacity typed goes to the lines.
    before = w.events();
    v.RulerEditStart(TRulerOptionValues::sndEdtOpacity);
    v.numOpacity.setValue(50);
    v.RulerEditEnd(TRulerOptionValues::sndEdtOpacity);
    EXPECT_EQ(r->FEyeLevel.color >> 24, 127u);
    EXPECT_EQ(r->FVanishingPoints[1].persLine2.color >> 24, 127u);
    EXPECT_GT(w.events(), before);
    // The height lock is the ruler's own switch.
    v.lockHeight = true;
    v.RulerOptionChange(TRulerOptionValues::sndLockHeight);
    EXPECT_TRUE(r->FLockHeight);

    ASSERT_TRUE(p.Rulers().eventCreateRadiantRuler({0, 0, 1000, 600}, true));
    ASSERT_TRUE(v.initView(p.getActiveRulerData(), false));
    EXPECT_FALSE(v.rotShown);
    EXPECT_TRUE(v.opacityShown);
}

}  // namespace
