#pragma once
// Float to integer conversions of the brush engines. Values from files and events may be NaN or far
// outside the integer range: the saturating forms give 0 for NaN and clamp the rest, where a plain
// conversion would be undefined.

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

// Round to nearest, ties to even, without a library call (std::nearbyint is an out-of-line call
// without SSE4.1, and the rasteriser rounds millions of table indices per stroke). The caller keeps
// v inside the int range.
inline int RoundHalfEven(float v) {
#if defined(__SSE__) || defined(__x86_64__)
    return _mm_cvtss_si32(_mm_set_ss(v));  // MXCSR's default mode: nearest, ties to even
#else
    return static_cast<int>(std::nearbyint(v));
#endif
}

// Largest magnitude the saturating forms pass through: well inside int32 after any +1.
constexpr float kSatLimit = 1073741824.0f;

inline int32_t TruncSat(float v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -kSatLimit, kSatLimit));
}
inline int32_t RoundSat(float v) {
    if (!(v == v)) return 0;
    return RoundHalfEven(std::clamp(v, -kSatLimit, kSatLimit));
}
// Floor and ceiling by truncation and a step back or on, which gives what std::floor and
// std::ceil give for every value in range, without their library call on processors lacking a
// rounding instruction. The caller keeps v well inside the int range.
inline int32_t FloorInt(float v) {
    const int32_t t = static_cast<int32_t>(v);
    return static_cast<float>(t) > v ? t - 1 : t;
}
inline int32_t CeilInt(float v) {
    const int32_t t = static_cast<int32_t>(v);
    return static_cast<float>(t) < v ? t + 1 : t;
}
inline int32_t FloorSat(float v) {
    if (!(v == v)) return 0;
    return FloorInt(std::clamp(v, -kSatLimit, kSatLimit));
}
inline int32_t CeilSat(float v) {
    if (!(v == v)) return 0;
    return CeilInt(std::clamp(v, -kSatLimit, kSatLimit));
}
#if defined(__SSE2__)
// FloorInt of lanes 0 and 1 and CeilInt of lanes 2 and 3 of v, as a box takes its edges.
inline void FloorCeilInt4(__m128 v, int32_t out[4]) {
    const __m128i t = _mm_cvttps_epi32(v);
    const __m128 back = _mm_cvtepi32_ps(t);
    // Lanes 0, 1 step back where truncation rose above v; lanes 2, 3 step on where it fell below.
    const __m128 down = _mm_and_ps(_mm_cmpgt_ps(back, v), _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0)));
    const __m128 up = _mm_and_ps(_mm_cmplt_ps(back, v), _mm_castsi128_ps(_mm_setr_epi32(0, 0, -1, -1)));
    const __m128i r = _mm_sub_epi32(_mm_add_epi32(t, _mm_castps_si128(down)), _mm_castps_si128(up));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), r);
}
#endif
// FloorSat of a0 and a1 and CeilSat of b0 and b1 at once, as a dab's box takes them.
inline void FloorCeilSat4(float a0, float a1, float b0, float b1, int32_t out[4]) {
#if defined(__SSE2__)
    __m128 v = _mm_setr_ps(a0, a1, b0, b1);
    v = _mm_and_ps(v, _mm_cmpeq_ps(v, v));  // NaN to 0
    FloorCeilInt4(_mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-kSatLimit)), _mm_set1_ps(kSatLimit)), out);
#else
    out[0] = FloorSat(a0);
    out[1] = FloorSat(a1);
    out[2] = CeilSat(b0);
    out[3] = CeilSat(b1);
#endif
}

// f x 65536 rounded to nearest, saturated.
inline int32_t FloatToFixSat(float f) {
    if (!(f == f)) return 0;
    return RoundHalfEven(std::clamp(f * 65536.0f, -2147483520.0f, 2147483520.0f));
}
