#include "image/block_vmtc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "image/scale_helpers.h"
#include "platform/simd_paths.h"

namespace {

// A flat image with the same operations written the plain way: the reference the tiled image
// must match pixel for pixel.
struct Flat {
    int w, h;
    std::vector<uint32_t> px;
    Flat(int w_, int h_, uint32_t v) : w(w_), h(h_), px(size_t(w_ * h_), v) {}
    uint32_t& at(int x, int y) { return px[size_t(y * w + x)]; }
    template <class Fn>
    void box(sBox b, Fn fn)
    {
        for (int y = std::max(b.y, 0); y < std::min(b.y + b.h, h); ++y)
            for (int x = std::max(b.x, 0); x < std::min(b.x + b.w, w); ++x) at(x, y) = fn(at(x, y));
    }
};

void ExpectSame(const CBlockVMTC& img, Flat& ref, const char* what)
{
    std::vector<uint32_t> row(size_t(ref.w));
    for (int y = 0; y < ref.h; ++y) {
        ASSERT_EQ(img.readRow(0, y, row.data(), ref.w), ref.w);
        for (int x = 0; x < ref.w; ++x) {
            ASSERT_EQ(row[size_t(x)], ref.at(x, y)) << what << " at " << x << "," << y;
            ASSERT_EQ(img.getColor(x, y), ref.at(x, y)) << what << " at " << x << "," << y;
        }
    }
}

TEST(BlockVMTC, NewImageReadsInitialColourAndHasNoContent)
{
    CBlockVMTC img(64, 64);
    EXPECT_EQ(img.getColor(10, 10), 0x00FFFFFFu);
    EXPECT_EQ(img.getColor(64, 0), 0u);  // off the grid
    EXPECT_EQ(img.getColor2(-1, 5), 0x00FFFFFFu);
    EXPECT_EQ(img.PixelGet(-5, 100), 0x00FFFFFFu);
    sRect r{1, 2, 3, 4};
    EXPECT_FALSE(img.findBlockRect(&r));
    EXPECT_FALSE(img.findRect(&r));
    EXPECT_EQ(r, (sRect{1, 2, 3, 4}));
}

TEST(BlockVMTC, WholeBlockWritesFoldPartialOnesCommit)
{
    CBlockVMTC img(65, 65);  // 3 x 3 blocks, the last row and column one pixel wide
    EXPECT_TRUE(img.fillImageAll(0x102030));
    EXPECT_EQ(img.getCommitBlockCount(), 0);
    EXPECT_EQ(img.getColor(64, 64), 0x00102030u);
    EXPECT_TRUE(img.setAlpha({64, 0, 1, 65}, 200));  // the right column of edge blocks, whole
    EXPECT_EQ(img.getCommitBlockCount(), 0);
    EXPECT_TRUE(img.setAlpha({5, 5, 1, 1}, 255));
    EXPECT_EQ(img.getCommitBlockCount(), 1);
    EXPECT_EQ(img.getColor(5, 5), 0xFF102030u);
    EXPECT_EQ(img.getColor(6, 5), 0x00102030u);
    EXPECT_FALSE(img.setAlpha({65, 0, 5, 5}, 1));  // misses the image
    // Writing a solid block's own value keeps it solid.
    EXPECT_TRUE(img.setPixel(40, 40, 0x00102030));
    EXPECT_EQ(img.getCommitBlockCount(), 1);
}

TEST(BlockVMTC, RandomAreaOperationsMatchFlatReference)
{
    std::mt19937 rng(7);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int unit : {32, 16}) {
        CBlockVMTC img(65, 65, unit);
        Flat ref(65, 65, 0x00FFFFFF);
        for (int step = 0; step < 300; ++step) {
            sBox b{rnd(-10, 70), rnd(-10, 70), rnd(0, 70), rnd(0, 70)};
            if (rnd(0, 3) == 0) b = {rnd(0, 2) * unit, rnd(0, 2) * unit, unit, unit};  // whole block
            const uint32_t v = uint32_t(rng());
            switch (rnd(0, 6)) {
            case 0:
                img.maskImage(b, v, ~v);
                ref.box(b, [&](uint32_t p) { return (p & ~v) | (~v & v); });
                break;
            case 1:
                img.fillImage(b, v);
                ref.box(b, [&](uint32_t p) { return (p & 0xFF000000) | (v & 0xFFFFFF); });
                break;
            case 2:
                img.setAlpha(b, v & 0xFF);
                ref.box(b, [&](uint32_t p) { return (p & 0xFFFFFF) | (v << 24); });
                break;
            case 3:
                img.effectXor(b, v);
                ref.box(b, [&](uint32_t p) { return p ^ v; });
                break;
            case 4: {
                const int x = rnd(0, 64), y = rnd(0, 64);
                img.setPixel(x, y, v);
                ref.at(x, y) = v;
                break;
            }
            case 5:
                img.shrinkMemory(false);
                break;
            case 6:
                if (rnd(0, 20) == 0) {
                    img.PixelFill(v);
                    ref.box({0, 0, 65, 65}, [&](uint32_t) { return v; });
                }
                break;
            }
            ExpectSame(img, ref, "op");
            if (HasFatalFailure()) return;
        }
    }
}

