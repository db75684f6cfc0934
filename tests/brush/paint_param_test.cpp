/*
 * Checks TPaintParam, which holds brush settings as user-facing values and converts them to and
 * from the engine's stroke records, pen records, render attributes, nibs and strokes. The tests
 * set fields, call one of the Write overloads, and then inspect the integers or read the result
 * back into a second object. They also cover refused writes, the handling of shape images by
 * former and newer modes, and ownership of the icon. The last test builds a nib directly from a
 * picture.
 */
#include "brush/paint_param.h"

#include <gtest/gtest.h>

#include "image/channel.h"
#include "image/tmtc.h"

namespace {

TEST(PaintParam, DefaultsOfAMode) {
    TPaintParam p(pmEraser3);
    EXPECT_EQ(p.FRadius, 5.0f);
    EXPECT_EQ(p.FMinRadius, 0.5f);
    EXPECT_EQ(p.FAirMap, pamNo);
    EXPECT_EQ(p.FItemName, "消しゴム");
    EXPECT_EQ(p.FShapeId, -1);
    EXPECT_EQ(p.PaintLevel(), pl2);
    TPaintParam w(pmWaterColor5);
    EXPECT_EQ(w.FSmoothLevel, 2);
    EXPECT_EQ(w.FEffect2, 30.0f);
    std::string hint;
    w.GetChangeCaption(2, hint);
    EXPECT_EQ(hint, "効果の影響距離|効果の影響距離の変更");
}

TEST(PaintParam, EngineRecordsFromUserValues) {
    TPaintParam p(pmPencil5);
    p.FDensity = 0.9999f;
    p.setSpace(0.123f);
    p.FPrsGamma = 1.005f;
    SStrokeParam sp;
    ASSERT_TRUE(p.Write(sp));
    // Density is written in thousandths with the fraction cut: 0.9999 gives 999.9 and so 999.
    // Spacing keeps only hundredths, so 0.123 becomes 120, not 123.
    EXPECT_EQ(sp.opaque, 999);
    EXPECT_EQ(sp.spacing, 120);
    EXPECT_EQ(sp.prsGamma, 100);
    EXPECT_EQ(sp.smooth, 2);

    p.FRotation = -30.0f;
    p.FAspect = 1.5f;
    SPenParam pp;
    ASSERT_TRUE(p.Write(pp));
    // Angles are tenths of a degree in a positive turn: -30 becomes 330, hence 3300. The aspect of
    // 1.5 is held to 1, written as 1000.
    EXPECT_EQ(pp.degree, 3300);
    EXPECT_EQ(pp.flatRate, 1000);

    const uint8_t img[4] = {0, 10, 20, 30};
    p.SetShapeImage(img, 2, 2);
    p.FShapeImageScale = 0.5f;
    ASSERT_TRUE(p.Write(pp));
    EXPECT_EQ(pp.radius, 5000);
    // With a shape image in use Radius() reports 0, and RealRadius() carries the size: half of the
    // 2-pixel width at scale 0.5 is 0.5.
    EXPECT_EQ(p.Radius(), 0.0f);
    EXPECT_FLOAT_EQ(p.RealRadius(), 0.5f);

    TPaintParam wc(pmWaterColor5);
    wc.FEffect1 = 20.4f;
    wc.FEffect2 = 20.5f;
    SPenRenderAttr attr;
    ASSERT_TRUE(wc.Write(attr));
    // Both effects share param1, one in each word, and are rounded to nearest, unlike density:
    // 20.4 gives 20 and 20.5 gives 21.
    EXPECT_EQ(attr.param1.w0(), 20);
    EXPECT_EQ(attr.param1.w1(), 21);
    EXPECT_EQ(attr.renderMode, PRMODE_WC);
}

// Spacing from records, events or the user never reaches the engine as 0.
TEST(PaintParam, SpacingHasAPositiveFloor) {
    TPaintParam p(pmAirBrush5);
    p.setSpace(0.0f);
    EXPECT_EQ(p.Space(), TPaintParam::kMinSpace);
    p.setSpace(-3.0f);
    SStrokeParam sp;
    p.Write(sp);
    EXPECT_GT(sp.spacing, 0);
    SPenParamKV2 kv2;
    // Reading a record has to apply the same floor as setSpace, because a stored 0 arrives through
    // the constructor.
    kv2.spacing = 0.0f;
    bool ok = false;
    TPaintParam q(kv2, pmAirBrush3, ok);
    EXPECT_TRUE(ok);
    EXPECT_GT(q.Space(), 0.0f);
}

TEST(PaintParam, FlatAirMapCannotBecomeAGradeMapButAFormerNib) {
    CPenShapeObj nib;
    TChannel ch(4, 6);
    ASSERT_TRUE(nib.setImage(ch, true));
    const int32_t id = nib.ID();
    TPaintParam p4(pmPencil4);
    p4.FAirMap = pamFlat;
    // pamFlat has no grade map to stand for it, so pmPencil4 refuses the write, whereas
    // pmAirBrush3 below stores it as ABMAP_FLAT90 in the former data.
    EXPECT_FALSE(p4.Write(&nib));
    EXPECT_TRUE(nib.hasImage());  // a refused write leaves the nib's image alone
    EXPECT_EQ(nib.ID(), id);

    TPaintParam p2(pmAirBrush3);
    p2.FAirMap = pamFlat;
    p2.FShapeId = 77;
    ASSERT_TRUE(p2.Write(&nib));
    // A successful write without a shape image removes the nib's old image and gives the nib the
    // parameter's FShapeId.
    EXPECT_FALSE(nib.hasImage());
    EXPECT_EQ(nib.ID(), 77);
    TkV2PenAttr v2;
    ASSERT_TRUE(nib.getFormerData(v2));
    EXPECT_EQ(v2.AirMapType, ABMAP_FLAT90);
}

TEST(PaintParam, NibRoundTripsAndFormerModesSimplifyImageNibs) {
    CPenShapeObj nib;
    TChannel ch(10, 6);
    ch.PixelFill(40);
    ASSERT_TRUE(nib.setImage(ch, true));
    nib.changeZoom(150);

    TPaintParam p2(pmPencil3);
    ASSERT_TRUE(p2.Read(&nib));
    EXPECT_FALSE(p2.UseShapeImage());
    EXPECT_EQ(p2.FRadius, 5.0f);
    EXPECT_TRUE(p2.FDigitize);

    TPaintParam p5(pmPencil5);
    ASSERT_TRUE(p5.Read(&nib));
    ASSERT_TRUE(p5.UseShapeImage());
    // The shape image holds the inverse of the nib's channel, so 40 reads as 215. Write inverts it
    // again, which is why the nib written below shows 40.
    EXPECT_EQ(p5.ShapeImage()[0], 255 - 40);
    // The nib's zoom is a percentage and the scale a factor: 150 reads as 1.5 and is written back
    // as 150.
    EXPECT_FLOAT_EQ(p5.FShapeImageScale, 1.5f);
    EXPECT_EQ(p5.FShapeId, nib.ID());

    CPenShapeObj back;
    ASSERT_TRUE(p5.Write(&back));
    ASSERT_TRUE(back.hasImage());
    EXPECT_EQ(back.getZoomRate(), 150);
    EXPECT_EQ(back.Image()->getColor(3, 2), 40u);
    EXPECT_EQ(back.ID(), nib.ID());
}

TEST(PaintParam, StrokeStateRoundTrip) {
    TPaintParam p(pmAirBrush3);
    p.FRadius = 12.0f;
    p.FMinRadius = 0.3f;
    p.FDensity = 0.4f;
    p.FAirMap = pamCircle;
    p.FUseTone = true;
    TStroke stroke(2);
    ASSERT_TRUE(p.Write(&stroke));
    EXPECT_EQ(stroke.DrawMode(), DM_AIRBRUSH);
    EXPECT_EQ(stroke.AirMap(), ABMAP_CIRCLE);
    EXPECT_TRUE(stroke.isScreenToneON());
    bool ok = false;
    TPaintParam q(&stroke, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(q.Mode(), pmAirBrush3);
    EXPECT_EQ(q.FRadius, 12.0f);
    EXPECT_FLOAT_EQ(q.FMinRadius, 0.3f);
    EXPECT_FLOAT_EQ(q.FDensity, 0.4f);
    // The cast selects the TStroke overload; a bare nullptr would be ambiguous between the pointer
    // overloads of Write.
    EXPECT_FALSE(p.Write(static_cast<TStroke*>(nullptr)));
}

}  // namespace

namespace {

TEST(PaintParam, UserIconIsCopiedAndReadAlong) {
    TMTC icon(4, 4);
    icon.fillAll(0xFF112233u);
    TPaintParam p(pmPencil5);
    p.SetIconImage(&icon);
    ASSERT_TRUE(p.UserIcon());
    bool ok = false;
    TPaintParam q(p, ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(q.IconImage(), nullptr);
    // Different pointers with equal pixels show that the copy owns its own icon, so changing or
    // resetting one object cannot disturb the other.
    EXPECT_NE(q.IconImage(), p.IconImage());
    EXPECT_EQ(q.IconImage()->getColor(3, 3), 0xFF112233u);
    q.SetDefaultParam(pmEraser5);
    EXPECT_EQ(q.IconImage(), nullptr);
}

TEST(PenShapeObj, NibFromAPictureTakesItsGreyValues) {
    TMTC pic(8, 6);
    pic.fillAll(0xFF000000u);
    // One white pixel at unequal coordinates would expose swapped x and y; it must arrive as 255
    // on a nib that is otherwise 0.
    pic.pixelAt(2, 3)->all = 0xFFFFFFFFu;
    CPenShapeObj nib;
    ASSERT_TRUE(nib.setImage(pic));
    ASSERT_TRUE(nib.hasImage());
    EXPECT_EQ(nib.Image()->getColor(0, 0), 0u);
    EXPECT_EQ(nib.Image()->getColor(2, 3), 255u);
}

}  // namespace
