/*
 * Each row is filtered by trial. The Sub, Up, Average and Paeth versions are written into the
 * caller's scratch, their magnitudes are summed along with those of the raw row, and Choose copies
 * the winner behind its type byte. With SSE2, FilterRow does the bulk sixteen bytes at a time and
 * leaves the first pixel and the tail to the scalar helpers FilterRowReference uses. A change to
 * the arithmetic or the tie-breaking of one path must be made in the other too. Nothing is kept
 * between calls, so threads need only separate scratch and out.
 */
#include "platform/sablewick_png_filter.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sablewick::png_filter {

namespace {

// A byte read as a signed value, its magnitude: 0..128.
inline uint32_t Magnitude(uint8_t v) { return v < 128 ? v : 256u - v; }

uint64_t MagnitudeSum(const uint8_t* p, size_t n)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += Magnitude(p[i]);
    return sum;
}

// Picks whichever of left a, above b and above-left c lies nearest to a + b - c. For 10, 20, 15
// the estimate is 15, the distances are 5, 5, 0, and c is returned. Ties must prefer a, then b,
// because a PNG reader repeats the same choice.
inline uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// The trial rows of the four filters lie one after another in scratch, n bytes each.
inline uint8_t* Trial(uint8_t* scratch, size_t n, uint8_t filter) { return scratch + n * (filter - kSub); }

// The filters over bytes [first, last) of the row; the bytes left of first are those of pixels
// before it (first >= bpp).
void FilterBytes(const uint8_t* c, const uint8_t* u, size_t n, size_t bpp, size_t first, size_t last, uint8_t* scratch)
{
    uint8_t* sub = Trial(scratch, n, kSub);
    uint8_t* up = Trial(scratch, n, kUp);
    uint8_t* avg = Trial(scratch, n, kAverage);
    uint8_t* pae = Trial(scratch, n, kPaeth);
    for (size_t i = first; i < last; ++i) {
        sub[i] = uint8_t(c[i] - c[i - bpp]);
        up[i] = uint8_t(c[i] - u[i]);
        // The sum is taken in int, so 255 + 255 does not wrap before it is halved.
        avg[i] = uint8_t(c[i] - ((c[i - bpp] + u[i]) >> 1));
        pae[i] = uint8_t(c[i] - Paeth(c[i - bpp], u[i], u[i - bpp]));
    }
}

// The first pixel has no left neighbour: the left bytes count as zeros.
void FilterFirstPixel(const uint8_t* c, const uint8_t* u, size_t n, size_t bpp, uint8_t* scratch)
{
    for (size_t i = 0; i < bpp && i < n; ++i) {
        Trial(scratch, n, kSub)[i] = c[i];
        Trial(scratch, n, kUp)[i] = uint8_t(c[i] - u[i]);
        Trial(scratch, n, kAverage)[i] = uint8_t(c[i] - (u[i] >> 1));
        // With a and c zero the estimate equals b, so Paeth always predicts the byte above, just
        // as Up does.
        Trial(scratch, n, kPaeth)[i] = uint8_t(c[i] - u[i]);
    }
}

// kNone has no trial row, so its bytes come from cur. The strict comparison keeps the earlier
// filter on equal sums. out needs n + 1 bytes.
void Choose(const uint8_t* cur, size_t n, const uint8_t* scratch, const uint64_t sums[kCount], uint8_t* out)
{
    uint8_t best = kNone;
    for (uint8_t f = kSub; f < kCount; ++f)
        if (sums[f] < sums[best])
            best = f;
    out[0] = best;
    std::memcpy(out + 1, best == kNone ? cur : scratch + n * (best - kSub), n);
}

#if defined(__SSE2__)

inline __m128i Abs16(__m128i x) { return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x)); }

// Each mask lane must be all ones or all zeros, as the compares produce.
inline __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// The Paeth predictor of eight 16-bit lanes; a left, b above, c above left.
inline __m128i Paeth16(__m128i a, __m128i b, __m128i c)
{
    // The estimate cancels out: p - a is b - c, p - b is a - c, and p - c is the sum of the two.
    // All stay within -510..510, well inside 16 bits.
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i pa = Abs16(bc), pb = Abs16(ac), pc = Abs16(_mm_add_epi16(bc, ac));
    // These are the scalar <= tests negated, so equal distances still favour a, then b.
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    return Select(notA, Select(notB, c, b), a);
}