TEST(BlockVMTC, ShrinkMemoryFoldsUniformBlocks)
{
    CBlockVMTC img(64, 32);
    img.setPixel(0, 0, 0xFF000000);
    img.fillImage({0, 0, 32, 32}, 0x00FF00);  // whole committed block: pixels, not the value
    img.setAlpha({0, 0, 32, 32}, 0x80);
    EXPECT_EQ(img.getCommitBlockCount(), 1);
    img.setPixel(40, 3, 0x00000001);  // transparent, but not uniform
    img.setPixel(41, 3, 0x00000002);
    EXPECT_EQ(img.shrinkMemory(false), 1);
    EXPECT_EQ(img.getColor(5, 5), 0x8000FF00u);
    EXPECT_EQ(img.getCommitBlockCount(), 1);
    EXPECT_EQ(img.getColor(41, 3), 0x00000002u);
    EXPECT_EQ(img.shrinkMemory(true), 1);
    EXPECT_EQ(img.getColor(41, 3), 0x00FFFFFFu);
    EXPECT_EQ(img.getCommitBlockCount(), 0);

    // The rectangle form visits only the blocks it touches.
    img.setPixel(1, 1, 0x8000FF00 ^ 1);
    img.setPixel(1, 1, 0x8000FF00);
    img.setPixel(33, 1, 0x00FFFFFF ^ 1);
    img.setPixel(33, 1, 0x00FFFFFF);
    const sRect right{40, 0, 41, 1};
    EXPECT_EQ(img.shrinkMemory(&right, false), 1);
    EXPECT_TRUE(img.isCommitted(0));
}

TEST(BlockVMTC, BoundingRectangles)
{
    CBlockVMTC img(100, 100);
    img.setPixel(40, 3, 0x00000000);  // committed, transparent
    sRect r;
    EXPECT_TRUE(img.findBlockRect(&r));
    EXPECT_EQ(r, (sRect{32, 0, 64, 32}));
    EXPECT_FALSE(img.findVisibleRect(&r));
    EXPECT_FALSE(img.findRect(&r));

    img.setPixel(33, 40, 0x01000000);
    img.setPixel(70, 31, 0xFF000000);
    img.setAlpha({96, 96, 4, 4}, 9);  // a whole edge block, folded
    EXPECT_TRUE(img.findVisibleRect(&r));
    EXPECT_EQ(r, (sRect{32, 0, 128, 128}));
    EXPECT_TRUE(img.findRect(&r));
    EXPECT_EQ(r, (sRect{33, 31, 100, 100}));
    const sRect search{0, 0, 64, 64};
    EXPECT_TRUE(img.findRect(&search, &r));
    EXPECT_EQ(r, (sRect{33, 40, 34, 41}));
    const sRect none{0, 0, 30, 30};
    EXPECT_FALSE(img.findRect(&none, &r));
    EXPECT_FALSE(img.findRect(nullptr, &r));
    EXPECT_EQ(img.getCommitBlockCount(), 3);  // searching committed nothing
}

