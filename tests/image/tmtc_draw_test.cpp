#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <random>
#include <string>

#include "image/tmtc.h"
#include "tests/image/tmtc_test_util.h"

using namespace tmtc_test;

namespace {

// Put routines that make coverage visible: the blue byte counts visits or takes the coverage.
void CountPut(psBGRA d, uint32_t, uint32_t) { d->B = uint8_t(d->B + 1); }
void CoveragePut(psBGRA d, uint32_t, uint32_t a)
{
    d->B = uint8_t(a);
    d->A = 1;
}
void AddCoveragePut(psBGRA d, uint32_t, uint32_t a)
{
    const uint32_t sum = (uint32_t(d->G) << 8 | d->B) + a;
    d->B = uint8_t(sum);
    d->G = uint8_t(sum >> 8);
}

// One character per pixel: '#' where the blue byte is set.
std::string Mask(const TMTC& img)
{
    std::string s;
    for (int32_t y = 0; y < img.Height(); ++y) {
        for (int32_t x = 0; x < img.Width(); ++x) s += (img.getColor(x, y) & 0xFF) ? '#' : '.';
        s += '\n';
    }
    return s;
}

TEST(TmtcDraw, FramesDrawEveryPixelOnce)
{
    TMTC img(6, 6);
    for (const sBox box : {sBox{1, 1, 1, 1}, sBox{1, 1, 2, 2}, sBox{0, 0, 6, 4}, sBox{2, 0, 1, 5}}) {
        img.fillAll(0);
        img.frameBox(&box, 0, 255, CountPut);
        int32_t drawn = 0;
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                const uint32_t n = img.getColor(x, y) & 0xFF;
                const bool edge = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h &&
                                  (x == box.x || y == box.y || x == box.x + box.w - 1 || y == box.y + box.h - 1);
                ASSERT_EQ(n, edge ? 1u : 0u) << box.w << "x" << box.h << " at " << x << "," << y;
                drawn += int32_t(n);
            }
        EXPECT_GT(drawn, 0);
    }
}

TEST(TmtcDraw, LineCoverageRunsFromEndToEnd)
{
    TMTC img(6, 4);
    img.fillAll(0);
    img.drawLine(0, 0, 0, 4, 2, 255, 0, CoveragePut);
    const std::pair<sPos, uint32_t> expect[] = {{{0, 0}, 0}, {{1, 0}, 63}, {{2, 1}, 127}, {{3, 1}, 191}, {{4, 2}, 255}};
    int32_t drawn = 0;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) drawn += img.getColor(x, y) != 0;
    EXPECT_EQ(drawn, 5);
    for (const auto& [p, a] : expect) EXPECT_EQ(img.getColor(p.x, p.y), 0x01000000u | a) << p.x;
}

TEST(TmtcDraw, LinesFromFarOutsideDrawTheirVisibleSteps)
{
    // Every step e of 0..n, written out, against lines that start and end anywhere around the image.
    std::mt19937 rng(3);
    TMTC img(9, 7), ref(9, 7);
    for (int i = 0; i < 3000; ++i) {
        auto coord = [&](int32_t span) { return int32_t(rng() % uint32_t(3 * span)) - span; };
        const int32_t x0 = coord(9), y0 = coord(7), x1 = coord(9), y1 = coord(7);
        img.fillAll(0);
        ref.fillAll(0);
        img.drawLine(x0, y0, 0, x1, y1, 255, 0, CoveragePut);
        const int64_t dx = x1 - x0, dy = y1 - y0, n = std::max(std::abs(dx), std::abs(dy));
        for (int64_t e = 0; e <= n; ++e) {
            const int64_t x = x0 + (n ? e * dx / n : 0), y = y0 + (n ? e * dy / n : 0);
            if (x >= 0 && y >= 0 && x < 9 && y < 7) CoveragePut(ref.pixelAt(int32_t(x), int32_t(y)), 0, uint32_t(n ? 255 * e / n : 0));
        }
        ASSERT_EQ(Pixels(img), Pixels(ref)) << x0 << "," << y0 << " - " << x1 << "," << y1;
    }
    img.fillAll(0);
    img.drawLine(-2000000000, 3, 0, 2000000000, 3, 0, 0, CountPut);  // quick, not four billion steps
    EXPECT_EQ(Mask(img).substr(3 * 10, 10), "#########\n");
}

