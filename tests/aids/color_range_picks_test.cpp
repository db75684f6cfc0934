// The colours picked in the colour-range dialog: the modes and the keys that change them, the
// list's order, and its limit of 256.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aids/color_range_picks.h"

namespace {

struct SEntry {
    uint32_t col;
    bool sign;
    uint8_t range;
    bool operator==(const SEntry&) const = default;
};

std::vector<SEntry> Entries(const CColorRangePicks& p)
{
    std::vector<SEntry> out;
    for (int32_t i = 0; i < p.Count(); ++i) out.push_back({p.Color(i).col.all, p.Color(i).sign, p.Color(i).range});
    return out;
}

TEST(ColorRangePicks, ModesReplaceAddAndTakeAway)
{
    CColorRangePicks p;
    p.Reset(0xFF000000u, 50);
    EXPECT_EQ(Entries(p), (std::vector<SEntry>{{0xFF000000u, true, 50}}));
    // A transparent pixel picks nothing.
    EXPECT_EQ(p.Pick(0x00FF0000u, 10, modePlus), ePickUpdate::none);
    EXPECT_EQ(p.Count(), 1);
    // New replaces the list.
    EXPECT_EQ(p.Pick(0xFF112233u, 20, modeNomal), ePickUpdate::newest);
    EXPECT_EQ(Entries(p), (std::vector<SEntry>{{0xFF112233u, true, 20}}));
    EXPECT_EQ(p.Pick(0xFF445566u, 30, modePlus), ePickUpdate::newest);
    EXPECT_EQ(p.Pick(0xFF778899u, 40, modeMinus), ePickUpdate::newest);
    // A listed colour of the same sign moves to the end with the new tolerance, its alpha aside;
    // the whole preview is drawn again.
    EXPECT_EQ(p.Pick(0x80112233u, 60, modePlus), ePickUpdate::all);
    EXPECT_EQ(Entries(p), (std::vector<SEntry>{{0xFF445566u, true, 30}, {0xFF778899u, false, 40},
                                               {0x80112233u, true, 60}}));
    // The same colour taken away is another entry.
    EXPECT_EQ(p.Pick(0xFF445566u, 70, modeMinus), ePickUpdate::newest);
    EXPECT_EQ(p.Count(), 4);
    p.SetNewestRange(99);
    EXPECT_EQ(p.Color(3).range, 99);
}

TEST(ColorRangePicks, TheListHoldsAtMost256)
{
    CColorRangePicks p;
    p.Reset(0xFF000000u, 50);
    for (uint32_t i = 1; i < 256; ++i) ASSERT_EQ(p.Pick(0xFF000000u | i, 50, modePlus), ePickUpdate::newest) << i;
    EXPECT_EQ(p.Count(), 256);
    EXPECT_EQ(p.Pick(0xFFABCDEFu, 50, modePlus), ePickUpdate::refused);
    EXPECT_EQ(p.Count(), 256);
    // A listed colour still moves to the end.
    EXPECT_EQ(p.Pick(0xFF000005u, 10, modePlus), ePickUpdate::all);
    EXPECT_EQ(p.Count(), 256);
    EXPECT_EQ(p.Color(255).col.all, 0xFF000005u);
}

TEST(ColorRangePicks, HeldKeysChangeTheMode)
{
    struct Case {
        int radio;
        bool shift, ctrl;
        ePicMode mode;
        bool move;
    };
    const Case cases[] = {
        {0, false, false, modeNomal, false}, {0, true, false, modePlus, false},  {0, false, true, modeMinus, false},
        {0, true, true, modeNomal, true},    {1, false, true, modePlus, false},  {2, true, false, modeMinus, false},
        {1, true, true, modePlus, true},     {3, false, false, modeNomal, true},
    };
    for (const Case& c : cases) {
        const SPickState s = ResolvePickState(c.radio, c.shift, c.ctrl);
        EXPECT_EQ(s.move, c.move) << c.radio << c.shift << c.ctrl;
        if (!c.move) {
            EXPECT_EQ(s.mode, c.mode) << c.radio << c.shift << c.ctrl;
        }
    }
}

}  // namespace
