// Colour-space conversions: distances, luminance, byte-order swaps, 24/32-bit rows, and the
// fixed-point HLS, HSV and CMYK conversions plus the luma-preserving reconstruction that the
// hue-type blend modes use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/pixel.h"

// Hue in degrees (0 <= h < 360), lightness and saturation 0..255; all 16.16.
struct sHLSFix {
    int32_t h = 0;
    int32_t l = 0;
    int32_t s = 0;
};

// Hue in degrees, saturation and value 0..255; all 16.16.
struct sHSVFix {
    int32_t h = 0;
    int32_t s = 0;
    int32_t v = 0;
};

// Each ink 0..255 in 16.16.
struct sCMYKFix {
    int32_t c = 0;
    int32_t m = 0;
    int32_t y = 0;
    int32_t k = 0;
};

// Integer hue in degrees (0..359), chroma 0..255, luma 0..255.
struct sLumaChroma {
    uint32_t hue = 0;
    uint32_t chroma = 0;
    uint32_t luma = 0;
};

// BT.601 weights in 16.16; they add up to exactly 65536 so that white stays 255.
inline constexpr uint32_t kLumaWeightR = 19595;
inline constexpr uint32_t kLumaWeightG = 38469;
inline constexpr uint32_t kLumaWeightB = 7472;

// Squared distance of the colour bytes; alpha is ignored.
uint32_t ColorDistSq(const sBGRA& a, const sBGRA& b);

inline uint32_t Luminance3(uint32_t r, uint32_t g, uint32_t b)
{
    return (r * kLumaWeightR + g * kLumaWeightG + b * kLumaWeightB) >> 16;
}

// Luminance of the bytes B, G, R at p (a 24- or 32-bit pixel).
inline uint32_t PixelLuminance(const uint8_t* p) { return Luminance3(p[2], p[1], p[0]); }
inline uint32_t PixelLuminance(const sBGRA& c) { return Luminance3(c.R, c.G, c.B); }

// out[0..2] := p[2], p[1], p[0]: B, G, R to R, G, B and back. p and out must not overlap
// unless they are the same three bytes.
void CopyReverse3(const uint8_t* p, uint8_t* out);
void CopyReverse3b(const uint8_t* p, uint8_t* out);

// Exchange bytes 0 and 2 of a 32-bit colour (a colour word to sBGRA order and back).
inline uint32_t SwapRB(uint32_t c)
{
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}
inline uint32_t SwapRB2(uint32_t c) { return SwapRB(c); }
inline void SwapRBVar(uint32_t& c) { c = SwapRB(c); }

// 3-byte pixels into 4-byte pixels; the 4th byte of each destination pixel keeps its value.
void Row24To32(uint8_t* dst, const uint8_t* src, size_t count);
// 4-byte pixels into 3-byte pixels; the 4th byte is dropped.
void Row32To24(uint8_t* dst, const uint8_t* src, size_t count);

// Variant A: bytes scaled by (x << 16) div 255.
void PixelToHLS(const sBGRA& c, sHLSFix& out);
void HLSToPixel(const sHLSFix& hls, sBGRA& c);  // writes B, G, R; alpha kept

// Variant B: bytes scaled by (x * 32897) >> 7; the colour word has R in its low byte.
void ColorToHLS(uint32_t color, sHLSFix& out);
void HLSToColor(const sHLSFix& hls, uint8_t* rgb);  // rgb[0..2] = R, G, B

void HSVToRGBFix(const sHSVFix& hsv, uint8_t* rgb);    // rgb[0..2] = R, G, B
void CMYKToRGBFix(const sCMYKFix& cmyk, uint8_t* rgb);  // rgb[0..2] = R, G, B

// Rebuilds a colour of the given hue and chroma whose luma is lc.luma, lowering the chroma
// where the colour would leave the RGB cube. out[0..2] = B, G, R.
void LumaChromaToRGB(uint8_t* out, const sLumaChroma& lc);
