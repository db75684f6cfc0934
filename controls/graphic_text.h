// Text on the offscreen surfaces of the controls. The surfaces are headless; the user-interface side
// registers the drawer that lays out and rasterises text (with the program's own font table), so
// the controls' pictures are made the same way everywhere and the headless code never sees a
// toolkit type.
#pragma once

#include <cstdint>
#include <string>

#include "controls/color32.h"
#include "image/geometry.h"

// Layout flags of a text drawing, with the meanings the controls give them.
inline constexpr uint32_t kDT_LEFT = 0x0000;
inline constexpr uint32_t kDT_CENTER = 0x0001;
inline constexpr uint32_t kDT_RIGHT = 0x0002;
inline constexpr uint32_t kDT_VCENTER = 0x0004;
inline constexpr uint32_t kDT_BOTTOM = 0x0008;
inline constexpr uint32_t kDT_WORDBREAK = 0x0010;
inline constexpr uint32_t kDT_SINGLELINE = 0x0020;
inline constexpr uint32_t kDT_CALCRECT = 0x0400;
inline constexpr uint32_t kDT_NOPREFIX = 0x0800;
inline constexpr uint32_t kDT_PATH_ELLIPSIS = 0x4000;
inline constexpr uint32_t kDT_END_ELLIPSIS = 0x8000;
// The screen image's default text layout: one right-aligned, vertically centred line ending in an
// ellipsis when it does not fit.
inline constexpr uint32_t kDT_DefaultImageText = kDT_RIGHT | kDT_VCENTER | kDT_SINGLELINE | kDT_END_ELLIPSIS;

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
