/*
 * Checks the functions that put a colour into a pixel under a coverage. Single puts are compared
 * with words worked out by hand, the packed and row forms with the per-pixel function they must
 * match bit for bit. For the dither tests, MakeDither builds a state from a seed, DitherArea binds
 * its own copy to an image and opens a CRandomPutScope, and PutRandom finds that state without
 * being passed it, so the scope must last as long as the drawing loop.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "image/pixel_put.h"
#include "image/pixel_tables.h"
#include "platform/simd_paths.h"
#include "image/utils_random.h"
#include "tests/image/put_routine_helpers.h"

namespace {

// PutNormal keeps the destination's alpha byte and ignores the colour's: white at coverage 128
// over black gives 255 * 128 / 255 = 0x80 per channel under the old 0x40. PutCopy stores the whole
// word, alpha included, even at coverage 0.
TEST(PixelPut, NormalPutCases)
{
    EXPECT_EQ(Apply(PutNormal, 0x80102030u, 0xFFFFFFFFu, 0), 0x80102030u);
    EXPECT_EQ(Apply(PutNormal, 0x80102030u, 0x00A0B0C0u, 255), 0x80A0B0C0u);
    EXPECT_EQ(Apply(PutNormal, 0x40000000u, 0x00FFFFFFu, 128), 0x40808080u);
    EXPECT_EQ(Apply(PutNormal, 0x40000000u, 0x00FFFFFFu, 0x180), 0x40808080u);  // coverage is the low byte
    EXPECT_EQ(Apply(PutCopy, 0x80102030u, 0x01A0B0C0u, 0), 0x01A0B0C0u);
}

TEST(PixelPut, PackedNormalPutEqualsScalarForEveryInput)
{
    for (uint32_t k = 0; k < 256; ++k)
        for (uint32_t d = 0; d < 256; ++d)
            for (uint32_t s = 0; s < 256; ++s) {
                // The channels run through their 256 values in different orders, so a packed form
                // that mixes up lanes fails. The top bytes differ as well, so letting the colour's
                // alpha through fails too.
                uint32_t dst = d | (255 - d) << 8 | (d ^ 0x5A) << 16 | 0x7F000000u;
                uint32_t col = s | (s ^ 0xA5) << 8 | (255 - s) << 16 | 0x33000000u;
                ASSERT_EQ(Apply(PutNormalSSE2, dst, col, k), Apply(PutNormal, dst, col, k)) << k << " " << d << " " << s;
            }
}

// The row puts against the per-pixel puts, in the baseline and the wide vector form: every
// (destination alpha, coverage) pair with varied channels, laid out as rows whose lengths leave
// every tail length, then random rows.
TEST(PixelPut, RowPutsEqualThePerPixelPuts)
{
    const bool wideBefore = WideVectorsEnabled();
    for (bool wide : {false, true}) {
        SetWideVectorsEnabled(wide);
        SCOPED_TRACE(wide ? "wide vectors" : "baseline vectors");
        struct Form {
            fptrPixelPut4core one;
            void (*row)(sBGRA*, uint32_t, const uint8_t*, int);
        };
        const Form forms[] = {{PutNormal, PutNormalRow}, {PixelPutOver, PixelPutOverRow}};
        // The seed restarts for both vector settings, so they see the same data; the second form
        // continues the sequence where the first stopped.
        uint32_t seed = 99;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
        for (const Form& f : forms) {
            for (uint32_t s = 0; s < 256; s += 51) {
                const uint32_t col = s | (255 - s) << 8 | (s ^ 0x5A) << 16 | 0x12000000u;
                for (uint32_t a = 0; a < 256; ++a) {
                    // A row of 259 holds the 256 coverages for one destination alpha plus three
                    // more pixels: 259 = 32 * 8 + 3, which leaves a tail of three after steps of
                    // four or eight.
                    std::vector<sBGRA> want(259), got(259);
                    std::vector<uint8_t> cov(259);
                    for (uint32_t k = 0; k < 259; ++k) {
                        const uint32_t d = next();
                        want[k].all = got[k].all = (d & 0x00FFFFFFu) | a << 24;
                        cov[k] = uint8_t(k < 256 ? k : next());
                    }
                    for (uint32_t k = 0; k < 259; ++k) f.one(&want[k], col, cov[k]);
                    f.row(got.data(), col, cov.data(), 259);
                    for (uint32_t k = 0; k < 259; ++k) ASSERT_EQ(got[k].all, want[k].all) << "alpha " << a << " cov " << k;
                }
            }
            for (int n = 0; n < 2000; ++n) {
                const int len = int(next() % 23);
                const uint32_t col = next();
                // One pixel more than the row is filled alike in both buffers and compared at the
                // end, so a row put that writes just past len is caught.
                std::vector<sBGRA> want(size_t(len) + 1), got(size_t(len) + 1);
                std::vector<uint8_t> cov(size_t(len) + 1);
                for (int k = 0; k <= len; ++k) {
                    want[size_t(k)].all = got[size_t(k)].all = next();
                    const uint32_t r = next() % 4;
                    cov[size_t(k)] = uint8_t(r == 0 ? 0 : r == 1 ? 255 : next());
                }
                for (int k = 0; k < len; ++k) f.one(&want[size_t(k)], col, cov[size_t(k)]);
                f.row(got.data(), col, cov.data(), len);
                for (int k = 0; k <= len; ++k) ASSERT_EQ(got[size_t(k)].all, want[size_t(k)].all) << "row " << n << " at " << k;
            }
        }
    }
    SetWideVectorsEnabled(wideBefore);
}

// Coverage and colour alpha multiply into one weight, divided by 255 with truncation: 254 / 255
// gives 0 and leaves the pixel alone, 0x80 at coverage 255 gives 128.
TEST(PixelPut, NormalPutWeightedByColourAlpha)
{
    EXPECT_EQ(Apply(PutNormalA, 0x80000000u, 0xFEFFFFFFu, 1), 0x80000000u);  // product 254: nothing
    EXPECT_EQ(Apply(PutNormalA, 0x80000000u, 0xFFFFFFFFu, 1), 0x80010101u);  // product 255: coverage 1
    EXPECT_EQ(Apply(PutNormalA, 0x80000000u, 0xFFA0B0C0u, 255), 0x80A0B0C0u);
    EXPECT_EQ(Apply(PutNormalA, 0x80000000u, 0x80FFFFFFu, 255), 0x80808080u);
    // A coverage wider than a byte is cut to its low byte before it weighs anything.
    EXPECT_EQ(Apply(PutNormalA, 0x80000000u, 0xFFA0B0C0u, 0x1FF), 0x80A0B0C0u);
    EXPECT_EQ(Apply(PutNormalA, 0x80000000u, 0xFFA0B0C0u, 0x100), 0x80000000u);
    EXPECT_EQ(Apply(PutNormalA, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFFu), 0x80FFFFFFu);
}

TEST(PixelPut, MultiplyAddSubtractPuts)
{
    struct Case {
        fptrPixelPut4core fn;
        uint32_t d, col, k, want;
    };
    // Sums saturate per channel: 0xC8 + 0xC8 = 400 becomes 0xFF, while 0x32 + 0xC8 = 0xFA fits. At
    // partial coverage the colour is scaled first: 100 * 128 / 255 = 50, and 200 - 50 = 0x96.
    // Alpha 0x80 at coverage 255 weighs as much as coverage 128, so the BySrcAlpha rows expect the
    // same words as the plain ones.
    const Case cases[] = {
        {PutMul, 0x11C86432u, 0x00FFFFFFu, 255, 0x11C86432u},
        {PutMul, 0x11C86432u, 0x00000000u, 255, 0x11000000u},
        {PutMul, 0x11C86432u, 0x00000000u, 0, 0x11C86432u},
        {PutMul, 0x11808080u, 0x00808080u, 255, 0x11404040u},
        {PutMul, 0x11C86432u, 0x00000000u, 128, 0x11633118u},  // 255 - 128 = 127: d * 127 / 255
        {PutAdd, 0x22C86432u, 0x00C8C8C8u, 255, 0x22FFFFFAu},
        {PutAdd, 0x22C86432u, 0x00C8C8C8u, 128, 0x22FFC896u},
        {PutSub, 0x33C86432u, 0x00C8C8C8u, 255, 0x33000000u},
        {PutSub, 0x33C86432u, 0x00646464u, 128, 0x33963200u},
        {PutMulBySrcAlpha, 0x11C86432u, 0x80000000u, 255, 0x11633118u},
        {PutAddBySrcAlpha, 0x22C86432u, 0x80C8C8C8u, 255, 0x22FFC896u},
        {PutSubBySrcAlpha, 0x33C86432u, 0x80646464u, 255, 0x33963200u},
        {PixelPutBySrcAlpha, 0x40000000u, 0x80FFFFFFu, 255, 0x40808080u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Apply(c.fn, c.d, c.col, c.k), c.want) << std::hex << c.d << " " << c.col << " " << c.k;
}

// The new alpha is a + k * (255 - a) / 255, and the colour is mixed in with weight k * 255 / new
// alpha. Over alpha 0 that weight is 128 * 255 / 128 = 255, so the old colour vanishes; over alpha
// 255 it stays k.
TEST(PixelPut, PutOverGrowsAlpha)
{
    // A transparent pixel takes the full colour at any coverage.
    EXPECT_EQ(Apply(PixelPutOver, 0x00000000u, 0x00FF8040u, 128), 0x80FF8040u);
    EXPECT_EQ(Apply(PixelPutOver, 0x10203040u, 0x00FF8040u, 255), 0xFFFF8040u);
    EXPECT_EQ(Apply(PixelPutOver, 0x10203040u, 0x00FF8040u, 0), 0x10203040u);
    EXPECT_EQ(Apply(PixelPutOver, 0xFF000000u, 0x00FFFFFFu, 128), 0xFF808080u);
    // alpha 128 + 128 * 127 / 255 = 191; coverage 128 * 255 / 191 = 170.
    EXPECT_EQ(Apply(PixelPutOver, 0x80000000u, 0x00FFFFFFu, 128), 0xBFAAAAAAu);
}

TEST(PixelPut, ByteMixes)
{
    uint8_t b = 255;
    MixMul1(&b, 255);
    EXPECT_EQ(b, 255);
    b = 128;
    MixMul1(&b, 128);
    EXPECT_EQ(b, 64);
    b = 0;
    MixMul1(&b, 200);
    EXPECT_EQ(b, 0);
    b = 50;
    MixMax1(&b, 40);
    EXPECT_EQ(b, 50);
    MixMax1(&b, 60);
    EXPECT_EQ(b, 60);
    MixCopy1(&b, 7);
    EXPECT_EQ(b, 7);
}

// --- dithered put ---

constexpr int kW = 37, kH = 23;

// Equal arguments give equal states, so a test can build a fresh one per call and still get the
// same pattern. PutCopy makes a hit store the full word, alpha included.
SRandomPut MakeDither(uint32_t seed, uint32_t density)
{
    SRand rand;
    RandInit(rand, seed, 0, 255);
    RandNext(rand);
    SRandomPut st;
    SetupRandomPut(st, PutCopy, rand, density);
    return st;
}

// Dithers the rectangle (x0, y0, w, h) of a kW x kH image through PutRandom, as a blit would.
void DitherArea(std::vector<uint32_t>& img, SRandomPut st, int x0, int y0, int w, int h, bool bottomUp)
{
    auto* px = reinterpret_cast<psBGRA>(img.data());
    // Bottom-up storage: row y lives at kH - 1 - y.
    if (bottomUp)
        BindRandomPutTarget(st, px + (kH - 1) * kW, -kW, 0, 0);
    else
        BindRandomPutTarget(st, px, kW, 0, 0);
    // PutRandom receives just a pixel address, so the coordinates that choose the pattern come
    // from the base and stride bound above. With the negative stride, y = 0 is the last stored
    // row.
    CRandomPutScope scope(st);
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            int row = bottomUp ? kH - 1 - y : y;
            PutRandom(px + row * kW + x, 0xFFFFFFFFu, 255);
        }
}

TEST(PixelPut, DitherDensityZeroNeverWritesAndFullAlwaysWrites)
{
    std::vector<uint32_t> img(kW * kH, 0);
    DitherArea(img, MakeDither(5, 0), 0, 0, kW, kH, false);
    EXPECT_EQ(img, std::vector<uint32_t>(kW * kH, 0));
    DitherArea(img, MakeDither(5, 255), 0, 0, kW, kH, false);
    EXPECT_EQ(img, std::vector<uint32_t>(kW * kH, 0xFFFFFFFFu));
}

TEST(PixelPut, DitherWritesAboutThresholdOver255OfThePixels)
{
    std::vector<uint32_t> img(kW * kH, 0);
    DitherArea(img, MakeDither(99, 128), 0, 0, kW, kH, false);
    int hits = 0;
    for (uint32_t p : img)
        hits += p != 0;
    // A tolerance of 0.06 around 0.502 accepts 377 to 478 hits out of 851 pixels; with a fixed
    // seed the count repeats from run to run.
    double rate = double(hits) / (kW * kH);
    EXPECT_NEAR(rate, 128.0 / 255.0, 0.06);
    // A colour with alpha 0 is never written, whatever the density.
    SRandomPut st = MakeDither(99, 255);
    EXPECT_FALSE(RandomPutHits(st, 3, 4, 0x00FFFFFFu));
}

TEST(PixelPut, DitherPatternDoesNotDependOnHowTheAreaIsCut)
{
    std::vector<uint32_t> whole(kW * kH, 0);
    DitherArea(whole, MakeDither(42, 100), 0, 0, kW, kH, false);

    // Row by row from the bottom, each row in two calls.
    std::vector<uint32_t> pieces(kW * kH, 0);
    // A hit must depend on position and state alone. If the draws came from a sequence advancing
    // with each pixel, going upwards and taking the right piece first would change the pattern.
    for (int y = kH - 1; y >= 0; --y) {
        DitherArea(pieces, MakeDither(42, 100), 20, y, kW - 20, 1, false);
        DitherArea(pieces, MakeDither(42, 100), 0, y, 20, 1, false);
    }
    EXPECT_EQ(pieces, whole);

    // The same coordinates in a bottom-up image give the same pattern.
    std::vector<uint32_t> flipped(kW * kH, 0);
    DitherArea(flipped, MakeDither(42, 100), 0, 0, kW, kH, true);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(flipped[(kH - 1 - y) * kW + x], whole[y * kW + x]);

    // Another generator gives another pattern.
    std::vector<uint32_t> other(kW * kH, 0);
    DitherArea(other, MakeDither(43, 100), 0, 0, kW, kH, false);
    EXPECT_NE(other, whole);
}

TEST(PixelPut, DitherPassesOnTwoThreadsDoNotDisturbEachOther)
{
    std::vector<uint32_t> a1(kW * kH, 0), b1(kW * kH, 0);
    DitherArea(a1, MakeDither(1, 90), 0, 0, kW, kH, false);
    DitherArea(b1, MakeDither(2, 170), 0, 0, kW, kH, false);
    // Both threads can hold a scope at the same time, so the current state must belong to the
    // thread; if it were shared, one pass could draw with the other's seed and density.
    for (int round = 0; round < 20; ++round) {
        std::vector<uint32_t> a2(kW * kH, 0), b2(kW * kH, 0);
        std::thread ta([&] { DitherArea(a2, MakeDither(1, 90), 0, 0, kW, kH, false); });
        std::thread tb([&] { DitherArea(b2, MakeDither(2, 170), 0, 0, kW, kH, false); });
        ta.join();
        tb.join();
        ASSERT_EQ(a2, a1);
        ASSERT_EQ(b2, b1);
    }
}

TEST(PixelPut, DitheredRowMatchesDitheredPixels)
{
    std::vector<uint32_t> src(kW * kH), viaPixels(kW * kH, 0xFF000000u), viaRows(kW * kH, 0xFF000000u);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint32_t(i * 2654435761u) | 0xC0000000u;
    SRandomPut st = MakeDither(8, 200);
    // PutCopy ignores coverage and would hide a wrong one; PutNormal makes it show in the result.
    st.put = PutNormal;
    auto* s = reinterpret_cast<const sBGRA*>(src.data());
    BindRandomPutTarget(st, reinterpret_cast<psBGRA>(viaPixels.data()), kW, 0, 0);
    {
        CRandomPutScope scope(st);
        for (int i = 0; i < kW * kH; ++i)
            PutRandom(reinterpret_cast<psBGRA>(viaPixels.data()) + i, src[size_t(i)], Mul255(180, src[size_t(i)] >> 24));
    }
    // PutRandomRow takes the state and coordinates directly, so it needs no scope, and st may stay
    // bound to the other image. It gets the raw coverage 180 and must weigh it by source alpha
    // itself, as the loop above does by hand.
    for (int y = 0; y < kH; ++y)
        PutRandomRow(st, reinterpret_cast<psBGRA>(viaRows.data()) + y * kW, s + y * kW, 0, y, kW, 180);
    EXPECT_EQ(viaRows, viaPixels);
}

TEST(PixelPut, PutRandomOutsideAScopeWritesNothing)
{
    sBGRA p;
    p.all = 0x12345678u;
    PutRandom(&p, 0xFFFFFFFFu, 255);
    EXPECT_EQ(p.all, 0x12345678u);
}

}  // namespace
