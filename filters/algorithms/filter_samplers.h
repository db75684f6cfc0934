// Bilinear samplers with 12-bit weights over a 32-bit image at 16.16 positions. Every tap is
// weighted by its pixel's alpha, so transparent pixels add no colour. They differ in how the
// right and lower neighbour is found at the border (clamped, wrapped, wrapped in an image whose
// sides are powers of two), in whether one or two positions are averaged, and in how the sums
// become a colour (plain, saturating, premultiplied). The plain forms belong to older filter
// generations and keep their overflow: a recording of such a generation replays with them.
//
// Callers keep positions inside 0 .. (width << 16) - 1 and 0 .. (height << 16) - 1 (clamping
// samplers) or inside one period (wrapping ones): the samplers read without bounds checks.
#pragma once

#include <cstdint>

#include "filters/core/filter_helpers.h"

// A pair sampler's two positions.
struct SSamplePos {
    int32_t x, y;
};

// The 12-bit fraction of a 16.16 coordinate: 0 .. 2047 and 2049 .. 4096.
constexpr uint32_t Fraction12(int32_t c)
{
    const uint32_t f = (uint32_t(c) >> 4) & 0xFFF;
    return f >= 2048 ? f + 1 : f;
}

uint32_t SampleBilinearClamp(const SPixView& img, int32_t x, int32_t y);
uint32_t SampleBilinearClampSat(const SPixView& img, int32_t x, int32_t y);
uint32_t SampleBilinearPair(const SPixView& img, const SSamplePos* a, const SSamplePos* b);
uint32_t SampleBilinearPairSat(const SPixView& img, const SSamplePos* a, const SSamplePos* b);
uint32_t SampleBilinearWrap(const SPixView& img, int32_t x, int32_t y);
uint32_t SampleBilinearWrapSat(const SPixView& img, int32_t x, int32_t y);
uint32_t SampleBilinearTileSat(const SPixView& img, int32_t x, int32_t y);
uint32_t SampleBilinearTilePremul(const SPixView& img, int32_t x, int32_t y);

using fptrSampler = uint32_t (*)(const SPixView& img, int32_t x, int32_t y);
using fptrPairSampler = uint32_t (*)(const SPixView& img, const SSamplePos* a, const SSamplePos* b);
