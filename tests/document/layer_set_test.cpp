#include <gtest/gtest.h>

#include <vector>

#include "document/layer_blend_table.h"
#include "layer_test_util.h"
#include "base/warning.h"

using layer_test::MakeStack;

namespace {

std::vector<int32_t> NestLevels(const CLayerMngr& m)
{
    std::vector<int32_t> v;
    for (int32_t i = 0; i < m.getLayerCount(); ++i) v.push_back(m.getNestLevel(i));
    return v;
}

TEST(LayerSet, NestLevelsCountEnclosingSetsFromEitherEnd)
{
    struct Case {
        const char* pattern;
        std::vector<int32_t> levels;
    } cases[] = {
        {"LBLEL", {0, 0, 1, 0, 0}},
        {"LLLBE", {0, 0, 0, 0, 0}},
        {"BLBLELE", {0, 1, 1, 2, 1, 1, 0}},
        {"LLLLBBLEE", {0, 0, 0, 0, 0, 1, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        auto m = MakeStack(c.pattern);
        EXPECT_EQ(NestLevels(*m), c.levels) << c.pattern;
    }
    auto m = MakeStack("BLBLELE");
    EXPECT_EQ(m->getParentSet(3), 4);
    EXPECT_EQ(m->getParentSet(1), 6);
    EXPECT_EQ(m->getParentSet(2), 4);  // a nested lower marker: its own upper marker
}

TEST(LayerSet, InsertPutsMarkersAndReturnsTheUpperOne)
{
    auto m = MakeStack("LLL");
    const int32_t id1 = m->index2id(1), id2 = m->index2id(2);
    EXPECT_EQ(m->InsertLayerSet(1, LM_PASSTHROUGH, "set", true), 2);
    ASSERT_EQ(m->getLayerCount(), 5);
    EXPECT_TRUE(m->getLayer(1)->isSetBegin());
    EXPECT_EQ(m->getLayer(1)->Caption(), "</Layer Set>");
    EXPECT_TRUE(m->getLayer(2)->isSetEnd());
    EXPECT_EQ(m->getLayer(2)->Caption(), "set");
    EXPECT_EQ(m->getLayer(1)->LayerSetPair(), m->getLayer(2));
    EXPECT_EQ(m->index2id(3), id1);
    EXPECT_EQ(m->index2id(4), id2);
    EXPECT_EQ(m->TotalLayerSet(), 1);
    EXPECT_TRUE(m->checkSetStructure());
    EXPECT_EQ(m->InsertLayerSet(-1, LM_STD, "x", true), -1);

    // Markers share their attributes.
    m->getLayer(2)->setTrans(77);
    EXPECT_EQ(m->getLayer(1)->Trans(), 77);
    m->getLayer(1)->setVisible(false);
    EXPECT_FALSE(m->getLayer(2)->Visible());
}

TEST(LayerSet, MoveKeepsTheRunTogether)
{
    struct Case {
        int32_t to;
        bool ok;
        int32_t begin;
    } cases[] = {{5, true, 3}, {0, true, 0}, {2, false, 1}, {6, true, 4}};
    for (const Case& c : cases) {
        auto m = MakeStack("LBLELLL");
        const int32_t setId = m->index2id(3);
        EXPECT_EQ(m->MoveLayerSet(3, c.to), c.ok) << c.to;
        const int32_t e = m->findLayer(setId);
        EXPECT_EQ(m->findSetBegin(e), c.begin) << c.to;
        EXPECT_EQ(e - c.begin, 2);
        EXPECT_TRUE(m->checkSetStructure());
    }
    auto m = MakeStack("LBLELLL");
    EXPECT_FALSE(m->MoveLayerSet(2, 5));  // not an upper marker
}

TEST(LayerSet, ExtractAndDeleteTakeTheWholeRun)
{
    auto m = MakeStack("LBLBLEELT");
    EXPECT_TRUE(m->ExtractLayerSet(2).empty());
    auto run = m->ExtractLayerSet(6);
    ASSERT_EQ(run.size(), 6u);
    EXPECT_TRUE(run.front()->isSetBegin());
    EXPECT_TRUE(run.back()->isSetEnd());
    EXPECT_EQ(m->getLayerCount(), 3);
    EXPECT_EQ(m->getLayer(2)->getIndex(), 2);

    auto m2 = MakeStack("BLELL");
    m2->setCurIndex(4);
    EXPECT_FALSE(m2->DeleteLayerSet(1));
    EXPECT_TRUE(m2->DeleteLayerSet(2));
    EXPECT_EQ(m2->getLayerCount(), 2);
    EXPECT_EQ(m2->getCurIndex(), 1);
}

TEST(LayerSet, MoveAndDropChecks)
{
    auto m = MakeStack("LBLELL");
    EXPECT_TRUE(m->CanMoveLayerset(0, 3));
    EXPECT_TRUE(m->CanMoveLayerset(6, 3));  // the count is a valid target
    EXPECT_FALSE(m->CanMoveLayerset(2, 3));
    EXPECT_FALSE(m->CanMoveLayerset(4, 2));  // not a set
    EXPECT_TRUE(m->CanDropIntoLayerset(3, 5));
    EXPECT_FALSE(m->CanDropIntoLayerset(4, 5));  // not a set row
    EXPECT_FALSE(m->CanDropIntoLayerset(3, 3));

    auto n = MakeStack("BLBLEEL");
    EXPECT_FALSE(n->CanDropIntoLayerset(4, 5));  // a set into itself or its own child set
    EXPECT_TRUE(n->CanDropIntoLayerset(5, 4));
}

TEST(LayerSet, MovingTogetherFollowsSetsAndLinks)
{
    auto m = MakeStack("LBLBLEEL");
    EXPECT_TRUE(m->canMoveTogether(6, 4));   // inside the set
    EXPECT_TRUE(m->canMoveTogether(6, 2));
    EXPECT_FALSE(m->canMoveTogether(6, 5));  // a marker never moves as a child
    EXPECT_FALSE(m->canMoveTogether(1, 2));  // a lower marker is no parent
    EXPECT_FALSE(m->canMoveTogether(0, 7));
    EXPECT_TRUE(m->canMoveTogether(0, 0));
    m->linkLayer(0, 7);
    EXPECT_TRUE(m->canMoveTogether(0, 7));
    // A layer linked with a set moves the set's contents.
    m->linkLayer(7, 5);
    EXPECT_TRUE(m->canMoveTogether(7, 4));
    EXPECT_FALSE(m->canMoveTogether(-1, 0));
}

TEST(LayerSet, ClippingMembership)
{
    struct Case {
        const char* pattern;
        int32_t base;
        int32_t members;
    } cases[] = {
        {"LcccL", 0, 3},
        {"LcqcL", 0, 1},     // a clipped pass-through entry ends the run
        {"LcCLDc", 0, 5},    // a clipped set counts with all its records, and the run goes on
        {"BcLE", 1, 0},      // directly above a lower marker: no base
        {"BLEc", 2, 1},      // a whole set as base
        {"BLEc", 0, 1},      // for a lower marker the count starts above its upper marker
        {"pc", 0, 0},        // a pass-through base has no members
        {"LBLcEc", 2, 1},    // the end of the enclosing set ends the run
    };
    for (const Case& c : cases) {
        auto m = MakeStack(c.pattern);
        EXPECT_EQ(m->countClipMember(c.base), c.members) << c.pattern << " @" << c.base;
    }

    auto m = MakeStack("BcLEc");
    EXPECT_FALSE(m->isClippingGroup(1));
    EXPECT_EQ(m->getClipParent(1), 0);
    EXPECT_TRUE(m->isClippingGroup(4));
    EXPECT_TRUE(m->isClippingGroup(3));
    EXPECT_EQ(m->getClipParent(4), 3);

    auto n = MakeStack("LcCLDc");
    EXPECT_EQ(n->getClipParent(5), 0);
    EXPECT_EQ(n->getClipParent(4), 0);
    EXPECT_TRUE(n->isClippingOfUpperLayer(0));
    EXPECT_TRUE(n->releaseClipGroup(5));
    for (int32_t i : {1, 2, 4, 5}) EXPECT_FALSE(n->isClippedLayer(i)) << i;
}

TEST(LayerSet, InsertingUnderAMemberJoinsTheGroup)
{
    auto m = MakeStack("Lc");
    const int32_t n = m->insertLayer(1, layer_test::kPaper, layer_test::kPaper, LM_STD, false, 255, true);
    ASSERT_EQ(n, 1);
    EXPECT_TRUE(m->isClippedLayer(1));
    EXPECT_EQ(m->countClipMember(0), 2);
}

TEST(LayerSet, VisibilityThroughSetsAndBases)
{
    auto m = MakeStack("LcBLBLEE");
    EXPECT_TRUE(m->isLayerVisible(5));
    m->getLayer(6)->setVisible(false);
    EXPECT_FALSE(m->isLayerVisible(5));
    EXPECT_TRUE(m->isLayerVisible(3));
    EXPECT_TRUE(m->isParentLayersetVisible(6));  // a marker is not inside its own set
    m->getLayer(0)->setVisible(false);
    EXPECT_FALSE(m->isLayerVisible(1));  // the member of a hidden base
    EXPECT_FALSE(m->isLayerVisible(99));
}

TEST(LayerSet, UnbalancedStructureIsDetectedAndNotWalked)
{
    for (const char* bad : {"LBL", "LEL", "BEE", "EB"}) {
        auto m = MakeStack(bad);
        EXPECT_FALSE(m->checkSetStructure()) << bad;
        EXPECT_FALSE(m->pairSetMarkers()) << bad;
        for (int32_t i = 0; i < m->getLayerCount(); ++i) {
            EXPECT_EQ(m->getMergedLayerSet(i, kVramMixVersionCurrent), nullptr);
            m->getNestLevel(i);
            m->countClipMember(i);
            m->isLayerVisible(i);
        }
        EXPECT_TRUE(m->visFlip());
        EXPECT_TRUE(m->visOnly(0));
        m->getListviewableLayerCount();
    }
    // Markers that are balanced but paired with the wrong partners are refused too.
    auto m = MakeStack("BBEE");
    m->getLayer(0)->setLayerSetPair(m->getLayer(2));
    EXPECT_FALSE(m->checkSetStructure());
}

// ---- merges

void Paint(CLayerData& ld, const sBox& b, uint32_t col)
{
    for (int32_t y = b.y; y < b.y + b.h; ++y)
        for (int32_t x = b.x; x < b.x + b.w; ++x) ld.Image()->setPixel(x, y, col);
}

// A merged set takes the paper's area, whatever its layers reach beyond; a set of hidden layers
// merges to a transparent layer of that area.
TEST(LayerSet, MergedSetKeepsWhatThePaperShows)
{
    auto m = MakeStack("BLE");
    CLayerData& l = *m->getLayer(1);
    l.viewPos = {4, 0};  // reaches 4 pixels left of the paper
    Paint(l, {0, 0, 8, 8}, 0xFF112233);
    Paint(l, {4, 0, 1, 1}, 0xFF445566);
    auto r = m->getMergedLayerSet(2, kVramMixVersionCurrent);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(*r->Image()->PSZ(), (sSize{8, 8}));
    EXPECT_EQ(r->viewPos, (sPos{0, 0}));
    EXPECT_EQ(r->Image()->getColor(0, 0), 0xFF445566u) << "the layer's pixel at the paper's origin";
    EXPECT_EQ(r->Image()->getColor(3, 7), 0xFF112233u);
    EXPECT_EQ(ColA(r->Image()->getColor(4, 0)), 0u) << "beyond the layer's right edge";
    l.setVisible(false);
    r = m->getMergedLayerSet(2, kVramMixVersionCurrent);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(*r->Image()->PSZ(), (sSize{8, 8}));
    sRect found;
    EXPECT_FALSE(r->findRect(&found));
    EXPECT_EQ(r->LayerType(), ltRaster);
}

TEST(LayerSet, MergedSetComposesItsLayersAndPassThroughOpacity)
{
    auto m = MakeStack("BLPLQE");
    Paint(*m->getLayer(1), {0, 0, 4, 4}, 0xFF0000FF);
    Paint(*m->getLayer(3), {2, 2, 4, 4}, 0xFFFF0000);
    m->getLayer(4)->setTrans(0);  // the pass-through set's opacity hides its contents
    auto r = m->getMergedLayerSet(5, kVramMixVersionCurrent);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Image()->getColor(1, 1), 0xFF0000FFu);
    EXPECT_EQ(r->Image()->getColor(3, 3), 0xFF0000FFu);
    EXPECT_EQ(ColA(r->Image()->getColor(5, 5)), 0u);

    m->getLayer(4)->setTrans(255);
    r = m->getMergedLayerSet(5, kVramMixVersionCurrent);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Image()->getColor(3, 3), 0xFFFF0000u);
    EXPECT_EQ(r->Image()->getColor(5, 5), 0xFFFF0000u);
}

TEST(LayerSet, DeepNestingIsRefusedInsteadOfOverflowing)
{
    std::string pattern;
    const int depth = kMaxSetMergeDepth + 5;
    for (int i = 0; i < depth; ++i) pattern += 'B';
    pattern += 'L';
    for (int i = 0; i < depth; ++i) pattern += 'E';
    auto m = MakeStack(pattern);
    ASSERT_TRUE(m->checkSetStructure());
    EXPECT_EQ(m->getMergedLayerSet(m->getMaxIndex(), kVramMixVersionCurrent), nullptr);
    // A shallow set of the same stack still merges.
    EXPECT_NE(m->getMergedLayerSet(depth + 1, kVramMixVersionCurrent), nullptr);
}

TEST(LayerSet, BoundClippingGroupPaintsOnlyInsideTheBase)
{
    auto m = MakeStack("LcL");
    Paint(*m->getLayer(0), {0, 0, 4, 8}, 0xFF00FF00);
    Paint(*m->getLayer(1), {0, 0, 8, 8}, 0xFFFF0000);
    m->getLayer(1)->setMode(LM_STD);
    EXPECT_EQ(m->getBindClippingGroupLayer(2, kVramMixVersionCurrent), nullptr);  // in no group
    EXPECT_EQ(m->getBindClippingGroupLayer(9, kVramMixVersionCurrent), nullptr);
    auto r = m->getBindClippingGroupLayer(1, kVramMixVersionCurrent);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->getUniqueID(), m->index2id(0));
    EXPECT_EQ(r->Image()->getColor(1, 1), 0xFFFF0000u);
    EXPECT_EQ(ColA(r->Image()->getColor(6, 1)), 0u);

    // A blend that cannot get block memory is a failure, not half a result.
    SetBlockAllocLimitForTest(0);
    auto failed = m->getBindClippingGroupLayer(1, kVramMixVersionCurrent);
    SetBlockAllocLimitForTest(-1);
    EXPECT_EQ(failed, nullptr);
}

}  // namespace
