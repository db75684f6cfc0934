/*
 * Checks the whole-image and box operations of TMTC against hand-computed pixels and per-pixel
 * reference rules: checkerboard and plain fills, showing alpha over a checker, bit operations,
 * flattening, flips and turns, exchange with a TChannel, and self-overlapping copies. A test
 * paints an image, runs the operation, then reads pixels back with getColor or compares whole
 * images through Pixels. Several operations take their box by non-const pointer and may clip it in
 * place, so boxes are set afresh where a later call needs the original. Each test builds its own
 * images, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <random>

#include "image/channel.h"
#include "image/tmtc.h"
#include "tests/image/tmtc_test_util.h"

using namespace tmtc_test;

namespace {

// Three distinct opaque colours, so a pixel's value tells which cell colour it received or that it
// was not touched.
constexpr uint32_t C0 = 0xFF111111u, C1 = 0xFF222222u, BG = 0xFF000000u;

TEST(TmtcFill, CheckerboardsFromTheBoxOrFromTheOrigin)
{
    TMTC img(10, 10);
    const sSize cell{4, 4};

    img.fillAll(BG);
    // The box covers columns and rows 3 to 7. With cells counted from its own corner, the first 4
    // x 4 cell spans 3 to 6, so column 7 already belongs to the second cell and (7, 7) to cell (1,
    // 1), which is C0 again.
    sBox box{3, 3, 5, 5};
    ASSERT_TRUE(img.fillCheckBoard(&box, &cell, C0, C1));
    for (int32_t y = 3; y < 7; ++y)
        for (int32_t x = 3; x < 7; ++x) EXPECT_EQ(img.getColor(x, y), C0);
    for (int32_t y = 3; y < 7; ++y) EXPECT_EQ(img.getColor(7, y), C1);
    EXPECT_EQ(img.getColor(7, 7), C0);
    EXPECT_EQ(img.getColor(8, 8), BG);

    img.fillAll(BG);
    box = {3, 3, 5, 5};
    // Here cells are counted from the image origin, so the same box starts in the last column and
    // row of cell (0, 0) and the colour changes at 4 rather than 7.
    ASSERT_TRUE(img.fillCheckBoardEx(&box, &cell, C0, C1));
    EXPECT_EQ(img.getColor(3, 3), C0);
    EXPECT_EQ(img.getColor(4, 3), C1);  // cell (0, 1)
    EXPECT_EQ(img.getColor(4, 4), C0);  // cell (1, 1)
    EXPECT_EQ(img.getColor(3, 4), C1);  // cell (1, 0)
    EXPECT_EQ(img.getColor(2, 3), BG);

    const sSize none{0, 4};
    box = {0, 0, 5, 5};
    EXPECT_FALSE(img.fillCheckBoard(&box, &none, C0, C1));
}

TEST(TmtcFill, BoxesClipInPlaceExceptTheCopyingFill)
{
    TMTC img(4, 4);
    img.fillAll(BG);
    // Clipping cuts x from -2..1 to 0..1 and y from 1..10 to 1..3, and the caller sees the reduced
    // box.
    sBox box{-2, 1, 4, 10};
    ASSERT_TRUE(img.fillBox(&box, C1));
    EXPECT_EQ(box.x, 0);
    EXPECT_EQ(box.w, 2);
    EXPECT_EQ(box.h, 3);
    EXPECT_EQ(img.getColor(1, 3), C1);
    EXPECT_EQ(img.getColor(2, 3), BG);
    EXPECT_EQ(img.getColor(1, 0), BG);

    const sBox keep{3, 3, 9, 9};
    ASSERT_TRUE(img.fillBoxC(&keep, C0));
    EXPECT_EQ(keep.w, 9);
    EXPECT_EQ(img.getColor(3, 3), C0);
    // Column 4 is one past the last, so nothing is left after clipping and the fill reports false.
    sBox outside{4, 0, 2, 2};
    EXPECT_FALSE(img.fillBox(&outside, C0));

    // Blended fills keep the alpha; the table fill gives the halved-difference blend.
    img.fillAll(0x40000000u);
    sBox all{0, 0, 4, 4};
    // White at coverage 128 over black gives 255 * 128 / 255 = 128, or 0x80, in each colour.
    ASSERT_TRUE(img.fillBox(&all, 0xFFFFFFFFu, 128));
    EXPECT_EQ(img.getColor(0, 0), 0x40808080u);
    ASSERT_TRUE(img.kv11_BltFill(0, 0, 1, 1, 0x00000000u, 255));
    EXPECT_EQ(img.getColor(0, 0), 0x40000000u);
}

TEST(TmtcFill, TransparencyDisplayLaysPixelsOverTheChecker)
{
    TMTC img(4, 2);
    img.pixelAt(0, 0)->all = 0xFF123456u;  // opaque: unchanged
    img.pixelAt(1, 0)->all = 0x00ABCDEFu;  // transparent: becomes the checker
    img.pixelAt(2, 0)->all = 0x80FFFFFFu;
    img.pixelAt(3, 0)->all = 0x00000000u;
    img.pixelAt(0, 1)->all = 0x00000000u;
    img.pixelAt(1, 1)->all = 0x00000000u;
    img.pixelAt(2, 1)->all = 0x00000000u;
    img.pixelAt(3, 1)->all = 0x00000000u;
    sRect r{0, 0, 4, 2};
    const sPos cp{1, 0};
    const sSize cell{2, 1};
    // The checker colours carry alpha 0x7F, which shows that a blended pixel ends up with the
    // checker's alpha and not its own.
    const uint32_t k0 = 0x7F000000u, k1 = 0x7FFFFFFFu;
    ASSERT_TRUE(img.mixInvCheckBoard(&r, &cp, &cell, k0, k1));
    EXPECT_EQ(img.getColor(0, 0), 0xFF123456u);
    EXPECT_EQ(img.getColor(1, 0), k0);  // (0 + 0) even
    EXPECT_EQ(img.getColor(3, 0), k1);  // (0 + 1) odd
    EXPECT_EQ(img.getColor(0, 1), k1);  // (1 + (-1) div 2 = 0) odd
    // Column 1 has offset 0 from the anchor and column 0 has offset -1. Division truncates toward
    // zero, so both fall in cell column 0, and row 1 makes the sum odd.
    EXPECT_EQ(img.getColor(1, 1), k1);
    EXPECT_EQ(img.getColor(2, 0), 0x7F000000u | 0x808080u);  // white at half over black

    // Anchors and cells of every kind against the per-pixel rule.
    std::mt19937 rng(11);
    TMTC big(37, 23), ref(37, 23);
    for (int i = 0; i < 300; ++i) {
        Paint(big, [&](int32_t, int32_t) { return uint32_t(rng()) & (rng() % 2 ? 0xFFFFFFFFu : 0x00FFFFFFu); });
        ref.copyArea(0, 0, big);
        // Anchors fall on either side of the image, so offsets from them are negative as well as
        // positive.
        const sPos anchor{int32_t(rng() % 80) - 40, int32_t(rng() % 60) - 30};
        const sSize sz{1 + int32_t(rng() % 9), 1 + int32_t(rng() % 9)};
        sRect area{int32_t(rng() % 10) - 3, int32_t(rng() % 10) - 3, 30 + int32_t(rng() % 10), 20 + int32_t(rng() % 6)};
        // Worked out before the call, because area is passed by non-const pointer and may come
        // back clipped.
        const sRect clipped{std::max(area.x0, 0), std::max(area.y0, 0), std::min(area.x1, 37), std::min(area.y1, 23)};
        ASSERT_TRUE(big.mixInvCheckBoard(&area, &anchor, &sz, k0, k1));
        for (int32_t y = clipped.y0; y < clipped.y1; ++y)
            for (int32_t x = clipped.x0; x < clipped.x1; ++x) {
                sBGRA* p = ref.pixelAt(x, y);
                if (p->A == 255) continue;
                sBGRA b;
                // The sum may be negative: an offset of -3 with cell size 2 gives -1, and -1 % 2
                // is -1. Testing for non-zero, not for 1, keeps such odd cells on k1.
                b.all = (((y - anchor.y) / sz.y + (x - anchor.x) / sz.x) % 2) ? k1 : k0;
                PutNormal(&b, p->all, p->A);
                *p = b;
            }
        ASSERT_EQ(Pixels(big), Pixels(ref)) << anchor.x << "," << anchor.y << " cell " << sz.x << "x" << sz.y;
    }

    sRect all{0, 0, 4, 2};
    img.fillAll(0x00000000u);
    ASSERT_TRUE(img.mixInvFill(&all, 0xFF00FF00u));
    EXPECT_EQ(img.getColor(3, 1), 0xFF00FF00u);
}

TEST(TmtcFill, BitOperationsOnPixelsAndAlpha)
{
    TMTC img(2, 2);
    struct Case {
        const char* what;
        void (*op)(TMTC&);
        uint32_t expect;
    };
    // Every expectation starts from 0x80C0A020. maskImage replaces just the bits set in its mask,
    // so the low half becomes 0x5678, while fillImageAll and FilterNot change the colours and keep
    // alpha 0x80.
    const Case cases[] = {
        {"maskImage", [](TMTC& i) { sBox b{0, 0, 2, 2}; i.maskImage(&b, 0x0000FFFFu, 0x12345678u); }, 0x80C05678u},
        {"setAlphaPart", [](TMTC& i) { sBox b{0, 0, 2, 2}; i.setAlphaPart(&b, 7); }, 0x07C0A020u},
        {"setAlphaAll", [](TMTC& i) { i.setAlphaAll(9); }, 0x09C0A020u},
        {"AlphaClear", [](TMTC& i) { i.AlphaClear(); }, 0x00C0A020u},
        {"fillImageAll", [](TMTC& i) { i.fillImageAll(0xFF010203u); }, 0x80010203u},
        {"FilterOr", [](TMTC& i) { i.FilterOr(0x0F00000Fu); }, 0x8FC0A02Fu},
        {"FilterAnd", [](TMTC& i) { i.FilterAnd(0xF0FFFF00u); }, 0x80C0A000u},
        {"FilterXor", [](TMTC& i) { i.FilterXor(0xFF000000u); }, 0x7FC0A020u},
        {"FilterNot", [](TMTC& i) { i.FilterNot(); }, 0x803F5FDFu},
    };
    for (const Case& c : cases) {
        img.fillAll(0x80C0A020u);
        c.op(img);
        EXPECT_EQ(img.getColor(1, 1), c.expect) << c.what;
    }
    img.fillAll(0);
    // Clipped to the single pixel (1, 1) of the 2 x 2 image.
    sBox part{1, 1, 5, 5};
    ASSERT_TRUE(img.effectXor(&part, 0xFFu));
    EXPECT_EQ(img.getColor(0, 1), 0u);
    EXPECT_EQ(img.getColor(1, 1), 0xFFu);
}

TEST(TmtcFill, FlattenOntoABackground)
{
    TMTC img(3, 1);
    img.pixelAt(0, 0)->all = 0x00000000u;
    img.pixelAt(1, 0)->all = PackBGRA(0, 200, 255, 128);
    img.pixelAt(2, 0)->all = 0xFF010203u;
    // The background is given without an alpha byte, yet every resulting pixel is opaque.
    img.convert32to24(0xFFFFFFu);
    EXPECT_EQ(img.getColor(0, 0), 0xFFFFFFFFu);
    // bg + (c - bg) * A / 255, truncated toward zero: 255 - 128 = 127; 255 - 27.6 = 228.
    EXPECT_EQ(img.getColor(1, 0), PackBGRA(127, 228, 255, 255));
    EXPECT_EQ(img.getColor(2, 0), 0xFF010203u);
}

TEST(TmtcFill, FlipsAndTurnsMatchTheirIndexMaps)
{
    // Both must remain constants with constant initialisers: the lambdas below capture nothing, as
    // conversion to function pointers requires, and can read W and H only as constant values.
    const int32_t W = 33, H = 5;
    TMTC src(W, H);
    PaintPattern(src);
    struct Case {
        const char* what;
        void (*op)(TMTC&);
        // fromX and fromY map a result pixel back to the source pixel it must show.
        int32_t (*fromX)(int32_t x, int32_t y);
        int32_t (*fromY)(int32_t x, int32_t y);
    };
    const Case cases[] = {
        {"flipTB", [](TMTC& i) { i.flipTB(); }, [](int32_t x, int32_t) { return x; }, [](int32_t, int32_t y) { return H - 1 - y; }},
        {"flipLR", [](TMTC& i) { i.FilterMirror(); }, [](int32_t x, int32_t) { return W - 1 - x; }, [](int32_t, int32_t y) { return y; }},
        {"rot180", [](TMTC& i) { i.rot180(); }, [](int32_t x, int32_t) { return W - 1 - x; }, [](int32_t, int32_t y) { return H - 1 - y; }},
    };
    for (const Case& c : cases) {
        TMTC img(src);
        c.op(img);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                ASSERT_EQ(img.getColor(x, y), Pattern(c.fromX(x, y), c.fromY(x, y))) << c.what << " " << x << "," << y;
    }

    // A 3 x 3 box inside a larger image: corners change places diagonally, the centre stays.
    TMTC img(src);
    // The box spans 1 to 3, so a half turn sends x to 4 - x and y to 4 - y.
    sBox box{1, 1, 3, 3};
    ASSERT_TRUE(img.rot180(&box));
    EXPECT_EQ(img.getColor(2, 2), Pattern(2, 2));
    EXPECT_EQ(img.getColor(1, 1), Pattern(3, 3));
    EXPECT_EQ(img.getColor(3, 1), Pattern(1, 3));
    EXPECT_EQ(img.getColor(0, 0), Pattern(0, 0));

    // Quarter turns swap the sides, so their targets are H wide and W high. The right turn sends
    // (x, y) to (H - 1 - y, x), and a left turn of that result restores the source.
    TMTC right(H, W), left(H, W), half(W, H), back(W, H);
    src.FilterRotateRight(right);
    src.FilterRotateLeft(left);
    src.FilterRotate180(half);
    EXPECT_EQ(right.getColor(H - 1, 0), Pattern(0, 0));  // top-left goes to the top-right
    EXPECT_EQ(left.getColor(0, W - 1), Pattern(0, 0));   // and to the bottom-left
    EXPECT_EQ(half.getColor(0, 0), Pattern(W - 1, H - 1));
    right.FilterRotateLeft(back);
    EXPECT_EQ(Pixels(back), Pixels(src));
    TMTC tooSmall(H, W - 1);
    tooSmall.fillAll(0);
    src.FilterRotateRight(tooSmall);  // refused, not written past
    EXPECT_EQ(tooSmall.getColor(0, 0), 0u);
}

TEST(TmtcFill, ExchangeWithChannels)
{
    TMTC img(2, 1);
    img.pixelAt(0, 0)->all = PackBGRA(10, 20, 30, 100);
    img.pixelAt(1, 0)->all = PackBGRA(0, 255, 0, 255);
    TChannel ch(2, 1);
    *ch.seek(0, 0) = 255;
    *ch.seek(1, 0) = 0;
    const sPos at{0, 0};
    const sBox box{0, 0, 2, 1};
    // Values join what the channel already holds as c + s - c * s / 255: 255 with alpha 100 stays
    // 255, and 0 with alpha 255 becomes 255. The red pass below gives 100 + 30 - 11 = 119.
    ASSERT_TRUE(img.bltToChannel(ch, &at, &box, ctAlpha));
    EXPECT_EQ(*ch.seek(0, 0), 255);
    EXPECT_EQ(*ch.seek(1, 0), 255);
    *ch.seek(0, 0) = 100;
    ASSERT_TRUE(img.bltToChannel(ch, &at, &box, ctRed));
    EXPECT_EQ(*ch.seek(0, 0), 100 + 30 - 100 * 30 / 255);

    // Overwrites the channel with weighted grey and ignores alpha: the first pixel gives 1431950
    // >> 16 = 21 although its alpha is 100. The weights sum to 65536, so white would stay 255.
    img.grayToChannel(ch);
    EXPECT_EQ(*ch.seek(0, 0), (19595u * 30 + 38469u * 20 + 7472u * 10) >> 16);
    EXPECT_EQ(*ch.seek(1, 0), (38469u * 255) >> 16);

    // A channel copied in: 0 is transparent black, anything else opaque grey.
    *ch.seek(0, 0) = 0;
    *ch.seek(1, 0) = 7;
    ASSERT_TRUE(img.copyArea(ch, &at, &box));
    EXPECT_EQ(img.getColor(0, 0), 0u);
    EXPECT_EQ(img.getColor(1, 0), 0xFF070707u);

    // Alpha clipped by a channel, plain and inverted.
    img.fillAll(0xC8000000u);
    *ch.seek(0, 0) = 128;
    *ch.seek(1, 0) = 255;
    // Alpha is scaled by the channel value: 200 * 128 / 255 = 100. Inverted, the factor is 255 -
    // 128 = 127, giving 99, and a channel value of 255 clears the alpha.
    img.clipByAlphaChannel(ch, &at, &box, false);
    EXPECT_EQ(img.getColor(0, 0) >> 24, 200u * 128 / 255);
    EXPECT_EQ(img.getColor(1, 0) >> 24, 200u);
    // The first clip has already lowered the alpha, so it is restored before the inverted one.
    img.fillAll(0xC8000000u);
    img.clipByAlphaChannel(ch, &at, &box, true);
    EXPECT_EQ(img.getColor(0, 0) >> 24, 127u * 200 / 255);
    EXPECT_EQ(img.getColor(1, 0) >> 24, 0u);
}

TEST(TmtcFill, CopiesWithinOneImageOverlapSafely)
{
    TMTC img(4, 4);
    PaintPattern(img);
    const sPos down{1, 1};
    const sBox box{0, 0, 3, 3};
    // Source and target share pixels. A plain top-down copy would overwrite (1, 1) with (0, 0)
    // before reading it for (2, 2), smearing the corner along the diagonal.
    ASSERT_TRUE(img.copyArea(img, &down, &box));
    for (int32_t y = 1; y < 4; ++y)
        for (int32_t x = 1; x < 4; ++x) EXPECT_EQ(img.getColor(x, y), Pattern(x - 1, y - 1));
}

}  // namespace
