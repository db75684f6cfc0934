// Row versions of the blit and mix kernels. The reference rows call the pixel kernels one by one;
// the fast rows inline the same arithmetic, and the cheap separable modes run four pixels at a time
// in 16-bit lanes (the normal and multiply mixes eight at a time where the processor has the wide
// vectors). Tests demand identical results from all of them.
#include <algorithm>
#include <cstdint>
#include <iterator>

#include "image/blend_kernels.h"
#include "image/blend_kernels_formulas.h"
#include "image/blend_kernels_shapes.h"
#include "image/pixel_tables.h"
#include "platform/simd_paths.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

template <fptrPixelPut4core Kernel>
void RowRef(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha)
{
    alpha &= 0xFF;
    for (int32_t i = 0; i < w; ++i)
        Kernel(dst + i, src[i].all, Mul255(alpha, src[i].A));
}

// --- scalar fast rows for builds without packed integer instructions ---

#if !defined(__SSE2__)

template <class F>
void BltRowScalar(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha)
{
    alpha &= 0xFF;
    for (int32_t i = 0; i < w; ++i) {
        uint32_t s = src[i].all;
        uint32_t d = dst[i].all;
        dst[i].all = blend::LerpKeepAlpha(d, F::row(d, s), Mul255(alpha, ColA(s)));
    }
}

void MixRowStd(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha)
{
    alpha &= 0xFF;
    for (int32_t i = 0; i < w; ++i) {
        uint32_t s = src[i].all;
        uint32_t k = Mul255(alpha, ColA(s));
        if (k == 0)
            continue;
        uint32_t d = dst[i].all;
        uint32_t dA = ColA(d);
        if (k == 255 || dA == 0) {
            dst[i].all = (s & 0x00FFFFFF) | k << 24;
        } else if (dA == 255) {
            dst[i].all = blend::LerpKeepAlpha(d, s, k);
        } else {
            uint32_t wd = Div255(dA * (255 - k));
            uint32_t a2 = k + dA - Div255(k * dA);
            auto ch = [&](uint32_t dc, uint32_t sc) { return blend::DivByByte(wd * dc + k * sc, a2); };
            dst[i].all = CombineChannels(d, s, a2, ch);
        }
    }
}

#endif

// --- packed rows ---

#if defined(__SSE2__)

// Four pixels as two registers of eight 16-bit lanes (B, G, R, A, B, G, R, A).
struct Lanes {
    __m128i lo, hi;
};

inline Lanes Unpack(__m128i v)
{
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)};
}

inline __m128i Pack(const Lanes& l) { return _mm_packus_epi16(l.lo, l.hi); }

// m(x) = (x * 32897) >> 23 for x < 65536: the high half of the product shifted by 7.
inline __m128i Div255x16(__m128i x)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(short(kDiv255Mul))), 7);
}

// m(2 x) for x < 65536, where 2 x may pass 16 bits: (2 x * 32897) >> 23 = ((x * 32897) >> 16) >> 6.
inline __m128i Div255Twice16(__m128i x)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(short(kDiv255Mul))), 6);
}

inline __m128i C16(int v) { return _mm_set1_epi16(short(v)); }

// Coverage per pixel, m(alpha * source alpha), spread over the pixel's four lanes.
inline __m128i Coverage(__m128i s, __m128i alpha)
{
    __m128i k = Div255x16(_mm_mullo_epi16(s, alpha));
    k = _mm_shufflelo_epi16(k, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_shufflehi_epi16(k, _MM_SHUFFLE(3, 3, 3, 3));
}

inline __m128i KeepAlpha(__m128i out, __m128i d)
{
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    return _mm_or_si128(_mm_andnot_si128(alphaLanes, out), _mm_and_si128(alphaLanes, d));
}

// The blends whose opaque kernel is the normal put of the blend result.
struct LerpShape {
    template <class B>
    static __m128i apply(__m128i d, __m128i s, __m128i k)
    {
        __m128i p = B::lanes(d, s);
        __m128i sum = _mm_add_epi16(_mm_mullo_epi16(p, k), _mm_mullo_epi16(d, _mm_sub_epi16(C16(255), k)));
        return Div255x16(sum);
    }
};

struct StdLanes {
    static __m128i lanes(__m128i, __m128i s) { return s; }
};
struct ScreenLanes {
    static __m128i lanes(__m128i d, __m128i s)
    {
        __m128i prod = _mm_mullo_epi16(_mm_sub_epi16(C16(255), d), _mm_sub_epi16(C16(255), s));
        return Div255x16(_mm_sub_epi16(C16(65025), prod));
    }
};
struct OverlayLanes {
    static __m128i lanes(__m128i d, __m128i s)
    {
        __m128i prod = _mm_mullo_epi16(_mm_sub_epi16(C16(255), d), _mm_sub_epi16(C16(255), s));
        __m128i high = Div255x16(_mm_sub_epi16(C16(65025), _mm_add_epi16(prod, prod)));
        __m128i low = Div255Twice16(_mm_mullo_epi16(d, s));
        __m128i isHigh = _mm_cmpgt_epi16(d, C16(127));
        return _mm_or_si128(_mm_and_si128(isHigh, high), _mm_andnot_si128(isHigh, low));
    }
};
struct HardLightLanes {
    static __m128i lanes(__m128i d, __m128i s)
    {
        __m128i m2 = Div255Twice16(_mm_mullo_epi16(d, s));
        __m128i sum = _mm_add_epi16(s, d);
        __m128i high = _mm_sub_epi16(_mm_sub_epi16(_mm_add_epi16(sum, sum), C16(255)), m2);
        __m128i isHigh = _mm_cmpgt_epi16(s, C16(127));
        return _mm_or_si128(_mm_and_si128(isHigh, high), _mm_andnot_si128(isHigh, m2));
    }
};
struct DifferenceLanes {
    static __m128i lanes(__m128i d, __m128i s) { return _mm_or_si128(_mm_subs_epu16(d, s), _mm_subs_epu16(s, d)); }
};
struct ExclusionLanes {
    static __m128i lanes(__m128i d, __m128i s)
    {
        return _mm_sub_epi16(_mm_add_epi16(d, s), Div255Twice16(_mm_mullo_epi16(d, s)));
    }
};
struct DarkenLanes {
    static __m128i lanes(__m128i d, __m128i s) { return _mm_min_epi16(d, s); }
};
struct LightenLanes {
    static __m128i lanes(__m128i d, __m128i s) { return _mm_max_epi16(d, s); }
};
struct LinearLightLanes {
    static __m128i lanes(__m128i d, __m128i s)
    {
        __m128i v = _mm_sub_epi16(_mm_add_epi16(d, _mm_add_epi16(s, s)), C16(256));
        return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), C16(255));
    }
};
struct PinLightLanes {
    static __m128i lanes(__m128i d, __m128i s)
    {
        __m128i s2 = _mm_add_epi16(s, s);
        return _mm_min_epi16(_mm_max_epi16(d, _mm_sub_epi16(s2, C16(255))), s2);
    }
};

