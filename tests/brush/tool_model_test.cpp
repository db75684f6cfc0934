/*
 * Checks the tables that translate between tool sub-kinds, groups, operation codes, tool details,
 * paint modes and display names. Most lookups are tried in range and out of range, because what
 * happens to the output argument on failure is part of what callers see.
 */
#include "brush/tool_model.h"

#include <gtest/gtest.h>

namespace {

// The three transforms do have a group and an index, but looking that pair up gives kNoSubKind, so
// the way back is closed for them alone.
TEST(ToolModel, EverySubKindRoundTripsThroughItsGroupExceptTheFreeTransforms) {
    for (uint8_t s = 0; s < kToolSubKindCount; ++s) {
        const uint8_t back = SubKindFromGroup(ToolSubKindGroup(s), ToolSubKindGroupIndex(s));
        const bool transform = s == tskTransformSelection || s == tskTransformLayer || s == tskTransformSelectionWithLayer;
        EXPECT_EQ(back, transform ? kNoSubKind : s) << int(s);
    }
    EXPECT_EQ(SubKindFromGroup(tsgClickFill, 0), kNoSubKind);
    EXPECT_EQ(SubKindFromGroup(tsgDrag, 5), kNoSubKind);
    EXPECT_EQ(SubKindFromGroup(11, 0), kNoSubKind);
}

TEST(ToolModel, OperationCodesPerGroup) {
    struct Case {
        bool (*fn)(int32_t&, uint8_t);
        uint8_t subKind;
        bool ok;
        int32_t code;
    };
    // The entry with 0x80 added shows that the top bit is ignored: it gives tskTrim's code, 4. The
    // value 60 belongs to no sub-kind and fails.
    const Case cases[] = {
        {SubKindToFigureType, tskDrawLocus, false, 0},    {SubKindToFigureType, tskDrawLine, true, 3},
        {SubKindToFigureType, tskDrawCurve, true, 5},     {SubKindToFigureType, tskFillRectangle, false, 0},
        {SubKindToClickFillType, tskSeedErase, true, 4},  {SubKindToClickFillType, tskMagicWand, true, 3},
        {SubKindToDragType, tskTransformLayer, true, 10}, {SubKindToDragType, tskGradient, true, 3},
        {SubKindToFillFigureType, tskFillLasso, true, 3}, {SubKindToSelectFigureType, tskSelectPolygon, true, 1},
        {SubKindToGrabType, tskChangePenSize, true, 2},   {SubKindToGrabType, tskZoomIn, false, 0},
        {SubKindToDragType, 0x80 + tskTrim, true, 4},     {SubKindToDragType, 60, false, 0},
    };
    for (const Case& c : cases) {
        // -7 is no valid code in the table, so finding it afterwards proves that a failed lookup
        // left the output untouched.
        int32_t code = -7;
        EXPECT_EQ(c.fn(code, c.subKind), c.ok) << int(c.subKind);
        EXPECT_EQ(code, c.ok ? c.code : -7) << int(c.subKind);
    }
    EXPECT_FALSE(GroupEditsDocument(tsgSpuit));
    EXPECT_TRUE(GroupEditsDocument(tsgFreehand));
    EXPECT_FALSE(GroupEditsDocument(40));
}

TEST(ToolModel, ToolDetailsToModesAndBack) {
    uint8_t mode = 99;
    EXPECT_FALSE(ToolDetailToPaintMode(mode, tdSeedEraser));
    EXPECT_EQ(mode, 99);
    EXPECT_EQ(ToolDetailToSubKind(tdSeedEraser), tskSeedErase);
    EXPECT_EQ(ToolDetailToSubKind(0x80 + 5), tskDrawLocus);
    EXPECT_EQ(ToolDetailToSubKind(tdZoom), tskZoomIn);
    EXPECT_EQ(ToolDetailToSubKind(100), kNoSubKind);
    // The round trip holds only when starting from a detail. Several modes can share one detail,
    // as pmBlur1 and pmBlur3 both do with tdBlur3 below.
    for (uint8_t d = 0; d < 22; ++d) {
        if (d == tdSeedEraser) continue;
        ASSERT_TRUE(ToolDetailToPaintMode(mode, d)) << int(d);
        EXPECT_EQ(PaintModeToToolDetail(mode), d);
    }
    EXPECT_FALSE(ToolDetailToPaintMode(mode, tdFillRectangle));
    EXPECT_EQ(PaintModeToToolDetail(pmBlur1), tdBlur3);
    EXPECT_EQ(PaintModeToToolDetail(pmBlur3), tdBlur3);
    EXPECT_EQ(PaintModeToToolDetail(30), 255);
}

TEST(ToolModel, DisplayNames) {
    std::string text = "keep";
    GetToolDetailName(tdPencil4, text);
    EXPECT_EQ(text, "鉛筆 - 4互換");
    GetToolDetailName(tdBlur4, text);
    EXPECT_EQ(text, "ぼかし");
    GetToolDetailName(tdDodge3, text);
    EXPECT_EQ(text, "覆い焼き - 3互換");
    // An unknown detail leaves the text as it was, so the previous name is still there.
    // GetSubPaintModeName differs: for the unknown value 7 it empties the text.
    GetToolDetailName(43, text);
    EXPECT_EQ(text, "覆い焼き - 3互換");
    GetSubPaintModeName(spmDrawPolygon, text);
    EXPECT_EQ(text, "多角形描画");
    GetSubPaintModeName(7, text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(SubPaintModeToToolSubKind(spmDrawEllipse), tskDrawEllipse);
}

}  // namespace
