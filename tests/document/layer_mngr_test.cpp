/*
 * Exercises the layer stack manager: captions, index and ownership rules, the layer limit, list
 * rows, visibility, links, groups and the merging of two layers. MakeStack builds most stacks from
 * a string with one letter per layer from the bottom up, where L is an ordinary layer, B and E are
 * the lower and upper markers of a set, c is a clipped layer and T a text layer. Indexes in the
 * calls are therefore positions in that string. Many tests change one stack step by step, so the
 * order of their calls matters.
 */
#include <gtest/gtest.h>

#include "document/layer_blend_table.h"
#include "base/resource_strings.h"
#include "layer_test_util.h"
#include "base/warning.h"

using layer_test::kPaper;
using layer_test::MakeEntry;
using layer_test::MakeStack;

namespace {

// Adds a paper-sized layer and then names it, as addLayer is followed by a separate call for the
// default caption.
int32_t Add(CLayerMngr& m)
{
    const int32_t n = m.addLayer(kPaper, kPaper, LM_STD, false, 255, true);
    m.setDefaultCaption(n, 1);
    return n;
}

TEST(LayerMngr, DefaultCaptionsNeverReuseANumber)
{
    CLayerMngr m;
    m.setPaperSize(kPaper, kPaper);
    for (int i = 0; i < 3; ++i) Add(m);
    EXPECT_EQ(m.getLayer(1)->Caption(), std::string(LoadResString(rsLayer)) + "2");
    EXPECT_TRUE(m.deleteLayer(1));
    // Layers 1 and 3 remain, yet the next number is 4 and not the free 2. Asking does not use it
    // up: the layer added afterwards still gets 4.
    EXPECT_EQ(m.getNextCaption(), std::string(LoadResString(rsLayer)) + "4");
    const int32_t n = Add(m);
    EXPECT_EQ(m.getLayer(n)->Caption(), std::string(LoadResString(rsLayer)) + "4");
    m.copyCaption(0, n);
    EXPECT_EQ(m.getLayer(0)->Caption(), m.getLayer(n)->Caption());
}

TEST(LayerMngr, InsertMoveAndRemoveKeepIndexesAndOwnership)
{
    auto m = MakeStack("LLL");
    const int32_t id0 = m->index2id(0);
    CLayerDataPtr ld = layer_test::MakeEntry('L');
    EXPECT_EQ(m->insertAt(3, ld), 3);  // the count appends
    // Success moves the layer into the stack and leaves the caller's pointer empty.
    EXPECT_EQ(ld, nullptr);
    m->renumberIndex();
    // The destination comes first and the source second. A destination past the end is held at the
    // last position, while a source that does not exist, or a move onto itself, answers -1.
    EXPECT_EQ(m->moveLayer(99, 0), 3);
    EXPECT_EQ(m->index2id(3), id0);
    EXPECT_EQ(m->moveLayer(2, 2), -1);
    EXPECT_EQ(m->moveLayer(0, 7), -1);
    for (int32_t i = 0; i < m->getLayerCount(); ++i) EXPECT_EQ(m->getLayer(i)->getIndex(), i);

    CLayerDataPtr out = m->removeAt(3);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->getUniqueID(), id0);
    EXPECT_EQ(m->removeAt(3), nullptr);
    EXPECT_EQ(m->getLayerCount(), 3);

    // Accessors answer for every index.
    EXPECT_EQ(m->getLayer(-1), nullptr);
    EXPECT_EQ(m->getLayer(3), nullptr);
    EXPECT_EQ(m->index2id(3), -1);
    EXPECT_FALSE(m->deleteLayer(3));
    EXPECT_FALSE(m->copyLayer(0, 5));

    // The log is cleared first so that the text read below can only come from this refused
    // insertion.
    ResetWarningLog();
    EXPECT_EQ(m->insertLayer(-1, kPaper, kPaper, LM_STD, false, 255, true), -1);
    EXPECT_EQ(LastWarningText(), LoadResString(rsBadLayerIndex));
}

