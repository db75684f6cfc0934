// The stored floating layout: written and read back whole, and refused whole when damaged.
#include "palette/pane_layout.h"

#include <gtest/gtest.h>

namespace {

// Each of these six panes stands exactly once in TwoWindows(), so an undamaged layout gives every
// one of them a single place.
const std::vector<TPaneId> kMine{pidNavigator, pidInformation, pidLayer, pidMask, pidRuler, pidLoupe};

// Three panes in two windows. The values differ from plain defaults on purpose: an active tab
// other than the first, a collapsed pane, a hidden window and a negative x, so that a field lost
// on the way shows up in the comparison.
std::vector<SLayoutForm> TwoWindows()
{
    SLayoutForm a;
    a.x = 900, a.y = 40, a.width = 216, a.height = 300;
    // The active tab is an index into the views in this order, so 1 is pidLoupe.
    a.panes.push_back({{pidNavigator, pidLoupe, pidInformation}, 1, false});
    a.panes.push_back({{pidRuler}, 0, true});
    SLayoutForm b;
    b.visible = false;
    b.x = -30, b.y = 500, b.width = 216, b.height = 400;
    b.panes.push_back({{pidLayer, pidMask}, 0, false});
    return {a, b};
}

// The intact profile that both tests start from. Each pane gets the same usable size, 210 x 150,
// so a refusal in the damage cases comes from the one value a case changes.
CAppProfile Stored()
{
    CAppProfile p;
    SPaneSize sizes[pidCount];
    for (auto& s : sizes) s = {210, 150, true};
    WritePaneLayout(p, TwoWindows(), sizes);
    return p;
}

TEST(PaneLayout, ALayoutReadsBackAsItWasWritten)
{
    const CAppProfile p = Stored();
    EXPECT_EQ(p.FloatFormCount, 2);
    EXPECT_EQ(p.LoupeViewParam.ParentForm, 0);
    // The place is stored with each pane: the loupe is the second view of its pane, hence tab 1 of
    // window 0.
    EXPECT_EQ(p.LoupeViewParam.ViewIndex, 1);
    EXPECT_EQ(p.MaskViewParam.ParentForm, 1);
    std::vector<SLayoutForm> got;
    ASSERT_TRUE(ReadPaneLayout(p, kMine, got));
    const std::vector<SLayoutForm> want = TwoWindows();
    // The sizes are asserted, not merely expected, because the loops below index got by the
    // positions of want.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].visible, want[i].visible);
        EXPECT_EQ(got[i].x, want[i].x);
        EXPECT_EQ(got[i].height, want[i].height);
        ASSERT_EQ(got[i].panes.size(), want[i].panes.size());
        for (size_t j = 0; j < want[i].panes.size(); ++j) {
            EXPECT_EQ(got[i].panes[j].views, want[i].panes[j].views) << i << j;
            EXPECT_EQ(got[i].panes[j].active, want[i].panes[j].active);
            EXPECT_EQ(got[i].panes[j].collapse, want[i].panes[j].collapse);
        }
    }
}

TEST(PaneLayout, ADamagedLayoutIsRefusedWhole)
{
    // Each case breaks one value. The last two upset the match between tab counts and claims: a
    // count of 3 for the pane of pidLayer and pidMask leaves tab 2 without an owner, and moving
    // the mask from tab 1 to 0 puts it where the layer already is.
    struct Case {
        const char* what;
        void (*damage)(CAppProfile&);
    } cases[] = {
        {"no windows", [](CAppProfile& p) { p.FloatFormCount = 0; }},
        {"forty windows", [](CAppProfile& p) { p.FloatFormCount = 40; }},
        {"negative count", [](CAppProfile& p) { p.FloatFormCount = -1; }},
        {"panes past the table", [](CAppProfile& p) { p.FloatForms[1].PaneCount = 17; }},
        {"pane of a missing window", [](CAppProfile& p) { p.LayerViewParam.ParentForm = 5; }},
        {"negative tab", [](CAppProfile& p) { p.MaskViewParam.ViewIndex = -1; }},
        {"zero width", [](CAppProfile& p) { p.NavigatorViewParam.Width = 0; }},
        {"huge height", [](CAppProfile& p) { p.RulerViewParam.Height = 30000; }},
        {"huge window", [](CAppProfile& p) { p.FloatForms[0].Width = 1 << 30; }},
        {"tab count past the panes", [](CAppProfile& p) { p.FloatPanes[0].ViewCount = 200; }},
        {"a tab nobody claims", [](CAppProfile& p) { p.FloatPanes[2].ViewCount = 3; }},
        {"two panes claim one place", [](CAppProfile& p) { p.MaskViewParam.ViewIndex = 0; }},
    };
    for (const Case& c : cases) {
        // A fresh profile for each case keeps one damage from hiding behind another.
        CAppProfile p = Stored();
        c.damage(p);
        // The result starts with one window in it, so finding it empty proves that a refusal
        // clears what the caller passed in.
        std::vector<SLayoutForm> got{SLayoutForm{}};
        EXPECT_FALSE(ReadPaneLayout(p, kMine, got)) << c.what;
        EXPECT_TRUE(got.empty()) << c.what;
    }
    // An out-of-range active tab is held to the pane's tabs rather than refused.
    CAppProfile p = Stored();
    // The first pane has three tabs, so 99 comes back as the last index, 2.
    p.FloatPanes[0].ActiveView = 99;
    std::vector<SLayoutForm> got;
    ASSERT_TRUE(ReadPaneLayout(p, kMine, got));
    EXPECT_EQ(got[0].panes[0].active, 2);
}

}  // namespace