TEST(BlockVMTC, RowAccess)
{
    CBlockVMTC img(40, 3);
    std::vector<uint8_t> in(50), out(50, 0);
    for (int i = 0; i < 50; ++i) in[size_t(i)] = uint8_t(i * 5);
    EXPECT_EQ(img.copyLine(30, 1, 2, in.data(), 50), 10);  // cut at the right edge
    EXPECT_EQ(img.getColor(31, 1), 0x0005FFFFu);
    EXPECT_EQ(img.getLine(28, 1, 2, out.data(), 5), 5);
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[3], 5);
    for (int bad : {-1, 4}) {
        EXPECT_EQ(img.copyLine(0, 0, bad, in.data(), 5), 0);
        EXPECT_EQ(img.getLine(0, 0, bad, out.data(), 5), 0);
    }
    EXPECT_EQ(img.copyLine(0, 3, 0, in.data(), 5), 0);
    EXPECT_EQ(img.getLine(-1, 0, 0, out.data(), 5), 0);

    const int committed = img.getCommitBlockCount();
    EXPECT_EQ(img.getLine(0, 2, 3, out.data(), 40), 40);  // reading never commits
    EXPECT_EQ(img.getCommitBlockCount(), committed);

    const uint8_t bits = 0xA5;
    img.setAlpha({0, 0, 40, 3}, 0x40);
    EXPECT_EQ(img.copyLine1(3, 0, &bits, 1), 1);  // x rounded down to 0
    const uint32_t k = 0x40000000, w = 0x40FFFFFF;
    const uint32_t want[8] = {k, w, k, w, w, k, w, k};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(img.getColor(x, 0), want[x]) << x;
    const uint8_t many[9] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(img.copyLine1(32, 2, many, 9), 1);  // 40 pixels hold 5 bytes; from byte 4 one is left
    EXPECT_EQ(img.getColor(39, 2), k);
}

TEST(BlockVMTC, FlipsAndRotationsMatchReference)
{
    auto paint = [](CBlockVMTC& img, Flat& ref) {
        std::mt19937 rng(3);
        for (int i = 0; i < 200; ++i) {
            const int x = int(rng() % uint32_t(ref.w)), y = int(rng() % uint32_t(ref.h));
            const uint32_t v = rng();
            img.setPixel(x, y, v);
            ref.at(x, y) = v;
        }
        img.fillImage({32, 32, 32, 32}, 0x123456);  // a solid block inside
        ref.box({32, 32, 32, 32}, [](uint32_t p) { return (p & 0xFF000000) | 0x123456; });
    };
    const sBox box{3, 5, 60, 55};
    struct Op {
        const char* name;
        bool (CBlockVMTC::*fn)(const sBox&);
        int kind;
    } ops[] = {{"flipLR", &CBlockVMTC::flipLR, 0}, {"flipTB", &CBlockVMTC::flipTB, 1}, {"rot180", &CBlockVMTC::rot180, 2}};
    for (const Op& op : ops) {
        CBlockVMTC img(65, 65);
        Flat ref(65, 65, 0x00FFFFFF);
        paint(img, ref);
        Flat before = ref;
        for (int y = 0; y < box.h; ++y)
            for (int x = 0; x < box.w; ++x) {
                const int sx = op.kind == 1 ? x : box.w - 1 - x, sy = op.kind == 0 ? y : box.h - 1 - y;
                ref.at(box.x + x, box.y + y) = before.at(box.x + sx, box.y + sy);
            }
        EXPECT_TRUE((img.*op.fn)(box));
        ExpectSame(img, ref, op.name);
    }

    // Sources of one block and of several, placed partly outside the destination: what falls
    // outside is dropped, nothing piles on the edge, and a destination block of one colour takes
    // whatever lands on it.
    struct Turn {
        sSize src, dst;
        sPos ofs;
    } turns[] = {{{33, 20}, {30, 40}, {-3, 5}}, {{70, 45}, {60, 100}, {-3, 5}}, {{70, 45}, {80, 90}, {7, -9}}};
    for (const Turn& t : turns)
        for (bool right : {true, false}) {
            CBlockVMTC src(t.src.x, t.src.y);
            Flat sref(t.src.x, t.src.y, 0x00FFFFFF);
            paint(src, sref);
            CBlockVMTC dst(t.dst.x, t.dst.y);
            Flat dref(t.dst.x, t.dst.y, 0x00FFFFFF);
            dst.fillImage({0, 32, 32, 32}, 0x00ABCDEF);
            dref.box({0, 32, 32, 32}, [](uint32_t) { return 0x00ABCDEFu; });
            for (int y = 0; y < t.src.x; ++y)
                for (int x = 0; x < t.src.y; ++x) {
                    const int dx = x + t.ofs.x, dy = y + t.ofs.y;
                    if (dx < 0 || dy < 0 || dx >= t.dst.x || dy >= t.dst.y) continue;
                    dref.at(dx, dy) = right ? sref.at(y, t.src.y - 1 - x) : sref.at(t.src.x - 1 - y, x);
                }
            EXPECT_TRUE(src.rot90(t.ofs, dst, right));
            ExpectSame(dst, dref, right ? "right" : "left");
        }
    // One colour onto blocks of another: every block takes the new colour.
    CBlockVMTC plain(64, 40), onto(40, 64);
    plain.fillImageAll(0x00112233);
    onto.fillImageAll(0x00ABCDEF);
    Flat want(40, 64, 0x00112233);
    EXPECT_TRUE(plain.rot90({0, 0}, onto, true));
    ExpectSame(onto, want, "one colour");
}

