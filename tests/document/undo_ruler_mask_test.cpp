/*
 * Exercises undo and redo of changes to the mask stack. The tests describe a change in an
 * SMaskUndoValues, push it as a record filed under layer 0, then step back and forth and compare
 * the masks. Pushing does not make the change itself, so a test that wants a real one makes it
 * first. What p1, p2 and p3 mean depends on the command.
 */
#include "document/undo_ruler_mask.h"

#include <gtest/gtest.h>

#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/undo_mngr.h"

namespace {

// A mask stack of three masks with one layer to file the steps under.
struct MaskDoc {
    // layers comes before undo because undo takes its address, and members are built in
    // declaration order.
    CLayerMngr layers;
    CUndoMngrEx undo{nullptr, &layers, 32, 32, 64};
    CMaskMngr masks{nullptr, 16};

    MaskDoc()
    {
        layers.setPaperSize(64, 48);
        layers.addLayer(64, 48, LM_STD, false, 255, true);
        layers.setCurIndex(0);
        masks.insertMask(1);
        masks.insertMask(2);
        masks.setCurIndex(0);
    }
    bool push(udCmdName cn, SMaskUndoValues v)
    {
        v.layerIdx = 0;
        return undo.pushRecord(MakeMaskUndoRecord(masks, layers.getLayer(0), cn, std::move(v)));
    }
    bool step(bool redo)
    {
        int32_t idx = 0;
        sBox box{};
        udUpdateType updt = 0;
        return redo ? LayerStackDoRedo(layers, undo, idx, box, updt) : LayerStackDoUndo(layers, undo, idx, box, updt);
    }
    std::vector<int32_t> ids() const
    {
        std::vector<int32_t> r;
        for (int i = 0; i < masks.getMaskCount(); ++i)
            r.push_back(masks.getMask(i)->getUniqueID());
        return r;
    }
};

// Puts the mask index to activate after undo in the low 16 bits and the one after redo in the high
// 16, so Pack(2, 1) is 0x00010002. undoActive must not be negative, or its sign bits would
// overwrite the redo half.
int32_t Pack(int32_t undoActive, int32_t redoActive) { return undoActive | (redoActive << 16); }

TEST(MaskUndo, InsertAndRemoveGiveTheSameMaskBack)
{
    MaskDoc d;
    const std::vector<int32_t> before = d.ids();
    ASSERT_EQ(d.masks.insertMask(1), 1);
    d.masks.setCurIndex(1);
    const std::vector<int32_t> after = d.ids();
    SMaskUndoValues v;
    v.p1 = 1;
    v.p2 = d.masks.getMask(1)->getUniqueID();
    v.p3 = Pack(0, 1);
    ASSERT_TRUE(d.push(udcnMaskInsert, std::move(v)));
    ASSERT_TRUE(d.step(false));
    EXPECT_EQ(d.ids(), before);
    EXPECT_EQ(d.masks.getCurIndex(), 0);
    ASSERT_TRUE(d.step(true));
    EXPECT_EQ(d.ids(), after);
    EXPECT_EQ(d.masks.getCurIndex(), 1);

    // Remove: the command took mask 2 out into the step.
    CMaskDataPtr taken = d.masks.removeAt(2);
    d.masks.renumberIndex();
    // Read before the move below hands the mask to the record.
    const int32_t id = taken->getUniqueID();
    SMaskUndoValues r;
    r.p1 = 2;
    r.p2 = id;
    r.p3 = Pack(2, 1);
    r.obj = std::move(taken);
    ASSERT_TRUE(d.push(udcnMaskRemove, std::move(r)));
    ASSERT_TRUE(d.step(false));
    // The id shows that undo put the removed mask itself back, not a new one.
    EXPECT_EQ(d.masks.getMask(2)->getUniqueID(), id);
    EXPECT_EQ(d.masks.getCurIndex(), 2);
    ASSERT_TRUE(d.step(true));
    EXPECT_EQ(d.masks.getMaskCount(), 3);
}

TEST(MaskUndo, StaleIndexesNeverAppend)
{
    MaskDoc d;
    SMaskUndoValues v;
    v.p1 = 7;  // beyond the stack
    v.p2 = 1;
    v.obj = std::make_unique<CMaskData>(7);
    v.p3 = Pack(0, 0);
    ASSERT_TRUE(d.push(udcnMaskRemove, std::move(v)));
    // Undoing a remove puts the mask back at p1. Index 7 does not fit a stack of three, so the
    // step fails instead of adding a fourth.
    EXPECT_FALSE(d.step(false));
    EXPECT_EQ(d.masks.getMaskCount(), 3);

    SMaskUndoValues a;
    a.p1 = 3;  // activating the count would create a mask
    a.p3 = 0;
    ASSERT_TRUE(d.push(udcnMaskActivate, std::move(a)));
    EXPECT_TRUE(d.step(false));
    // The last valid index is 2, so redo must refuse 3; the undo before it goes to an existing
    // mask.
    EXPECT_FALSE(d.step(true));
    EXPECT_EQ(d.masks.getMaskCount(), 3);
}

TEST(MaskUndo, MoveNameOffsetAndState)
{
    MaskDoc d;
    const std::vector<int32_t> start = d.ids();
    ASSERT_EQ(d.masks.moveMask(2, 0), 2);
    SMaskUndoValues m;
    m.p1 = 0;
    m.p2 = 2;
    ASSERT_TRUE(d.push(udcnMaskMove, std::move(m)));
    ASSERT_TRUE(d.step(false));
    EXPECT_EQ(d.ids(), start);
    EXPECT_EQ(d.masks.getCurIndex(), 0);

    d.masks.getMask(1)->setCaption("new");
    SMaskUndoValues n;
    n.p1 = 1;
    n.oldTitle = "old";
    n.newTitle = "new";
    ASSERT_TRUE(d.push(udcnMaskName, std::move(n)));
    ASSERT_TRUE(d.step(false));
    EXPECT_EQ(d.masks.getMask(1)->Caption(), "old");
    ASSERT_TRUE(d.step(true));
    EXPECT_EQ(d.masks.getMask(1)->Caption(), "new");

    d.masks.getMask(2)->viewPos = {5, -3};
    // p2 and p3 hold the offset that undo adds and redo subtracts: (5, -3) goes to (10, -6) and
    // back.
    SMaskUndoValues p;
    p.p1 = 2;
    p.p2 = 5;
    p.p3 = -3;
    ASSERT_TRUE(d.push(udcnMaskMovePos, std::move(p)));
    ASSERT_TRUE(d.step(false));
    EXPECT_EQ(d.masks.getMask(2)->viewPos, (sPos{10, -6}));
    ASSERT_TRUE(d.step(true));
    EXPECT_EQ(d.masks.getMask(2)->viewPos, (sPos{5, -3}));

    bool enabled = true, shown = true;
    SMaskUndoValues s;
    s.p2 = 0 | (0 << 16);  // the state to restore first: hidden, disabled
    s.p3 = 1 | (1 << 16);
    // The callback writes to the two locals by reference, so steps may run it only while they are
    // in scope.
    s.applyState = [&](bool e, bool v) {
        enabled = e;
        shown = v;
    };
    ASSERT_TRUE(d.push(udcnMaskState, std::move(s)));
    ASSERT_TRUE(d.step(false));
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(shown);
    ASSERT_TRUE(d.step(true));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(shown);
}

}  // namespace
