// Document operations the menus lean on: dissolving the older layer groups after a document
// opens, and clearing a box of a layer.
#include <gtest/gtest.h>

#include "document/layer_blend_table.h"
#include "image/ttc.h"
#include "tests/document/layer_cmd_fixture.h"

namespace {

using namespace layer_cmd;

std::vector<uint32_t> MergedPixels(TPaper& p)
{
    p.makeMergedImage();
    const TTC& m = *p.GetVRAM();
    std::vector<uint32_t> px;
    for (int32_t y = 0; y < m.Height(); ++y)
        for (int32_t x = 0; x < m.Width(); ++x) px.push_back(m.pixelAt(x, y)->all);
    return px;
}

TEST(UngroupAllLayers, GroupedLayersKeepTheirLookAndLeaveTheirGroups)
{
    Doc d;
    ASSERT_TRUE(d.build());
    // 8 is a group base at half opacity, 9 its member at 200; a hidden member keeps its opacity.
    d.at(8).setTrans(128);
    d.at(9).setTrans(200);
    ASSERT_TRUE(d.paper->eventLayerAdd(d.flow(), 10, kW, kH, LM_STD, 255, true, false));
    FillBox(d.at(10), {0, 0, 10, 10}, 0xFF00FF00u);
    d.at(10).setTrans(90);
    d.at(10).setGroupLevel(2);
    ASSERT_TRUE(d.paper->eventLayerAdd(d.flow(), 11, kW, kH, LM_STD, 255, false, false));
    d.at(11).setTrans(77);
    d.at(11).setGroupLevel(1);
    d.layers().initGroupAry(true);
    const std::vector<uint32_t> before = MergedPixels(*d.paper);
    const SDocSnap snap = Snapshot(*d.paper);

    ASSERT_TRUE(d.paper->ungroupAllLayers());
    for (int32_t i = 0; i < d.layers().getLayerCount(); ++i) EXPECT_EQ(d.at(i).getGroupLevel(), 0) << i;
    EXPECT_EQ(d.at(8).Trans(), 128);
    EXPECT_EQ(d.at(9).Trans(), 200 * 128 / 255);
    EXPECT_EQ(d.at(10).Trans(), (90 * 200 / 255) * 128 / 255);
    EXPECT_EQ(d.at(11).Trans(), 77 * 128 / 255);
    EXPECT_FALSE(d.at(11).Visible());
    EXPECT_EQ(d.at(1).Trans(), 255);
    EXPECT_EQ(MergedPixels(*d.paper), before);

    // Every step is undoable.
    while (d.paper->CanLayerUndo(d.paper->ActiveLayer()) && Snapshot(*d.paper) != snap) ASSERT_TRUE(d.undo());
    EXPECT_EQ(Snapshot(*d.paper), snap) << Diff(Snapshot(*d.paper), snap);
}

TEST(ClearLayer, ABoxTakesTheModesNeutralColourKeepingAlpha)
{
    Doc d;
    ASSERT_TRUE(d.build());
    CLayerData& ld = d.at(1);
    ld.setMode(LM_MUL);
    const uint32_t outside = ld.Image()->getColor(1, 1);
    d.paper->ClearLayer(1, {5, 4, 3, 2});
    EXPECT_EQ(ld.Image()->getColor(6, 5), (0xFFE02010u & 0xFF000000u) | (GetLayerModeBgColor(LM_MUL) & 0xFFFFFF));
    EXPECT_EQ(ld.Image()->getColor(8, 5), 0xFFE02010u);
    EXPECT_EQ(ld.Image()->getColor(1, 1), outside);
    d.paper->ClearLayer(99, {0, 0, 4, 4});  // no such layer: nothing happens
}

}  // namespace
