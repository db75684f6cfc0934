/*
 * Checks growing and shrinking of a selection mask on small masks whose pixels are set one by one.
 * A result comes back as a channel plus an origin, and At turns paper positions into channel
 * positions before values are compared. The fixed cases pin the element's shape, the placement of
 * a grown area and the inputs that are refused. The random case compares whole results with
 * Reference, which walks the element pixel by pixel. Reference takes the element's shape from
 * SelectMorphHalfHeight, so that function has its own check against literal tables.
 */
#include "aids/select_morph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "image/block_vch.h"
#include "image/channel.h"

namespace {

// A mask image of w x h with the given non-zero pixels.
struct Px {
    int32_t x, y;
    uint8_t v;
};
std::unique_ptr<CBlockVCH> MakeMask(int32_t w, int32_t h, const std::vector<Px>& px)
{
    auto m = std::make_unique<CBlockVCH>(w, h);
    for (const Px& p : px)
        m->setPixel(p.x, p.y, p.v);
    return m;
}

// The result as paper pixels: value at paper (x, y), 0 outside the channel.
int At(const TChannel& ch, const sPos& origin, int32_t x, int32_t y)
{
    // The origin is added to a paper position to get the channel position. With origin x -7, paper
    // column 106 is channel column 99, the last one of a channel 100 wide; column 107 falls
    // outside and reads as 0.
    const int32_t cx = x + origin.x, cy = y + origin.y;
    if (cx < 0 || cy < 0 || cx >= ch.Width() || cy >= ch.Height())
        return 0;
    return ch.getColor(cx, cy);
}

// The extremum over the element straight from its definition, pixels outside the processed area
// (the non-zero rectangle, grown by n when expanding) counting as 0.
int Reference(const CBlockVCH& m, int32_t n, int32_t x, int32_t y, bool expand)
{
    sRect r;
    // A mask with no set pixel has no rectangle to process, so the answer is 0 for both
    // operations.
    if (!m.findRect(&r))
        return 0;
    if (expand)
        RectInflate(r, n);
    // Each start value is neutral for its operation: 0 never wins a maximum and 255 never wins a
    // minimum, so the first pixel read replaces it or equals it.
    int best = expand ? 0 : 255;
    for (int32_t d = -n; d <= n; ++d) {
        const int32_t hh = SelectMorphHalfHeight(n, d);
        for (int32_t k = -hh; k <= hh; ++k) {
            const int32_t sx = x + d, sy = y + k;
            const bool inside = sx >= r.x0 && sx < r.x1 && sy >= r.y0 && sy < r.y1;
            const int v = inside ? int(m.pixelGet2(sx, sy)) : 0;
            best = expand ? std::max(best, v) : std::min(best, v);
        }
    }
    return best;
}

TEST(SelectMorph, ElementHalfHeights)
{
    // Entry d + 4 is the reach above and below the middle row in column d. For n = 4 the outer
    // columns are 5 pixels high (2 + 1 + 2) and the middle ones 9, which rounds the corners off.
    const int32_t n4[] = {2, 3, 4, 4, 4, 4, 4, 3, 2};
    for (int32_t d = -4; d <= 4; ++d)
        EXPECT_EQ(SelectMorphHalfHeight(4, d), n4[d + 4]);
    const int32_t n2[] = {1, 2, 2, 2, 1};
    for (int32_t d = -2; d <= 2; ++d)
        EXPECT_EQ(SelectMorphHalfHeight(2, d), n2[d + 2]);
}

TEST(SelectMorph, SinglePixelGrowsToTheElement)
{
    const auto m = MakeMask(100, 100, {{50, 50, 255}});
    for (int32_t n : {1, 2}) {
        TChannel ch;
        sPos o{0, 0};
        ASSERT_TRUE(ExpandSelection(ch, m.get(), {0, 0}, n, o, 0));
        for (int32_t y = 46; y <= 54; ++y)
            for (int32_t x = 46; x <= 54; ++x) {
                const int32_t dx = std::abs(x - 50), dy = std::abs(y - 50);
                // n = 1: the 3 x 3 block; n = 2: the 5 x 5 block without its corners.
                const bool in = n == 1 ? (dx <= 1 && dy <= 1) : (dx <= 2 && dy <= 2 && dx + dy <= 3);
                EXPECT_EQ(At(ch, o, x, y), in ? 255 : 0) << n << ": " << x << "," << y;
            }
    }
    // Grey passes through.
    const auto g = MakeMask(100, 100, {{50, 50, 128}});
    TChannel ch;
    sPos o{0, 0};
    ASSERT_TRUE(ExpandSelection(ch, g.get(), {0, 0}, 1, o, 0));
    EXPECT_EQ(At(ch, o, 49, 51), 128);
}

TEST(SelectMorph, ContractedSquare)
{
    std::vector<Px> sq;
    for (int32_t y = 20; y < 30; ++y)
        for (int32_t x = 20; x < 30; ++x)
            sq.push_back({x, y, 255});
    const auto m = MakeMask(64, 64, sq);
    TChannel ch;
    sPos o{0, 0};
    // A pixel survives only where the whole element fits into the square. Columns 20 to 29 shrunk
    // by 2 leave 22 to 27.
    ASSERT_TRUE(ContractSelection(ch, m.get(), {0, 0}, 2, o, 0));
    for (int32_t y = 18; y < 32; ++y)
        for (int32_t x = 18; x < 32; ++x)
            EXPECT_EQ(At(ch, o, x, y), (x >= 22 && x < 28 && y >= 22 && y < 28) ? 255 : 0) << x << "," << y;
    TChannel ch5;
    // The element for 5 is 11 pixels wide and cannot fit into 10 columns. The call still succeeds
    // and delivers a channel of zeros, unlike the refused inputs further down.
    ASSERT_TRUE(ContractSelection(ch5, m.get(), {0, 0}, 5, o, 0));
    for (int32_t y = 0; y < ch5.Height(); ++y)
        for (int32_t x = 0; x < ch5.Width(); ++x)
            ASSERT_EQ(ch5.getColor(x, y), 0u);
}

TEST(SelectMorph, GrownAreaIsPlacedInsideTheChannel)
{
    struct Case {
        int32_t lastX;  // the selection's right column
        int32_t shift;  // how far the area moves left in the channel
    };
    // Column 99 grown by 10 ends at 109, so the area moves left by 10 to end at channel column 99;
    // column 95 ends at 105 and moves by 6. The shift is taken off the origin passed in as 3.
    for (const Case c : {Case{99, 10}, Case{95, 6}}) {
        const auto m = MakeMask(100, 50, {{c.lastX, 20, 255}, {c.lastX - 30, 25, 255}});
        TChannel ch;
        sPos o{0, 0};
        ASSERT_TRUE(ExpandSelection(ch, m.get(), {3, 0}, 10, o, 0));
        EXPECT_EQ(ch.Width(), 100);
        EXPECT_EQ(o.x, 3 - c.shift) << c.lastX;
        // Nothing is cut: the grown pixel right of the old image edge is still there.
        EXPECT_EQ(At(ch, o, c.lastX - 3 + 10, 20), 255) << c.lastX;
    }
}

TEST(SelectMorph, RefusedInputsLeaveTheChannelEmpty)
{
    const auto empty = MakeMask(16, 16, {});
    const auto one = MakeMask(16, 16, {{3, 3, 255}});
    TChannel ch;
    // The unusual origin shows at the end that a refused call leaves the caller's value alone.
    sPos o{7, 7};
    EXPECT_FALSE(ExpandSelection(ch, nullptr, {0, 0}, 1, o, 0));
    EXPECT_FALSE(ExpandSelection(ch, empty.get(), {0, 0}, 1, o, 0));
    EXPECT_FALSE(ExpandSelection(ch, one.get(), {0, 0}, 0, o, 0));
    EXPECT_FALSE(ContractSelection(ch, one.get(), {0, 0}, kMaxSelectMorphCount + 1, o, 0));
    EXPECT_FALSE(ExpandSelection(ch, one.get(), {0, 0}, 65535, o, 0));
    EXPECT_EQ(ch.Width(), 0);
    EXPECT_EQ(o, (sPos{7, 7}));
}

// The split into line passes equals the element's definition on random grey masks.
TEST(SelectMorph, EqualsTheElementDefinition)
{
    std::mt19937 rng(7);
    for (int32_t n : {1, 2, 3, 4, 5, 6, 9, 12}) {
        std::vector<Px> px;
        for (int i = 0; i < 60; ++i)
            px.push_back({int32_t(8 + rng() % 30), int32_t(6 + rng() % 20), uint8_t(rng() % 256)});
        // The bright block, written after the noise, gives contraction something to keep: it is 10
        // rows high, so the element of n = 4, 9 rows high, still fits inside it.
        for (int32_t y = 12; y < 22; ++y)
            for (int32_t x = 14; x < 30; ++x)
                px.push_back({x, y, uint8_t(200 + rng() % 56)});
        const auto m = MakeMask(48, 40, px);
        for (bool expand : {true, false}) {
            TChannel ch;
            sPos o{0, 0};
            ASSERT_TRUE(expand ? ExpandSelection(ch, m.get(), {0, 0}, n, o, 0) : ContractSelection(ch, m.get(), {0, 0}, n, o, 0));
            int bad = 0;
            // The scan runs 2 pixels past the farthest reach of the growth, so stray output just
            // outside it is counted too.
            for (int32_t y = -n - 2; y < 40 + n + 2; ++y)
                for (int32_t x = -n - 2; x < 48 + n + 2; ++x)
                    bad += At(ch, o, x, y) != Reference(*m, n, x, y, expand);
            EXPECT_EQ(bad, 0) << "n " << n << (expand ? " expand" : " contract");
        }
    }
}

}  // namespace
