/*
 * Translates between the numberings for tools, using fixed tables that are indexed by enum value.
 * A tool detail leads to its sub-kind, and the sub-kind leads to a handler group and an operation
 * code in that group; the reverse search turns such a pair back into a sub-kind. Brush details
 * also map to and from paint modes, and details and stroke modes have display names. The lookups
 * share no changeable state and need no call order, but the tables follow the enum order, so a
 * value added to an enum needs its row at the same position.
 */
#include "brush/tool_model.h"

#include "base/resource_strings.h"

namespace {

// Drops the top bit, so 131 is looked up as 3. The "none" value 255 becomes 127, which is beyond
// each table here, so passing a "none" result on to another lookup gives "none" or false again.
constexpr uint8_t Low7(uint8_t v) { return v & 0x7F; }

// Indexed by TToolSubKindGroup; only zoom, spuit and grabber, entries 1 to 3, leave the document
// alone.
constexpr bool kGroupEdits[kToolSubKindGroupCount] = {true, false, false, false, true, true, true, true, true, true, true};

// The pair is unique in the table, which lets SubKindFromGroup search it backwards. The index
// counts within its own group, so the same number means different operations in different groups.
struct SSubKindPlace {
    uint8_t group;
    int32_t index;
};

// Group and operation code of every sub-kind, in TToolSubKind order.
constexpr SSubKindPlace kSubKindPlace[kToolSubKindCount] = {
    {tsgFreehand, 0},     {tsgDrawFigure, 3},   {tsgDrawFigure, 5},   {tsgDrawFigure, 4},   {tsgDrawFigure, 0},
    {tsgDrawFigure, 2},   {tsgDrawFigure, 1},   {tsgGrabber, 2},      {tsgDrag, 3},         {tsgFillFigure, 0},
    {tsgFillFigure, 2},   {tsgFillFigure, 1},   {tsgFillFigure, 3},   {tsgClickFill, 2},    {tsgClickFill, 4},
    {tsgSelectFigure, 0}, {tsgSelectFigure, 2}, {tsgSelectFigure, 1}, {tsgSelectFigure, 3}, {tsgDrag, 1},
    {tsgDrag, 7},         {tsgDrag, 9},         {tsgDrag, 10},        {tsgDrag, 11},        {tsgClickFill, 3},
    {tsgDrag, 0},         {tsgDrag, 6},         {tsgDrag, 2},         {tsgDrag, 8},         {tsgText, 0},
    {tsgText, 1},         {tsgRuler, 0},        {tsgDrag, 4},         {tsgSpuit, 0},        {tsgGrabber, 0},
    {tsgGrabber, 1},      {tsgZoom, 0},         {tsgZoom, 1},
};

// Indexed by TToolDetail. Several details may share a sub-kind, as nearly all brushes do with
// tskDrawLocus, so a sub-kind alone cannot be turned back into a detail.
constexpr uint8_t kDetailToSubKind[kToolDetailCount] = {
    // brush details 0..21; the seed eraser is a click fill
    tskDrawLocus, tskDrawLocus, tskDrawLocus, tskDrawLocus, tskSeedErase, tskDrawLocus, tskDrawLocus, tskDrawLocus,
    tskDrawLocus, tskDrawLocus, tskDrawLocus, tskDrawLocus, tskDrawLocus, tskDrawLocus, tskDrawLocus, tskDrawLocus,
    tskDrawLocus, tskDrawLocus, tskDrawLocus, tskDrawLocus, tskDrawLocus, tskDrawLocus,
    tskFillRectangle, tskFillEllipse, tskFillPolygon, tskFillLasso, tskSeedFill, tskGradient, tskSelectRectangle,
    tskSelectEllipse, tskSelectPolygon, tskSelectLasso, tskMagicWand, tskLayerDragMove,
    tskLayerDragMoveWithSelection, tskFillText, tskSelectText, tskRuler, tskTrim, tskSpuitForeground,
    tskGrabberPosition, tskGrabberRotation, tskZoomIn,
};

constexpr uint8_t kNoMode = 255;
// Covers only the brush details 0 to 21. Entry 4, the seed eraser, has no paint mode because it
// works as a click fill.
constexpr uint8_t kDetailToPaintMode[22] = {
    pmPencil5, pmPencil4, pmPencil3, pmEraser5, kNoMode, pmEraser4, pmEraser3, pmWaterColor5, pmWaterColor4,
    pmWaterColor3, pmAirBrush5, pmAirBrush4, pmAirBrush3, pmBlur4, pmFingerTip4, pmSpread4, pmBlur3, pmFingerTip3,
    pmBurn4, pmDodge4, pmBurn3, pmDodge3,
};

// Indexed by TPaintMode. It reverses the table above except for pmBlur1, which has no detail of
// its own: it gives detail 16, and that detail leads back to pmBlur3.
constexpr uint8_t kPaintModeToDetail[kPaintModeCount] = {16, 2, 6, 9, 12, 16, 17, 20, 21, 1, 5,
                                                         8,  11, 13, 14, 15, 18, 19, 0, 3, 7, 10};

// Display names: the base name and, for the older generations, " - " and the generation's suffix.
enum ESuffix : uint8_t { sfxNone, sfx4, sfx3 };
struct SDetailName {
    TResString base;
    ESuffix suffix;
};
constexpr SDetailName kDetailNames[kToolDetailCount] = {
    {rsToolPencil, sfxNone},          {rsToolPencil, sfx4},           {rsToolPencil, sfx3},
    {rsToolEraser, sfxNone},      {rsToolMagicEraser, sfxNone}, {rsToolEraser, sfx4},
    {rsToolEraser, sfx3},         {rsToolWaterColor, sfxNone},    {rsToolWaterColor, sfx4},
    {rsToolWaterColor, sfx3},         {rsToolAirBrush, sfxNone}, {rsToolAirBrush, sfx4},
    {rsToolAirBrush, sfx3},     {rsToolBlur, sfxNone},      {rsToolFingerTip, sfxNone},
    {rsToolSpread, sfxNone},        {rsToolBlur, sfx3},         {rsToolFingerTip, sfx3},
    {rsBlendBurn, sfxNone},      {rsBlendDodge, sfxNone},    {rsBlendBurn, sfx3},
    {rsBlendDodge, sfx3},         {rsToolFillRect, sfxNone}, {rsToolFillEllipse, sfxNone},
    {rsToolFillPolygon, sfxNone}, {rsToolFillFree, sfxNone}, {rsToolFill, sfxNone},
    {rsToolGradient, sfxNone}, {rsToolSelectRect, sfxNone},    {rsToolSelectEllipse, sfxNone},
    {rsToolSelectPolygon, sfxNone},    {rsToolSelectFree, sfxNone},    {rsToolSelectAuto, sfxNone},
    {rsToolLayerMove, sfxNone},  {rsToolLayerMoveFollow, sfxNone}, {rsToolText, sfxNone},
    {rsToolTextSelect, sfxNone},      {rsToolRulerEdit, sfxNone},    {rsCrop, sfxNone},
    {rsToolEyedropper, sfxNone},      {rsToolHand, sfxNone},    {rsToolHand, sfxNone},
    {rsToolZoom, sfxNone},
};

// Indexed by TSubPaintMode, so the order must stay that of the enum.
constexpr TResString kSubPaintModeNames[kSubPaintModeCount] = {
    rsStrokeFreehand, rsStrokeLine, rsStrokeCurve, rsStrokePolyline, rsStrokeRect, rsStrokeEllipse, rsStrokePolygon,
};

// Shared test of the SubKindTo... functions: the sub-kind must lie in first..last and belong to
// the group. On failure code keeps its old value, so callers have to check the result. For
// example, tskDrawCurve asked for tsgDrawFigure gives code 5, while tskGradient gives false.
bool CodeInGroup(int32_t& code, uint8_t subKind, uint8_t group, uint8_t first, uint8_t last) {
    const uint8_t s = Low7(subKind);
    if (s < first || s > last || s >= kToolSubKindCount || kSubKindPlace[s].group != group) return false;
    code = kSubKindPlace[s].index;
    return true;
}

}  // namespace

