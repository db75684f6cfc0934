/*
 * Exercises the 8-bit mask image CBlockVCH, whose 64-pixel blocks hold either committed memory or
 * a single solid value. The tests check two things side by side: the pixel values an operation
 * leaves, and how many blocks it had to commit to get there. Masks are filled, searched, grown and
 * shrunk, combined, exchanged with flat channels and layers, and reduced in size. Within a test
 * the steps build on each other, so the expected counts and values depend on the order of the
 * calls.
 */
#include "image/block_vch.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/block_vmtc.h"

namespace {

TEST(BlockVCH, FillsFoldOverWholeBlocks)
{
    // At 100x100 the right and bottom blocks are cut to 36 pixels, and a fill covering just that
    // visible part still counts as whole, so nothing is committed.
    CBlockVCH m(100, 100);
    EXPECT_TRUE(m.fillArea(sBox{0, 0, 100, 100}, 255));
    EXPECT_EQ(m.getCommitBlockCount(), 0);
    EXPECT_EQ(m.getColor(99, 99), 255u);
    EXPECT_TRUE(m.FilterXor(0xFF));
    EXPECT_EQ(m.getCommitBlockCount(), 0);
    EXPECT_EQ(m.getColor(0, 0), 0u);

    // A partial fill with a new value cannot be expressed as one solid value, so this block needs
    // memory.
    EXPECT_TRUE(m.fillArea(sBox{10, 10, 5, 5}, 255));
    EXPECT_EQ(m.getCommitBlockCount(), 1);
    EXPECT_TRUE(m.fillArea(sBox{0, 0, 64, 64}, 0));  // a committed block is written, not folded
    EXPECT_EQ(m.getCommitBlockCount(), 1);
    // The block now holds only zeros, so shrinkMemory can turn it back into a solid block; it
    // returns the number released.
    EXPECT_EQ(m.shrinkMemory(), 1);
    EXPECT_EQ(m.getCommitBlockCount(), 0);

    // The pointer form writes the clipped rectangle back to the caller: x -5 becomes 0 and y 200
    // becomes 100.
    sRect r{-5, 90, 20, 200};
    EXPECT_TRUE(m.fillArea(&r, 7));
    EXPECT_EQ(r, (sRect{0, 90, 20, 100}));
    EXPECT_TRUE(m.fillOutside(sRect{10, 10, 90, 90}, 3));
    EXPECT_EQ(m.getColor(5, 50), 3u);
    EXPECT_EQ(m.getColor(50, 50), 0u);
    EXPECT_EQ(m.getColor(95, 95), 3u);
    // Nothing lies outside a rectangle equal to the image, which is reported as false.
    EXPECT_FALSE(m.fillOutside(sRect{0, 0, 100, 100}, 3));
}

TEST(BlockVCH, FindRectIgnoresZeroBlocks)
{
    CBlockVCH m(200, 130);
    sRect r;
    EXPECT_FALSE(m.findRect(&r));
    m.setPixel(70, 3, 5);
    m.setPixel(70, 3, 0);  // committed, all zero
    // findBlockRect goes by committed blocks, findRect by pixel values, so a block of zeros
    // satisfies only the first.
    EXPECT_TRUE(m.findBlockRect(&r));
    EXPECT_FALSE(m.findRect(&r));
    m.setPixel(63, 64, 1);
    m.setPixel(130, 100, 1);
    EXPECT_TRUE(m.findRect(&r));
    // Right and bottom are exclusive: the last set pixel (130, 100) gives 131 and 101.
    EXPECT_EQ(r, (sRect{63, 64, 131, 101}));
    // Counted in blocks: the pixels lie in columns 0 and 2 of row 1, and the zeroed block at (1,
    // 0) still brings in row 0.
    EXPECT_EQ(m.getValidateBlock(), (sRect{0, 0, 3, 2}));
}

// Reference dilation/erosion over the whole image, reads clamped to the edge.
std::vector<uint8_t> Morph(const CBlockVCH& src, bool dilate)
{
    const int w = src.Width(), h = src.Height();
    std::vector<uint8_t> out(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Starts from the neutral value of max or min, so the first neighbour read always
            // replaces or equals it.
            uint32_t v = dilate ? 0 : 255;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) {
                    const uint32_t s = src.PixelGet(x + i, y + j);
                    v = dilate ? std::max(v, s) : std::min(v, s);
                }
            out[size_t(y * w + x)] = uint8_t(v);
        }
    return out;
}