template <class B>
struct Lerp {
    static __m128i apply(__m128i d, __m128i s, __m128i k) { return LerpShape::apply<B>(d, s, k); }
};

// Multiply, add and subtract fold the coverage into the colour instead of blending afterwards.
struct MulShape {
    static __m128i apply(__m128i d, __m128i s, __m128i k)
    {
        __m128i t = Div255x16(_mm_mullo_epi16(k, _mm_sub_epi16(C16(255), s)));
        return Div255x16(_mm_mullo_epi16(_mm_sub_epi16(C16(255), t), d));
    }
};
struct AddShape {
    static __m128i apply(__m128i d, __m128i s, __m128i k)
    {
        return _mm_min_epi16(_mm_add_epi16(d, Div255x16(_mm_mullo_epi16(k, s))), C16(255));
    }
};
struct SubShape {
    static __m128i apply(__m128i d, __m128i s, __m128i k) { return _mm_subs_epu16(d, Div255x16(_mm_mullo_epi16(k, s))); }
};
struct SubNegShape {
    static __m128i apply(__m128i d, __m128i s, __m128i k) { return SubShape::apply(d, _mm_sub_epi16(C16(255), s), k); }
};

// Walks a row four pixels at a time, handing group(dst, src, alpha lanes, alpha) the addresses of
// each group, and finishes the last 0-3 pixels with the pixel kernel.
template <fptrPixelPut4core Kernel, class Group>
inline void ForGroupsOfFour(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha, Group group)
{
    alpha &= 0xFF;
    const __m128i a16 = C16(int(alpha));
    int32_t i = 0;
    for (; i + 4 <= w; i += 4)
        group(dst + i, src + i, a16, alpha);
    for (; i < w; ++i)
        Kernel(dst + i, src[i].all, Mul255(alpha, src[i].A));
}

inline __m128i Load4(const sBGRA* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store4(psBGRA p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

template <class Shape, fptrPixelPut4core Kernel>
void BltRowPacked(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha)
{
    ForGroupsOfFour<Kernel>(dst, src, w, alpha, [](psBGRA dg, const sBGRA* sg, __m128i a16, uint32_t) {
        Lanes s = Unpack(Load4(sg));
        Lanes d = Unpack(Load4(dg));
        Lanes out;
        out.lo = KeepAlpha(Shape::apply(d.lo, s.lo, Coverage(s.lo, a16)), d.lo);
        out.hi = KeepAlpha(Shape::apply(d.hi, s.hi, Coverage(s.hi, a16)), d.hi);
        Store4(dg, Pack(out));
    });
}

// Blends without a packed form (tables, divisions, hue): the blend four pixels at a time in
// scalar code, where the coverage lets it show, the normal put that follows in lanes.
template <class F, fptrPixelPut4core Kernel>
void BltRowBlendThenPack(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha)
{
    ForGroupsOfFour<Kernel>(dst, src, w, alpha, [](psBGRA dg, const sBGRA* sg, __m128i a16, uint32_t a) {
        alignas(16) uint32_t blended[4];
        for (int j = 0; j < 4; ++j)
            blended[j] = Mul255(a, sg[j].A) != 0 ? F::row(dg[j].all, sg[j].all) : dg[j].all;
        Lanes s = Unpack(Load4(sg));
        Lanes d = Unpack(Load4(dg));
        Lanes p = Unpack(_mm_load_si128(reinterpret_cast<const __m128i*>(blended)));
        Lanes out;
        out.lo = KeepAlpha(LerpShape::apply<StdLanes>(d.lo, p.lo, Coverage(s.lo, a16)), d.lo);
        out.hi = KeepAlpha(LerpShape::apply<StdLanes>(d.hi, p.hi, Coverage(s.hi, a16)), d.hi);
        Store4(dg, Pack(out));
    });
}

// --- packed mixes ---
//
// The quotient of every mix is a byte (its numerator is at most 255 times the result alpha), and
// a quotient below 256 of integers is never closer than 1/255 of itself to the next integer, so a
// product with a reciprocal that errs by far less than that truncates to the exact floor.
// A pixel's four channels share one denominator (its result alpha), so four pixels need one
// division: the reciprocals of the denominators 1..255, each raised by one unit in the last
// place so that it is never below the true 1/den. A numerator n below 2^18 times it then lies in
// [n / den, n / den + 2^-6 / den), never reaching the next integer, and truncation gives the same
// floor as the division (checked for every such n and den by the tests through the rows).
inline __m128 ReciprocalsUp(__m128i den01, __m128i den23)
{
    // The alpha lane of each pixel, moved to the bottom of its 64 bits: 32-bit lanes d0 0 d1 0.
    const __m128 a = _mm_castsi128_ps(_mm_srli_epi64(den01, 48));
    const __m128 b = _mm_castsi128_ps(_mm_srli_epi64(den23, 48));
    const __m128 den = _mm_cvtepi32_ps(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))));
    const __m128 r = _mm_div_ps(_mm_set1_ps(1.0f), den);
    return _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(r), _mm_set1_epi32(1)));
}

// floor(n / den) of 32-bit numerators below 2^18, one pixel's four channels, r its reciprocal in
// every lane.
inline __m128i DivByReciprocal32(__m128i num, __m128 r)
{
    return _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(num), r));
}

// The quotients of the two pixels of a register of 16-bit lanes, r0 and r1 their reciprocals
// spread over four lanes.
inline __m128i DivLanesByReciprocal(__m128i num, __m128 r0, __m128 r1)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_packs_epi32(DivByReciprocal32(_mm_unpacklo_epi16(num, zero), r0),
                           DivByReciprocal32(_mm_unpackhi_epi16(num, zero), r1));
}

