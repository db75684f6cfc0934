/*
 * Exercises text layers and text selections through a paper: committing typed text, editing it,
 * undoing and redoing it, and refusing bad input. Each test starts from the fixture's new 160 x 80
 * document, lays text out with TypeText and hands it to CommitText or straight to the paper's draw
 * calls. Results are read back from the composed picture, from the layer's own text list and
 * position, or from the mask. Undo and redo go through one helper that also recomposes what the
 * step changed, so pictures are compared only after that.
 */
#include <gtest/gtest.h>

#include <vector>

#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_mngr.h"
#include "image/ttc.h"
#include "tests/aids/fake_text_fonts.h"
#include "tests/document/text_doc.h"

namespace {

// Copies row by row, so pixel (x, y) lands at y * Width() + x. The copy lets a test hold one
// picture while the paper composes the next.
std::vector<uint32_t> Pixels(const TMTC& t)
{
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < t.Height(); ++y)
        for (int32_t x = 0; x < t.Width(); ++x) v.push_back(t.pixelAt(x, y)->all);
    return v;
}

struct PaperText : ::testing::Test {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TStroke stroke{5};
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use paper
        // without checking it.
        ASSERT_NE(paper, nullptr);
        paper->setActiveStroke(&stroke);
        ASSERT_TRUE(paper->eventEditCreate("text", paper->getActiveFlow(), 160, 80, 160, 80, 72, false, false));
    }
    std::vector<uint32_t> merged()
    {
        paper->UpdateVRAM(true, true);
        return Pixels(*paper->GetVRAM());
    }
    // Runs one step back, or forward with redo set. The active layer is passed in either case,
    // even when the step belongs to another layer.
    bool undo(bool redo = false)
    {
        sRect r{};
        udUpdateType t{};
        TFlowImage& flow = paper->getActiveFlow();
        const bool ok = redo ? paper->eventLayerRedo(flow, paper->ActiveLayer(), r, t)
                             : paper->eventLayerUndo(flow, paper->ActiveLayer(), r, t);
        // The window composes what the step reports as changed.
        sBox b = RectToBox(r);
        paper->UpdateMergedImages(&b);
        return ok;
    }
    // Counts pixels that are not white, with alpha masked off: 0xFF1030C0 counts, 0x00FFFFFF does
    // not.
    int32_t ink(const TMTC& img)
    {
        int32_t n = 0;
        for (uint32_t p : Pixels(img)) n += (p & 0xFFFFFFu) != 0xFFFFFFu;
        return n;
    }
};

TEST_F(PaperText, CommitEditUndoAndRedoAnEditedTextLayer)
{
    STextSpec spec;
    spec.color = 0xFF1030C0;
    spec.kerning = 2;
    spec.leading = 3;
    auto first = TypeText(InstalledFonts(), u"Ag\r\u014Cx", spec);
    const int32_t idx = CommitText(*paper, *first, {12, 30}, true);
    ASSERT_GE(idx, 0);
    CLayerData* ld = paper->getLayerData(idx);
    ASSERT_TRUE(ld->isTextLayer());
    // The caption drops the carriage return and holds U+014C as its two UTF-8 bytes, C5 8C.
    EXPECT_EQ(ld->Caption(), "Ag\xC5\x8Cx");
    // The typed string has five UTF-16 units, the carriage return included; the list counts one
    // more.
    EXPECT_EQ(ld->textList()->Count(), 6);
    // The text box holds the text images; whole multiples of 16 keep every level exact.
    const TMTC* t0 = ld->textImage(0);
    ASSERT_NE(t0, nullptr);
    EXPECT_EQ(t0->Width() % 16, 0);
    EXPECT_GE(t0->Width(), ld->textBox().w);
    EXPECT_EQ(ld->textImage(4)->Width(), t0->Width() / 16);
    const std::vector<uint32_t> afterFirst = merged();
    EXPECT_GT(ink(*paper->GetVRAM()), 40);

    spec.color = 0xFF00A000;
    auto second = TypeText(InstalledFonts(), u"Bye", spec);
    // With false as the last argument the text goes into the active text layer, so the same index
    // comes back.
    ASSERT_EQ(CommitText(*paper, *second, {40, 50}, false), idx);
    const std::vector<uint32_t> afterSecond = merged();
    // The two pictures must differ, or the comparisons after undo and redo would prove nothing.
    EXPECT_NE(afterSecond, afterFirst);
    EXPECT_EQ(ld->Caption(), "Bye");

    ASSERT_TRUE(undo());
    EXPECT_EQ(merged(), afterFirst);
    EXPECT_EQ(ld->Caption(), "Ag\xC5\x8Cx");
    EXPECT_EQ(ld->textDstPos(), (sPos{12, 30}));
    ASSERT_TRUE(undo(true));
    EXPECT_EQ(merged(), afterSecond);
    EXPECT_EQ(ld->textList()->getText(), u"Bye");
}

