/*
 * Pins down how a list of rulers behaves while rulers are added, copied, moved, replaced and
 * removed: which positions are accepted, who owns the ruler afterwards, which index is active and
 * what title a new ruler gets. A unique_ptr passed in is empty once the list has taken its ruler,
 * while extractData and replaceData hand one back. Rulers know their own position, so it is
 * checked again after the list changes. Title numbers come from a counter that other tests also
 * raise, so they are computed from RulerCounter().
 */
#include "aids/ruler_data.h"

#include <gtest/gtest.h>

#include <functional>

#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"

namespace {

// A list of n parallel rulers with the given active index.
void Fill(TRulerMngr& m, int n, int active)
{
    // Each new ruler lands after the active one and becomes active, so an empty list fills in
    // order of creation. active must lie in 0..n-1, or the last ruler stays active.
    for (int i = 0; i < n; ++i)
        m.createParallelRuler(false);
    m.setActiveIndex(active);
}

// Returns the identities in list order and checks that each ruler's idx equals its position; some
// callers drop the result and want only that check.
std::vector<int32_t> Ids(const TRulerMngr& m)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < m.count(); ++i) {
        EXPECT_EQ(m.getRulerData(i)->idx(), i);
        ids.push_back(m.getRulerData(i)->uniqueID());
    }
    return ids;
}

TEST(RulerMngr, IndexRulesOfAccessAndActivation)
{
    TRulerMngr m;
    EXPECT_EQ(m.activeIndex(), -1);
    EXPECT_EQ(m.getActiveData(), nullptr);
    Fill(m, 3, 1);
    EXPECT_EQ(m.getRulerData(3), nullptr);
    EXPECT_EQ(m.getRulerData(-1), nullptr);
    EXPECT_FALSE(m.setActiveIndex(3));
    EXPECT_FALSE(m.setActiveIndex(-1));
    EXPECT_EQ(m.activeIndex(), 1);
    EXPECT_EQ(m.getActiveData(), m.getRulerData(1));
}

TEST(RulerMngr, AddAtInsertPositionsAndPutOthersFirst)
{
    TRulerMngr m;
    Fill(m, 2, 0);
    std::unique_ptr<TRulerData> r = std::make_unique<TParallelData>(false);
    TRulerData* raw = r.get();
    EXPECT_TRUE(m.addData(2, r));  // the count appends
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(m.getRulerData(2), raw);
    EXPECT_EQ(m.activeIndex(), 2);
    EXPECT_EQ(m.totalNum(), 3);

    // A position off the list reports false, yet the ruler is taken, at the front: addData makes
    // it active and titles it, insertData leaves both alone.
    int32_t count = m.count();
    // Both bad positions are fixed before the loop runs: 4 and -1 for a list of three. Position 3
    // would be legal, as it appends.
    for (int bad : {count + 1, -1}) {
        SCOPED_TRACE(bad);
        std::unique_ptr<TRulerData> a = std::make_unique<TParallelData>(false);
        TRulerData* added = a.get();
        m.setActiveIndex(1);
        EXPECT_FALSE(m.addData(bad, a));
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(m.getRulerData(0), added);
        EXPECT_EQ(m.activeIndex(), 0);
        // Has to be read before the next ruler is built, since construction alone raises the
        // counter.
        EXPECT_EQ(added->title(), std::string("定規") + std::to_string(RulerCounter() - 5));
        EXPECT_EQ(m.totalNum(), ++count);

        std::unique_ptr<TRulerData> i = std::make_unique<TParallelData>(false);
        TRulerData* inserted = i.get();
        i->setTitle("kept");
        EXPECT_FALSE(m.insertData(bad == -1 ? -1 : count + 1, i));
        EXPECT_EQ(i, nullptr);
        EXPECT_EQ(m.getRulerData(0), inserted);
        EXPECT_EQ(inserted->title(), "kept");
        // The index stays 0 but now names the inserted ruler; the one that was active has moved to
        // 1.
        EXPECT_EQ(m.activeIndex(), 0);
        EXPECT_EQ(m.totalNum(), ++count);
        Ids(m);
    }
}

