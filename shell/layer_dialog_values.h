// The value records and the arithmetic of the small layer and selection dialogs: the new-layer
// dialog (blend mode, opacity, initial fill with its neutral-colour naming), the layer and mask
// properties dialog (position ranges and rounding, the preview's fit), the rotation angle and
// the selection amount.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/modedef.h"
#include "image/geometry.h"
#include "window/document_dialogs.h"

class TNumMngr;

// ---- new layer ----

// The mode list shows the blend modes 1 to 22 (every mode but pass-through); item k is blend
// mode k + 1.
inline constexpr int32_t kNewLayerModeItems = 22;
TLayerMode NewLayerModeOfItem(int32_t item);
// The display name of a blend mode (TBlendMode order).
std::string BlendModeName(int32_t blendMode);

// An opacity in percent as stored (percent x 2.55 + 0.5, truncated), and back for display.
int32_t PercentToOpaque(double percent);
double OpaqueToPercent(int32_t opaque);

// "白", "黒", "グレー"; empty beyond.
std::string GetInitialColorName(int32_t index);

// The fill list of the new-layer dialog for a blend mode: the three names, the neutral one
// tagged "( 中性色 )", and the item a mode change selects (white when the mode has none).
struct SInitialColorList {
    std::array<std::string, 3> names;
    int32_t selected = 0;
};
SInitialColorList InitialColorsForMode(TLayerMode mode);

// The fill colour of an item; opaque (top byte 0xFF) unless the layer stays transparent.
uint32_t InitialColorValue(int32_t item, bool transparent);

// ---- layer and mask properties ----

// The range of a position edit for a stored edge length and the current position: at most
// -10000..10000, wider only to keep the current value.
void LayerPositionRange(int32_t storedEdge, int32_t current, int32_t& min, int32_t& max);
// Crop is offered only when the view is smaller than the stored image on some side.
bool CanCropLayer(const sSize& stored, const sSize& view);

// The preview's fit of a stored size into an inner square of side s: the picture's size and
// offset inside the square and the scale; false for an empty size.
struct SPreviewFit {
    sSize size{0, 0};
    sPos offset{0, 0};
    double scale = 0;
};
bool FitPreview(const sSize& stored, int32_t side, SPreviewFit& fit);
// A box of the stored image in preview coordinates (each side x scale + 0.5, truncated, then
// moved by the offset and the 2-pixel frame).
sRect PreviewBox(const SPreviewFit& fit, const sBox& box);

// ---- angle and amount ----

// The angle: -999..999 may be typed, and wraps into -180..180; it starts at 0.
void SetupRotationNumber(TNumMngr& n);
// The selection amount: 1..32 pixels, starting at amount; emptied, the field means 1.
void SetupSelectAmountNumber(TNumMngr& n, int32_t amount);
