/*
 * Drives TFontTextEditor as a window would, with key, mouse and input method calls, and checks the
 * text, caret, selection, layout and undo count that result. Tests take a fresh editor from the
 * fixture's make(), on a fake face with known glyphs. The undo count shows how edits are grouped:
 * a run of typing is one step, and a composition becomes one when it is committed. An input method
 * session goes startIME, an optional editImeProperty before each inputIME, then endIME.
 */
#include <gtest/gtest.h>

#include "aids/text_editor.h"
#include "tests/aids/fake_text_fonts.h"

namespace {

// Keys as the window hands them over: the virtual key, then the character it typed.
struct Typist {
    TFontTextEditor& e;
    void key(uint16_t vk, char16_t ch = 0, TTextShiftState s = 0)
    {
        e.keyDown(vk, s);
        if (ch != 0) e.keyPress(ch);
        e.keyUp(vk);
    }
    // Lower-case letters share the virtual key of their capital: a (97) is sent as 65. Other
    // characters go out under their own code, so a '.' would arrive as 46, the key used for Delete
    // below; send it through key() with 110.
    void type(const std::u16string& s)
    {
        for (char16_t c : s) key(c == u'\r' ? 13 : uint16_t(c >= u'a' && c <= u'z' ? c - 32 : c), c);
    }
};

class TextEditorTest : public ::testing::Test {
protected:
    TextEditorTest()
    {
        auto& f = fonts.faces[u"Fake"];
        for (char16_t c : std::u16string(u"BCDEFGHJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz.日本語にほんご"))
            f[c] = {0.1f, 0.0f, 0.5f, 0.7f, 0.6f};
    }
    // The face and size calls add no undo step, which the exact counts in the tests rely on. The
    // vertical test expects its first column to end at the origin's x, 100.
    std::unique_ptr<TFontTextEditor> make(bool vert = false)
    {
        auto e = std::make_unique<TFontTextEditor>(fonts, sPos{100, 200}, sBox{0, 0, 0, 0}, nullptr, false, true);
        e->changeFaceName(u"Fake", 1, false);
        e->changeFontSize(20, false);
        if (vert) e->changeVert(true, true);
        return e;
    }
    CFakeTextFonts fonts;
};

TEST_F(TextEditorTest, TypingEnterBackspaceDeleteAndOneUndoStep)
{
    auto e = make();
    Typist t{*e};
    t.type(u"AIA");
    EXPECT_EQ(e->getText(), u"AIA");
    EXPECT_EQ(e->curIdx(), 3);
    t.key(13, 13);
    EXPECT_EQ(e->getText(), u"AIA\r\n");
    EXPECT_EQ(e->curIdx(), 5);
    t.key(8, 8);  // Backspace right after Enter takes the CR and LF together
    EXPECT_EQ(e->getText(), u"AIA");
    t.key(13, 13);
    t.type(u"I");
    t.key(36);  // Home, then Left: before the previous line's CR
    t.key(37);
    // From 5 to 3 in one key: the caret skips 4, between CR and LF.
    EXPECT_EQ(e->curIdx(), 3);
    t.key(46);  // Delete before the CR joins the lines
    EXPECT_EQ(e->getText(), u"AIAI");
    EXPECT_EQ(e->getUndoCount(), 4);  // typing, backspace, typing, delete
    e->undo();
    EXPECT_EQ(e->getText(), u"AIA\r\nI");
}

TEST_F(TextEditorTest, ControlCharactersAreNeverTypedAndTheKeypadDecimalIs)
{
    auto e = make();
    Typist t{*e};
    t.type(u"A");
    // Ctrl+A, Ctrl+H (which delivers a backspace character), Ctrl+M (a carriage return would be
    // Enter's own key), Tab.
    t.key('A', 1, tssCtrl);
    t.key('H', 8, tssCtrl);
    t.key(9, 9);
    EXPECT_EQ(e->getText(), u"A");
    t.key(110, u'.');  // the numeric keypad's decimal key
    EXPECT_EQ(e->getText(), u"A.");
    // Ctrl+H above sent the same character 8 and removed nothing, so it is the virtual key 8 that
    // deletes.
    t.key(8, 8);
    EXPECT_EQ(e->getText(), u"A");
}

TEST_F(TextEditorTest, TypingOverASelectionUndoesAsOneStep)
{
    auto e = make();
    Typist t{*e};
    t.type(u"ABCD");
    t.key(37);  // caret before D
    t.key(37, 0, tssShift);
    t.key(37, 0, tssShift);  // B and C selected
    EXPECT_EQ(e->getSelectText(), u"BC");
    t.type(u"X");
    EXPECT_EQ(e->getText(), u"AXD");
    e->undo();
    EXPECT_EQ(e->getText(), u"ABCD");
    EXPECT_EQ(e->getSelectText(), u"BC");
    e->redo();
    EXPECT_EQ(e->getText(), u"AXD");
}

TEST_F(TextEditorTest, DragSelectsInANewTextWhoseRenderBoxIsEmpty)
{
    auto e = make();
    Typist t{*e};
    t.type(u"AIAI");
    const sRect r = e->displayRect();
    ASSERT_GT(r.x1, r.x0);
    const int32_t y = (r.y0 + r.y1) / 2;
    e->mouseDown(0, {r.x0 + 1, y});
    EXPECT_EQ(e->curIdx(), 0);
    // Far past the end: held at the text's edge, not at the empty render box's corner.
    EXPECT_TRUE(e->mouseHold(0, {r.x1 + 500, y}));
    EXPECT_EQ(e->getSelectText(), u"AIAI");
    // The pointer moved but the selection did not change, and mouseHold reports only a change.
    EXPECT_FALSE(e->mouseHold(0, {r.x1 + 600, y}));
}

TEST_F(TextEditorTest, CompositionWithTwoClausesCommitsAsOneUndoStep)
{
    auto e = make();
    Typist t{*e};
    t.type(u"A");
    e->startIME();
    // Offsets are clause starts followed by the end: {0, 4} is one clause of four characters, with
    // one attribute each. An empty last string means nothing is committed yet.
    e->editImeProperty({0, 0, 0, 0}, {0, 4}, u"");
    e->inputIME(u"にほんご");
    EXPECT_EQ(e->getText(), u"Aにほんご");
    e->editImeProperty({1, 1, 2}, {0, 2, 3}, u"");
    // Replaces the composition instead of adding to it: {0, 2, 3} splits the new text into 日本 and
    // 語, with attributes 1 and 2.
    e->inputIME(u"日本語");
    EXPECT_EQ(e->getText(), u"A日本語");
    EXPECT_EQ(e->imeStartIdx(), 1);
    std::vector<SImeClause> clauses;
    e->getImeClauseLine(clauses);
    ASSERT_EQ(clauses.size(), 2u);
    EXPECT_EQ(clauses[0].col.all, 0xFFFFFFFFu);  // the clause being converted
    EXPECT_EQ(clauses[1].col.all, 0xFF444444u);
    sPos cand;
    EXPECT_TRUE(e->getImeCandidatePos(cand));
    EXPECT_EQ(e->getUndoCount(), 1);  // the composition itself is not recorded
    // 3 keeps the whole composition of three characters, so the caret lands at 1 + 3 = 4; 0, in
    // the next test, throws it away.
    e->endIME(3);
    EXPECT_FALSE(e->isImeComposing());
    EXPECT_EQ(e->getUndoCount(), 2);
    EXPECT_EQ(e->curIdx(), 4);
    e->undo();
    EXPECT_EQ(e->getText(), u"A");
}

TEST_F(TextEditorTest, CancelledCompositionLeavesTheTextAndRecordsNothing)
{
    auto e = make();
    Typist t{*e};
    t.type(u"AI");
    t.key(37);
    e->startIME();
    e->inputIME(u"にほ");
    EXPECT_EQ(e->getText(), u"AにほI");
    e->endIME(0);
    EXPECT_EQ(e->getText(), u"AI");
    EXPECT_EQ(e->curIdx(), 1);
    EXPECT_EQ(e->getUndoCount(), 1);
}

TEST_F(TextEditorTest, ClauseOffsetsAndAttributesAreFittedToTheComposition)
{
    struct Case {
        std::vector<uint32_t> clause;
        std::vector<uint8_t> attr;
        std::vector<uint32_t> clauseKept;
    };
    // Kept offsets start at 0, rise strictly and end at the text's length, 3. In the first case 7
    // and 100 lie beyond it and go, 2 stays and 3 is added; in the last, the repeats of 1 and 3 go
    // as well.
    const Case cases[] = {
        {{0, 7, 2, 100}, std::vector<uint8_t>(10, 1), {0, 2, 3}},  // starts beyond the text dropped
        {{5, 1}, {}, {0, 1, 3}},                                // not starting at 0
        {{}, {1}, {0, 3}},                                      // none at all
        {{0, 1, 1, 2, 3, 3, 0xFFFFFFFFu}, {3, 3, 3}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        auto e = make();
        e->startIME();
        e->editImeProperty(c.attr, c.clause, u"");
        e->inputIME(u"日本語");
        EXPECT_EQ(e->imeClause(), c.clauseKept);
        EXPECT_EQ(e->imeCharAttr().size(), 3u);
        std::vector<SImeClause> clauses;
        e->getImeClauseLine(clauses);
        EXPECT_EQ(clauses.size(), c.clauseKept.size() - 1);
        sPos p;
        e->getImeCandidatePos(p);
    }
}

TEST_F(TextEditorTest, ResultStringCommitsAndStartsTheNextComposition)
{
    auto e = make();
    e->startIME();
    e->inputIME(u"日本");
    // A non-empty last argument commits 日本 at once, without endIME; the next inputIME opens a new
    // composition behind it, without startIME.
    e->editImeProperty({0}, {0, 1}, u"日本");
    EXPECT_EQ(e->getText(), u"日本");
    EXPECT_EQ(e->getUndoCount(), 1);
    e->inputIME(u"語");
    EXPECT_EQ(e->getText(), u"日本語");
    e->endIME(1);
    e->undo();
    EXPECT_EQ(e->getText(), u"日本");
}

TEST_F(TextEditorTest, AttributeChangesRestyleTheSelectionAsOneStep)
{
    auto e = make();
    Typist t{*e};
    t.type(u"AIA");
    e->changeFontSize(30, true);  // nothing selected: only new characters
    EXPECT_EQ(e->textList()->Items(0)->FFontData->FFont->size, 20);
    t.key(36);
    t.key(39, 0, tssShift);
    t.key(39, 0, tssShift);
    const int32_t before = e->getUndoCount();
    e->changeFontSize(30, true);
    e->changeFontSize(40, true);  // the same range again keeps the first state
    EXPECT_EQ(e->getUndoCount(), before + 1);
    EXPECT_EQ(e->textList()->Items(1)->FFontData->FFont->size, 40);
    EXPECT_EQ(e->textList()->Items(2)->FFontData->FFont->size, 20);
    SFontWinInfo info;
    ASSERT_TRUE(e->getFontWinInfo(info));
    EXPECT_EQ(info.pointNum, 40);
    // Back to 20, not to 30, since both size changes share the step.
    e->undo();
    EXPECT_EQ(e->textList()->Items(1)->FFontData->FFont->size, 20);

    // Kerning without a selection changes the character before the caret.
    e->selectClear();
    t.key(35);
    e->changeKerning(5, true);
    EXPECT_EQ(e->textList()->Items(2)->FStyleData.kerning, 5);
    EXPECT_EQ(e->textList()->Items(1)->FStyleData.kerning, 0);
}

TEST_F(TextEditorTest, PastingOwnCopyKeepsAttributesAndOtherTextIsTyped)
{
    auto e = make();
    Typist t{*e};
    t.type(u"AI");
    e->selectAll();
    e->changeFontSize(33, true);
    EXPECT_EQ(e->copyText(), u"AI");
    e->selectClear();
    t.key(35);
    // With new characters back at 20, a size of 33 after the paste can only come from the copied
    // cells.
    e->changeFontSize(20, false);
    e->pasteText(u"AI");
    EXPECT_EQ(e->getText(), u"AIAI");
    EXPECT_EQ(e->textList()->Items(3)->FFontData->FFont->size, 33);
    // Differs from the copied text, so it takes the current size; the lone LF becomes CR LF and
    // the tab a space.
    e->pasteText(u"a\r\nb\nc\td");
    EXPECT_EQ(e->getText(), u"AIAIa\r\nb\r\nc d");
    EXPECT_EQ(e->textList()->Items(4)->FFontData->FFont->size, 20);
}

TEST_F(TextEditorTest, VerticalWritingLaysColumnsRightToLeft)
{
    auto e = make();
    Typist t{*e};
    t.type(u"AI");
    const sRect h = e->displayRect();
    e->changeVert(true, true);
    EXPECT_TRUE(e->textList()->FVert);
    const sRect v = e->displayRect();
    EXPECT_LE(v.x1, 100);  // the first column ends at the origin
    EXPECT_GT(v.y1 - v.y0, h.y1 - h.y0);
    t.key(13, 13);
    t.type(u"A");
    EXPECT_LT(e->caretPos().x, v.x0);  // the second column lies left of the first
    // The change of direction is an undo step like the typing around it.
    e->undo();
    e->undo();
    e->undo();
    EXPECT_FALSE(e->textList()->FVert);
}

}  // namespace
