// The event frame's texts for the brush being played: the rows each mode has, the units, and
// the values cut or rounded as the frame shows them.
#include "palette/event_frame_values.h"

#include <gtest/gtest.h>

#include "brush/paint_mode_tables.h"
#include "brush/paint_param.h"

namespace {

TEST(EventFrameValues, HintsNameTheModeAndItsEngine)
{
    const struct {
        uint8_t mode;
        const char* hint;
    } cases[] = {
        {pmPencil5, "鉛筆"},           {pmBlur1, "ぼかし - 3互換"},       {pmDodge3, "覆い焼き - 3互換"},
        {pmPencil4, "鉛筆 - 4互換"},   {pmAirBrush4, "エアーブラシ - 4互換"}, {pmBlur4, "ぼかし"},
        {pmSpread4, "のばし"},         {pmWaterColor5, "透明水彩"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlayBrushHint(c.mode), c.hint) << int(c.mode);
    EXPECT_EQ(EventViewCaption(false), "イベント - 再生");
    EXPECT_EQ(EventViewCaption(true), "イベント - 一時停止");
}

TEST(EventFrameValues, RowsUnitsAndRounding)
{
    TPaintParam water(pmWaterColor5);
    water.FRadius = 12.34f;
    water.FMinRadius = 0.259f;
    water.FDensity = 0.999f;
    water.FEffect1 = 7.9f;
    water.FEffect2 = 3.2f;
    water.FEffect3 = 11.0f;
    water.FFlat = 0.125f;  // 12.5 rounds to even
    water.FAdd = 0.335f;
    const SEventFrameValues v = EventFrameValues(water);
    EXPECT_TRUE(v.radiusShown);
    EXPECT_EQ(v.radius.value, "12.3");
    EXPECT_EQ(v.radius.unit, "px");
    EXPECT_EQ(v.minRadius.value, "25");
    EXPECT_EQ(v.density.value, "99");
    ASSERT_EQ(v.effects.size(), 3u);
    EXPECT_EQ(v.effects[0].caption, "のばし効果");
    EXPECT_EQ(v.effects[0].value, "7");
    EXPECT_EQ(v.effects[1].caption, "ぼかし効果");
    EXPECT_EQ(v.effects[2].caption, "影響距離");
    EXPECT_EQ(v.flat, "12");
    EXPECT_EQ(v.add, "34");

    TPaintParam blur(pmBlur4);
    blur.FEffect1 = 42.7f;
    const SEventFrameValues b = EventFrameValues(blur);
    ASSERT_EQ(b.effects.size(), HasParam(blur.SupportParams(), ppEffect1) ? 1u : 0u);
    if (!b.effects.empty()) {
        EXPECT_EQ(b.effects[0].caption, "ぼかし強度");
        EXPECT_EQ(b.effects[0].value, "42");
    }
    EXPECT_TRUE(EventFrameValues(TPaintParam(pmPencil5)).effects.empty());

    // A nib picture is sized in percent of itself.
    TPaintParam shaped(pmPencil5);
    const uint8_t px[4] = {0, 255, 255, 0};
    shaped.SetShapeImage(px, 2, 2);
    shaped.FShapeImageScale = 0.755f;
    const SEventFrameValues s = EventFrameValues(shaped);
    if (HasParam(shaped.SupportParams(), ppShapeImage) && shaped.UseShapeImage()) {
        EXPECT_EQ(s.radius.value, "75.5");
        EXPECT_EQ(s.radius.unit, "%");
    }
}

}  // namespace

namespace {

// The distribution drawn: the brush's own where its mode offers a choice, else the nib's edge.
TEST(EventFrameValues, DistributionOfTheModeOrTheNibEdge)
{
    const struct {
        uint8_t mode;
        bool smooth;
        uint8_t shown;
    } cases[] = {
        {pmAirBrush3, false, pamGamma}, {pmEraser3, true, pamCircle}, {pmEraser3, false, pamFlat},
        {pmPencil3, true, pamFlat},
    };
    for (const auto& c : cases) {
        TPaintParam p(c.mode);
        p.FAirMap = pamGamma;
        p.FSmoothEdge = c.smooth;
        EXPECT_EQ(EventFrameValues(p).airMap, c.shown) << int(c.mode) << " " << c.smooth;
    }
}

}  // namespace
