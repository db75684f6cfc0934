/*
 * Checks that a text layer paints its image from the glyph outline, colour and position stored in
 * its text list, and inverts that colour on request.
 */
#include "document/layer_data.h"

#include <gtest/gtest.h>

#include <memory>

#include "aids/text_render.h"
#include "tests/aids/text_cell_fixture.h"

namespace {

using kestrova_test::AddRect;
using kestrova_test::Cell;

TEST(TextRender, TextLayerRedrawsFromStoredOutlines)
{
    CLayerData ld(0, false);
    ASSERT_TRUE(ld.createLayer(8, 8, LM_STD, ltText));
    TFontList& list = ld.ensureTextList();
    auto c = Cell(u'A', 0xFF102030, 1);
    c->FFontData->FGlyphInfo.gmBlackBoxY = 1;
    c->FFontData->FGlyphInfo.gmptGlyphOriginY = 1;
    c->outLine.clear();
    AddRect(c->outLine, 8, 8, 24, 24, true);
    list.Add(std::move(c));
    ld.setTextBox({0, 0, 8, 8});
    ld.setTextDstPos({2, 5});
    ld.redrawText();
    const TMTC* t = ld.textImage(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getColor(4, 3), 0xFF102030u);
    EXPECT_EQ(t->getColor(6, 3), 0x1F102030u);
    EXPECT_EQ(t->getColor(3, 3), 0u);
    // Inverting turns each colour byte c into 255 - c and keeps alpha: 0x10, 0x20, 0x30 become
    // 0xEF, 0xDF, 0xCF.
    ld.invertTextColor();
    EXPECT_EQ(ld.textImage(0)->getColor(4, 3), 0xFFEFDFCFu);
}

}  // namespace
