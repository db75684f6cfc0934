#include "image/block_image.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <random>
#include <vector>

#include "base/build_kind.h"
#include "image/block_memory.h"
#include "image/block_vch.h"
#include "image/block_vmtc.h"
#include "image/tmtc.h"
#include "base/warning.h"

namespace {

TEST(BlockImage, GeometryOfEdgeBlocks)
{
    CBlockVMTC img(100, 70);
    ASSERT_TRUE(img.isEnable());
    EXPECT_EQ(img.RepeatSize(), (sSize{4, 3}));
    const SBlockPack p = img.seekBlockBP(3, 2, false);
    EXPECT_EQ(p.box, (sBox{96, 64, 4, 6}));
    EXPECT_EQ(p.size, (sSize{32, 32}));
    EXPECT_EQ(p.vLength, 32u * 32u * 4u);
    EXPECT_FALSE(p.commit);
    EXPECT_EQ(p.bgCol, 0x00FFFFFFu);
    EXPECT_FALSE(img.seekBlockBP(4, 0, false).valid());
    EXPECT_FALSE(img.seekBlock(-1, 0, true).valid());
    EXPECT_EQ(img.getImageDataBytes(), 0u);

    CBlockVCH mask(100, 70);
    EXPECT_EQ(mask.RepeatSize(), (sSize{2, 2}));
    EXPECT_EQ(mask.BlockBytes(), 64u * 64u);
}

TEST(BlockImage, UnusableGeometriesStayDisabled)
{
    EXPECT_FALSE(CBlockVMTC(0, 10).isEnable());
    EXPECT_FALSE(CBlockVMTC(10, -1).isEnable());
    EXPECT_FALSE(CBlockVMTC(10, 10, 24).isEnable());  // not a power of two
    EXPECT_FALSE(CBlockVCH(0, 0).isEnable());
    CBlockVMTC img(10, 10);
    EXPECT_FALSE(img.Resize(0, 5));
    EXPECT_FALSE(img.isEnable());
    EXPECT_TRUE(img.Resize(40, 40));
    EXPECT_EQ(img.RepeatSize(), (sSize{2, 2}));
}

TEST(BlockImage, ResizeDiscardsContent)
{
    CBlockVMTC img(40, 40);
    img.setPixel(1, 1, 0xFF102030);
    img.fillImage({32, 0, 8, 32}, 0x123456);
    ASSERT_TRUE(img.Resize(40, 40));
    EXPECT_EQ(img.getCommitBlockCount(), 0);
    EXPECT_EQ(img.getColor(1, 1), 0x00FFFFFFu);
    EXPECT_EQ(img.getColor(33, 1), 0x00FFFFFFu);
}

TEST(BlockImage, RunCommitGivesOnePieceOrNothing)
{
    if (!block_memory::UsesSlabs()) GTEST_SKIP() << "blocks are single allocations in this build";
    CBlockVMTC img(6 * 32, 2 * 32);
    img.setBlockColor(2, 0x11223344);
    uint8_t* mem = img.commitRunForOverwrite(1, 4);
    ASSERT_NE(mem, nullptr);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(img.blockMemory(1 + i), mem + size_t(i) * img.BlockBytes());
    EXPECT_EQ(img.getCommitBlockCount(), 4);
    // Any committed block in the way, or a run past the last block, and nothing changes.
    EXPECT_EQ(img.commitRunForOverwrite(4, 2), nullptr);
    EXPECT_EQ(img.commitRunForOverwrite(10, 3), nullptr);
    EXPECT_EQ(img.commitRunForOverwrite(-1, 2), nullptr);
    EXPECT_FALSE(img.isCommitted(5));
    EXPECT_FALSE(img.isCommitted(10));
    // Each block of the piece is given back on its own.
    EXPECT_TRUE(img.decommitBlock(2));
    img.setBlockColor(2, 0x11223344);
    EXPECT_EQ(img.getColor(70, 5), 0x11223344u);
    EXPECT_EQ(img.getCommitBlockCount(), 3);
    // The allocation limit of the tests counts single blocks, so runs are refused under it.
    SetBlockAllocLimitForTest(100);
    EXPECT_EQ(img.commitRunForOverwrite(6, 2), nullptr);
    SetBlockAllocLimitForTest(-1);
}

TEST(BlockImage, FilterAreaCutsAtBlockEdges)
{
    CBlockVMTC img(100, 100);
    std::vector<sBox> cells;
    static std::vector<sBox>* sink;
    sink = &cells;
    sBox box{30, 30, 40, 5};
    EXPECT_TRUE(img.filterArea(&box, 0, 0, [](CBlockImage*, const sBox* b, uint32_t, uint32_t) {
        sink->push_back(*b);
        return true;
    }));
    const std::vector<sBox> want = {{30, 30, 2, 2}, {32, 30, 32, 2}, {64, 30, 6, 2},
                                    {30, 32, 2, 3}, {32, 32, 32, 3}, {64, 32, 6, 3}};
    EXPECT_EQ(cells, want);
    sBox outside{100, 0, 5, 5};
    EXPECT_FALSE(img.filterArea(&outside, 0, 0, [](CBlockImage*, const sBox*, uint32_t, uint32_t) {
        ADD_FAILURE();
        return true;
    }));
}

TEST(BlockImage, TwoImageWalkCellsLieInOneBlockOfEach)
{
    // Different units and an odd shift: every cell must stay inside one source block and one
    // destination block, and the cells must tile the clipped area exactly once.
    CBlockVMTC dst(70, 70, 32);
    CBlockVMTC src(70, 70, 16);
    const sPos dpos{5, -3};
    const sBox box{3, 2, 60, 60};
    std::vector<int> hits(70 * 70, 0);
    EXPECT_TRUE(dst.forCellsBetween(src, dpos, box, [&](const sPos& p, const sBox& c) {
        EXPECT_EQ(c.x >> 4, (c.x + c.w - 1) >> 4);
        EXPECT_EQ(c.y >> 4, (c.y + c.h - 1) >> 4);
        EXPECT_EQ(p.x >> 5, (p.x + c.w - 1) >> 5);
        EXPECT_EQ(p.y >> 5, (p.y + c.h - 1) >> 5);
        EXPECT_EQ(p.x - c.x, 2);
        EXPECT_EQ(p.y - c.y, -5);
        for (int y = p.y; y < p.y + c.h; ++y)
            for (int x = p.x; x < p.x + c.w; ++x) ++hits[size_t(y * 70 + x)];
    }));
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 70; ++x) {
            const bool inside = x >= 5 && x < 65 && y >= 0 && y < 57;
            ASSERT_EQ(hits[size_t(y * 70 + x)], inside ? 1 : 0) << x << "," << y;
        }
}

