// The item lists' grid, scroll range, insertion points and strip, checked against where the cells
// are drawn.
#include "controls/list_view_geometry.h"

#include <gtest/gtest.h>

namespace {

TListGeometry Grid(TListViewType type, TListViewDirection dir, int32_t w, int32_t h, sSize item, int32_t n)
{
    TListGeometry g;
    g.type = type;
    g.direction = dir;
    g.inner = TListGeometry::InnerRect(type, w, h);
    g.item = item;
    g.count = n;
    return g;
}

// The centre of item i's cell, in control coordinates.
sPos CellCentre(const TListGeometry& g, int32_t i)
{
    const TRect r = g.itemRectGrid(i);
    return {g.inner.Left + (r.Left + r.Right) / 2, g.inner.Top + (r.Top + r.Bottom) / 2};
}

TEST(ListViewGeometry, ItemAreaLeavesRoomForTheScrollBarOrTheDropButton)
{
    EXPECT_EQ(TListGeometry::InnerRect(lvListM, 200, 100), (TRect{2, 2, 184, 98}));
    EXPECT_EQ(TListGeometry::InnerRect(lvDropMulti, 200, 30), (TRect{2, 2, 188, 28}));
}

TEST(ListViewGeometry, RowsShownAndTheExtraScrollRow)
{
    // The item area's height decides whether a row is cut at the bottom: 95 pixels of 24-pixel
    // rows (96 = 4 x 24) show four whole rows, 94 need one more row of scrolling.
    struct Case {
        int32_t areaH, rowH, n;
        bool append;
        int32_t visible, rows;
        bool enabled;
    } cases[] = {
        {95, 24, 4, false, 4, 4, false},
        {94, 24, 4, false, 4, 5, true},
        {95, 24, 5, false, 4, 5, true},
        {95, 24, 3, false, 4, 3, false},
        // A full last row with append allowed adds the row of the empty append cell.
        {95, 24, 4, true, 4, 5, true},
    };
    for (const Case& c : cases) {
        TListGeometry g = Grid(lvListS, lvdTopDown, 100, c.areaH + 4, {82, c.rowH}, c.n);
        EXPECT_EQ(g.areaHeight(), c.areaH);
        EXPECT_EQ(g.visibleRows(), c.visible) << c.areaH;
        EXPECT_EQ(g.scrollRows(c.append), c.rows) << c.areaH << " " << c.n;
        g.updateScroll(c.append);
        EXPECT_EQ(g.scroll.enabled, c.enabled) << c.areaH << " " << c.n;
    }
}

TEST(ListViewGeometry, ClicksHitTheDrawnItemInEveryOrderAndColumnCount)
{
    // Ten icons in three columns, bottom-up and top-down, scrolled and not: the point in the
    // middle of each drawn cell names that cell's item.
    for (TListViewDirection dir : {lvdTopDown, lvdBottomUp}) {
        for (int32_t pos : {0, 1}) {
            // 3 columns of 32 in 96 + 18 pixels, 2 rows shown.
            TListGeometry g = Grid(lvIconM, dir, 96 + 18, 64 + 4, {32, 32}, 10);
            ASSERT_EQ(g.columns(), 3);
            g.updateScroll(false);
            ASSERT_TRUE(g.scroll.enabled);
            g.setPosition(pos);
            ASSERT_EQ(g.scroll.position, pos);
            for (int32_t i = 0; i < 10; ++i) {
                const TRect r = g.itemRectGrid(i);
                if (r.Bottom <= 0 || r.Top >= g.areaHeight()) continue;
                const sPos c = CellCentre(g, i);
                EXPECT_EQ(g.pointToIndexGrid(c.x, c.y), i) << "dir " << int(dir) << " pos " << pos << " item " << i;
            }
        }
    }
    // Bottom-up puts index 0 in the lowest row, at its right end when the row is full.
    TListGeometry g = Grid(lvIconM, lvdBottomUp, 96 + 18, 200, {32, 32}, 9);
    EXPECT_EQ(g.itemRectGrid(0), (TRect{64, 64, 96, 96}));
    EXPECT_EQ(g.itemRectGrid(8), (TRect{0, 0, 32, 32}));
}

TEST(ListViewGeometry, TheStripRightOfTheLastColumnNamesTheNextRowsFirstItem)
{
    TListGeometry g = Grid(lvIconM, lvdTopDown, 100 + 18, 200, {32, 32}, 10);
    ASSERT_EQ(g.columns(), 3);
    EXPECT_EQ(g.pointToIndexGrid(g.inner.Left + 98, g.inner.Top + 5), 3);
}

TEST(ListViewGeometry, DropIndices)
{
    struct Case {
        TListViewType type;
        TListViewDirection dir;
        int32_t x, y;  // in the item area
        int32_t index;
    } cases[] = {
        // A 24-pixel list of 6: the upper half of row r inserts before r, the lower half after.
        {lvListS, lvdTopDown, 10, 5, 0},
        {lvListS, lvdTopDown, 10, 13, 1},
        {lvListS, lvdTopDown, 10, 24 * 2 + 3, 2},
        // Bottom-up: the upper half of the top row inserts above the last item.
        {lvListS, lvdBottomUp, 10, 5, 6},
        {lvListS, lvdBottomUp, 10, 13, 5},
        {lvListS, lvdBottomUp, 10, 24 * 5 + 20, 0},
        // Icons of 32 in 3 columns: the nearer vertical edge of the cell decides.
        {lvIconM, lvdTopDown, 10, 5, 0},
        {lvIconM, lvdTopDown, 20, 5, 1},
        {lvIconM, lvdTopDown, 40, 40, 4},
        {lvIconM, lvdBottomUp, 10, 5, 6},
        {lvIconM, lvdBottomUp, 20, 5, 5},
        {lvIconM, lvdBottomUp, 40, 40, 2},
    };
    for (const Case& c : cases) {
        TListGeometry g = Grid(c.type, c.dir, 96 + 18, 200, c.type == lvListS ? sSize{82, 24} : sSize{32, 32}, 6);
        EXPECT_EQ(g.pointToDropIndex(g.inner.Left + c.x, g.inner.Top + c.y), c.index)
            << int(c.type) << " " << int(c.dir) << " " << c.x << "," << c.y;
    }
}

TEST(ListViewGeometry, AListThatShrinksBelowItsRowsScrollsBackToTheTop)
{
    TListGeometry g = Grid(lvListS, lvdBottomUp, 100, 99, {82, 24}, 40);
    g.updateScroll(false);
    ASSERT_TRUE(g.setPosition(30));
    g.count = 2;
    g.updateScroll(1, false);
    EXPECT_FALSE(g.scroll.enabled);
    EXPECT_EQ(g.scroll.position, 0);
    EXPECT_EQ(g.itemRectGrid(1).Top, 0);
    // A disabled bar does not move.
    EXPECT_FALSE(g.setPosition(3));
    EXPECT_EQ(g.scroll.position, 0);
}

TEST(ListViewGeometry, BringingAnItemIntoViewScrollsByWholeRows)
{
    TListGeometry g = Grid(lvListS, lvdTopDown, 100, 99, {82, 24}, 20);  // 4 rows shown
    g.updateScroll(10, false);  // row 11 becomes the last one shown
    EXPECT_EQ(g.scroll.position, 11 - 4 + 1);
    g.updateScroll(2, false);  // row 3 becomes the first
    EXPECT_EQ(g.scroll.position, 2);
    g.updateScroll(19, false);  // the last row, and no further
    EXPECT_EQ(g.scroll.position, g.scroll.maxPosition());
    EXPECT_EQ(g.scroll.maxPosition(), g.scrollRows(false) - 4);
}

TEST(ListViewGeometry, StripCellsOverlapAndPackWhenTooMany)
{
    // A strip 100 pixels wide of 20-pixel cells (22 wide, step 21).
    TListGeometry g = Grid(lvDropMulti, lvdTopDown, 100 + 14, 24, {22, 20}, 3);
    g.item = g.workSizeFor({0, 0});
    ASSERT_EQ(g.item, (sSize{22, 20}));
    EXPECT_EQ(g.visibleCount(), 1 + (100 - 22) / 11);
    EXPECT_EQ(g.displayCount(), 3);
    EXPECT_EQ(g.packedStep(), 0.0);
    EXPECT_EQ(g.itemRectDrop(1, 0), (TRect{-1 + 21, 0, -1 + 21 + 22, 20}));
    // Eight items do not fit side by side: the step shrinks and the last cell ends at the edge.
    g.count = 8;
    ASSERT_EQ(g.displayCount(), 8);
    EXPECT_GT(g.packedStep(), 0.0);
    for (int32_t s : {0, 3, 7}) {
        for (int32_t i = 0; i < 8; ++i) {
            const TRect r = g.itemRectDrop(i, s);
            EXPECT_LT(r.Left, r.Right);
            // The point just inside a cell's right edge is that cell unless a later cell covers it.
            const int32_t hit = g.pointToIndexDropMulti(g.inner.Left + r.Right - 1, g.inner.Top + 5, s);
            EXPECT_GE(hit, i);
        }
        EXPECT_EQ(g.itemRectDrop(s, s).Right - g.itemRectDrop(s, s).Left, 22);
    }
    // Scrolling the strip keeps one neighbour of the current item in view.
    g.count = 30;
    g.displayFirst = 0;
    g.updateDisplayFirst(20);
    EXPECT_EQ(g.displayLast(), 21);
    g.updateDisplayFirst(5);
    EXPECT_EQ(g.displayFirst, 4);
    g.updateDisplayFirst(0);
    EXPECT_EQ(g.displayFirst, 0);
}

TEST(ListViewGeometry, HitCodes)
{
    TListGeometry g = Grid(lvListS, lvdTopDown, 100, 60, {82, 24}, 1);
    const TRect none{0, 0, 0, 0};
    EXPECT_EQ(ListHitTest(g, 100, 10, 10, true, none), lhItem);
    EXPECT_EQ(ListHitTest(g, 100, 10, 40, false, none), lhEmpty);
    EXPECT_EQ(ListHitTest(g, 100, 90, 10, true, none), lhOutside);  // the scroll-bar column
    EXPECT_EQ(ListHitTest(g, 100, 1, 10, true, none), lhOutside);   // the frame
    TListGeometry d = Grid(lvCheckDrop, lvdTopDown, 100, 24, {86, 20}, 1);
    const TRect check{3, 5, 16, 18};
    EXPECT_EQ(ListHitTest(d, 100, 5, 10, true, check), lhCheck);
    EXPECT_EQ(ListHitTest(d, 100, 90, 10, true, check), lhDropButton);
}

TEST(ListViewGeometry, DragScrollRunsFasterNearerTheEdge)
{
    int32_t ms = 0;
    EXPECT_EQ(DragScrollStep(2, 2, 102, 24, ms), -1);
    EXPECT_EQ(ms, 90);
    EXPECT_EQ(DragScrollStep(2 + 23, 2, 102, 24, ms), -1);
    EXPECT_EQ(ms, 570);
    EXPECT_EQ(DragScrollStep(101, 2, 102, 24, ms), 1);
    EXPECT_EQ(ms, 1 * 480 / 23 + 90);
    EXPECT_EQ(DragScrollStep(50, 2, 102, 24, ms), 0);
}

TEST(ListViewGeometry, PreviewSquareLosesTheFrameAndMarginOfSelectableLists)
{
    EXPECT_EQ(PreviewSide(24, true, true), 17);
    EXPECT_EQ(PreviewSide(48, true, true), 41);
    EXPECT_EQ(PreviewSide(24, false, false), 23);
}

}  // namespace
