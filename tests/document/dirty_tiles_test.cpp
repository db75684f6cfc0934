/*
 * Checks how stale areas of an image are tracked by tile, comparing the rectangles that come back
 * with tables of expected ones. A reset starts the grid either wholly current or wholly stale.
 * Marking makes the touched tiles stale, taking returns the stale ones and makes them current, and
 * settling makes tiles current without returning them. Since a take changes the state, the order
 * of calls within a case matters.
 */
#include "document/dirty_tiles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 100 x 70 image in 16-pixel tiles: 7 columns (the last 4 wide) and 5 rows (the last 6 high).
constexpr sSize kSize{100, 70};
constexpr int32_t kShift = 4;

TEST(DirtyTiles, TakeGivesTheStaleTilesAsJoinedRectanglesClippedToTheImage)
{
    struct Case {
        const char* what;
        std::vector<sRect> marks;
        sRect asked;
        std::vector<sRect> taken;
    };
    const Case cases[] = {
        {"one pixel marks its tile", {{17, 33, 18, 34}}, {0, 0, 100, 70}, {{16, 32, 32, 48}}},
        {"a rectangle on tile edges marks no neighbour", {{16, 16, 48, 32}}, {0, 0, 100, 70}, {{16, 16, 48, 32}}},
        {"the far tiles end at the image", {{90, 60, 200, 200}}, {0, 0, 100, 70}, {{80, 48, 100, 70}}},
        {"rows with the same runs join", {{0, 0, 20, 40}}, {0, 0, 100, 70}, {{0, 0, 32, 48}}},
        {"rows with other runs start a rectangle",
         {{0, 0, 40, 10}, {0, 20, 10, 30}},
         {0, 0, 100, 70},
         {{0, 0, 48, 16}, {0, 16, 16, 32}}},
        {"two runs in a row stay apart", {{0, 0, 10, 10}, {50, 0, 60, 10}}, {0, 0, 100, 70}, {{0, 0, 16, 16}, {48, 0, 64, 16}}},
        {"only the tiles the request touches", {{0, 0, 100, 70}}, {20, 20, 21, 21}, {{16, 16, 32, 32}}},
        {"nothing outside the image", {{-50, -50, -1, -1}, {100, 0, 120, 10}}, {0, 0, 100, 70}, {}},
    };
    for (const Case& c : cases) {
        CDirtyTiles t;
        // Starts wholly current, so only the marks of the case can make a tile stale.
        t.reset(kSize, kShift, false);
        for (const sRect& m : c.marks) t.mark(m);
        // Asked before the take, which clears the very tiles this looks for.
        EXPECT_EQ(t.touches(c.asked), !c.taken.empty()) << c.what;
        EXPECT_EQ(t.take(c.asked), c.taken) << c.what;
        EXPECT_FALSE(t.touches(c.asked)) << c.what;
        // What was taken is current; the rest of a whole-image mark stays stale.
        EXPECT_TRUE(t.take(c.asked).empty()) << c.what;
    }
}

TEST(DirtyTiles, AWhollyStaleImageComesBackAsOneRectangleAndThenNothing)
{
    CDirtyTiles t;
    t.reset(kSize, kShift, true);
    EXPECT_TRUE(t.any());
    EXPECT_EQ(t.takeAll(), (std::vector<sRect>{{0, 0, 100, 70}}));
    EXPECT_FALSE(t.any());
}

TEST(DirtyTiles, SettleMakesCurrentOnlyTilesWhollyInside)
{
    struct Case {
        const char* what;
        sRect settled;
        std::vector<sRect> left;  // from a whole-image mark
    };
    const Case cases[] = {
        {"a tile short of its edge stays", {0, 0, 31, 16}, {{16, 0, 100, 16}, {0, 16, 100, 70}}},
        {"the image edge closes the last tiles", {80, 48, 100, 70}, {{0, 0, 100, 48}, {0, 48, 80, 70}}},
        {"everything", {-5, -5, 105, 75}, {}},
    };
    for (const Case& c : cases) {
        CDirtyTiles t;
        t.reset(kSize, kShift, true);
        // In the first case x ends at 31, one short of the second tile's edge at 32, so only the
        // first tile becomes current and the rest of that row comes back from 16.
        t.settle(c.settled);
        EXPECT_EQ(t.takeAll(), c.left) << c.what;
    }
}

}  // namespace