// Once the last ruler is gone the active index is 0 on an empty list; a new ruler of every kind
// still lands, at 0, and is active.
TEST(RulerMngr, ANewRulerLandsOnAListEmptiedByRemoval)
{
    const std::function<bool(TRulerMngr&)> creates[] = {
        [](TRulerMngr& m) { return m.createParallelRuler(false); },
        [](TRulerMngr& m) { return m.createRadiantRuler({0, 0, 8, 8}, false); },
        [](TRulerMngr& m) { return m.createOnePointPers({0, 0, 8, 8}, false); },
        [](TRulerMngr& m) { return m.createTwoPointPers({0, 0, 8, 8}, false); },
        [](TRulerMngr& m) { return m.createThreePointPers({0, 0, 8, 8}, false); },
    };
    for (size_t k = 0; k < std::size(creates); ++k) {
        SCOPED_TRACE(k);
        TRulerMngr m;
        m.createInitialRulers(40, 30);
        // Starts with index 4 active; the removals take it to 3, 2, 1 and 0, and removing the last
        // ruler leaves it at 0.
        while (m.count() > 0)
            ASSERT_TRUE(m.removeData(m.activeIndex()));
        ASSERT_EQ(m.activeIndex(), 0);
        // The place after active index 0 would be 1, which is off an empty list, so the new ruler
        // has to land at 0 instead.
        EXPECT_TRUE(creates[k](m));
        ASSERT_EQ(m.count(), 1);
        EXPECT_EQ(m.activeIndex(), 0);
        ASSERT_NE(m.getActiveData(), nullptr);
        EXPECT_EQ(m.getActiveData()->title(), std::string("定規") + std::to_string(RulerCounter() - 5));
        EXPECT_EQ(m.totalNum(), 1);
        EXPECT_TRUE(m.duplicateData(0));
        EXPECT_EQ(m.count(), 2);
    }
}

TEST(RulerMngr, NewRulersLandAfterTheActiveOne)
{
    struct Case {
        int count, active, expectAt;
    };
    // The landing place is active + 1: 2 gives 3, the last ruler 4 gives 5 at the end, and none
    // active, -1, gives 0.
    for (const Case& c : {Case{5, 2, 3}, Case{5, -1, 0}, Case{5, 4, 5}, Case{0, -1, 0}}) {
        TRulerMngr m;
        // insertData leaves the active index alone, so the list can have none active.
        for (int i = 0; i < c.count; ++i) {
            std::unique_ptr<TRulerData> r = std::make_unique<TParallelData>(false);
            ASSERT_TRUE(m.insertData(i, r));
        }
        if (c.active >= 0)
            m.setActiveIndex(c.active);
        ASSERT_TRUE(m.createRadiantRuler({0, 0, 10, 10}, false));
        EXPECT_EQ(m.activeIndex(), c.expectAt);
        EXPECT_EQ(m.getActiveData()->rulerType(), typeRulerRadiation);
        EXPECT_FALSE(m.getActiveData()->visible());
        Ids(m);
    }
}

TEST(RulerMngr, DefaultTitlesCountEveryConstructedRuler)
{
    TRulerMngr m;
    m.createParallelRuler(false);
    const int32_t n = RulerCounter() - 5;
    EXPECT_EQ(m.getRulerData(0)->title(), std::string("定規") + std::to_string(n));
    TParallelData unused(false);  // any ruler constructed counts
    m.createParallelRuler(false);
    // unused and the new ruler each raise the counter by one, which leaves a gap: after number 3
    // comes 5.
    EXPECT_EQ(m.getRulerData(1)->title(), std::string("定規") + std::to_string(n + 2));
}

TEST(RulerMngr, DuplicateIsActiveVisibleTitledLikeItsSourceAndTakesNoNumber)
{
    TRulerMngr m;
    Fill(m, 5, 4);
    m.getRulerData(1)->setTitle("guide");
    const int32_t srcId = m.getRulerData(1)->uniqueID();
    const int32_t counter = RulerCounter();
    // The copy goes right after its source, to 2, although ruler 4 was active. It shares the
    // source's uniqueID, so an identity can occur twice in one list.
    ASSERT_TRUE(m.duplicateData(1));
    TRulerData* copy = m.getRulerData(2);
    EXPECT_EQ(copy->title(), "guide");
    EXPECT_EQ(copy->uniqueID(), srcId);
    EXPECT_TRUE(copy->visible());
    EXPECT_EQ(m.activeIndex(), 2);
    EXPECT_EQ(m.totalNum(), 6);
    Ids(m);
    EXPECT_FALSE(m.duplicateData(6));
    // The next new ruler is numbered as if no duplicate had been made.
    EXPECT_EQ(RulerCounter(), counter);
    m.createParallelRuler(false);
    EXPECT_EQ(m.getActiveData()->title(), std::string("定規") + std::to_string(counter + 1 - 5));

    TRulerMngr u;
    std::unique_ptr<TRulerData> unknown = std::make_unique<TRulerData>(typeRulerUnknown, false);
    ASSERT_TRUE(u.addData(0, unknown));
    // A ruler of unknown type has no copy, and the refusal must leave the list as it was.
    EXPECT_FALSE(u.duplicateData(0));
    EXPECT_EQ(u.count(), 1);
}

