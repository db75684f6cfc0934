// The gradient stops the gradient editor edits: placing, moving, uniting, splitting, flipping
// (pairs survive), and the round trip through a colour-slot group, including groups from files
// that break the stops' rules.
#include "controls/gradient_stops.h"

#include <gtest/gtest.h>

#include "brush/gradation.h"

namespace {

TColorPickerValue Rgb(uint8_t r, uint8_t g, uint8_t b)
{
    TColorPickerValue v;
    Color32ToPickerValue(MakeColor32(b, g, r, 255), v);
    return v;
}

TColor32 ColorOf(const TGradientStops& s, int32_t i) { return PickerValueToColor32(s.GetColor(i), 255); }

// Stops at the positions given, inner ones black.
TGradientStops Make(std::initializer_list<float> inner)
{
    TGradientStops s;
    for (float p : inner) s.InsertPos(false, p);
    return s;
}

TEST(GradientStops, ANewGradientAndItsFixedEnds)
{
    TGradientStops s;
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.SelectIndex(), 0);
    EXPECT_EQ(ColorOf(s, 0).bgra, 0xFF000000u);
    EXPECT_EQ(ColorOf(s, 1).bgra, 0xFFFFFFFFu);
    EXPECT_FALSE(s.CanMove(0));
    EXPECT_FALSE(s.CanMove(1));
    EXPECT_FALSE(s.SetPosition(0.5f, 0));
    EXPECT_FALSE(s.DeletePos(1));
    EXPECT_EQ(s.GetUnion(0), geuNone);
}

TEST(GradientStops, InsertedStopsInterpolateAndStopAtTheirNeighbours)
{
    TGradientStops s;
    s.SetOpaque(0.0f, 1);
    const int32_t i = s.InsertPos(true, 0.25f);
    ASSERT_EQ(i, 1);
    EXPECT_EQ(s.SelectIndex(), 1);
    EXPECT_EQ(ColorOf(s, 1).bgra, MakeColor32(64, 64, 64, 255).bgra);
    EXPECT_FLOAT_EQ(s.GetOpaque(1), 0.75f);
    EXPECT_EQ(s.InsertPos(false, 1.5f), -1);
    s.InsertPos(false, 0.5f);
    // Past a neighbour the stop halts at its position, not united with it.
    ASSERT_TRUE(s.SetPosition(0.9f, 1));
    EXPECT_FLOAT_EQ(s.GetPosition(1), 0.5f);
    EXPECT_EQ(s.GetUnion(1), geuNone);
    ASSERT_TRUE(s.MoveCenter(2));
    EXPECT_FLOAT_EQ(s.GetPosition(2), 0.75f);
}

TEST(GradientStops, UnionsMakeOnePlaceAndGoTogether)
{
    TGradientStops s = Make({0.3f, 0.6f});
    ASSERT_TRUE(s.UnionRight(1));
    EXPECT_FLOAT_EQ(s.GetPosition(1), 0.6f);
    EXPECT_EQ(s.GetUnion(1), geuRight);
    EXPECT_EQ(s.GetUnion(2), geuLeft);
    s.setSelectIndex(2);
    EXPECT_EQ(s.SelectIndex(), 1);
    EXPECT_FALSE(s.CanUnionRight(2));
    EXPECT_FALSE(s.CanUnionLeft(1));
    // The pair moves as one and is deleted as one.
    ASSERT_TRUE(s.SetPosition(0.4f, 2));
    EXPECT_FLOAT_EQ(s.GetPosition(1), 0.4f);
    ASSERT_TRUE(s.DeletePos(2));
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.SelectIndex(), 0);
}

