#include "aids/text_editor_geometry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SCellSpec {
    int32_t ascent = 10, descent = 3, internal = 2, width = 8;
    int16_t incX = 6, incY = 9;
    int32_t kerning = 0, leading = 0;
};

// A text of cells with the given metrics: every cell but those named in big gets spec, those get
// bigger ones.
std::unique_ptr<TFontList> Text(const std::u16string& s, const SCellSpec& spec = {}, bool vert = false)
{
    auto owned = std::make_unique<TFontList>();
    TFontList& l = *owned;
    l.FVert = vert;
    for (char16_t ch : s) {
        auto c = std::make_unique<TEditTextData>();
        c->FCharacter = ch == u'|' ? char16_t(13) : ch == u'/' ? char16_t(10) : ch;
        c->FFontData = std::make_unique<TFontData>();
        TEXTMETRICW& tm = c->FFontData->FTextInfo;
        tm.tmAscent = spec.ascent;
        tm.tmDescent = spec.descent;
        tm.tmInternalLeading = spec.internal;
        tm.tmMaxCharWidth = spec.width;
        c->FFontData->FGlyphInfo.gmCellIncX = spec.incX;
        c->FFontData->FGlyphInfo.gmCellIncY = spec.incY;
        c->FStyleData.kerning = spec.kerning;
        c->FStyleData.leading = spec.leading;
        l.Add(std::move(c));
    }
    return owned;
}

STextEditState State(const TFontList& l)
{
    STextEditState s;
    s.list = &l;
    s.dstPos = {100, 50};
    s.curFontMetrics.tmAscent = 50;
    s.curFontMetrics.tmDescent = 12;
    s.curFontMetrics.tmInternalLeading = 6;
    s.curSpaceMetrics.tmDescent = 12;
    return s;
}

// "ab|/cd|/ef": three lines of two characters, each line 10 high with descent 3.
TEST(TextEditorGeometry, HorizontalHitTestAndCaret)
{
    auto lOwned = Text(u"ab|/cd|/ef");
    TFontList& l = *lOwned;
    STextEditState s = State(l);
    TTextEditorGeometry g(s);
    // Line 2's baseline: 50 + descent 3 + next height 10 + leading 0.
    struct Case {
        sPos click;
        int32_t idx;
        sPos caret;
    } cases[] = {
        {{101, 45}, 0, {100, 50}},  // left half of 'a'
        {{104, 45}, 1, {106, 50}},  // right half of 'a'
        {{90, 58}, 6, {112, 63}},   // left of line 2's first character: the end of line 2
        {{150, 45}, 2, {112, 50}},  // right of line 1's last character: the end of line 1
        {{104, 200}, 10, {112, 76}},  // below the last line: the end of the text
    };
    for (const Case& k : cases) {
        g.caretFromPoint(k.click);
        EXPECT_EQ(s.curIdx, k.idx) << k.click.x << "," << k.click.y;
        EXPECT_EQ(s.caretPos, k.caret) << k.click.x << "," << k.click.y;
        const sPos at = s.caretPos;
        g.updateCaretPos(k.idx);
        EXPECT_EQ(s.caretPos, at) << k.idx;  // the walk and the hit test agree
    }
    sPos sp, ep;
    s.curIdx = 1;
    s.caretPos = {106, 50};
    g.getCaretpos(sp, ep);
    EXPECT_EQ(sp, (sPos{106, 40}));
    EXPECT_EQ(ep, (sPos{106, 53}));
}

TEST(TextEditorGeometry, EmptyTextUsesTheCurrentFont)
{
    auto lOwned = Text(u"");
    TFontList& l = *lOwned;
    STextEditState s = State(l);
    TTextEditorGeometry g(s);
    sPos sp, ep;
    g.updateCaretPos(0);
    g.getCaretpos(sp, ep);
    EXPECT_EQ(sp, (sPos{100, 0}));  // as tall as the current font's ascent
    EXPECT_EQ(ep, (sPos{100, 62}));
    int32_t h = 0;
    ASSERT_TRUE(g.nextLineHeight(h, 0, true));
    EXPECT_EQ(h, 56);

    auto vOwned = Text(u"");
    TFontList& v = *vOwned;
    v.FVert = true;
    s.list = &v;
    g.updateCaretPos(0);
    EXPECT_EQ(s.caretPos, (sPos{44, 50}));
}

TEST(TextEditorGeometry, LinesTakeTheirOwnMetrics)
{
    // An empty middle line takes its height from the LF that begins it; a line of bigger cells
    // moves down by its own descent.
    SCellSpec big;
    big.ascent = 30;
    big.descent = 9;
    auto lOwned = Text(u"a|/|/b");
    TFontList& l = *lOwned;
    auto tallOwned = Text(u"X", big);
    TFontList& tall = *tallOwned;
    l.Insert(5, TEditTextData::Clone(*tall.Items(0)));  // "a|/|/Xb"
    l.Items(2)->FFontData->FTextInfo.tmAscent = 20;     // the LF that begins the empty line
    STextEditState s = State(l);
    TTextEditorGeometry g(s);
    int32_t h = 0, d = 0, ls = 0;
    ASSERT_TRUE(g.lineMetricsAt(h, d, false, 3, ls));
    EXPECT_EQ(ls, 3);
    EXPECT_EQ(h, 20);
    ASSERT_TRUE(g.nextLineHeight(h, 0, false));
    EXPECT_EQ(h, 20);
    ASSERT_TRUE(g.lineMetricsAt(h, d, false, 6, ls));
    EXPECT_EQ(h, 30);
    EXPECT_EQ(d, 9);
    g.updateCaretPos(5);
    // 50 + 3 + 20 (empty line) then + 3 + 30 (the X line).
    EXPECT_EQ(s.caretPos, (sPos{100, 106}));
    g.updateDisplayRect();
    EXPECT_EQ(s.displayRect, (sRect{100, 40, 112, 115}));
    g.caretFromPoint({101, 100});
    EXPECT_EQ(s.curIdx, 5);
}

