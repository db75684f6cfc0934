/*
 * Exercises the undo history of a document: image steps that save pixels, value steps that save
 * one attribute and command steps that are replayed. The fixture builds a 70 x 40 document with a
 * painted layer; its tests push steps through CUndoMngrEx and apply them with LayerStackDoUndo and
 * LayerStackDoRedo. Image and value steps are pushed before the change they cover, since they take
 * the old state at that moment. Other tests cover steps whose layer or mask is gone, a layer with
 * a history of its own and a document that records events.
 */
#include <gtest/gtest.h>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "tools/sample_session.h"
#include "base/resource_strings.h"
#include "base/warning.h"

namespace {

LDATA V(int32_t v)
{
    LDATA d;
    d.all = v;
    return d;
}

// Every pixel of a layer image, row by row.
std::vector<uint32_t> Pixels(const CBlockVMTC& img)
{
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) v.push_back(img.getColor(x, y));
    return v;
}

struct UndoTest : ::testing::Test {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    CLayerMngr* layers = nullptr;
    CUndoMngrEx* undo = nullptr;
    CLayerData* ld = nullptr;

    void SetUp() override
    {
        ASSERT_NE(paper, nullptr);
        ASSERT_TRUE(paper->setPaperSize(70, 40));
        layers = paper->__getLayerMngr();
        undo = paper->getUndoMngr();
        ASSERT_NE(undo, nullptr);
        // Three heavy steps on each side; the tests that count steps rely on it.
        undo->changeLimit(3, 3);
        layers->insertLayer(0, 70, 40, LM_STD, false, 255, true);
        layers->insertLayer(1, 70, 40, LM_STD, false, 255, true);
        layers->setCurIndex(0);
        ld = layers->getLayer(0);
        // Paints columns 0 to 39 with alpha 0x80 and the value x * 7 + y, so that neighbours
        // differ; columns 40 to 69 keep the colour they were created with.
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x) ld->Image()->setPixel(x, y, 0x80000000u | uint32_t(x * 7 + y));
        ld->updateMipmapCaches();
    }

    bool undoStep(sBox& box)
    {
        int32_t idx = 0;
        udUpdateType u = 0;
        return LayerStackDoUndo(*layers, *undo, idx, box, u);
    }
    bool redoStep(sBox& box)
    {
        int32_t idx = 0;
        udUpdateType u = 0;
        return LayerStackDoRedo(*layers, *undo, idx, box, u);
    }
};

}  // namespace

TEST(UndoData, BoxesWidenToWholeBlocksWithFloorForNegatives)
{
    struct Case { sBox in, out; };
    // Boxes are x, y, width, height, and blocks are 32 pixels wide and high. {-5, -5, 10, 10}
    // spans -5 to 5, so it starts at floor(-5 / 32) * 32 = -32 and ends at 32, giving width 64.
    // Rounding toward zero would lose the part left of 0.
    const Case cases[] = {
        {{5, 5, 10, 10}, {0, 0, 32, 32}},
        {{30, 0, 4, 1}, {0, 0, 64, 32}},
        {{-5, -5, 10, 10}, {-32, -32, 64, 64}},
        {{-33, 0, 1, 1}, {-64, 0, 32, 32}},
    };
    for (const Case& c : cases) {
        sBox b = c.in;
        CUndoData r(7, b, udcnImageBox);
        EXPECT_EQ(b, c.out);
        EXPECT_EQ(r.getBox(), c.out);
    }
}

