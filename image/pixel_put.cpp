#include "image/pixel_put.h"

#include <algorithm>
#include <cstring>

#include "image/pixel_tables.h"
#include "platform/simd_paths.h"
#include "image/utils_random.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr uint32_t kColourMask = 0x00FFFFFF;
constexpr uint32_t kAlphaMask = 0xFF000000;

inline uint32_t NormalBlend(uint32_t d, uint32_t col, uint32_t k)
{
    uint32_t b = Div255(ColB(col) * k + ColB(d) * (255 - k));
    uint32_t g = Div255(ColG(col) * k + ColG(d) * (255 - k));
    uint32_t r = Div255(ColR(col) * k + ColR(d) * (255 - k));
    return PackBGRA(b, g, r, ColA(d));
}

}  // namespace

void PutNormal(psBGRA dst, uint32_t col, uint32_t a)
{
    uint32_t k = a & 0xFF;
    if (k == 0)
        return;
    if (k == 255) {
        dst->all = (dst->all & kAlphaMask) | (col & kColourMask);
        return;
    }
    dst->all = NormalBlend(dst->all, col, k);
}

void PutNormalSSE2(psBGRA dst, uint32_t col, uint32_t a)
{
    uint32_t k = a & 0xFF;
#if defined(__SSE2__)
    // s * k + d * (255 - k) never exceeds 65025, so it fits a 16-bit lane; the high half of its
    // product with 32897, shifted by 7, is the same (x * 32897) >> 23 as the scalar put.
    const __m128i zero = _mm_setzero_si128();
    __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(dst->all)), zero);
    __m128i s = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(col)), zero);
    __m128i kk = _mm_set1_epi16(short(k));
    __m128i ik = _mm_set1_epi16(short(255 - k));
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(s, kk), _mm_mullo_epi16(d, ik));
    __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(sum, _mm_set1_epi16(short(kDiv255Mul))), 7);
    uint32_t out = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(q, zero)));
    dst->all = (out & kColourMask) | (dst->all & kAlphaMask);
#else
    dst->all = NormalBlend(dst->all, col, k);
#endif
}

void PutNormalA(psBGRA dst, uint32_t col, uint32_t a)
{
    // The coverage is a byte like every other put's: a wider value would make the weights below
    // overflow their 16-bit lanes and blend garbage.
    uint32_t t = (a & 0xFF) * ColA(col);
    if (t < 255)
        return;
    if (t == 255 * 255) {
        dst->all = (dst->all & kAlphaMask) | (col & kColourMask);
        return;
    }
    PutNormalSSE2(dst, col, Div255(t));
}

void PutCopy(psBGRA dst, uint32_t col, uint32_t)
{
    dst->all = col;
}

void PutMul(psBGRA dst, uint32_t col, uint32_t a)
{
    uint32_t k = a & 0xFF;
    uint32_t d = dst->all;
    uint32_t b = MulTable[ColB(d)][ScrTable[k][ColB(col)]];
    uint32_t g = MulTable[ColG(d)][ScrTable[k][ColG(col)]];
    uint32_t r = MulTable[ColR(d)][ScrTable[k][ColR(col)]];
    dst->all = PackBGRA(b, g, r, ColA(d));
}

void PutAdd(psBGRA dst, uint32_t col, uint32_t a)
{
    uint32_t k = a & 0xFF;
    uint32_t d = dst->all;
    uint32_t b = std::min(255u, ColB(d) + MulTable[k][ColB(col)]);
    uint32_t g = std::min(255u, ColG(d) + MulTable[k][ColG(col)]);
    uint32_t r = std::min(255u, ColR(d) + MulTable[k][ColR(col)]);
    dst->all = PackBGRA(b, g, r, ColA(d));
}