TEST(TmtcDraw, ClippingLinePicksTheBorderTheLineCrosses)
{
    struct Case {
        sSize size;
        sFPos sp, ep;
        sFPos wantSp, wantEp;
    };
    const Case cases[] = {
        // Beyond the right border and above the top: the right border is crossed first.
        {{100, 10}, {50, 5}, {150, -1}, {50, 5}, {100, 2}},
        // A tall image, beyond the bottom and the right: the right border.
        {{10, 100}, {5, 50}, {20, 150}, {5, 50}, {10, 83.333336f}},
        // Both ends outside, through the image.
        {{10, 10}, {-10, 5}, {20, 5}, {0, 5}, {10, 5}},
        // Missing the image: unchanged.
        {{10, 10}, {20, 20}, {30, 40}, {20, 20}, {30, 40}},
    };
    for (const Case& c : cases) {
        TMTC img(c.size.x, c.size.y);
        sFPos sp = c.sp, ep = c.ep;
        img.clippingLine(&sp, &ep);
        EXPECT_FLOAT_EQ(sp.x, c.wantSp.x);
        EXPECT_FLOAT_EQ(sp.y, c.wantSp.y);
        EXPECT_FLOAT_EQ(ep.x, c.wantEp.x);
        EXPECT_FLOAT_EQ(ep.y, c.wantEp.y);
    }

    // A clipped line from far away draws its visible part without walking the rest.
    TMTC img(10, 10);
    img.fillAll(0);
    const sFPos a{-1e9f, 5}, b{1e9f, 5};
    img.drawLine(&a, &b, 255, 255, 0, CoveragePut, true);
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(img.getColor(x, 5), 0x010000FFu) << x;
}

TEST(TmtcDraw, AntiAliasedLineSplitsCoverageBetweenTwoPixels)
{
    TMTC img(12, 8);
    img.fillAll(0);
    img.drawAALine(1, 1, 11, 5, 0, 200, AddCoveragePut);
    // Between the end points each column gets exactly the line's coverage in total.
    for (int32_t x = 1; x <= 10; ++x) {
        uint32_t sum = 0;
        for (int32_t y = 0; y < 8; ++y) sum += img.getColor(x, y) & 0xFFFF;
        EXPECT_EQ(sum, 200u) << x;
    }

    img.fillAll(0);
    img.drawAALine(-3, 2, 40, 2, 0, 9, CountPut);  // straight runs are clipped, ends included
    EXPECT_EQ(Mask(img).substr(2 * 13, 13), "############\n");
    img.fillAll(0);
    img.drawAALine(3, 9, 3, 20, 0, 9, CountPut);  // a column below the image
    EXPECT_EQ(Mask(img).find('#'), std::string::npos);
}

TEST(TmtcDraw, FixedPointLinesBlendTwoPixels)
{
    TMTC img(6, 6);
    img.fillAll(0xFF000000u);
    img.DrawLine(0, 2.5f, 4, 2.5f, 0xFFFFFFFFu, true);
    for (int32_t x = 0; x <= 4; ++x) {
        EXPECT_EQ(img.getColor(x, 2), 0xFF7F7F7Fu) << x;
        EXPECT_EQ(img.getColor(x, 3), 0xFF808080u) << x;
    }
    EXPECT_EQ(img.getColor(5, 2), 0xFF000000u);

    img.fillAll(0);
    img.DrawALine(0, 1, 0, 3, 1, 1, 0x000000FFu, false);
    EXPECT_EQ(img.getColor(0, 1), 0u);
    EXPECT_EQ(img.getColor(1, 1), 63u);  // Trunc(0.25 * 255), on black
    EXPECT_EQ(img.getColor(2, 1), 127u);
    EXPECT_EQ(img.getColor(3, 1), 191u);
}