// Reciprocal j of four, spread over four lanes.
template <int J>
inline __m128 SpreadReciprocal(__m128 r)
{
    return _mm_shuffle_ps(r, r, _MM_SHUFFLE(J, J, J, J));
}

inline __m128i SpreadAlpha(__m128i v)
{
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm_shufflehi_epi16(v, _MM_SHUFFLE(3, 3, 3, 3));
}

// The mix shape of the blend modes: the blend b shows the colour through where the destination is
// transparent, then destination and result are weighed by their alphas. The cases the pixel
// kernel takes apart (dA = 0, dA = 255) come out of the same arithmetic.
struct BlendMixNumerator {
    static __m128i apply(__m128i d, __m128i s, __m128i b, __m128i k, __m128i dA)
    {
        __m128i buf = Div255x16(_mm_add_epi16(_mm_mullo_epi16(s, _mm_sub_epi16(C16(255), dA)), _mm_mullo_epi16(b, dA)));
        __m128i kept = _mm_mullo_epi16(_mm_sub_epi16(C16(255), k), Div255x16(_mm_mullo_epi16(dA, d)));
        return _mm_add_epi16(kept, _mm_mullo_epi16(k, buf));
    }
};

// The normal mix: (m(dA (255 - k)) d + k s) / a'.
struct NormalMixNumerator {
    static __m128i apply(__m128i d, __m128i s, __m128i, __m128i k, __m128i dA)
    {
        __m128i w = Div255x16(_mm_mullo_epi16(dA, _mm_sub_epi16(C16(255), k)));
        return _mm_add_epi16(_mm_mullo_epi16(w, d), _mm_mullo_epi16(k, s));
    }
};

// The result alpha of a mix, a' = k + dA - m(k dA), in every lane of its pixel.
inline __m128i MixAlpha(__m128i d, __m128i k)
{
    const __m128i dA = SpreadAlpha(d);
    return _mm_sub_epi16(_mm_add_epi16(k, dA), Div255x16(_mm_mullo_epi16(k, dA)));
}

// Lanes with k = 0 and dA = 0 are thrown away by the mixes; 1 keeps their division harmless.
inline __m128i MixDenominator(__m128i a2) { return _mm_max_epi16(a2, C16(1)); }

template <class Num>
inline __m128i MixLanes(__m128i d, __m128i s, __m128i b, __m128i k, __m128i a2, __m128 r0, __m128 r1)
{
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    __m128i dA = SpreadAlpha(d);
    __m128i q = DivLanesByReciprocal(Num::apply(d, s, b, k, dA), r0, r1);
    __m128i out = _mm_or_si128(_mm_andnot_si128(alphaLanes, q), _mm_and_si128(alphaLanes, a2));
    __m128i none = _mm_cmpeq_epi16(k, _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, out));
}

// Most destination pixels are either transparent or opaque (partly transparent ones lie along
// edges), so groups of four that are all one or the other skip the division.
enum class EAlphaRun { mixed, clear, opaque };

inline EAlphaRun ClassifyAlphas(__m128i dv)
{
    __m128i alphas = _mm_srli_epi32(dv, 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_setzero_si128())) == 0xFFFF)
        return EAlphaRun::clear;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_set1_epi32(255))) == 0xFFFF)
        return EAlphaRun::opaque;
    return EAlphaRun::mixed;
}

// Onto transparent pixels: the colour with the coverage as alpha, where the coverage is not 0.
inline __m128i CopyLanes(__m128i d, __m128i s, __m128i k)
{
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    __m128i out = _mm_or_si128(_mm_andnot_si128(alphaLanes, s), _mm_and_si128(alphaLanes, k));
    __m128i none = _mm_cmpeq_epi16(k, _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, out));
}

template <class Num>
inline Lanes MixGroup(EAlphaRun run, const Lanes& d, const Lanes& s, const Lanes& b, const Lanes& k)
{
    Lanes out;
    switch (run) {
    case EAlphaRun::clear:
        out.lo = CopyLanes(d.lo, s.lo, k.lo);
        out.hi = CopyLanes(d.hi, s.hi, k.hi);
        break;
    case EAlphaRun::opaque:
        out.lo = KeepAlpha(LerpShape::apply<StdLanes>(d.lo, b.lo, k.lo), d.lo);
        out.hi = KeepAlpha(LerpShape::apply<StdLanes>(d.hi, b.hi, k.hi), d.hi);
        break;
    case EAlphaRun::mixed: {
        const __m128i a2lo = MixAlpha(d.lo, k.lo), a2hi = MixAlpha(d.hi, k.hi);
        const __m128 r = ReciprocalsUp(MixDenominator(a2lo), MixDenominator(a2hi));
        out.lo = MixLanes<Num>(d.lo, s.lo, b.lo, k.lo, a2lo, SpreadReciprocal<0>(r), SpreadReciprocal<1>(r));
        out.hi = MixLanes<Num>(d.hi, s.hi, b.hi, k.hi, a2hi, SpreadReciprocal<2>(r), SpreadReciprocal<3>(r));
        break;
    }
    }
    return out;
}

template <class B, class Num, fptrPixelPut4core Kernel>
void MixRowPacked(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha)
{
    ForGroupsOfFour<Kernel>(dst, src, w, alpha, [](psBGRA dg, const sBGRA* sg, __m128i a16, uint32_t) {
        __m128i dv = Load4(dg);
        Lanes s = Unpack(Load4(sg));
        Lanes d = Unpack(dv);
        Lanes k = {Coverage(s.lo, a16), Coverage(s.hi, a16)};
        Lanes b = {B::lanes(d.lo, s.lo), B::lanes(d.hi, s.hi)};
        Store4(dg, Pack(MixGroup<Num>(ClassifyAlphas(dv), d, s, b, k)));
    });
}

