/*
 * Checks the preview drawings for presets by painting into small images and reading back single
 * pixels. One test measures the density curve of an air map column by column, one draws a standard
 * nib as an outline and as a falloff, one carries a nib's picture from its channel through the
 * image parameters to the preview, and one looks up mode icons and draws one into a rectangle.
 * Colours are compared exactly, so each expected pixel lies clear of an edge. Rectangles are
 * half-open: x1 and y1 are the first column and row outside.
 */
#include "brush/preset_preview.h"

#include <gtest/gtest.h>

#include "brush/mode_icons.h"
#include "brush/paint_mode_tables.h"
#include "brush/paint_param.h"
#include "brush/pen_shape.h"
#include "image/channel.h"
#include "image/tmtc.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kInk = 0xFF102030u;

// How many rows of column x of rect are not the background, counted from the bottom.
int FilledHeight(const TMTC& img, const sRect& r, int x)
{
    // Counts each pixel that differs from white, so a gap in a column lowers the result, and the
    // image must be white before the curve is drawn.
    int n = 0;
    for (int y = r.y1 - 1; y >= r.y0; --y) n += img.pixelAt(x, y)->all != kWhite;
    return n;
}

TEST(PresetPreview, AirMapCurvesFillTheirProfile)
{
    TMTC img(60, 30);
    const sRect r{5, 2, 45, 22};  // 40 x 20
    struct Case {
        uint8_t map;
        float flat, add;
        int edge, middle;  // filled height at the left column and the middle one
    };
    for (const Case& c : {Case{pamFlat, 0, 0, 20, 20}, Case{pamLinear, 0, 0, 1, 20}, Case{pamLinear, 0.5f, 0, 2, 20},
                          Case{pamLinear, 0, 0.3f, 7, 20}}) {
        // Without the refill the full columns of the flat case would still count in the linear
        // ones.
        img.PixelFill(kWhite);
        ASSERT_TRUE(DrawAirMapCurve(img, r, c.map, c.flat, c.add, 0x000000u));
        EXPECT_EQ(FilledHeight(img, r, r.x0), c.edge) << int(c.map) << " " << c.flat << " " << c.add;
        EXPECT_EQ(FilledHeight(img, r, r.x0 + 20), c.middle);
        // Symmetric about the middle, and nothing drawn outside the rectangle.
        for (int x = 0; x < 20; ++x) EXPECT_EQ(FilledHeight(img, r, r.x0 + x), FilledHeight(img, r, r.x1 - 1 - x)) << x;
        EXPECT_EQ(img.pixelAt(r.x0 - 1, r.y1 - 1)->all, kWhite);
        EXPECT_EQ(img.pixelAt(r.x1, r.y1 - 1)->all, kWhite);
    }
    // A flat half keeps full density over the middle half of the curve.
    img.PixelFill(kWhite);
    ASSERT_TRUE(DrawAirMapCurve(img, r, pamLinear, 0.5f, 0, 0));
    // Half of the 40 columns is 20, columns 10 to 29 of the rectangle; the loop leaves out the
    // outermost ones, where the slope begins.
    for (int x = 11; x < 29; ++x) EXPECT_EQ(FilledHeight(img, r, r.x0 + x), 20) << x;
    EXPECT_LT(FilledHeight(img, r, r.x0 + 5), 20);
    // The image is 60 wide, so x1 = 61 reaches one column past it; the next rectangle has no
    // width. Both are refused.
    EXPECT_FALSE(DrawAirMapCurve(img, sRect{50, 0, 61, 10}, pamFlat, 0, 0, 0));
    EXPECT_FALSE(DrawAirMapCurve(img, sRect{5, 5, 5, 10}, pamFlat, 0, 0, 0));
}