void PutSub(psBGRA dst, uint32_t col, uint32_t a)
{
    uint32_t k = a & 0xFF;
    uint32_t d = dst->all;
    auto sub = [](uint32_t x, uint32_t y) { return x > y ? x - y : 0u; };
    uint32_t b = sub(ColB(d), MulTable[k][ColB(col)]);
    uint32_t g = sub(ColG(d), MulTable[k][ColG(col)]);
    uint32_t r = sub(ColR(d), MulTable[k][ColR(col)]);
    dst->all = PackBGRA(b, g, r, ColA(d));
}

void PixelPutBySrcAlpha(psBGRA dst, uint32_t col, uint32_t a)
{
    PutNormal(dst, col, Mul255(a & 0xFF, ColA(col)));
}

void PutMulBySrcAlpha(psBGRA dst, uint32_t col, uint32_t a)
{
    PutMul(dst, col, (a & 0xFF) * ColA(col) / 255);
}

void PutAddBySrcAlpha(psBGRA dst, uint32_t col, uint32_t a)
{
    PutAdd(dst, col, (a & 0xFF) * ColA(col) / 255);
}

void PutSubBySrcAlpha(psBGRA dst, uint32_t col, uint32_t a)
{
    PutSub(dst, col, (a & 0xFF) * ColA(col) / 255);
}

void PixelPutOver(psBGRA dst, uint32_t col, uint32_t a)
{
    uint32_t c = a & 0xFF;
    if (c == 0)
        return;
    if (c == 255) {
        dst->all = kAlphaMask | (col & kColourMask);
        return;
    }
    uint32_t alpha = dst->A;
    if (alpha == 255) {
        PutNormal(dst, col, c);
        return;
    }
    uint32_t alpha2 = alpha + c * (255 - alpha) / 255;
    dst->A = uint8_t(alpha2);
    PutNormal(dst, col, c * 255 / alpha2);
}

namespace {

#if defined(__SSE2__)
// Four pixels of PutNormal (kOver false) or PixelPutOver (kOver true). Every product below stays
// within 16 bits (at most 255 x 255), and (x * 32897) >> 23, read as the high half of the 16-bit
// product shifted by 7, is x / 255 for all of them, so the lanes compute exactly the integer
// arithmetic of the per-pixel puts. The one division of the over put, c x 255 / alpha', is done in
// float: both operands are integers below 2^16 and 2^8, the quotient's rounding error stays below
// 1 / 255, and truncation therefore gives the integer quotient.
template <bool kOver>
inline __m128i PutFour(__m128i d, __m128i src16, uint32_t cov4)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i mul = _mm_set1_epi16(short(kDiv255Mul));
    const __m128i v255 = _mm_set1_epi16(255);
    __m128i c32 = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(cov4)), zero), zero);
    __m128i k32 = c32;
    __m128i alphaOut = _mm_and_si128(d, _mm_set1_epi32(int(kAlphaMask)));
    if (kOver) {
        const __m128i a32 = _mm_srli_epi32(d, 24);
        const __m128i none = _mm_cmpeq_epi32(c32, zero);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a32, _mm_set1_epi32(255))) == 0xFFFF) {
            // Opaque pixels: alpha' = 255 and k = c 255 / 255 = c, as below without the division.
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(a32, zero)) == 0xFFFF) {
            // Transparent pixels: alpha' = c and k = c 255 / c = 255 where covered.
            k32 = _mm_andnot_si128(none, _mm_set1_epi32(255));
            alphaOut = _mm_slli_epi32(c32, 24);
        } else {
            // alpha' = alpha + c (255 - alpha) / 255
            const __m128i t = _mm_mullo_epi16(c32, _mm_sub_epi16(v255, a32));
            const __m128i a2 = _mm_add_epi32(a32, _mm_srli_epi16(_mm_mulhi_epu16(t, mul), 7));
            // k = c 255 / alpha'; a pixel without coverage keeps alpha' = alpha and k = 0.
            const __m128 num = _mm_cvtepi32_ps(_mm_mullo_epi16(c32, v255));
            const __m128 den = _mm_cvtepi32_ps(_mm_or_si128(a2, _mm_and_si128(none, _mm_set1_epi32(1))));
            k32 = _mm_andnot_si128(none, _mm_cvttps_epi32(_mm_div_ps(num, den)));
            alphaOut = _mm_slli_epi32(a2, 24);
        }
    }
    // Weights per channel lane: k for pixels 0, 1 in lo, 2, 3 in hi.
    const __m128i k16 = _mm_packs_epi32(k32, zero);                 // k0 k1 k2 k3 (16-bit)
    const __m128i kp = _mm_unpacklo_epi16(k16, k16);                // k0 k0 k1 k1 k2 k2 k3 k3
    const __m128i kLo = _mm_unpacklo_epi32(kp, kp);                 // k0 x4, k1 x4
    const __m128i kHi = _mm_unpackhi_epi32(kp, kp);                 // k2 x4, k3 x4
    const __m128i dLo = _mm_unpacklo_epi8(d, zero);
    const __m128i dHi = _mm_unpackhi_epi8(d, zero);
    const __m128i sumLo = _mm_add_epi16(_mm_mullo_epi16(src16, kLo), _mm_mullo_epi16(dLo, _mm_sub_epi16(v255, kLo)));
    const __m128i sumHi = _mm_add_epi16(_mm_mullo_epi16(src16, kHi), _mm_mullo_epi16(dHi, _mm_sub_epi16(v255, kHi)));
    const __m128i qLo = _mm_srli_epi16(_mm_mulhi_epu16(sumLo, mul), 7);
    const __m128i qHi = _mm_srli_epi16(_mm_mulhi_epu16(sumHi, mul), 7);
    const __m128i rgb = _mm_and_si128(_mm_packus_epi16(qLo, qHi), _mm_set1_epi32(int(kColourMask)));
    return _mm_or_si128(rgb, alphaOut);
}

