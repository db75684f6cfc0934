#include "palette/tool_selection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "base/profile.h"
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

// The current tool, each kind's detail and opacity and each pen end's kind come back from the
// settings as they were left: the current tool with its opacity in the brush, the others when
// their kind or pen end is taken again.
TEST(ToolSelection, TheToolStateComesBackFromTheSettings)
{
    Table table;
    table.rows.push_back({'B', 560});
    table.rows.push_back({'B', 561});
    TToolFormModel model;
    TToolSelection sel(model);
    sel.setShortCuts(&table);
    sel.setToolMode(tdEraser4);
    sel.setToolDensityPercent(30);
    sel.setStylus(ssTail);
    sel.setToolMode(tdBlur3);
    sel.setStylus(ssNib);
    sel.setToolMode(tdAirBrush4);
    sel.setToolDensityPercent(80);
    CAppProfile p;
    sel.StoreToolState(p);
    EXPECT_EQ(p.ToolMode, tdAirBrush4);
    EXPECT_EQ(p.ToolDensities[tkAirBrush], 80);

    TToolFormModel model2;
    TToolSelection next(model2);
    next.setShortCuts(&table);
    std::vector<TToolDetail> shown;
    next.onToolChanged = [&](TToolDetail d) { shown.push_back(d); };
    next.LoadToolState(p);
    EXPECT_EQ(next.toolMode(), tdAirBrush4);
    EXPECT_FLOAT_EQ(model2.aliasParam().FDensity, 0.8f);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), tdAirBrush4);  // the palette shows the opacity the brush took
    EXPECT_EQ(next.rememberedTool(tkEraser), tdEraser4);
    EXPECT_EQ(next.rememberedTool(tkBlurFinger), tdBlur3);
    EXPECT_EQ(next.toolDensity(tkEraser), 30);
    next.setToolMode(tdPencil5);
    EXPECT_EQ(next.toolDensity(tkAirBrush), 80);
    // The key the airbrush shares selects the detail it kept.
    ASSERT_TRUE(next.ProcessKey('B', 0, false));
    EXPECT_EQ(next.toolMode(), tdAirBrush4);
    next.setStylus(ssTail);
    EXPECT_EQ(next.toolMode(), tdBlur3);
    next.setToolMode(tdEraser4);
    EXPECT_FLOAT_EQ(model2.aliasParam().FDensity, 0.3f);
}

// What is kept is the tool the nib comes back to: not the tail's while the pen is turned, not the
// ruler editing the ruler pane's button holds.
TEST(ToolSelection, TheNibsToolIsTheOneKept)
{
    TToolFormModel model;
    TToolSelection sel(model);
    sel.setToolMode(tdWaterColor4);
    sel.toggleRulerEdit();
    ASSERT_EQ(sel.toolMode(), tdRuler);
    CAppProfile p;
    sel.StoreToolState(p);
    EXPECT_EQ(p.ToolMode, tdWaterColor4);
    EXPECT_EQ(p.LastTool[ssNib], tkWaterColor);
    sel.toggleRulerEdit();
    sel.setStylus(ssTail);
    sel.setToolDensityPercent(40);
    sel.StoreToolState(p);
    EXPECT_EQ(p.ToolMode, tdWaterColor4);
    EXPECT_EQ(p.LastTool[ssTail], tkEraser);
    EXPECT_EQ(p.ToolDensities[tkEraser], 40);
}

// Settings an older program wrote, and settings whose values fit no table, start with what the
// palette starts with; a value that fits is taken beside a damaged one.
TEST(ToolSelection, DamagedOrMissingToolStateStartsWithTheDefaults)
{
    struct Case {
        const char* what;
        std::function<void(CAppProfile&)> damage;
        TToolDetail tool;
        TToolDetail eraser;
        int32_t eraserDensity;
        TToolKind tail;
    };
    const Case cases[] = {
        {"older settings", [](CAppProfile& p) { p.ToolSubMode = 1 << 0 | 1 << 22; }, tdPencil3, tdEraser4, 100, tkEraser},
        {"tool beyond the table", [](CAppProfile& p) { p.ToolMode = 200; }, tdPencil5, tdEraser5, 100, tkEraser},
        {"negative tool", [](CAppProfile& p) { p.ToolMode = -7; }, tdPencil5, tdEraser5, 100, tkEraser},
        {"ruler editing", [](CAppProfile& p) { p.ToolMode = tdRuler; }, tdPencil5, tdEraser5, 100, tkEraser},
        {"lost tool, the nib's kind kept",
         [](CAppProfile& p) {
             p.ToolMode = 99;
             p.LastTool[ssNib] = tkEraser;
             p.LastTools[tkEraser] = tdSeedEraser;
         },
         tdSeedEraser, tdSeedEraser, 100, tkEraser},
        {"detail of another kind",
         [](CAppProfile& p) {
             p.LastTools[tkEraser] = tdPencil4;
             p.ToolDensities[tkEraser] = 55;
         },
         tdPencil5, tdEraser5, 55, tkEraser},
        {"the pencil at 45", [](CAppProfile& p) { p.ToolDensities[tkPencil] = 45; }, tdPencil5, tdEraser5, 100,
         tkEraser},
        {"opacity 0", [](CAppProfile& p) { p.ToolDensities[tkEraser] = 0; }, tdPencil5, tdEraser5, 100, tkEraser},
        {"opacity 101", [](CAppProfile& p) { p.ToolDensities[tkEraser] = 101; }, tdPencil5, tdEraser5, 100, tkEraser},
        {"opacity INT_MIN", [](CAppProfile& p) { p.ToolDensities[tkEraser] = INT32_MIN; }, tdPencil5, tdEraser5, 100,
         tkEraser},
        {"opacity 1, kind of no tool",
         [](CAppProfile& p) {
             p.ToolDensities[tkEraser] = 1;
             p.LastTool[ssTail] = kToolKindCount;
         },
         tdPencil5, tdEraser5, 1, tkEraser},
        {"tail on the ruler", [](CAppProfile& p) { p.LastTool[ssTail] = tkRuler; }, tdPencil5, tdEraser5, 100, tkEraser},
        {"tail on the airbrush", [](CAppProfile& p) { p.LastTool[ssTail] = tkAirBrush; }, tdPencil5, tdEraser5, 100,
         tkAirBrush},
    };
    for (const Case& c : cases) {
        CAppProfile p;
        c.damage(p);
        TToolFormModel model;
        TToolSelection sel(model);
        sel.LoadToolState(p);
        EXPECT_EQ(sel.toolMode(), c.tool) << c.what;
        EXPECT_EQ(sel.rememberedTool(tkEraser), c.eraser) << c.what;
        EXPECT_EQ(sel.toolDensity(tkEraser), c.eraserDensity) << c.what;
        // The current tool paints at its kind's opacity.
        EXPECT_FLOAT_EQ(model.aliasParam().FDensity, float(sel.toolDensity(ToolKindOfDetail(c.tool))) / 100.0f)
            << c.what;
        sel.setStylus(ssTail);
        EXPECT_EQ(ToolKindOfDetail(sel.toolMode()), c.tail) << c.what;
    }
}

}  // namespace
