#include "image/tmtc_mix.h"

#include <algorithm>

#include "image/pixel_tables.h"

void MixPixelEx(sBGRA* dst, uint32_t col, uint32_t sA, const sTCMixParam* mix)
{
    const uint32_t e = ((col >> 24) * sA * kDiv255Mul) >> kDiv255Shift;  // effective source alpha
    if ((mix->flags & mtfNopSrcTP) && e == 0) return;
    const sBGRA d = *dst;
    const uint32_t da = d.A;
    const uint32_t g = e + da - ((da * e * kDiv255Mul) >> kDiv255Shift);  // source over destination
    dst->A = uint8_t(g);
    if (g == 0) return;
    sBGRA w;
    w.all = (mix->flags & mtfInitSrc) ? col : mix->c0.all;
    mix->fnPut1(&w, d.all, da);
    mix->fnPut2(&w, col, e);
    // w holds the colour premultiplied by g; dividing brings it back to straight alpha.
    dst->B = uint8_t(std::min<uint32_t>(255, w.B * 255u / g));
    dst->G = uint8_t(std::min<uint32_t>(255, w.G * 255u / g));
    dst->R = uint8_t(std::min<uint32_t>(255, w.R * 255u / g));
}
