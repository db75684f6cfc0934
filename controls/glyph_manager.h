// The 24 x 24 tool glyphs. All 100 come from one 24-bit picture built into the program (glyph k in
// rows 24k..24k+23 from the top) that stores only opacity (red, with a soft halo) and ink coverage
// (255 minus green); the manager tints each glyph three times, once per state, in the system
// colours. The unit also maps brush modes and tool details to their glyphs. Headless.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/appearance.h"

enum TkVGlyphType : uint8_t {
    kgPencil5, kgPencil4, kgPencil1, kgEraser5, kgSeedEraser, kgEraser4, kgEraser1, kgWaterColor5, kgWaterColor4,
    kgWaterColor1, kgAirBrush5, kgAirBrush4, kgAirBrush1, kgBlur4, kgBlur1, kgFingertip4, kgFingertip1, kgSpread4,
    kgBurn4, kgBurn1, kgDodge4, kgDodge1, kgDrawLocus, kgDrawLine, kgDrawCurve, kgDrawMultiLine, kgDrawRectangle,
    kgDrawEllipse, kgDrawPolygon, kgFillRectangle, kgFillEllipse, kgFillPolygon, kgFillLasso, kgSeedFill, kgGradient,
    kgSelectRectangle, kgSelectEllipse, kgSelectPolygon, kgSelectLasso, kgMagicWand, kgMoveLayer,
    kgMoveLayerWithSelection, kgFillText, kgSelectText, kgCrop, kgSpuit, kgGrabber, kgDegree, kgZoom, kgDensity,
    kgCreate, kgDelete, kgSave, kgAntiAlias, kgBrushSpace, kgPrsDensity, kgPrsRadius, kgNibRadius, kgNibMinRadius,
    kgGradNone, kgGradUse, kgGradUnUse, kgToneNone, kgToneUse, kgToneUnUse, kgGradLinear, kgGradRadial,
    kgGradCircular, kgGradReturn, kgGradRepeat, kgGradInfinity, kgGradRemind, kgZoomIn, kgZoomOut, kgDisplayGrid,
    kgColSampAreaS, kgColSampCircleA, kgColSampCircleS, kgColSampSlider, kgFlat, kgAdd, kgOffsetX, kgOffsetY,
    kgInvert, kgProtectAlpha, kgExtend, kgSet, kgEventLock, kgPlay, kgPause, kgStep, kgStop, kgMenu, kgOptDat,
    kgOptScale, kgOptScaleFix, kgOptDst, kgRuler, kgSelectBrush, kgSelectEraser,
};
inline constexpr int kGlyphCount = 100;
inline constexpr int kGlyphSide = 24;
// The name of the built-in picture among the resources.
inline constexpr const char* kGlyphResourceName = "tool_glyphs.bmp";

class TkVGlyphManager {
public:
    // Tints the built-in picture; a picture that cannot be decoded leaves every glyph transparent.
    TkVGlyphManager();
    // Tints the picture given (a whole BMP file in memory).
    TkVGlyphManager(const uint8_t* bmp, size_t size);
    TkVGlyphManager(const TkVGlyphManager&) = delete;
    TkVGlyphManager& operator=(const TkVGlyphManager&) = delete;

    // Redraws the three images of every glyph from the picture and the current colours.
    void SetGlyphs(const uint8_t* bmp, size_t size);
    // Shared: callers must not free or change it.
    const TMemoryGraphic& GetGlyphs(TkVGlyphType glyph, TGlyphState state) const;
    TGraphicGlyphSet GetGlyphSet(TkVGlyphType glyph) const;

private:
    std::vector<std::unique_ptr<TMemoryGraphic>> FGlyphs;  // glyph * 3 + state
};

// The program's one manager, tinted at its first use.
TkVGlyphManager& GlyphManager();

TkVGlyphType PaintModeToGlyph(uint8_t mode);
TkVGlyphType ToolDetailToGlyph(uint8_t detail);