// The unsigned minimum of v and its negation is the magnitude: 0xFE gives min(254, 2) = 2, and
// 0x80 stays 128. The sum lands in two 64-bit halves, which Lanes adds up.
inline __m128i MagnitudeSad(__m128i v)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero);
}

inline uint64_t Lanes(__m128i v)
{
    alignas(16) uint64_t w[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(w), v);
    return w[0] + w[1];
}

#endif

}  // namespace

void FilterRowReference(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* scratch, uint8_t* out)
{
    FilterFirstPixel(cur, prev, n, bpp, scratch);
    if (n > bpp)
        FilterBytes(cur, prev, n, bpp, bpp, n, scratch);
    uint64_t sums[kCount];
    sums[kNone] = MagnitudeSum(cur, n);
    for (uint8_t f = kSub; f < kCount; ++f)
        sums[f] = MagnitudeSum(Trial(scratch, n, f), n);
    Choose(cur, n, scratch, sums, out);
}

void FilterRow(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* scratch, uint8_t* out)
{
#if defined(__SSE2__)
    FilterFirstPixel(cur, prev, n, bpp, scratch);
    uint8_t* sub = Trial(scratch, n, kSub);
    uint8_t* up = Trial(scratch, n, kUp);
    uint8_t* avg = Trial(scratch, n, kAverage);
    uint8_t* pae = Trial(scratch, n, kPaeth);
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
    __m128i acc[kCount] = {zero, zero, zero, zero, zero};
    size_t i = bpp;
    // Neighbours are raw bytes, never filtered results, so sixteen can be done at once although a
    // pixel is shorter. The bound also keeps stores out of the next trial row. With n = 40 and bpp
    // = 4, blocks start at 4 and 20, leaving bytes 36..39 as the tail.
    for (; i + 16 <= n; i += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + i - bpp));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i - bpp));
        // The rounding-up mean less the carry of an odd sum is the mean rounded down.
        const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
        const __m128i pLo = Paeth16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i pHi = Paeth16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(d, zero));
        const __m128i fSub = _mm_sub_epi8(c, a), fUp = _mm_sub_epi8(c, b), fAvg = _mm_sub_epi8(c, mean);
        // Predictors are already 0..255, so the saturating pack only narrows them and restores
        // byte order.
        const __m128i fPae = _mm_sub_epi8(c, _mm_packus_epi16(pLo, pHi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sub + i), fSub);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(up + i), fUp);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(avg + i), fAvg);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pae + i), fPae);
        acc[kNone] = _mm_add_epi64(acc[kNone], MagnitudeSad(c));
        acc[kSub] = _mm_add_epi64(acc[kSub], MagnitudeSad(fSub));
        acc[kUp] = _mm_add_epi64(acc[kUp], MagnitudeSad(fUp));
        acc[kAverage] = _mm_add_epi64(acc[kAverage], MagnitudeSad(fAvg));
        acc[kPaeth] = _mm_add_epi64(acc[kPaeth], MagnitudeSad(fPae));
    }
    if (i < n && n > bpp)
        FilterBytes(cur, prev, n, bpp, i, n, scratch);
    // The bytes the vector loop did not cover: the first pixel and the tail.
    const size_t head = bpp < n ? bpp : n;
    uint64_t sums[kCount];
    // A row shorter than a pixel leaves i above n, where n - i would wrap to a huge length.
    sums[kNone] = Lanes(acc[kNone]) + MagnitudeSum(cur, head) + MagnitudeSum(cur + i, n > i ? n - i : 0);
    for (uint8_t f = kSub; f < kCount; ++f) {
        const uint8_t* t = Trial(scratch, n, f);
        sums[f] = Lanes(acc[f]) + MagnitudeSum(t, head) + MagnitudeSum(t + i, n > i ? n - i : 0);
    }
    Choose(cur, n, scratch, sums, out);
#else
    FilterRowReference(cur, prev, n, bpp, scratch, out);
#endif
}

}  // namespace sablewick::png_filter