// Pixels first .. count - 1 one by one, through the per-pixel put the row forms equal.
template <bool kOver>
inline void PutEach(sBGRA* dst, uint32_t col, const uint8_t* cov, int first, int count)
{
    for (int i = first; i < count; ++i) {
        if (kOver)
            PixelPutOver(dst + i, col, cov[i]);
        else
            PutNormal(dst + i, col, cov[i]);
    }
}

template <bool kOver>
void PutRowSSE2(sBGRA* dst, uint32_t col, const uint8_t* cov, int count)
{
    const __m128i src1 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(col)), _mm_setzero_si128());
    const __m128i src16 = _mm_unpacklo_epi64(src1, src1);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t cov4;
        std::memcpy(&cov4, cov + i, 4);
        if (cov4 == 0) continue;
        __m128i* p = reinterpret_cast<__m128i*>(dst + i);
        _mm_storeu_si128(p, PutFour<kOver>(_mm_loadu_si128(p), src16, cov4));
    }
    if (i == count)
        return;
    // The last pixels go through the same lanes from a copy; lanes without coverage change nothing
    // and are not written back. A pixel or two, as small dabs lay them, costs less one by one.
    const int rest = count - i;
    if (rest <= 2) {
        PutEach<kOver>(dst, col, cov, i, count);
        return;
    }
    uint32_t cov4 = 0;
    std::memcpy(&cov4, cov + i, size_t(rest));
    if (cov4 == 0)
        return;
    alignas(16) sBGRA px[4] = {};
    std::memcpy(px, dst + i, size_t(rest) * sizeof(sBGRA));
    __m128i* p = reinterpret_cast<__m128i*>(px);
    _mm_store_si128(p, PutFour<kOver>(_mm_load_si128(p), src16, cov4));
    std::memcpy(dst + i, px, size_t(rest) * sizeof(sBGRA));
}

