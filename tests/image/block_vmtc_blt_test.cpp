/*
 * Checks the block-tiled image's blits pixel by pixel against simpler code that does the same work
 * on flat memory. A seeded random tiled image and its flat copy are built together; the tiled
 * operation runs on one target, a one-pixel reference runs over the clipped area of an identical
 * target, and the two targets are then compared. The same placements serve tiled-to-flat,
 * tiled-to-tiled and flat-to-tiled blits. Further tests cover calls that do nothing, solid blocks
 * that must stay without pixel memory, and dithering. Targets must start equal, so both sides are
 * filled from the same seed or value before any blit.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "image/block_vmtc.h"
#include "image/merge_pixel.h"
#include "image/pixel_tables.h"

namespace {

// A plain top-down 32-bit image: the flat side of every comparison.
class Flat32 : public CDibCore {
public:
    // The sizes must not be negative, since they are cast to size_t to size the two vectors.
    Flat32(int32_t w, int32_t h, uint32_t fill) : px_(size_t(w) * size_t(h), fill), rows_(size_t(h))
    {
        // Row offsets are in bytes, not pixels: at width 70, row 2 starts at 2 * 70 * 4 = 560.
        // seek() adds 4 * x to this.
        for (int32_t y = 0; y < h; ++y) rows_[size_t(y)] = y * w * 4;
        m_core.m_dwWidth = w;
        m_core.m_dwHeight = h;
        // The core borrows the vectors' storage, so px_ and rows_ must not be resized after
        // construction or these pointers dangle.
        m_core.m_pBuffer = reinterpret_cast<uint8_t*>(px_.data());
        m_core.m_pTable = rows_.data();
    }
    // The vectors are destroyed before the base destructor runs, so the borrowed pointers are
    // cleared here first. The call is qualified because virtual dispatch does not reach a derived
    // class from a destructor.
    ~Flat32() override { Flat32::freeMembers(); }
    // The size is fixed, because the core points into vectors sized once by the constructor.
    bool Resize(int32_t, int32_t) override { return false; }
    uint32_t getImageDataBytes() const override { return uint32_t(px_.size() * 4); }
    uint32_t getPixelBytes() const override { return 4; }
    int32_t getSkipLineSize() const override { return Width(); }
    uint8_t* seek(int32_t x, int32_t y) const override { return m_core.m_pBuffer + 4 * x + m_core.m_pTable[y]; }
    // There is no range check. Callers pass coordinates inside the image, which for the references
    // means coordinates already clipped by ForClipped.
    uint32_t& at(int32_t x, int32_t y) { return px_[size_t(y) * size_t(Width()) + size_t(x)]; }
    sBGRA* p(int32_t x, int32_t y) { return reinterpret_cast<sBGRA*>(&at(x, y)); }
    std::vector<uint32_t> px_;

protected:
    void freeMembers() override { m_core = {}; }

private:
    std::vector<int32_t> rows_;
};

// A 65 x 65 tiled image mixing every kind of block: solid ones of several alphas (0 included),
// committed ones with random pixels, and a committed block holding one colour that another block
// holds solid, so seams between the two would show.
void MakeLayer(CBlockVMTC& img, Flat32& flat, uint32_t seed)
{
    // The content depends on the seed and the block layout alone, so a failure can be reproduced
    // by running the test again.
    std::mt19937 rng(seed);
    const uint32_t solids[] = {0x00FFFFFF, 0x80336699, 0xFF102030, 0x00000000, 0x40FF00FF};
    for (int b = 0; b < img.blockCount(); ++b) {
        const sBox box = img.blockBox(b);
        const int kind = int(rng() % 4);
        // Kinds 0 and 1 give a solid block, 2 gives random pixels, and 3 gives a uniform block
        // that still owns memory, so about half the blocks come out solid.
        if (kind < 2) {
            const uint32_t s = solids[rng() % 5];
            // A full mask replaces the whole pixel, alpha included, and covering the whole block
            // lets it stay a single value.
            img.maskImage(box, 0xFFFFFFFF, s);
        } else if (kind == 2) {
            for (int y = box.y; y < box.y + box.h; ++y)
                for (int x = box.x; x < box.x + box.w; ++x) img.setPixel(x, y, rng());
        } else {
            img.maskImage(box, 0xFFFFFFFF, 0x80336699);
            // Committing gives the block its own pixels although they are all equal, so the
            // per-pixel path and the solid path meet on the same colour 0x80336699.
            img.commitBlock(b);
        }
    }
    // The copy is taken after the last block is written and through getColor, so the flat side
    // starts out equal to what the tiled image reads as.
    for (int y = 0; y < flat.Height(); ++y)
        for (int x = 0; x < flat.Width(); ++x) flat.at(x, y) = img.getColor(x, y);
}

// A two-step mix in multiply mode with the mode's neutral start colour.
const sTCMixParam kMix = [] {
    // Value initialisation zeroes the fields that are not set below.
    sTCMixParam m{};
    m.c0.all = 0x00FFFFFF;
    m.flags = mtfNopSrcTP;
    m.fnPut1 = PutNormal;
    m.fnPut2 = PutMul;
    return m;
}();

// Two images of the same size filled with the same seed are identical, which the comparisons rely
// on for their backgrounds.
void FillRandom(Flat32& f, uint32_t seed)
{
    std::mt19937 rng(seed);
    for (uint32_t& v : f.px_) v = rng();
}

// Walks the clipped area the way every blit does: fn(dst x, dst y, src x, src y).
void ForClipped(const sSize& dst, const sSize& src, sPos dpos, sBox box, const std::function<void(int, int, int, int)>& fn)
{
    // dpos and box are by-value copies, so clipping them leaves the caller's placement unchanged.
    // For position (-10, -10) with a 65 x 65 box on a 70 x 66 target, the walk starts at target
    // (0, 0) and source (10, 10) and covers 55 x 55 pixels. When nothing is left, fn is not
    // called.
    if (!ClipBltBox(&dst, &src, &dpos, &box)) return;
    for (int j = 0; j < box.h; ++j)
        for (int i = 0; i < box.w; ++i) fn(dpos.x + i, dpos.y + j, box.x + i, box.y + j);
}

// dpos is the target position of the box's top-left corner, and box is x, y, width, height in the
// source. Both are given unclipped, so that the clipping is tested as well.
struct Placement {
    sPos dpos;
    sBox box;
};
const Placement kPlacements[] = {
    {{0, 0}, {0, 0, 65, 65}},     // everything
    {{7, -3}, {5, 9, 58, 40}},    // shifted across block edges
    {{-10, -10}, {0, 0, 65, 65}}, // partly off the destination
    {{40, 50}, {30, 31, 40, 40}}, // cut on both sides
};

// The images must have the same size, as the loops take their limits from a. ASSERT_EQ leaves this
// helper but not the calling test, so a caller that goes on looping has to check
// HasFatalFailure().
void ExpectSameFlat(Flat32& a, Flat32& b, const char* what)
{
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            ASSERT_EQ(a.at(x, y), b.at(x, y)) << what << " at " << x << "," << y;
}

using TiledToFlat = std::function<void(const CBlockVMTC&, Flat32&, sPos, sBox)>;
using FlatPixel = std::function<void(sBGRA* d, uint32_t s, int dx, int dy)>;

// One operation in two forms: tiled performs the whole blit with its own clipping, while ref
// handles a single pixel that is already clipped. ref also gets the target position, which the
// dithered cases need.
struct ToFlatCase {
    const char* name;
    TiledToFlat tiled;
    FlatPixel ref;
};

TEST(BlockVMTCBlt, IntoFlatImagesMatchesPerPixelReference)
{
    const uint32_t k = 200;
    const SLayerBlendAttr normal = MakeLayerBlendAttr(LM_STD, k), mul = MakeLayerBlendAttr(LM_MUL, k);
    const SBlendKernels* std = GetBlendKernels(LM_STD);
    const SBlendKernels* mulK = GetBlendKernels(LM_MUL);
    // Multiplying by 32897 and shifting by 23 divides by 255 without a division. With a = 200 and
    // source alpha 128 the product 25600 gives 100, and 255 * 255 gives exactly 255. The largest
    // intermediate value, 65025 * 32897, still fits in 32 bits.
    auto cov = [](uint32_t a, uint32_t s) { return (a * ColA(s) * 32897) >> 23; };
    // Dither draws by destination position, so the placements' offsets must reach it.
    SLayerBlendAttr dithered = normal;
    dithered.ditherEnable = true;
    dithered.dither = 150;
    dithered.ditherKey = 777;
    SRandomPut rnd;
    SetupRandomPut(rnd, std->fnBlt, 4242, 0, 255, 170);
    SRandomPut layerRnd;
    // This repeats the put function, key and strength held in the dithered layer, so the per-pixel
    // reference can draw the same pattern as layerBltTo. Changing one of them in a single place
    // breaks the match.
    SetupRandomPut(layerRnd, normal.fnPutA, dithered.ditherKey, 0, 256, dithered.dither);
    const ToFlatCase cases[] = {
        {"bltTo 255", [](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.bltTo(d, p, b, 255, false); },
         [](sBGRA* d, uint32_t s, int, int) { d->all = s; }},
        {"bltTo 128", [](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.bltTo(d, p, b, 128, false); },
         [](sBGRA* d, uint32_t s, int, int) { PutNormal(d, s, 128); }},
        {"CopyToEx", [](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.CopyToEx(d, p, b); },
         [](sBGRA* d, uint32_t s, int, int) { d->all = s; }},
        {"bltToEx put", [&](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.bltToEx(d, p, b, k, std->fnBlt); },
         [&](sBGRA* d, uint32_t s, int, int) { std->fnBlt(d, s, cov(k, s)); }},
        {"bltToEx row mul", [&](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.bltToEx(d, p, b, k, mulK->bltRow); },
         [&](sBGRA* d, uint32_t s, int, int) { mulK->fnBlt(d, s, cov(k, s)); }},
        {"bltToEx row mix", [&](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.bltToEx(d, p, b, k, std->mixRow); },
         [&](sBGRA* d, uint32_t s, int, int) { std->fnMix(d, s, cov(k, s)); }},
        {"mixTo", [](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.mixTo(d, p, b, 180, 90, PutNormal); },
         [](sBGRA* d, uint32_t s, int, int) {
             // The target's own alpha is scaled before the put, so the put works on the reduced
             // value: 200 becomes 180 * 200 / 255 = 141.
             d->A = uint8_t(180 * d->A / 255);
             PutNormal(d, s, 90);
         }},
        {"layerBltTo normal", [&](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.layerBltTo(d, normal, p, b); },
         [&](sBGRA* d, uint32_t s, int, int) { normal.fnPutA(d, s, k); }},
        {"layerBltTo multiply", [&](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.layerBltTo(d, mul, p, b); },
         [&](sBGRA* d, uint32_t s, int, int) { mul.fnPutA(d, s, k); }},
        {"layerOldBltTo", [&](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.layerOldBltTo(d, mul, p, b); },
         [&](sBGRA* d, uint32_t s, int, int) { mul.fnOldPut(d, s, k); }},
        // At full opacity the opaque solid blocks settle as fills.
        {"bltToEx row normal 255", [&](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.bltToEx(d, p, b, 255, std->bltRow); },
         [&](sBGRA* d, uint32_t s, int, int) { std->fnBlt(d, s, cov(255, s)); }},
        {"bltToEx row mix 255", [&](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.bltToEx(d, p, b, 255, std->mixRow); },
         [&](sBGRA* d, uint32_t s, int, int) { std->fnMix(d, s, cov(255, s)); }},
        {"bltToEx dither", [&](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.bltToEx(d, p, b, k, rnd); },
         [&](sBGRA* d, uint32_t s, int x, int y) { PutRandomAt(rnd, d, x, y, s, cov(k, s)); }},
        {"layerBltTo dithered", [&](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.layerBltTo(d, dithered, p, b); },
         [&](sBGRA* d, uint32_t s, int x, int y) { PutRandomAt(layerRnd, d, x, y, s, k); }},
        {"mixToEx", [&](const CBlockVMTC& t, Flat32& d, sPos p, sBox b) { t.mixToEx(d, p, b, 230, 140, &kMix); },
         [&](sBGRA* d, uint32_t s, int, int) {
             d->A = MulTable[230][d->A];
             MixPixelEx(d, s, 140, &kMix);
         }},
    };
    // A unit of 32 splits the 65 x 65 layer into 3 x 3 blocks. At 128 one block covers it all, so
    // the fill below turns the whole layer into one solid colour.
    for (int unit : {32, 128}) {  // 128: solid rows wider than the stack run
    CBlockVMTC layer(65, 65, unit);
    Flat32 src(65, 65, 0);
    MakeLayer(layer, src, 1);
    // An opaque solid block too, the one a full-coverage blend settles as a fill.
    const sBox first = layer.blockBox(0);
    const sRect firstRect = BoxToRect(first);
    layer.maskImage(first, 0xFFFFFFFF, 0xFF102030);
    // If MakeLayer gave block 0 its own memory, the fill above wrote pixels, and this folds them
    // back into one value. The rectangle limits the folding to that block; shrinking the whole
    // image would also fold the uniform committed blocks and lose the seams they are there to
    // test.
    layer.shrinkMemory(&firstRect, false);
    ASSERT_FALSE(layer.isCommitted(0));
    // The flat copy was taken before block 0 was recoloured, so that part has to be read again.
    for (int y = first.y; y < first.y + first.h; ++y)
        for (int x = first.x; x < first.x + first.w; ++x) src.at(x, y) = layer.getColor(x, y);
    const int committed = layer.getCommitBlockCount();
    for (const ToFlatCase& c : cases) {
        for (const Placement& pl : kPlacements) {
            // Both targets are rebuilt for each placement, because a blit changes them and
            // leftovers would blur which case failed.
            Flat32 got(70, 66, 0), want(70, 66, 0);
            FillRandom(got, 9);
            FillRandom(want, 9);
            c.tiled(layer, got, pl.dpos, pl.box);
            ForClipped(*want.PSZ(), *layer.PSZ(), pl.dpos, pl.box,
                       [&](int dx, int dy, int sx, int sy) { c.ref(want.p(dx, dy), src.at(sx, sy), dx, dy); });
            ExpectSameFlat(got, want, c.name);
            // A failed ASSERT inside ExpectSameFlat returns from the helper alone; without this
            // check the loops would go on and report the same fault many times.
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_EQ(layer.getCommitBlockCount(), committed);  // reading never commits
    }
}

TEST(BlockVMTCBlt, FlatEdgeCases)
{
    CBlockVMTC empty(40, 40);
    Flat32 a(40, 40, 0x11223344);
    // A new image is made of solid blocks of 0x00FFFFFF. With the last argument true they leave
    // the target alone; with false, as below, they overwrite it, alpha included.
    EXPECT_TRUE(empty.bltTo(a, 0, 0, 255, true));  // transparent solid blocks skipped
    EXPECT_EQ(a.at(5, 5), 0x11223344u);
    EXPECT_TRUE(empty.bltTo(a, 0, 0, 255, false));
    EXPECT_EQ(a.at(5, 5), 0x00FFFFFFu);
    // Calls without effect report false: a start at column 40 of a target 40 wide, a mix that
    // keeps the target whole and gives the source weight 0, and a layer of opacity 0.
    EXPECT_FALSE(empty.bltTo(a, 40, 0, 255, false));
    EXPECT_FALSE(empty.mixTo(a, {0, 0}, {0, 0, 40, 40}, 255, 0, PutNormal));
    EXPECT_FALSE(empty.layerBltTo(a, MakeLayerBlendAttr(LM_STD, 0), {0, 0}, {0, 0, 40, 40}));

    // A solid block wider than the stack run of the flat walk.
    CBlockVMTC wide(200, 3, 256);
    wide.maskImage({0, 0, 200, 3}, 0xFFFFFFFF, 0x80204060);
    Flat32 w1(200, 3, 0xFF000000);
    EXPECT_TRUE(wide.bltTo(w1, 0, 0, 77, false));
    sBGRA px;
    px.all = 0xFF000000;
    PutNormal(&px, 0x80204060, 77);
    for (int x = 0; x < 200; ++x) ASSERT_EQ(w1.at(x, 2), px.all) << x;

    // Channel: union of the alpha bytes; a solid block reads as its colour.
    CBlockVMTC img(40, 40);
    // The first block is covered whole and stays solid with alpha 128, while the single pixel at
    // (35, 1) commits the second block, so both ways of reading alpha are used.
    img.setAlpha({0, 0, 32, 32}, 128);
    img.setPixel(35, 1, 0x40000000);
    TChannel ch(40, 40);
    ch.PixelFill(255);
    EXPECT_TRUE(img.bltToChannel(ch, {0, 0}, {0, 0, 40, 40}, ctAlpha));
    EXPECT_EQ(*ch.seek(3, 3), 255);
    ch.PixelFill(100);
    EXPECT_TRUE(img.bltToChannel(ch, {0, 0}, {0, 0, 40, 40}, ctAlpha));
    // Union of two coverages, a + b - a * b / 255, with the product truncated: 100 + 128 - 50 =
    // 178. The pixel with alpha 64 below gives 100 + 64 - 25 = 139, and alpha 0 leaves the 100 as
    // it was.
    EXPECT_EQ(*ch.seek(3, 3), 100 + 128 - 128 * 100 / 255);
    EXPECT_EQ(*ch.seek(35, 1), 100 + 64 - 64 * 100 / 255);
    EXPECT_EQ(*ch.seek(36, 1), 100);
}

// Tiled-to-tiled operations against the same per-pixel routine on flat copies.
using TiledToTiled = std::function<bool(CBlockVMTC& dst, const CBlockVMTC& src, sPos, sBox)>;
struct TiledCase {
    const char* name;
    TiledToTiled tiled;
    FlatPixel ref;
    bool opaqueAfter = false;  // the cells end with alpha 255
    // The reference leaves target pixels of alpha 0 untouched; a pixel with any other alpha, even
    // 1, takes the put.
    bool onlyWhereOpaque = false;  // the clipping-group composite
};

TEST(BlockVMTCBlt, BetweenTiledImagesMatchesPerPixelReference)
{
    const uint32_t k = 170;
    const SLayerBlendAttr normal = MakeLayerBlendAttr(LM_STD, k), mul = MakeLayerBlendAttr(LM_MUL, k);
    auto cov = [](uint32_t a, uint32_t s) { return (a * ColA(s) * 32897) >> 23; };
    const TiledCase cases[] = {
        {"copyArea", [](CBlockVMTC& d, const CBlockVMTC& s, sPos p, sBox b) { return d.copyArea(s, p, b); },
         [](sBGRA* d, uint32_t s, int, int) { d->all = s; }},
        {"copyArea alpha", [](CBlockVMTC& d, const CBlockVMTC& s, sPos p, sBox b) { return d.copyArea(s, p, b, 150); },
         [&](sBGRA* d, uint32_t s, int, int) {
             // Coverage that truncates to zero must leave the pixel as it is: source alpha 1 at
             // strength 150 gives 150 / 255, which is 0.
             if (cov(150, s)) MixPixelStd(d, s, cov(150, s));
         }},
        {"layerBlt", [&](CBlockVMTC& d, const CBlockVMTC& s, sPos p, sBox b) { return d.layerBlt(s, mul, p, b); },
         [&](sBGRA* d, uint32_t s, int, int) { mul.fnPutA(d, s, k); }},
        {"mixWith", [](CBlockVMTC& d, const CBlockVMTC& s, sPos p, sBox b) { return d.mixWith(s, p, b, 200, 100, PutNormal); },
         [](sBGRA* d, uint32_t s, int, int) {
             d->A = MulTable[d->A][200];
             PutNormal(d, s, 100);
         }},
        {"mixWithEx", [](CBlockVMTC& d, const CBlockVMTC& s, sPos p, sBox b) { return d.mixWithEx(s, p, b, 210, 120, &kMix); },
         [](sBGRA* d, uint32_t s, int, int) {
             d->A = MulTable[210][d->A];
             MixPixelEx(d, s, 120, &kMix);
         }},
        {"bltWithEx", [](CBlockVMTC& d, const CBlockVMTC& s, sPos p, sBox b) { return d.bltWithEx(s, p, b, 220, BltPixelStd); },
         [&](sBGRA* d, uint32_t s, int, int) {
             if (cov(220, s)) BltPixelStd(d, s, cov(220, s));
         }},
        {"oldBltTo", [&](CBlockVMTC& d, const CBlockVMTC& s, sPos p, sBox b) { return s.oldBltTo(d, normal, p, b); },
         [&](sBGRA* d, uint32_t s, int, int) { normal.fnOldPut(d, s, k); }, true},
        {"clipBltBlkTCToLyr", [&](CBlockVMTC& d, const CBlockVMTC& s, sPos p, sBox b) { return d.clipBltBlkTCToLyr(s, mul, p, b); },
         [&](sBGRA* d, uint32_t s, int, int) { mul.fnPutA(d, s, k); }, false, true},
    };
    CBlockVMTC src(65, 65);
    Flat32 sflat(65, 65, 0);
    MakeLayer(src, sflat, 2);
    for (const TiledCase& c : cases) {
        for (const Placement& pl : kPlacements) {
            // The target is a tiled mix too, built with another seed than the source, so solid and
            // committed blocks meet in varying pairs at the shifted placements.
            CBlockVMTC dst(70, 66);
            Flat32 want(70, 66, 0);
            MakeLayer(dst, want, 3);
            EXPECT_TRUE(c.tiled(dst, src, pl.dpos, pl.box)) << c.name;
            ForClipped(*want.PSZ(), *src.PSZ(), pl.dpos, pl.box, [&](int dx, int dy, int sx, int sy) {
                // This test has to read the alpha before the reference put, which may change it.
                if (c.onlyWhereOpaque && want.p(dx, dy)->A == 0) return;
                c.ref(want.p(dx, dy), sflat.at(sx, sy), dx, dy);
                if (c.opaqueAfter) want.p(dx, dy)->A = 255;
            });
            // The comparison runs over the whole target, not just the clipped area, so a write
            // outside the placement is caught as well.
            for (int y = 0; y < 66; ++y)
                for (int x = 0; x < 70; ++x)
                    ASSERT_EQ(dst.getColor(x, y), want.at(x, y)) << c.name << " at " << x << "," << y;
        }
    }
}

TEST(BlockVMTCBlt, SolidResultsFoldWithoutMemory)
{
    CBlockVMTC a(64, 64), b(64, 64);
    EXPECT_TRUE(b.copyArea(a));
    EXPECT_EQ(b.getCommitBlockCount(), 0);

    CBlockVMTC red(64, 64), dst(64, 64);
    red.maskImage({0, 0, 64, 64}, 0xFFFFFFFF, 0xFFFF0000);
    dst.maskImage({0, 0, 64, 64}, 0xFFFFFFFF, 0xFF0000FF);
    // Both blocks are solid, so one blended pixel stands for the whole block, and the result must
    // be kept as a value without committing memory.
    EXPECT_TRUE(dst.mixWith(red, {0, 0}, {0, 0, 64, 64}, 255, 128, PutNormal));
    EXPECT_EQ(dst.getCommitBlockCount(), 0);
    sBGRA want;
    want.all = 0xFF0000FF;
    PutNormal(&want, 0xFFFF0000, 128);
    EXPECT_EQ(dst.getColor(10, 10), want.all);

    CBlockVMTC clear(64, 64), target(64, 64);
    EXPECT_TRUE(target.layerBlt(clear, MakeLayerBlendAttr(LM_STD, 255), 0, 0));
    EXPECT_EQ(target.getCommitBlockCount(), 0);
    EXPECT_EQ(target.getColor(1, 1), 0x00FFFFFFu);

    CBlockVMTC base(64, 64);
    // The base starts as transparent white and the source adds nothing, yet the result is
    // 0xFFFFFFFF, because this operation leaves the covered cells opaque. Setting the alpha must
    // not commit blocks either.
    EXPECT_TRUE(clear.oldBltTo(base, MakeLayerBlendAttr(LM_STD, 255), {0, 0}, {0, 0, 64, 64}));
    EXPECT_EQ(base.getCommitBlockCount(), 0);
    EXPECT_EQ(base.getColor(1, 1), 0xFFFFFFFFu);
}

TEST(BlockVMTCBlt, WritersIntoTiledFromFlat)
{
    Flat32 src(50, 40, 0);
    FillRandom(src, 4);
    for (const Placement& pl : kPlacements) {
        CBlockVMTC dst(70, 66);
        Flat32 want(70, 66, 0);
        MakeLayer(dst, want, 5);
        // The three writers run one after another on the same target, and the reference follows in
        // the same order. Pixels are compared after the last one, so a mismatch may come from any
        // of the three.
        EXPECT_TRUE(dst.bltFrom(src, pl.dpos, pl.box, 77) || pl.box.x >= 50);
        ForClipped(*want.PSZ(), *src.PSZ(), pl.dpos, pl.box,
                   [&](int dx, int dy, int sx, int sy) { PutNormal(want.p(dx, dy), src.at(sx, sy), 77); });
        EXPECT_TRUE(dst.bltFromEx(src, pl.dpos, pl.box, 99, BltPixelMul));
        ForClipped(*want.PSZ(), *src.PSZ(), pl.dpos, pl.box, [&](int dx, int dy, int sx, int sy) {
            const uint32_t s = src.at(sx, sy);
            BltPixelMul(want.p(dx, dy), s, (99 * ColA(s) * 32897) >> 23);
        });
        EXPECT_TRUE(dst.mixFrom(src, pl.dpos, pl.box, 0) || pl.box.x >= 50);
        ForClipped(*want.PSZ(), *src.PSZ(), pl.dpos, pl.box,
                   [&](int dx, int dy, int sx, int sy) { PixelPutBySrcAlpha(want.p(dx, dy), src.at(sx, sy), 255); });
        for (int y = 0; y < 66; ++y)
            for (int x = 0; x < 70; ++x) ASSERT_EQ(dst.getColor(x, y), want.at(x, y)) << x << "," << y;
    }

    TChannel ch(40, 40);
    // The ramp peaks at 39 * 6 = 234, so it fits in a byte without wrapping.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) *ch.seek(x, y) = uint8_t(x * 6);
    CBlockVMTC img(40, 40);
    EXPECT_TRUE(img.bltFromCH(ch, {0, 0}, {0, 0, 40, 40}, 0x000000, PutNormal));
    sBGRA w;
    w.all = 0x00FFFFFF;
    // The channel value acts as the put's strength: column 33 holds 198, laid in black over the
    // new image's 0x00FFFFFF. That column lies in the second block.
    PutNormal(&w, 0, 33 * 6);
    EXPECT_EQ(img.getColor(33, 20), w.all);
}

TEST(BlockVMTCBlt, DitherDependsOnPositionNotOnHowTheAreaIsCut)
{
    SLayerBlendAttr layer = MakeLayerBlendAttr(LM_STD, 255);
    layer.ditherEnable = true;
    layer.dither = 128;
    layer.ditherKey = 12345;

    // One block solid red, its neighbour committed with the same red.
    CBlockVMTC img(64, 32);
    img.maskImage({0, 0, 64, 32}, 0xFFFFFFFF, 0xFFFF0000);
    img.commitBlock(1);

    Flat32 whole(64, 32, 0xFF0000FF), pieces(64, 32, 0xFF0000FF);
    EXPECT_TRUE(img.layerBltTo(whole, layer, {0, 0}, {0, 0, 64, 32}));
    // The three boxes cover the 64 x 32 area once without overlap (640 + 440 + 968 = 2048 pixels),
    // and the cuts at x = 20 and y = 10 fall inside blocks. Each piece is drawn at its own source
    // position, so a pixel keeps the same target position as in the whole blit.
    for (const sBox& b : {sBox{0, 0, 20, 32}, sBox{20, 0, 44, 10}, sBox{20, 10, 44, 22}})
        EXPECT_TRUE(img.layerBltTo(pieces, layer, {b.x, b.y}, b));
    ExpectSameFlat(whole, pieces, "cut");

    // The solid block and the committed one dither alike: the pattern of x and x + 32 is drawn
    // from the same seed, so compare against the plain per-position reference instead.
    SRandomPut rnd;
    SetupRandomPut(rnd, layer.fnPutA, layer.ditherKey, 0, 256, layer.dither);
    Flat32 want(64, 32, 0xFF0000FF);
    int hits = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            PutRandomAt(rnd, want.p(x, y), x, y, 0xFFFF0000, 255);
            // The background is opaque blue, so a pixel that is no longer blue is one where the
            // dither let the red through.
            hits += want.at(x, y) != 0xFF0000FF;
        }
    ExpectSameFlat(whole, want, "reference");
    // Between 512 and 1536 of the 2048 pixels must change; otherwise a dither that draws
    // everything or nothing would pass the comparisons above.
    EXPECT_GT(hits, 64 * 32 / 4);
    EXPECT_LT(hits, 64 * 32 * 3 / 4);
}

}  // namespace

namespace {

// The flat image's own blits are the reference: the tiled image, whatever mix of solid and
// committed blocks it holds, must give exactly what they give on a flat copy of its pixels.
TEST(BlockVMTCBlt, AgreesWithFlatImageBlits)
{
    CBlockVMTC layer(65, 65);
    Flat32 flat(65, 65, 0);
    MakeLayer(layer, flat, 6);
    // The flat side is a TMTC here, not a Flat32, because the blits under comparison are that
    // class's own methods.
    TMTC src(65, 65);
    for (int y = 0; y < 65; ++y)
        for (int x = 0; x < 65; ++x) src.pixelAt(x, y)->all = flat.at(x, y);
    const SLayerBlendAttr scr = MakeLayerBlendAttr(LM_SCR, 190);
    const SBlendKernels* dif = GetBlendKernels(LM_DIF);

    struct Case {
        const char* name;
        // The position and box arrive by value, so passing their addresses to the flat blits
        // cannot alter the shared placements.
        std::function<void(TMTC&, sPos, sBox)> tiled, flat;
    } cases[] = {
        {"bltEx", [&](TMTC& d, sPos p, sBox b) { layer.bltTo(d, p, b, 99, false); },
         [&](TMTC& d, sPos p, sBox b) { src.bltEx(d, &p, &b, 99); }},
        {"bltToEx", [&](TMTC& d, sPos p, sBox b) { layer.bltToEx(d, p, b, 180, dif->bltRow); },
         [&](TMTC& d, sPos p, sBox b) { src.bltToEx(d, &p, &b, 180, dif->fnBlt); }},
        {"mixWith", [&](TMTC& d, sPos p, sBox b) { layer.mixTo(d, p, b, 140, 200, PutNormal); },
         [&](TMTC& d, sPos p, sBox b) { d.mixWith(src, &p, &b, 140, 200, PutNormal); }},
        {"mixWithEx", [&](TMTC& d, sPos p, sBox b) { layer.mixToEx(d, p, b, 140, 200, &kMix); },
         [&](TMTC& d, sPos p, sBox b) { d.mixWithEx(src, &p, &b, 140, 200, &kMix); }},
        {"layer put", [&](TMTC& d, sPos p, sBox b) { layer.layerBltTo(d, scr, p, b); },
         [&](TMTC& d, sPos p, sBox b) { src.bltPartEx2(d, &p, &b, 190, scr.fnPutA); }},
    };
    for (const Case& c : cases)
        for (const Placement& pl : kPlacements) {
            TMTC a(70, 66), b(70, 66);
            std::mt19937 rng(8);
            for (int y = 0; y < 66; ++y)
                for (int x = 0; x < 70; ++x) a.pixelAt(x, y)->all = b.pixelAt(x, y)->all = rng();
            c.tiled(a, pl.dpos, pl.box);
            c.flat(b, pl.dpos, pl.box);
            for (int y = 0; y < 66; ++y)
                for (int x = 0; x < 70; ++x) ASSERT_EQ(a.getColor(x, y), b.getColor(x, y)) << c.name << " " << x << "," << y;
        }
}

}  // namespace
