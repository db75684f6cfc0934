/*
 * Exercises TTextUndoMngr on small TFontList texts and compares text, caret, selection and step
 * counts after Undo and Redo. Helpers build the lists and pair each edit with its pushUndo call,
 * which comes first so that the manager sees the state before the change. One-cell pushes cover
 * typing and removal, while range pushes cover attributes such as size, colour and direction. Undo
 * and Redo are handed the list to work on, so the recorded indices have to fit that list.
 */
#include "aids/text_undo.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The default size of 10 is what the attribute test expects to find again after undoing its size
// changes.
std::unique_ptr<TEditTextData> Cell(char16_t ch, int32_t size = 10)
{
    auto c = std::make_unique<TEditTextData>();
    c->FCharacter = ch;
    TFont f;
    f.size = size;
    c->FFontData = std::make_unique<TFontData>(f);
    return c;
}

std::unique_ptr<TFontList> NewList(const std::u16string& s)
{
    auto l = std::make_unique<TFontList>();
    for (char16_t ch : s) l->Add(Cell(ch));
    return l;
}

std::u16string Text(const TFontList& l)
{
    std::u16string s;
    for (int32_t i = 0; i < l.Count(); ++i) s.push_back(l.Items(i)->FCharacter);
    return s;
}

// The editor's part of an edit: record, then change the list.
void Type(TTextUndoMngr& u, TFontList& l, int32_t at, char16_t ch, TTextUndoType ut = utNormal)
{
    auto c = Cell(ch);
    // Push before the move below, which empties c. A failed assertion returns from this helper
    // only, leaving the list unedited while the calling test goes on.
    ASSERT_TRUE(u.pushUndo(*c, at, etAdd, ut));
    l.Insert(at, std::move(c));
}

void Remove(TTextUndoMngr& u, TFontList& l, int32_t at, TEditType et, TTextUndoType ut = utNormal)
{
    // The cell is passed by reference out of the list, so it must be recorded while the list still
    // holds it.
    ASSERT_TRUE(u.pushUndo(*l.Items(at), at, et, ut));
    l.Delete(at);
}

// -9 differs from the expected carets and from -1, which stands for no selection, so an output
// that was not written shows up.
struct SResult {
    int32_t cur = -9, s = -9, e = -9;
};

TEST(TextUndo, RunsMergeAndUndoRestoresCaretAndSelection)
{
    struct Case {
        const char* what;
        std::u16string start;
        void (*edit)(TTextUndoMngr&, TFontList&);
        int32_t stepStart, stepEnd;
        SResult undo;
        std::u16string redone;
        SResult redo;
    } cases[] = {
        {"typing", u"", [](TTextUndoMngr& u, TFontList& l) { Type(u, l, 0, 'x'), Type(u, l, 1, 'y'), Type(u, l, 2, 'z'); },
         0, 2, {0, -1, -1}, u"xyz", {3, 0, 2}},
        {"backspaces", u"abcd", [](TTextUndoMngr& u, TFontList& l) {
             // Indices 2, 1, 0 take c, b, a and leave "d". The merged step runs from 2 down to 0,
             // and undo reports the selection in that same direction with the caret at 3.
             for (int32_t i = 2; i >= 0; --i) Remove(u, l, i, etBackSpace);
         }, 2, 0, {3, 2, 0}, u"d", {0, -1, -1}},
        {"deletes", u"abcde", [](TTextUndoMngr& u, TFontList& l) {
             // The index stays at 1 because the following cells move up: b, c, d go and "ae"
             // remains. Start and end are both 1, yet undo must select 1 to 3.
             for (int i = 0; i < 3; ++i) Remove(u, l, 1, etDelete);
         }, 1, 1, {4, 1, 3}, u"ae", {1, -1, -1}},
    };
    for (const Case& k : cases) {
        TTextUndoMngr u;
        auto owned = NewList(k.start);
        TFontList& l = *owned;
        k.edit(u, l);
        const std::u16string edited = Text(l);
        // Three pushes have to end up as one step.
        ASSERT_EQ(u.getUndoCount(), 1) << k.what;
        EXPECT_EQ(u.topUndo()->startIndex, k.stepStart) << k.what;
        EXPECT_EQ(u.topUndo()->endIndex, k.stepEnd) << k.what;
        SResult r;
        ASSERT_TRUE(u.Undo(l, r.cur, r.s, r.e));
        EXPECT_EQ(Text(l), k.start) << k.what;
        EXPECT_EQ(r.cur, k.undo.cur) << k.what;
        EXPECT_EQ(r.s, k.undo.s) << k.what;
        EXPECT_EQ(r.e, k.undo.e) << k.what;
        ASSERT_TRUE(u.Redo(l, r.cur, r.s, r.e));
        EXPECT_EQ(Text(l), edited) << k.what;
        EXPECT_EQ(edited, k.redone) << k.what;
        EXPECT_EQ(r.cur, k.redo.cur) << k.what;
        EXPECT_EQ(r.s, k.redo.s) << k.what;
        EXPECT_EQ(r.e, k.redo.e) << k.what;
        EXPECT_EQ(u.getRedoCount(), 0) << k.what;
    }
}

