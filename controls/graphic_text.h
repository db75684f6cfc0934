// Text on the offscreen surfaces of the controls. The surfaces are headless; the user-interface side
// registers the drawer that lays out and rasterises text (with the program's own font table), so
// the controls' pictures are made the same way everywhere and the headless code never sees a
// toolkit type.
#pragma once

#include <cstdint>
#include <string>

#include "controls/color32.h"
#include "image/geometry.h"
#include "image/text_format.h"

// A font as the controls ask for it: a face of the program's list (the font table maps it to an
// installed one) and a character height in pixels.
struct TUIFont {
    std::string face = "MS UI Gothic";
    int32_t pixelHeight = 12;
    bool bold = false;
    bool italic = false;

    bool operator==(const TUIFont&) const = default;
};

// Draws into 32-bit top-down pixels (blue in the low byte). With kDT_CALCRECT only the rectangle
// is computed. Returns the text's height, 0 when nothing could be laid out.
class IGraphicTextDrawer {
public:
    virtual ~IGraphicTextDrawer() = default;
    virtual int32_t drawText(TColor32* pixels, int32_t width, int32_t height, const std::string& utf8, TRect& r,
                             const TUIFont& font, TColor32 color, uint32_t format) = 0;
};

// The drawer every surface uses; nullptr (the default) draws no text.
void SetGraphicTextDrawer(IGraphicTextDrawer* drawer);
IGraphicTextDrawer* GraphicTextDrawer();
