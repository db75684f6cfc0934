// The rules of single layer commands: move geometry, paste sizes, merges through pass-through
// sets, set copies, picking, and the requests that are refused with nothing changed or recorded.
#include <gtest/gtest.h>

#include <functional>

#include "document/chunk_layer.h"
#include "document/undo_mngr.h"
#include "tests/document/layer_cmd_fixture.h"

using namespace layer_cmd;

// viewPos is the image pixel shown at the paper's left edge, so moving the picture right by dx
// lowers viewPos.x by dx. With a 100 wide image at view 0, a move of 10 would need view -10; ten
// columns are added in front instead, which leaves the view at 0 and shifts old pixel 0 to 10. The
// 150 wide image at view 20 only slides to view 10, because columns 10 to 109 still lie inside it.
TEST(LayerRules, MoveGrowsTheImageOnlyAlongAnAxisThatWouldUncoverThePaper)
{
    struct Case {
        int32_t w, viewX, dx;
        sSize size;
        int32_t viewAfter, markAt;  // where image pixel 0 of the row lands
    } cases[] = {
        {100, 0, 10, {110, 100}, 0, 10},
        {100, 0, -10, {110, 100}, 10, 0},
        {150, 20, 10, {150, 100}, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dx);
        Doc d;
        ASSERT_TRUE(d.create(100, 100));
        ASSERT_TRUE(d.paper->eventLayerAdd(d.flow(), 1, c.w, 100, LM_STD, 255, true, false));
        d.at(1).viewPos = {c.viewX, 0};
        d.at(1).Image()->setPixel(0, 50, 0xFF123456u);
        ASSERT_TRUE(d.paper->eventLayerMove(d.flow(), 1, c.dx, 0, true));
        const CLayerData& ld = d.at(1);
        EXPECT_EQ(*ld.Image()->PSZ(), c.size);
        EXPECT_EQ(ld.viewPos.x, c.viewAfter);
        // The mark's place on the paper must shift by exactly dx whichever way the image grew:
        // markAt - viewAfter equals dx - viewX, for example 0 - 10 = 10 - 20 in the last case.
        EXPECT_EQ(ld.Image()->getColor(c.markAt, 50), 0xFF123456u);
    }
}

// The new image takes the larger of paper and copied size on each axis separately. The 200 by 200
// paper and a header of 300 by 100 therefore give 300 by 200, while a paste without a header gives
// just the paper size.
TEST(LayerRules, PastedLayerCoversThePaperAndACopiedLayersImage)
{
    TMTC tile(100, 50);
    tile.PixelFill(0xFF00FF00u);
    SOlyHeader hdr;
    hdr.flags = kOlyVisible | kOlyClipboard;
    hdr.imgSize = {300, 100};
    hdr.mode = 200;
    Doc d;
    ASSERT_TRUE(d.create(200, 200));
    ASSERT_TRUE(d.paper->eventPasteNewLayer(d.flow(), tile, nullptr, nullptr, true));
    EXPECT_EQ(*d.at(1).Image()->PSZ(), (sSize{200, 200}));
    ASSERT_TRUE(d.paper->eventPasteNewLayer(d.flow(), tile, &hdr, nullptr, true));
    EXPECT_EQ(*d.at(2).Image()->PSZ(), (sSize{300, 200}));
    EXPECT_EQ(d.at(2).Mode(), LM_PASSTHROUGH);  // an unknown pasted mode becomes the last one
    // (99, 49) is the last pixel of the 100 by 50 tile, so finding its colour here shows that the
    // tile was put at the image's origin and not cut.
    EXPECT_EQ(d.at(2).Image()->getColor(99, 49), 0xFF00FF00u);
}

TEST(LayerRules, MergingVisibleLayersFadesThroughAPassThroughSet)
{
    // A layer inside a pass-through set at 128 merges as the same layer at opacity 128.
    auto merged = [](bool inSet) {
        Doc d;
        // EXPECT is used throughout the lambda because gtest's ASSERT macros leave with a plain
        // return, which does not compile in a function that returns a value.
        EXPECT_TRUE(d.create(16, 8));
        TPaper& p = *d.paper;
        EXPECT_TRUE(p.EventLayerVisible(0, false, false));
        if (inSet) {
            EXPECT_TRUE(p.eventLayersetCreate(1, LM_PASSTHROUGH, "s", false));
            // The empty set occupies 1 and 2, and its upper marker at 2 carries the opacity. The
            // layer added later at index 2 pushes that marker up to 3 and so ends up between the
            // two.
            EXPECT_TRUE(p.EventLayerTrans(2, 128, false));
        }
        EXPECT_TRUE(p.eventLayerAdd(d.flow(), inSet ? 2 : 1, 16, 8, LM_STD, inSet ? 255 : 128, true, false));
        FillBox(d.at(inSet ? 2 : 1), {2, 2, 9, 4}, 0xFFC02040u);
        EXPECT_TRUE(p.eventAllVisibleLayerMerge(d.flow(), false, 0x40000, false));
        return Snapshot(p).layers[0].pixels;
    };
    EXPECT_EQ(merged(true), merged(false));
}

