// The two-step mix that composes a pixel of any blend mode onto a destination with alpha, and the
// routine shapes the blits of the 32-bit image take.
#pragma once

#include <cstdint>

#include "base/pixel.h"
#include "image/pixel_put.h"

// Blend a whole row of w pixels of src into dst with coverage a.
using fptrBltLine = void (*)(sBGRA* dst, const sBGRA* src, int32_t w, uint32_t a);

// bsMixTypeFlag: the set of a blend mode's traits, one bit each, stored in one byte.
using bsMixTypeFlag = uint8_t;
inline constexpr bsMixTypeFlag mtfNega = 0x01;      // merged colours are inverted afterwards
inline constexpr bsMixTypeFlag mtfComplex = 0x02;
inline constexpr bsMixTypeFlag mtfInitGray = 0x04;
inline constexpr bsMixTypeFlag mtfInitSrc = 0x08;   // the mix starts from the source colour, not c0
inline constexpr bsMixTypeFlag mtfHLS = 0x10;
inline constexpr bsMixTypeFlag mtfNeutral = 0x20;   // the mode has a neutral colour
inline constexpr bsMixTypeFlag mtfNopSrcTP = 0x40;  // a transparent source leaves the pixel alone

struct sTCMixParam {
    sBGRA c0;                   // start colour of the work pixel
    bsMixTypeFlag flags;
    fptrPixelPut4core fnPut1;   // puts the destination colour
    fptrPixelPut4core fnPut2;   // puts the source colour (the layer mode's routine)
};
using pTCMixParam = sTCMixParam*;

// Composes col with coverage sA onto *dst, whose alpha the caller has already scaled: the work
// pixel takes the destination colour by its alpha, then the source colour by the effective source
// alpha through the mode's routine, and is divided by the alpha of source over destination. With
// c0 black and normal puts this is straight-alpha source-over.
void MixPixelEx(sBGRA* dst, uint32_t col, uint32_t sA, const sTCMixParam* mix);