TEST(BlockVMTC, SmallenHQSamplesQuarterSteps)
{
    CBlockVMTC src(64, 64), dst(16, 16);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) src.setPixel(x, y, uint32_t(x) | uint32_t(y) << 8 | 0xFF000000);
    src.FilterSmallenHQ(dst);
    // Destination m samples x = 4m + j (j = 0..3): the mean is 4m + 1 (6 / 4 truncated).
    for (int m = 0; m < 16; ++m) EXPECT_EQ(dst.getColor(m, 2), uint32_t(4 * m + 1) | uint32_t(9) << 8 | 0xFF000000);
    CBlockVMTC flat(64, 64), small(16, 16);
    flat.fillImageAll(0x00FF00);
    flat.FilterSmallenHQ(small);
    EXPECT_EQ(small.getCommitBlockCount(), 0);
    EXPECT_EQ(small.getColor(3, 3), 0x0000FF00u);
}

}  // namespace

namespace {

TEST(BlockVMTC, HalfSizeBlockReductionRoundsAlphaUp)
{
    // 4 x 4 source, 2 x 2 destination; the pixel (1, 1) keeps its colour where all alphas are 0.
    uint32_t s[16] = {0xFF0000FF, 0x00FF0000, 0x10203040, 0x10203040,  //
                      0x00000000, 0x00000000, 0x10203040, 0x10203040,  //
                      0x02000000, 0x01000000, 0x00112233, 0x00445566,  //
                      0x00000000, 0x00000000, 0x00778899, 0x00AABBCC};
    uint32_t d[4] = {0, 0, 0, 0xDEADBEEF};
    SBlockPack sp, dp;
    sp.size = {4, 4};
    sp.vAddr = reinterpret_cast<uint8_t*>(s);
    dp.size = {2, 2};
    dp.vAddr = reinterpret_cast<uint8_t*>(d);
    ReduceBlockAlpha2x2(&dp, &sp);
    EXPECT_EQ(d[0], 0x400000FFu);  // (255 + 3) >> 2 = 64, the colour of the one visible pixel
    EXPECT_EQ(d[1], 0x10203040u);
    EXPECT_EQ(d[2], 0x01000000u);  // (3 + 3) >> 2 = 1, colour 0
    EXPECT_EQ(d[3], 0x00ADBEEFu);  // no alpha: colour bytes kept, alpha 0
}

// The block reduction against the plain row reduction with divisions, on blocks of opaque,
// empty and mixed groups of pixels, into memory that held pixels and into new memory of a block
// that read as one value; the level blocks, and shapes whose quarters pair across rows, end
// unpaired or do not exist, with source rows longer than needed.
TEST(BlockVMTC, BlockMemoryReductionEqualsThePlainReduction)
{
    std::mt19937 rng(17);
    auto pixel = [&](int kind) -> uint32_t {
        const uint32_t c = rng() & 0x00FFFFFFu;
        if (kind == 0) return c | 0xFF000000u;
        if (kind == 1) return c;
        return c | (uint32_t(rng() % 4 == 0 ? 255 : rng() % 256) << 24);
    };
    struct SShape {
        int32_t width, rows, stride;
    };
    for (const SShape& shape : {SShape{16, 16, 32}, SShape{8, 8, 16}, SShape{4, 4, 8}, SShape{2, 2, 4}, SShape{1, 1, 2},
                                SShape{4, 3, 10}, SShape{12, 5, 24}, SShape{6, 2, 13}}) {
        const int32_t width = shape.width, rows = shape.rows, stride = shape.stride;
        for (int round = 0; round < 300; ++round) {
            // Each group of 2 x 8 source pixels is of one kind, mostly; now and then one odd pixel.
            std::vector<uint32_t> src(size_t(stride) * size_t(2 * rows));
            for (int32_t y = 0; y < 2 * rows; y += 2)
                for (int32_t x = 0; x < stride; x += 8) {
                    const int kind = int(rng() % 3);
                    for (int32_t yy = y; yy < y + 2; ++yy)
                        for (int32_t xx = x; xx < std::min(x + 8, stride); ++xx)
                            src[size_t(yy) * size_t(stride) + size_t(xx)] = pixel(rng() % 40 == 0 ? 2 : kind);
                }
            const auto* s = reinterpret_cast<const sBGRA*>(src.data());
            std::vector<uint32_t> held(size_t(width) * size_t(rows));
            for (uint32_t& v : held) v = rng();
            const uint32_t blank = rng();
            for (const bool fresh : {false, true}) {
                std::vector<uint32_t> want = fresh ? std::vector<uint32_t>(held.size(), blank) : held;
                for (int32_t y = 0; y < rows; ++y)
                    scale_helpers_detail::Average2x2AlphaRowReference(
                        reinterpret_cast<sBGRA*>(want.data()) + size_t(y) * size_t(width),
                        s + size_t(2 * y) * size_t(stride), s + size_t(2 * y + 1) * size_t(stride), width);
                // At both vector widths the kernel is compiled for.
                for (const bool wide : {false, true}) {
                    SetWideVectorsEnabled(wide);
                    std::vector<uint32_t> got = held;  // new memory holds anything
                    ReduceBlockMemoryAlpha2x2(reinterpret_cast<sBGRA*>(got.data()), s, width, rows, stride,
                                              fresh ? &blank : nullptr);
                    ASSERT_EQ(got, want) << width << " x " << rows << " round " << round << (fresh ? " fresh" : " held")
                                         << (wide ? " wide" : " baseline");
                }
            }
        }
    }
    ResetVectorChoices();
}

TEST(BlockVMTC, BlockViewAddressesBlockMemory)
{
    CBlockVMTC img(40, 40);
    img.setPixel(35, 3, 0xFF112233);
    TVMTC v = img.view(1);
    ASSERT_TRUE(v.isEnable());
    EXPECT_EQ(v.Width(), 32);
    EXPECT_EQ(v.getSkipLineSize(), 32);
    EXPECT_EQ(v.getColor(3, 3), 0xFF112233u);
    v.pixelAt(4, 3)->all = 0xFF445566;  // flat operations write through into the block
    EXPECT_EQ(img.getColor(36, 3), 0xFF445566u);
    EXPECT_FALSE(img.view(0).isEnable());
}

TEST(BlockVMTC, FlatRotationsAndReductions)
{
    CBlockVMTC img(33, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 33; ++x) img.setPixel(x, y, uint32_t(x | y << 8) | 0xFF000000);
    TMTC r(20, 33), l(20, 33);
    img.makeRotateRight(r);
    img.makeRotateLeft(l);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(r.getColor(x, y), img.getColor(y, 19 - x));
            ASSERT_EQ(l.getColor(x, y), img.getColor(32 - y, x));
        }

