// The colour word of the program's own controls: blue, green, red, alpha from the low byte, the
// same four bytes read as one 32-bit word (0xFF000000 is opaque black). Colours are passed by value.
#pragma once

#include <cstdint>

union TColor32 {
    struct {
        uint8_t b, g, r, a;
    };
    uint32_t bgra;
};
static_assert(sizeof(TColor32) == 4);

inline TColor32 MakeColor32(uint8_t b, uint8_t g, uint8_t r, uint8_t a)
{
    TColor32 c;
    c.b = b;
    c.g = g;
    c.r = r;
    c.a = a;
    return c;
}

// A platform colour value 0x00BBGGRR with red and blue swapped into place and the alpha set.
inline TColor32 ColorToColor32(uint32_t color, uint8_t alpha)
{
    return MakeColor32(uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color), alpha);
}

inline uint32_t Color32ToColor(TColor32 c) { return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16; }

// The product of two bytes divided by 255: (a * 32897 * b) >> 23.
inline uint32_t MulDiv255(uint32_t a, uint32_t b) { return (a * 32897u * b) >> 23; }