// A circle's pixels lie in columns box.x .. box.x + w and rows box.y .. box.y + h: an even box
// gives the whole circle about its middle, its bottom row and right column included.
TEST(TmtcDraw, CirclesReachTheirBoxsFarRowAndColumn)
{
    TMTC img(7, 7);
    img.fillAll(0);
    const sBox five{0, 0, 5, 5};
    img.drawCircle(&five, 0xFF0000FFu, true);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 7; ++x)
            EXPECT_EQ(img.getColor(x, y) != 0, (x - 2) * (x - 2) + (y - 2) * (y - 2) <= 4) << x << "," << y;

    img.fillAll(0);
    const sBox four{1, 1, 4, 4};
    img.drawCircle(&four, 0xFF0000FFu, true);
    EXPECT_EQ(Mask(img), ".......\n"
                         "...#...\n"
                         "..###..\n"
                         ".#####.\n"
                         "..###..\n"
                         "...#...\n"
                         ".......\n");

    // The outlines of an even box and of the odd one with the same circle agree: the even box's
    // lower half starts from its bottom row box.y + h.
    for (const sBox box : {sBox{1, 1, 8, 8}, sBox{1, 1, 9, 9}}) {
        TMTC ring(11, 11);
        ring.fillAll(0);
        ring.drawCircle(&box, 0xFF0000FFu, false);
        EXPECT_EQ(Mask(ring), "...........\n"
                              ".....#.....\n"
                              "...##.##...\n"
                              "..#.....#..\n"
                              "..#.....#..\n"
                              ".#.......#.\n"
                              "..#.....#..\n"
                              "..#.....#..\n"
                              "...##.##...\n"
                              ".....#.....\n"
                              "...........\n")
            << box.w;
    }
}

TEST(TmtcDraw, DiscsCoverTheirArea)
{
    static TMTC* target = nullptr;
    TMTC img(20, 20);
    target = &img;
    SetTCPixelPut([](TMTC& t, int32_t x, int32_t y, uint32_t, uint8_t a) {
        if (&t == target) t.pixelAt(x, y)->all = a;
    });
    img.fillAll(0);
    img.exDrawCircle(10, 10, 4, 0, 1.0f, true, false);
    uint32_t total = 0;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x) total += img.getColor(x, y);
    EXPECT_NEAR(total / 255.0, M_PI * 16, 1.0);
    EXPECT_EQ(img.getColor(10, 10), 255u);
    EXPECT_EQ(img.getColor(10, 10), img.getColor(9, 9));
    // Sub-samples sit at the top-left of their quarter cells, so the rim leans right and down.
    EXPECT_EQ(img.getColor(13, 10), 255u);
    EXPECT_EQ(img.getColor(6, 10), 255u * 12 / 16);

    // Smoothing fades toward the rim; without anti-aliasing partial pixels take full coverage.
    img.fillAll(0);
    img.exDrawCircle(10, 10, 4, 0, 1.0f, true, true);
    EXPECT_EQ(img.getColor(10, 10), (255u * 255) >> 8);
    EXPECT_LT(img.getColor(13, 10), img.getColor(11, 10));
    img.fillAll(0);
    img.exDrawCircle(10, 10, 4, 0, 1.0f, false, false);
    EXPECT_EQ(img.getColor(13, 11), 255u);
    SetTCPixelPut(nullptr);

    // kv11_DrawCircle blends through the table put; nothing for a zero radius.
    img.fillAll(0xFF000000u);
    img.kv11_DrawCircle(10, 10, 0, 0xFFFFFFFFu, 1.0f, true, false);
    img.kv11_DrawCircle(1e30f, -1e30f, 1e30f, 0xFFFFFFFFu, 1.0f, true, false);  // absurd, clipped
    img.fillAll(0xFF000000u);
    img.kv11_DrawCircle(10, 10, 3, 0xFFFFFFFFu, 1.0f, true, false);
    EXPECT_EQ(img.getColor(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(img.getColor(15, 10), 0xFF000000u);
}

TEST(TmtcDraw, FindRectBoundsThePixelsWithAlpha)
{
    TMTC img(8, 6);
    img.fillAll(0x00FFFFFFu);
    sRect r{-1, -1, -1, -1};
    EXPECT_FALSE(img.findRect(&r));
    EXPECT_EQ(r.x0, -1);
    img.pixelAt(2, 1)->A = 1;
    img.pixelAt(5, 3)->A = 255;
    ASSERT_TRUE(img.findRect(&r));
    EXPECT_EQ(r.x0, 2);
    EXPECT_EQ(r.y0, 1);
    EXPECT_EQ(r.x1, 6);
    EXPECT_EQ(r.y1, 4);
}

TEST(TmtcResample, ReductionsAverageTheirBlocks)
{
    TMTC src(8, 8);
    PaintPattern(src);
    auto byteOf = [](uint32_t p, int k) { return (p >> (8 * k)) & 255; };

    // 16 points over a 2 x 2 block count each pixel four times: the block's mean.
    TMTC half(4, 4);
    src.FilterSmallenHQ(half);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            for (int k = 0; k < 4; ++k) {
                uint32_t sum = 0;
                for (int32_t j = 0; j < 2; ++j)
                    for (int32_t i = 0; i < 2; ++i) sum += byteOf(Pattern(2 * x + i, 2 * y + j), k);
                ASSERT_EQ(byteOf(half.getColor(x, y), k), sum / 4) << x << "," << y << " byte " << k;
            }

    TMTC one(1, 1);
    TMTC four(4, 4);
    PaintPattern(four);
    four.FilterSmallenHQ(one);
    for (int k = 0; k < 4; ++k) {
        uint32_t sum = 0;
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) sum += byteOf(Pattern(x, y), k);
        EXPECT_EQ(byteOf(one.getColor(0, 0), k), sum >> 4);
    }

    // The box average takes (w / dw + 1) x (h / dh + 1) pixels, clamped at the edges.
    TMTC box(4, 4);
    src.FilterSmallen(box);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            for (int k = 0; k < 4; ++k) {
                uint32_t sum = 0;
                for (int32_t j = 0; j < 3; ++j)
                    for (int32_t i = 0; i < 3; ++i) sum += byteOf(Pattern(std::min(2 * x + i, 7), std::min(2 * y + j, 7)), k);
                ASSERT_EQ(byteOf(box.getColor(x, y), k), sum / 9) << x << "," << y << " byte " << k;
            }

    box.fillAll(0);
    EXPECT_TRUE(src.FilterSmallenPart(box, 3, -1, 5, 2));
    EXPECT_EQ(box.getColor(2, 0), 0u);
    EXPECT_NE(box.getColor(3, 0), 0u);
    EXPECT_EQ(box.getColor(3, 1), 0u);
    EXPECT_FALSE(src.FilterSmallenPart(box, 4, 0, 2, 2));

    TMTC empty, thin(0, 5);
    src.FilterSmallenHQ(empty);  // no destination, no division by its size
    src.FilterSmallen(thin);
}