TEST(UndoData, ListCapacityAndSolidRegionsCostNothing)
{
    CUndoList list(2, false);
    EXPECT_EQ(list.capacity(), 4);
    for (int i = 0; i < 5; ++i) list.addTop(std::make_unique<CUndoData>(i));
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.getAt(3)->getLayerID(), 1);  // the oldest (0) was dropped

    CBlockVMTC img(64, 64);
    img.fillImageAll(0x00123456);
    sBox b{0, 0, 64, 64};
    CUndoData r(1, b, udcnImageBox);
    ASSERT_TRUE(r.copy(img, b));
    EXPECT_EQ(r.getUsedMemSize(), 0u);
    // 64 x 64 is four blocks, and a block of one colour needs no pixel memory. One differing pixel
    // makes a single block stored in full: 32 * 32 * 4 = 4096 bytes.
    img.setPixel(1, 1, 0xFF000000);
    ASSERT_TRUE(r.copy(img, b));
    EXPECT_EQ(r.getUsedMemSize(), 4096u);
}

TEST_F(UndoTest, ImageStepsRestoreWholeBlocksBothWays)
{
    const auto before = Pixels(*ld->Image());
    ASSERT_TRUE(undo->pushUndo(ld, sBox{5, 5, 10, 10}, udcnImageStroke));
    // Change pixels inside and outside the requested box but inside its block.
    ld->Image()->setPixel(6, 6, 0xFF0000FF);
    ld->Image()->setPixel(30, 30, 0xFF00FF00);
    ld->Image()->setPixel(40, 5, 0xFFFF0000);  // another block: not saved
    const auto after = Pixels(*ld->Image());
    sBox box{};
    ASSERT_TRUE(undoStep(box));
    EXPECT_EQ(box, (sBox{0, 0, 32, 32}));
    auto now = Pixels(*ld->Image());
    EXPECT_EQ(ld->Image()->getColor(6, 6), before[6 * 70 + 6]);
    EXPECT_EQ(ld->Image()->getColor(30, 30), before[30 * 70 + 30]);
    EXPECT_EQ(ld->Image()->getColor(40, 5), 0xFFFF0000u);
    EXPECT_EQ(undo->getRedoCnt(), 1);
    // The step was pushed before the pixels changed, so the pixels redo brings back were taken
    // from the layer during the undo.
    ASSERT_TRUE(redoStep(box));
    EXPECT_EQ(Pixels(*ld->Image()), after);
    // The reduced levels follow the restored pixels.
    EXPECT_EQ(ld->mipImage(1)->getColor(15, 15) >> 24, (255u + 3u * 0x80u + 3u) >> 2);
    // A new step discards what could be redone.
    ASSERT_TRUE(undoStep(box));
    ASSERT_TRUE(undo->pushUndo(ld, sBox{0, 0, 4, 4}, udcnImageBox));
    EXPECT_EQ(undo->getRedoCnt(), 0);
}

TEST_F(UndoTest, HeavyLimitCountsImagesOnlyAndLimitChanges)
{
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(undo->pushUndo(ld, sBox{0, 0, 8, 8}, udcnImageBox));
        ASSERT_TRUE(undo->pushUndo(ld, V(i), V(0), udcnValueLayerTrans));
    }
    EXPECT_EQ(undo->getUndoList().heavyCount(), 3);
    // Light steps never push images out; those below the oldest kept image go with it.
    EXPECT_EQ(undo->getUndoCnt(), 3 + 4);
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(undo->pushUndo(ld, V(i), V(0), udcnValueLayerTrans));
    // Light steps have their own cap of 32: 4 were left and 40 more came, 32 remain, and the three
    // images are untouched.
    EXPECT_EQ(undo->getUndoCnt(), 3 + 32);

    EXPECT_TRUE(undo->changeLimit(5, 9));
    EXPECT_EQ(undo->undoLimit(), 5);
    // The redo limit is cut to the undo limit: 9 becomes 5 here, and 5 becomes 0 below.
    EXPECT_EQ(undo->redoLimit(), 5);
    EXPECT_TRUE(undo->changeLimit(0, 5));  // a limit of 0 empties the heavy steps, never spins
    EXPECT_EQ(undo->undoLimit(), 0);
    EXPECT_EQ(undo->redoLimit(), 0);
    EXPECT_EQ(undo->getUndoList().heavyCount(), 0);
    EXPECT_FALSE(undo->pushUndo(ld, sBox{0, 0, 8, 8}, udcnImageBox));
}

