/*
 * Lays single dabs with CPenRender5 and checks the pixels, the blend step in force, the coverage
 * map and the water colour record. Each test ties a renderer to a TStroke and a test pipeline,
 * then sets mode and falloff, starts the stroke where the mode needs it, and draws. The stroke is
 * shared state: tests set its flags and pen colour directly, and the renderer leaves the colours
 * it picks up in WCWork().
 */
#include "brush/pen_render5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "brush/stroke.h"
#include "tests/brush/test_pipelines.h"

namespace {

TEST(PenRender5, EraseSwapsTheFinalBlendForOneDabUnlessTransparencyIsProtected) {
    TStroke stroke(0);
    CPenRender5 render(&stroke);
    kestrova_test::PaintingPipeline pipe;
    render.setPixelPipeline(&pipe);
    render.changeMode(PRMODE_Erase, 255, -1, 0);
    // This falloff is flat, so the centre gets full coverage and exact end values can be expected.
    // The default one peaks at 254, as the water colour test further down shows.
    render.changeGradeParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});
    // The last argument is the erase colour. It turns up as 0x00FFFFFF in the protected dab below,
    // while the colour 0 handed to render4chPen appears in neither result.
    render.startRender(SFlowImagePlane{}, 0, 0, 1, nullptr, 0, 0, 0x00FFFFFF);
    kestrova_test::PlainImage<sBGRA> img(32, 32, sBGRA{.all = 0xFF102030u});
    ASSERT_TRUE(render.render4chPen(img.plane(), SStrokeData{16, 16, 1.0f}, 5.0f, 0));
    // lastBlend is the step the dab went through and blend the one installed now, so the pair
    // shows that the swap was in force during the dab and undone after it.
    EXPECT_EQ(pipe.lastBlend, &kestrova_test::BlendAlphaErase);
    EXPECT_EQ(pipe.blend, &kestrova_test::BlendOver);
    EXPECT_EQ(img.at(16, 16).all, 0x00102030u);  // colour kept, alpha gone

    // No new startRender follows: the flag is read for each dab, so it can change in the middle of
    // a stroke.
    stroke.m_bProtectMask = true;
    ASSERT_TRUE(render.render4chPen(img.plane(), SStrokeData{4, 4, 1.0f}, 2.0f, 0));
    EXPECT_EQ(pipe.lastBlend, &kestrova_test::BlendOver);
    EXPECT_EQ(img.at(4, 4).all, 0x00FFFFFFu);  // the erase colour through the normal step

    // A dab that lays nothing still gives the step back.
    stroke.m_bProtectMask = false;
    EXPECT_FALSE(render.render4chPen(img.plane(), SStrokeData{-50, 4, 1.0f}, 2.0f, 0));
    EXPECT_EQ(pipe.blend, &kestrova_test::BlendOver);
}

TEST(PenRender5, ModesAndStrengthsThatLayNothing) {
    TStroke stroke(0);
    CPenRender5 render(&stroke);
    kestrova_test::RecordingPipeline rec;
    render.setPixelPipeline(&rec);
    kestrova_test::PlainImage<sBGRA> img(16, 16);
    // Pressure 0 is refused in the mode a new renderer starts with, and Blur is refused even at
    // full pressure. The single check on rec.puts at the end covers both calls.
    EXPECT_FALSE(render.render4chPen(img.plane(), SStrokeData{8, 8, 0.0f}, 3.0f, 0));
    render.changeMode(PRMODE_Blur, 255, -1, 0);
    EXPECT_FALSE(render.render4chPen(img.plane(), SStrokeData{8, 8, 1.0f}, 3.0f, 0));
    EXPECT_TRUE(rec.puts.empty());
}