TEST(LayerMngr, LayerLimitHoldsForEveryWayIn)
{
    // The second argument sets the limit to three layers, so exactly one more fits.
    auto m = MakeStack("LL", 3);
    EXPECT_TRUE(m->canAddLayer());
    EXPECT_EQ(m->addLayer(kPaper, kPaper, LM_STD, false, 255, true), 2);
    EXPECT_FALSE(m->canAddLayer());
    ResetWarningLog();
    EXPECT_EQ(m->addLayer(kPaper, kPaper, LM_STD, false, 255, true), -1);
    EXPECT_EQ(WarningCount(), 1);
    CLayerDataPtr ld = layer_test::MakeEntry('L');
    EXPECT_EQ(m->insertLayer(0, ld), -1);
    EXPECT_NE(ld, nullptr);  // refused: the caller keeps it
    // The refused layer is still owned here and can be offered again to the next way in.
    EXPECT_EQ(m->insertAt(0, ld), -1);
    EXPECT_EQ(m->InsertLayerSet(0, LM_STD, "s", true), -1);
    EXPECT_EQ(m->getLayerCount(), 3);
}

TEST(LayerMngr, UniqueIdsAreWholeAndFindable)
{
    auto m = MakeStack("LL");
    const int32_t big = 70000 + m->index2id(0);  // beyond 16 bits
    m->getLayer(1)->setUniqueID(big);
    EXPECT_EQ(m->index2id(1), big);
    EXPECT_EQ(m->findLayer(big), 1);
    // The low 16 bits alone must find nothing; an id cut to that width would no longer match the
    // layer.
    EXPECT_EQ(m->findLayer(big & 0xFFFF), -1);
    int32_t idx;
    CLayerData* ld;
    EXPECT_TRUE(m->findLayer(big, idx, ld));
    EXPECT_EQ(ld, m->getLayer(1));
    EXPECT_FALSE(m->findLayer(-5, idx, ld));
    // A failed search also clears the returned pointer, so no earlier result is left in it.
    EXPECT_EQ(ld, nullptr);
}

TEST(LayerMngr, ActiveIndexNeverRestsOnALowerMarker)
{
    auto m = MakeStack("LBLE");
    // setCurIndex accepts the lower marker at 1; it is chkCurIndex that moves the active index on
    // to its partner at 3.
    EXPECT_EQ(m->setCurIndex(1), 1);
    m->chkCurIndex();
    EXPECT_EQ(m->getCurIndex(), 3);
    EXPECT_EQ(m->setCurIndex(9), 3);
    m->deleteAll();
    EXPECT_EQ(m->getCurIndex(), -1);
}

TEST(LayerMngr, ListRowsSkipLowerMarkersAndCollapsedSets)
{
    auto m = MakeStack("LBLLEL");  // rows from the bottom: L, L, L, E, L
    EXPECT_EQ(m->getListviewableLayerCount(), 5);
    EXPECT_EQ(m->ListviewIndex2LayerIndex(1), 2);
    EXPECT_EQ(m->ListviewIndex2LayerIndex(3), 4);
    EXPECT_EQ(m->ListviewIndex2LayerIndex(-1), 0);
    // A row above the top answers the layer count, one past the last index, whereas a row below
    // the bottom answers 0.
    EXPECT_EQ(m->ListviewIndex2LayerIndex(7), 6);
    EXPECT_EQ(m->LayerIndex2ListviewIndex(4), 3);
    // A layer index outside the stack answers -1, unlike a layer hidden in a collapsed set, which
    // answers the number of rows.
    EXPECT_EQ(m->LayerIndex2ListviewIndex(6), -1);

    m->ExpandLayerSet(4);
    EXPECT_FALSE(m->getLayer(1)->IsExpand());
    // Collapsing leaves three rows: layer 0, the upper marker at 4 and layer 5.
    EXPECT_EQ(m->getListviewableLayerCount(), 3);
    EXPECT_EQ(m->ListviewIndex2LayerIndex(1), 4);
    EXPECT_EQ(m->ListviewIndex2LayerIndex(2), 5);
    EXPECT_EQ(m->LayerIndex2ListviewIndex(2), 3);  // hidden inside the collapsed set
    EXPECT_EQ(m->LayerIndex2ListviewIndex(5), 2);
}

