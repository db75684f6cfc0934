// The tool glyphs: the built-in picture's layout, the tint of each state, and the tables from
// brush modes and tool details to glyphs.
#include "controls/glyph_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/resource_data.h"
#include "brush/tool_model.h"

namespace {

// Builds the number from the lowest byte up, so the result depends neither on the host's byte
// order nor on the alignment of p. Each byte is widened before the shift, because p[3] << 24 as an
// int would run into the sign bit from 0x80 on. The bytes 38 A3 02 00 give 0x0002A338, which is
// 172856.
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The colours are globals and nothing here puts them back, so a test that compares colours has to
// call this first. The derived colours are set last, after the ones they follow from.
void SetColours()
{
    SysColor32Window = TColor32{.bgra = 0xFFF0F0F0u};
    SysColor32WindowText = TColor32{.bgra = 0xFF101010u};
    SysColor32Highlight = TColor32{.bgra = 0xFF2050C0u};
    SysColor32HighlightText = TColor32{.bgra = 0xFFFFFFFFu};
    SysColor32BtnFace = TColor32{.bgra = 0xFFD0D0D0u};
    SysColor32GrayText = TColor32{.bgra = 0xFF808080u};
    SetSysColor32Derived();
}

// The numbers hang together: a row is 24 pixels of 3 bytes, 72 bytes and already a multiple of
// four, so it has no padding. 2400 rows make 172800 bytes and 100 glyphs of 24 rows each.
TEST(GlyphPicture, LayoutOfTheBuiltInBitmap)
{
    const SResourceData res = FindResourceData(kGlyphResourceName);
    // Fatal, because the reads below rely on the data being this long.
    ASSERT_EQ(res.size, 172856u);
    EXPECT_EQ(std::memcmp(res.data, "BM", 2), 0);
    EXPECT_EQ(Le32(res.data + 2), 172856u);
    EXPECT_EQ(Le32(res.data + 10), 54u);
    EXPECT_EQ(Le32(res.data + 14), 40u);
    EXPECT_EQ(Le32(res.data + 18), 24u);
    EXPECT_EQ(Le32(res.data + 22), 2400u);  // positive: rows bottom-up
    EXPECT_EQ(res.data[28], 24);
    // Two bytes more than the 172800 of the rows; with the 54 of the headers they make up the
    // 172856 of the whole.
    EXPECT_EQ(Le32(res.data + 34), 172802u);
    EXPECT_EQ(Le32(res.data + 38), 2834u);
    EXPECT_EQ(Le32(res.data + 42), 2834u);
}

// A picture of our own: glyph k's pixel (x, y) has opacity (x * 10 + k) and ink coverage y * 10.
std::vector<uint8_t> SyntheticPicture()
{
    // Blue stays 0 throughout, and so do the two bytes after the last row.
    std::vector<uint8_t> b(172856, 0);
    // The same fields as in the layout test, low byte first: 60 09 is 2400 rows, 02 A3 02 is
    // 172802 and 12 0B is 2834.
    const uint8_t head[54] = {'B', 'M', 0x38, 0xA3, 0x02, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 24, 0, 0, 0, 0x60, 0x09, 0, 0,
                              1, 0, 24, 0, 0, 0, 0, 0, 0x02, 0xA3, 0x02, 0, 0x12, 0x0B, 0, 0, 0x12, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(b.data(), head, 54);
    for (int row = 0; row < 2400; ++row) {
        const int top = 2399 - row, k = top / 24, y = top % 24;
        for (int x = 0; x < 24; ++x) {
            uint8_t* p = &b[size_t(54 + row * 72 + x * 3)];
            // Green holds the ink inverted: full ink is 0 and none is 255, so y = 10 is stored as
            // 155.
            p[1] = uint8_t(255 - y * 10);
            // For high k this wraps: x = 18 in glyph 99 gives 279, stored as 23. The expected
            // value in the test is cast the same way.
            p[2] = uint8_t(x * 10 + k);
        }
    }
    return b;
}

TEST(GlyphManager, EachStateIsTheInkBlendedOverItsBackground)
{
    // Must come before the table below, which copies the colours by value.
    SetColours();
    const std::vector<uint8_t> pic = SyntheticPicture();
    TkVGlyphManager m(pic.data(), pic.size());
    struct State {
        TGlyphState s;
        TColor32 bg, ink;
    };
    const State states[] = {{gsNone, SysColor32Window, SysColor32WindowText},
                            {gsActive, SysColor32HighlightText, SysColor32Highlight},
                            {gsDisabled, SysColor32BtnFace, SysColor32GrayText}};
    // The first and the last glyph catch an error in the row order, which one from the middle
    // could miss.
    for (int k : {0, 7, 99})
        for (const State& st : states) {
            const TMemoryGraphic& g = m.GetGlyphs(TkVGlyphType(k), st.s);
            ASSERT_EQ(g.Width(), 24);
            for (int y = 0; y < 24; y += 5)
                for (int x = 0; x < 24; x += 3) {
                    const float c = float(y * 10) / 255.0f;
                    // The state only chooses the two colours being mixed; the alpha comes from the
                    // picture alone and is the same in all three states.
                    const TColor32 want = MakeColor32(BlendNormal(st.bg.b, st.ink.b, c), BlendNormal(st.bg.g, st.ink.g, c),
                                                      BlendNormal(st.bg.r, st.ink.r, c), uint8_t(x * 10 + k));
                    EXPECT_EQ(g.GetPixel(x, y).bgra, want.bgra) << k << " " << int(st.s) << " " << x << "," << y;
                }
        }
    const TGraphicGlyphSet set = m.GetGlyphSet(kgZoom);
    // The set points at the very graphics GetGlyphs returns, not at copies.
    EXPECT_EQ(set[gsActive], &m.GetGlyphs(kgZoom, gsActive));

    // A picture that does not decode leaves every glyph clear.
    std::vector<uint8_t> broken = pic;
    // The header is whole and still announces 172856 bytes, but only 946 bytes of pixels follow
    // it.
    broken.resize(1000);
    TkVGlyphManager none(broken.data(), broken.size());
    // In the intact picture this pixel's opacity is 120 + k, never 0 for the 100 glyphs, so a 0
    // shows that nothing was taken over.
    EXPECT_EQ(none.GetGlyphs(kgPencil5, gsNone).GetPixel(12, 12).a, 0);
    broken = pic;
    broken[22] = 0x5F;  // 2399 rows: not the picture's shape
    TkVGlyphManager wrong(broken.data(), broken.size());
    EXPECT_EQ(wrong.GetGlyphs(kgPencil5, gsNone).GetPixel(12, 12).a, 0);
}

TEST(GlyphManager, BuiltInMagnifierIsInkOnClearWithAHalo)
{
    SetColours();
    TkVGlyphManager m;
    const TMemoryGraphic& zoom = m.GetGlyphs(kgZoomIn, gsNone);
    // The handle's inner end is solid ink; the far corner and the lens between ring and plus are
    // clear; the halo shows just outside the ring.
    int ink = 0, clear = 0, halo = 0;
    for (int32_t y = 0; y < 24; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            const TColor32 p = zoom.GetPixel(x, y);
            if (p.a == 255 && p.bgra == SysColor32WindowText.bgra) ++ink;
            if (p.a == 0) ++clear;
            // 0x80 lies midway between the window's 0xF0 and the ink's 0x10, so only pixels nearer
            // the window colour count as halo.
            if (p.a > 0 && p.a < 255 && p.r > 0x80) ++halo;
        }
    EXPECT_GT(ink, 40);
    EXPECT_GT(clear, 200);
    EXPECT_GT(halo, 20);
    EXPECT_EQ(zoom.GetPixel(0, 23).a, 0);
    // The same handle in the active state: solid ink there is the highlight colour.
    EXPECT_EQ(m.GetGlyphs(kgZoomIn, gsActive).GetPixel(18, 18).bgra, SysColor32Highlight.bgra);
}

// The tables are not one to one: pencil 3 shares the glyph of pencil 1 and blur 3 that of blur 1,
// while the fourth spread and the fifth airbrush have their own.
TEST(GlyphManager, ModeAndToolTables)
{
    EXPECT_EQ(ToolDetailToGlyph(tdTrim), kgCrop);
    EXPECT_EQ(ToolDetailToGlyph(tdGrabberRotation), kgDegree);
    EXPECT_EQ(ToolDetailToGlyph(tdPencil3), kgPencil1);
    EXPECT_EQ(ToolDetailToGlyph(tdFillRectangle), kgFillRectangle);
    EXPECT_EQ(ToolDetailToGlyph(tdRuler), kgRuler);
    EXPECT_EQ(ToolDetailToGlyph(tdZoom), kgZoom);
    EXPECT_EQ(PaintModeToGlyph(pmBlur1), kgBlur1);
    EXPECT_EQ(PaintModeToGlyph(pmBlur3), kgBlur1);
    EXPECT_EQ(PaintModeToGlyph(pmSpread4), kgSpread4);
    EXPECT_EQ(PaintModeToGlyph(pmAirBrush5), kgAirBrush5);
}

}  // namespace
