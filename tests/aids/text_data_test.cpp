/*
 * Checks that copying a text gives an independent text, and that edits and size queries respect
 * the list's bounds. A local builder makes cells with fixed metrics, which the tests hand over to
 * a TFontList by unique_ptr. The first test copies one list over another, then alters the source
 * to expose shared data. The second edits a two-cell list in place, so its later expectations
 * depend on the earlier edits.
 */
#include "aids/text_data.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TEditTextData> Cell(char16_t ch, bool withImage)
{
    auto c = std::make_unique<TEditTextData>();
    c->FCharacter = ch;
    c->FFontData = std::make_unique<TFontData>(TFont{u"IPAGothic", 128, 12, -16, kFontStyleBold, 0, 0, 0, 0, 96});
    c->FFontData->FTextInfo.tmAscent = 14;
    c->FFontData->FTextInfo.tmDescent = 3;
    c->FFontData->FTextInfo.tmInternalLeading = 2;
    c->FFontData->FTextInfo.tmMaxCharWidth = 16;
    c->FStyleData.kerning = -1;
    c->outLine.push_back({{0, 0}, {1.5f, 2}});
    if (withImage) {
        c->FImage = std::make_unique<TMTC>(3, 2);
        c->FImage->PixelFill(0x80112233);
    }
    return c;
}

TEST(TextData, CopyAllMakesDeepCopies)
{
    TFontList src;
    src.FAlign = taRight;
    src.FVert = true;
    src.Add(Cell(u'a', true));
    src.Add(Cell(13, false));
    src.Add(Cell(10, false));
    src.Add(Cell(u'字', false));

    TFontList dst;
    // This cell must disappear: a count of 4 rather than 5 after the copy shows that copyAll
    // replaces the old contents.
    dst.Add(Cell(u'z', false));
    ASSERT_TRUE(dst.copyAll(&src));
    EXPECT_EQ(dst.Count(), 4);
    EXPECT_EQ(dst.FAlign, taRight);
    EXPECT_TRUE(dst.FVert);
    const TEditTextData* c = dst.Items(0);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, src.Items(0));
    EXPECT_NE(c->FFontData.get(), src.Items(0)->FFontData.get());
    EXPECT_EQ(c->FFontData->FFont->name, u"IPAGothic");
    EXPECT_EQ(c->FFontData->FTextInfo.tmAscent, 14);
    EXPECT_EQ(c->FStyleData.kerning, -1);
    ASSERT_NE(c->FImage, nullptr);
    EXPECT_NE(c->FImage.get(), src.Items(0)->FImage.get());
    EXPECT_EQ(c->FImage->getColor(2, 1), 0x80112233u);
    EXPECT_EQ(c->outLine.size(), 1u);
    EXPECT_EQ(dst.Items(1)->FImage, nullptr);

    // Changed after the copy, so a font shared between the lists would show 40 in dst.
    src.Items(0)->FFontData->FFont->size = 40;
    EXPECT_EQ(dst.Items(0)->FFontData->FFont->size, 12);

    EXPECT_TRUE(dst.copyAll(nullptr));  // nothing happens
    EXPECT_EQ(dst.Count(), 4);
    EXPECT_EQ(dst.calcMemSize(), 16u);
    // The cells holding 13 and 10 count as items but add nothing to the text.
    EXPECT_EQ(dst.getText(), u"a字");
    EXPECT_EQ(dst.getTextUtf8(), "a字");
}

TEST(TextData, CellEditsAndSizes)
{
    TFontList list;
    list.Add(Cell(u'a', false));
    list.Add(Cell(u'b', false));
    // The displaced cell comes back to the caller; an index outside the list yields null instead.
    auto old = list.replaceData(1, Cell(u'c', false));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->FCharacter, u'b');
    EXPECT_EQ(list.Items(1)->FCharacter, u'c');
    EXPECT_EQ(list.replaceData(5, Cell(u'x', false)), nullptr);
    EXPECT_EQ(list.Items(5), nullptr);

    list.changeFontSize(20, 0, 1);
    EXPECT_EQ(list.Items(0)->FFontData->FFont->size, 20);
    list.changeFontSize(30, 1, 0);  // reversed: nothing
    list.changeFontSize(30, 0, 2);  // past the end: nothing
    // Still 20, so the first call included its end index and the two rejected ranges changed
    // nothing.
    EXPECT_EQ(list.Items(1)->FFontData->FFont->size, 20);

    EXPECT_EQ(list.getFontSize(0), (sSize{16, 14}));
    list.FVert = true;
    // 15 matches ascent 14 + descent 3 - internal leading 2; the horizontal 14 matches the ascent
    // alone.
    EXPECT_EQ(list.getFontSize(0), (sSize{16, 15}));
    EXPECT_EQ(list.getFontSize(-1), (sSize{0, 0}));

    TFontData fd(TFont{u"x", 1, 9, 0, 0xFF, 0, 0, 0, 0, 96});
    fd.initFontStyle();
    // The low four style bits are cleared and the high four survive.
    EXPECT_EQ(fd.FFont->style, 0xF0);
    // The surrogate pair joins into U+1F600, four bytes; the lone 0xD800 becomes U+FFFD without
    // swallowing the '!' after it.
    EXPECT_EQ(Utf16ToUtf8(u"\xD83D\xDE00\xD800!"), "\xF0\x9F\x98\x80\xEF\xBF\xBD!");
}

}  // namespace
