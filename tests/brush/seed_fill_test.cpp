#include "brush/seed_fill.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/block_vch.h"
#include "image/channel.h"
#include "image/tmtc.h"

namespace {

struct Image : TMTC {
    Image(int32_t w, int32_t h, uint32_t fill)
    {
        EXPECT_TRUE(Resize(w, h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) pixelAt(x, y)->all = fill;
    }
};

// The graded values as the spans lay them, before the mask is made solid.
class GradedFill : public CSeedFillTCWithAlpha {
public:
    using CSeedFillTCWithAlpha::CSeedFillTCWithAlpha;

protected:
    bool finish() override { return true; }
};

int At(const TChannel& ch, int32_t x, int32_t y) { return *ch.seek(x, y); }

TEST(SeedFill, CoverageFallsWithDistanceAndNeverReachesZero)
{
    Image img(5, 1, 0xFF646464u);
    img.pixelAt(1, 0)->all = 0xFF676464u;  // red 3 off: distance 9
    img.pixelAt(2, 0)->all = 0xFF666464u;  // red 2 off: distance 4
    img.pixelAt(3, 0)->all = 0xFF686464u;  // red 4 off: beyond the limit, a wall
    TChannel ch(5, 1);
    GradedFill f(8192, img, ch, {0, 0, 5, 1});
    ASSERT_TRUE(f.start({0, 0}, 0));
    EXPECT_EQ(f.limit(), 10);
    const int expect[5] = {255, 25, 153, 0, 0};
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(At(ch, x, 0), expect[x]) << x;
    EXPECT_EQ(f.FillRect(), (sRect{0, 0, 2, 0}));
    // At the limit a pixel still gets 1.
    TChannel ch2(5, 1);
    GradedFill g(8192, img, ch2, {0, 0, 5, 1});
    ASSERT_TRUE(g.start({0, 0}, 9));
    EXPECT_EQ(At(ch2, 1, 0), 1);
}

TEST(SeedFill, RefusalsFillNothing)
{
    Image img(4, 4, 0xFF000000u);
    struct Case {
        int32_t budget;
        sPos seed;
        sRect clip;
        bool premarked;
    };
    for (const Case& c : {Case{0, {1, 1}, {0, 0, 4, 4}, false}, Case{8192, {4, 1}, {0, 0, 4, 4}, false},
                          Case{8192, {1, 1}, {2, 2, 4, 4}, false}, Case{8192, {1, 1}, {0, 0, 4, 4}, true},
                          Case{8192, {1, 1}, {0, 0, 40, 40}, false}}) {
        TChannel ch(4, 4);
        if (c.premarked) *ch.seek(1, 1) = 9;
        CSeedFillTCWithAlpha f(c.budget, img, ch, c.clip);
        const bool filled = f.start(c.seed, 0);
        // Only the last case (a clip larger than the image, taken down to it) fills.
        EXPECT_EQ(filled, c.clip.x1 == 40);
        EXPECT_FALSE(f.overflow());
    }
}

TEST(SeedFill, TransparencyRules)
{
    // A transparent seed fills transparent pixels and those with 2 a^2 within the limit.
    Image glass(4, 1, 0x00FF00FFu);
    glass.pixelAt(1, 0)->all = 0x02000000u;  // 2 x 4 = 8: within 10
    glass.pixelAt(2, 0)->all = 0x03000000u;  // 18: beyond
    TChannel ch(4, 1);
    CSeedFillTCWithAlpha f(8192, glass, ch, {0, 0, 4, 1});
    ASSERT_TRUE(f.start({0, 0}, 0));
    EXPECT_EQ(At(ch, 1, 0), 255);
    EXPECT_EQ(At(ch, 2, 0), 0);
    // The extent never takes in the origin by accident.
    TChannel ch2(4, 1);
    CSeedFillTCWithAlpha f2(8192, glass, ch2, {0, 0, 4, 1});
    ASSERT_TRUE(f2.start({3, 0}, 0));
    EXPECT_EQ(f2.FillRect(), (sRect{3, 0, 3, 0}));

    // Half-transparent pixels are compared over black for a light seed and over white for a dark
    // one; each pixel below matches its seed only over the right background.
    struct Case {
        uint32_t seed, pixel;
    };
    for (const Case& c : {Case{0xFFC8C8C8u, 0xC8FFFFFFu}, Case{0xFF646464u, 0x9B000000u}}) {
        Image img(2, 1, c.seed);
        img.pixelAt(1, 0)->all = c.pixel;
        TChannel m(2, 1);
        CSeedFillTCWithAlpha s(8192, img, m, {0, 0, 2, 1});
        ASSERT_TRUE(s.start({0, 0}, 100));
        EXPECT_EQ(At(m, 1, 0), 255) << std::hex << c.seed;
    }
}

TEST(SeedFill, SelectionAndClipBoundTheFill)
{
    Image img(6, 6, 0xFF102030u);
    CBlockVCH sel(8, 8);
    ASSERT_TRUE(sel.fillArea(sBox{1, 1, 3, 8}, 255));  // image columns 0..2 through ofs (1, 1)
    TChannel ch(6, 6);
    CSeedFillTCWithMask f(8192, img, ch, {0, 1, 6, 5}, {1, 1}, sel);
    ASSERT_TRUE(f.start({1, 2}, 0));
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            const bool in = x <= 2 && y >= 1 && y <= 4;
            EXPECT_EQ(At(ch, x, y), in ? 255 : 0) << x << "," << y;
        }
}

TEST(SeedFill, BudgetOverflowStopsWithTheFlag)
{
    // A comb: a spine along the top and teeth down every other column queue one point per tooth.
    Image img(200, 6, 0xFFFFFFFFu);
    for (int32_t x = 1; x < 200; x += 2)
        for (int32_t y = 1; y < 6; ++y) img.pixelAt(x, y)->all = 0xFF000000u;
    struct Case {
        int32_t budget;
        bool overflow;
    };
    for (const Case& c : {Case{8, true}, Case{8192, false}}) {
        TChannel ch(200, 6);
        CSeedFillTCWithAlpha f(c.budget, img, ch, {0, 0, 200, 6});
        f.setAntiAlias(true);
        EXPECT_TRUE(f.start({0, 0}, 0));
        EXPECT_EQ(f.overflow(), c.overflow);
        // A finished fill is solid; an overflowed one is left as the spans laid it.
        EXPECT_EQ(At(ch, 198, 5), c.overflow ? 0 : 255);
    }
}

}  // namespace