TEST(LayerMngr, VisibilityCommandsTreatSetsAsUnits)
{
    auto m = MakeStack("LBLLEL");
    EXPECT_TRUE(m->visOnly(2));
    // Besides layer 2, both markers of the set around it stay visible, since a hidden set would
    // hide the layer too.
    const bool onlyExpected[] = {false, true, true, false, true, false};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(m->getLayer(i)->Visible(), onlyExpected[i]) << i;

    // Flip: the visible set is entered and its contents flipped.
    EXPECT_TRUE(m->visFlip());
    // The markers at 1 and 4 keep their state; layers 0, 2, 3 and 5 change theirs.
    const bool flipExpected[] = {true, true, false, true, true, true};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(m->getLayer(i)->Visible(), flipExpected[i]) << i;

    // A hidden set is shown and its contents keep their state.
    m->SetLayerVisible(4, false);
    EXPECT_FALSE(m->getLayer(1)->Visible());
    m->visFlip();
    EXPECT_TRUE(m->getLayer(4)->Visible());
    EXPECT_FALSE(m->getLayer(2)->Visible());

    // The range runs past the top, so only layers 4 and 5 are counted. The marker at 1 changes
    // with its partner but is not in the count, and a negative start does nothing.
    EXPECT_EQ(m->changeVis(4, 10, false), 2);
    EXPECT_FALSE(m->getLayer(1)->Visible());  // the partner marker follows
    EXPECT_EQ(m->changeVis(-1, 1, true), 0);
    EXPECT_FALSE(m->visOnly(6));
    std::vector<uint8_t> backup;
    EXPECT_TRUE(m->makeVisBackup(backup));
    EXPECT_EQ(backup.size(), 6u);
}

TEST(LayerMngr, LinksTakeTheSmallestFreeNumber)
{
    auto m = MakeStack("LLLLLL");
    m->setLinkIndex(0, 1);
    m->setLinkIndex(1, 3);
    // Numbers 1 and 3 are in use, so the new link takes 2. Linking layer 4 to layer 2 afterwards
    // reuses that number.
    m->linkLayer(2, 3);
    EXPECT_EQ(m->getLayer(2)->getLinkIndex(), 2);
    EXPECT_EQ(m->getLayer(3)->getLinkIndex(), 2);
    m->linkLayer(2, 4);
    EXPECT_EQ(m->countLinkLayers(2), 2);
    EXPECT_TRUE(m->isLinked(3, 4));
    EXPECT_FALSE(m->isLinked(3, 3));

    std::vector<uint16_t> pairs;
    int32_t n = 0;
    // The backup is made before the unlinking, while the old numbers are still there. Taking 4 out
    // of three linked layers affects one layer; parting the last two affects both, as a link
    // cannot have a single member.
    EXPECT_TRUE(m->makeUnlinkBackup(2, 4, pairs, n));
    EXPECT_EQ(n, 1);
    m->unlinkLayer(2, 4);
    EXPECT_EQ(m->getLayer(4)->getLinkIndex(), 0);
    EXPECT_EQ(m->getLayer(2)->getLinkIndex(), 2);  // still linked with 3
    EXPECT_TRUE(m->makeUnlinkBackup(2, 3, pairs, n));
    EXPECT_EQ(n, 2);
    m->unlinkLayer(2, 3);
    EXPECT_EQ(m->getLayer(2)->getLinkIndex(), 0);

    EXPECT_TRUE(m->makeLinkBackup(5, 1, pairs, n));
    EXPECT_EQ(n, 2);  // secondary and the unlinked primary
    // Each entry is a layer index followed by its old link number, here layer 1 with 3. The count
    // n is in layers and not in array elements.
    EXPECT_EQ(pairs[0], 1);
    EXPECT_EQ(pairs[1], 3);
}

