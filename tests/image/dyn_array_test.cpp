/*
 * Checks the growable byte arrays, their two-dimensional and point-list forms, the byte plane that
 * saves part of a channel, and a fixed-capacity stack. The arrays are plain structs worked on by
 * free functions, so they need an init before use and a free at the end. Much of the testing is
 * about ownership: which struct holds a block after a take, a detach or a failed allocation. A
 * failed call must leave the struct's pointer, count and element size agreeing with each other.
 */
#include "image/dyn_array.h"

#include <gtest/gtest.h>

#include <cstring>

#include "image/channel.h"
#include "tests/image/channel_fixture.h"

namespace {

using kestrova_test::ByteRows;
using kestrova_test::ChannelFrom;
using kestrova_test::Rows;

// Frees the array on leaving a test, also when a failing ASSERT returns early. Several tests end
// with the array already empty, so the free has to accept that state too.
struct ArrayGuard {
    SDynArray a;
    ArrayGuard() { DynArrayInit(a); }
    ~ArrayGuard() { DynArrayFree(a); }
};

uint8_t* Bytes(SDynArray& a) { return static_cast<uint8_t*>(a.ptr); }

TEST(DynArray, AllocKeepsLeadingBytesWhenOnlyTheCountChanges)
{
    ArrayGuard g;
    SDynArray& a = g.a;
    // The element size comes before the count: 2 bytes times 3 elements is the 6 bytes checked
    // next.
    ASSERT_TRUE(DynArrayAlloc(a, 2, 3));
    EXPECT_EQ(DynArrayBytes(a), 6u);
    std::memcpy(a.ptr, "abcdef", 6);
    void* before = a.ptr;
    EXPECT_TRUE(DynArrayAlloc(a, 2, 3));  // same dimensions: untouched
    EXPECT_EQ(a.ptr, before);
    // Growing the count may move the block, so pointers taken earlier are not reused here; just
    // the first 6 bytes are compared.
    ASSERT_TRUE(DynArrayAlloc(a, 2, 1000));
    EXPECT_EQ(a.num, 1000);
    EXPECT_EQ(std::memcmp(a.ptr, "abcdef", 6), 0);
    ASSERT_TRUE(DynArrayAlloc(a, 3, 2));  // another element size starts over
    EXPECT_EQ(a.num, 2);
    EXPECT_EQ(a.size, 3);
    EXPECT_TRUE(DynArrayFill(a, 0x5A));
    EXPECT_EQ(Bytes(a)[5], 0x5A);

    // A count of 0 returns false like a failure, yet it does release the memory. DynArrayResize
    // treats 0 differently and keeps the old array.
    EXPECT_FALSE(DynArrayAlloc(a, 3, 0));  // 0 bytes frees
    EXPECT_FALSE(DynArrayIsValid(a));
    EXPECT_EQ(DynArrayBytes(a), 0u);
    EXPECT_FALSE(DynArrayFill(a, 1));
}

TEST(DynArray, FailedReallocationLeavesTheArrayDescribingItsMemory)
{
    ArrayGuard g;
    SDynArray& a = g.a;
    ASSERT_TRUE(DynArrayAlloc(a, 4, 4));
    std::memcpy(a.ptr, "0123456789abcdef", 16);
    // The three counts cover a product far too large, a negative count, and 4 * 2^29 = 2^31 bytes,
    // which is one past INT32_MAX.
    for (int32_t count : {INT32_MAX, -1, 1 << 29}) {
        EXPECT_FALSE(DynArrayAlloc(a, 4, count)) << count;
        ASSERT_TRUE(DynArrayIsValid(a));
        EXPECT_EQ(a.num, 4);
        EXPECT_EQ(a.size, 4);
        EXPECT_EQ(std::memcmp(a.ptr, "0123456789abcdef", 16), 0);
        EXPECT_FALSE(DynArrayResize(a, 4, count));
        EXPECT_EQ(a.num, 4);
        EXPECT_EQ(std::memcmp(a.ptr, "0123456789abcdef", 16), 0);
    }
    // With another element size the old block goes first: the array ends empty, not stale.
    EXPECT_FALSE(DynArrayAlloc(a, 8, INT32_MAX));
    EXPECT_FALSE(DynArrayIsValid(a));
    EXPECT_EQ(a.num, 0);
    EXPECT_EQ(a.size, 0);
}

// Unlike DynArrayAlloc, a resize keeps the contents across a change of element size. The overlap
// is measured in bytes: going from 5 elements of 1 byte to 2 of 2 bytes keeps 4 bytes, "hell".
TEST(DynArray, ResizeCopiesTheOverlap)
{
    ArrayGuard g;
    SDynArray& a = g.a;
    ASSERT_TRUE(DynArrayResize(a, 1, 5));  // on an empty array: an allocation
    std::memcpy(a.ptr, "hello", 5);
    ASSERT_TRUE(DynArrayResize(a, 2, 2));
    EXPECT_EQ(DynArrayBytes(a), 4u);
    EXPECT_EQ(std::memcmp(a.ptr, "hell", 4), 0);
    // Growing from 4 to 8 bytes promises just the first 4; the added ones are not checked and
    // should not be relied on.
    ASSERT_TRUE(DynArrayResize(a, 1, 8));
    EXPECT_EQ(std::memcmp(a.ptr, "hell", 4), 0);
    // Refused without touching the array, which still has its 8 elements.
    EXPECT_FALSE(DynArrayResize(a, 1, 0));
    EXPECT_EQ(a.num, 8);
}

TEST(DynArray, TakeCopyAndDetach)
{
    ArrayGuard s, d, c;
    ASSERT_TRUE(DynArrayAlloc(s.a, 1, 3));
    std::memcpy(s.a.ptr, "xyz", 3);

    ASSERT_TRUE(DynArrayCopy(c.a, s.a));
    EXPECT_NE(c.a.ptr, s.a.ptr);
    EXPECT_EQ(std::memcmp(c.a.ptr, "xyz", 3), 0);

    // Remembered before the take, which empties the source, to prove that the block itself moved
    // and was not copied.
    void* block = s.a.ptr;
    EXPECT_TRUE(DynArrayTake(d.a, s.a));
    EXPECT_EQ(d.a.ptr, block);
    EXPECT_EQ(d.a.num, 3);
    EXPECT_FALSE(DynArrayIsValid(s.a));
    // Taking into an array that holds memory would lose its block, so it is refused and the source
    // keeps its own.
    EXPECT_FALSE(DynArrayTake(d.a, c.a));  // d holds memory already
    EXPECT_TRUE(DynArrayIsValid(c.a));

    void* detached = DynArrayDetach(d.a);
    EXPECT_EQ(detached, block);
    EXPECT_FALSE(DynArrayIsValid(d.a));
    EXPECT_EQ(d.a.num, 0);
    // After the detach no struct refers to the block, so the guards will not release it and the
    // caller must.
    DynMemFree(detached);
}

TEST(DynArray, TwoDimensionalArrayFillsElements)
{
    SDynArray2D a;
    DynArray2DInit(a);
    // The element size comes first, then width and height: 3 x 2 elements of 4 bytes make 24
    // bytes.
    ASSERT_TRUE(DynArray2DAlloc(a, 4, 3, 2));
    EXPECT_EQ(a.num, 6);
    EXPECT_EQ(DynArray2DBytes(a), 24u);
    const uint32_t elem = 0xA1B2C3D4;
    // Copies a whole 4-byte element into each place, whereas DynArray2DFill sets every byte to one
    // value.
    ASSERT_TRUE(DynArray2DFillElem(a, &elem));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<uint32_t*>(a.ptr)[i], elem);
    void* before = a.ptr;
    EXPECT_TRUE(DynArray2DAlloc(a, 4, 3, 2));
    EXPECT_EQ(a.ptr, before);
    // 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits and look like a tiny array. The
    // refusal must leave the old size and count in place.
    EXPECT_FALSE(DynArray2DAlloc(a, 4, 65536, 65536));
    EXPECT_EQ(a.size.x, 3);
    EXPECT_EQ(a.num, 6);
    EXPECT_TRUE(DynArray2DFill(a, 0));
    EXPECT_EQ(static_cast<uint32_t*>(a.ptr)[5], 0u);
    DynArray2DFree(a);
    EXPECT_FALSE(DynArray2DIsValid(a));
    EXPECT_FALSE(DynArray2DFill(a, 0));
}

