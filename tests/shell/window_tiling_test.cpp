// The Window menu's tiling: side by side makes columns, stacked makes rows, and a grid of many
// windows runs its strips the chosen way; every pixel of the area belongs to exactly one window.
#include <gtest/gtest.h>

#include <vector>

#include "shell/window_tiling.h"

namespace {

TEST(WindowTiling, SideBySideMakesColumnsAndStackedMakesRows)
{
    const sBox area{10, 20, 301, 200};
    const struct {
        int32_t count;
        bool sideBySide;
        std::vector<sBox> boxes;
    } cases[] = {
        {1, true, {{10, 20, 301, 200}}},
        {2, true, {{10, 20, 150, 200}, {160, 20, 151, 200}}},
        {2, false, {{10, 20, 301, 100}, {10, 120, 301, 100}}},
        {3, false, {{10, 20, 301, 66}, {10, 86, 301, 67}, {10, 153, 301, 67}}},
        // Five: two strips, the later one taking the third window.
        {5, true,
         {{10, 20, 150, 100}, {10, 120, 150, 100}, {160, 20, 151, 66}, {160, 86, 151, 67}, {160, 153, 151, 67}}},
        {5, false,
         {{10, 20, 150, 100}, {160, 20, 151, 100}, {10, 120, 100, 100}, {110, 120, 100, 100}, {210, 120, 101, 100}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TileWindowBoxes(c.count, area, c.sideBySide), c.boxes) << c.count << " " << c.sideBySide;
}

TEST(WindowTiling, TheWindowsCoverTheAreaOnce)
{
    const sBox area{0, 0, 97, 61};
    for (int32_t count = 1; count <= 17; ++count)
        for (bool sideBySide : {true, false}) {
            std::vector<int> hits(size_t(area.w * area.h), 0);
            const std::vector<sBox> boxes = TileWindowBoxes(count, area, sideBySide);
            ASSERT_EQ(int32_t(boxes.size()), count);
            for (const sBox& b : boxes)
                for (int32_t y = b.y; y < b.y + b.h; ++y)
                    for (int32_t x = b.x; x < b.x + b.w; ++x) ++hits[size_t(y * area.w + x)];
            for (int h : hits) ASSERT_EQ(h, 1) << count << " " << sideBySide;
        }
    EXPECT_TRUE(TileWindowBoxes(0, area, true).empty());
    EXPECT_TRUE(TileWindowBoxes(3, {0, 0, 0, 50}, false).empty());
}

// Arranged icons fill the bottom row from the left and go on in rows above it; a row too narrow
// for one icon still takes one.
TEST(WindowTiling, IconsLineUpAlongTheBottom)
{
    const struct {
        int32_t count;
        sBox area;
        std::vector<sPos> places;
    } cases[] = {
        {1, {0, 0, 300, 200}, {{0, 170}}},
        {3, {10, 20, 300, 200}, {{10, 190}, {110, 190}, {210, 190}}},
        {4, {10, 20, 300, 200}, {{10, 190}, {110, 190}, {210, 190}, {10, 160}}},
        {2, {0, 0, 50, 200}, {{0, 170}, {0, 140}}},
        {0, {0, 0, 300, 200}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ArrangeIconPositions(c.count, {100, 30}, c.area), c.places) << c.count;
}

}  // namespace
