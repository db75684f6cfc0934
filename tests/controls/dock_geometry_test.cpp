// Tab layout, snapping of moving tool windows and the drop places in a window's stack of panes.
#include "controls/dock_geometry.h"

#include <gtest/gtest.h>

namespace {

TRect Bounds(int32_t x, int32_t y, int32_t w, int32_t h) { return {x, y, x + w, y + h}; }

TEST(DockGeometry, TabsOverlapAndArePushedTogetherWhenTheyDoNotFit)
{
    EXPECT_EQ(LayoutTabs({50, 60, 40}, 200, 3), (std::vector<int32_t>{4, 45, 96}));
    // Five tabs of 60 need 4 + 5 * 51 + 30 = 289 pixels in a strip of 200: 89 too many, shared
    // out so that the first tab stays and the last moves furthest.
    const std::vector<int32_t> left = LayoutTabs({60, 60, 60, 60, 60}, 200, 5);
    ASSERT_EQ(left.size(), 5u);
    EXPECT_EQ(left[0], 4);
    const double per = 89.0 / 4.0;
    for (int k = 1; k < 5; ++k) EXPECT_EQ(left[size_t(k)], 4 + 51 * k - int32_t(k * per + 0.5)) << k;
    // One tab never moves.
    EXPECT_EQ(LayoutTabs({300}, 200, 1), (std::vector<int32_t>{4}));
}

TEST(DockGeometry, SnapsWithinEightPixelsAndNotAtNine)
{
    const std::vector<TRect> screen{Bounds(0, 0, 1280, 1024)};
    for (int32_t gap : {0, 1, 7, 8, 9, 20}) {
        TRect r = Bounds(gap, 300, 200, 150);
        const bool snapped = SnapRect(r, screen, nullptr, {});
        EXPECT_EQ(snapped, gap >= 1 && gap <= 8) << gap;
        EXPECT_EQ(r.Left, gap <= 8 ? 0 : gap) << gap;
        // The right and bottom edges too.
        TRect b = Bounds(1280 - 200 - gap, 1024 - 150 - gap, 200, 150);
        SnapRect(b, screen, nullptr, {});
        EXPECT_EQ(b.Right, gap <= 8 ? 1280 : 1280 - gap) << gap;
        EXPECT_EQ(b.Bottom, gap <= 8 ? 1024 : 1024 - gap) << gap;
    }
}

TEST(DockGeometry, SnapsBesideAnotherWindowAndAlignsTheTops)
{
    const TRect other = Bounds(500, 200, 200, 300);
    // Moved up to 6 pixels right of it with its top 5 pixels lower: flush beside it, tops aligned.
    TRect r = Bounds(706, 205, 150, 100);
    EXPECT_TRUE(SnapRect(r, {}, nullptr, {other}));
    EXPECT_EQ(r, Bounds(700, 200, 150, 100));
    // Beneath it: flush below, lefts aligned.
    r = Bounds(503, 507, 150, 100);
    EXPECT_TRUE(SnapRect(r, {}, nullptr, {other}));
    EXPECT_EQ(r, Bounds(500, 500, 150, 100));
    // Too far away on both axes: left alone.
    r = Bounds(720, 205, 150, 100);
    EXPECT_FALSE(SnapRect(r, {}, nullptr, {other}));
    EXPECT_EQ(r, Bounds(720, 205, 150, 100));
}

TEST(DockGeometry, ThePullIsSharedBetweenTheTargets)
{
    // Pulled 6 pixels to the main window's left edge, only 2 are left for a window beside it:
    // one a pixel away still pulls, one 3 pixels away no longer does.
    const TRect main = Bounds(100, 100, 800, 600);
    TRect r = Bounds(106, 300, 200, 100);
    SnapRect(r, {}, &main, {Bounds(301, 300, 50, 50)});
    EXPECT_EQ(r, Bounds(101, 300, 200, 100));
    r = Bounds(106, 300, 200, 100);
    SnapRect(r, {}, &main, {Bounds(303, 300, 50, 50)});
    EXPECT_EQ(r, Bounds(100, 300, 200, 100));
}

TEST(DockGeometry, DropPlacesInAStackOfPanes)
{
    // Two panes of 100 and 60 pixels.
    const std::vector<int32_t> h{100, 60};
    struct Case {
        int32_t y, index;
    } cases[] = {
        {-3, 2 + 0}, {2, 2 + 0},  // above the first pane: a new pane before it
        {50, 0},                  // inside the first pane: a new tab there
        {96, 2 + 1},              // the last 4 pixels of a pane and the first 8 of the next
        {100 + 2, 2 + 1},         // 2 pixels below the top of the second pane
        {100 + 7, 2 + 1},
        {100 + 8, 1},
        {100 + 59, -1},  // the bottom band of the last pane: a new pane at the end
        {400, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(DockIndexAt(h, c.y), c.index) << c.y;
    EXPECT_EQ(DockIndexAt({}, 10), -1);
}

}  // namespace
