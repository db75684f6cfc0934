#include "image/paint_primitives.h"

#include <gtest/gtest.h>

#include <limits>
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

// The rows' half-widths are taken at the row centres, so a disc is symmetric about its centre in
// both directions, and the vertical spans draw the transpose of the horizontal ones.
TEST(PaintPrimitives, DiscSpansAreCentred)
{
    for (float r : {1.0f, 2.5f, 3.7f}) {
        TChannel a(24, 24), b(24, 24);
        a.PixelFill(0);
        b.PixelFill(0);
        DrawDiscSpansX(a, 255, 0, 12.0f, 12.0f, r, 1.0f);
        DrawDiscSpansY(b, 255, 0, 12.0f, 12.0f, r, 1.0f);
        int32_t total = 0;
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 24; ++x) {
                total += a.PixelGet(x, y);
                EXPECT_EQ(a.PixelGet(x, y), a.PixelGet(x, 23 - y)) << r << " " << x << "," << y;
                EXPECT_EQ(a.PixelGet(x, y), a.PixelGet(23 - x, y)) << r;
                EXPECT_EQ(a.PixelGet(x, y), b.PixelGet(y, x)) << r;
            }
        EXPECT_GT(total, 0);
    }
    TChannel small(8, 8);
    small.PixelFill(0);
    DrawDiscSpansX(small, 255, 0, 4.5f, 4.5f, 0.4f, 1.0f);
    EXPECT_EQ(small.PixelGet(4, 4), 102);  // one span of width 0.8 at half opacity
}

// Recorded dabs may sit anywhere at any size: a disc far larger than the channel covers it whole,
// one far outside or at no place at all draws nothing, and neither walks lines it cannot draw.
TEST(PaintPrimitives, DiscSpansFarAndHugeDrawOnlyInside)
{
    struct Case {
        const char* what;
        float mx, my, r;
        uint32_t everywhere;  // what every pixel holds afterwards
    } cases[] = {
        {"a disc round the channel", 4.0f, 4.0f, 1e30f, 255},
        {"a huge disc far away", -5.2e34f, 3.0f, 1e18f, 0},
        {"a centre that is no number", std::numeric_limits<float>::quiet_NaN(), 4.0f, 3.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool x : {true, false}) {
            TChannel ch(8, 8);
            ch.PixelFill(0);
            if (x) DrawDiscSpansX(ch, 255, 0, c.mx, c.my, c.r, 1.0f);
            else DrawDiscSpansY(ch, 255, 0, c.mx, c.my, c.r, 1.0f);
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t px = 0; px < 8; ++px) ASSERT_EQ(ch.PixelGet(px, y), c.everywhere) << px << "," << y;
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