TEST(RulerMngr, ActiveIndexAfterRemovalDependsOnlyOnThePosition)
{
    struct Case {
        int removeAt, activeBefore, activeAfter;
    };
    // The index becomes removeAt - 1, but not below 0. In {3, 4, 2} the active ruler slides from 4
    // to 3 and yet the index becomes 2, so a different ruler is now active.
    for (const Case& c : {Case{0, 3, 0}, Case{3, 0, 2}, Case{3, 4, 2}, Case{4, 1, 3}}) {
        TRulerMngr m;
        Fill(m, 5, c.activeBefore);
        std::vector<int32_t> ids = Ids(m);
        ASSERT_TRUE(m.removeData(c.removeAt));
        ids.erase(ids.begin() + c.removeAt);
        EXPECT_EQ(Ids(m), ids);
        EXPECT_EQ(m.activeIndex(), c.activeAfter) << c.removeAt;
        EXPECT_EQ(m.totalNum(), 4);
    }
    TRulerMngr one;
    Fill(one, 1, 0);
    auto taken = one.extractData(0);
    ASSERT_NE(taken, nullptr);
    // A list emptied by removal has index 0, not the -1 of a new list, so emptiness shows in a
    // null getActiveData and not in the index.
    EXPECT_EQ(one.activeIndex(), 0);
    EXPECT_EQ(one.getActiveData(), nullptr);
    EXPECT_FALSE(one.removeData(0));
    EXPECT_EQ(one.extractData(0), nullptr);
}

TEST(RulerMngr, MoveRenumbersAndActivatesTheDestination)
{
    TRulerMngr m;
    Fill(m, 5, 1);
    std::vector<int32_t> ids = Ids(m);
    ASSERT_TRUE(m.moveData(0, 4));
    EXPECT_EQ(Ids(m), (std::vector<int32_t>{ids[1], ids[2], ids[3], ids[4], ids[0]}));
    EXPECT_EQ(m.activeIndex(), 4);
    // A move needs an existing destination, so 5 is refused on five rulers although adding there
    // would append.
    EXPECT_FALSE(m.moveData(0, 5));
    EXPECT_FALSE(m.moveData(-1, 0));
    EXPECT_EQ(m.activeIndex(), 4);
}

TEST(RulerMngr, ReplaceAndSetKeepTheListShape)
{
    TRulerMngr m;
    Fill(m, 2, 0);
    const int32_t oldId = m.getRulerData(1)->uniqueID();
    std::unique_ptr<TRulerData> r = std::make_unique<TRadiantData>(sRect{0, 0, 4, 4}, false);
    auto old = m.replaceData(1, r);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->uniqueID(), oldId);
    EXPECT_EQ(m.getRulerData(1)->rulerType(), typeRulerRadiation);
    EXPECT_EQ(m.getRulerData(1)->idx(), 1);
    std::unique_ptr<TRulerData> s = std::make_unique<TParallelData>(false);
    EXPECT_EQ(m.replaceData(2, s), nullptr);
    // A refused replacement leaves the ruler with the caller, so s can still be handed to setData.
    EXPECT_NE(s, nullptr);
    EXPECT_TRUE(m.setData(0, s));
    EXPECT_FALSE(m.setData(2, s));
}

TEST(RulerMngr, InitialRulersOfANewDocument)
{
    TRulerMngr m;
    m.createInitialRulers(1000, 800);
    ASSERT_EQ(m.count(), 5);
    const char* titles[5] = {"平行線", "放射線", "1点透視", "2点透視", "3点透視"};
    const TRulerType kinds[5] = {typeRulerParallel, typeRulerRadiation, typeRulerPersOne, typeRulerPersTwo,
                                 typeRulerPersThree};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m.getRulerData(i)->title(), titles[i]);
        EXPECT_EQ(m.getRulerData(i)->rulerType(), kinds[i]);
        EXPECT_FALSE(m.getRulerData(i)->visible());
        EXPECT_EQ(m.getRulerData(i)->dens(), 153);
    }
    EXPECT_EQ(m.activeIndex(), 4);
    EXPECT_EQ(m.totalNum(), 5);
    // The cast relies on the kind checked for index 1 in the loop above. The centre is half the
    // document size, 1000 / 2 and 800 / 2.
    auto* rad = static_cast<TRadiantData*>(m.getRulerData(1));
    EXPECT_EQ(rad->rulerData().pos, (sFPos{500.0f, 400.0f}));
    // The first ruler a user adds after them is numbered from the counter.
    m.createParallelRuler(false);
    EXPECT_EQ(m.getActiveData()->title(), std::string("定規") + std::to_string(RulerCounter() - 5));
}

TEST(RulerData, CopiesKeepIdentityAndBecomeVisible)
{
    TParallelData p(false);
    p.setTitle("x");
    p.setDens(10);
    p.setTmpDens(20);
    p.setAngle(0.5f, false);
    // The copy carries both the stored and the working density, and turns visible although p was
    // built hidden.
    auto c = CopyRuler(p);
    ASSERT_NE(c, nullptr);
    auto* pc = static_cast<TParallelData*>(c.get());
    EXPECT_EQ(pc->uniqueID(), p.uniqueID());
    EXPECT_EQ(pc->title(), "x");
    EXPECT_EQ(pc->dens(), 10);
    EXPECT_EQ(pc->tmpDens(), 20);
    EXPECT_TRUE(pc->visible());
    EXPECT_EQ(pc->rulerData(), p.rulerData());
    TRulerData unknown(typeRulerUnknown, false);
    EXPECT_EQ(CopyRuler(unknown), nullptr);
}

}  // namespace