TEST(PenRender5, SmallDabThresholdDependsOnThePass) {
    TStroke stroke(0);
    CPenRender5 render(&stroke);
    kestrova_test::RecordingPipeline rec;
    render.setPixelPipeline(&rec);
    kestrova_test::PlainImage<sBGRA> img(16, 16);
    kestrova_test::PlainImage<uint8_t> ch(16, 16);
    // A 1.5 dab is supersampled in the alpha flow but laid by rows in the 32-bit flow; a round nib
    // centred on a pixel gives different rim coverage in the two.
    ASSERT_TRUE(render.render1chPen(ch.plane(), SStrokeData{8, 8, 1.0f}, 1.5f, 255));
    // Saved now, because the next dab replaces lastCoverage().
    const uint64_t small = render.lastCoverage().total();
    ASSERT_TRUE(render.render4chPen(img.plane(), SStrokeData{8, 8, 1.0f}, 1.5f, 0));
    EXPECT_NE(render.lastCoverage().total(), small);
    int w, h;
    // The size comes back in whole pixels: the radius 1.5 is reported as 2, not cut to 1.
    render.getRenderingSize(w, h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
}

// A blue pen over an opaque red canvas, with the three effects as constructor arguments. The
// renderer holds a pointer to the stroke, so stroke has to stay declared before render: it is then
// built first and destroyed last.
struct WaterColorRig {
    TStroke stroke{0};
    CPenRender5 render{&stroke};
    kestrova_test::RecordingPipeline rec;
    kestrova_test::PlainImage<sBGRA> img{40, 40, sBGRA{.all = 0xFFFF0000u}};  // opaque red

    WaterColorRig(uint16_t w0, uint16_t w1, uint16_t w2) {
        render.setPixelPipeline(&rec);
        render.changeMode(PRMODE_WC, 255, -1, 0);
        SPenRenderAttr attr;
        attr.param1.setW0(w0);
        attr.param1.setW1(w1);
        attr.param2.setW0(w2);
        render.changeRenderParam(attr, 7);
        // The colour is set on the stroke and then taken over by updatePenColor(). The tests call
        // startRender after this, since the starting mix can depend on the pen colour.
        stroke.setFgCol(0xFF0000FFu);  // blue pen
        render.updatePenColor();
    }
};

TEST(PenRender5, WaterColorPicksUpTheStartColour) {
    struct Case {
        uint16_t w0;
        uint32_t blend0;
    };
    // w0 weighs the picked-up colour: 100 starts from the canvas red, 0 from the pen blue.
    // firstCol is red both times, as it holds the pick before any mixing.
    for (const Case& c : {Case{100, 0xFFFF0000u}, Case{0, 0xFF0000FFu}}) {
        WaterColorRig rig(c.w0, 0, 0);
        rig.render.startRender(rig.img.plane(), 20, 20, 1, nullptr, 0, 0, 0);
        EXPECT_EQ(rig.stroke.WCWork().firstCol, 0xFFFF0000u);
        EXPECT_EQ(rig.stroke.WCWork().blendCol[0], c.blend0) << c.w0;
        // The pen is 0xFF0000FF, with red 0 and the low byte 255, so the member r of penCol holds
        // the low byte, which is blue in the packed colour.
        EXPECT_EQ(rig.stroke.WCWork().penCol.r, 255.0f);
    }
    // Transparent pixels count as the pen colour.
    WaterColorRig rig(100, 0, 0);
    // The pixels keep their red but have alpha 0. With w0 at 100 that hidden red would show in the
    // result if alpha were ignored.
    std::fill(rig.img.px.begin(), rig.img.px.end(), sBGRA{.all = 0x00FF0000u});
    rig.render.startRender(rig.img.plane(), 20, 20, 1, nullptr, 0, 0, 0);
    EXPECT_EQ(rig.stroke.WCWork().firstCol, 0xFF0000FFu);
}

TEST(PenRender5, WaterColorWithoutFadeLaysThePenColourAtReducedStrength) {
    WaterColorRig rig(100, 0, 0);
    rig.render.startRender(rig.img.plane(), 20, 20, 1, nullptr, 0, 0, 0);
    rig.stroke.m_penIfTrans = true;
    ASSERT_TRUE(rig.render.render4chPen(rig.img.plane(), SStrokeData{20, 20, 1.0f}, 3.0f, 0xFF0000FFu));
    ASSERT_FALSE(rig.rec.puts.empty());
    for (const auto& put : rig.rec.puts) EXPECT_EQ(put.colour, 0xFF0000FFu);
    // 0.35 of full strength through 16.16: 22937 / 65536 of 255 at the centre, the falloff's 254.
    const uint8_t centre = rig.render.lastCoverage().at(20, 20);
    // 254 * 22937 / 65536 is 88.9, so the centre is rounded to 89.
    EXPECT_EQ(centre, static_cast<uint8_t>(std::nearbyint(254.0f * (22937.0f / 65536.0f))));
    // With a flat falloff the centre is the strength itself: 0.35 of the pressure, as a 16.16
    // product whose last unit shows at these pressures.
    rig.render.changeGradeParam(SGradeMapParam{GMAP_LINEAR, 1000, 0});
    for (float p : {0.465f, 0.958f, 1.0f}) {
        ASSERT_TRUE(rig.render.render4chPen(rig.img.plane(), SStrokeData{20, 20, p}, 3.0f, 0xFF0000FFu));
        // The shift cuts the product instead of rounding it. For 0.465, 30474 * 22937 >> 16 is
        // 10665, which gives 41.497 and so 41; 10666 would give 41.501 and so 42.
        const int32_t s16 = static_cast<int32_t>((int64_t{std::lrint(p * 65536.0f)} * 22937) >> 16);
        EXPECT_EQ(rig.render.lastCoverage().at(20, 20), std::nearbyint(255.0f * (static_cast<float>(s16) / 65536.0f))) << p;
    }
}

TEST(PenRender5, ChangeModeKeepsFieldsMarkedToStay) {
    TStroke stroke(0);
    CPenRender5 render(&stroke);
    // 255 for the mode or shape mode and -1 for the sub mode mean "leave as it is". The second
    // call therefore alters nothing and answers false.
    EXPECT_TRUE(render.changeMode(PRMODE_WC, PSMODE_RealTimeXY, 1, 1));
    EXPECT_FALSE(render.changeMode(255, 255, -1, 1));
    EXPECT_EQ(render.renderMode(), PRMODE_WC);
    EXPECT_EQ(render.renderAttr().shapeMode, PSMODE_RealTimeXY);
    EXPECT_EQ(render.renderAttr().subRenderMode, 1);
    EXPECT_TRUE(render.isEnbRender1());
    SPenRenderAttr attr;
    attr.param1.setW1(40);
    // Bit 0 of the mask is enough for the new W1 to be stored. The next call passes 6, the mask
    // without that bit, answers false and leaves the 40 in place.
    EXPECT_TRUE(render.changeRenderParam(attr, 1));
    EXPECT_FALSE(render.changeRenderParam(attr, 7 & ~1));
    EXPECT_EQ(render.renderAttr().param1.w1(), 40);
}

}  // namespace