TEST(BlockImage, BlockBoundsAndCoverage)
{
    CBlockVMTC img(100, 70);
    struct Case {
        sBox in, out;
    } cases[] = {{{33, 5, 2, 2}, {32, 0, 32, 32}}, {{0, 0, 64, 64}, {0, 0, 64, 64}}, {{31, 31, 2, 2}, {0, 0, 64, 64}}};
    for (const Case& c : cases) {
        sBox b = c.in;
        img.convToBlockBound(&b);
        EXPECT_EQ(b, c.out);
        sBox a = c.in;
        AlignBoxToBlock(&a);
        EXPECT_EQ(a, c.out);
    }
    const SBlockPack edge = img.seekBlockBP(3, 2, false);
    const sBox whole{96, 64, 4, 6}, part{96, 64, 4, 5};
    EXPECT_TRUE(img.blkpkCheckAll(&edge, &whole));
    EXPECT_FALSE(img.blkpkCheckAll(&edge, &part));
}

TEST(BlockImage, SimpleCopyCopiesBlocksAndSolidValues)
{
    CBlockVMTC src(70, 40), dst(70, 40);
    src.fillImage({0, 0, 32, 32}, 0xFF0000);  // solid, folded
    src.setPixel(40, 5, 0xFF00FF00);
    dst.setPixel(3, 3, 0xFF000000);  // committed, must become solid red
    ASSERT_TRUE(dst.simpleCopy(src));
    EXPECT_FALSE(dst.isCommitted(0));
    EXPECT_EQ(dst.getColor(3, 3), 0x00FF0000u);
    EXPECT_EQ(dst.getColor(40, 5), 0xFF00FF00u);
    EXPECT_EQ(dst.getCommitBlockCount(), 1);

    CBlockVMTC other(70, 40, 16);
    EXPECT_FALSE(other.simpleCopy(src));  // units differ
    CBlockVCH mask(70, 40, 32);
    EXPECT_FALSE(mask.simpleCopy(src));  // pixel sizes differ
}

