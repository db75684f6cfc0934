// Pictures (PNG images of the resources) laid onto offscreen surfaces, and the diagonal hatch the
// bars draw. Headless.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "controls/memory_graphic.h"

// A decoded picture: top-down pixels, and whether it carries an alpha channel.
struct TPicture {
    int32_t width = 0, height = 0;
    bool hasAlpha = false;
    std::vector<TColor32> pixels;

    bool empty() const { return width <= 0 || height <= 0; }
    TColor32 at(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// The PNG of that name among the resources; empty when there is none or it does not decode.
TPicture LoadPictureResource(std::string_view name);
TPicture DecodePicture(const uint8_t* png, size_t size);

// The w x h part of the picture at (sx, sy) onto dest at (dx, dy), clipped against both. Blending
// lays an alpha picture over by its alpha (colour bytes only); copying copies colour, and alpha too
// when the picture has it.
void BlendPngImage(TMemoryGraphic& dest, int32_t dx, int32_t dy, const TPicture& png, int32_t sx, int32_t sy,
                   int32_t w, int32_t h);
void CopyPngImage(TMemoryGraphic& dest, int32_t dx, int32_t dy, const TPicture& png, int32_t sx, int32_t sy, int32_t w,
                  int32_t h);
// A two-colour hatch whose column phase moves one pixel per row.
void DrawCheckerPattern(TMemoryGraphic& dest, const TRect& r, sPos cell, TColor32 c1, TColor32 c2, TBlendProc blendRGB,
                        TBlendProc blendA);
