/*
 * Exercises a ring of 32-bit values with a cursor: a limited number of entries is kept up to and
 * including the cursor, and a limited number ahead of it. Adding moves the cursor forward;
 * stepping back turns the entry just left into one ahead. The tests follow the two counts through
 * adding, stepping, deleting and reallocating, and use Entries to read the contents in order.
 */
#include "image/ring_buf.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The entries from the oldest kept one up to the cursor, then those ahead of it.
std::vector<uint32_t> Entries(const CRingBufDWORD& r)
{
    std::vector<uint32_t> out;
    uint32_t v = 0;
    // Index 0 is the cursor and counts as a back entry, so three back entries span -2 to 0. With a
    // back count of 0 the loop starts at 1 and reads just the entries ahead.
    for (int32_t i = -(r.getBackCnt() - 1); i <= r.getForeCnt(); ++i) {
        EXPECT_TRUE(r.getValue(i, v)) << i;
        out.push_back(v);
    }
    return out;
}

CRingBufDWORD& Add(CRingBufDWORD& r, std::initializer_list<uint32_t> values)
{
    for (uint32_t v : values)
        EXPECT_TRUE(r.addValue(v));
    return r;
}

TEST(RingBuf, KeepsBackMaxEntriesAndStepsBackAndForth)
{
    CRingBufDWORD r(3, 2);
    Add(r, {1, 2, 3, 4});
    EXPECT_EQ(r.getBackCnt(), 3);
    EXPECT_EQ(r.getForeCnt(), 0);
    EXPECT_EQ(r.getTopValue(), 4u);
    uint32_t v = 0;
    EXPECT_TRUE(r.getValue(-2, v));
    EXPECT_EQ(v, 2u);
    EXPECT_FALSE(r.getValue(-3, v));
    EXPECT_FALSE(r.getValue(1, v));

    EXPECT_TRUE(r.last());
    EXPECT_TRUE(r.last());
    EXPECT_EQ(r.getTopValue(), 2u);
    EXPECT_EQ(r.getBackCnt(), 1);
    EXPECT_EQ(r.getForeCnt(), 2);
    EXPECT_EQ(Entries(r), (std::vector<uint32_t>{2, 3, 4}));
    EXPECT_TRUE(r.next());
    EXPECT_EQ(r.getTopValue(), 3u);
    EXPECT_TRUE(r.last());

    // Adding after stepping back discards the entries ahead: 3 and 4 are gone and 9 follows 2.
    EXPECT_TRUE(r.addValue(9u));
    EXPECT_EQ(r.getTopValue(), 9u);
    EXPECT_EQ(r.getBackCnt(), 2);
    EXPECT_EQ(r.getForeCnt(), 0);
    EXPECT_EQ(Entries(r), (std::vector<uint32_t>{2, 9}));
    EXPECT_FALSE(r.next());
}

TEST(RingBuf, WrapsAroundItsSlotsForgettingTheOldest)
{
    CRingBufDWORD r(3, 0);
    for (uint32_t v = 1; v <= 10; ++v)
        r.addValue(v);
    EXPECT_EQ(r.getBackCnt(), 3);
    EXPECT_EQ(Entries(r), (std::vector<uint32_t>{8, 9, 10}));
    // Deleting removes the cursor entry outright, whereas last() would leave 10 ahead of the
    // cursor.
    EXPECT_TRUE(r.delValue());
    EXPECT_EQ(r.getForeCnt(), 0);
    EXPECT_EQ(Entries(r), (std::vector<uint32_t>{8, 9}));
    r.last();
    EXPECT_EQ(r.clearForeCnt(), 1);
    EXPECT_EQ(r.getForeCnt(), 0);
    EXPECT_TRUE(r.restart());
    EXPECT_EQ(r.getBackCnt(), 0);
    uint32_t v = 0;
    EXPECT_FALSE(r.getValue(0, v));
}

