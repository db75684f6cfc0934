#include "palette/tool_selection.h"

#include <gtest/gtest.h>

#include "palette/tool_form_model.h"

namespace {

struct Table : IToolShortCuts {
    struct Row { uint16_t key; uint16_t command; };
    std::vector<Row> rows{{'A', 512}, {'A', 513}, {'A', 514}, {'S', 528}, {'M', 688}};
    bool getCommandFromKey(uint16_t key, bool shift, bool ctrl, bool alt, uint16_t& command) const override
    {
        if (shift || ctrl || alt) return false;
        for (const Row& r : rows)
            if (r.key == key) {
                command = r.command;
                return true;
            }
        return false;
    }
    uint16_t getKeyByToolDetail(TToolDetail d) const override
    {
        for (const Row& r : rows)
            if (r.command == ToolDetailToCommand(d)) return r.key;
        return 0;
    }
    TToolDetail getNextTool(TToolKind, TToolDetail d) const override
    {
        switch (d) {
            case tdPencil5: return tdPencil4;
            case tdPencil4: return tdPencil3;
            case tdPencil3: return tdPencil5;
            default: return d;
        }
    }
};

TEST(ToolSelection, KeysSelectAndStepAndEachKindKeepsItsOpacity)
{
    TToolFormModel model;
    Table table;
    TToolSelection sel(model);
    sel.setShortCuts(&table);
    std::vector<uint8_t> subKinds;
    sel.onSubKindChange = [&](uint8_t s) {
        subKinds.push_back(s);
        model.FToolSubMode = s;
    };
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(sel.ProcessKey('A', 0, true));
        seen.push_back(ToolDetailToCommand(sel.toolMode()));
    }
    EXPECT_EQ(seen, (std::vector<int>{513, 514, 512}));

    sel.setToolDensityPercent(30);
    EXPECT_FLOAT_EQ(model.aliasParam().FDensity, 0.3f);
    ASSERT_TRUE(sel.ProcessKey('S', 0, true));
    EXPECT_EQ(sel.toolMode(), tdEraser5);
    EXPECT_FLOAT_EQ(model.aliasParam().FDensity, 1.0f);
    ASSERT_TRUE(sel.ProcessKey('M', 0, true));
    EXPECT_EQ(model.FToolSubMode, tskSelectRectangle);
    ASSERT_TRUE(sel.ProcessKey('A', 0, false));
    EXPECT_EQ(sel.toolMode(), tdPencil5);  // the pencil it left
    EXPECT_FLOAT_EQ(model.aliasParam().FDensity, 0.3f);
    EXPECT_EQ(sel.toolDensity(tkPencil), 30);
    EXPECT_EQ(subKinds.back(), tskDrawLocus);

    // The pen's tail end keeps a kind of its own.
    sel.setStylus(ssTail);
    EXPECT_EQ(ToolKindOfDetail(sel.toolMode()), tkEraser);
    sel.setStylus(ssNib);
    EXPECT_EQ(sel.toolMode(), tdPencil5);

    const uint32_t fg = model.foreground(), bg = model.background();
    sel.exchangeColors();
    EXPECT_EQ(model.foreground(), bg);
    EXPECT_EQ(model.background(), fg);
}

// Each kind's last detail goes into the profile as one bit and comes back from it: the pencil's
// as the current tool, the others' as the detail their kind (and their key) selects next.
TEST(ToolSelection, EachKindsLastDetailIsKeptAsOneBit)
{
    const struct {
        TToolDetail detail;
        int bit;
    } cases[] = {
        {tdPencil3, 0},        {tdPencil4, 21},       {tdEraser3, 1},          {tdEraser4, 22},
        {tdSeedEraser, 2},     {tdWaterColor3, 3},    {tdWaterColor4, 23},     {tdAirBrush3, 4},
        {tdAirBrush4, 24},     {tdFingerTip4, 5},     {tdSpread4, 6},          {tdBlur3, 7},
        {tdFingerTip3, 8},     {tdDodge4, 9},         {tdBurn3, 10},           {tdDodge3, 11},
        {tdFillEllipse, 12},   {tdFillPolygon, 13},   {tdFillLasso, 14},       {tdGradient, 15},
        {tdSelectEllipse, 16}, {tdSelectPolygon, 17}, {tdSelectLasso, 18},     {tdLayerMoveWithSelection, 19},
        {tdSelectText, 20},    {tdBurn4, 26},
    };
    for (const auto& c : cases) {
        TToolFormModel model;
        TToolSelection sel(model);
        sel.setToolMode(c.detail);
        sel.setToolMode(tdTrim);
        // The blur's and the burn's first details have bits of their own.
        const TToolKind kind = ToolKindOfDetail(c.detail);
        const int32_t others = (kind != tkBlurFinger ? 1 << 25 : 0) | (kind != tkBurnDodge ? 1 << 26 : 0);
        EXPECT_EQ(sel.StoredToolSubMode(), 1 << c.bit | others) << int(c.detail);
        TToolFormModel model2;
        TToolSelection next(model2);
        next.LoadToolSubMode(1 << c.bit);
        EXPECT_EQ(next.rememberedTool(kind), c.detail) << int(c.detail);
        EXPECT_EQ(next.toolMode(), kind == tkPencil ? c.detail : tdPencil5) << int(c.detail);
    }
    // The other kinds' first details and the kinds without details keep nothing.
    TToolFormModel model;
    TToolSelection sel(model);
    for (TToolDetail d : {tdPencil5, tdEraser5, tdFillRectangle, tdSeedFill, tdMagicWand, tdGrabberRotation, tdZoom})
        sel.setToolMode(d);
    EXPECT_EQ(sel.StoredToolSubMode(), 1 << 25 | 1 << 26);
    // A kind's bits are read in order, the first set one winning.
    const struct {
        int32_t bits;
        TToolKind kind;
        TToolDetail detail;
    } reads[] = {{1 << 0 | 1 << 21, tkPencil, tdPencil3}, {1 << 25 | 1 << 5, tkBlurFinger, tdFingerTip4},
                 {1 << 26 | 1 << 9, tkBurnDodge, tdDodge4},  {1 << 2 | 1 << 22, tkEraser, tdEraser4},
                 {1 << 25, tkBlurFinger, tdBlur4}};
    for (const auto& r : reads) {
        TToolFormModel m;
        TToolSelection s(m);
        s.LoadToolSubMode(r.bits);
        EXPECT_EQ(s.rememberedTool(r.kind), r.detail) << r.bits;
    }
    // The restored detail's key selects it.
    Table table;
    table.rows.push_back({'M', 689});
    TToolFormModel m;
    TToolSelection keyed(m);
    keyed.setShortCuts(&table);
    keyed.LoadToolSubMode(1 << 16);
    ASSERT_TRUE(keyed.ProcessKey('M', 0, false));
    EXPECT_EQ(keyed.toolMode(), tdSelectEllipse);
}

}  // namespace
