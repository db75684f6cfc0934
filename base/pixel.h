// Pixel records. Every 32-bit image stores sBGRA words: blue in the low byte, alpha in the high
// byte, so `all` reads the pixel as 0xAARRGGBB.
#pragma once

#include <cstdint>

union sBGRA {
    struct {
        uint8_t B, G, R, A;
    };
    uint32_t all;
};

union sRGBA {
    struct {
        uint8_t R, G, B, A;
    };
    uint32_t all;
};

// The 24-bit pixel.
struct sBGR {
    uint8_t B, G, R;
};

// Accumulators for sums over many pixels.
struct sdRGBA {
    uint32_t r, g, b, a;
};

struct sfRGBA {
    float r, g, b, a;
};

static_assert(sizeof(sBGRA) == 4 && sizeof(sRGBA) == 4 && sizeof(sBGR) == 3);

using psBGRA = sBGRA*;
using pasBGRA = sBGRA*;

// A platform colour word is 0x00BBGGRR: red in the low byte. Convert only where one crosses in.
inline sBGRA ColorRefToBGRA(uint32_t colorRef, uint8_t alpha = 0)
{
    sBGRA c;
    c.B = uint8_t(colorRef >> 16);
    c.G = uint8_t(colorRef >> 8);
    c.R = uint8_t(colorRef);
    c.A = alpha;
    return c;
}

inline uint32_t BGRAToColorRef(sBGRA c) { return uint32_t(c.R) | uint32_t(c.G) << 8 | uint32_t(c.B) << 16; }

inline sBGRA MakeBGRA(uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    sBGRA c;
    c.B = b;
    c.G = g;
    c.R = r;
    c.A = a;
    return c;
}
