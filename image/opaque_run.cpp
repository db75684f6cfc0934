#include "image/opaque_run.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int32_t CopyOpaqueRunRef(sBGRA* dst, const sBGRA* src, int32_t w)
{
    int32_t i = 0;
    for (; i < w && src[i].A == 255; ++i) dst[i] = src[i];
    return i;
}

int32_t CopyOpaqueRun(sBGRA* dst, const sBGRA* src, int32_t w)
{
    int32_t i = 0;
#if defined(__SSE2__)
    // Four pixels at a time: all four opaque when every alpha byte, ored with the colour bytes
    // set, makes an all-ones lane.
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i ones = _mm_set1_epi32(-1);
    for (; i + 4 <= w; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(v, colour), ones)) != 0xFFFF) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    }
#endif
    return i + CopyOpaqueRunRef(dst + i, src + i, w - i);
}
