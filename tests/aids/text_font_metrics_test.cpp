#include "aids/text_font_metrics.h"

#include <gtest/gtest.h>

namespace {

TEST(TextFontMetrics, PixelSizeFromPointsOrHeight)
{
    struct Case {
        int32_t points, height, ppi;
        int32_t px;
    } cases[] = {
        {12, 0, 96, 16},   {200, 0, 96, 267}, {201, 0, 96, 268}, {999, 0, 96, 1332}, {10, 0, 96, 13},
        {1, 0, 36, 1},     // 0.5 rounds up, as a multiply-then-divide does
        {12, 0, 0, 16},    // no resolution: the screen's 96
        {0, -20, 96, 20},  {0, 0, 96, 0}, {0, 20, 96, 0}, {5000, 0, 96, 0}, {-3, 0, 96, 0},
    };
    for (const Case& k : cases) {
        TFont f;
        f.size = k.points;
        f.height = k.height;
        f.pixelsPerInch = k.ppi;
        EXPECT_EQ(FontPixelSize(f), k.px) << k.points << "pt " << k.height << " " << k.ppi;
    }
}

TEST(TextFontMetrics, TextMetricsFormulas)
{
    platform::SFaceMetrics m;
    m.unitsPerEm = 2048;
    m.pixelSize = 16;
    m.winAscent = 1901;   // 14.85 px
    m.winDescent = 483;   // 3.77 px
    m.lineGap = 64;       // 0.5 px: ties go to even
    m.avgCharWidth = 1038;
    m.maxAdvance = 4096;
    m.weight = 400;
    m.firstChar = 0x20;
    m.lastChar = 0x1FFFF;  // clamped to the record's 16 bits
    TFont f;
    f.charset = 128;
    f.style = kFontStyleItalic | kFontStyleStrikeOut;
    f.pixelsPerInch = 120;
    TEXTMETRICW tm = TextMetricsFromFace(m, f);
    EXPECT_EQ(tm.tmAscent, 15);
    EXPECT_EQ(tm.tmDescent, 4);
    EXPECT_EQ(tm.tmHeight, 19);
    EXPECT_EQ(tm.tmInternalLeading, 3);
    EXPECT_EQ(tm.tmExternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, 8);
    EXPECT_EQ(tm.tmMaxCharWidth, 32);
    EXPECT_EQ(tm.tmWeight, 400);
    EXPECT_EQ(tm.tmDigitizedAspectX, 120);
    EXPECT_EQ(tm.tmLastChar, 0xFFFF);
    EXPECT_EQ(tm.tmItalic, 255);
    EXPECT_EQ(tm.tmUnderlined, 0);
    EXPECT_EQ(tm.tmStruckOut, 255);
    EXPECT_EQ(tm.tmPitchAndFamily, 7);  // proportional outline face
    EXPECT_EQ(tm.tmCharSet, 128);

    // A face whose clipping box is smaller than its em has no internal leading; a synthesised
    // bold widens the widest character by a 24th of the em.
    m.winAscent = 1400;
    m.winDescent = 300;
    m.fixedPitch = true;
    m.boldSynthesized = true;
    m.pixelSize = 48;
    tm = TextMetricsFromFace(m, f);
    EXPECT_EQ(tm.tmHeight, 33 + 7);
    EXPECT_EQ(tm.tmInternalLeading, 0);
    EXPECT_EQ(tm.tmMaxCharWidth, 96 + 2);
    EXPECT_EQ(tm.tmPitchAndFamily, 6);
}

TEST(TextFontMetrics, GlyphMetricsFromBounds)
{
    platform::SGlyphOutline g;
    g.empty = false;
    g.xMin = 0.25f, g.yMin = -1.5f, g.xMax = 5.0f, g.yMax = 7.25f;
    struct Case {
        float advance;
        bool vert;
        int16_t incX, incY;
    } cases[] = {{7.5f, false, 8, 0}, {6.5f, false, 6, 0}, {6.6f, true, 0, 7}};
    for (const Case& k : cases) {
        g.advance = k.advance;
        const GLYPHMETRICS gm = GlyphMetricsFromOutline(g, k.vert);
        EXPECT_EQ(gm.gmBlackBoxX, 5u);
        EXPECT_EQ(gm.gmBlackBoxY, 10u);
        EXPECT_EQ(gm.gmptGlyphOriginX, 0);
        EXPECT_EQ(gm.gmptGlyphOriginY, 8);
        EXPECT_EQ(gm.gmCellIncX, k.incX) << k.advance;
        EXPECT_EQ(gm.gmCellIncY, k.incY) << k.advance;
    }
    platform::SGlyphOutline blank;
    blank.advance = 4.4f;
    const GLYPHMETRICS gm = GlyphMetricsFromOutline(blank, false);
    EXPECT_EQ(gm.gmBlackBoxX, 1u);
    EXPECT_EQ(gm.gmBlackBoxY, 1u);
    EXPECT_EQ(gm.gmptGlyphOriginX, 0);
    EXPECT_EQ(gm.gmptGlyphOriginY, 0);
    EXPECT_EQ(gm.gmCellIncX, 4);
}

TEST(TextFontMetrics, VerticalCellPlacement)
{
    TEXTMETRICW tm;
    tm.tmAscent = 14;
    tm.tmDescent = 2;
    tm.tmInternalLeading = 0;  // em 16
    platform::SGlyphOutline g;
    g.empty = false;
    g.advance = 12;
    g.curves.push_back({{1, 2}, {1, 2}, {3, 10}, {3, 10}});
    g.xMin = 1, g.yMin = 2, g.xMax = 3, g.yMax = 10;

    platform::SGlyphOutline up = g;
    PlaceInVerticalCell(up, tm, true);
    // Centred across the em (2 px each side of a 12 px advance), the em's top at 0.
    EXPECT_EQ(up.curves[0].p0.x, 3.0f);
    EXPECT_EQ(up.curves[0].p0.y, -12.0f);
    EXPECT_EQ(up.xMin, 3.0f);
    EXPECT_EQ(up.yMax, -4.0f);

    platform::SGlyphOutline side = g;
    PlaceInVerticalCell(side, tm, false);
    // A quarter turn clockwise, the baseline 2 px right of the cell's left edge.
    EXPECT_EQ(side.curves[0].p0.x, 4.0f);
    EXPECT_EQ(side.curves[0].p0.y, -1.0f);
    EXPECT_EQ(side.curves[0].p3.x, 12.0f);
    EXPECT_EQ(side.curves[0].p3.y, -3.0f);
    EXPECT_EQ(side.xMin, 4.0f);
    EXPECT_EQ(side.xMax, 12.0f);
    EXPECT_EQ(side.yMin, -3.0f);
    EXPECT_EQ(side.yMax, -1.0f);

    EXPECT_TRUE(IsUprightInVertical(0x6C38));
    EXPECT_TRUE(IsUprightInVertical(0x3042));
    EXPECT_TRUE(IsUprightInVertical(0xFF21));  // full-width A
    EXPECT_FALSE(IsUprightInVertical(u'A'));
    EXPECT_FALSE(IsUprightInVertical(0xFF71));  // half-width katakana lies on its side
}

}  // namespace
