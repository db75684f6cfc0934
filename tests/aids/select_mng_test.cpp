#include "aids/select_mng.h"

#include <gtest/gtest.h>

#include <vector>

#include "aids/ants.h"
#include "image/channel.h"
#include "image/tmtc.h"

namespace {

int Selected(const TSelectMng& s)
{
    const TChannel* img = s.SelectImage();
    if (!img->isEnable())
        return 0;
    int n = 0;
    for (int32_t y = 0; y < img->Height(); ++y)
        for (int32_t x = 0; x < img->Width(); ++x)
            n += img->getColor(x, y) != 0;
    return n;
}

TEST(SelectMng, NewStoreAndPreviewSizes)
{
    struct Case {
        int32_t w, h, pw, ph;
    };
    for (const Case& c : {Case{640, 480, 48, 37}, Case{100, 400, 12, 48}, Case{48, 48, 49, 48}}) {
        TSelectMng s(c.w, c.h);
        EXPECT_EQ(s.MaxSelect(), 0u);
        EXPECT_EQ(s.ActiveSelect(), 0u);
        EXPECT_TRUE(s.SelectDisabled(0));
        EXPECT_EQ(s.SelectPreview(0)->Width(), c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(s.SelectPreview(0)->Height(), c.ph) << c.w << "x" << c.h;
        // Nothing drawn yet: no paper-sized memory, nothing selected.
        EXPECT_FALSE(s.SelectImage()->isEnable());
        EXPECT_FALSE(s.SelectOn(3, 3));
    }
}

TEST(SelectMng, ShapesReplaceTheSlot)
{
    TSelectMng s(40, 30);
    ASSERT_TRUE(s.EventSelectRect(0, 20, 15, 10, 5, BM_ADD));  // corners in reverse order
    EXPECT_EQ(Selected(s), 100);
    EXPECT_TRUE(s.SelectOn(10, 5));
    EXPECT_FALSE(s.SelectOn(20, 15));
    EXPECT_FALSE(s.SelectDisabled(0));
    EXPECT_EQ(s.SelectPreview(0)->getColor(0, 0), 0xFF000000u);
    // Outside the mask the nearest edge pixel answers.
    ASSERT_TRUE(s.EventSelectRect(0, 0, 0, 5, 5, BM_EQL));
    EXPECT_TRUE(s.SelectOn(-10, -10));
    const sPos a[] = {{2, 2}, {12, 2}, {12, 12}};
    const sPos b[] = {{20, 10}, {30, 10}, {30, 20}, {20, 20}};
    ASSERT_TRUE(s.EventSelectPoly(0, a, 3, BM_EQL));
    ASSERT_TRUE(s.EventSelectPoly(0, b, 4, BM_ADD));  // still a replacement
    EXPECT_FALSE(s.SelectOn(11, 4));
    EXPECT_TRUE(s.SelectOn(25, 15));
    ASSERT_TRUE(s.EventSelectDisabled(0));
    EXPECT_TRUE(s.SelectDisabled(0));
    EXPECT_FALSE(s.SelectOn(25, 15));
    EXPECT_EQ(s.SelectAnts()->count(), 0);
    EXPECT_FALSE(s.EventSelectRect(5, 0, 0, 5, 5, BM_EQL));  // not allocated
}

TEST(SelectMng, StockingStopsAtThirtyTwoSlotsAndResizeClears)
{
    TSelectMng s(16, 16);
    ASSERT_TRUE(s.EventSelectAll(0));
    EXPECT_EQ(s.SelectPreview(0)->getColor(0, 0), 0xFFFFFFFFu);
    ASSERT_TRUE(s.EventSelectStock(0));
    EXPECT_EQ(s.MaxSelect(), 1u);
    EXPECT_TRUE(s.SelectDisabled(0));
    EXPECT_FALSE(s.SelectDisabled(1));
    EXPECT_EQ(s.ActiveSelect(), 0u);
    s.EventSelectActive(1);
    EXPECT_EQ(Selected(s), 256);
    for (int i = 2; i < kSelectSlots; ++i)
        ASSERT_TRUE(s.EventSelectStock(1)) << i;
    EXPECT_EQ(s.MaxSelect(), 31u);
    EXPECT_FALSE(s.EventSelectStock(1));
    EXPECT_EQ(s.MaxSelect(), 31u);
    s.EventSelectActive(32);
    EXPECT_EQ(s.ActiveSelect(), 1u);
    s.Resize(20, 8);
    for (int i = 0; i < kSelectSlots; ++i) {
        EXPECT_TRUE(s.SelectDisabled(i)) << i;
        EXPECT_EQ(s.SelectPreview(i)->Width(), 48) << i;
    }
    EXPECT_FALSE(s.SelectOn(3, 3));
    ASSERT_TRUE(s.EventSelectRect(1, 0, 0, 100, 100, BM_EQL));
    EXPECT_EQ(s.SelectImage()->Width(), 20);
    EXPECT_EQ(Selected(s), 160);
}

// The outline's edges are exactly the sides between selected and unselected pixels.
TEST(Ants, EdgesEqualTheMaskBoundary)
{
    TChannel ch(7, 5);
    const char* rows[] = {"##.....", "##..#..", ".......", "...###.", "...#.##"};
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            ch.kv11_PixelPut(x, y, rows[y][x] == '#' ? 200 : 0, 255);
    TAnts ants;
    ASSERT_TRUE(ants.GetRegion(ch));
    auto on = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < 7 && y < 5 && rows[y][x] == '#'; };
    std::vector<TAntsBuf> expect;
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x <= 7; ++x)
            if (on(x - 1, y) != on(x, y))
                expect.push_back({x, y, true});
    for (int32_t y = 0; y <= 5; ++y)
        for (int32_t x = 0; x < 7; ++x)
            if (on(x, y - 1) != on(x, y))
                expect.push_back({x, y, false});
    EXPECT_EQ(ants.edges(), expect);
}

TEST(Ants, DashesMarchWithTheStep)
{
    TChannel ch(4, 4);
    ch.fillBox(0, 0, 1, 4, 255);  // one column: a vertical edge of 4 at x = 1
    TAnts ants;
    ants.GetRegion(ch);
    TMTC dc;
    ASSERT_TRUE(dc.Resize(12, 12));
    ants.SetPosition(2, 3, 0.0f, 1.0f);
    auto column = [&](uint32_t cn) {
        dc.PixelFill(0);
        ants.PutRegion(dc, cn);
        std::vector<uint32_t> v;
        for (int32_t y = 3; y < 9; ++y)
            v.push_back(dc.getColor(3, y));  // the edge at x 1 lies at view column 3
        return v;
    };
    const uint32_t W = 0xFFFFFFFFu, B = 0xFF000000u;
    // At scale 1 every edge of rows 0..3 takes 2 pixels from row y + 3, the next edge drawing over
    // the second; pixel k of edge y is white when (k + y + step) mod 5 < 3. The bottom edge,
    // drawn after the vertical ones, runs through row 6 with its pixel 1 (white).
    EXPECT_EQ(column(0), (std::vector<uint32_t>{W, W, W, W, B, 0}));
    EXPECT_EQ(column(1), (std::vector<uint32_t>{W, W, B, W, W, 0}));
}

}  // namespace