// The multiply mix of two pixels in lanes. Where the destination is partly transparent each
// channel is (dA d + k s + f (m(s d) - d - s)) / a' with f = m(k dA), taken in 32 bits and divided
// in float: the numerator is never negative (f is at most k and at most dA) and lies below 2^24,
// where the truncated float quotient is the integer one; it is then cut to a byte as the pixel
// kernel stores it. The ends are the pixel kernel's: nothing without coverage, the colour onto a
// transparent destination, the blit onto an opaque one.
// The numerator is below 2^17 (dA d + k s at most, as the f term is never positive), inside the
// range where the reciprocal gives the division's floor; r0 and r1 are the two pixels'
// reciprocals.
inline __m128i MulMixLanes(__m128i d, __m128i s, __m128i k, __m128 r0, __m128 r1)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i byte = _mm_set1_epi32(0xFF);
    const __m128i dA = SpreadAlpha(d);
    const __m128i f = Div255x16(_mm_mullo_epi16(k, dA));
    const __m128i a2 = _mm_sub_epi16(_mm_add_epi16(k, dA), f);
    const __m128i t = _mm_sub_epi16(_mm_sub_epi16(Div255x16(_mm_mullo_epi16(s, d)), d), s);
    auto half = [&](__m128i ds, __m128i wk, __m128i tz, __m128i fz, __m128 rz) {
        const __m128i num = _mm_add_epi32(_mm_madd_epi16(ds, wk), _mm_madd_epi16(tz, fz));
        return _mm_and_si128(DivByReciprocal32(num, rz), byte);
    };
    const __m128i lo = half(_mm_unpacklo_epi16(d, s), _mm_unpacklo_epi16(dA, k), _mm_unpacklo_epi16(t, zero),
                            _mm_unpacklo_epi16(f, zero), r0);
    const __m128i hi = half(_mm_unpackhi_epi16(d, s), _mm_unpackhi_epi16(dA, k), _mm_unpackhi_epi16(t, zero),
                            _mm_unpackhi_epi16(f, zero), r1);
    __m128i out = _mm_or_si128(_mm_andnot_si128(alphaLanes, _mm_packs_epi32(lo, hi)), _mm_and_si128(alphaLanes, a2));
    const __m128i opaque = _mm_cmpeq_epi16(dA, C16(255));
    out = _mm_or_si128(_mm_and_si128(opaque, KeepAlpha(MulShape::apply(d, s, k), d)), _mm_andnot_si128(opaque, out));
    const __m128i clear = _mm_cmpeq_epi16(dA, zero);
    out = _mm_or_si128(_mm_and_si128(clear, _mm_or_si128(_mm_andnot_si128(alphaLanes, s), _mm_and_si128(alphaLanes, k))),
                       _mm_andnot_si128(clear, out));
    const __m128i none = _mm_cmpeq_epi16(k, zero);
    return _mm_or_si128(_mm_and_si128(none, d), _mm_andnot_si128(none, out));
}

void MixRowMul(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha)
{
    ForGroupsOfFour<MixPixelMul>(dst, src, w, alpha, [](psBGRA dg, const sBGRA* sg, __m128i a16, uint32_t) {
        const __m128i dv = Load4(dg);
        const Lanes s = Unpack(Load4(sg));
        const Lanes d = Unpack(dv);
        const Lanes k = {Coverage(s.lo, a16), Coverage(s.hi, a16)};
        Lanes out;
        switch (ClassifyAlphas(dv)) {
        case EAlphaRun::clear:
            out.lo = CopyLanes(d.lo, s.lo, k.lo);
            out.hi = CopyLanes(d.hi, s.hi, k.hi);
            break;
        case EAlphaRun::opaque:
            out.lo = KeepAlpha(MulShape::apply(d.lo, s.lo, k.lo), d.lo);
            out.hi = KeepAlpha(MulShape::apply(d.hi, s.hi, k.hi), d.hi);
            break;
        case EAlphaRun::mixed: {
            const __m128 r = ReciprocalsUp(MixDenominator(MixAlpha(d.lo, k.lo)), MixDenominator(MixAlpha(d.hi, k.hi)));
            out.lo = MulMixLanes(d.lo, s.lo, k.lo, SpreadReciprocal<0>(r), SpreadReciprocal<1>(r));
            out.hi = MulMixLanes(d.hi, s.hi, k.hi, SpreadReciprocal<2>(r), SpreadReciprocal<3>(r));
            break;
        }
        }
        Store4(dg, Pack(out));
    });
}

// --- the normal and multiply mixes eight pixels at a time ---
//
// The same operations in 256-bit registers. Unpacks, packs and shuffles act on each 128-bit half
// apart, so the low unpack holds pixels 0, 1 | 4, 5 and the high one 2, 3 | 6, 7, the reciprocals
// come out as r0 r1 r2 r3 | r4 r5 r6 r7 and each spread picks the right one in both halves: every
// lane computes what the four-pixel form computes for its pixel. The last 0-7 pixels take the
// four-pixel rows.
#define KESTROVA_AVX2 __attribute__((target("avx2")))

struct LanesW {
    __m256i lo, hi;
};

KESTROVA_AVX2 inline __m256i W16(int v) { return _mm256_set1_epi16(short(v)); }

KESTROVA_AVX2 inline __m256i Div255x16W(__m256i x)
{
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, W16(int(kDiv255Mul))), 7);
}

KESTROVA_AVX2 inline __m256i SpreadAlphaW(__m256i v)
{
    v = _mm256_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm256_shufflehi_epi16(v, _MM_SHUFFLE(3, 3, 3, 3));
}

// mask is all ones or all zeros in each 16-bit lane.
KESTROVA_AVX2 inline __m256i SelectW(__m256i mask, __m256i a, __m256i b) { return _mm256_blendv_epi8(b, a, mask); }

// The alpha lanes (words 3 and 7 of each half) from a, the colour lanes from b.
KESTROVA_AVX2 inline __m256i AlphaFromW(__m256i a, __m256i b) { return _mm256_blend_epi16(b, a, 0x88); }

KESTROVA_AVX2 inline __m256i KeepAlphaW(__m256i out, __m256i d) { return AlphaFromW(d, out); }

KESTROVA_AVX2 inline __m256i CopyLanesW(__m256i d, __m256i s, __m256i k)
{
    return SelectW(_mm256_cmpeq_epi16(k, _mm256_setzero_si256()), d, AlphaFromW(k, s));
}

template <int J>
KESTROVA_AVX2 inline __m256 SpreadReciprocalW(__m256 r)
{
    return _mm256_shuffle_ps(r, r, _MM_SHUFFLE(J, J, J, J));
}

