// Shared by the tests of the put routines, blend kernels and merges.
#pragma once

#include <cstdint>

#include "image/pixel_put.h"

// The pixel d after fn put col into it with coverage a.
inline uint32_t Apply(fptrPixelPut4core fn, uint32_t d, uint32_t col, uint32_t a)
{
    sBGRA p;
    p.all = d;
    fn(&p, col, a);
    return p.all;
}

inline uint32_t Grey(uint32_t v, uint32_t a) { return PackBGRA(v, v, v, a); }
