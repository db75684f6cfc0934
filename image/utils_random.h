// The program's own pseudo-random generator. Dithered compositing and noise filters draw from it,
// and recordings replay them, so the sequence is part of the stored behaviour: a linear
// congruential step modulo 2^32 and a scale into the range by the high half of a 64-bit product.
#pragma once

#include <cstdint>

#include "image/geometry.h"

// A generator is a plain value: copying it copies the sequence.
struct SRand {
    uint32_t seed;  // the value it was started with
    sRange range;   // results lie in min .. max - 1
    uint32_t cnt;   // values drawn so far
    uint32_t val;   // current state
};

inline constexpr uint32_t kRandMultiplier = 134775813;

constexpr void RandInit(SRand& r, uint32_t seed, int32_t min, int32_t max)
{
    r.seed = seed;
    r.range = {min, max};
    r.cnt = 0;
    r.val = seed;
}

constexpr int32_t RandNext(SRand& r)
{
    r.cnt += 1;
    r.val = r.val * kRandMultiplier + 1;
    const uint32_t span = uint32_t(r.range.max) - uint32_t(r.range.min);
    const uint32_t scaled = uint32_t((uint64_t(span) * r.val) >> 32);
    return int32_t(uint32_t(r.range.min) + scaled);
}
