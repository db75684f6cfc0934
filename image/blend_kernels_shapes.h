// Private to the blend kernels: the shapes every mode's routines share, around a formula type of
// blend_kernels_formulas.h (row(d, s) and scalar(d, s) on whole pixels).
#pragma once

#include <cstdint>

#include "image/pixel_put.h"
#include "image/pixel_tables.h"

namespace blend {

// n / x for n below 2^17 and x in 1..255 without a division: n * (2^32 / x + 1) >> 32. The
// rounding error stays below n / 2^32 < 2^-15, while a quotient's fraction never comes closer
// than 1 / 255 to the next integer, so the floor is always the exact one.
struct SByteReciprocals {
    uint64_t m[256];
};

constexpr SByteReciprocals BuildByteReciprocals()
{
    SByteReciprocals r{};
    for (uint64_t x = 1; x < 256; ++x)
        r.m[x] = (uint64_t(1) << 32) / x + 1;
    return r;
}

inline constexpr SByteReciprocals kByteReciprocals = BuildByteReciprocals();

constexpr uint32_t DivByByte(uint32_t n, uint32_t x)
{
    return uint32_t((uint64_t(n) * kByteReciprocals.m[x]) >> 32);
}

// fnPut: the scalar blend, then the normal put, which keeps the destination alpha.
template <class F>
inline void PutShape(psBGRA dst, uint32_t col, uint32_t a)
{
    PutNormal(dst, F::scalar(dst->all, col), a);
}

// fnBlt: the row blend, then the packed normal put.
template <class F>
inline void BltShape(psBGRA dst, uint32_t col, uint32_t a)
{
    PutNormalSSE2(dst, F::row(dst->all, col), a);
}

// The ends every composition kernel shares: nothing at coverage 0, the colour with the coverage as
// alpha onto a transparent pixel, the opaque kernel onto an opaque one. True when one applied.
template <fptrPixelPut4core Blt>
inline bool MixEnds(psBGRA dst, uint32_t blended, uint32_t k, uint32_t shown)
{
    if (k == 0)
        return true;
    uint32_t dA = dst->A;
    if (dA == 0) {
        dst->all = (shown & 0x00FFFFFF) | k << 24;
        return true;
    }
    if (dA == 255) {
        Blt(dst, blended, k);
        return true;
    }
    return false;
}

// fnMix with coverage k (a byte). `blended` is the colour the row blend takes, `shown` the one that
// shows through where the destination is transparent; they differ only for subtract-negative.
template <class F, fptrPixelPut4core Blt>
inline void MixShape(psBGRA dst, uint32_t blended, uint32_t k, uint32_t shown)
{
    if (MixEnds<Blt>(dst, blended, k, shown))
        return;
    uint32_t d = dst->all;
    uint32_t dA = ColA(d);
    sBGRA buf;
    buf.all = F::row(d, blended);
    PutNormalSSE2(&buf, shown, 255 - dA);
    uint32_t a2 = k + dA - Div255(k * dA);
    auto ch = [&](uint32_t dc, uint32_t bc) { return DivByByte((255 - k) * Div255(dA * dc) + k * bc, a2); };
    dst->all = CombineChannels(d, buf.all, a2, ch);
}

}  // namespace blend

namespace blend {

// The normal put's arithmetic, inline for the row loops; same values as PutNormal and
// PutNormalSSE2 for every coverage, alpha of d kept.
inline uint32_t LerpKeepAlpha(uint32_t d, uint32_t p, uint32_t k)
{
    uint32_t ik = 255 - k;
    return PackBGRA(Div255(ColB(p) * k + ColB(d) * ik), Div255(ColG(p) * k + ColG(d) * ik),
                    Div255(ColR(p) * k + ColR(d) * ik), ColA(d));
}

}  // namespace blend
