/*
 * Lays dabs with CPenRender on small images and a channel, and checks pixels, coverage, blend step
 * and refusals for each mode it sets. Mode and effects come first, then startRender checks them
 * and prepares the stroke, then render lays dabs; where a test changes the mode, it starts again
 * before drawing. A painting pipeline serves checks on finished pixels, a recording one checks on
 * coverage and counts. The stroke supplies the pen colour and the transparency lock, and carries
 * the water colour state between calls.
 */
#include "brush/pen_render.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/warning.h"
#include "brush/stroke.h"
#include "image/block_vmtc.h"
#include "image/channel.h"
#include "image/tmtc.h"
#include "tests/brush/test_pipelines.h"

namespace {

using kestrova_test::PaintingPipeline;
using kestrova_test::RecordingPipeline;

// A pipeline that paints like PaintingPipeline and remembers the power-table exponent asked for.
class GammaPipeline : public PaintingPipeline {
public:
    // Keeps the exponent instead of building a table, so a test can read exactly what the renderer
    // asked for.
    void buildAirPowerTable(float e) override { exponent = e; }
    fptrStrokeBlend lightnessBlend() const override { return Lightness; }
    // Ignores both numeric arguments and writes one fixed blue. The burn and dodge test draws on
    // grey with colour 0, so a blue pixel there must have come through this step.
    static void Lightness(psBGRA px, uint32_t, uint32_t) { px->all = 0xFF0000FFu; }
    float exponent = 0.0f;
};

struct Img : TMTC {
    Img(int w, int h, uint32_t fill) {
        Resize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixelAt(x, y)->all = fill;
    }
};

// Replaces mode, sub mode and the three effects in one call: e1 and e2 are the two words of
// param1, e3 the first word of param2. Fields not named here are passed with SPenRenderAttr's
// defaults. sub is narrowed to a byte, so a -1 would arrive as 255.
void SetMode(CPenRender& r, uint8_t mode, int sub, uint16_t e1, uint16_t e2 = 0, uint16_t e3 = 0) {
    SPenRenderAttr a;
    a.renderMode = mode;
    a.subRenderMode = static_cast<uint8_t>(sub);
    a.param1.setW0(e1);
    a.param1.setW1(e2);
    a.param2.setW0(e3);
    r.changeRenderAttr(a, 7);
}

TEST(PenRender, StandardDabIsFullInTheMiddleAndTinyRadiiAreRaised) {
    TStroke stroke(4);
    CPenRender render(&stroke);
    RecordingPipeline pipe;
    render.setPixelPipeline(&pipe);
    render.changeGradeParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});
    Img img(16, 16, 0xFFFFFFFFu);
    ASSERT_TRUE(render.startRender(img, 8, 8, 1, 0));
    ASSERT_TRUE(render.render(img, SStrokeData{8.5f, 8.5f, 1.0f}, 3.0f, 0xFF0000FFu));
    bool centreFull = false;
    for (const auto& p : pipe.puts) {
        EXPECT_EQ(p.colour, 0xFF0000FFu);
        // centreFull starts as false, so the test also fails when no put reaches (8, 8) at all.
        if (p.x == 8 && p.y == 8) centreFull = p.cov == 255;
        // The dab spans 5.5 to 11.5 in x, which touches pixels 5 to 11, three on either side of 8.
        EXPECT_LE(std::abs(p.x - 8), 3);
    }
    EXPECT_TRUE(centreFull);
    // A dab of radius 0.05 is laid with radius 0.1; pressure 0 lays nothing.
    ASSERT_TRUE(render.render(img, SStrokeData{4.5f, 4.5f, 1.0f}, 0.05f, 0));
    // sizeR is in 16.16: 0.1 * 65536 is 6553.6, rounded to 6554. The 0.05 asked for would have
    // been 3277.
    EXPECT_EQ(render.renderParam().sizeR.x, 6554);
    EXPECT_FALSE(render.render(img, SStrokeData{4.5f, 4.5f, 0.0f}, 2.0f, 0));
    // The dab reaches only to x = -38, so it has no pixel in the image.
    EXPECT_FALSE(render.render(img, SStrokeData{-40.0f, 4.5f, 1.0f}, 2.0f, 0));
}