// A new text layer goes with its undo, the layer below becoming active, and comes back with its
// redo as the active layer, the flow image bound to it.
TEST_F(PaperText, ARedoneNewTextLayerIsTheActiveOneAgain)
{
    auto text = TypeText(InstalledFonts(), u"Ag", {});
    const int32_t idx = CommitText(*paper, *text, {12, 30}, true);
    // A new document has one layer, at 0, so the first text layer gets index 1.
    ASSERT_EQ(idx, 1);
    const int32_t id = paper->getLayerData(idx)->getUniqueID();
    // The second round shows that a redone step can itself be undone and redone.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(undo());
        ASSERT_EQ(paper->getLayerCount(), 1);
        EXPECT_EQ(paper->ActiveLayer(), 0);
        ASSERT_TRUE(undo(true));
        ASSERT_EQ(paper->getLayerCount(), 2);
        EXPECT_EQ(paper->getLayerData(idx)->getUniqueID(), id);
        EXPECT_EQ(paper->ActiveLayer(), idx);
        EXPECT_EQ(paper->getActiveFlow().LayerID(), id);
    }
}

TEST_F(PaperText, AnEditOfAnInactiveLayerIsUndoneOnThatLayer)
{
    auto a = TypeText(InstalledFonts(), u"one", {});
    auto b = TypeText(InstalledFonts(), u"two", {});
    const int32_t la = CommitText(*paper, *a, {5, 20}, true);
    const int32_t lb = CommitText(*paper, *b, {5, 60}, true);
    ASSERT_TRUE(paper->EventLayerActive(&paper->getActiveFlow(), la));
    auto c = TypeText(InstalledFonts(), u"three", {});
    const sBox box = TextBounds(*c, {60, 60});
    ASSERT_TRUE(paper->eventDrawText(lb, c.get(), {60, 60}, box, true, false, false));
    // The list is replaced only after the event has run, while the layer still held "two", the
    // text the undo has to bring back.
    paper->getLayerData(lb)->ensureTextList().copyAll(c.get());
    // The helper passes la, the active layer, yet the step must restore lb and leave la alone.
    ASSERT_TRUE(undo());
    EXPECT_EQ(paper->getLayerData(lb)->textList()->getText(), u"two");
    EXPECT_EQ(paper->getLayerData(lb)->textDstPos(), (sPos{5, 60}));
    EXPECT_EQ(paper->getLayerData(la)->textList()->getText(), u"one");
}

TEST_F(PaperText, AnEmptyTextClearsItsBoxInTheLayer)
{
    TFontList empty;
    const int32_t idx = paper->ActiveLayer();
    CLayerData* ld = paper->getLayerData(idx);
    ld->Image()->PixelFill(0xFF112233);
    ld->updateMipmapCaches();
    paper->getActiveFlow().SetFlow(idx, true);
    EXPECT_TRUE(paper->drawText(idx, &empty, {0, 0}, {10, 10, 20, 5}, true));
    // The box spans x 10 to 29 and y 10 to 14: (12, 12) is inside and loses its alpha, while (9,
    // 12), one column to the left, keeps the fill.
    EXPECT_EQ(ld->Image()->getColor(12, 12) >> 24, 0u);
    EXPECT_EQ(ld->Image()->getColor(9, 12), 0xFF112233u);
    // Layer 99 does not exist; it and a null text list are refused with false.
    EXPECT_FALSE(paper->drawText(99, &empty, {0, 0}, {10, 10, 20, 5}, true));
    EXPECT_FALSE(paper->eventDrawText(99, &empty, {0, 0}, {}, true, false, false));
    EXPECT_FALSE(paper->eventDrawText(idx, nullptr, {0, 0}, {}, true, false, false));
}

TEST_F(PaperText, SelectionTextReplacesTheSelectionAndUndoBringsItBack)
{
    CMaskMngr& masks = *paper->__getMaskMngr();
    STextSpec spec;
    spec.mask = true;
    spec.points = 30;
    auto text = TypeText(InstalledFonts(), u"H", spec);
    ASSERT_GE(CommitText(*paper, *text, {20, 60}, false), 0);
    EXPECT_TRUE(paper->isMaskEnable());
    EXPECT_TRUE(paper->isMaskVisible());
    ASSERT_TRUE(masks.getActiveMask()->hasMask());
    // The H is selected where it stands and nowhere else.
    auto selected = [&](int32_t x0, int32_t x1) {
        // Only values above 200 count, so faint edge pixels of the glyph are left out.
        int32_t n = 0;
        for (int32_t y = 20; y < 64; ++y)
            for (int32_t x = x0; x < x1; ++x) n += masks.getMaskValue(x, y, 0) > 200;
        return n;
    };
    EXPECT_GT(selected(15, 60), 100);
    EXPECT_EQ(selected(70, 160), 0);
    ASSERT_TRUE(undo());
    // The new document had no selection, so undo leaves nothing selected where the H stood.
    EXPECT_EQ(selected(15, 60), 0);
}

TEST_F(PaperText, CellsThatCannotRenderKeepTheTextLaidOut)
{
    // A fake font lacks 'Z': it gets an empty picture and the cells around it still render.
    CFakeTextFonts fonts;
    STextSpec spec;
    spec.face = u"Fake";
    spec.points = 24;
    auto text = TypeText(fonts, u"AZA", spec);
    // Item 1 is the 'Z'; its picture must exist even though the font has no glyph for it.
    ASSERT_NE(text->Items(1)->FImage, nullptr);
    const int32_t idx = CommitText(*paper, *text, {10, 40}, true);
    ASSERT_GE(idx, 0);
    EXPECT_GT(ink(*paper->GetVRAM()), 100);
}

}  // namespace