bool GroupEditsDocument(uint8_t group) {
    const uint8_t g = Low7(group);
    return g < kToolSubKindGroupCount && kGroupEdits[g];
}

uint8_t ToolSubKindGroup(uint8_t subKind) {
    const uint8_t s = Low7(subKind);
    return s < kToolSubKindCount ? kSubKindPlace[s].group : kNoGroup;
}

int32_t ToolSubKindGroupIndex(uint8_t subKind) {
    const uint8_t s = Low7(subKind);
    return s < kToolSubKindCount ? kSubKindPlace[s].index : -1;
}

// Inverse of ToolSubKindGroup and ToolSubKindGroupIndex, except for the transforms:
// tskTransformLayer gives tsgDrag and 10, but that pair gives kNoSubKind here.
uint8_t SubKindFromGroup(uint8_t group, int32_t index) {
    const uint8_t g = Low7(group);
    if (g >= kToolSubKindGroupCount) return kNoSubKind;
    // The free transforms share the drag group but are reached only by their own commands.
    if (g == tsgDrag && index >= 9) return kNoSubKind;
    // A linear search is enough for 38 rows, and as no pair occurs twice, the first match is the
    // only one.
    for (uint8_t s = 0; s < kToolSubKindCount; ++s)
        if (kSubKindPlace[s].group == g && kSubKindPlace[s].index == index) return s;
    return kNoSubKind;
}