TEST(LayerRules, DuplicatedNestedSetPairsItsOwnMarkers)
{
    Doc d;
    ASSERT_TRUE(d.create());
    TPaper& p = *d.paper;
    ASSERT_TRUE(p.eventLayersetCreate(1, LM_STD, "outer", false));   // 1, 2
    ASSERT_TRUE(p.eventLayersetCreate(2, LM_STD, "inner", false));   // 2, 3 inside 1 .. 4
    ASSERT_TRUE(p.eventLayerAdd(d.flow(), 3, kW, kH, LM_STD, 255, true, false));  // inside the inner set
    // Index 5 is the outer set's upper marker: it started at 2, and the inner set's two markers
    // and the layer inside pushed it up by three.
    ASSERT_TRUE(p.eventLayersetDuplicate(5, true, true));
    CLayerMngr& m = d.layers();
    // One bottom layer and the five entries of the nested set make 6, and the copy adds another
    // five.
    ASSERT_EQ(m.getLayerCount(), 11);
    EXPECT_TRUE(m.checkSetStructure());
    // The copy lies at 6 .. 10; its inner markers 7 and 9 pair with each other.
    EXPECT_EQ(m.getLayer(7)->LayerSetPair(), m.getLayer(9));
    EXPECT_EQ(m.getLayer(6)->LayerSetPair(), m.getLayer(10));
    EXPECT_EQ(m.getLayer(9)->Caption(), "inner");
    // Only the copy's outermost set gets a caption of its own; the inner one above keeps its name.
    EXPECT_NE(m.getLayer(10)->Caption(), "outer");
}

TEST(LayerRules, PickingPassesClippedMembersOfATransparentBase)
{
    Doc d;
    ASSERT_TRUE(d.build());
    bool active = false;
    // At (11, 16) only the clipped blue layer has pixels; its base is transparent there, so the
    // opaque bottom layer is picked.
    ASSERT_TRUE(d.paper->EventLayerActive(11, 16, active));
    EXPECT_EQ(d.paper->ActiveLayer(), 0);
    // The second point must yield a layer other than the bottom one, so a picker that simply fell
    // through to layer 0 would fail here.
    ASSERT_TRUE(d.paper->EventLayerActive(12, 8, active));
    EXPECT_EQ(d.paper->ActiveLayer(), 2);
}

TEST(LayerRules, OneMarkedVisibilityRecordsTheMarkedLayer)
{
    Doc d;
    ASSERT_TRUE(d.build());
    std::vector<uint8_t> marks(10, 0), backup;
    marks[6] = 1;
    // The backup has to be taken before the command, since it holds the visibility that the change
    // starts from.
    ASSERT_TRUE(d.paper->GetVisibleBackup(backup));
    ASSERT_TRUE(d.paper->EventLayersVisible(false, marks, backup, true));
    const std::vector<uint8_t> s = StreamBytes(*d.paper);
    // The size is unsigned, so without this check the subtractions below would wrap around on a
    // short stream and index far outside the vector.
    ASSERT_GE(s.size(), 8u);
    // The last packet is the layer status form (4, 18) of layer 6, not of the active layer 1.
    EXPECT_EQ(s[s.size() - 8], 4);
    EXPECT_EQ(s[s.size() - 7], 18);
    // The layer index is stored as 16 bits with the low byte first; the shift binds tighter than
    // the OR, so this reads low | (high << 8).
    EXPECT_EQ(s[s.size() - 6] | s[s.size() - 5] << 8, 6);
}

