// The small pictures the layer and ruler lists draw in place of a thumbnail: a layer set closed
// and open, a text layer, and the five ruler kinds. Drawn in code once, at the sizes of the list
// layouts (the preview square of each), with transparent surroundings. Headless.
#pragma once

#include <cstdint>

#include "controls/memory_graphic.h"

// The layer list's layouts in the order the pictures are kept: small, medium, large list, text.
enum TLayerGlyphSize : uint8_t { lgsSmall, lgsMedium, lgsLarge, lgsText };
inline constexpr int32_t kLayerGlyphSides[4] = {17, 25, 41, 11};
// The ruler pictures are 25 x 25.
inline constexpr int32_t kRulerGlyphSide = 25;

// A set row's picture, closed or open.
const TMemoryGraphic& LayerSetGlyph(TLayerGlyphSize size, bool expanded);
const TMemoryGraphic& TextLayerGlyph(TLayerGlyphSize size);
// Ruler kinds 1 .. 5 (one-, two-, three-point perspective, parallel, radiating); nullptr otherwise.
const TMemoryGraphic* RulerGlyph(int32_t kind);