TEST(TmtcResample, StretchMapsWholeBoxesEvenWhenPartlyOutside)
{
    TMTC src(2, 2);
    PaintPattern(src);
    TMTC dst(4, 4);
    const sBox all{0, 0, 4, 4}, s2{0, 0, 2, 2};
    ASSERT_TRUE(dst.stretchImage(src, &all, &s2));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(dst.getColor(x, y), Pattern(x / 2, y / 2));

    // Half the destination box lies left of the image: the visible half shows the source's
    // right half, doubled, not the whole source squeezed.
    TMTC wide(4, 2);
    PaintPattern(wide);
    const sBox dbx{-4, 0, 8, 4}, sbx{0, 0, 4, 2};
    ASSERT_TRUE(dst.stretchImage(wide, &dbx, &sbx));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(dst.getColor(x, y), Pattern(2 + x / 2, y / 2)) << x << "," << y;

    // A source box partly outside the source leaves the matching destination pixels alone.
    dst.fillAll(0);
    const sBox d1{0, 0, 4, 2}, sOut{-2, 0, 4, 2};
    ASSERT_TRUE(dst.stretchImage(src, &d1, &sOut));
    EXPECT_EQ(dst.getColor(1, 0), 0u);
    EXPECT_EQ(dst.getColor(2, 0), Pattern(0, 0));
    EXPECT_EQ(dst.getColor(3, 1), Pattern(1, 1));

    const sBox zero{0, 0, 0, 4};
    EXPECT_FALSE(dst.stretchImage(src, &zero, &s2));
    EXPECT_FALSE(dst.stretchImage(src, &all, &zero));
}

