/*
 * Turns stored integers into the settings of the navigator, loupe, colour sampler and lists, and
 * back. The checks are on the reading side: a refused size or sampler leaves the caller's
 * variables untouched, while a refused magnification becomes the default.
 */
#include "palette/pane_settings.h"

#include <cmath>

namespace {

constexpr int32_t kLoupeDefault = 2;

}  // namespace

bool ReadNavigatorSize(const TSizeShort& stored, sSize& size)
{
    const auto fits = [](int32_t v) { return v >= kNavigatorForceMin && v <= kNavigatorForceMax; };
    if (!fits(stored.cx) || !fits(stored.cy)) return false;
    size = {stored.cx, stored.cy};
    return true;
}

TSizeShort StoredNavigatorSize(bool forced, sSize size)
{
    // Both sides lie below kNavigatorForceMin, so ReadNavigatorSize refuses them and the picture
    // stays free.
    if (!forced) return {-1, -1};
    return {int16_t(size.x), int16_t(size.y)};
}

float ReadLoupeMagnification(int32_t stored)
{
    switch (stored) {
        case 1:
        case 2:
        case 4:
        case 8: return 1.0f / float(stored);
        default: return 1.0f / float(kLoupeDefault);
    }
}

int32_t StoredLoupeMagnification(float magnification)
{
    // Written as a negation so that NaN also gives the default. Otherwise the reciprocal is
    // rounded: 0.25 gives 4.5, stored as 4.
    if (!(magnification > 0.0f)) return kLoupeDefault;
    return int32_t(std::trunc(1.0f / magnification + 0.5f));
}

bool ReadColorSampler(int32_t stored, int& kind, TColorPickerSpace& space)
{
    // 0x00020001 reads as kind 2, space 1; the bits outside these two bytes are ignored.
    const int32_t k = (stored >> 16) & 0xFF, s = stored & 0xFF;
    if (k > 3 || s >= kColorPickerSpaceCount) return false;
    kind = k;
    space = TColorPickerSpace(s);
    return true;
}

int32_t StoredColorSampler(int kind, TColorPickerSpace space) { return (kind & 0x7F) << 16 | int32_t(space); }

// The range tests rest on the numeric order of the lv values: a layout inserted between two of
// them would join the ranges that span it.
bool ListTypeAllowed(EListKind list, int32_t stored)
{
    switch (list) {
        case EListKind::layers: return stored == lvText || (stored >= lvListS && stored <= lvListL);
        case EListKind::masks: return stored >= lvIconS && stored <= lvText;
        case EListKind::rulers: return stored == lvIconM || stored == lvListM;
        case EListKind::brushes: return stored >= lvIconS && stored <= lvText;
        case EListKind::nibs: return stored == lvIconM || stored == lvIconL || stored == lvListM || stored == lvListL;
        case EListKind::swatches: return (stored >= lvIconS && stored <= lvListS) || stored == lvText;
    }
    return false;
}
