// The palette's settings kept in the profile beside its layout, as stored values and back: the
// navigator's largest picture, the loupe's magnification, the colour sampler's kind and space and
// the lists' layouts. Every stored value is checked before it is used; one that no control could
// show leaves the control as it was. Headless.
#pragma once

#include <cstdint>

#include "base/profile.h"
#include "controls/color_model.h"
#include "controls/list_view_geometry.h"
#include "image/geometry.h"

// The navigator's largest picture: from 16 to 256 each way, as the size dialog allows.
inline constexpr int32_t kNavigatorForceMin = 16;
inline constexpr int32_t kNavigatorForceMax = 256;

// A forced size when both sides are in range; false for "free" (-1, -1) and anything damaged.
bool ReadNavigatorSize(const TSizeShort& stored, sSize& size);
TSizeShort StoredNavigatorSize(bool forced, sSize size);

// The loupe shows 100 % to 800 %: stored 1, 2, 4 or 8, the source pixels per loupe pixel being its
// reciprocal. A stored value below 1 reads as 200 %, as does one no menu item offers.
float ReadLoupeMagnification(int32_t stored);
int32_t StoredLoupeMagnification(float magnification);

// The sampler's kind (0 area, 1 sliders, 2 ring, 3 wheel) in bits 16..23 and its space in the low
// byte; false when either is out of its table.
bool ReadColorSampler(int32_t stored, int& kind, TColorPickerSpace& space);
int32_t StoredColorSampler(int kind, TColorPickerSpace space);

// Which layouts each list offers: a stored layout outside them is no layout.
enum class EListKind : uint8_t { layers, masks, rulers, brushes, nibs, swatches };
bool ListTypeAllowed(EListKind list, int32_t stored);