KESTROVA_AVX2 inline __m256i DivByReciprocal32W(__m256i num, __m256 r)
{
    return _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(num), r));
}

KESTROVA_AVX2 inline EAlphaRun ClassifyAlphasW(__m256i dv)
{
    const __m256i alphas = _mm256_srli_epi32(dv, 24);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alphas, _mm256_setzero_si256())) == -1)
        return EAlphaRun::clear;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alphas, _mm256_set1_epi32(255))) == -1)
        return EAlphaRun::opaque;
    return EAlphaRun::mixed;
}

KESTROVA_AVX2 inline LanesW UnpackW(__m256i v)
{
    const __m256i zero = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(v, zero), _mm256_unpackhi_epi8(v, zero)};
}

KESTROVA_AVX2 inline __m256i CoverageW(__m256i s, __m256i alpha)
{
    return SpreadAlphaW(Div255x16W(_mm256_mullo_epi16(s, alpha)));
}

// Lerp<StdLanes> with the destination alpha kept: the normal blit onto opaque pixels.
KESTROVA_AVX2 inline __m256i StdBltW(__m256i d, __m256i s, __m256i k)
{
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(s, k), _mm256_mullo_epi16(d, _mm256_sub_epi16(W16(255), k)));
    return KeepAlphaW(Div255x16W(sum), d);
}

KESTROVA_AVX2 inline __m256i MulBltW(__m256i d, __m256i s, __m256i k)
{
    const __m256i t = Div255x16W(_mm256_mullo_epi16(k, _mm256_sub_epi16(W16(255), s)));
    return KeepAlphaW(Div255x16W(_mm256_mullo_epi16(_mm256_sub_epi16(W16(255), t), d)), d);
}

// Packed pixels to 16-bit channel planes and back, within each 128-bit half: the low plane
// holds the blue then the green of the half's four pixels, the high one the red then the alpha.
// Against these planes a value kept in its pixel's 32-bit lane (p0 .. p3 | p4 .. p7) lines up
// after one pack with itself, and a plane's low or high unpack lines up with it as it is.
KESTROVA_AVX2 inline __m256i PlaneBG(__m256i v)
{
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(0, -1, 4, -1, 8, -1, 12, -1, 1, -1, 5, -1, 9, -1, 13, -1, 0, -1, 4, -1, 8,
                                                   -1, 12, -1, 1, -1, 5, -1, 9, -1, 13, -1));
}

KESTROVA_AVX2 inline __m256i PlaneRA(__m256i v)
{
    return _mm256_shuffle_epi8(v, _mm256_setr_epi8(2, -1, 6, -1, 10, -1, 14, -1, 3, -1, 7, -1, 11, -1, 15, -1, 2, -1, 6, -1,
                                                   10, -1, 14, -1, 3, -1, 7, -1, 11, -1, 15, -1));
}

// Blue, green, red and alpha words (the planes' layout) packed back into pixels, saturated to bytes.
KESTROVA_AVX2 inline __m256i FromPlanes(__m256i bg, __m256i ra)
{
    return _mm256_shuffle_epi8(_mm256_packus_epi16(bg, ra), _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11,
                                                                             15, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7,
                                                                             11, 15));
}

// The normal mix of eight pixels of mixed destination alphas, packed in and out: the four-pixel
// mix's arithmetic (MixLanes with the normal numerator), with what belongs to a pixel (coverage,
// destination alpha, the mixed alpha, the destination weight and the reciprocal) worked out once
// in its 32-bit lane, and the colour channels divided in planes, so that no alpha channel is
// divided only to be replaced.
template <bool kFull>
KESTROVA_AVX2 inline __m256i StdMixPacked(__m256i dv, __m256i sv, __m256i alpha32)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sA = _mm256_srli_epi32(sv, 24), dA = _mm256_srli_epi32(dv, 24);
    // Products below 2^16 in the low half of each lane, nothing in the high half.
    const __m256i k = kFull ? sA : Div255x16W(_mm256_mullo_epi16(sA, alpha32));
    const __m256i a2 = _mm256_sub_epi16(_mm256_add_epi16(k, dA), Div255x16W(_mm256_mullo_epi16(k, dA)));
    const __m256i wd = Div255x16W(_mm256_mullo_epi16(dA, _mm256_sub_epi32(_mm256_set1_epi32(255), k)));
    const __m256 den = _mm256_cvtepi32_ps(_mm256_max_epi16(a2, _mm256_set1_epi32(1)));
    const __m256 r = _mm256_castsi256_ps(
        _mm256_add_epi32(_mm256_castps_si256(_mm256_div_ps(_mm256_set1_ps(1.0f), den)), _mm256_set1_epi32(1)));
    // Each channel's numerator in one multiply-add of its (d, s) pair with the pixel's (wd, k).
    const __m256i wk = _mm256_or_si256(wd, _mm256_slli_epi32(k, 16));
    const __m256i dBG = PlaneBG(dv), sBG = PlaneBG(sv);
    const __m256i qB = DivByReciprocal32W(_mm256_madd_epi16(_mm256_unpacklo_epi16(dBG, sBG), wk), r);
    const __m256i qG = DivByReciprocal32W(_mm256_madd_epi16(_mm256_unpackhi_epi16(dBG, sBG), wk), r);
    const __m256i qR = DivByReciprocal32W(_mm256_madd_epi16(_mm256_unpacklo_epi16(PlaneRA(dv), PlaneRA(sv)), wk), r);
    const __m256i out = FromPlanes(_mm256_packs_epi32(qB, qG), _mm256_packs_epi32(qR, a2));
    return _mm256_blendv_epi8(out, dv, _mm256_cmpeq_epi32(k, zero));
}

// The multiply mix of eight pixels of mixed destination alphas, packed in and out: MulMixLanes'
// arithmetic with the pixels' own values worked out once in their 32-bit lanes and the colour
// channels in planes, as in StdMixPacked. dAk holds dA and k as the pair each channel's
// multiply-add takes, f as its pair with 0.
KESTROVA_AVX2 inline __m256i MulQuotientsW(__m256i ds, __m256i tz, __m256i dAk, __m256i f, __m256 r)
{
    const __m256i num = _mm256_add_epi32(_mm256_madd_epi16(ds, dAk), _mm256_madd_epi16(tz, f));
    return _mm256_and_si256(DivByReciprocal32W(num, r), _mm256_set1_epi32(0xFF));
}