TEST(PresetPreview, StandardNibsAsOutlineOrFalloff)
{
    TPaintParam pen{uint8_t(pmPencil5)};
    pen.FRadius = 8;
    pen.FMinRadius = 0.5f;
    pen.FAspect = 0.5f;
    pen.FDigitize = true;
    TMTC img(40, 40);
    ASSERT_TRUE(pen.DrawShape(img, kWhite, kInk, 0xFF808080u, false, 1.0f));
    // Turned by 0: 8 across, 4 up from the centre (19.5, 19.5); the inner half in the heavy colour.
    EXPECT_EQ(img.pixelAt(20, 20)->all, kInk);
    // Column 26 is 6.5 from the centre, between the inner half (4) and the radius (8); row 25 is
    // 5.5 up, past the 4 the aspect leaves.
    EXPECT_EQ(img.pixelAt(26, 20)->all, 0xFF808080u);
    EXPECT_EQ(img.pixelAt(20, 25)->all, kWhite);
    EXPECT_EQ(img.pixelAt(29, 20)->all, kWhite);
    pen.FRotation = 90;
    ASSERT_TRUE(pen.DrawShape(img, kWhite, kInk, 0xFF808080u, false, 1.0f));
    // A quarter turn swaps the axes, and the pixel that was grey before is white again because
    // each draw lays the background anew.
    EXPECT_EQ(img.pixelAt(20, 26)->all, 0xFF808080u);
    EXPECT_EQ(img.pixelAt(26, 20)->all, kWhite);

    TPaintParam air{uint8_t(pmAirBrush5)};
    air.FRadius = 10;
    air.FAirMap = pamLinear;
    ASSERT_TRUE(air.DrawShape(img, kWhite, 0xFF000000u, 0, true, 1.0f));
    // Black ink on white: red rises as the ink thins, at 0.5, 5.5 and 9.5 from the centre of a
    // radius of 10.
    const uint8_t centre = img.pixelAt(20, 20)->R, mid = img.pixelAt(25, 20)->R, rim = img.pixelAt(29, 20)->R;
    EXPECT_LT(centre, mid);
    EXPECT_LT(mid, rim);
    EXPECT_EQ(img.pixelAt(20, 20)->A, 255);  // alpha kept
}

TEST(PresetPreview, ImageNibsShowTheirPicture)
{
    CPenShapeObj nib;
    TChannel ch(8, 4);
    ch.PixelFill(255);        // no ink
    *ch.seek(0, 0) = 0;       // full ink in one corner
    ASSERT_TRUE(nib.setImage(ch, true));
    nib.setAntiOff(true);
    TShapeImageParam p;
    InitShapeImageParam(p);
    std::vector<uint8_t> block;
    ShapeImageParamFromPenShape(&nib, p, block);
    ASSERT_TRUE(p.UseShapeImage);
    EXPECT_EQ(p.ShapeImageWidth, 8);
    ASSERT_EQ(block.size(), 32u);
    // The block holds coverage, the reverse of the channel: 0 there becomes 255 here, and 255
    // becomes 0.
    EXPECT_EQ(block[0], 255);
    EXPECT_EQ(block[1], 0);
    TMTC img(16, 8);
    ASSERT_TRUE(DrawNibPreview(img, 0x00FFFFFFu, p, kInk, 0, false, 1.0f));
    // The picture's top-left pixel lands at the preview centre less half the picture.
    EXPECT_EQ(img.pixelAt(4, 2)->all, kInk);
    EXPECT_EQ(img.pixelAt(5, 2)->all, 0x00FFFFFFu);
    FreeShapeImageParam(p);
    EXPECT_FALSE(p.UseShapeImage);
    // Parameters that claim a picture but carry none are refused.
    EXPECT_FALSE(DrawNibPreview(img, 0, TShapeImageParam{.UseShapeImage = true}, kInk, 0, false, 1.0f));
}

TEST(PresetPreview, IconsOfModesAndBrushes)
{
    EXPECT_EQ(PaintModeIcon(pmSpread4), IconB(0));
    EXPECT_EQ(PaintModeIcon(pmBlur1), IconA(4));
    EXPECT_EQ(PaintModeIcon(pmDodge3), IconA(8));
    // The count is one past the last mode and has no icon.
    EXPECT_EQ(PaintModeIcon(kPaintModeCount), nullptr);
    TPaintParam pen{uint8_t(pmPencil5)};
    TMTC img(40, 40);
    img.PixelFill(0x12345678u);
    ASSERT_TRUE(pen.DrawIcon(img, 0x80FFFFFFu, sRect{4, 4, 36, 36}));
    EXPECT_EQ(img.pixelAt(4, 4)->A, 0x80);
    EXPECT_EQ(img.pixelAt(35, 35)->A, 0x80);
    EXPECT_EQ(img.pixelAt(3, 3)->all, 0x12345678u);
    // The icon starts at the rectangle's corner, so image pixel 10 shows icon pixel 10 - 4 = 6.
    // The alpha is masked off because it comes from the background colour.
    EXPECT_EQ(img.pixelAt(10, 10)->all & 0xFFFFFF, IconA(0)->pixelAt(6, 6)->all & 0xFFFFFF);
    EXPECT_FALSE(pen.DrawIcon(img, 0, sRect{4, 4, 4, 30}));
}

}  // namespace
