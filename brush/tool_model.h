#pragma once
// The vocabulary in which the program speaks of tools: the tool the user picked, the operation it
// performs, the group of input handlers that serves the operation, and the brush paint mode. The
// values are stored in shortcuts, presets and recorded events, so the numbering is fixed. Lookups
// use the low seven bits of a value; a value beyond its table (from a file or an event) answers the
// table's "none" value.

#include <cstdint>
#include <string>

enum TToolKind : uint8_t {
    tkPencil, tkEraser, tkWaterColor, tkAirBrush, tkBlurFinger, tkBurnDodge, tkFillFigure, tkFillGradient,
    tkSelect, tkMagicWand, tkLayerMove, tkText, tkRuler, tkTrim, tkSpuit, tkGrabber, tkZoom,
};

enum TToolDetail : uint8_t {
    tdPencil5, tdPencil4, tdPencil3, tdEraser5, tdSeedEraser, tdEraser4, tdEraser3, tdWaterColor5,
    tdWaterColor4, tdWaterColor3, tdAirBrush5, tdAirBrush4, tdAirBrush3, tdBlur4, tdFingerTip4, tdSpread4,
    tdBlur3, tdFingerTip3, tdBurn4, tdDodge4, tdBurn3, tdDodge3, tdFillRectangle, tdFillEllipse,
    tdFillPolygon, tdFillLasso, tdSeedFill, tdGradient, tdSelectRectangle, tdSelectEllipse, tdSelectPolygon,
    tdSelectLasso, tdMagicWand, tdLayerMove, tdLayerMoveWithSelection, tdFillText, tdSelectText, tdRuler,
    tdTrim, tdSpuit, tdGrabberPosition, tdGrabberRotation, tdZoom,
};
constexpr int kToolDetailCount = 43;

enum TToolSubKind : uint8_t {
    tskDrawLocus, tskDrawLine, tskDrawCurve, tskDrawMultiLine, tskDrawRectangle, tskDrawEllipse, tskDrawPolygon,
    tskChangePenSize, tskGradient, tskFillRectangle, tskFillEllipse, tskFillPolygon, tskFillLasso, tskSeedFill,
    tskSeedErase, tskSelectRectangle, tskSelectEllipse, tskSelectPolygon, tskSelectLasso, tskSelectDragMove,
    tskSelectKeyMove, tskTransformSelection, tskTransformLayer, tskTransformSelectionWithLayer, tskMagicWand,
    tskLayerDragMove, tskLayerKeyMove, tskLayerDragMoveWithSelection, tskLayerKeyMoveWithSelection, tskFillText,
    tskSelectText, tskRuler, tskTrim, tskSpuitForeground, tskGrabberPosition, tskGrabberRotation, tskZoomIn,
    tskZoomOut,
};
constexpr int kToolSubKindCount = 38;
constexpr uint8_t kNoSubKind = 255;

enum TToolSubKindGroup : uint8_t {
    tsgFreehand, tsgZoom, tsgSpuit, tsgGrabber, tsgClickFill, tsgDrag, tsgDrawFigure, tsgFillFigure,
    tsgSelectFigure, tsgText, tsgRuler,
};
constexpr int kToolSubKindGroupCount = 11;
constexpr uint8_t kNoGroup = 255;

enum TSubPaintMode : uint8_t {
    spmDrawLocus, spmDrawLine, spmDrawCurve, spmDrawMultiLine, spmDrawRectangle, spmDrawEllipse, spmDrawPolygon,
};
constexpr int kSubPaintModeCount = 7;

enum TPaintMode : uint8_t {
    pmBlur1, pmPencil3, pmEraser3, pmWaterColor3, pmAirBrush3, pmBlur3, pmFingerTip3, pmBurn3, pmDodge3,
    pmPencil4, pmEraser4, pmWaterColor4, pmAirBrush4, pmBlur4, pmFingerTip4, pmSpread4, pmBurn4, pmDodge4,
    pmPencil5, pmEraser5, pmWaterColor5, pmAirBrush5,
};
constexpr int kPaintModeCount = 22;

enum TStylusSwitch : uint8_t { ssNib, ssTail };

bool GroupEditsDocument(uint8_t group);
// kNoGroup and -1 for a sub-kind beyond the table.
uint8_t ToolSubKindGroup(uint8_t subKind);
int32_t ToolSubKindGroupIndex(uint8_t subKind);
// kNoSubKind for every pair the table does not hold.
uint8_t SubKindFromGroup(uint8_t group, int32_t index);
bool SubKindToFigureType(int32_t& code, uint8_t subKind);
bool SubKindToClickFillType(int32_t& code, uint8_t subKind);
bool SubKindToDragType(int32_t& code, uint8_t subKind);
bool SubKindToFillFigureType(int32_t& code, uint8_t subKind);
bool SubKindToSelectFigureType(int32_t& code, uint8_t subKind);
bool SubKindToGrabType(int32_t& code, uint8_t subKind);
// kNoSubKind beyond 0..6.
uint8_t SubPaintModeToToolSubKind(uint8_t mode);
// kNoSubKind beyond the table.
uint8_t ToolDetailToSubKind(uint8_t detail);
bool ToolDetailToPaintMode(uint8_t& mode, uint8_t detail);
// 255 beyond the table.
uint8_t PaintModeToToolDetail(uint8_t mode);
void GetToolDetailName(uint8_t detail, std::string& text);
void GetSubPaintModeName(uint8_t mode, std::string& text);
