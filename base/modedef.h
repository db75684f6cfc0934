// Program-wide enumerations. Their ordinals are stored in documents, event streams and clipboard
// formats, so every value is explicit and the underlying type fixed; the *_MAX_NUM members size
// tables and are never valid values.
#pragma once

#include <cstdint>
#include <string>

enum TLayerMode : uint8_t {
    LM_MUL = 0,
    LM_ADD = 1,
    LM_SUB = 2,
    LM_STD = 3,
    LM_SCR = 4,
    LM_OVLY = 5,
    LM_HARDLIGHT = 6,
    LM_SOFTLIGHT = 7,
    LM_DIF = 8,
    LM_EXCLUSION = 9,
    LM_DARK = 10,
    LM_LIGHT = 11,
    LM_BURN = 12,
    LM_DODGE = 13,
    LM_HUE = 14,
    LM_SATURATION = 15,
    LM_COLOR = 16,
    LM_LUMINOSITY = 17,
    LM_SUBNEG = 18,
    LM_LINEARLIGHT = 19,
    LM_VIVIDLIGHT = 20,
    LM_PINLIGHT = 21,
    LM_PASSTHROUGH = 22,
    LM_MAX_NUM = 23,
};

// A blend mode that arrives from a file, the clipboard or an event is checked here before it
// can index a table; anything unknown becomes normal.
inline TLayerMode LayerModeFromStored(uint32_t v) { return v < LM_MAX_NUM ? TLayerMode(v) : LM_STD; }
inline bool IsValidLayerMode(uint32_t v) { return v < LM_MAX_NUM; }

enum eLayerType : uint8_t { ltRaster = 0, ltText = 1, ltSetBegin = 2, ltSetEnd = 3, ltMax = 4 };

enum ePaintLevel : uint8_t {
    PAINT_LEVEL_kV1 = 0,
    PAINT_LEVEL_kV2 = 1,
    PAINT_LEVEL_kV4 = 2,
    PAINT_LEVEL_kV5 = 3,
    PAINT_LEVEL_MAX_NUM = 4,
};

enum TPaperMode : uint8_t { PM_NORMAL = 0, PM_NETWORK = 1, PM_SHUTDOWN = 2 };

enum ePaperCmd : uint8_t {
    cmdFlipTB = 0,
    cmdFlipLR = 1,
    cmdRot90 = 2,
    cmdRot180 = 3,
    cmdRot270 = 4,
    cmdNeg = 5,
    cmdFlipTBEx = 6,
    cmdFlipLREx = 7,
    cmdRot180Ex = 8,
};

// Anchor of a canvas resize, column by column from the left, each column from the top.
enum pgType : uint8_t {
    pgtTL = 0,
    pgtL = 1,
    pgtBL = 2,
    pgtT = 3,
    pgtC = 4,
    pgtB = 5,
    pgtTR = 6,
    pgtR = 7,
    pgtBR = 8,
    pgtMaxNum = 9,
};

// The same anchors row by row, as the image-size dialog lays them out.
enum TImageSizePosition : uint8_t {
    ispLeftTop = 0,
    ispCenterTop = 1,
    ispRightTop = 2,
    ispLeftMiddle = 3,
    ispCenterMiddle = 4,
    ispRightMiddle = 5,
    ispLeftBottom = 6,
    ispCenterBottom = 7,
    ispRightBottom = 8,
};

enum frmtType : uint8_t {
    frmtUnknown = 0,
    frmtWPB = 1,
    frmtWPE = 2,
    frmtKVI = 3,
    frmtKES = 4,
    frmtKE3 = 5,
    frmtKE4 = 6,
    frmtKE5 = 7,
    frmtBMP = 8,
    frmtJPEG = 9,
    frmtPNG = 10,
    frmtPSD = 11,
    frmtPMT = 12,
    frmtPSH = 13,
    frmtKPL = 14,
    frmtKGS = 15,
    frmtKTS = 16,
};

enum eSnapType : uint8_t { sntSnapGrid = 0, sntSnapRuler = 1 };

enum wandOptTarget : uint8_t { wotLayer = 0, wotVram = 1 };

enum TDrawMode : uint8_t {
    DM_PEN = 0,
    DM_WC = 1,
    DM_BLUR = 2,
    DM_ERASE = 3,
    DM_BLUR2 = 4,
    DM_AIRBRUSH = 5,
    DM_RUBPEN = 6,
    DM_DARKEN = 7,
    DM_LIGHTEN = 8,
    DM_MAX_NUM = 9,
};

enum eDRAWMODE : uint8_t {
    DRAWMODE_BOX = 0,
    DRAWMODE_POLYGON = 1,
    DRAWMODE_ELLIPSE = 2,
    DRAWMODE_LINE = 3,
    DRAWMODE_POLYLINE = 4,
    DRAWMODE_CURVE = 5,
    DRAWMODE_MAX_NUM = 6,
};

enum eAirMap : uint8_t {
    ABMAP_FLAT90 = 0,
    ABMAP_CIRCLE = 1,
    ABMAP_ROUNDTOP = 2,
    ABMAP_LINEAR = 3,
    ABMAP_PINTOP = 4,
    ABMAP_MAX_NUM = 5,
};

enum eEventType : uint8_t { evtWPE = 0, evtKES = 1 };

// The file format of a path, decided by its extension alone (case ignored).
frmtType GetFormatTypeByExt(const std::string& path);

// pgType (column-major) to TImageSizePosition (row-major).
TImageSizePosition LegacyAnchorToAnchor(pgType pos);