    // FilterSmallenPart: 33 x 20 onto 11 x 10, steps taken from the whole destination.
    TMTC small(11, 10);
    small.PixelFill(0);
    img.FilterSmallenPart(small, 2, 1, 3, 2, 0, 0, 33, 20);
    const int64_t stepX = 33 * 1024 / 11, stepY = 20 * 1024 / 10;
    for (int y = 1; y < 3; ++y)
        for (int x = 2; x < 5; ++x) {
            uint32_t sb = 0, sg = 0, n = 0;
            for (int j = 0; j <= 2; ++j)
                for (int i = 0; i <= 3; ++i) {
                    const uint32_t c = img.PixelGet(int((stepX * x) >> 10) + i, int((stepY * y) >> 10) + j);
                    sb += c & 0xFF;
                    sg += (c >> 8) & 0xFF;
                    ++n;
                }
            EXPECT_EQ(small.getColor(x, y), (sb / n) | (sg / n) << 8 | 0xFF000000);
        }
    EXPECT_EQ(small.getColor(0, 0), 0u);
    EXPECT_EQ(small.getColor(5, 1), 0u);
}

TEST(BlockVMTC, AlphaPlanesRoundTrip)
{
    CBlockVMTC img(70, 40);
    img.fillImageAll(0x123456);
    img.setPixel(40, 10, 0x80ABCDEF);
    SBytePlane plane;
    BytePlaneInit(plane);
    sBox box{30, 5, 60, 10};
    ASSERT_TRUE(GetAlphaPlane(plane, img, &box));
    EXPECT_EQ(box, (sBox{30, 5, 40, 10}));
    EXPECT_EQ(*BytePlanePixel(plane, 10, 5), 0x80);
    EXPECT_EQ(*BytePlanePixel(plane, 0, 0), 0);

    img.setAlphaAll(255);
    ASSERT_TRUE(SetAlphaPlane(plane, img, &box));
    EXPECT_EQ(img.getColor(40, 10), 0x80ABCDEFu);
    EXPECT_EQ(img.getColor(30, 5), 0x00123456u);
    EXPECT_EQ(img.getColor(29, 5), 0xFF123456u);

    SBytePlane whole;
    BytePlaneInit(whole);
    EXPECT_FALSE(SwapAlphaPlane(whole, img));
    ASSERT_TRUE(BytePlaneAlloc(whole, 70, 40));
    std::fill(whole.data, whole.data + 70 * 40, uint8_t(7));
    ASSERT_TRUE(SwapAlphaPlane(whole, img));
    EXPECT_EQ(img.getColor(40, 10), 0x07ABCDEFu);
    EXPECT_EQ(*BytePlanePixel(whole, 40, 10), 0x80);
    EXPECT_EQ(*BytePlanePixel(whole, 0, 0), 0xFF);
    BytePlaneFree(plane);
    BytePlaneFree(whole);
    sBox outside{70, 0, 5, 5};
    EXPECT_FALSE(GetAlphaPlane(plane, img, &outside));
}

}  // namespace