// m(s d) - d - s of each channel.
KESTROVA_AVX2 inline __m256i MulTermW(__m256i d, __m256i s)
{
    return _mm256_sub_epi16(_mm256_sub_epi16(Div255x16W(_mm256_mullo_epi16(s, d)), d), s);
}

// MulBltW's channels without its alpha.
KESTROVA_AVX2 inline __m256i MulBltPlaneW(__m256i d, __m256i s, __m256i k)
{
    const __m256i t = Div255x16W(_mm256_mullo_epi16(k, _mm256_sub_epi16(W16(255), s)));
    return Div255x16W(_mm256_mullo_epi16(_mm256_sub_epi16(W16(255), t), d));
}

template <bool kFull>
KESTROVA_AVX2 inline __m256i MulMixPacked(__m256i dv, __m256i sv, __m256i alpha32)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i sA = _mm256_srli_epi32(sv, 24), dA = _mm256_srli_epi32(dv, 24);
    const __m256i k = kFull ? sA : Div255x16W(_mm256_mullo_epi16(sA, alpha32));
    const __m256i f = Div255x16W(_mm256_mullo_epi16(k, dA));
    const __m256i a2 = _mm256_sub_epi16(_mm256_add_epi16(k, dA), f);
    const __m256 den = _mm256_cvtepi32_ps(_mm256_max_epi16(a2, _mm256_set1_epi32(1)));
    const __m256 r = _mm256_castsi256_ps(
        _mm256_add_epi32(_mm256_castps_si256(_mm256_div_ps(_mm256_set1_ps(1.0f), den)), _mm256_set1_epi32(1)));
    const __m256i dAk = _mm256_or_si256(dA, _mm256_slli_epi32(k, 16));
    const __m256i dBG = PlaneBG(dv), dRA = PlaneRA(dv), sBG = PlaneBG(sv), sRA = PlaneRA(sv);
    const __m256i tBG = MulTermW(dBG, sBG), tRA = MulTermW(dRA, sRA);
    const __m256i qB = MulQuotientsW(_mm256_unpacklo_epi16(dBG, sBG), _mm256_unpacklo_epi16(tBG, zero), dAk, f, r);
    const __m256i qG = MulQuotientsW(_mm256_unpackhi_epi16(dBG, sBG), _mm256_unpackhi_epi16(tBG, zero), dAk, f, r);
    const __m256i qR = MulQuotientsW(_mm256_unpacklo_epi16(dRA, sRA), _mm256_unpacklo_epi16(tRA, zero), dAk, f, r);
    __m256i out = FromPlanes(_mm256_packs_epi32(qB, qG), _mm256_packs_epi32(qR, a2));
    // Onto an opaque pixel the blit, its alpha kept, which the quotient does not give; it is
    // worked out only for the groups that have one. Onto a transparent pixel the quotient is the
    // colour itself (k s / k), with the coverage as alpha, as the pixel kernel puts it.
    const __m256i opaque = _mm256_cmpeq_epi32(dA, _mm256_set1_epi32(255));
    if (!_mm256_testz_si256(opaque, opaque)) {
        const __m256i kP = _mm256_packs_epi32(k, k);
        const __m256i blt = FromPlanes(MulBltPlaneW(dBG, sBG, kP), MulBltPlaneW(dRA, sRA, kP));
        out = _mm256_blendv_epi8(out, _mm256_blendv_epi8(blt, dv, _mm256_set1_epi32(int32_t(0xFF000000u))), opaque);
    }
    return _mm256_blendv_epi8(out, dv, _mm256_cmpeq_epi32(k, zero));
}

// Eight pixels at a time while they last, the rest through the four-pixel row. At full opacity
// the coverage is the source alpha itself (a byte times 255 divides back exactly).
template <bool kMul, bool kFull>
KESTROVA_AVX2 void MixRowWideAt(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha)
{
    const __m256i a16 = W16(int(alpha));
    int32_t i = 0;
    const __m256i alpha32 = _mm256_set1_epi32(int32_t(alpha));
    for (; i + 8 <= w; i += 8) {
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const EAlphaRun run = ClassifyAlphasW(dv);
        if (run == EAlphaRun::mixed) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                                kMul ? MulMixPacked<kFull>(dv, sv, alpha32) : StdMixPacked<kFull>(dv, sv, alpha32));
            continue;
        }
        const LanesW s = UnpackW(sv);
        const LanesW d = UnpackW(dv);
        const LanesW k = kFull ? LanesW{SpreadAlphaW(s.lo), SpreadAlphaW(s.hi)}
                               : LanesW{CoverageW(s.lo, a16), CoverageW(s.hi, a16)};
        LanesW out;
        if (run == EAlphaRun::clear)
            out = {CopyLanesW(d.lo, s.lo, k.lo), CopyLanesW(d.hi, s.hi, k.hi)};
        else if (kMul)
            out = {MulBltW(d.lo, s.lo, k.lo), MulBltW(d.hi, s.hi, k.hi)};
        else
            out = {StdBltW(d.lo, s.lo, k.lo), StdBltW(d.hi, s.hi, k.hi)};
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(out.lo, out.hi));
    }
    if (i < w) {
        if (kMul)
            MixRowMul(dst + i, src + i, w - i, alpha);
        else
            MixRowPacked<StdLanes, NormalMixNumerator, MixPixelStd>(dst + i, src + i, w - i, alpha);
    }
}

template <bool kMul>
KESTROVA_AVX2 void MixRowWide(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha)
{
    alpha &= 0xFF;
    if (alpha == 255)
        MixRowWideAt<kMul, true>(dst, src, w, alpha);
    else
        MixRowWideAt<kMul, false>(dst, src, w, alpha);
}

void MixRowStdDispatch(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha)
{
    if (WideVectorsEnabled())
        MixRowWide<false>(dst, src, w, alpha);
    else
        MixRowPacked<StdLanes, NormalMixNumerator, MixPixelStd>(dst, src, w, alpha);
}

void MixRowMulDispatch(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha)
{
    if (WideVectorsEnabled())
        MixRowWide<true>(dst, src, w, alpha);
    else
        MixRowMul(dst, src, w, alpha);
}

#undef KESTROVA_AVX2