TEST(PenRender, PencilPassDrawsTwiceForSmallRadii) {
    TStroke stroke(4);
    CPenRender render(&stroke);
    RecordingPipeline pipe;
    render.setPixelPipeline(&pipe);
    TChannel ch(32, 32);
    // The double pass has a limit at both ends: 0.5 and 2.0 are drawn twice, 0.3 and 3.0 once.
    const struct {
        float r;
        size_t dabs;
    } cases[] = {{2.0f, 2}, {0.5f, 2}, {3.0f, 1}, {0.3f, 1}};
    for (const auto& c : cases) {
        // The list grows with each call, so it is emptied to count the dabs of one radius only.
        pipe.dabs.clear();
        ASSERT_TRUE(render.renderPen1(ch, SStrokeData{16.3f, 16.6f, 1.0f}, c.r, 255)) << c.r;
        EXPECT_EQ(pipe.dabs.size(), c.dabs) << c.r;
    }
    EXPECT_EQ(render.getRenderAttr().shapeMode, PSMODE_Std);  // the forced real-time mode is undone
}

TEST(PenRender, BurnAndDodgeExponents) {
    TStroke stroke(4);
    CPenRender render(&stroke);
    GammaPipeline pipe;
    render.setPixelPipeline(&pipe);
    Img img(16, 16, 0xFF808080u);
    // The same effect value gives reciprocal exponents: 500 asks for 2.0 in sub mode 0 and for 0.5
    // in sub mode 1. The exponent is read after startRender, so each change of mode is followed by
    // a new start.
    SetMode(render, PRMODE_GammaL, 0, 500);
    ASSERT_TRUE(render.startRender(img, 8, 8, 1, 0));
    EXPECT_FLOAT_EQ(pipe.exponent, 2.0f);
    SetMode(render, PRMODE_GammaL, 1, 500);
    ASSERT_TRUE(render.startRender(img, 8, 8, 1, 0));
    EXPECT_FLOAT_EQ(pipe.exponent, 0.5f);
    // The dab goes through the lightness step, which is swapped back afterwards.
    ASSERT_TRUE(render.render(img, SStrokeData{8.5f, 8.5f, 1.0f}, 2.0f, 0));
    EXPECT_EQ(img.pixelAt(8, 8)->all, 0xFF0000FFu);
    EXPECT_EQ(pipe.blend, &kestrova_test::BlendOver);
}

TEST(PenRender, ModesOutsideTheTableAreRefused) {
    TStroke stroke(4);
    CPenRender render(&stroke);
    PaintingPipeline pipe;
    render.setPixelPipeline(&pipe);
    Img img(8, 8, 0xFFFFFFFFu);
    for (int mode : {7, 200}) {
        render.changeMode(static_cast<uint8_t>(mode), 255, -1, 0);
        EXPECT_FALSE(render.startRender(img, 4, 4, 1, 0)) << mode;
        // render is tried although startRender has just failed: it has to refuse the mode by
        // itself, not rely on the caller to stop.
        EXPECT_FALSE(render.render(img, SStrokeData{4, 4, 1}, 2.0f, 0)) << mode;
    }
    // The mode is valid here and only the shape mode, 2, is out of range.
    render.changeMode(PRMODE_Std, 2, -1, 0);
    EXPECT_FALSE(render.startRender(img, 4, 4, 1, 0));
    // PSMODE_Std puts the shape mode back in range, so that the refusal can come only from sub
    // mode 2.
    render.changeMode(PRMODE_GammaL, PSMODE_Std, 2, 0);
    EXPECT_FALSE(render.startRender(img, 4, 4, 1, 0));
    EXPECT_EQ(img.pixelAt(4, 4)->all, 0xFFFFFFFFu);
}