namespace {

TEST(BlockVMTC, DiagnosticDumpsReadBack)
{
    CBlockVMTC img(40, 3);
    img.fillImageAll(0x102030);
    img.setPixel(35, 1, 0x80A0B0C0);
    const auto dir = std::filesystem::temp_directory_path();
    const auto rgb = dir / "kestrova_block_dump.bmp", alpha = dir / "kestrova_block_alpha.bmp";
    ASSERT_TRUE(img.saveBmp(rgb));
    ASSERT_TRUE(img.saveBmpAlpha(alpha));
    TMTC back;
    ASSERT_TRUE(back.loadBitmap(rgb, nullptr));
    EXPECT_EQ(back.getColor(35, 1) & 0xFFFFFF, 0xA0B0C0u);
    EXPECT_EQ(back.getColor(0, 0) & 0xFFFFFF, 0x102030u);
    EXPECT_GT(std::filesystem::file_size(alpha), 40u * 3u);
    std::filesystem::remove(rgb);
    std::filesystem::remove(alpha);
}

}  // namespace

namespace {

// The rectangle of pixels with alpha equals a scan of every pixel, on images whose scattered
// pixels, filled blocks and solid blocks spread it in every direction, searched whole and in part.
TEST(BlockVMTC, FoundRectangleEqualsPixelScan)
{
    uint32_t v = 4242;
    auto next = [&](uint32_t n) {
        v = v * 1664525u + 1013904223u;
        return (v >> 8) % n;
    };
    for (int round = 0; round < 40; ++round) {
        const int32_t w = 40 + int32_t(next(120)), h = 40 + int32_t(next(120));
        CBlockVMTC img(w, h);
        const int dots = int(next(12));
        for (int i = 0; i < dots; ++i) img.setPixel(int32_t(next(uint32_t(w))), int32_t(next(uint32_t(h))), 0x01000000u | next(256) << 24);
        if (next(2) == 0) {
            const int32_t x = int32_t(next(uint32_t(w))), y = int32_t(next(uint32_t(h)));
            for (int32_t yy = y; yy < std::min(h, y + 40); ++yy)
                for (int32_t xx = x; xx < std::min(w, x + 50); ++xx) img.setPixel(xx, yy, 0xFF102030u);
        }
        const sRect search = round % 3 == 0 ? sRect{int32_t(next(20)), int32_t(next(20)), w - int32_t(next(20)), h - int32_t(next(20))}
                                            : SizeToRect(*img.PSZ());
        bool any = false;
        sRect expect{w, h, 0, 0};
        for (int32_t y = search.y0; y < search.y1; ++y)
            for (int32_t x = search.x0; x < search.x1; ++x)
                if ((img.PixelGet(x, y) >> 24) != 0) {
                    any = true;
                    expect = {std::min(expect.x0, x), std::min(expect.y0, y), std::max(expect.x1, x + 1), std::max(expect.y1, y + 1)};
                }
        sRect got{};
        ASSERT_EQ(img.findRect(&search, &got), any) << "round " << round;
        if (any) {
            EXPECT_EQ(got.x0, expect.x0) << "round " << round;
            EXPECT_EQ(got.y0, expect.y0) << "round " << round;
            EXPECT_EQ(got.x1, expect.x1) << "round " << round;
            EXPECT_EQ(got.y1, expect.y1) << "round " << round;
        }
    }
}

}  // namespace