TEST(LayerMngr, OlderGroupModel)
{
    auto m = MakeStack("LLLLL");
    // The bottom layer has nothing below it that could be its parent.
    EXPECT_FALSE(m->canGroupIn(0, true));
    EXPECT_TRUE(m->canGroupIn(1, true));
    EXPECT_TRUE(m->doGroup(1, true, true));
    EXPECT_TRUE(m->doGroup(2, true, true));
    // Each call raises the level by one, so the levels are now 0, 1, 2, 0, 0. A layer's parent is
    // the nearest one below it with a lower level.
    EXPECT_TRUE(m->doGroup(2, true, true));  // 2 nests under 1
    EXPECT_EQ(m->getLayer(2)->getGroupLevel(), 2);
    EXPECT_EQ(m->countGroupMember(0, true), 2);
    EXPECT_EQ(m->countGroupMember(1, true), 1);
    EXPECT_EQ(m->findGroupParent(2, nullptr, true), 1);
    int32_t lvlmax = -1;
    EXPECT_EQ(m->findGroupParent(1, &lvlmax, true), 0);
    EXPECT_EQ(lvlmax, 1);
    EXPECT_EQ(m->getMaxGroupLevel(), 2);
    EXPECT_TRUE(m->canGroupOut(2, true));
    EXPECT_FALSE(m->canGroupOut(3, true));
    EXPECT_FALSE(m->canBindBelow(1));  // has a member
    EXPECT_TRUE(m->canBindBelow(2));

    m->getLayer(1)->setVisible(false);
    // The search passes over the hidden parent at 1 and goes on to 0.
    EXPECT_EQ(m->findGroupVisibleParent(2, true), 0);
    EXPECT_FALSE(m->isTopParentVis(2, true));
    // Only the parents count here: layer 1 is hidden itself, but its parent 0 is visible.
    EXPECT_TRUE(m->isTopParentVis(1, true));

    // The group 0..2 moved to the top nests under nothing there: level of the layer below.
    EXPECT_TRUE(m->canMoveLayers(5, 0, 3, true));
    // The arguments are destination, first layer and count. Position 2 lies inside the moved
    // block, and a count of 2 would tear layer 2 away from its group, so both are refused.
    EXPECT_FALSE(m->canMoveLayers(2, 0, 3, true));
    EXPECT_FALSE(m->canMoveLayers(5, 0, 2, true));
    const int32_t id2 = m->index2id(2);
    // The destination is counted before the block is taken out, so 5 - 3 = 2 is where it starts
    // afterwards. The former layer 2 ends at 4 with its level kept.
    EXPECT_EQ(m->moveLayers(5, 0, 3), 2);
    EXPECT_EQ(m->findLayer(id2), 4);
    EXPECT_EQ(m->getLayer(2)->getGroupLevel(), 0);
    EXPECT_EQ(m->getLayer(4)->getGroupLevel(), 2);

    EXPECT_EQ(m->getLayer(0)->setGroupLevel(300), 250);
    // The range is cut to the five layers present, and levels already at 0 stay there.
    EXPECT_EQ(m->modifyGroup(0, 99, -1, true), 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_GE(m->getLayer(i)->getGroupLevel(), 0);
}

TEST(LayerMngr, BindLayerValidatesBeforeChangingAnything)
{
    auto m = MakeStack("LL");
    const int32_t id0 = m->index2id(0);
    CLayerData* before = m->getLayer(0);
    // The refusals come from the third argument, from a layer bound to itself and from a source
    // index that does not exist. The pointer is compared as well as the id, because a successful
    // bind keeps the id.
    EXPECT_FALSE(m->bindLayer(0, 1, 4, false));
    EXPECT_FALSE(m->bindLayer(0, 0, 0, false));
    EXPECT_FALSE(m->bindLayer(0, 5, 0, false));
    EXPECT_EQ(m->getLayer(0), before);
    EXPECT_EQ(m->index2id(0), id0);
}

TEST(LayerMngr, BindLayerMergesIntoTheUnionAndKeepsTheIdentity)
{
    auto m = MakeStack("LL");
    CLayerData& lo = *m->getLayer(0);
    CLayerData& up = *m->getLayer(1);
    lo.setMode(LM_STD);
    up.setMode(LM_STD);
    lo.Image()->setPixel(0, 0, 0xFF0000FF);
    up.viewPos = {-4, 0};  // shifted 4 pixels right, past the paper
    // Image column 7 lies at paper column 7 + 4 = 11, so the union of both layers must be 12 wide.
    up.Image()->setPixel(7, 0, 0xFFFF0000);
    const int32_t id0 = lo.getUniqueID();
    CLayerDataPtr old;
    ASSERT_TRUE(m->bindLayer(0, 1, 0x30003, true, &old));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getUniqueID(), id0);
    // The layer is fetched again because the bind puts its result at index 0 and hands the former
    // layer out through old; both carry the same id.
    CLayerData& r = *m->getLayer(0);
    EXPECT_EQ(r.getUniqueID(), id0);
    EXPECT_EQ(r.Image()->Width(), 12);
    EXPECT_EQ(r.viewPos, (sPos{0, 0}));
    EXPECT_EQ(r.Image()->getColor(0, 0), 0xFF0000FFu);
    EXPECT_EQ(r.Image()->getColor(11, 0), 0xFFFF0000u);
    EXPECT_EQ(m->getLayerCount(), 2);  // the caller removes src
}

