#pragma once
// Float to integer conversions of the brush engines. Values from files and events may be NaN or far
// outside the integer range: the saturating forms give 0 for NaN and clamp the rest, where a plain
// conversion would be undefined.

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__)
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
// rounding instruction. Dab boxes take four of them per dab.
inline int32_t FloorSat(float v) {
    if (!(v == v)) return 0;
    v = std::clamp(v, -kSatLimit, kSatLimit);
    const int32_t t = static_cast<int32_t>(v);
    return static_cast<float>(t) > v ? t - 1 : t;
}
inline int32_t CeilSat(float v) {
    if (!(v == v)) return 0;
    v = std::clamp(v, -kSatLimit, kSatLimit);
    const int32_t t = static_cast<int32_t>(v);
    return static_cast<float>(t) < v ? t + 1 : t;
}
// f x 65536 rounded to nearest, saturated.
inline int32_t FloatToFixSat(float f) {
    if (!(f == f)) return 0;
    return RoundHalfEven(std::clamp(f * 65536.0f, -2147483520.0f, 2147483520.0f));
}