TEST_F(UndoTest, AlphaStepSavesOnlyThePartInsideTheLayer)
{
    ASSERT_TRUE(undo->pushUndo(ld, sBox{60, 30, 20, 20}, udcnAlphaFill));
    CUndoData* top = nullptr;
    ASSERT_TRUE(undo->getTopUndo(top));
    EXPECT_EQ(top->getBox(), (sBox{60, 30, 10, 10}));
    // Alpha steps are clipped to the layer, not widened to blocks, and take one byte a pixel:
    // columns 60 to 69 by rows 30 to 39 give 100.
    EXPECT_EQ(top->getUsedMemSize(), 100u);
    const auto before = Pixels(*ld->Image());
    sBox all{0, 0, 70, 40};
    ld->Image()->setAlpha(all, 0x11);
    ld->Image()->setPixel(65, 35, 0x33445566);
    sBox box{};
    ASSERT_TRUE(undoStep(box));
    // Alpha back inside the box, colours kept, alpha outside untouched.
    EXPECT_EQ(ld->Image()->getColor(65, 35), (before[35 * 70 + 65] & 0xFF000000u) | 0x445566u);
    EXPECT_EQ(ld->Image()->getColor(5, 5) >> 24, 0x11u);
    ASSERT_TRUE(redoStep(box));
    EXPECT_EQ(ld->Image()->getColor(65, 35), 0x33445566u);  // as it was before the undo
}

TEST_F(UndoTest, SelfInverseCommandsReplayBothWays)
{
    const auto before = Pixels(*ld->Image());
    const sBox all{0, 0, 70, 40};
    ASSERT_TRUE(applyLayerCmd(*ld, udcnCmdVisNot, *ld->Image(), all));
    // Pixel (3, 4) is 0x80000019 and becomes 0x80FFFFE6: colour inverted, alpha kept.
    EXPECT_EQ(ld->Image()->getColor(3, 4), before[4 * 70 + 3] ^ 0x00FFFFFFu);
    // The command is its own inverse, so undo and redo both run it again on the layer.
    ASSERT_TRUE(undo->pushUndo(ld, all, udcnCmdNot));
    sBox box{};
    ASSERT_TRUE(undoStep(box));
    EXPECT_EQ(Pixels(*ld->Image()), before);
    ASSERT_TRUE(redoStep(box));
    EXPECT_EQ(ld->Image()->getColor(3, 4), before[4 * 70 + 3] ^ 0x00FFFFFFu);
    ASSERT_TRUE(undoStep(box));

    // The whole-document variant replays on every layer.
    CLayerData* other = layers->getLayer(1);
    const auto otherBefore = Pixels(*other->Image());
    // Nothing has been mirrored yet, so the undo itself mirrors the layer and column 0 lands in
    // column 69.
    ASSERT_TRUE(undo->pushUndo(ld, all, udcnCmdVisFlipLR));
    ASSERT_TRUE(undoStep(box));
    EXPECT_EQ(ld->Image()->getColor(69, 0), before[0]);
    EXPECT_EQ(Pixels(*other->Image()), otherBefore);  // uniform, unchanged by a mirror
}