TEST(TextEditorGeometry, VerticalColumns)
{
    SCellSpec spec;
    spec.leading = 4;
    auto lOwned = Text(u"ab|/c", spec, true);
    TFontList& l = *lOwned;
    l.Items(3)->FFontData->FTextInfo.tmInternalLeading = 5;  // the LF's
    STextEditState s = State(l);
    TTextEditorGeometry g(s);
    // Column width: ascent + descent - internal leading = 11. The second column's right edge
    // lies left of the first's left edge (89) by the largest internal leading (5) and the
    // LF's leading (4).
    g.updateCaretPos(4);
    EXPECT_EQ(s.caretPos, (sPos{100 - 11 - 5 - 4 - 11, 50}));
    g.updateCaretPos(2);
    EXPECT_EQ(s.caretPos, (sPos{89, 50 + 2 * 9}));
    g.caretFromPoint({95, 52});
    EXPECT_EQ(s.curIdx, 0);
    g.caretFromPoint({95, 58});
    EXPECT_EQ(s.curIdx, 1);
    g.updateDisplayRect();
    EXPECT_EQ(s.displayRect, (sRect{100 - 11 - 5 - 4 - 14, 50, 100, 68}));
}

TEST(TextEditorGeometry, SelectionRectanglesPerLine)
{
    auto lOwned = Text(u"abc|/de");
    TFontList& l = *lOwned;
    for (int i : {1, 2, 3, 4, 5}) l.Items(i)->FIsSelect = true;
    STextEditState s = State(l);
    TTextEditorGeometry g(s);
    std::vector<sRect> r;
    EXPECT_EQ(g.getSelectRect(r), 0);  // no range selected
    s.selectRange = true;
    ASSERT_EQ(g.getSelectRect(r), 2);
    EXPECT_EQ(r[0], (sRect{106, 40, 118, 53}));
    EXPECT_EQ(r[1], (sRect{100, 53, 106, 66}));
}

TEST(TextEditorGeometry, ClauseMarksAndCandidate)
{
    auto lOwned = Text(u"xabcy");
    TFontList& l = *lOwned;
    STextEditState s = State(l);
    s.imeStartIdx = 1;
    s.imeClause = {0, 2, 3};
    s.imeCharAttr = {0, 0, 1};
    TTextEditorGeometry g(s);
    std::vector<SImeClause> c;
    g.getImeClauseLine(c);
    ASSERT_EQ(c.size(), 2u);
    // A clause of two cells: 2 px in from either end; of one: from 2 px in to its end.
    EXPECT_EQ(c[0].rect, (sRect{108, 53, 116, 55}));
    EXPECT_EQ(c[0].col.all, 0xFF444444u);
    EXPECT_EQ(c[1].rect, (sRect{120, 53, 124, 55}));
    EXPECT_EQ(c[1].col.all, 0xFFFFFFFFu);
    sPos p;
    ASSERT_TRUE(g.getImeCandidatePos(p));
    EXPECT_EQ(p, (sPos{118, 50}));

    // Offsets that do not fit the text give no marks.
    for (std::vector<uint32_t> bad : std::vector<std::vector<uint32_t>>{{0, 9}, {2, 1, 3}, {0, 0xFFFFFFFFu}}) {
        s.imeClause = bad;
        g.getImeClauseLine(c);
        EXPECT_TRUE(c.empty()) << bad.size();
    }
    s.imeClause = {0, 2, 3};
    s.imeStartIdx = 7;
    g.getImeClauseLine(c);
    EXPECT_TRUE(c.empty());
    EXPECT_FALSE(g.getImeCandidatePos(p));
}

// The box the input method places its candidate list beside: the composition's cells and the
// marks under (beside) its clauses from the clause being converted on, a column's width in
// vertical writing; none for a composition outside the text.
TEST(TextEditorGeometry, CompositionBox)
{
    auto lOwned = Text(u"xabcy");
    STextEditState s = State(*lOwned);
    TTextEditorGeometry g(s);
    s.imeStartIdx = 1;
    s.imeCharAttr = {0, 0, 0};
    sRect r;
    ASSERT_TRUE(g.getImeCompositionRect(r));
    EXPECT_EQ(r, (sRect{106, 40, 124, 55}));
    s.imeCharAttr = {0, 3, 0};
    ASSERT_TRUE(g.getImeCompositionRect(r));
    EXPECT_EQ(r, (sRect{112, 40, 124, 55}));
    s.imeStartIdx = 5;
    EXPECT_FALSE(g.getImeCompositionRect(r));

    auto vOwned = Text(u"ab|/c", {}, true);
    s = State(*vOwned);
    s.imeStartIdx = 0;
    s.imeCharAttr = {0, 0};
    ASSERT_TRUE(g.getImeCompositionRect(r));
    EXPECT_EQ(r, (sRect{86, 50, 102, 68}));
}

}  // namespace