TEST(PenRender, RadiusAbove512IsAReportedFailure) {
    // The warning count outlives a single test, so it is cleared before anything is counted.
    ResetWarningLog();
    TStroke stroke(4);
    CPenRender render(&stroke);
    PaintingPipeline pipe;
    render.setPixelPipeline(&pipe);
    Img img(8, 8, 0xFFFFFFFFu);
    ASSERT_TRUE(render.startRender(img, 4, 4, 1, 0));
    // Radii that are too small are raised, but one that is too large is refused, not reduced. The
    // repeated call shows that later failures still answer false while adding no further warning.
    EXPECT_FALSE(render.render(img, SStrokeData{4, 4, 1}, 600.0f, 0));
    EXPECT_FALSE(render.render(img, SStrokeData{4, 4, 1}, 600.0f, 0));
    EXPECT_EQ(WarningCount(), 1);  // once per stroke
    // The failure does not end the stroke: a normal radius draws without another startRender.
    EXPECT_TRUE(render.render(img, SStrokeData{4, 4, 1}, 2.0f, 0));
}

TEST(PenRender, EraseLowersAlphaUnlessTransparencyIsProtected) {
    TStroke stroke(4);
    CPenRender render(&stroke);
    PaintingPipeline pipe;
    render.setPixelPipeline(&pipe);
    render.changeGradeParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});
    SetMode(render, PRMODE_Erase, 0, 0);
    Img img(16, 16, 0xFF102030u);
    // The erase colour is given here, once for the stroke. The colour argument of render is 0 in
    // both dabs and does not show in the results.
    ASSERT_TRUE(render.startRender(img, 8, 8, 1, 0x00FFFFFFu));
    ASSERT_TRUE(render.render(img, SStrokeData{8.5f, 8.5f, 1.0f}, 3.0f, 0));
    EXPECT_EQ(img.pixelAt(8, 8)->all, 0x00102030u);
    EXPECT_EQ(pipe.blend, &kestrova_test::BlendOver);
    stroke.m_bProtectMask = true;
    ASSERT_TRUE(render.render(img, SStrokeData{3.5f, 3.5f, 1.0f}, 2.0f, 0));
    // Under the lock the dab lays the white erase colour. The mask limits the check to the colour
    // bytes and leaves alpha open.
    EXPECT_EQ(img.pixelAt(3, 3)->all & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(PenRender, WaterColourWithoutFadePaintsThePenColour) {
    TStroke stroke(4);
    CPenRender render(&stroke);
    PaintingPipeline pipe;
    render.setPixelPipeline(&pipe);
    render.changeGradeParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});
    stroke.SetDrawColor(0x000000FF);
    // Has to follow SetDrawColor, because this is where the renderer takes over the stroke's pen
    // colour.
    render.updatePenColor();
    Img img(32, 32, 0xFFFFFFFFu);
    // Effect 1 = 100 keeps the canvas colour as the start, but effect 3 = 0 means no fade: the
    // dab colour is the pen colour from the first dab (effect 2 = 0 picks nothing up).
    SetMode(render, PRMODE_WC, 0, 100, 0, 0);
    ASSERT_TRUE(render.startRender(img, 16, 16, 1, 0));
    // blendCol[0] is the starting colour and is checked before any dab; blendCol[1] is checked
    // after the first one. The mask drops alpha, which is 0 in the pen colour given above.
    EXPECT_EQ(stroke.WCWork().blendCol[0] & 0xFFFFFFu, 0xFFFFFFu);
    ASSERT_TRUE(render.render(img, SStrokeData{16.5f, 16.5f, 1.0f}, 3.0f, 0x000000FF));
    EXPECT_EQ(stroke.WCWork().blendCol[1] & 0xFFFFFFu, 0x0000FFu);
    // Effect 1 = 0 starts from the pen colour itself.
    SetMode(render, PRMODE_WC, 0, 0, 0, 0);
    ASSERT_TRUE(render.startRender(img, 16, 16, 1, 0));
    EXPECT_EQ(stroke.WCWork().blendCol[0] & 0xFFFFFFu, 0x0000FFu);
}

