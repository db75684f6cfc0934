// The palette's settings as the profile stores them: each stored value read back checked, a value
// no control could show refused, and what is written reads back the same.
#include "palette/pane_settings.h"

#include <gtest/gtest.h>

namespace {

// Both sides must lie in 16 .. 256, ends included; one side outside, as in 64 x 257, is enough to
// refuse the pair.
TEST(PaneSettings, NavigatorSizesInRangeAreForcedAndEverythingElseIsFree)
{
    const struct {
        int16_t cx, cy;
        bool forced;
    } cases[] = {{16, 16, true},   {256, 100, true}, {-1, -1, false},     {15, 64, false},
                 {64, 257, false}, {0, 0, false},    {30000, 30000, false}};
    for (const auto& c : cases) {
        // Starts at a size that no case stores, so a refused value can be seen to leave the
        // caller's size alone.
        sSize size{32, 32};
        EXPECT_EQ(ReadNavigatorSize({c.cx, c.cy}, size), c.forced) << c.cx << "x" << c.cy;
        EXPECT_EQ(size, (c.forced ? sSize{c.cx, c.cy} : sSize{32, 32}));
    }
    // A free size is stored as all bits set, whatever size is passed along. That is -1 x -1 in the
    // 16-bit fields, which the table above reads back as free.
    EXPECT_EQ(StoredNavigatorSize(false, {64, 64}).size(), 0xFFFFFFFFu);
    const TSizeShort s = StoredNavigatorSize(true, {16, 200});
    EXPECT_EQ(s.cx, 16);
    EXPECT_EQ(s.cy, 200);
}

// The stored number is the divisor of the magnification: 4 reads as 1/4 = 0.25. Zero, negatives
// and numbers other than the four steps fall back to 0.5.
TEST(PaneSettings, LoupeMagnificationReadsTheFourStepsAndWritesThemBack)
{
    const struct {
        int32_t stored;
        float magnification;
    } cases[] = {{1, 1.0f}, {2, 0.5f}, {4, 0.25f}, {8, 0.125f}, {0, 0.5f}, {-3, 0.5f}, {3, 0.5f}, {200, 0.5f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(ReadLoupeMagnification(c.stored), c.magnification) << c.stored;
    for (int32_t v : {1, 2, 4, 8}) EXPECT_EQ(StoredLoupeMagnification(ReadLoupeMagnification(v)), v);
    // Writing does not hold the value to the four steps: 1/0.3 is about 3.33 and is stored as 3,
    // which would read back as 0.5.
    EXPECT_EQ(StoredLoupeMagnification(0.3f), 3);
}

// One number holds both values, the kind in the upper 16 bits and the space in the lower: 0x20003
// is kind 2 with space 3.
TEST(PaneSettings, SamplerKindAndSpaceAreCheckedAgainstTheirTables)
{
    int kind = -1;
    TColorPickerSpace space = cpRGB;
    ASSERT_TRUE(ReadColorSampler(3 << 16 | 7, kind, space));
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(space, cpSHL);
    EXPECT_EQ(StoredColorSampler(kind, space), 3 << 16 | 7);
    EXPECT_TRUE(ReadColorSampler(0x20003, kind, space));
    EXPECT_EQ(kind, 2);
    // Unpacked, these are kind 200 with space 0, kind 4 with space 0, kind 0 with space 9, and
    // kind 32 with space 255.
    for (int32_t bad : {200 << 16, 4 << 16, 9, 0x2000FF}) EXPECT_FALSE(ReadColorSampler(bad, kind, space)) << bad;
}

TEST(PaneSettings, EachListTakesOnlyItsOwnLayouts)
{
    // The type is a plain int32_t, as a profile would hold it, so that -1 and 200 can be tried
    // too. The answer depends on the list: lvListL suits the layers but not the rulers.
    const struct {
        EListKind list;
        int32_t type;
        bool allowed;
    } cases[] = {
        {EListKind::layers, lvText, true},   {EListKind::layers, lvListS, true}, {EListKind::layers, lvListL, true},
        {EListKind::layers, lvIconM, false}, {EListKind::layers, -1, false},     {EListKind::masks, lvIconS, true},
        {EListKind::masks, lvText, true},    {EListKind::masks, lvDrop, false},  {EListKind::rulers, lvIconM, true},
        {EListKind::rulers, lvListM, true},  {EListKind::rulers, lvListL, false}, {EListKind::rulers, 200, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ListTypeAllowed(c.list, c.type), c.allowed) << int(c.list) << " " << c.type;
}

}  // namespace