TEST(RingBuf, SetValueCountsAnEmptyCursorEntry)
{
    CRingBufDWORD r(2, 0);
    // On an empty ring setValue() creates the cursor entry; after that it overwrites, so the count
    // stays 1.
    EXPECT_TRUE(r.setValue(7u));
    EXPECT_EQ(r.getBackCnt(), 1);
    EXPECT_TRUE(r.setValue(8u));
    EXPECT_EQ(r.getBackCnt(), 1);
    EXPECT_EQ(r.getTopValue(), 8u);
    EXPECT_TRUE(r.delValue());
    EXPECT_FALSE(r.delValue());
}

TEST(RingBuf, ReallocKeepsTheEntriesNearestTheCursor)
{
    CRingBufDWORD r(5, 0);
    Add(r, {1, 2, 3});
    EXPECT_TRUE(r.realloc(2, 0));
    EXPECT_EQ(r.getBackCnt(), 2);
    EXPECT_EQ(r.getTopValue(), 3u);
    EXPECT_EQ(Entries(r), (std::vector<uint32_t>{2, 3}));
    Add(r, {4});
    EXPECT_EQ(Entries(r), (std::vector<uint32_t>{3, 4}));

    // Entries ahead of the cursor survive in order, as far as the new room allows.
    CRingBufDWORD f(4, 0);
    Add(f, {1, 2, 3, 4});
    f.last();
    f.last();
    // The cursor is on 2 with 3 and 4 ahead; room for one ahead keeps 3, the nearer, and drops 4.
    EXPECT_TRUE(f.realloc(3, 1));
    EXPECT_EQ(f.getBackCnt(), 2);
    EXPECT_EQ(f.getForeCnt(), 1);
    EXPECT_EQ(Entries(f), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_TRUE(f.next());
    EXPECT_EQ(f.getTopValue(), 3u);
    EXPECT_TRUE(f.realloc(3, 1));  // same maxima: nothing changes

    // Only entries ahead and none behind cannot be kept.
    CRingBufDWORD g(3, 2);
    Add(g, {5});
    g.last();
    EXPECT_FALSE(g.realloc(2, 2));
    EXPECT_FALSE(g.realloc(0, 2));

    // With both counts 0 the cursor entry still moves to the first slot.
    CRingBufDWORD h(3, 0);
    Add(h, {6, 7});
    h.restart();
    // restart() resets the count but does not wipe the slots, so after 11 is written and deleted
    // the cursor is on 7's slot with a back count of 0.
    h.setValue(11u);
    h.delValue();
    EXPECT_EQ(h.getTopValue(), 7u);  // the cursor stepped back onto the slot of 7
    EXPECT_TRUE(h.realloc(4, 0));
    EXPECT_EQ(h.getBackCnt(), 0);
    EXPECT_EQ(h.getTopValue(), 7u);
}

TEST(RingBuf, InvalidRingRefusesEverything)
{
    CRingBufDWORD r;
    EXPECT_FALSE(r.isValid());
    EXPECT_FALSE(r.addValue(1u));
    EXPECT_FALSE(r.setValue(1u));
    EXPECT_FALSE(r.last());
    EXPECT_FALSE(r.next());
    EXPECT_FALSE(r.restart());
    EXPECT_EQ(r.getTopValue(), 0u);
    EXPECT_FALSE(r.alloc(0, 4));
    EXPECT_FALSE(r.alloc(2, -1));
    EXPECT_FALSE(r.isValid());
    EXPECT_FALSE(r.alloc(1, INT32_MAX));  // absurd room is refused
    EXPECT_TRUE(r.alloc(1, 0));
    EXPECT_TRUE(r.addValue(3u));
    // With room for a single entry, adding 4 pushes out 3.
    EXPECT_TRUE(r.addValue(4u));
    EXPECT_EQ(Entries(r), (std::vector<uint32_t>{4}));
    r.freeBuf();
    EXPECT_FALSE(r.isValid());
    EXPECT_FALSE(r.realloc(2, 0));  // the element size went with the ring
}

}  // namespace