namespace {

// A layer of 100 x 70 pixels, so that its last block column and row are cut by the edge, their
// memory beyond it opaque: blocks of varied pixels, solid opaque blocks, one solid transparent
// and one solid half-covering.
void PaintLayer(CBlockVMTC& img, std::mt19937& rng)
{
    img.PixelFill(0xFF808080u);
    img.setAlpha({0, 64, 32, 6}, 0);
    std::vector<uint32_t> row(100);
    for (int32_t y = 0; y < 70; ++y) {
        for (uint32_t& p : row) p = rng() & (rng() % 3 == 0 ? 0x00FFFFFFu : 0xFFFFFFFFu);
        img.writeRow(y < 32 ? 0 : 64, y, row.data(), y < 32 ? 100 : 36);
    }
    img.fillImage({0, 32, 32, 32}, 0x00204080u);
    img.setAlpha({0, 32, 32, 32}, 255);
    img.fillImage({32, 32, 32, 32}, 0x00A0B0C0u);
    img.setAlpha({32, 32, 32, 32}, 90);
}

// The blank result of a merge, 90 x 80, with one block written already and one opaque.
void BlankResult(CBlockVMTC& img)
{
    img.PixelFill(0x00336699u);
    img.setPixel(40, 5, 0x80112233u);
    img.setAlpha({0, 32, 32, 32}, 255);
}

}  // namespace

// Laying the first layer straight into new memory of blank blocks gives what the general
// composition gives, pixel for pixel and block for block once both are shrunk, wherever the two
// block grids meet or do not.
TEST(BlockVMTC, BltOntoClearEqualsBltWith)
{
    struct SCase {
        sPos at;
        sBox box;
        uint32_t alpha, mode;
    };
    const SCase cases[] = {
        {{0, 0}, {0, 0, 100, 70}, 255, LM_STD},   {{0, 0}, {0, 0, 100, 70}, 200, LM_MUL},
        {{32, 0}, {0, 32, 64, 40}, 255, LM_SCR},  {{5, 3}, {0, 0, 100, 70}, 255, LM_STD},
        {{-32, -32}, {0, 0, 100, 70}, 130, LM_ADD}, {{0, 0}, {0, 0, 40, 40}, 255, LM_SUBNEG},
        {{0, 0}, {0, 0, 100, 70}, 0, LM_STD},     {{0, 0}, {64, 0, 100, 70}, 255, LM_STD},
        {{40, 40}, {8, 8, 60, 30}, 255, LM_STD},  {{0, 32}, {0, 64, 100, 70}, 255, LM_STD},
        {{0, 0}, {-32, -32, 100, 70}, 255, LM_STD}, {{40, 32}, {8, 0, 60, 38}, 255, LM_STD},
        {{32, 40}, {0, 8, 60, 30}, 255, LM_MUL},
    };
    std::mt19937 rng(99);
    CBlockVMTC layer(100, 70);
    PaintLayer(layer, rng);
    for (const SCase& c : cases) {
        CBlockVMTC want(90, 80), got(90, 80);
        BlankResult(want);
        BlankResult(got);
        const fptrPixelPut4core mix = GetBlendKernels(c.mode)->fnMix;
        ASSERT_EQ(got.bltOntoClearEx(layer, c.at, c.box, c.alpha, mix), want.bltWithEx(layer, c.at, c.box, c.alpha, mix));
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 90; ++x)
                ASSERT_EQ(got.getColor(x, y), want.getColor(x, y)) << "mode " << c.mode << " at " << x << "," << y;
        got.shrinkMemory(false);
        want.shrinkMemory(false);
        for (int32_t i = 0; i < want.blockCount(); ++i)
            ASSERT_EQ(got.isCommitted(i), want.isCommitted(i)) << "mode " << c.mode << " block " << i;
    }
}