TEST(DynArray, PointListAllocAndTake)
{
    SDynPos p, q;
    DynPosInit(p);
    DynPosInit(q);
    ASSERT_TRUE(DynPosAlloc(p, 3));
    p.ptr[2] = {7, -7};
    // Growing the list keeps the points already stored, as the check of the third one shows.
    ASSERT_TRUE(DynPosAlloc(p, 5));
    EXPECT_EQ(p.ptr[2].y, -7);
    EXPECT_TRUE(DynPosTake(q, p));
    EXPECT_EQ(q.num, 5);
    EXPECT_FALSE(DynPosIsValid(p));
    // A negative count fails and leaves the five points alone.
    EXPECT_FALSE(DynPosAlloc(q, -2));
    EXPECT_EQ(q.num, 5);
    DynPosFree(q);
    EXPECT_FALSE(DynPosIsValid(q));
}

TEST(BytePlane, SavesAndRestoresAClippedAreaOfAChannel)
{
    auto ch = ChannelFrom({
        {1, 2, 3, 4},
        {5, 6, 7, 8},
        {9, 10, 11, 12},
    });
    SBytePlane p;
    BytePlaneInit(p);
    // The box reaches from x 2 to 7 and y -1 to 2. On the 4 x 3 channel that leaves 2 x 2 pixels
    // at (2, 0), and the clipped box is written back so the caller knows where the saved area
    // belongs.
    sBox box{2, -1, 5, 3};
    ASSERT_TRUE(BytePlaneFromChannel(p, *ch, &box));
    EXPECT_EQ(box.x, 2);
    EXPECT_EQ(box.y, 0);
    EXPECT_EQ(box.w, 2);
    EXPECT_EQ(box.h, 2);
    EXPECT_EQ(BytePlaneBytes(p), 4u);
    // The plane's first row is the box's top row, whatever the channel's storage order.
    EXPECT_EQ(*BytePlanePixel(p, 0, 0), 3);
    EXPECT_EQ(*BytePlanePixel(p, 1, 1), 8);

    const sBox back{-1, 2, 9, 9};  // only the plane's size counts; it overhangs the left end
    ASSERT_TRUE(BytePlaneToChannel(p, *ch, &back));
    // The 2 x 2 plane is placed at (-1, 2): its left column falls outside the channel and its
    // second row below it. One pixel remains, the plane's (1, 0) with value 4, which lands at (0,
    // 2).
    EXPECT_EQ(Rows(*ch), (ByteRows{{1, 2, 3, 4}, {5, 6, 7, 8}, {4, 10, 11, 12}}));

    const sBox away{4, 0, 1, 1};
    EXPECT_FALSE(BytePlaneToChannel(p, *ch, &away));
    sBox outside{-3, 0, 2, 2};
    // The plane survives this refusal: its old pixels are still there when it is attached again
    // below.
    EXPECT_FALSE(BytePlaneFromChannel(p, *ch, &outside));

    uint8_t* data = BytePlaneDetach(p);
    EXPECT_FALSE(BytePlaneIsValid(p));
    EXPECT_EQ(BytePlaneBytes(p), 0u);
    EXPECT_FALSE(BytePlaneToChannel(p, *ch, &back));
    // Hands the block back to the plane, which then frees it; the size must be given again because
    // the detach cleared it.
    BytePlaneAttach(p, {2, 2}, data);
    EXPECT_EQ(*BytePlanePixel(p, 0, 1), 7);
    BytePlaneFree(p);
    EXPECT_FALSE(BytePlaneAlloc(p, -1, 5));
    EXPECT_FALSE(BytePlaneIsValid(p));
}

