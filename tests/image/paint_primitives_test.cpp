#include "image/paint_primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "image/block_vmtc.h"
#include "image/channel.h"
#include "image/tmtc.h"

namespace {

struct Put {
    int32_t x, y;
    uint32_t coverage;
};
std::vector<Put> g_puts;
void RecordDab(psBGRA, int32_t x, int32_t y, uint32_t, uint32_t coverage) { g_puts.push_back({x, y, coverage}); }

// Installs a put routine for one test and restores the default afterwards.
struct ScopedDabPut {
    explicit ScopedDabPut(fptrDabPixelPut p) { SetDabPixelPut(p); g_puts.clear(); }
    ~ScopedDabPut() { SetDabPixelPut(nullptr); }
};

std::vector<uint8_t> Row(const TChannel& ch, int32_t y)
{
    std::vector<uint8_t> r;
    for (int32_t x = 0; x < ch.Width(); ++x) r.push_back(ch.PixelGet(x, y));
    return r;
}

TEST(PaintPrimitives, SpanCoverageAtEdges)
{
    struct Case {
        float cx, hw;
        std::vector<uint8_t> expect;  // pixels 0..7 of the row
    };
    const Case cases[] = {
        {5.25f, 1.0f, {0, 0, 0, 0, 191, 255, 63, 0}},   // 0.75, 1, 0.25 of full
        {5.5f, 0.25f, {0, 0, 0, 0, 0, 127, 0, 0}},      // inside one pixel: its width
        {0.5f, 1.0f, {255, 127, 0, 0, 0, 0, 0, 0}},     // cut at the left edge: full first pixel
        {7.5f, 1.0f, {0, 0, 0, 0, 0, 0, 127, 255}},     // the part beyond the right edge is dropped
    };
    for (const Case& c : cases) {
        TChannel ch(8, 3);
        ch.PixelFill(0);
        DrawSpanX(ch, 255, 0, c.cx, 1.7f, c.hw, 1.0f);
        EXPECT_EQ(Row(ch, 1), c.expect) << c.cx << " " << c.hw;
        EXPECT_EQ(Row(ch, 0), std::vector<uint8_t>(8, 0));
    }
}

// A disc's rows take their half-width at the row's top edge: the first row, whose edge lies on or
// above the disc, stays empty, and the last row is weighted by how far the disc reaches into it.
// Columns are the same with x and y exchanged. Recordings of the older engine were laid this way.
TEST(PaintPrimitives, DiscSpansTakeEachRowAtItsTopEdge)
{
    struct Case {
        float mx, my, r, alpha;
        std::vector<std::vector<uint8_t>> rows;  // rows 2..7, pixels 2..7
    };
    const Case cases[] = {
        // Rows 4 and 6: half-width sqrt(3), ends 0.732 of a pixel; row 5: half-width 2; row 3 empty.
        {5.0f, 5.0f, 2.0f, 1.0f,
         {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 186, 255, 255, 186, 0},
          {0, 255, 255, 255, 255, 0}, {0, 186, 255, 255, 186, 0}, {0, 0, 0, 0, 0, 0}}},
        // The disc reaches 0.3 into row 3, which still stays empty; the last row 6 gets 0.9 of the
        // opacity (full 114 of 0.45 x 255).
        {5.3f, 5.3f, 1.6f, 0.5f,
         {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 80, 127, 29, 0},
          {0, 34, 127, 127, 111, 0}, {0, 15, 114, 114, 84, 0}, {0, 0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        TChannel a(10, 10), b(10, 10);
        a.PixelFill(0);
        b.PixelFill(0);
        DrawDiscSpansX(a, 255, 0, c.mx, c.my, c.r, c.alpha);
        DrawDiscSpansY(b, 255, 0, c.my, c.mx, c.r, c.alpha);
        for (int32_t y = 2; y < 8; ++y)
            for (int32_t x = 2; x < 8; ++x) {
                EXPECT_EQ(a.PixelGet(x, y), c.rows[size_t(y - 2)][size_t(x - 2)]) << c.mx << " " << x << "," << y;
                EXPECT_EQ(b.PixelGet(y, x), a.PixelGet(x, y)) << c.mx << " " << x << "," << y;
            }
    }
    TChannel small(8, 8);
    small.PixelFill(0);
    DrawDiscSpansX(small, 255, 0, 4.5f, 4.5f, 0.4f, 1.0f);
    EXPECT_EQ(small.PixelGet(4, 4), 102);  // one span of width 0.8 at half opacity
    // Discs far away or not a number draw nothing and stay defined; an absurd radius covers all.
    TChannel ch(8, 8);
    ch.PixelFill(0);
    for (float v : {1e30f, -1e30f, NAN, INFINITY, -INFINITY}) {
        DrawDiscSpansX(ch, 255, 0, v, 4.0f, 2.0f, 1.0f);
        DrawDiscSpansX(ch, 255, 0, 4.0f, v, 2.0f, 1.0f);
        DrawDiscSpansY(ch, 255, 0, v, 4.0f, 2.0f, 1.0f);
        DrawDiscSpansY(ch, 255, 0, 4.0f, 4.0f, 2.0f, v == 1e30f ? NAN : -std::fabs(v));
    }
    DrawDiscSpansX(ch, 255, 0, 4.0f, 4.0f, NAN, 1.0f);
    for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(Row(ch, y), std::vector<uint8_t>(8, 0)) << y;
    DrawDiscSpansY(ch, 255, 0, 4.0f, 4.0f, 1e30f, 1.0f);
    for (int32_t y = 0; y < 8; ++y) EXPECT_EQ(Row(ch, y), std::vector<uint8_t>(8, 255)) << y;
}

// A disc cut by an edge of the channel lays the lines inside as it would on a larger channel: the
// lines cut off take neither the first line's nor the last line's weight with them.
TEST(PaintPrimitives, DiscSpansCutByAnEdgeKeepTheLinesInside)
{
    struct Case {
        float mx, my, r;
    };
    // Exact binary fractions, so that a disc moved by whole pixels keeps every distance.
    const Case cases[] = {
        {5.25f, 0.75f, 2.25f},   // reaches 1.5 above the top: the first line -2 lies outside
        {5.25f, 0.75f, 1.25f},   // reaches 0.5 above the top
        {4.5f, 9.25f, 2.25f},    // reaches 1.5 below the bottom
        {4.5f, 9.25f, 4.25f},    // reaches 3.5 below the bottom
        {5.0f, 8.5f, 1.25f},     // its last line is the channel's last
    };
    constexpr int32_t kShift = 6;
    for (const Case& c : cases) {
        for (bool horizontal : {true, false}) {
            // Rows of the X pass, columns of the Y pass; the large channel holds the whole disc
            // kShift lines further on.
            TChannel cut(10, 10), whole(22, 22);
            cut.PixelFill(0);
            whole.PixelFill(0);
            if (horizontal) {
                DrawDiscSpansX(cut, 255, 0, c.mx, c.my, c.r, 0.75f);
                DrawDiscSpansX(whole, 255, 0, c.mx, c.my + kShift, c.r, 0.75f);
            } else {
                DrawDiscSpansY(cut, 255, 0, c.my, c.mx, c.r, 0.75f);
                DrawDiscSpansY(whole, 255, 0, c.my + kShift, c.mx, c.r, 0.75f);
            }
            int32_t laid = 0;
            for (int32_t k = 0; k < 10; ++k)
                for (int32_t a = 0; a < 10; ++a) {
                    const uint8_t got = horizontal ? cut.PixelGet(a, k) : cut.PixelGet(k, a);
                    const uint8_t want = horizontal ? whole.PixelGet(a, k + kShift) : whole.PixelGet(k + kShift, a);
                    EXPECT_EQ(got, want) << c.my << " " << c.r << " line " << k << " at " << a << " " << horizontal;
                    laid += got != 0;
                }
            EXPECT_GT(laid, 2) << c.my << " " << c.r;
        }
    }
}

TEST(PaintPrimitives, DiscDabHandsEveryPixelOfItsSquare)
{
    ScopedDabPut scoped(RecordDab);
    TMTC tc(20, 20);
    DrawDiscTC(tc, 0xFF000000u, 10.5f, 10.5f, 1.0f, 1.0f);
    ASSERT_EQ(g_puts.size(), 9u);
    for (const Put& p : g_puts) EXPECT_EQ(p.coverage, (p.x == 10 && p.y == 10) ? 255u : 0u) << p.x << "," << p.y;

    g_puts.clear();
    DrawDiscTC(tc, 0, 0.5f, 0.5f, 3.0f, 0.5f);  // clipped at the corner; half opacity
    ASSERT_EQ(g_puts.size(), 16u);
    EXPECT_EQ(g_puts[0].x, 0);
    EXPECT_EQ(g_puts[0].coverage, 127u);
    g_puts.clear();
    DrawDiscTC(tc, 0, 5.0f, 5.0f, 3.0f, 0.0f);
    EXPECT_TRUE(g_puts.empty());
}

std::unique_ptr<CBlockVMTC> RandomSource(int32_t w, int32_t h, uint32_t seed)
{
    auto src = std::make_unique<CBlockVMTC>(w, h);
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint32_t c = rng();
            if ((rng() & 7) == 0) c &= 0x00FFFFFFu;  // some fully transparent pixels
            src->setPixel(x, y, c);
        }
    return src;
}

// The sliding column sums give exactly the whole-window sums.
TEST(PaintPrimitives, BlurDabSlidingSumsMatchWholeWindows)
{
    auto src = RandomSource(70, 50, 7);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-5.0f, 75.0f), rad(0.5f, 20.0f), op(0.1f, 1.0f);
    for (int iter = 0; iter < 40; ++iter) {
        const bool weighted = iter & 1;
        const int32_t n = int32_t(rng() % 5);
        const float cx = pos(rng), cy = pos(rng), r = rad(rng), o = op(rng);
        TMTC a(64, 48), b(64, 48);
        a.fillAll(0x80402010u);
        b.fillAll(0x80402010u);
        const bool ra = paint_primitives_detail::BlurDab(a, *src, n, cx, cy, r, o, weighted, true, true);
        const bool rb = paint_primitives_detail::BlurDab(b, *src, n, cx, cy, r, o, weighted, false, true);
        ASSERT_EQ(ra, rb);
        for (int32_t y = 0; y < 48; ++y)
            ASSERT_EQ(0, memcmp(a.pixelAt(0, y), b.pixelAt(0, y), 64 * 4)) << iter << " row " << y;
    }
}