// Each channel of eight pixels mixed from d towards src16 by its pixel's weight (0..255) with the
// exact division by 255; kLo holds the 16-bit weights of pixels 0, 1 | 4, 5 (four lanes each) and
// kHi those of 2, 3 | 6, 7, as the 128-bit halves unpack.
__attribute__((target("avx2"))) inline __m256i MixEight(__m256i d, __m256i src16, __m256i kLo, __m256i kHi)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mul = _mm256_set1_epi16(short(kDiv255Mul));
    const __m256i v255 = _mm256_set1_epi16(255);
    const __m256i dLo = _mm256_unpacklo_epi8(d, zero);
    const __m256i dHi = _mm256_unpackhi_epi8(d, zero);
    const __m256i sumLo = _mm256_add_epi16(_mm256_mullo_epi16(src16, kLo), _mm256_mullo_epi16(dLo, _mm256_sub_epi16(v255, kLo)));
    const __m256i sumHi = _mm256_add_epi16(_mm256_mullo_epi16(src16, kHi), _mm256_mullo_epi16(dHi, _mm256_sub_epi16(v255, kHi)));
    const __m256i qLo = _mm256_srli_epi16(_mm256_mulhi_epu16(sumLo, mul), 7);
    const __m256i qHi = _mm256_srli_epi16(_mm256_mulhi_epu16(sumHi, mul), 7);
    return _mm256_packus_epi16(qLo, qHi);
}

// PutFour on eight pixels: the same operations in 256-bit lanes. The 128-bit halves unpack
// separately, so pixels 0, 1 | 4, 5 meet their weights in the low unpack and 2, 3 | 6, 7 in the
// high one, just as the four-pixel form pairs them.
template <bool kOver>
__attribute__((target("avx2"))) inline __m256i PutEight(__m256i d, __m256i src16, uint64_t cov8)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i mul = _mm256_set1_epi16(short(kDiv255Mul));
    const __m256i v255 = _mm256_set1_epi16(255);
    const __m256i c32 = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(int64_t(cov8)));
    __m256i k32 = c32;
    __m256i alphaOut = _mm256_and_si256(d, _mm256_set1_epi32(int(kAlphaMask)));
    if (kOver) {
        const __m256i a32 = _mm256_srli_epi32(d, 24);
        const __m256i none = _mm256_cmpeq_epi32(c32, zero);
        // Eight opaque pixels never come here: PutRowAVX2 sends them to PutEightOpaque, and the
        // masked tail loads its unused lanes as transparent.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a32, zero)) == -1) {
            k32 = _mm256_andnot_si256(none, _mm256_set1_epi32(255));
            alphaOut = _mm256_slli_epi32(c32, 24);
        } else {
            const __m256i t = _mm256_mullo_epi16(c32, _mm256_sub_epi16(v255, a32));
            const __m256i a2 = _mm256_add_epi32(a32, _mm256_srli_epi16(_mm256_mulhi_epu16(t, mul), 7));
            const __m256 num = _mm256_cvtepi32_ps(_mm256_mullo_epi16(c32, v255));
            const __m256 den = _mm256_cvtepi32_ps(_mm256_or_si256(a2, _mm256_and_si256(none, _mm256_set1_epi32(1))));
            k32 = _mm256_andnot_si256(none, _mm256_cvttps_epi32(_mm256_div_ps(num, den)));
            alphaOut = _mm256_slli_epi32(a2, 24);
        }
    }
    const __m256i k16 = _mm256_packs_epi32(k32, zero);
    const __m256i kp = _mm256_unpacklo_epi16(k16, k16);
    const __m256i mixed = MixEight(d, src16, _mm256_unpacklo_epi32(kp, kp), _mm256_unpackhi_epi32(kp, kp));
    return _mm256_or_si256(_mm256_and_si256(mixed, _mm256_set1_epi32(int(kColourMask))), alphaOut);
}

