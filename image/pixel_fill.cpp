#include "image/pixel_fill.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void FillPixels(sBGRA* p, int32_t n, uint32_t colour)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (n >= 4) {
        const __m128i v = _mm_set1_epi32(int32_t(colour));
        for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), v);
        // The last zero to three pixels in one store that overlaps pixels already set.
        if (i < n) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + n - 4), v);
        return;
    }
#endif
    for (; i < n; ++i) p[i].all = colour;
}
