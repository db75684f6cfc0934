// Byte arithmetic shared by every pixel routine: the division by 255 as a multiply and shift, and
// the two 64 KB product tables the multiply, add and subtract puts read.
#pragma once

#include <cstdint>

// (x * kDiv255Mul) >> kDiv255Shift equals x / 255 for every x up to 65535 and can come out one
// higher above that (255 * 32897 is 2^23 + 127). The composed picture depends on which of the two
// a routine uses, so each routine keeps the one it was written with.
inline constexpr uint32_t kDiv255Mul = 32897;
inline constexpr uint32_t kDiv255Shift = 23;

// m(x) of the blend formulas, in unsigned 32-bit arithmetic.
constexpr uint32_t Div255(uint32_t x) { return (x * kDiv255Mul) >> kDiv255Shift; }

constexpr uint32_t Mul255(uint32_t a, uint32_t b) { return (a * kDiv255Mul * b) >> kDiv255Shift; }

// ((a * t + b * (255 - t)) * 32897) >> 23.
constexpr uint32_t Lerp255(uint32_t a, uint32_t b, uint32_t t)
{
    return (a * t * kDiv255Mul + b * (255 * kDiv255Mul - t * kDiv255Mul)) >> kDiv255Shift;
}

// The byte at p := Lerp255(v, old byte, t).
inline void PutBlend1(uint8_t* p, uint32_t v, uint32_t t) { *p = uint8_t(Lerp255(v, *p, t)); }

struct SProductTables {
    uint8_t mul[256][256];  // [i][j] = i * j div 255
    uint8_t scr[256][256];  // [i][j] = 255 - i * (255 - j) div 255
};

// The tables are computed by the compiler: they exist before any code runs, so no start-up order
// or thread can see them half built.
constexpr SProductTables BuildProductTables()
{
    SProductTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        for (uint32_t j = 0; j < 256; ++j) {
            t.mul[i][j] = uint8_t(i * j / 255);
            t.scr[i][j] = uint8_t(255 - i * (255 - j) / 255);
        }
    }
    return t;
}

extern const SProductTables g_productTables;

// MulTable[i][j], row i, column j.
inline const uint8_t (&MulTable)[256][256] = g_productTables.mul;
inline const uint8_t (&ScrTable)[256][256] = g_productTables.scr;