// A window of more than 66051 opaque white pixels overflowed 32-bit premultiplied sums.
TEST(PaintPrimitives, BlurDabWideWindowKeepsItsAverage)
{
    CBlockVMTC src(400, 400);
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < 400; ++x) src.setPixel(x, y, 0xFFFFFFFFu);
    // Over a uniform source every window size gives the same dab.
    TMTC wide(16, 16), narrow(16, 16);
    wide.fillAll(0xFF000000u);
    narrow.fillAll(0xFF000000u);
    ASSERT_TRUE(DrawBlurDabAlpha(wide, src, 150, 8.0f, 8.0f, 3.0f, 1.0f));
    ASSERT_TRUE(DrawBlurDabAlpha(narrow, src, 1, 8.0f, 8.0f, 3.0f, 1.0f));
    EXPECT_NE(narrow.getColor(8, 8), 0xFF000000u);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(wide.getColor(x, y), narrow.getColor(x, y)) << x << "," << y;
}

TEST(PaintPrimitives, SmoothMaskedWeightsFollowTheMask)
{
    CBlockVMTC src(5, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 5; ++x) src.setPixel(x, y, (x == 2 && y == 2) ? 0xFFFFFFFFu : 0xFF000000u);
    for (uint8_t m : {uint8_t(0), uint8_t(1), uint8_t(255)}) {
        TMTC t(5, 5);
        t.fillAll(0x40000000u);
        TChannel mask(5, 5);
        mask.PixelFill(m);
        const sBox box{0, 0, 5, 5};
        BltSmoothMasked(t, src, mask, nullptr, &box);
        // Mask 0 or 1: the source itself. Mask 255: the centre weighs 1 of 9.
        const uint32_t centre = m < 2 ? 255u : 255u * 255u * 1u / (255u * 9u);
        EXPECT_EQ(t.getColor(2, 2) & 0xFF, centre) << int(m);
        EXPECT_EQ(t.getColor(2, 2) >> 24, 0x40u);  // the target keeps its alpha
        EXPECT_EQ(t.getColor(1, 1) & 0xFF, m < 2 ? 0u : 255u / 9u);
    }
}

TEST(PaintPrimitives, CoverageToImageRaisesAlphaAndReportsCoveragePositions)
{
    ScopedDabPut scoped(RecordDab);
    TChannel cov(4, 4);
    cov.PixelFill(0);
    cov.kv11_PixelPut(1, 1, 200, 255);
    cov.kv11_PixelPut(2, 1, 0, 255);
    TMTC t(8, 8);
    t.fillAll(0x10000000u);
    const sPos dpos{3, 3};
    const sBox box{1, 1, 2, 2};
    ASSERT_TRUE(BltCoverageToTC(t, cov, &dpos, &box, 0xFF0000FFu, 255, true));
    ASSERT_EQ(g_puts.size(), 1u);
    EXPECT_EQ(g_puts[0].x, 1);
    EXPECT_EQ(g_puts[0].y, 1);
    EXPECT_EQ(g_puts[0].coverage, 200u);
    EXPECT_EQ(t.getColor(3, 3) >> 24, 200u);
    EXPECT_EQ(t.getColor(4, 3) >> 24, 0x10u);
    const sPos outside{9, 9};
    EXPECT_FALSE(BltCoverageToTC(t, cov, &outside, &box, 0, 255, false));
}

}  // namespace
