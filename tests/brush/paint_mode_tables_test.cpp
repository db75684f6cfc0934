/*
 * Checks the lookup tables that translate a paint mode into render attributes, pen method types,
 * draw modes, paint levels and captions, and back again. Where several modes share one target, the
 * way back settles on a single representative, so those tests spell out the expected mode instead
 * of demanding identity. Blend modes and air maps get the same treatment, and out-of-range inputs
 * are tried beside the valid ones.
 */
#include "brush/paint_mode_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(PaintModeTables, RenderAttributesRoundTrip) {
    for (uint8_t m = 0; m < kPaintModeCount; ++m) {
        SPenRenderAttr attr;
        ASSERT_TRUE(PaintModeToRenderAttr(attr, m));
        // 99 is not a result the loop expects, so a call that returned true without writing would
        // be caught.
        uint8_t back = 99;
        ASSERT_TRUE(RenderAttrToPaintMode(back, attr)) << int(m);
        // pmBlur1 converts to attributes that read back as pmBlur3, the one mode here that does
        // not return to itself.
        EXPECT_EQ(back, m == pmBlur1 ? uint8_t{pmBlur3} : m) << int(m);
    }
    SPenRenderAttr attr;
    attr.renderVersion = prVersion5;
    attr.renderMode = PRMODE_Blur;
    uint8_t mode = 99;
    EXPECT_TRUE(RenderAttrToPaintMode(mode, attr));
    EXPECT_EQ(mode, pmBlur4);
    attr.renderVersion = prVersion2;
    attr.renderMode = PRMODE_RubSingle;
    EXPECT_TRUE(RenderAttrToPaintMode(mode, attr));
    EXPECT_EQ(mode, pmFingerTip3);
    attr.renderMode = PRMODE_MAX_NUM;
    EXPECT_FALSE(RenderAttrToPaintMode(mode, attr));
    attr.renderVersion = 7;
    attr.renderMode = PRMODE_Std;
    EXPECT_FALSE(RenderAttrToPaintMode(mode, attr));
    // A failed lookup leaves its output alone: mode still holds pmFingerTip3 from the last
    // successful call.
    EXPECT_EQ(mode, pmFingerTip3);
    EXPECT_FALSE(PaintModeToRenderAttr(attr, 40));
    // This direction does write on failure: renderVersion was 7 before the refused mode 40 and is
    // prVersion5 afterwards.
    EXPECT_EQ(attr.renderVersion, prVersion5);
}

TEST(PaintModeTables, ModesAndKindsAndDrawModes) {
    // The third argument is the fallback, returned when the level lacks the method type (pl1 with
    // pmtBurn4) or the type is unknown (200).
    EXPECT_EQ(PenMethodTypeToPaintMode(pl1, pmtBurn4, pmBlur1), pmBlur1);
    EXPECT_EQ(PenMethodTypeToPaintMode(pl4, pmtBurn4, pmBlur1), pmBurn4);
    EXPECT_EQ(PenMethodTypeToPaintMode(pl4, 200, pmBlur1), pmBlur1);
    for (uint8_t m = pmPencil3; m < kPaintModeCount; ++m) EXPECT_EQ(PenMethodTypeToPaintMode(pl5, PaintModeToPenMethodType(m), 0), m);
    EXPECT_EQ(PaintModeToPenMethodType(22), 255);
    struct Case {
        uint8_t mode, back;
    };
    // Draw modes are coarser than paint modes, so each case names the mode that comes back:
    // pmPencil5 returns as pmPencil3, while pmBlur1 survives unchanged.
    const Case cases[] = {{pmPencil5, pmPencil3}, {pmSpread4, pmFingerTip3}, {pmDodge4, pmDodge3}, {pmBlur1, pmBlur1}, {pmWaterColor4, pmWaterColor3}};
    for (const Case& c : cases) {
        uint8_t back = 99;
        ASSERT_TRUE(DrawModeToPaintMode(back, PaintModeToDrawMode(c.mode)));
        EXPECT_EQ(back, c.back);
    }
    uint8_t back = 99;
    EXPECT_FALSE(DrawModeToPaintMode(back, DM_MAX_NUM));
    EXPECT_TRUE(HasParam(PaintModeSupportParams(pmPencil5), ppSmoothLevel));
    EXPECT_FALSE(HasParam(PaintModeSupportParams(pmPencil4), ppSmoothLevel));
    EXPECT_FALSE(HasParam(PaintModeSupportParams(pmBlur1), ppUserIcon));
    EXPECT_TRUE(HasParam(PaintModeSupportParams(pmWaterColor5), ppEffect3));
    EXPECT_EQ(PaintModeSupportParams(50), 0u);
    EXPECT_TRUE(IsFormerPaintLevel(PaintModeToPaintLevel(pmDodge3)));
    EXPECT_FALSE(IsFormerPaintLevel(PaintModeToPaintLevel(pmBlur4)));
}

TEST(PaintModeTables, BlendModesAndAirMaps) {
    for (uint8_t bm = 0; bm < kBlendModeCount; ++bm) EXPECT_EQ(LayerModeToBlendMode(BlendModeToLayerMode(bm)), bm);
    // An unknown layer mode falls back to bmStandard rather than reporting failure.
    EXPECT_EQ(LayerModeToBlendMode(LM_MAX_NUM), bmStandard);
    EXPECT_EQ(PaintAirMapToGradeMap(pamNo), 255);
    EXPECT_EQ(GradeMapToPaintAirMap(PaintAirMapToGradeMap(pamSquare)), pamSquare);
    EXPECT_EQ(AirMapToPaintAirMap(ABMAP_FLAT90), pamFlat);
    EXPECT_EQ(AirMapToPaintAirMap(200), pamNo);
    EXPECT_NEAR(GetAirMapFunc(pamGamma)(0.5f), 0.3f, 1e-6);
    // pamRoundTop falls from 1 to 0 as its argument goes from 0 to 1; pamNo and an unknown index
    // both yield a function that stays at 1.
    EXPECT_EQ(GetAirMapFunc(pamRoundTop)(0.0f), 1.0f);
    EXPECT_EQ(GetAirMapFunc(pamRoundTop)(0.5f), 0.5f);
    EXPECT_EQ(GetAirMapFunc(pamRoundTop)(1.0f), 0.0f);
    EXPECT_EQ(GetAirMapFunc(pamNo)(0.7f), 1.0f);
    EXPECT_EQ(GetAirMapFunc(100)(0.7f), 1.0f);
}

TEST(PaintModeTables, CaptionsAndNames) {
    std::string s;
    GetPaintEffectCaption(pmWaterColor5, 2, s);
    EXPECT_EQ(s, "影響距離");
    GetPaintEffectCaption(pmDodge3, 1, s);
    EXPECT_EQ(s, "覆い焼き");
    GetPaintEffectCaption(pmPencil5, 0, s);
    EXPECT_EQ(s, "効果");
    EXPECT_EQ(PaintModeDefaultName(pmSpread4), "のばし");
    EXPECT_EQ(PaintModeDefaultName(pmBlur1), "ぼかし");
}

}  // namespace
