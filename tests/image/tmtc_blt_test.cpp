#include <gtest/gtest.h>

#include <random>

#include "image/blend_kernels.h"
#include "image/pixel_tables.h"
#include "image/tmtc.h"
#include "image/ttc.h"
#include "tests/image/tmtc_test_util.h"

using namespace tmtc_test;

namespace {

// The normal put, written out: ((s k + d (255 - k)) 32897) >> 23 per colour, alpha kept.
uint32_t NormalPut(uint32_t d, uint32_t s, uint32_t k)
{
    if (k == 0) return d;
    auto ch = [&](int sh) { return ((((s >> sh) & 255) * k + ((d >> sh) & 255) * (255 - k)) * 32897u) >> 23; };
    return (d & 0xFF000000u) | ch(16) << 16 | ch(8) << 8 | ch(0);
}

TEST(TmtcMix, MixPixelExIsStraightAlphaSourceOverForNormalPuts)
{
    const sTCMixParam normal{MakeBGRA(0, 0, 0, 0), 0, PutNormal, PutNormal};
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        sBGRA d;
        d.all = rng();
        const uint32_t col = rng(), sA = rng() % 256;
        const uint32_t da = d.A, e = ((col >> 24) * sA * 32897u) >> 23;
        const uint32_t g = e + da - ((da * e * 32897u) >> 23);
        // The work pixel, written out: the destination by its alpha, then the source by e.
        const uint32_t w = NormalPut(NormalPut(0, d.all, da), col, e);
        sBGRA expect = d;
        expect.A = uint8_t(g);
        if (g != 0) {
            expect.B = uint8_t(std::min(255u, (w & 255) * 255 / g));
            expect.G = uint8_t(std::min(255u, ((w >> 8) & 255) * 255 / g));
            expect.R = uint8_t(std::min(255u, ((w >> 16) & 255) * 255 / g));
        }
        sBGRA got = d;
        MixPixelEx(&got, col, sA, &normal);
        ASSERT_EQ(got.all, expect.all) << std::hex << d.all << " " << col << " " << sA;
    }
}

TEST(TmtcMix, MixPixelExEdges)
{
    const sTCMixParam normal{MakeBGRA(0, 0, 0, 0), 0, PutNormal, PutNormal};
    const sTCMixParam nop{MakeBGRA(0, 0, 0, 0), mtfNopSrcTP, PutNormal, PutNormal};
    const sBGRA dst = MakeBGRA(90, 60, 30, 128);

    // A transparent source with mtfNopSrcTP leaves the pixel alone.
    sBGRA p = dst;
    MixPixelEx(&p, 0x00FFFFFFu, 255, &nop);
    EXPECT_EQ(p.all, dst.all);
    // Without the flag the formula runs: alpha stays Da and the colour goes through the work
    // pixel, losing the bits that the division by 255 loses (90 -> 89).
    p = dst;
    MixPixelEx(&p, 0x00FFFFFFu, 255, &normal);
    EXPECT_EQ(p.A, 128);
    EXPECT_EQ(p.all, MakeBGRA(89, 59, 29, 128).all);

    // Onto a transparent pixel an opaque source gives exactly its own colour.
    p = MakeBGRA(1, 2, 3, 0);
    MixPixelEx(&p, 0xFF406080u, 255, &normal);
    EXPECT_EQ(p.all, 0xFF406080u);

    // mtfInitSrc starts the work pixel from the source, so the multiply put squares it.
    const sTCMixParam mulFromSrc{MakeBGRA(0, 0, 0, 0), mtfInitSrc, PutNormal, PutMul};
    p = MakeBGRA(0, 0, 0, 0);
    MixPixelEx(&p, 0xFF808080u, 255, &mulFromSrc);
    EXPECT_EQ(p.all, PackBGRA(64, 64, 64, 255));
}