// Images larger than the caches are copied past them, each stretch of committed blocks of a row
// taking its memory in one piece: block for block the same result, in both pixel sizes, over a
// copy that held blocks of its own.
TEST(BlockImage, LargeCopiesGiveTheSameBlocks)
{
    std::mt19937 rng(31);
    auto check = [&](CBlockImage& src, CBlockImage& dst, uint32_t mask) {
        for (int32_t i = 0; i < src.blockCount(); ++i) {
            const int kind = int(rng() % 4);
            if (kind == 0) {
                src.setBlockColor(i, rng() & mask);
                continue;
            }
            uint8_t* m = src.commitBlockForOverwrite(i);
            ASSERT_NE(m, nullptr);
            for (uint32_t k = 0; k < src.BlockBytes(); ++k) m[k] = uint8_t(rng());
            if (rng() % 5 == 0) {
                uint8_t* d = dst.commitBlockForOverwrite(i);
                ASSERT_NE(d, nullptr);
                std::memset(d, 7, dst.BlockBytes());
            }
        }
        for (int32_t i = 0; i < dst.blockCount(); i += 3)
            if (!dst.isCommitted(i)) {
                ASSERT_NE(dst.commitBlockForOverwrite(i), nullptr);
            }
        ASSERT_TRUE(dst.simpleCopy(src));
        for (int32_t i = 0; i < src.blockCount(); ++i) {
            ASSERT_EQ(dst.isCommitted(i), src.isCommitted(i)) << i;
            if (src.isCommitted(i)) ASSERT_EQ(0, std::memcmp(dst.blockMemory(i), src.blockMemory(i), src.BlockBytes())) << i;
            else ASSERT_EQ(dst.blockColor(i), src.blockColor(i)) << i;
        }
    };
    CBlockVMTC src(1100, 1000), dst(1100, 1000);
    check(src, dst, 0xFFFFFFFFu);
    CBlockVCH msrc(2100, 2100), mdst(2100, 2100);
    check(msrc, mdst, 0xFFu);
}

TEST(BlockImage, AreaCopyNeedsBlockAlignedShift)
{
    CBlockVMTC src(96, 96), dst(96, 96);
    src.setPixel(33, 33, 0xFF123456);
    EXPECT_FALSE(dst.simpleCopy(src, {40, 32}, {32, 32, 32, 32}));  // would land misplaced
    EXPECT_EQ(dst.getCommitBlockCount(), 0);
    ASSERT_TRUE(dst.simpleCopy(src, {65, 1}, {33, 33, 2, 2}));  // widened to block (1, 1)
    EXPECT_EQ(dst.getColor(65, 1), 0xFF123456u);
    EXPECT_EQ(dst.getCommitBlockCount(), 1);
    // Within one image the overlap is walked so that nothing is read after it was written.
    CBlockVMTC one(128, 32);
    for (int b = 0; b < 3; ++b) one.setPixel(b * 32, 0, 0xFF000000u + uint32_t(b));
    ASSERT_TRUE(one.simpleCopy(one, {32, 0}, {0, 0, 96, 32}));
    for (int b = 1; b < 4; ++b) EXPECT_EQ(one.getColor(b * 32, 0), 0xFF000000u + uint32_t(b - 1));
}