// PutEight of eight opaque pixels, the same for either put: alpha stays 255 and k = c. src16 holds
// the colour with its alpha taken as 255, so that the alpha channel mixes 255 with 255 and comes
// out 255 by itself, and no lane needs masking; each pixel's weight reaches its four channels by
// one byte shuffle of the coverage instead of a widening and three unpacks. Strokes on an opaque
// layer put nearly all their rows through this form.
__attribute__((target("avx2"))) inline __m256i PutEightOpaque(__m256i d, __m256i src16, uint64_t cov8)
{
    // Pixels 0, 1 | 4, 5 in the low unpack and 2, 3 | 6, 7 in the high one, as in PutEight.
    const __m256i c = _mm256_set1_epi64x(int64_t(cov8));
    const __m256i kLo = _mm256_shuffle_epi8(c, _mm256_setr_epi8(0, -1, 0, -1, 0, -1, 0, -1, 1, -1, 1, -1, 1, -1, 1, -1,  //
                                                                4, -1, 4, -1, 4, -1, 4, -1, 5, -1, 5, -1, 5, -1, 5, -1));
    const __m256i kHi = _mm256_shuffle_epi8(c, _mm256_setr_epi8(2, -1, 2, -1, 2, -1, 2, -1, 3, -1, 3, -1, 3, -1, 3, -1,  //
                                                                6, -1, 6, -1, 6, -1, 6, -1, 7, -1, 7, -1, 7, -1, 7, -1));
    return MixEight(d, src16, kLo, kHi);
}

template <bool kOver>
__attribute__((target("avx2"))) void PutRowAVX2(sBGRA* dst, uint32_t col, const uint8_t* cov, int count)
{
    const __m256i src16 = _mm256_broadcastq_epi64(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(col)), _mm_setzero_si128()));
    const __m256i opaqueSrc16 =
        _mm256_broadcastq_epi64(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(col | kAlphaMask)), _mm_setzero_si128()));
    const __m256i alphaMask = _mm256_set1_epi32(int(kAlphaMask));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t cov8;
        std::memcpy(&cov8, cov + i, 8);
        if (cov8 == 0) continue;
        __m256i* p = reinterpret_cast<__m256i*>(dst + i);
        const __m256i d = _mm256_loadu_si256(p);
        _mm256_storeu_si256(p, _mm256_testc_si256(d, alphaMask) ? PutEightOpaque(d, opaqueSrc16, cov8)
                                                                : PutEight<kOver>(d, src16, cov8));
    }
    if (i == count)
        return;
    const int rest = count - i;
    if (rest <= 2) {
        PutEach<kOver>(dst, col, cov, i, count);
        return;
    }
    // The last 3-7 pixels: their coverage from two overlapping reads inside the row (the bytes
    // both reads hold are equal, so or-ing them is exact), the pixels through masked moves.
    // Copies through the stack would make each reload wait for the bytes stored piecewise before.
    const uint8_t* tail = cov + i;
    uint64_t cov8;
    if (rest >= 4) {
        uint32_t lo, hi;
        std::memcpy(&lo, tail, 4);
        std::memcpy(&hi, tail + rest - 4, 4);
        cov8 = uint64_t(lo) | uint64_t(hi) << (8 * (rest - 4));
    } else {
        uint16_t lo, hi;
        std::memcpy(&lo, tail, 2);
        std::memcpy(&hi, tail + rest - 2, 2);
        cov8 = uint64_t(lo) | uint64_t(hi) << (8 * (rest - 2));
    }
    if (cov8 == 0)
        return;
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(rest), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    int* p = reinterpret_cast<int*>(dst + i);
    _mm256_maskstore_epi32(p, mask, PutEight<kOver>(_mm256_maskload_epi32(p, mask), src16, cov8));
}
#endif

}  // namespace

void PutNormalRow(sBGRA* dst, uint32_t col, const uint8_t* cov, int count)
{
#if defined(__SSE2__)
    if (count <= 2) {
        // A pixel or two of a small dab: no vector set-up.
        PutEach<false>(dst, col, cov, 0, count);
        return;
    }
    if (WideVectorsEnabled())
        PutRowAVX2<false>(dst, col, cov, count);
    else
        PutRowSSE2<false>(dst, col, cov, count);
#else
    for (int i = 0; i < count; ++i) PutNormal(dst + i, col, cov[i]);
#endif
}

