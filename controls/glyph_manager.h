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
#include "events/kv_glyph_type.h"

inline constexpr int kGlyphCount = kKvGlyphCount;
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

// Blends a glyph's colour (alpha kept) centred in box and clipped to it: a box smaller than the
// glyph shows the glyph's middle, where its drawing is.
void BlendGlyphInBox(TMemoryGraphic& dst, const TMemoryGraphic& glyph, const TRect& box);

TkVGlyphType PaintModeToGlyph(uint8_t mode);
TkVGlyphType ToolDetailToGlyph(uint8_t detail);