TEST(BlockImage, ValidateBlockSpansCommittedBlocks)
{
    CBlockVMTC img(200, 200);
    sRect r = img.getValidateBlock();
    EXPECT_LT(r.x1, r.x0);
    img.setPixel(40, 100, 0xFF000000);
    img.setPixel(150, 10, 0xFF000000);
    r = img.getValidateBlock();
    EXPECT_EQ(r, (sRect{1, 0, 5, 4}));
}

// A block that cannot be committed is never written, its operation fails, and one call raises
// one warning however many blocks it lost.
class CommitFailure : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWarningLog();
        SetWarningBox([this](std::string_view) { ++shown; });
    }
    void TearDown() override
    {
        SetBlockAllocLimitForTest(-1);
        SetWarningBox({});
        ResetWarningLog();
    }
    int shown = 0;
};

TEST_F(CommitFailure, WritersReportLostPixelsOnce)
{
    CBlockVMTC img(200, 200);
    SetBlockAllocLimitForTest(1);
    // 16 whole blocks fold, 9 partial ones need memory and only the first gets it.
    EXPECT_FALSE(img.setAlpha({10, 10, 150, 150}, 255));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(img.getCommitBlockCount(), 1);
    EXPECT_EQ(img.getColor(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(img.getColor(100, 100), 0xFFFFFFFFu);  // folded
    EXPECT_EQ(img.getColor(20, 100), 0x00FFFFFFu);   // lost, and still reads as before

    EXPECT_FALSE(img.setPixel(20, 100, 0xFF000000));
    EXPECT_EQ(img.seekPixelNC(20, 100), nullptr);
    EXPECT_FALSE(img.seekBlock(20, 100, true).commit);
    EXPECT_EQ(shown, 4);  // three separate calls

    CBlockVCH mask(200, 200);
    EXPECT_FALSE(mask.fillArea(sBox{10, 10, 100, 100}, 255));
    EXPECT_EQ(mask.getColor(50, 50), 0u);
    EXPECT_EQ(shown, 5);

    SetBlockAllocLimitForTest(-1);
    EXPECT_TRUE(img.setPixel(100, 100, 0xFF000000));
}

TEST_F(CommitFailure, CopyStopsAtFirstLostBlock)
{
    CBlockVMTC src(64, 64), dst(64, 64);
    for (int b = 0; b < 4; ++b) src.setPixel((b % 2) * 32, (b / 2) * 32, 0xFF000000);
    SetBlockAllocLimitForTest(0);
    EXPECT_FALSE(dst.simpleCopy(src));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dst.getCommitBlockCount(), 0);
}

// The sanitizer's allocator does not report through mallinfo2; the heap figures are checked in
// the plain build only.
constexpr bool kHeapMeasurable = !kAddressSanitizer;

// Small allocations and the large ones the allocator maps separately, and the blocks of the
// block pool.
size_t HeapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd + block_memory::BytesInUse();
}

TEST(BlockImageMemory, HugeCanvasCostsAlmostNothingUntilPainted)
{
    const size_t before = HeapInUse();
    {
        CBlockVMTC layer(10000, 10000);
        CBlockVCH mask(10000, 10000);
        ASSERT_TRUE(layer.isEnable());
        ASSERT_TRUE(mask.isEnable());
        if (kHeapMeasurable) {
            EXPECT_LT(HeapInUse() - before, size_t(1) << 20);
        }

        // Whole-canvas fills, clears and inversions fold.
        layer.fillImageAll(0x336699);
        layer.setAlphaAll(255);
        mask.fillArea(sBox{0, 0, 10000, 10000}, 255);
        mask.FilterXor(0xFF);
        EXPECT_EQ(layer.getCommitBlockCount() + mask.getCommitBlockCount(), 0);

        const size_t empty = HeapInUse();
        layer.setPixel(5000, 5000, 0xFF000000);
        const size_t painted = HeapInUse() - empty;
        if (kHeapMeasurable) {
            EXPECT_GE(painted, size_t(4096));
            EXPECT_LT(painted, size_t(4096 + 256));
        }

        // Reading all of it never commits.
        std::vector<uint8_t> row(10000);
        for (int y = 0; y < 10000; y += 97) layer.getLine(0, y, 3, row.data(), 10000);
        sRect r;
        EXPECT_TRUE(layer.findRect(&r));
        EXPECT_EQ(layer.getCommitBlockCount(), 1);
    }
    if (kHeapMeasurable) {
        EXPECT_LT(int64_t(HeapInUse()) - int64_t(before), int64_t(64) << 10);
    }
}

}  // namespace