TEST(LayerMngr, GetBindLayerLeavesTheStackAlone)
{
    auto m = MakeStack("LcB");
    EXPECT_EQ(m->getBindLayer(1, 2, kVramMixVersionCurrent), nullptr);  // a marker
    CLayerData& base = *m->getLayer(0);
    base.setMode(LM_STD);
    // The base has pixels in columns 0 to 3 and the clipped layer in 0 to 7, so column 2 shows the
    // upper colour and column 6 stays transparent.
    for (int32_t x = 0; x < 4; ++x) base.Image()->setPixel(x, 0, 0xFF00FF00);
    m->getLayer(1)->setMode(LM_STD);
    for (int32_t x = 0; x < 8; ++x) m->getLayer(1)->Image()->setPixel(x, 0, 0xFFFF0000);
    auto r = m->getBindLayer(0, 1, kVramMixVersionCurrent);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getUniqueID(), base.getUniqueID());
    EXPECT_EQ(r->Image()->getColor(2, 0), 0xFFFF0000u);  // clipped: only where the base has pixels
    EXPECT_EQ(ColA(r->Image()->getColor(6, 0)), 0u);
    // The merge is built in a separate layer, so the base still has its own colour.
    EXPECT_EQ(base.Image()->getColor(2, 0), 0xFF00FF00u);
}


// Both merges of two layers take in the paper along with the layers' own boxes, whatever those
// cover: two text boxes, two raster images short of the paper; what the layers held keeps its place.
TEST(LayerMngr, MergesOfTwoLayersCoverThePaper)
{
    const sRect paper{0, 0, kPaper, kPaper};
    auto covers = [&](const CLayerData& r) {
        sRect lr;
        r.getLayerRect(lr);
        return lr.x0 <= paper.x0 && lr.y0 <= paper.y0 && lr.x1 >= paper.x1 && lr.y1 >= paper.y1;
    };
    auto texts = MakeStack("TT");
    // The two boxes together span only 2, 1 to 6, 5 and miss the paper's top left corner, so the
    // boxes alone could not satisfy the check.
    texts->getLayer(0)->setTextBox({2, 3, 2, 2});
    texts->getLayer(1)->setTextBox({4, 1, 2, 2});
    auto fromTexts = texts->getBindLayer(0, 1, kVramMixVersionCurrent);
    ASSERT_NE(fromTexts, nullptr);
    EXPECT_TRUE(covers(*fromTexts));

    for (const uint32_t ver : {0x30003u, 0x20002u}) {
        auto m = std::make_unique<CLayerMngr>();
        m->setPaperSize(kPaper, kPaper);
        for (const sPos at : {sPos{2, 2}, sPos{4, 1}}) {
            CLayerDataPtr ld = MakeEntry('L', 3, 3);
            // viewPos is the negated place on the paper, so the pixel at 1, 1 lands at 3, 3 for
            // the first layer and at 5, 2 for the second. These are the points read back below.
            ld->viewPos = {-at.x, -at.y};
            ld->Image()->setPixel(1, 1, 0xFF0000FFu);
            m->insertLayer(m->getLayerCount(), ld);
        }
        // This merge has to come first, since bindLayer replaces layer 0, one of its two inputs.
        auto bound = m->getBindLayer(0, 1, ver);
        ASSERT_NE(bound, nullptr);
        ASSERT_TRUE(m->bindLayer(0, 1, ver, false));
        for (const CLayerData* r : {bound.get(), m->getLayer(0)}) {
            EXPECT_TRUE(covers(*r)) << std::hex << ver;
            for (const sPos p : {sPos{3, 3}, sPos{5, 2}})
                EXPECT_EQ(r->Image()->getColor(p.x + r->viewPos.x, p.y + r->viewPos.y), 0xFF0000FFu) << std::hex << ver;
        }
    }
}

}  // namespace