TEST(BlockVCH, DilationReachesIntoEmptyNeighbourBlocks)
{
    // A selection touching the right and bottom edge of its block grows its full ring.
    CBlockVCH src(130, 130);
    // The square covers 40 to 63 on both axes, so its grown ring at 64 falls into blocks that src
    // never committed.
    src.fillArea(sBox{40, 40, 24, 24}, 255);
    src.setPixel(0, 0, 200);
    const std::vector<uint8_t> want = Morph(src, true);
    using Fn = bool (CBlockVCH::*)(const CBlockVCH&);
    for (Fn fn : {Fn(&CBlockVCH::makeInflate), Fn(&CBlockVCH::makeInflateFast)}) {
        CBlockVCH dst(130, 130);
        ASSERT_TRUE((dst.*fn)(src));
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 130; ++x) ASSERT_EQ(dst.getColor(x, y), want[size_t(y * 130 + x)]) << x << "," << y;
    }
    // The older form stays inside src's blocks (kept for recordings made with it).
    CBlockVCH old(130, 130);
    ASSERT_TRUE(old.makeInflateFast_Old(src));
    // Pixel 64 belongs to the uncommitted neighbour, so this form leaves it 0 where the others
    // give 255.
    EXPECT_EQ(old.getColor(64, 50), 0u);
    EXPECT_EQ(old.getColor(63, 50), 255u);
    EXPECT_EQ(old.getColor(1, 1), 200u);
}

TEST(BlockVCH, FastFormsEqualPlainFormsOnRandomMasks)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 4; ++round) {
        CBlockVCH src(97, 70);
        for (int i = 0; i < 300; ++i) src.setPixel(int(rng() % 97), int(rng() % 70), rng() & 0xFF);
        src.fillArea(sBox{64, 0, 33, 64}, 255);  // a whole solid edge block
        for (bool dilate : {true, false}) {
            CBlockVCH a(97, 70), b(97, 70);
            // Both targets start with 9 everywhere, so a pixel that only one form fails to
            // overwrite shows up as a difference.
            a.fillArea(sBox{0, 0, 97, 70}, 9);
            b.fillArea(sBox{0, 0, 97, 70}, 9);
            ASSERT_TRUE(dilate ? a.makeInflate(src) : a.makeDeflate(src));
            ASSERT_TRUE(dilate ? b.makeInflateFast(src) : b.makeDeflateFast(src));
            for (int y = 0; y < 70; ++y)
                for (int x = 0; x < 97; ++x) ASSERT_EQ(a.getColor(x, y), b.getColor(x, y)) << x << "," << y;
        }
    }
    CBlockVCH empty(10, 10), dst(10, 10);
    EXPECT_FALSE(dst.makeInflateFast(empty));
}

TEST(BlockVCH, CopyAreaCombinesAndFolds)
{
    CBlockVCH src(128, 64), dst(128, 64);
    src.fillArea(sBox{0, 0, 64, 64}, 200);  // solid
    src.setPixel(70, 5, 9);                 // committed block
    dst.fillArea(sBox{0, 0, 128, 64}, 100);
    EXPECT_TRUE(dst.copyArea(src, {0, 0}, {0, 0, 128, 64}, MixMax1));
    EXPECT_EQ(dst.getCommitBlockCount(), 1);  // solid onto solid folded
    EXPECT_EQ(dst.getColor(10, 10), 200u);
    EXPECT_EQ(dst.getColor(70, 5), 100u);  // max(100, 9)
    // Without a mix function the source replaces the target: (73, 5) takes 9 from (70, 5) although
    // it held 100. Column 1 lies left of the shifted copy and keeps its 200.
    EXPECT_TRUE(dst.copyArea(src, 3, 0));  // shifted: the solid cells land on parts of blocks
    EXPECT_EQ(dst.getColor(66, 0), 200u);
    EXPECT_EQ(dst.getColor(73, 5), 9u);
    EXPECT_EQ(dst.getColor(1, 1), 200u);

    CBlockVCH empty1(64, 64), empty2(64, 64);
    EXPECT_TRUE(empty2.copyArea(empty1, 0, 0));
    EXPECT_EQ(empty2.getCommitBlockCount(), 0);
}

TEST(BlockVCH, ChannelCopiesRoundTrip)
{
    TChannel ch(70, 66);
    for (int y = 0; y < 66; ++y)
        for (int x = 0; x < 70; ++x) *ch.seek(x, y) = uint8_t(x * 3 + y);
    CBlockVCH m(140, 140);
    // Target position first, then the source box: (72, 71) reads source (69, 65), and 207 + 65 =
    // 272 wraps to 16 in a byte.
    EXPECT_TRUE(m.copy(ch, {5, 7}, {2, 1, 68, 65}));
    EXPECT_EQ(m.getColor(5, 7), uint32_t(2 * 3 + 1));
    EXPECT_EQ(m.getColor(72, 71), uint32_t(69 * 3 + 65) & 0xFF);

    TChannel back(140, 140);
    back.PixelFill(77);
    // The 77 background tells a skipped block from one written as 0. The fast flag skips solid
    // zero blocks, but zeros inside committed blocks are still copied.
    EXPECT_TRUE(m.copyTo(back, 0, 0, true));
    EXPECT_EQ(*back.seek(5, 7), 7);
    EXPECT_EQ(*back.seek(0, 0), 0);      // committed block copied
    EXPECT_EQ(*back.seek(130, 130), 77);   // solid 0, skipped when fast
    EXPECT_TRUE(m.copyTo(back, 0, 0, false));
    EXPECT_EQ(*back.seek(130, 130), 0);
    EXPECT_FALSE(m.copyTo(back, 140, 0, false));

    // The view of a block addresses its memory top-down.
    TVChannel v = m.view(0);
    ASSERT_TRUE(v.isEnable());
    EXPECT_EQ(v.getSkipLineSize(), 64);
    EXPECT_EQ(*v.seek(5, 7), 7);
    EXPECT_FALSE(m.view(8).isEnable());  // a solid block has no memory
}