TEST(TmtcBlt, ConstantCoverageBlits)
{
    TMTC src(2, 1), dst(2, 1);
    src.pixelAt(0, 0)->all = 0x00FF0000u;  // red, alpha 0: bltEx does not look at it
    src.pixelAt(1, 0)->all = 0x7F0000FFu;
    const uint32_t base = 0xC0000000u;

    dst.fillAll(base);
    src.bltEx(dst, 0, 0, 128);
    EXPECT_EQ(dst.getColor(0, 0), NormalPut(base, 0x00FF0000u, 128));
    EXPECT_EQ(dst.getColor(0, 0), 0xC0800000u);

    dst.fillAll(base);
    src.bltEx(dst, 0, 0, 0);
    EXPECT_EQ(dst.getColor(1, 0), base);
    src.bltEx(dst, 0, 0, 255);  // a copy, alpha included
    EXPECT_EQ(dst.getColor(1, 0), 0x7F0000FFu);

    dst.fillAll(base);
    src.kv11_Blt(dst, 0, 0, 255);
    EXPECT_EQ(dst.getColor(0, 0), 0x00FF0000u);
    dst.fillAll(base);
    src.kv11_Blt(dst, 0, 0, 254);
    EXPECT_EQ(dst.getColor(1, 0) >> 24, 0xC0u);
    EXPECT_EQ(dst.getColor(1, 0) & 0xFF, 253u);  // the table blend works on halved differences
}

TEST(TmtcBlt, ClippedBlitsWalkTheOverlapOnly)
{
    // A 33 x 33 source crossing every edge of a 32 x 32 destination.
    TMTC src(33, 33), dst(32, 32);
    PaintPattern(src);
    for (const sPos at : {sPos{-5, -7}, sPos{10, 20}, sPos{-40, 0}, sPos{31, 31}}) {
        dst.fillAll(0x80102030u);
        const sBox box{0, 0, 33, 33};
        src.bltToEx(dst, &at, &box, 200, PutNormal);
        for (int32_t y = 0; y < 32; ++y)
            for (int32_t x = 0; x < 32; ++x) {
                const int32_t sx = x - at.x, sy = y - at.y;
                uint32_t expect = 0x80102030u;
                if (sx >= 0 && sy >= 0 && sx < 33 && sy < 33) {
                    const uint32_t s = Pattern(sx, sy);
                    expect = NormalPut(expect, s, (200 * (s >> 24) * 32897u) >> 23);
                }
                ASSERT_EQ(dst.getColor(x, y), expect) << at.x << "," << at.y << " " << x << "," << y;
            }
    }
}

// bltToEx hands the rows of a layer mode's blit routine to the mode's row kernel: the result
// must be the per-pixel one, for every mode, opacity and clipping.
TEST(TmtcBlt, ModeBlitsThroughRowKernelsEqualPerPixelBlits)
{
    std::mt19937 rng(99);
    TMTC src(33, 33), base(32, 32);
    Paint(src, [&](int32_t, int32_t) { return uint32_t(rng()); });
    Paint(base, [&](int32_t, int32_t) { return uint32_t(rng()); });
    for (uint32_t mode = 0; const SBlendKernels* k = GetBlendKernels(mode); ++mode) {
        for (const uint32_t alpha : {255u, 128u, 1u}) {
            const sPos at{-3, 2};
            const sBox box{0, 0, 33, 33};
            TMTC fast(base), slow(base);
            src.bltToEx(fast, &at, &box, alpha, k->fnBlt);
            for (int32_t y = 2; y < 32; ++y)
                for (int32_t x = 0; x + 3 < 33; ++x) {
                    const uint32_t s = src.getColor(x + 3, y - 2);
                    k->fnBlt(slow.pixelAt(x, y), s, (alpha * (s >> 24) * 32897u) >> 23);
                }
            ASSERT_EQ(Pixels(fast), Pixels(slow)) << "mode " << mode << " alpha " << alpha;
        }
    }
}