TEST(TextUndo, TypingOverASelectionUndoesAsOne)
{
    TTextUndoMngr u;
    auto owned = NewList(u"abcd");
    TFontList& l = *owned;
    Remove(u, l, 1, etDelete, utAddWithSelect);
    Remove(u, l, 1, etDelete, utAddWithSelect);
    Type(u, l, 1, 'X', utAddWithSelect);
    ASSERT_EQ(Text(l), u"aXd");
    // The two removals at index 1 merge into one step and the typed X is the second, so a single
    // Undo has to take back both.
    ASSERT_EQ(u.getUndoCount(), 2);
    SResult r;
    ASSERT_TRUE(u.Undo(l, r.cur, r.s, r.e));
    EXPECT_EQ(Text(l), u"abcd");
    EXPECT_EQ(r.s, 1);
    EXPECT_EQ(r.e, 2);
    EXPECT_EQ(r.cur, 3);
    EXPECT_EQ(u.getRedoCount(), 2);
    ASSERT_TRUE(u.Redo(l, r.cur, r.s, r.e));
    EXPECT_EQ(Text(l), u"aXd");
    EXPECT_EQ(r.cur, 2);
    EXPECT_EQ(u.getUndoCount(), 2);

    // An ordinary step under a paired one is not taken along.
    TTextUndoMngr v;
    auto ownedM = NewList(u"ab");
    TFontList& m = *ownedM;
    Type(v, m, 2, 'c');
    Remove(v, m, 0, etDelete, utAddWithSelect);
    Type(v, m, 0, 'Y', utAddWithSelect);
    ASSERT_TRUE(v.Undo(m, r.cur, r.s, r.e));
    EXPECT_EQ(Text(m), u"abc");
    EXPECT_EQ(v.getUndoCount(), 1);
}