void PixelPutOverRow(sBGRA* dst, uint32_t col, const uint8_t* cov, int count)
{
#if defined(__SSE2__)
    if (count <= 2) {
        PutEach<true>(dst, col, cov, 0, count);
        return;
    }
    if (WideVectorsEnabled())
        PutRowAVX2<true>(dst, col, cov, count);
    else
        PutRowSSE2<true>(dst, col, cov, count);
#else
    for (int i = 0; i < count; ++i) PixelPutOver(dst + i, col, cov[i]);
#endif
}

void MixCopy1(uint8_t* dst, uint8_t a)
{
    *dst = a;
}

void MixMax1(uint8_t* dst, uint8_t a)
{
    if (a > *dst)
        *dst = a;
}

void MixMul1(uint8_t* dst, uint8_t a)
{
    if (a == 0 || *dst == 0)
        *dst = 0;
    else
        *dst = uint8_t(Mul255(a, *dst));
}

// --- dithered put ---

namespace {

thread_local const SRandomPut* t_randomPut = nullptr;

// A 32-bit integer mixer with full avalanche: neighbouring pixels get unrelated draws.
inline uint32_t MixBits(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

inline int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

void SetupRandomPut(SRandomPut& st, fptrPixelPut4core put, uint32_t key, uint32_t rangeMin, uint32_t rangeMax,
                    uint32_t density)
{
    st.put = put;
    st.key = key;
    st.rangeMin = rangeMin;
    st.rangeMax = rangeMax;
    st.density = density;
}

void SetupRandomPut(SRandomPut& st, fptrPixelPut4core put, const SRand& rand, uint32_t density)
{
    SetupRandomPut(st, put, rand.val, uint32_t(rand.range.min), uint32_t(rand.range.max), density);
}

void BindRandomPutTarget(SRandomPut& st, const sBGRA* origin, ptrdiff_t rowStep, int32_t x0, int32_t y0)
{
    st.origin = origin;
    st.rowStep = rowStep;
    st.x0 = x0;
    st.y0 = y0;
}

uint32_t RandomPutDraw(const SRandomPut& st, int32_t x, int32_t y)
{
    uint32_t h = MixBits(st.key ^ 0x9E3779B9u);
    h = MixBits(h ^ uint32_t(x));
    h = MixBits(h + uint32_t(y) * 0x85EBCA6Bu);
    // The same mapping onto the range as the generator's own draws.
    return st.rangeMin + uint32_t((uint64_t(st.rangeMax - st.rangeMin) * h) >> 32);
}

bool RandomPutHits(const SRandomPut& st, int32_t x, int32_t y, uint32_t col)
{
    return Mul255(st.density & 0xFF, ColA(col)) > RandomPutDraw(st, x, y);
}

void PutRandomAt(const SRandomPut& st, psBGRA dst, int32_t x, int32_t y, uint32_t col, uint32_t a)
{
    if (st.put && RandomPutHits(st, x, y, col))
        st.put(dst, col, a);
}

void PutRandomRow(const SRandomPut& st, psBGRA dst, const sBGRA* src, int32_t x, int32_t y, int32_t w,
                  uint32_t alpha)
{
    if (!st.put)
        return;
    alpha &= 0xFF;
    for (int32_t i = 0; i < w; ++i) {
        uint32_t col = src[i].all;
        if (RandomPutHits(st, x + i, y, col))
            st.put(dst + i, col, Mul255(alpha, ColA(col)));
    }
}

CRandomPutScope::CRandomPutScope(const SRandomPut& st) : m_prev(t_randomPut)
{
    t_randomPut = &st;
}

CRandomPutScope::~CRandomPutScope()
{
    t_randomPut = m_prev;
}

void PutRandom(psBGRA dst, uint32_t col, uint32_t a)
{
    const SRandomPut* st = t_randomPut;
    if (!st || !st->origin || st->rowStep == 0)
        return;
    int64_t off = dst - st->origin;
    int64_t step = st->rowStep;
    int64_t span = step < 0 ? -step : step;
    int64_t row = FloorDiv(off, span);
    int64_t x = off - row * span;
    int64_t y = step < 0 ? -row : row;
    PutRandomAt(*st, dst, int32_t(x + st->x0), int32_t(y + st->y0), col, a);
}