bool SubKindToFigureType(int32_t& code, uint8_t subKind) {
    return CodeInGroup(code, subKind, tsgDrawFigure, tskDrawLine, tskDrawPolygon);
}
bool SubKindToClickFillType(int32_t& code, uint8_t subKind) {
    return CodeInGroup(code, subKind, tsgClickFill, 0, kToolSubKindCount - 1);
}
// Unlike SubKindFromGroup, this accepts the free transforms and gives their codes 9 to 11.
bool SubKindToDragType(int32_t& code, uint8_t subKind) {
    return CodeInGroup(code, subKind, tsgDrag, 0, kToolSubKindCount - 1);
}
bool SubKindToFillFigureType(int32_t& code, uint8_t subKind) {
    return CodeInGroup(code, subKind, tsgFillFigure, 0, kToolSubKindCount - 1);
}
bool SubKindToSelectFigureType(int32_t& code, uint8_t subKind) {
    return CodeInGroup(code, subKind, tsgSelectFigure, 0, kToolSubKindCount - 1);
}
bool SubKindToGrabType(int32_t& code, uint8_t subKind) {
    return CodeInGroup(code, subKind, tsgGrabber, 0, kToolSubKindCount - 1);
}

// The first seven sub-kinds have the same numbers as the stroke modes, so a valid mode is returned
// as it is. Renumbering either enum would break this.
uint8_t SubPaintModeToToolSubKind(uint8_t mode) {
    const uint8_t m = Low7(mode);
    return m < kSubPaintModeCount ? m : kNoSubKind;
}

uint8_t ToolDetailToSubKind(uint8_t detail) {
    const uint8_t d = Low7(detail);
    return d < kToolDetailCount ? kDetailToSubKind[d] : kNoSubKind;
}

// Returns false for details that are not brushes and for the seed eraser, and then leaves mode
// untouched.
bool ToolDetailToPaintMode(uint8_t& mode, uint8_t detail) {
    const uint8_t d = Low7(detail);
    if (d >= 22 || kDetailToPaintMode[d] == kNoMode) return false;
    mode = kDetailToPaintMode[d];
    return true;
}

uint8_t PaintModeToToolDetail(uint8_t mode) {
    const uint8_t m = Low7(mode);
    return m < kPaintModeCount ? kPaintModeToDetail[m] : 255;
}

// An unknown detail leaves text as the caller passed it, whereas GetSubPaintModeName empties it.
// Detail 2 gives the pencil name, " - " and the generation 3 suffix.
void GetToolDetailName(uint8_t detail, std::string& text) {
    const uint8_t d = Low7(detail);
    if (d >= kToolDetailCount) return;
    text = LoadResString(kDetailNames[d].base);
    if (kDetailNames[d].suffix == sfx4) text += std::string(" - ") + LoadResString(rsToolGeneration4);
    if (kDetailNames[d].suffix == sfx3) text += std::string(" - ") + LoadResString(rsToolGeneration3);
}

void GetSubPaintModeName(uint8_t mode, std::string& text) {
    text.clear();
    const uint8_t m = Low7(mode);
    if (m < kSubPaintModeCount) text = LoadResString(kSubPaintModeNames[m]);
}