TEST(TextUndo, AttributeStepsSwapCellsAndKeepTheFirstState)
{
    TTextUndoMngr u;
    auto owned = NewList(u"abc");
    TFontList& l = *owned;
    // Both changes cover cells 0 to 1 and merge, so undo must return to 10, not to the 20 in
    // between.
    for (int32_t size : {20, 30}) {
        ASSERT_TRUE(u.pushUndo(l, 0, 1, etChangeSize, utNormal));
        l.changeFontSize(size, 0, 1);
    }
    ASSERT_TRUE(u.pushUndo(l, 0, 2, etChangeVert, utNormal));
    l.FVert = true;
    l.FAlign = taRight;
    EXPECT_EQ(u.getUndoCount(), 2);
    SResult r;
    ASSERT_TRUE(u.Undo(l, r.cur, r.s, r.e));
    EXPECT_FALSE(l.FVert);
    EXPECT_EQ(l.FAlign, taLeft);
    ASSERT_TRUE(u.Undo(l, r.cur, r.s, r.e));
    EXPECT_EQ(l.Items(0)->FFontData->FFont->size, 10);
    EXPECT_EQ(l.Items(1)->FFontData->FFont->size, 10);
    EXPECT_EQ(r.cur, 2);
    EXPECT_EQ(r.s, 0);
    EXPECT_EQ(r.e, 1);
    ASSERT_TRUE(u.Redo(l, r.cur, r.s, r.e));
    // Neither size push saw 30, since each ran before its change, so redo must bring back a state
    // captured later.
    EXPECT_EQ(l.Items(1)->FFontData->FFont->size, 30);
    ASSERT_TRUE(u.Redo(l, r.cur, r.s, r.e));
    EXPECT_TRUE(l.FVert);
    EXPECT_EQ(l.FAlign, taRight);

    // Refusals record nothing.
    EXPECT_FALSE(u.pushUndo(l, 0, 3, etChangeSize, utNormal));
    EXPECT_FALSE(u.pushUndo(l, -1, 0, etChangeSize, utNormal));
    // The range form refuses a deletion, which the one-cell form accepts in Remove.
    EXPECT_FALSE(u.pushUndo(l, 0, 0, etDelete, utNormal));
    EXPECT_FALSE(u.pushUndo(*l.Items(0), 0, etSetDialogInfo, utNormal));
    EXPECT_FALSE(u.pushUndo(*l.Items(0), 0, etNone, utNormal));
    EXPECT_EQ(u.getUndoCount(), 2);
    TFontList empty;
    // Two undos use up both recorded steps, so that the call on the empty list finds none.
    ASSERT_TRUE(u.Undo(l, r.cur, r.s, r.e));
    ASSERT_TRUE(u.Undo(l, r.cur, r.s, r.e));
    r = SResult{};
    EXPECT_TRUE(u.Undo(empty, r.cur, r.s, r.e));  // nothing left: nothing changes
    EXPECT_EQ(r.cur, -9);
}

TEST(TextUndo, StepCapDropsTheOldestAndRangeStepsClearRedo)
{
    TTextUndoMngr u;
    auto owned = NewList(u"abc");
    TFontList& l = *owned;
    // Steps at one index never merge for typing: each push is a step of its own.
    for (int i = 0; i <= TTextUndoMngr::kMaxSteps; ++i) ASSERT_TRUE(u.pushUndo(*Cell(char16_t(0x4E00 + i)), 0, etAdd, utNormal));
    // The loop pushed kMaxSteps + 1 times, so exactly one step has been dropped.
    EXPECT_EQ(u.getUndoCount(), TTextUndoMngr::kMaxSteps);
    // The newest is on top; undoing all but one leaves the second step pushed, the first is gone.
    SResult r;
    TFontList big;
    // Those pushes inserted nothing, so undoing them needs other cells to take away at index 0;
    // these dots supply them.
    for (int i = 0; i < 2000; ++i) big.Add(Cell('.'));
    for (int i = 0; i < TTextUndoMngr::kMaxSteps - 1; ++i) ASSERT_TRUE(u.Undo(big, r.cur, r.s, r.e));
    ASSERT_EQ(u.getUndoCount(), 1);
    ASSERT_TRUE(u.Undo(big, r.cur, r.s, r.e));
    ASSERT_TRUE(u.Redo(big, r.cur, r.s, r.e));
    // Character 0x4E00 went with the dropped step, so the oldest one left is 0x4E01. Redo inserts
    // the recorded cell, not the dot that undo removed.
    EXPECT_EQ(big.Items(0)->FCharacter, char16_t(0x4E01));

    // The range form also clears what was undone and keeps to the cap.
    EXPECT_GT(u.getRedoCount(), 0);
    ASSERT_TRUE(u.pushUndo(l, 0, 0, etChangeColor, utNormal));
    EXPECT_EQ(u.getRedoCount(), 0);
    for (int i = 0; i < TTextUndoMngr::kMaxSteps + 5; ++i) {
        ASSERT_TRUE(u.pushUndo(l, i % 2, i % 2, etChangeColor, utNormal));
        // Resetting the remembered type, along with alternating between cells 0 and 1, keeps these
        // pushes from merging as the repeated size changes do.
        u.setOldEditType(etNone);
    }
    EXPECT_EQ(u.getUndoCount(), TTextUndoMngr::kMaxSteps);
}

}  // namespace
