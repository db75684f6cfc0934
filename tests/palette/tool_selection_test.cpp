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

}  // namespace