TEST(TmtcBlt, RowOrdersMixFreely)
{
    TMTC src(5, 4), topDown(6, 6);
    TTC bottomUp(6, 6, false);
    PaintPattern(src);
    TTC srcUp(5, 4, false);
    PaintPattern(srcUp);
    topDown.fillAll(0xFF808080u);
    bottomUp.fillAll(0xFF808080u);
    src.bltPartEx2(topDown, 1, 1, 4, 3, 2, 1, 100, PutNormal);
    srcUp.bltPartEx2(bottomUp, 1, 1, 4, 3, 2, 1, 100, PutNormal);
    EXPECT_EQ(Pixels(bottomUp), Pixels(topDown));
}

TEST(TmtcBlt, KeyedBlitSkipsTheKeyColourWhateverItsAlpha)
{
    TMTC src(3, 1), dst(3, 1);
    src.pixelAt(0, 0)->all = 0x00FF00FFu;
    src.pixelAt(1, 0)->all = 0xFFFF00FFu;
    src.pixelAt(2, 0)->all = 0xFF00FF00u;
    dst.fillAll(0x11000000u);
    dst.bltWithKey(src, 0, 0, 0x12FF00FFu, 255);
    EXPECT_EQ(dst.getColor(0, 0), 0x11000000u);
    EXPECT_EQ(dst.getColor(1, 0), 0x11000000u);
    EXPECT_EQ(dst.getColor(2, 0), 0x1100FF00u);
}

TEST(TmtcBlt, MixesScaleTheDestinationAlphaFirst)
{
    TMTC src(2, 2), dst(2, 2);
    src.fillAll(0x80FFFFFFu);
    dst.fillAll(0xC8000000u);
    const sPos at{1, 0};
    const sBox box{0, 0, 2, 2};
    EXPECT_FALSE(dst.mixWith(src, &at, &box, 128, 0, PutNormal));
    EXPECT_EQ(dst.getColor(1, 0), 0xC8000000u);
    ASSERT_TRUE(dst.mixWith(src, &at, &box, 128, 255, PutCopy));
    EXPECT_EQ(dst.getColor(0, 0), 0xC8000000u);  // outside the blit
    EXPECT_EQ(dst.getColor(1, 1), 0x80FFFFFFu);

    // mixWithEx: alpha := MulTable[dA][alpha], then the two-step mix.
    const sTCMixParam normal{MakeBGRA(0, 0, 0, 0), 0, PutNormal, PutNormal};
    dst.fillAll(0xC8204060u);
    ASSERT_TRUE(dst.mixWithEx(src, &at, &box, 100, 255, &normal));
    sBGRA expect;
    expect.all = 0xC8204060u;
    expect.A = MulTable[100][0xC8];
    MixPixelEx(&expect, 0x80FFFFFFu, 255, &normal);
    EXPECT_EQ(dst.getColor(1, 0), expect.all);

    const sBox outside{5, 5, 2, 2};
    EXPECT_FALSE(dst.mixFillEx(&outside, 0xFF000000u, 255, 255, &normal));
    const sBox corner{-1, -1, 2, 2};
    dst.fillAll(0xFF000000u);
    ASSERT_TRUE(dst.mixFill(&corner, 0x000000FFu, 255, 255, PutNormal));
    EXPECT_EQ(dst.getColor(0, 0), 0xFF0000FFu);
    EXPECT_EQ(dst.getColor(1, 0), 0xFF000000u);
}

TEST(TmtcBlt, RowBlitHandsOverWholeClippedRows)
{
    static std::vector<int32_t> widths;
    widths.clear();
    TMTC src(6, 3), dst(4, 4);
    src.bltPartEx(dst, 0, 0, 6, 3, -1, 2, 255, [](sBGRA*, const sBGRA*, int32_t w, uint32_t) { widths.push_back(w); });
    EXPECT_EQ(widths, (std::vector<int32_t>{4, 4}));
    src.bltPartEx(dst, 0, 0, 6, 3, 0, 0, 0, [](sBGRA*, const sBGRA*, int32_t w, uint32_t) { widths.push_back(w); });
    EXPECT_EQ(widths.size(), 2u);
}

}  // namespace