// The blend four pixels at a time in scalar code, only where it shows (coverage and destination
// alpha not 0), the mix around it in lanes.
template <class F, fptrPixelPut4core Kernel>
void MixRowBlendThenPack(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha)
{
    ForGroupsOfFour<Kernel>(dst, src, w, alpha, [](psBGRA dg, const sBGRA* sg, __m128i a16, uint32_t a) {
        __m128i dv = Load4(dg);
        EAlphaRun run = ClassifyAlphas(dv);
        alignas(16) uint32_t blended[4] = {0, 0, 0, 0};
        if (run != EAlphaRun::clear) {
            for (int j = 0; j < 4; ++j)
                if (dg[j].A != 0 && Mul255(a, sg[j].A) != 0)
                    blended[j] = F::row(dg[j].all, sg[j].all);
        }
        Lanes s = Unpack(Load4(sg));
        Lanes d = Unpack(dv);
        Lanes k = {Coverage(s.lo, a16), Coverage(s.hi, a16)};
        Lanes b = Unpack(_mm_load_si128(reinterpret_cast<const __m128i*>(blended)));
        Store4(dg, Pack(MixGroup<BlendMixNumerator>(run, d, s, b, k)));
    });
}

#define KESTROVA_PACKED_BLT(Shape, Kernel) BltRowPacked<Shape, Kernel>
#define KESTROVA_SCALAR_BLT(Formula, Kernel) BltRowBlendThenPack<Formula, Kernel>
#define KESTROVA_PACKED_MIX(Lanes, Kernel) MixRowPacked<Lanes, BlendMixNumerator, Kernel>
#define KESTROVA_SCALAR_MIX(Formula, Kernel) MixRowBlendThenPack<Formula, Kernel>
#define KESTROVA_NORMAL_MIX MixRowStdDispatch
#define KESTROVA_MUL_MIX MixRowMulDispatch
#else
#define KESTROVA_PACKED_BLT(Shape, Kernel) RowRef<Kernel>
#define KESTROVA_SCALAR_BLT(Formula, Kernel) BltRowScalar<Formula>
#define KESTROVA_PACKED_MIX(Lanes, Kernel) RowRef<Kernel>
#define KESTROVA_SCALAR_MIX(Formula, Kernel) RowRef<Kernel>
#define KESTROVA_NORMAL_MIX MixRowStd
#define KESTROVA_MUL_MIX RowRef<MixPixelMul>
#endif

#define KESTROVA_REF(Blt, Mix) RowRef<Blt>, RowRef<Mix>