TEST_F(UndoTest, ValueStepsRestoreAttributes)
{
    ld->setTrans(255);
    // The first value is the new one, for redo. The old one is read from the layer at the push,
    // which is why undo gives 255 back although the second value is 0; pushing after setTrans(40)
    // would save 40 instead.
    ASSERT_TRUE(undo->pushUndo(ld, V(40), V(0), udcnValueLayerTrans));
    ld->setTrans(40);
    ASSERT_TRUE(undo->pushUndo(ld, V(LM_SCR), V(0), udcnValueLayerMode));
    ld->setMode(LM_SCR);
    ASSERT_TRUE(undo->pushUndo(ld, V(0), V(0), udcnValueLayerVisible));
    ld->setVisible(false);
    ASSERT_TRUE(undo->pushUndoName(ld, ld->Caption(), "renamed"));
    const std::string oldTitle = ld->Caption();
    ld->setCaption("renamed");
    ASSERT_TRUE(undo->pushUndo(paper.get(), V(0x00102030), V(0), udcnValuePaperColor));
    paper->changePaperColor(0x00102030);

    sBox box{};
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(undoStep(box)) << i;
    EXPECT_EQ(paper->CanvasColor(), 0x00FFFFFFu);
    EXPECT_EQ(ld->Caption(), oldTitle);
    EXPECT_TRUE(ld->Visible());
    EXPECT_EQ(ld->Mode(), LM_STD);
    EXPECT_EQ(ld->Trans(), 255);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(redoStep(box)) << i;
    EXPECT_EQ(ld->Trans(), 40);
    EXPECT_EQ(ld->Mode(), LM_SCR);
    EXPECT_FALSE(ld->Visible());
    EXPECT_EQ(ld->Caption(), "renamed");
    EXPECT_EQ(paper->CanvasColor(), 0x00102030u);
}

TEST_F(UndoTest, MoveWithSelectionFailsWhenTheMaskIsGoneAndClearsAll)
{
    CMaskMngr& masks = *paper->__getMaskMngr();
    ASSERT_TRUE(undo->pushUndo(ld, V(3), V(2), udcnValueLayerSelectPos));
    // Undone first, this step moves to the redo side, so the test can see the failure clear both
    // sides.
    ASSERT_TRUE(undo->pushUndo(ld, V(1), V(0), udcnValueLayerTrans));
    sBox box{};
    ASSERT_TRUE(undoStep(box));
    CMaskDataPtr gone;
    ASSERT_TRUE(masks.removeMask(0, gone));
    masks.insertMask(0);  // another mask at the same index, another id
    ResetWarningLog();
    // The step recognises its mask by id, so the new mask at index 0 does not pass for the old
    // one. The failure warns and empties the history.
    EXPECT_FALSE(undoStep(box));
    EXPECT_EQ(LastWarningText(), LoadResString(rsUndoApplyFailed));
    EXPECT_EQ(undo->getUndoCnt(), 0);
    EXPECT_EQ(undo->getRedoCnt(), 0);
}

TEST_F(UndoTest, StepOfADeletedLayerIsDiscarded)
{
    ASSERT_TRUE(undo->pushUndo(ld, sBox{0, 0, 8, 8}, udcnImageBox));
    CLayerDataPtr removed = layers->removeAt(0);
    sBox box{};
    EXPECT_FALSE(undoStep(box));
    EXPECT_EQ(undo->getUndoCnt(), 0);
}

// A step whose layer is gone is dropped alone, without a warning; the steps below it stay and
// apply. The same for redo.
TEST_F(UndoTest, StepOfAGoneLayerIsDroppedAloneBothWays)
{
    CLayerData* other = layers->getLayer(1);
    for (bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        // The undo pass leaves one step on each side, which would upset the counts of the redo
        // pass.
        undo->cleanAll();
        sBox box{};
        if (!redo) {
            ASSERT_TRUE(undo->pushUndo(other, sBox{0, 0, 8, 8}, udcnImageBox));
            ASSERT_TRUE(undo->pushUndo(other, sBox{0, 0, 8, 8}, udcnImageBox));
            // The step of ld must be on top of the side being tested. For undo it is pushed last;
            // for redo it is pushed first, because the step undone last is redone first.
            ASSERT_TRUE(undo->pushUndo(ld, sBox{0, 0, 8, 8}, udcnImageBox));
        } else {
            ASSERT_TRUE(undo->pushUndo(ld, sBox{0, 0, 8, 8}, udcnImageBox));
            ASSERT_TRUE(undo->pushUndo(other, sBox{0, 0, 8, 8}, udcnImageBox));
            ASSERT_TRUE(undoStep(box));
            ASSERT_TRUE(undoStep(box));
            ASSERT_EQ(undo->getRedoCnt(), 2);
        }
        const int32_t at = ld->getIndex();
        CLayerDataPtr removed = layers->removeAt(at);
        ResetWarningLog();
        EXPECT_FALSE(redo ? redoStep(box) : undoStep(box));
        EXPECT_EQ(WarningCount(), 0);
        EXPECT_EQ(redo ? undo->getRedoCnt() : undo->getUndoCnt(), redo ? 1 : 2);
        EXPECT_TRUE(redo ? redoStep(box) : undoStep(box));
        EXPECT_EQ(redo ? undo->getRedoCnt() : undo->getUndoCnt(), redo ? 0 : 1);
        ASSERT_EQ(layers->insertLayer(at, removed), at);
        ld = layers->getLayer(at);
        other = layers->getLayer(1 - at);
    }
}

