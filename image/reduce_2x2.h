// The 2 x 2 alpha-weighted reduction eight destination pixels at a time, shared by the row form
// (scale_helpers.cpp) and the block form that builds the reduced levels (block_vmtc.cpp). Written
// in generic vectors and inlined into functions compiled once per processor width.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/pixel.h"
#include "platform/simd_paths.h"

// Every function below is always inlined, so no call passes these vectors between code of
// different widths: the note the compiler gives on them in the AVX2 form does not apply
// (it is turned off for the two files of the kernel, which include this).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace reduce_2x2 {

typedef uint32_t u32x8 __attribute__((vector_size(32)));
typedef int32_t i32x8 __attribute__((vector_size(32)));
typedef float f32x8 __attribute__((vector_size(32)));

#define KV_REDUCE_INLINE __attribute__((always_inline)) inline

KV_REDUCE_INLINE u32x8 Load8(const sBGRA* p)
{
    u32x8 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

KV_REDUCE_INLINE void Store8(sBGRA* p, u32x8 v) { std::memcpy(p, &v, sizeof(v)); }

// True when no bit of v is set.
KV_REDUCE_INLINE bool IsZero(u32x8 v)
{
    uint64_t w[4];
    std::memcpy(w, &v, sizeof(w));
    return (w[0] | w[1] | w[2] | w[3]) == 0;
}

// The four source pixels of eight destinations, each of p[0] .. p[3] one corner of every square
// (top left, top right, bottom left, bottom right). top0 and bottom0 hold the squares of
// destinations 0-3 side by side (eight pixels of each source row), top1 and bottom1 those of 4-7.
struct Squares {
    u32x8 p[4];
};

KV_REDUCE_INLINE Squares Split(u32x8 top0, u32x8 top1, u32x8 bottom0, u32x8 bottom1)
{
    return {{__builtin_shufflevector(top0, top1, 0, 2, 4, 6, 8, 10, 12, 14),
             __builtin_shufflevector(top0, top1, 1, 3, 5, 7, 9, 11, 13, 15),
             __builtin_shufflevector(bottom0, bottom1, 0, 2, 4, 6, 8, 10, 12, 14),
             __builtin_shufflevector(bottom0, bottom1, 1, 3, 5, 7, 9, 11, 13, 15)}};
}

// Alpha := the mean of the four alphas rounded up; each colour := the alpha-weighted mean,
// truncated. Each colour sum (at most 255 x the alpha sum, so at most 255 x 1020) is multiplied
// by the alpha sum's reciprocal in float, taken one step up so that the truncated product is the
// integer quotient for every such sum (checked for each alpha sum): one division for the three
// channels. A destination without alpha takes the colour bytes of held.
KV_REDUCE_INLINE u32x8 MeanAlpha8(const Squares& s, u32x8 held)
{
    const u32x8 byte = u32x8{} + 0xFF;
    const u32x8 a[4] = {s.p[0] >> 24, s.p[1] >> 24, s.p[2] >> 24, s.p[3] >> 24};
    const u32x8 sum = a[0] + a[1] + a[2] + a[3];
    const u32x8 none = u32x8(sum == 0);
    const f32x8 den = __builtin_convertvector(i32x8(sum | (none & 1)), f32x8);
    const f32x8 recip = (f32x8{} + 1.0f) / den;
    f32x8 up;
    {
        u32x8 bits;
        std::memcpy(&bits, &recip, sizeof(bits));
        bits += 1;
        std::memcpy(&up, &bits, sizeof(up));
    }
    u32x8 out = ((sum + 3) >> 2) << 24;
#pragma GCC unroll 3
    for (int c = 0; c < 3; ++c) {
        const int sh = 8 * c;
        const u32x8 n = ((s.p[0] >> sh) & byte) * a[0] + ((s.p[1] >> sh) & byte) * a[1] +
                        ((s.p[2] >> sh) & byte) * a[2] + ((s.p[3] >> sh) & byte) * a[3];
        const u32x8 q = u32x8(__builtin_convertvector(__builtin_convertvector(i32x8(n), f32x8) * up, i32x8));
        out |= (q & byte) << sh;
    }
    return (out & ~none) | (held & 0x00FFFFFFu & none);
}

// Every channel the truncated plain mean: the alpha-weighted mean where all four alphas are 255
// (equal weights, and 4 x 255 rounds up to 255). Blue and red, then green and alpha, summed in
// the 16 bits each pair of channels leaves them.
KV_REDUCE_INLINE u32x8 MeanOpaque8(const Squares& s)
{
    const u32x8 pairs = u32x8{} + 0x00FF00FFu;
    const u32x8 br = (s.p[0] & pairs) + (s.p[1] & pairs) + (s.p[2] & pairs) + (s.p[3] & pairs);
    const u32x8 ga = ((s.p[0] >> 8) & pairs) + ((s.p[1] >> 8) & pairs) + ((s.p[2] >> 8) & pairs) + ((s.p[3] >> 8) & pairs);
    return ((br >> 2) & pairs) | ((ga >> 2) & pairs) << 8;
}

#undef KV_REDUCE_INLINE

}  // namespace reduce_2x2