TEST(DynStack, PushPopUnshiftAndOverflow)
{
    CDynStack s(4, 3);
    ASSERT_TRUE(s.isOk());
    EXPECT_TRUE(s.isEmpty());
    for (uint32_t v : {0xAu, 0xBu, 0xCu})
        EXPECT_TRUE(s.push(&v));
    EXPECT_TRUE(s.isFull());
    const uint32_t extra = 0xD;
    // A refused push stores nothing but raises the overflow flag, so a caller can make many pushes
    // and ask once afterwards.
    EXPECT_FALSE(s.push(&extra));
    EXPECT_TRUE(s.chkOverflow());

    uint32_t out = 0;
    // Removes the oldest element, not the newest. A, B, C becomes B, C; after D is pushed the pops
    // return D, C, B.
    EXPECT_TRUE(s.unshift(&out));
    EXPECT_EQ(out, 0xAu);
    EXPECT_EQ(s.getCount(), 2);
    EXPECT_TRUE(s.push(&extra));  // the freed slot is at the top
    EXPECT_TRUE(s.pop(&out));
    EXPECT_EQ(out, 0xDu);
    EXPECT_TRUE(s.pop(&out));
    EXPECT_EQ(out, 0xCu);
    EXPECT_TRUE(s.pop(&out));
    EXPECT_EQ(out, 0xBu);
    EXPECT_FALSE(s.pop(&out));
    EXPECT_FALSE(s.unshift(&out));

    EXPECT_TRUE(s.resetStack());
    EXPECT_FALSE(s.chkOverflow());

    // With no capacity the stack is unusable: each push counts as an overflow, and a reset cannot
    // make it valid.
    CDynStack none(4, 0);
    EXPECT_FALSE(none.isOk());
    EXPECT_FALSE(none.push(&extra));
    EXPECT_TRUE(none.chkOverflow());
    EXPECT_FALSE(none.resetStack());
}

}  // namespace
