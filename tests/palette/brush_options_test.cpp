#include "palette/brush_options.h"

#include <gtest/gtest.h>

#include "brush/paint_param.h"
#include "brush/tool_model.h"
#include "controls/nib_math.h"

namespace {

// The radius slider shows 20 px at its middle over 0.1 .. 200, and in, out gives the position back.
TEST(BrushOptions, NibRadiusFilters)
{
    const float out = NibRadiusOutFilter(0.5f);
    EXPECT_NEAR(out * 199.9f + 0.1f, 20.0f, 1e-4f);
    EXPECT_NEAR(NibRadiusInFilter(out), 0.5f, 1e-5f);
    EXPECT_NEAR(NibRadiusInFilter(0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(NibRadiusInFilter(1.0f), 1.0f, 1e-6f);
    for (float p : {0.0f, 0.1f, 0.37f, 0.9f, 1.0f}) EXPECT_NEAR(NibRadiusOutFilter(NibRadiusInFilter(p)), p, 1e-5f);
    // Outside 0 .. 1 the filters clamp.
    EXPECT_EQ(NibRadiusInFilter(-3.0f), NibRadiusInFilter(0.0f));
    EXPECT_EQ(NibRadiusOutFilter(7.0f), NibRadiusOutFilter(1.0f));
}

// The shape scale puts 100 % at the middle; a range that starts or ends at 100 % passes positions.
TEST(BrushOptions, ShapeScaleFilters)
{
    const float lo = 0.1f, hi = 4.0f;
    const float out = ShapeScaleOutFilter(0.5f, lo, hi);
    EXPECT_NEAR(lo + (hi - lo) * out, 1.0f, 1e-5f);
    EXPECT_NEAR(ShapeScaleInFilter(out, lo, hi), 0.5f, 1e-5f);
    for (float p : {0.0f, 0.25f, 0.8f, 1.0f}) EXPECT_NEAR(ShapeScaleInFilter(ShapeScaleOutFilter(p, lo, hi), lo, hi), p, 1e-5f);
    struct SCase {
        float lo, hi;
    };
    for (const SCase c : {SCase{1.0f, 4.0f}, SCase{0.1f, 1.0f}, SCase{1.0f, 1.0f}}) {
        for (float p : {0.0f, 0.5f, 1.0f}) {
            EXPECT_EQ(ShapeScaleInFilter(p, c.lo, c.hi), p) << c.lo << " " << c.hi;
            EXPECT_EQ(ShapeScaleOutFilter(p, c.lo, c.hi), p) << c.lo << " " << c.hi;
        }
    }
}

TEST(BrushOptions, PressureCurveDrag)
{
    struct SCase {
        float gamma;
        int d;
        bool shift;
        float want;
    };
    const SCase cases[] = {
        {0.98f, 3, false, 1.0f},   // crossing 100 % stops there
        {1.0f, 1, false, 1.05f},   // above 100 % a pixel is worth five
        {1.0f, -1, false, 0.99f},
        {1.2f, -10, false, 1.0f},  // back across 100 % from above
        {0.1f, -20, false, 0.05f}, // never below 5 %
        {5.9f, 10, false, 6.0f},   // never above 600 %
        {0.47f, 2, true, 0.55f},   // Shift steps by 5 %
    };
    for (const SCase& c : cases)
        EXPECT_NEAR(PressureGammaDragStep(c.gamma, c.d, c.shift), c.want, 1e-6f) << c.gamma << " " << c.d;
}

TEST(BrushOptions, NibDragSteps)
{
    EXPECT_FLOAT_EQ(NibRadiusDragStep(1.0f, 5), 1.5f);
    EXPECT_FLOAT_EQ(NibRadiusDragStep(3.0f, 5), 4.0f);
    EXPECT_FLOAT_EQ(NibRadiusDragStep(60.0f, -2), 50.0f);
    EXPECT_FLOAT_EQ(NibShapeScaleDragStep(150.0f, 1), 160.0f);
    EXPECT_FLOAT_EQ(WrapNibRotation(200.0f), -160.0f);
    EXPECT_FLOAT_EQ(WrapNibRotation(180.0f), 180.0f);
    EXPECT_FLOAT_EQ(WrapNibRotation(-180.0f), -180.0f);
    EXPECT_FLOAT_EQ(WrapNibRotation(-540.0f), -180.0f);
}

// Rows by paint mode: the effect rows share a place, spacing is missing for four modes, and the
// stroke and distribution panels belong to the version-4 and -5 brushes.
TEST(BrushOptions, LayoutByPaintMode)
{
    struct SCase {
        TPaintMode pm;
        bool extend, blurStrength, exposure, spacing, strokePanel, smooth, antiAlias, distribute;
    };
    const SCase cases[] = {
        {pmWaterColor3, true, false, false, false, false, false, false, false},
        {pmWaterColor4, true, false, false, true, true, false, true, true},
        {pmWaterColor5, true, false, false, true, true, true, true, true},
        {pmBlur1, false, true, false, true, false, false, true, false},
        {pmBlur3, false, true, false, false, false, false, false, false},
        {pmBlur4, false, true, false, true, true, false, true, true},
        {pmBurn3, false, false, true, true, false, false, false, false},
        {pmDodge4, false, false, true, true, true, false, true, true},
        {pmPencil3, false, false, false, false, false, false, false, false},
        {pmEraser3, false, false, false, false, false, false, false, false},
        {pmPencil5, false, false, false, true, true, true, true, true},
        {pmFingerTip4, false, false, false, true, true, false, true, true},
    };
    for (const SCase& c : cases) {
        TPaintParam p(c.pm);
        const SBrushFrameLayout l = BrushFrameLayout(c.pm, p);
        EXPECT_EQ(l.extendRows, c.extend) << int(c.pm);
        EXPECT_EQ(l.blurStrength, c.blurStrength) << int(c.pm);
        EXPECT_EQ(l.exposure, c.exposure) << int(c.pm);
        EXPECT_EQ(l.spacing, c.spacing) << int(c.pm);
        EXPECT_EQ(l.strokePanel, c.strokePanel) << int(c.pm);
        EXPECT_EQ(l.smoothRow, c.smooth) << int(c.pm);
        EXPECT_EQ(l.antiAlias, c.antiAlias) << int(c.pm);
        EXPECT_EQ(l.distributeFrame, c.distribute) << int(c.pm);
        EXPECT_TRUE(l.maxRadius);
        EXPECT_FALSE(l.imageScale);
    }
}

// A control writes its one parameter in the brush's units, only when the brush has it and the
// value differs; whole-per-cent controls count whole numbers.
TEST(BrushOptions, ControlsWriteTheirParameter)
{
    TPaintParam p(pmPencil5);
    EXPECT_TRUE(ApplyBrushControl(p, eBrushControl::density, 30.0f));
    EXPECT_FLOAT_EQ(p.FDensity, 0.30f);
    EXPECT_FALSE(ApplyBrushControl(p, eBrushControl::density, 30.0f));
    EXPECT_TRUE(ApplyBrushControl(p, eBrushControl::maxRadius, 40.0f));
    EXPECT_FLOAT_EQ(p.FRadius, 40.0f);
    EXPECT_TRUE(ApplyBrushControl(p, eBrushControl::spacing, 25.0f));
    EXPECT_FLOAT_EQ(p.Space(), 0.25f);
    EXPECT_TRUE(ApplyBrushControl(p, eBrushControl::gamma, 2.0f));
    EXPECT_FLOAT_EQ(p.FPrsGamma, 2.0f);
    EXPECT_TRUE(ApplyBrushControl(p, eBrushControl::antiAlias, 0.0f));
    EXPECT_TRUE(p.FDigitize);
    EXPECT_TRUE(ApplyBrushControl(p, eBrushControl::smoothLevel, 7.0f));
    EXPECT_EQ(p.FSmoothLevel, 7);
    ASSERT_TRUE(ApplyBrushControl(p, eBrushControl::nibAspect, 20.0f));
    EXPECT_FLOAT_EQ(p.FAspect, 0.8f);
    EXPECT_TRUE(ApplyBrushControl(p, eBrushControl::minRadius, 35.0f));
    EXPECT_FLOAT_EQ(BrushControlValue(p, eBrushControl::minRadius), 35.0f);
    // Without an image nib the scale writes nothing; a mode without blur effects keeps Effect2.
    EXPECT_FALSE(ApplyBrushControl(p, eBrushControl::imageScale, 250.0f));
    TPaintParam pencil3(pmPencil3);
    const float e2 = pencil3.FEffect2;
    EXPECT_FALSE(ApplyBrushControl(pencil3, eBrushControl::blur, e2 + 10.0f));
    EXPECT_EQ(pencil3.FEffect2, e2);
}

// A value less than one away from the brush's is written by the rows and the old layout's
// controls, which compare exactly; only the nib control, which shows whole per cents, drops it.
TEST(BrushOptions, AFractionOfAPerCentIsAChangeExceptOnTheNibControl)
{
    struct SCase {
        eBrushControl control;
        float start, typed;
        eBrushCompare compare;
        bool written;
    } const cases[] = {
        {eBrushControl::imageScale, 100.0f, 100.5f, eBrushCompare::exact, true},
        {eBrushControl::imageScale, 100.0f, 100.5f, eBrushCompare::whole, false},
        {eBrushControl::imageScale, 100.0f, 101.0f, eBrushCompare::whole, true},
        {eBrushControl::minRadius, 35.0f, 35.9f, eBrushCompare::exact, true},
        {eBrushControl::minRadius, 35.0f, 35.9f, eBrushCompare::whole, false},
        {eBrushControl::nibAspect, 20.0f, 20.7f, eBrushCompare::exact, true},
        {eBrushControl::nibAspect, 20.0f, 20.7f, eBrushCompare::whole, false},
        {eBrushControl::nibAspect, 20.0f, 21.0f, eBrushCompare::whole, true},
    };
    for (const SCase& c : cases) {
        TPaintParam p(pmPencil5);
        // An image nib: the scale stands for the brush's size.
        const uint8_t px[4] = {255, 255, 255, 255};
        if (c.control == eBrushControl::imageScale) p.SetShapeImage(px, 2, 2);
        ASSERT_TRUE(ApplyBrushControl(p, c.control, c.start) || BrushControlValue(p, c.control) == c.start);
        EXPECT_EQ(ApplyBrushControl(p, c.control, c.typed, c.compare), c.written)
            << int(c.control) << " " << c.typed << " compare " << int(c.compare);
        EXPECT_FLOAT_EQ(BrushControlValue(p, c.control), c.written ? c.typed : c.start) << int(c.control);
    }
}

TEST(BrushOptions, FrameOfEachTool)
{
    struct SCase {
        uint8_t sk;
        eOptionFrame f;
    };
    const SCase cases[] = {
        {tskDrawLocus, eOptionFrame::brush},       {tskChangePenSize, eOptionFrame::brush},
        {tskGradient, eOptionFrame::gradation},    {tskFillLasso, eOptionFrame::fillFigure},
        {tskMagicWand, eOptionFrame::seedFill},    {tskSeedErase, eOptionFrame::seedFill},
        {tskSelectKeyMove, eOptionFrame::select},  {tskTransformLayer, eOptionFrame::freeTransform},
        {tskLayerKeyMove, eOptionFrame::layerMove}, {tskGrabberRotation, eOptionFrame::grabber},
        {tskRuler, eOptionFrame::ruler},           {tskTrim, eOptionFrame::none},
        {tskZoomOut, eOptionFrame::none},          {tskFillText, eOptionFrame::none},
        {200, eOptionFrame::none},
    };
    for (const SCase& c : cases) EXPECT_EQ(OptionFrameForSubKind(c.sk), c.f) << int(c.sk);
}

}  // namespace