namespace {

TEST(BlockImage, AbsurdAreasAreClippedNotTrusted)
{
    CBlockVMTC img(100, 100);
    const sBox boxes[] = {{INT32_MAX - 5, 0, 100, 10}, {-5, -5, INT32_MAX, INT32_MAX}, {INT32_MIN, 0, 10, 10}};
    EXPECT_FALSE(img.fillImage(boxes[0], 0));
    EXPECT_TRUE(img.setAlpha(boxes[1], 255));
    EXPECT_EQ(img.getColor(99, 99), 0xFFFFFFFFu);
    EXPECT_FALSE(img.effectXor(boxes[2], 1));
    EXPECT_EQ(img.getCommitBlockCount(), 0);
    CBlockVCH m(100, 100);
    EXPECT_TRUE(m.fillOutside(sRect{INT32_MIN, INT32_MIN, INT32_MAX, 50}, 9));
    EXPECT_EQ(m.getColor(5, 60), 9u);
    EXPECT_EQ(m.getColor(5, 40), 0u);
    EXPECT_EQ(img.copyLine(INT32_MAX, 0, 0, nullptr, 5), 0);
    EXPECT_FALSE(img.simpleCopy(img, {INT32_MAX - 31, 0}, {0, 0, 64, 64}));
}

}  // namespace

namespace {

// The callback forms hand each cell with the position it lands on.
TEST(BlockImage, EffectCallbacksSeeCellsAndPositions)
{
    static std::vector<std::pair<sPos, sBox>> seen;
    seen.clear();
    CBlockVMTC tiled(70, 40);
    TMTC flat(50, 50);
    sPos dpos{-3, 4};
    sBox box{30, 0, 40, 40};
    EXPECT_TRUE(tiled.effectAreaTo(&flat, &dpos, &box, 0, 0,
                                   [](CDibCore*, CBlockImage*, const sPos* p, const sBox* b, uint32_t, uint32_t) {
                                       seen.push_back({*p, *b});
                                       return true;
                                   }));
    // Clipped to x 33..69 of the source (dpos.x -3 cuts 3 columns) and y 0..39 (46 rows fit).
    const std::vector<std::pair<sPos, sBox>> want = {
        {{0, 4}, {33, 0, 31, 32}}, {{31, 4}, {64, 0, 6, 32}}, {{0, 36}, {33, 32, 31, 8}}, {{31, 36}, {64, 32, 6, 8}}};
    EXPECT_EQ(seen, want);

    seen.clear();
    CBlockVMTC other(70, 40);
    sPos d2{40, 0};
    sBox b2{0, 0, 30, 10};
    EXPECT_TRUE(tiled.effectArea(&other, &d2, &b2, 0, 0,
                                 [](CBlockImage*, CBlockImage*, const sPos* p, const sBox* b, uint32_t, uint32_t) {
                                     seen.push_back({*p, *b});
                                     return true;
                                 }));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, (sPos{40, 0}));
    EXPECT_EQ(seen[0].second, (sBox{0, 0, 24, 10}));
    EXPECT_EQ(seen[1].first, (sPos{64, 0}));
    EXPECT_EQ(seen[1].second, (sBox{24, 0, 6, 10}));
}

}  // namespace