TEST(TmtcResample, RotationAtZeroAngleCentresTheSource)
{
    TMTC src(4, 4), dst(8, 8);
    PaintPattern(src);
    const sPos centre{2, 2};
    ASSERT_TRUE(src.BltRotation(dst, &centre, 0, 1));
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            const bool in = x >= 1 && x <= 4 && y >= 1 && y <= 4;
            EXPECT_EQ(dst.getColor(x, y), in ? Pattern(x - 1, y - 1) : kRotationBackground) << x << "," << y;
        }
    // Zoom 2 shows every second source pixel; a box limits what is written.
    dst.fillAll(0);
    const sBox part{0, 0, 8, 1};
    ASSERT_TRUE(src.BltRotationPart(dst, &centre, &part, 0, 2));
    EXPECT_EQ(dst.getColor(3, 0), kRotationBackground);  // source row 2 + 2 * (0 - 3.5) + 0.5 < 0
    EXPECT_EQ(dst.getColor(3, 1), 0u);
    const sBox out{8, 0, 2, 2};
    EXPECT_FALSE(src.BltRotationPart(dst, &centre, &out, 0, 1));
}

}  // namespace

namespace {

// Extreme arguments: nothing may overflow, read or write outside, or run for long (the sanitizer
// build checks the first two).
TEST(TmtcDraw, AbsurdArgumentsAreHandled)
{
    TMTC img(8, 8), other(5, 5);
    PaintPattern(img);
    PaintPattern(other);
    const int32_t ints[] = {INT32_MIN, -1000000000, -1, 0, 3, 1000000000, INT32_MAX};
    const float floats[] = {-1e30f, -70000.0f, -0.5f, 0.0f, 2.5f, 70000.0f, 1e30f, NAN, INFINITY};
    for (const int32_t a : ints)
        for (const int32_t b : ints) {
            img.drawAALine(a, b, b, a, 0xFF00FF00u, 200, PutNormal);
            img.drawAALine(a, 3, b, 4, 0xFF00FF00u, 0xFFFFFFFFu, PutNormal);
            img.drawLine(a, b, 0, b, a, 255, 0xFF0000FFu, PutNormal);
            const sBox box{a, b, b, a};
            img.frameBox(&box, 0xFFFFFFFFu, 255, PutNormal);
            sBox fill = box;
            img.fillBox(&fill, 0xFF123456u);
            const sPos at{a, b};
            other.bltToEx(img, &at, &box, 255, PutNormal);
            img.mixWith(other, &at, &box, 255, 255, PutNormal);
            img.copyArea(other, &at, &box);
            img.stretchImage(other, &box, &box);
            other.FilterSmallenPart(img, a, b, b, a);
            other.bltPartEx2(img, a, b, b, a, a, b, 128, PutNormal);
            other.kv11_BltPart(img, a, b, b, a, a, b, 128);
            img.bltWithKey(other, a, b, 0, 200);
            sBox b2 = box;
            img.maskImage(&b2, 0xFF, 0);
            b2 = box;
            img.flipTB(&b2);
            b2 = box;
            img.rot180(&b2);
            b2 = box;
            const sSize cell{std::max(1, std::abs(a % 7)), std::max(1, std::abs(b % 5))};
            img.fillCheckBoardEx(&b2, &cell, 0, 1);
            sRect r = BoxToRect(sBox{a % 64, b % 64, 5, 5});
            img.mixInvCheckBoard(&r, &at, &cell, 0, 1);
            const sBox small{a % 64, b % 64, std::abs(a % 16), std::abs(b % 16)};
            img.drawCircle(&small, 0xFF000000u, false);
            img.drawCircle(&small, 0xFF000000u, true);
        }
    // A circle far larger than the image: its rows off the image cost no column walk.
    const sBox huge{-1000000, -1000000, 2000000, 2000000};
    img.drawCircle(&huge, 0xFF000000u, false);
    img.drawCircle(&huge, 0xFF000000u, true);
    for (const float f : floats)
        for (const float g : floats) {
            img.DrawLine(f, g, g, f, 0xFFFFFFFFu, true);
            img.DrawALine(f, 3, g, g, 4, f, 0xFFFFFFFFu, true);
            img.kv11_DrawCircle(f, g, std::fabs(g), 0xFFFFFFFFu, f, true, true);
            img.exDrawCircle(g, f, 3, 0xFFFFFFFFu, 1.0f, true, true);
            const sFPos p{f, g}, q{g, f};
            img.drawLine(&p, &q, 0, 255, 0xFFFFFFFFu, PutNormal, true);
            sFPos cp = p, cq = q;
            img.clippingLine(&cp, &cq);
            const sPos centre{int32_t(g == g && std::fabs(g) < 1e9f ? g : 0), 2};
            other.BltRotation(img, &centre, f, g);
        }
    SUCCEED();
}

}  // namespace