TEST_F(UndoTest, OldestPaintLevelKeepsAHistoryPerLayer)
{
    ASSERT_TRUE(paper->switchPaintLevel(PAINT_LEVEL_kV1));
    EXPECT_EQ(paper->getUndoMngr(), nullptr);
    // At this paint level the paper has no undo manager; a layer built with true as its second
    // argument holds the history itself.
    CLayerData own(0, true);
    ASSERT_TRUE(own.createLayer(40, 40, LM_STD, ltRaster));
    ASSERT_TRUE(own.hasUndo());
    own.Image()->setPixel(1, 1, 0xFF112233);
    ASSERT_TRUE(own.pushImageAll());
    own.Image()->setPixel(1, 1, 0xFF445566);
    sRect r{};
    ASSERT_TRUE(own.doUndo(nullptr, r));
    EXPECT_EQ(own.Image()->getColor(1, 1), 0xFF112233u);
    ASSERT_TRUE(own.doRedo(nullptr, r));
    EXPECT_EQ(own.Image()->getColor(1, 1), 0xFF445566u);
    EXPECT_GT(own.calcUndoMemSize(), 0u);
}

// While a document records, the stream restores undone events only in their order: a redo step
// that cannot be applied takes the later ones with it on both sides, so that the next redo does
// not restore one event while it applies another.
TEST(UndoWhileRecording, FailedRedoEndsTheRedoSideOfHistoryAndStreamAlike)
{
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    ASSERT_TRUE(paper);
    TStroke stroke(5);
    ASSERT_TRUE(BeginSampleDocument(*paper, stroke, "redo", 40, 30));
    ASSERT_EQ(paper->CreateLayer(1, LM_STD, 255, true), 1);
    TFlowImage& flow = paper->getActiveFlow();
    for (int32_t layer : {0, 1}) {
        ASSERT_TRUE(paper->EventLayerActive(&flow, layer));
        ASSERT_TRUE(PaintSampleStroke(*paper, stroke, {0x00C03020, 4.0f, 5, 5.0f + 10 * layer, 35, 10, 2}, 6));
    }
    CUndoMngrEx& undo = *paper->getUndoMngr();
    CEventMngr& events = *paper->__getEventMngr();
    sRect rect{};
    udUpdateType type{};
    // The stroke on layer 1 is undone first and the one on layer 0 second, so the next redo
    // belongs to layer 0.
    ASSERT_TRUE(paper->eventLayerUndo(flow, paper->ActiveLayer(), rect, type));
    ASSERT_TRUE(paper->eventLayerUndo(flow, paper->ActiveLayer(), rect, type));
    ASSERT_EQ(undo.getRedoCnt(), 2);
    ASSERT_EQ(events.getRedoCnt(), 2u);
    CLayerDataPtr gone = paper->__getLayerMngr()->removeAt(0);  // the first stroke's layer
    EXPECT_FALSE(paper->eventLayerRedo(flow, paper->ActiveLayer(), rect, type));
    EXPECT_EQ(undo.getRedoCnt(), 0);
    EXPECT_EQ(events.getRedoCnt(), 0u);
}