// Water colour lays 0.35 of the pressure, a 16.16 product whose last unit shows at these pressures:
// the centre of a flat dab is the strength's whole part of 255.
TEST(PenRender, WaterColourLaysAThirdOfThePressure) {
    TStroke stroke(4);
    CPenRender render(&stroke);
    RecordingPipeline rec;
    render.setPixelPipeline(&rec);
    render.changeGradeParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});
    stroke.SetDrawColor(0x000000FF);
    stroke.m_penIfTrans = true;
    render.updatePenColor();
    Img img(32, 32, 0xFFFFFFFFu);
    SetMode(render, PRMODE_WC, 0, 0, 0, 0);
    for (float p : {0.381f, 0.874f, 0.93f, 1.0f}) {
        // Each pressure gets a new start, so no colour state carries over from the dab before.
        ASSERT_TRUE(render.startRender(img, 16, 16, 1, 0));
        rec.puts.clear();
        ASSERT_TRUE(render.render(img, SStrokeData{16.5f, 16.5f, p}, 3.0f, 0x000000FF));
        const int64_t strength = (int64_t{std::lrint(p * 65536.0f)} * 22937) >> 16;
        int found = 0;
        for (const auto& put : rec.puts)
            if (put.x == 16 && put.y == 16) {
                // Both steps cut to whole numbers. For 0.381, 24969 * 22937 >> 16 is 8738 and 255
                // * 8738 >> 16 is 33; a strength rounded up to 8739 would give 34.
                EXPECT_EQ(put.cov, (255 * strength) >> 16) << p;
                ++found;
            }
        // The count catches a centre pixel that is missing as well as one laid twice.
        EXPECT_EQ(found, 1) << p;
    }
}

TEST(PenRender, BlurUsesAtLeastThreeByThreeAndSkipsEmptyWindows) {
    TStroke stroke(4);
    CPenRender render(&stroke);
    RecordingPipeline pipe;
    render.setPixelPipeline(&pipe);
    render.changeGradeParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});
    SetMode(render, PRMODE_Blur, 0, 0);
    CBlockVMTC src(32, 32);
    Img img(32, 32, 0x00FFFFFFu);
    // Called after SetMode, because the blur length depends on the radius given here as well as on
    // effect 1.
    render.setBlurParam(5.0f, &src);
    // The length is the reach to each side, so 1 means a window of 2 * 1 + 1 = 3 pixels. Effect 0
    // does not take it below that.
    EXPECT_EQ(render.BlurLen(), 1);
    ASSERT_TRUE(render.startRender(img, 16, 16, 1, 0));
    // A transparent source: every window's alpha sum is 0, nothing is handed over.
    ASSERT_TRUE(render.render(img, SStrokeData{16.5f, 16.5f, 1.0f}, 2.0f, 0));
    EXPECT_TRUE(pipe.puts.empty());
    // One opaque red pixel: its 3 x 3 neighbourhood turns red with a ninth of the alpha.
    src.setPixel(16, 16, 0xFFFF0000u);
    ASSERT_TRUE(render.render(img, SStrokeData{16.5f, 16.5f, 1.0f}, 2.0f, 0));
    ASSERT_FALSE(pipe.puts.empty());
    for (const auto& p : pipe.puts) {
        const bool near = std::abs(p.x - 16) <= 1 && std::abs(p.y - 16) <= 1;
        ASSERT_TRUE(near) << p.x << "," << p.y;
        // One alpha of 255 among nine pixels averages 28, which is 0x1C. Red stays at FF because
        // the colour is weighted by alpha, so the transparent neighbours do not darken it.
        EXPECT_EQ(p.colour, 0x1CFF0000u);
    }
    // Huge effect values are bounded: at most the radius, at most kMaxBlurLen.
    SetMode(render, PRMODE_Blur, 0, 65535);
    render.setBlurParam(20.0f, &src);
    EXPECT_EQ(render.BlurLen(), 20);
    // Only the length is asked for at this radius; render would refuse a dab above 512.
    render.setBlurParam(2000.0f, &src);
    EXPECT_EQ(render.BlurLen(), CPenRender::kMaxBlurLen);
}

}  // namespace