// Every case gets a freshly built document, so no case depends on the one before. Being refused is
// not the same as returning false: inserting a layer at its own place reports true, yet it must
// leave the document and the recorded stream just as untouched as the others.
TEST(LayerRules, RefusedRequestsChangeAndRecordNothing)
{
    using Cmd = std::function<bool(TPaper&, TFlowImage&)>;
    struct Case {
        const char* name;
        // Optional setup that brings about the state the refusal depends on, such as undo limits
        // of zero for the set merge or a hidden bottom layer for the older merge.
        Cmd prep;
        Cmd cmd;
        bool result;
    } cases[] = {
        {"a layer onto its own place", {}, [](TPaper& p, TFlowImage& f) { return p.EventLayerInsert(f, 1, 1, true); }, true},
        {"a set marker alone", {}, [](TPaper& p, TFlowImage& f) { return p.EventLayerInsert(f, 5, 1, true); }, false},
        {"a copy of a set marker", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerCopy(f, 3, true); }, false},
        {"a set into itself", {}, [](TPaper& p, TFlowImage&) { return p.eventLayersetInsert(5, 4, true); }, false},
        {"a group bound with another count", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerGroupBind(f, 8, 3, true); }, false},
        {"mode 200", {}, [](TPaper& p, TFlowImage&) { return p.EventLayerMode(1, TLayerMode(200), true); }, false},
        {"a move of a million pixels", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerMove(f, 0, 1000000, 0, true); }, false},
        {"linked layers moved a million pixels", {},
         [](TPaper& p, TFlowImage& f) { return p.eventLayerMoveEx2(f, 1, 0, -1000000, false, true); }, false},
        {"a layer past the stack", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerAdd(f, 50, kW, kH, LM_STD, 255, true, true); }, false},
        {"a delete past the stack", {}, [](TPaper& p, TFlowImage& f) { return p.EventLayerDelete(f, 50, true); }, false},
        {"group layers past the top", [](TPaper& p, TFlowImage& f) { return p.EventLayerActive(&f, 8); },
         [](TPaper& p, TFlowImage& f) { return p.eventGroupDelLayers(f, 8, 5, true); }, false},
        {"an older clipping bind on a set", [](TPaper& p, TFlowImage&) { return p.eventLayerClipping(6, false); },
         [](TPaper& p, TFlowImage&) { return p.eventBindClippingGroup(6, true); }, false},
        {"a set merge whose step cannot be kept",
         [](TPaper& p, TFlowImage&) { return p.getUndoMngr()->changeLimit(0, 0); },
         [](TPaper& p, TFlowImage&) { return p.eventLayersetMerge(5, 0x40000, true); }, false},
        {"an older merge over a hidden bottom", [](TPaper& p, TFlowImage&) { return p.EventLayerVisible(0, false, false); },
         [](TPaper& p, TFlowImage& f) { return p.eventBindLayerAll(f, true, 0, true); }, false},
        {"showing all when all are shown", {}, [](TPaper& p, TFlowImage&) { return p.eventLayerVisAll(1, true, true); }, false},
        {"a cut of a layer that covers the paper", {}, [](TPaper& p, TFlowImage& f) { return p.eventLayerCutOutside(f, 1, true); }, false},
        {"a text move of a raster layer", {}, [](TPaper& p, TFlowImage&) { return p.eventTextMove(1, 2, 2, true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        ASSERT_TRUE(d.build());
        // An empty std::function tests as false, and calling one would throw, so cases without a
        // setup skip this step.
        if (c.prep) {
            ASSERT_TRUE(c.prep(*d.paper, d.flow()));
        }
        // Both baselines are taken after prep, so whatever the setup itself changes or records
        // does not count against the command.
        const SDocSnap before = Snapshot(*d.paper);
        const std::vector<uint8_t> stream = StreamBytes(*d.paper);
        EXPECT_EQ(c.cmd(*d.paper, d.flow()), c.result);
        // The document and the stream are compared separately, because a command could restore the
        // pixels and still leave a record behind. gtest evaluates the streamed Diff only when the
        // check fails.
        EXPECT_TRUE(Snapshot(*d.paper) == before) << Diff(Snapshot(*d.paper), before);
        EXPECT_EQ(StreamBytes(*d.paper), stream);
    }
}

TEST(LayerRules, AFullStackStillReordersButDuplicatesNoSet)
{
    // The preview limit is set through free functions and not on the document, so the earlier
    // value is kept here and put back in the last line.
    const int32_t keep = GetLayerPreviewMax();
    SetLayerPreviewMax(1);
    Doc d;
    ASSERT_TRUE(d.create(4, 4));
    ASSERT_TRUE(d.paper->eventLayersetCreate(1, LM_STD, "s", false));
    CLayerMngr& m = d.layers();
    while (m.canAddLayer()) ASSERT_GE(m.insertLayer(m.getLayerCount(), 4, 4, LM_STD, false, 255, true), 0);
    EXPECT_FALSE(d.paper->CanLayerAdd(-1));
    EXPECT_TRUE(d.paper->EventLayerInsert(d.flow(), 3, 7, true));
    // Exactly one step is expected because the set was created with recording off and the filling
    // layers went straight to the layer manager; only the reorder was recorded.
    EXPECT_EQ(d.paper->getUndoMngr()->getUndoCnt(), 1);
    // This frees a single slot, one fewer than the two markers of even an empty set need.
    ASSERT_TRUE(d.paper->EventLayerDelete(d.flow(), 9, false));
    EXPECT_FALSE(d.paper->eventLayersetDuplicate(2, false, true));  // the run needs two records
    // The count shows that the refused copy did not leave one of its markers in the free slot.
    EXPECT_EQ(m.getLayerCount(), kLayerLimit - 1);
    SetLayerPreviewMax(keep);
}