TEST(GradientStops, SplitAddsEvenStopsUpToCapacity)
{
    TGradientStops s;
    ASSERT_TRUE(s.Split(0, 4));
    ASSERT_EQ(s.Count(), 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(s.GetPosition(i), 0.25f * float(i));
    EXPECT_EQ(ColorOf(s, 2).bgra, MakeColor32(128, 128, 128, 255).bgra);
    TGradientStops big;
    for (int i = 0; i < 248; ++i) big.InsertPos(false, 0.5f);
    ASSERT_EQ(big.Count(), 250);
    EXPECT_TRUE(big.CanSplit(0, 6));
    EXPECT_FALSE(big.CanSplit(0, 7));
}

TEST(GradientStops, FlipMirrorsAndKeepsEveryPair)
{
    // Red, green at 0.25, blue; then two pairs, each must survive the flip.
    TGradientStops s;
    s.SetColor(Rgb(255, 0, 0), 0);
    s.SetColor(Rgb(0, 0, 255), 1);
    s.InsertPos(false, 0.25f);
    s.SetColor(Rgb(0, 255, 0), 1);
    s.setSelectIndex(1);
    ASSERT_TRUE(s.FlipPosition());
    EXPECT_EQ(ColorOf(s, 0).bgra, MakeColor32(255, 0, 0, 255).bgra);
    EXPECT_EQ(ColorOf(s, 2).bgra, MakeColor32(0, 0, 255, 255).bgra);
    EXPECT_FLOAT_EQ(s.GetPosition(1), 0.75f);
    EXPECT_EQ(s.SelectIndex(), 1);

    TGradientStops p = Make({0.1f, 0.2f, 0.5f, 0.7f, 0.8f});
    ASSERT_TRUE(p.UnionRight(1));  // 0.2
    ASSERT_TRUE(p.UnionRight(4));  // 0.8
    p.setSelectIndex(4);
    ASSERT_TRUE(p.FlipPosition());
    // Pairs at 1 - 0.8 and 1 - 0.2, flags on their new left members.
    EXPECT_EQ(p.GetUnion(1), geuRight);
    EXPECT_EQ(p.GetUnion(2), geuLeft);
    EXPECT_FLOAT_EQ(p.GetPosition(1), p.GetPosition(2));
    EXPECT_EQ(p.GetUnion(4), geuRight);
    EXPECT_EQ(p.GetUnion(5), geuLeft);
    EXPECT_EQ(p.SelectIndex(), 1);
    // Flipping twice gives the stops back.
    ASSERT_TRUE(p.FlipPosition());
    EXPECT_EQ(p.GetUnion(1), geuRight);
    EXPECT_EQ(p.GetUnion(4), geuRight);
    EXPECT_NEAR(p.GetPosition(4), 0.8f, 1e-6);
}

TEST(GradientStops, CopyAndExchangeColours)
{
    TGradientStops s;
    s.SetColor(Rgb(10, 20, 30), 0);
    s.SetOpaque(0.5f, 0);
    s.SetType(gepBackground, 1);
    ASSERT_TRUE(s.ExchangeColor(0, 1));
    EXPECT_EQ(s.GetType(0), gepBackground);
    EXPECT_EQ(ColorOf(s, 1).bgra, MakeColor32(30, 20, 10, 255).bgra);
    EXPECT_FLOAT_EQ(s.GetOpaque(1), 0.5f);
    EXPECT_FALSE(s.SetColor(Rgb(1, 2, 3), 0)) << "a linked stop takes no colour";
    ASSERT_TRUE(s.CopyColor(0, 1));
    EXPECT_EQ(s.GetType(0), gepCustom);
    EXPECT_FALSE(s.CopyColor(5, 0));
}

TEST(GradientStops, SlotGroupRoundTrip)
{
    TGradientStops s = Make({0.3f, 0.6f, 0.8f});
    s.UnionRight(1);
    s.SetType(gepForeground, 3);
    s.SetColor(Rgb(200, 100, 50), 4);
    s.SetOpaque(0.4f, 2);
    CColorSlotGroup g;
    g.setName("mine");
    ASSERT_TRUE(s.GetColorSlotGroup(g));
    EXPECT_EQ(g.getName(), "mine");
    TGradientStops t;
    ASSERT_TRUE(t.SetColorSlotGroup(g));
    ASSERT_EQ(t.Count(), s.Count());
    for (int32_t i = 0; i < s.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(t.GetPosition(i), s.GetPosition(i), 1.0 / 65536);
        EXPECT_EQ(t.GetType(i), s.GetType(i));
        EXPECT_EQ(t.GetUnion(i), s.GetUnion(i));
        EXPECT_EQ(ColorOf(t, i).bgra, ColorOf(s, i).bgra);
        EXPECT_NEAR(t.GetOpaque(i), s.GetOpaque(i), 1.0 / 255);
    }
}

// Slots written as a damaged file or event would hold them.
void Slot(CColorSlotGroup& g, int32_t i, int32_t width, bool united)
{
    sCRSlot s;
    s.used = s.enable = true;
    s.col.all = 0;
    s.col.R = uint8_t(i * 40);
    s.col.A = kGradTagOwn;
    s.width = width;
    s.unionFlag = united ? 0 : 1;
    ASSERT_TRUE(g.setColor(i, s));
}

TEST(GradientStops, DamagedGroupsAreCheckedBeforeTheyAreShown)
{
    {
        // A flag on the last inner stop would pair it with the fixed end.
        CColorSlotGroup g;
        Slot(g, 0, 30000, false);
        Slot(g, 1, 35536, true);
        Slot(g, 2, 0, false);
        ASSERT_TRUE(g.refresh());
        TGradientStops s;
        ASSERT_TRUE(s.SetColorSlotGroup(g));
        EXPECT_EQ(s.GetUnion(1), geuNone);
        EXPECT_EQ(s.Count(), 3);
    }
    {
        // Two flags in a row would make a stop a member of two pairs.
        CColorSlotGroup g;
        Slot(g, 0, 10000, false);
        Slot(g, 1, 10000, true);
        Slot(g, 2, 10000, true);
        Slot(g, 3, 35536, false);
        Slot(g, 4, 0, false);
        ASSERT_TRUE(g.refresh());
        TGradientStops s;
        ASSERT_TRUE(s.SetColorSlotGroup(g));
        EXPECT_EQ(s.GetUnion(1), geuRight);
        EXPECT_EQ(s.GetUnion(2), geuLeft);
        EXPECT_FLOAT_EQ(s.GetPosition(2), s.GetPosition(1));
        EXPECT_EQ(s.GetUnion(3), geuNone);
        for (int32_t i = 1; i < s.Count(); ++i) EXPECT_LE(s.GetPosition(i - 1), s.GetPosition(i));
    }
    {
        // One usable stop: refused, the editor keeps what it showed.
        CColorSlotGroup g;
        Slot(g, 0, 65536, false);
        TGradientStops s = Make({0.5f});
        EXPECT_FALSE(s.SetColorSlotGroup(g));
        EXPECT_EQ(s.Count(), 3);
    }
}

}  // namespace
