#pragma once
// Round to nearest with ties to even, float to int, without a library call. The engines round
// millions of table indices per stroke; std::nearbyint is an out-of-line call without SSE4.1.

#include <cmath>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace kestrova {

// The caller keeps v inside the int range.
inline int RoundHalfEven(float v) {
#if defined(__SSE__) || defined(__x86_64__)
    return _mm_cvtss_si32(_mm_set_ss(v));  // MXCSR's default mode: nearest, ties to even
#else
    return static_cast<int>(std::nearbyint(v));
#endif
}

}  // namespace kestrova