TEST(BlockVCH, MaskFromLayerNeverCommitsTheLayer)
{
    CBlockVMTC layer(70, 70);
    layer.setPixel(1, 1, 0x80FFFFFF);
    layer.setPixel(2, 1, 0xFF000000);
    layer.setAlpha({32, 32, 32, 32}, 0xFF);  // solid white opaque block
    CBlockVCH m(70, 70);
    ASSERT_TRUE(m.makeFromValue(layer, false));
    // White at alpha 128 gives 128 and opaque black gives 0; with the flag set, brightness is
    // inverted, so the two become 0 and 255.
    EXPECT_EQ(m.getColor(1, 1), 128u);
    EXPECT_EQ(m.getColor(40, 40), 255u);
    EXPECT_EQ(m.getColor(2, 1), 0u);
    ASSERT_TRUE(m.makeFromValue(layer, true));
    EXPECT_EQ(m.getColor(1, 1), 0u);
    EXPECT_EQ(m.getColor(2, 1), 255u);
    ASSERT_TRUE(m.makeFromMask(layer));
    EXPECT_EQ(m.getColor(1, 1), 0x80u);
    EXPECT_EQ(layer.getCommitBlockCount(), 1);
    EXPECT_EQ(m.getCommitBlockCount(), 1);  // the solid layer block gave a solid mask block
}

TEST(BlockVCH, ReductionsOfMasks)
{
    uint8_t s[4 * 4] = {0, 0, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 4, 0, 0};
    uint8_t d[2 * 2] = {};
    SBlockPack sp, dp;
    sp.size = {4, 4};
    sp.vAddr = s;
    dp.size = {2, 2};
    dp.vAddr = d;
    // Each target byte is the OR of a 2x2 group, so no set bit is lost: the lower left group holds
    // 2 and 4 and gives 6.
    ReduceBlockOr8(&dp, &sp);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 1);
    EXPECT_EQ(d[2], 6);
    EXPECT_EQ(d[3], 0);

    CBlockVCH src(64, 64), dst(16, 16);
    // Every column holds its own x, so a 4x4 average covers 4m to 4m+3, and the mean 4m + 1.5 is
    // cut to 4m + 1.
    for (int x = 0; x < 64; ++x) src.fillArea(sBox{x, 0, 1, 64}, uint32_t(x));
    src.FilterSmallenHQ(dst);
    for (int m = 0; m < 16; ++m) EXPECT_EQ(dst.getColor(m, 3), uint32_t(4 * m + 1));
}

}  // namespace

namespace {

TEST(BlockVCH, MaskFromFlatImageClearsAndPlaces)
{
    TMTC tc(10, 10);
    tc.PixelFill(0x80FFFFFF);
    CBlockVCH m(100, 100);
    m.fillArea(sBox{0, 0, 100, 100}, 9);
    // Only columns 95 to 99 and rows 0 to 4 of the image land on the mask. The old 9s elsewhere
    // are cleared to solid 0, leaving one committed block.
    ASSERT_TRUE(m.makeFromValue(tc, {95, -5}, false));
    EXPECT_EQ(m.getColor(96, 2), 128u);
    EXPECT_EQ(m.getColor(50, 50), 0u);
    EXPECT_EQ(m.getCommitBlockCount(), 1);
    EXPECT_FALSE(m.makeFromMask(tc, {100, 0}));
    EXPECT_EQ(m.getColor(96, 2), 128u);  // nothing cleared when tc misses
    ASSERT_TRUE(m.makeFromMask(tc, {0, 0}));
    EXPECT_EQ(m.getColor(9, 9), 0x80u);
    EXPECT_EQ(m.getColor(96, 2), 0u);

    TMTC grey(4, 4);
    grey.PixelFill(0xFFFFFFFF);
    m.FilterSmallenPart(grey, 0, 0, 4, 4, 0, 0, 100, 100);
    // Each destination pixel averages 26 x 26 values from its 25-pixel step: 100 of them are 128.
    EXPECT_EQ(grey.getColor(0, 0), uint32_t(100 * 128 / 676) * 0x010101u);
    EXPECT_EQ(grey.getColor(1, 0), 0u);
}

}  // namespace