const SBlendKernels kBlendKernels[LM_MAX_NUM] = {
    // LM_MUL
    {PutMul, PutMulBySrcAlpha, BltPixelMul, MixPixelMul, KESTROVA_PACKED_BLT(MulShape, BltPixelMul),
     KESTROVA_MUL_MIX, KESTROVA_REF(BltPixelMul, MixPixelMul)},
    // LM_ADD
    {PutAdd, PutAddBySrcAlpha, BltPixelAdd, MixPixelAdd, KESTROVA_PACKED_BLT(AddShape, BltPixelAdd),
     RowRef<MixPixelAdd>, KESTROVA_REF(BltPixelAdd, MixPixelAdd)},
    // LM_SUB
    {PutSub, PutSubBySrcAlpha, BltPixelSub, MixPixelSub, KESTROVA_PACKED_BLT(SubShape, BltPixelSub),
     RowRef<MixPixelSub>, KESTROVA_REF(BltPixelSub, MixPixelSub)},
    // LM_STD
    {PutNormal, PixelPutBySrcAlpha, BltPixelStd, MixPixelStd, KESTROVA_PACKED_BLT(Lerp<StdLanes>, BltPixelStd),
     KESTROVA_NORMAL_MIX, KESTROVA_REF(BltPixelStd, MixPixelStd)},
    // LM_SCR
    {PutScreen, PutScreenA, BltPixelScreen, MixPixelScreen, KESTROVA_PACKED_BLT(Lerp<ScreenLanes>, BltPixelScreen),
     KESTROVA_PACKED_MIX(ScreenLanes, MixPixelScreen), KESTROVA_REF(BltPixelScreen, MixPixelScreen)},
    // LM_OVLY
    {PutOverlay, PutOverlayA, BltPixelOverlay, MixPixelOverlay,
     KESTROVA_PACKED_BLT(Lerp<OverlayLanes>, BltPixelOverlay), KESTROVA_PACKED_MIX(OverlayLanes, MixPixelOverlay),
     KESTROVA_REF(BltPixelOverlay, MixPixelOverlay)},
    // LM_HARDLIGHT
    {PutHardLight, PutHardLightA, BltPixelHardLight, MixPixelHardLight,
     KESTROVA_PACKED_BLT(Lerp<HardLightLanes>, BltPixelHardLight), KESTROVA_PACKED_MIX(HardLightLanes, MixPixelHardLight),
     KESTROVA_REF(BltPixelHardLight, MixPixelHardLight)},
    // LM_SOFTLIGHT
    {PutSoftLight, PutSoftLightA, BltPixelSoftLight, MixPixelSoftLight, KESTROVA_SCALAR_BLT(blend::SoftLight, BltPixelSoftLight),
     KESTROVA_SCALAR_MIX(blend::SoftLight, MixPixelSoftLight), KESTROVA_REF(BltPixelSoftLight, MixPixelSoftLight)},
    // LM_DIF
    {PutDifference, PutDifferenceA, BltPixelDifference, MixPixelDifference,
     KESTROVA_PACKED_BLT(Lerp<DifferenceLanes>, BltPixelDifference),
     KESTROVA_PACKED_MIX(DifferenceLanes, MixPixelDifference), KESTROVA_REF(BltPixelDifference, MixPixelDifference)},
    // LM_EXCLUSION
    {PutExclusion, PutExclusionA, BltPixelExclusion, MixPixelExclusion,
     KESTROVA_PACKED_BLT(Lerp<ExclusionLanes>, BltPixelExclusion), KESTROVA_PACKED_MIX(ExclusionLanes, MixPixelExclusion),
     KESTROVA_REF(BltPixelExclusion, MixPixelExclusion)},
    // LM_DARK
    {PutDarken, PutDarkenA, BltPixelDarken, MixPixelDarken, KESTROVA_PACKED_BLT(Lerp<DarkenLanes>, BltPixelDarken),
     KESTROVA_PACKED_MIX(DarkenLanes, MixPixelDarken), KESTROVA_REF(BltPixelDarken, MixPixelDarken)},
    // LM_LIGHT
    {PutLighten, PutLightenA, BltPixelLighten, MixPixelLighten,
     KESTROVA_PACKED_BLT(Lerp<LightenLanes>, BltPixelLighten), KESTROVA_PACKED_MIX(LightenLanes, MixPixelLighten),
     KESTROVA_REF(BltPixelLighten, MixPixelLighten)},
    // LM_BURN
    {PutBurn, PutBurnA, BltPixelBurn, MixPixelBurn, KESTROVA_SCALAR_BLT(blend::Burn, BltPixelBurn),
     KESTROVA_SCALAR_MIX(blend::Burn, MixPixelBurn), KESTROVA_REF(BltPixelBurn, MixPixelBurn)},
    // LM_DODGE
    {PutDodge, PutDodgeA, BltPixelDodge, MixPixelDodge, KESTROVA_SCALAR_BLT(blend::Dodge, BltPixelDodge),
     KESTROVA_SCALAR_MIX(blend::Dodge, MixPixelDodge), KESTROVA_REF(BltPixelDodge, MixPixelDodge)},
    // LM_HUE
    {PutHue, PutHueA, BltPixelHue, MixPixelHue, KESTROVA_SCALAR_BLT(blend::Hue, BltPixelHue), KESTROVA_SCALAR_MIX(blend::Hue, MixPixelHue),
     KESTROVA_REF(BltPixelHue, MixPixelHue)},
    // LM_SATURATION
    {PutSaturation, PutSaturationA, BltPixelSaturation, MixPixelSaturation, KESTROVA_SCALAR_BLT(blend::Saturation, BltPixelSaturation),
     KESTROVA_SCALAR_MIX(blend::Saturation, MixPixelSaturation), KESTROVA_REF(BltPixelSaturation, MixPixelSaturation)},
    // LM_COLOR
    {PutColor, PutColorA, BltPixelColor, MixPixelColor, KESTROVA_SCALAR_BLT(blend::Color, BltPixelColor),
     KESTROVA_SCALAR_MIX(blend::Color, MixPixelColor), KESTROVA_REF(BltPixelColor, MixPixelColor)},
    // LM_LUMINOSITY
    {PutLuminosity, PutLuminosityA, BltPixelLuminosity, MixPixelLuminosity, KESTROVA_SCALAR_BLT(blend::Luminosity, BltPixelLuminosity),
     KESTROVA_SCALAR_MIX(blend::Luminosity, MixPixelLuminosity), KESTROVA_REF(BltPixelLuminosity, MixPixelLuminosity)},
    // LM_SUBNEG
    {PutSubNeg, PutSubNegA, BltPixelSubNeg, MixPixelSubNeg, KESTROVA_PACKED_BLT(SubNegShape, BltPixelSubNeg),
     RowRef<MixPixelSubNeg>, KESTROVA_REF(BltPixelSubNeg, MixPixelSubNeg)},
    // LM_LINEARLIGHT
    {PutLinearLight, PutLinearLightA, BltPixelLinearLight, MixPixelLinearLight,
     KESTROVA_PACKED_BLT(Lerp<LinearLightLanes>, BltPixelLinearLight),
     KESTROVA_PACKED_MIX(LinearLightLanes, MixPixelLinearLight), KESTROVA_REF(BltPixelLinearLight, MixPixelLinearLight)},
    // LM_VIVIDLIGHT
    {PutVividLight, PutVividLightA, BltPixelVividLight, MixPixelVividLight, KESTROVA_SCALAR_BLT(blend::VividLight, BltPixelVividLight),
     KESTROVA_SCALAR_MIX(blend::VividLight, MixPixelVividLight), KESTROVA_REF(BltPixelVividLight, MixPixelVividLight)},
    // LM_PINLIGHT
    {PutPinLight, PutPinLightA, BltPixelPinLight, MixPixelPinLight,
     KESTROVA_PACKED_BLT(Lerp<PinLightLanes>, BltPixelPinLight), KESTROVA_PACKED_MIX(PinLightLanes, MixPixelPinLight),
     KESTROVA_REF(BltPixelPinLight, MixPixelPinLight)},
    // LM_PASSTHROUGH: a pass-through set is never composed as a unit; its routines are normal's.
    {PutNormal, PixelPutBySrcAlpha, BltPixelStd, MixPixelStd, KESTROVA_PACKED_BLT(Lerp<StdLanes>, BltPixelStd),
     KESTROVA_NORMAL_MIX, KESTROVA_REF(BltPixelStd, MixPixelStd)},
};

}  // namespace

const SBlendKernels* GetBlendKernels(uint32_t mode)
{
    return mode < LM_MAX_NUM ? &kBlendKernels[mode] : nullptr;
}

bool IsModeMix(fptrPixelPut4core blend)
{
    return std::any_of(std::begin(kBlendKernels), std::end(kBlendKernels),
                       [blend](const SBlendKernels& k) { return k.fnMix == blend; });
}

void MixRowOntoClear(psBGRA dst, const sBGRA* src, int32_t w, uint32_t alpha, uint32_t clear)
{
    alpha &= 0xFF;
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i a16 = C16(int(alpha)), clear4 = _mm_set1_epi32(int32_t(clear));
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= w; i += 4) {
        const __m128i s = Load4(src + i);
        // Each alpha and its product with the opacity fit the low 16 bits of their lane.
        __m128i k = _mm_srli_epi32(s, 24);
        if (alpha != 255) k = Div255x16(_mm_mullo_epi16(k, a16));
        const __m128i none = _mm_cmpeq_epi32(k, _mm_setzero_si128());
        const __m128i put = _mm_or_si128(_mm_and_si128(s, colour), _mm_slli_epi32(k, 24));
        Store4(dst + i, _mm_or_si128(_mm_and_si128(none, clear4), _mm_andnot_si128(none, put)));
    }
#endif
    for (; i < w; ++i) {
        const uint32_t s = src[i].all, k = Mul255(alpha, s >> 24);
        dst[i].all = k == 0 ? clear : (s & 0x00FFFFFF) | k << 24;
    }
}
