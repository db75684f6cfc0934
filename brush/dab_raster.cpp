#include "brush/dab_raster.h"

#include "brush/float_convert.h"
#include "platform/simd_paths.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr int kSub = 6;                  // sub-samples per pixel along each axis
constexpr int kFullSamples = kSub * kSub;
constexpr float kSubStep = 1.0f / 6.0f;  // chords end at most one sub-sample short of the box edge

// Sub-sample k of a pixel sits at k/6 + 1/12 inside it.
constexpr float kSubOffset[kSub] = {
    1.0f / 12.0f,
    1.0f / 12.0f + 1.0f / 6.0f,
    1.0f / 12.0f + 2.0f / 6.0f,
    1.0f / 12.0f + 3.0f / 6.0f,
    1.0f / 12.0f + 4.0f / 6.0f,
    1.0f / 12.0f + 5.0f / 6.0f,
};

// The same offsets padded to two groups of four.
alignas(16) constexpr float kSubOffset8[8] = {kSubOffset[0], kSubOffset[1], kSubOffset[2], kSubOffset[3],
                                              kSubOffset[4], kSubOffset[5], 0.0f, 0.0f};

int RoundInt(float v) { return RoundHalfEven(v); }

// Floor and Ceil of a box edge, limited to a little outside the target so that hostile sizes cannot
// overflow the integer conversion; the box is clipped to the target right after.
[[maybe_unused]] int FloorClamped(float v, int extent) {
    v = std::clamp(v, -2.0f, static_cast<float>(extent) + 2.0f);
    return FloorInt(v);
}
[[maybe_unused]] int CeilClamped(float v, int extent) {
    v = std::clamp(v, -2.0f, static_cast<float>(extent) + 2.0f);
    return CeilInt(v);
}

// FloorClamped of a0 (extent ea) and a1 (extent eb), CeilClamped of b0 (ea) and b1 (eb), at once.
inline void BoxClamped(float a0, float a1, float b0, float b1, int ea, int eb, int out[4]) {
#if defined(__SSE2__)
    __m128 v = _mm_setr_ps(a0, a1, b0, b1);
    const float fa = static_cast<float>(ea) + 2.0f, fb = static_cast<float>(eb) + 2.0f;
    // The operand order makes max and min pick as std::clamp does for the finite values given.
    FloorCeilInt4(_mm_min_ps(_mm_setr_ps(fa, fb, fa, fb), _mm_max_ps(_mm_set1_ps(-2.0f), v)), out);
#else
    out[0] = FloorClamped(a0, ea);
    out[1] = FloorClamped(a1, eb);
    out[2] = CeilClamped(b0, ea);
    out[3] = CeilClamped(b1, eb);
#endif
}

inline __attribute__((always_inline)) bool ValidInput(const SDabInput& in) {
    if (in.map == nullptr || in.targetW <= 0 || in.targetH <= 0) return false;
#if defined(__SSE2__)
    // v - v is 0 for every finite v and NaN for infinities and NaN: six tests in two.
    const __m128 a = _mm_setr_ps(in.x, in.y, in.p, in.rx), b = _mm_setr_ps(in.ry, in.s, 0.0f, 0.0f);
    const __m128 zero = _mm_setzero_ps();
    if ((_mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(a, a), zero)) & _mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(b, b), zero))) != 15)
        return false;
#else
    if (!std::isfinite(in.x) || !std::isfinite(in.y) || !std::isfinite(in.p)) return false;
    if (!std::isfinite(in.rx) || !std::isfinite(in.ry) || !std::isfinite(in.s)) return false;
#endif
    return in.rx * in.rx != 0.0f && in.ry * in.ry != 0.0f;
}

// Round(alpha x p): the coverage that the pipeline receives for a pixel of strength alpha.
inline uint8_t CoverageOf(int a, float p) {
    return static_cast<uint8_t>(RoundInt(std::clamp(static_cast<float>(a) * p, 0.0f, 255.0f)));
}

// The same for every alpha, for dabs that put many pixels.
struct CoverageLut {
    uint8_t v[256];
    CoverageLut() = default;
    // plain: one CoverageOf per entry, as the reference rasterisers build it.
    explicit CoverageLut(float p, bool plain = false) {
        if (plain) {
            for (int a = 0; a < 256; ++a) v[a] = CoverageOf(a, p);
            return;
        }
#if defined(__SSE2__)
        // CoverageOf four alphas at a time: a x p is never negative, so the clamp is max then min.
        for (int a = 0; a < 256; a += 4) {
            __m128 x = _mm_mul_ps(_mm_cvtepi32_ps(_mm_setr_epi32(a, a + 1, a + 2, a + 3)), _mm_set1_ps(p));
            x = _mm_min_ps(_mm_max_ps(x, _mm_setzero_ps()), _mm_set1_ps(255.0f));
            const __m128i i = _mm_cvtps_epi32(x);
            const __m128i b = _mm_packus_epi16(_mm_packs_epi32(i, i), _mm_setzero_si128());
            const uint32_t four = static_cast<uint32_t>(_mm_cvtsi128_si32(b));
            std::memcpy(v + a, &four, 4);
        }
#else
        for (int a = 0; a < 256; ++a) v[a] = CoverageOf(a, p);
#endif
    }
};

// Strokes lay dab after dab at one strength; the table is remade only when it changes.
const CoverageLut& LutFor(float p) {
    thread_local uint32_t lastBits = 0xFFFFFFFFu;  // a NaN: never a valid strength
    thread_local CoverageLut lut(0.0f);
    uint32_t bits;
    std::memcpy(&bits, &p, sizeof bits);
    if (bits != lastBits) {
        lut = CoverageLut(p);
        lastBits = bits;
    }
    return lut;
}

#if defined(__x86_64__)
// Byte permutes of 512-bit vectors look a byte up in a table of 128 at once, 64 lanes wide: an
// unsheared dab's interior line, whose along-line distance indices are the dab's own, then reads
// its strength row and the strength table a few vector registers at a time instead of three
// dependent loads a pixel (EWidePath::bytePermutes).
// dst[q] = lut[alphaRow[index[q]]] for q < count, index[q] given as its low seven bits (low[q])
// and its 128-entry part of the row (part[q], 0..4; part 4 is entry 512 alone). low and part may
// be read 64 bytes past count; dst is written only below count.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void InteriorByPermutes(uint8_t* dst, const uint8_t* low, const uint8_t* part,
                                                                                 int count, const uint8_t* alphaRow,
                                                                                 const uint8_t* lut) {
    const __m512i row0 = _mm512_loadu_si512(alphaRow), row1 = _mm512_loadu_si512(alphaRow + 64);
    const __m512i row2 = _mm512_loadu_si512(alphaRow + 128), row3 = _mm512_loadu_si512(alphaRow + 192);
    const __m512i row4 = _mm512_loadu_si512(alphaRow + 256), row5 = _mm512_loadu_si512(alphaRow + 320);
    const __m512i row6 = _mm512_loadu_si512(alphaRow + 384), row7 = _mm512_loadu_si512(alphaRow + 448);
    const __m512i last = _mm512_set1_epi8(static_cast<char>(alphaRow[512]));
    const __m512i lut0 = _mm512_loadu_si512(lut), lut1 = _mm512_loadu_si512(lut + 64);
    const __m512i lut2 = _mm512_loadu_si512(lut + 128), lut3 = _mm512_loadu_si512(lut + 192);
    for (int q = 0; q < count; q += 64) {
        const __m512i idx = _mm512_loadu_si512(low + q);
        const __m512i which = _mm512_loadu_si512(part + q);
        __m512i a = _mm512_maskz_permutex2var_epi8(_mm512_cmpeq_epi8_mask(which, _mm512_set1_epi8(0)), row0, idx, row1);
        a = _mm512_or_si512(a, _mm512_maskz_permutex2var_epi8(_mm512_cmpeq_epi8_mask(which, _mm512_set1_epi8(1)), row2, idx, row3));
        a = _mm512_or_si512(a, _mm512_maskz_permutex2var_epi8(_mm512_cmpeq_epi8_mask(which, _mm512_set1_epi8(2)), row4, idx, row5));
        a = _mm512_or_si512(a, _mm512_maskz_permutex2var_epi8(_mm512_cmpeq_epi8_mask(which, _mm512_set1_epi8(3)), row6, idx, row7));
        a = _mm512_mask_mov_epi8(a, _mm512_cmpeq_epi8_mask(which, _mm512_set1_epi8(4)), last);
        // The strength table by the top bit of the strength, its two halves by the other seven.
        const __m512i v = _mm512_mask_blend_epi8(_mm512_movepi8_mask(a), _mm512_permutex2var_epi8(lut0, a, lut1),
                                                 _mm512_permutex2var_epi8(lut2, a, lut3));
        const int n = std::min(64, count - q);
        _mm512_mask_storeu_epi8(dst + q, n == 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1, v);
    }
}
#endif

// Strength of a partly covered pixel from its sub-sample count and falloff strength.
inline uint8_t RimAlpha(int a, int n, bool antiOff) {
    if (antiOff) return 255;
    int alpha = (a * n + kFullSamples - 1) / kFullSamples;
    return static_cast<uint8_t>(std::max(1, alpha));
}

inline int TableIndex(float offset, float radius) {
    float q = offset * kDistanceTableScale;
    q = q / radius;
    if (!(q > 0.0f)) return 0;
    if (q > kDistanceTableScale) return kDistanceTableSide - 1;
    return RoundInt(q);
}

#if defined(__SSE2__)
// TableIndex of four offsets.
inline __m128i TableIndex4(__m128 offset, float radius) {
    const __m128 q = _mm_div_ps(_mm_mul_ps(offset, _mm_set1_ps(kDistanceTableScale)), _mm_set1_ps(radius));
    __m128i i = _mm_and_si128(_mm_cvtps_epi32(q), _mm_castps_si128(_mm_cmpgt_ps(q, _mm_setzero_ps())));
    const __m128i big = _mm_castps_si128(_mm_cmpgt_ps(q, _mm_set1_ps(kDistanceTableScale)));
    return _mm_or_si128(_mm_and_si128(big, _mm_set1_epi32(kDistanceTableSide - 1)), _mm_andnot_si128(big, i));
}
#endif

#if defined(__SSE2__)
// Distance index along a line of the pixels c .. c + 3, centred on fa and shifted by h: the
// reference's TableIndex(|((c + 0.5) - fa) + h|, ra) lane by lane.
inline void InteriorIndex4(int c, float fa, float h, float ra, int32_t out[4]) {
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 centre = _mm_add_ps(_mm_add_ps(_mm_set1_ps(static_cast<float>(c)), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f)),
                                     _mm_set1_ps(0.5f));
    const __m128 ad = _mm_and_ps(absMask, _mm_add_ps(_mm_sub_ps(centre, _mm_set1_ps(fa)), _mm_set1_ps(h)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), TableIndex4(ad, ra));
}
#endif

inline float DistanceAt(const float* table, int i, int j) { return table[i * kDistanceTableSide + j]; }

inline float FalloffRatio(float distance) { return std::min(distance, 1.0f); }
inline uint8_t FalloffAt(const CGradeMapObj5& map, float distance) { return map.getAlpha(FalloffRatio(distance)); }

void ResetOut(SDabCoverage& out, int x0, int y0, int w, int h, bool clear) {
    out.x0 = x0;
    out.y0 = y0;
    out.w = w;
    out.h = h;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (out.cov.size() < n) out.cov.resize(n);
    if (clear) {
        // Small dabs clear a few bytes, cheaper in place than through the library.
        if (n <= 16)
            for (size_t i = 0; i < n; ++i) out.cov[i] = 0;
        else
            std::memset(out.cov.data(), 0, n);
    }
    // Dab after dab needs a few rows: the spans are refilled in place, and the buffers only grow.
    const size_t rows = static_cast<size_t>(h);
    if (out.lo.size() < rows) {
        out.lo.resize(rows);
        out.hi.resize(rows);
    }
    std::fill_n(out.lo.data(), rows, w);
    std::fill_n(out.hi.data(), rows, 0);
}

void ClearOut(SDabCoverage& out) {
    out.w = 0;
    out.h = 0;
}

// One line of a dab as the rim sampling sees it: the six sub-lines' chords (left > right where a
// sub-line meets nothing), their offsets from the centre line, the range of sub-lines that meet
// the box, the line's centre along it and the two radii.
struct SRimLine {
    const float* left;
    const float* right;
    const float* sl;
    int kMin;
    int kMax;
    float ca;
    float ra;
    float rl;
    const CGradeMapObj5* map;
};

#if defined(__SSE2__)
// The falloff table index of the distance that the indices (i, j) stand for, lane by lane as
// map.getAlpha(min(DistanceTable()[i][j], 1)) finds it: i^2 + j^2 is exact in float, its root
// is correctly rounded as in the table, and x / 512 is exactly x * 2^-9. A rim pixel then reads
// the small falloff table instead of a row of the strengths by distance that is seldom cached.
inline __m128i FalloffIndex4(__m128i i, __m128i j, float maxIndex) {
    const __m128 fi = _mm_cvtepi32_ps(i), fj = _mm_cvtepi32_ps(j);
    const __m128 root = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(fi, fi), _mm_mul_ps(fj, fj)));
    const __m128 ratio = _mm_min_ps(_mm_mul_ps(root, _mm_set1_ps(1.0f / kDistanceTableScale)), _mm_set1_ps(1.0f));
    const __m128 q = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_set1_ps(maxIndex), ratio), _mm_setzero_ps()), _mm_set1_ps(maxIndex));
    return _mm_cvtps_epi32(q);
}

__attribute__((target("avx2"))) inline __m256i FalloffIndex8(__m256i i, __m256i j, float maxIndex) {
    const __m256 fi = _mm256_cvtepi32_ps(i), fj = _mm256_cvtepi32_ps(j);
    const __m256 root = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(fi, fi), _mm256_mul_ps(fj, fj)));
    const __m256 ratio = _mm256_min_ps(_mm256_mul_ps(root, _mm256_set1_ps(1.0f / kDistanceTableScale)), _mm256_set1_ps(1.0f));
    const __m256 q = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_set1_ps(maxIndex), ratio), _mm256_setzero_ps()),
                                   _mm256_set1_ps(maxIndex));
    return _mm256_cvtps_epi32(q);
}

// Sub-sample counts and falloff table indices of the four columns c .. c + 3, with the operations
// of coverage() lane by lane; bit q of the result says whether column c + q met any sub-line.
inline int RimColumns4(const SRimLine& line, int c, int32_t n[4], int32_t f[4]) {
    const __m128 cl = _mm_add_ps(_mm_set1_ps(static_cast<float>(c)), _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f));
    const __m128 cr = _mm_add_ps(cl, _mm_set1_ps(1.0f));
    const __m128 vca = _mm_set1_ps(line.ca);
    const __m128i six = _mm_set1_epi32(kSub);
    __m128i cnt = _mm_setzero_si128();
    __m128 amin = _mm_set1_ps(INFINITY), amax = _mm_set1_ps(-INFINITY);
    __m128 lmin = amin, lmax = amax;
    for (int k = line.kMin; k <= line.kMax; ++k) {
        const __m128 lk = _mm_set1_ps(line.left[k]), rk = _mm_set1_ps(line.right[k]);
        const __m128 meet = _mm_and_ps(_mm_cmple_ps(lk, cr), _mm_cmpge_ps(rk, cl));
        if (_mm_movemask_ps(meet) == 0) continue;
        // The operand order makes max and min pick as std::max and std::min do.
        const __m128 a = _mm_max_ps(cl, lk);
        const __m128 b = _mm_min_ps(cr, rk);
        const __m128 t = _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(6.0f));
        __m128i ti = _mm_cvttps_epi32(t);  // truncation, raised to the ceiling below
        ti = _mm_sub_epi32(ti, _mm_castps_si128(_mm_cmplt_ps(_mm_cvtepi32_ps(ti), t)));
        const __m128i over = _mm_cmpgt_epi32(ti, six);
        ti = _mm_or_si128(_mm_and_si128(over, six), _mm_andnot_si128(over, ti));
        const __m128i m = _mm_castps_si128(meet);
        cnt = _mm_add_epi32(cnt, _mm_and_si128(m, ti));
        const __m128 da = _mm_sub_ps(a, vca), db = _mm_sub_ps(b, vca);
        const __m128 nmin = _mm_min_ps(_mm_min_ps(db, da), amin);
        const __m128 nmax = _mm_max_ps(_mm_max_ps(db, da), amax);
        amin = _mm_or_ps(_mm_and_ps(meet, nmin), _mm_andnot_ps(meet, amin));
        amax = _mm_or_ps(_mm_and_ps(meet, nmax), _mm_andnot_ps(meet, amax));
        const __m128 sk = _mm_set1_ps(line.sl[k]);
        lmin = _mm_or_ps(_mm_and_ps(meet, _mm_min_ps(sk, lmin)), _mm_andnot_ps(meet, lmin));
        lmax = _mm_or_ps(_mm_and_ps(meet, _mm_max_ps(sk, lmax)), _mm_andnot_ps(meet, lmax));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(n), cnt);
    const int hit = _mm_movemask_ps(_mm_cmple_ps(amin, amax));
    if (hit == 0) return 0;
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 half = _mm_set1_ps(0.5f);  // x * 0.5 is exactly x / 2
    const __m128i i = TableIndex4(_mm_mul_ps(_mm_and_ps(absMask, _mm_add_ps(amin, amax)), half), line.ra);
    const __m128i j = TableIndex4(_mm_mul_ps(_mm_and_ps(absMask, _mm_add_ps(lmin, lmax)), half), line.rl);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(f), FalloffIndex4(i, j, static_cast<float>(line.map->MaxIndex())));
    return hit;
}

// TableIndex4 in eight lanes.
__attribute__((target("avx2"))) inline __m256i TableIndex8(__m256 offset, float radius) {
    const __m256 q = _mm256_div_ps(_mm256_mul_ps(offset, _mm256_set1_ps(kDistanceTableScale)), _mm256_set1_ps(radius));
    const __m256i i = _mm256_and_si256(_mm256_cvtps_epi32(q), _mm256_castps_si256(_mm256_cmp_ps(q, _mm256_setzero_ps(), _CMP_GT_OQ)));
    const __m256i big = _mm256_castps_si256(_mm256_cmp_ps(q, _mm256_set1_ps(kDistanceTableScale), _CMP_GT_OQ));
    return _mm256_or_si256(_mm256_and_si256(big, _mm256_set1_epi32(kDistanceTableSide - 1)), _mm256_andnot_si256(big, i));
}

#endif

// Sub-sample counts and falloff table indices of the columns c0 .. c0 + 3 (lanes 0-3) and
// c1 .. c1 + 3 (lanes 4-7); bit q of the result says whether lane q met any sub-line (its index
// is meaningful only then).
int RimColumns(const SRimLine& line, int c0, int c1, int32_t n[8], int32_t f[8]) {
#if defined(__SSE2__)
    return RimColumns4(line, c0, n, f) | (RimColumns4(line, c1, n + 4, f + 4) << 4);
#else
    int hit = 0;
    for (int lane = 0; lane < 8; ++lane) {
        const int c = (lane < 4 ? c0 : c1) + (lane & 3);
        int count = 0;
        float amin = INFINITY, amax = -INFINITY, lmin = INFINITY, lmax = -INFINITY;
        const float cl = static_cast<float>(c);
        const float cr = cl + 1.0f;
        for (int k = line.kMin; k <= line.kMax; ++k) {
            if (!(line.left[k] <= cr && line.right[k] >= cl)) continue;
            const float a = std::max(line.left[k], cl);
            const float b = std::min(line.right[k], cr);
            count += std::min(kSub, static_cast<int>(std::ceil((b - a) * 6.0f)));
            amin = std::min(amin, std::min(a - line.ca, b - line.ca));
            amax = std::max(amax, std::max(a - line.ca, b - line.ca));
            lmin = std::min(lmin, line.sl[k]);
            lmax = std::max(lmax, line.sl[k]);
        }
        n[lane] = count;
        if (amin > amax) continue;
        hit |= 1 << lane;
        const int i = TableIndex(std::fabs(amin + amax) / 2.0f, line.ra);
        const int j = TableIndex(std::fabs(lmin + lmax) / 2.0f, line.rl);
        f[lane] = line.map->indexOf(FalloffRatio(DistanceAt(DistanceTable(), i, j)));
    }
    return hit;
#endif
}

#if defined(__SSE2__)
// The six sub-line chords of one line: their offsets from the centre line, their ends (left >
// right where a sub-line meets nothing), which of them meet the box, and the pixels their ends
// lie in, lowest and highest.
struct SChords {
    alignas(32) float sl[8];
    alignas(32) float lk[8];
    alignas(32) float rk[8];
    int ok;  // bit k: sub-line k meets the box
    int cmin, cmax;
};

struct SChordInput {
    int l0, l1;
    float fl, fa, rl, rl2, ra, s, boxLeft, boxRight, aLast, lineCap;
};

// The lowest and highest pixel of the ends of the sub-lines in ok.
inline void ChordPixels(SChords& ch, const int32_t floors[2][8]) {
    ch.cmin = INT32_MAX;
    ch.cmax = INT32_MIN;
    for (int k = 0; k < kSub; ++k) {
        ch.cmin = std::min(ch.cmin, floors[0][k]);
        ch.cmax = std::max(ch.cmax, floors[1][k]);
    }
}

// The chords of lines l0 .. l1 - 1, four sub-lines at a time, with the scalar loop's operations
// lane by lane.
void ChordLines4(const SChordInput& in, SChords* out) {
    for (int l = in.l0; l < in.l1; ++l) {
        SChords& ch = out[l - in.l0];
        const float h = in.s * (in.fl - static_cast<float>(l));
        int ok = 0;
        alignas(16) int32_t floors[2][8];
        for (int b = 0; b < 8; b += 4) {
            const __m128 y = _mm_add_ps(_mm_set1_ps(static_cast<float>(l)), _mm_load_ps(kSubOffset8 + b));
            const __m128 d = _mm_sub_ps(y, _mm_set1_ps(in.fl));
            const __m128 d2 = _mm_mul_ps(d, d);
            const __m128 inside = _mm_cmplt_ps(d2, _mm_set1_ps(in.rl2));
            __m128 half = _mm_mul_ps(_mm_sqrt_ps(_mm_sub_ps(_mm_set1_ps(in.rl2), d2)), _mm_set1_ps(in.ra));
            half = _mm_div_ps(half, _mm_set1_ps(in.rl));
            const __m128 lk = _mm_max_ps(_mm_sub_ps(_mm_sub_ps(_mm_set1_ps(in.fa), half), _mm_set1_ps(h)), _mm_set1_ps(in.boxLeft));
            const __m128 rk = _mm_min_ps(_mm_sub_ps(_mm_add_ps(_mm_set1_ps(in.fa), half), _mm_set1_ps(h)), _mm_set1_ps(in.boxRight));
            const __m128 meets = _mm_and_ps(_mm_cmple_ps(lk, _mm_set1_ps(in.aLast)), _mm_cmpge_ps(rk, _mm_setzero_ps()));
            const __m128 use = _mm_and_ps(inside, meets);
            ok |= _mm_movemask_ps(use) << b;
            _mm_store_ps(ch.sl + b, d);
            _mm_store_ps(ch.lk + b, _mm_or_ps(_mm_and_ps(use, lk), _mm_andnot_ps(use, _mm_set1_ps(1.0f))));
            _mm_store_ps(ch.rk + b, _mm_and_ps(use, rk));
            // FloorInt of both ends lane by lane, lanes of no use out of the minimum and maximum.
            const __m128i tl = _mm_cvttps_epi32(lk), tr = _mm_cvttps_epi32(rk);
            const __m128i fl4 = _mm_add_epi32(tl, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(tl), lk)));
            const __m128i fr4 = _mm_add_epi32(tr, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(tr), rk)));
            const __m128i u = _mm_castps_si128(use);
            _mm_store_si128(reinterpret_cast<__m128i*>(floors[0] + b),
                            _mm_or_si128(_mm_and_si128(u, fl4), _mm_andnot_si128(u, _mm_set1_epi32(INT32_MAX))));
            _mm_store_si128(reinterpret_cast<__m128i*>(floors[1] + b),
                            _mm_or_si128(_mm_and_si128(u, fr4), _mm_andnot_si128(u, _mm_set1_epi32(INT32_MIN))));
        }
        ch.ok = ok & ((1 << kSub) - 1);
        ChordPixels(ch, floors);
    }
}

// The chords of eight lines, a line to a lane, kept sub-line by sub-line: a rim pixel of any of the
// lines then finds its line's values by its lane's line, so that the rim pixels of several lines
// fill the lanes of one pass (a line has three or four of them, the pass eight lanes).
struct SChordGroup8 {
    alignas(32) float lk[kSub][8];  // ends as in SChords, with sub-lines outside a line's first and
    alignas(32) float rk[kSub][8];  // last that meet the box set to meet no column at all
    alignas(32) float sl[kSub][8];
    alignas(32) float ca[8];        // the line's centre along it
    alignas(32) int32_t ok[8];
    alignas(32) int32_t cmin[8];
    alignas(32) int32_t cmax[8];
    // The line's fully covered columns, full0 .. full1 (none when full0 > full1).
    alignas(32) int32_t full0[8];
    alignas(32) int32_t full1[8];
    alignas(32) int32_t j[8];  // the line's distance index across lines
};

// Whether the sub-line from lk to rk counts six samples in column c, lane by lane: the part of the
// column it covers, times six, rounds up to six.
__attribute__((target("avx2"))) inline __m256 FullAt8(__m256 c, __m256 lk, __m256 rk) {
    const __m256 a = _mm256_max_ps(c, lk);
    const __m256 b = _mm256_min_ps(_mm256_add_ps(c, _mm256_set1_ps(1.0f)), rk);
    return _mm256_cmp_ps(_mm256_mul_ps(_mm256_sub_ps(b, a), _mm256_set1_ps(6.0f)), _mm256_set1_ps(5.0f), _CMP_GT_OQ);
}

// The chords of lines first .. first + 7 with the operations of ChordLines4 lane by lane, and which
// of their columns are fully covered. A column is, when each of the six sub-lines covers more than
// five sixths of it. For one sub-line those columns run without a gap: the part covered grows up to
// the column that holds the left end or the next, stays whole, then shrinks from the column that
// holds the right end or the one before. So a line's fully covered columns run from the largest of
// its sub-lines' first to the smallest of their last. A sub-line's first is the left end's column
// when that is full, else the next; its last the right end's column when full, else the one
// before. Neither fallback needs testing: when both are taken and the sub-line has a full column,
// they are full, and when it has none, they cross (first > last) and leave the line none.
__attribute__((target("avx2"))) void ChordGroup8(const SChordInput& in, int first, SChordGroup8& g) {
    const __m256 line = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(first)), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256 fl = _mm256_set1_ps(in.fl), fa = _mm256_set1_ps(in.fa);
    const __m256 h = _mm256_mul_ps(_mm256_set1_ps(in.s), _mm256_sub_ps(fl, line));
    _mm256_store_ps(g.ca, _mm256_sub_ps(fa, h));
    // Worked out here, eight at once, a line's index does not hold up its interior.
    const __m256 ld = _mm256_min_ps(_mm256_and_ps(_mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)),
                                                  _mm256_sub_ps(_mm256_add_ps(line, _mm256_set1_ps(0.5f)), fl)),
                                    _mm256_set1_ps(in.lineCap));
    _mm256_store_si256(reinterpret_cast<__m256i*>(g.j), TableIndex8(ld, in.rl));
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 unbounded = _mm256_set1_ps(0x1p30f);  // beyond any column, either way
    __m256i ok = _mm256_setzero_si256();
    __m256i cmin = _mm256_set1_epi32(INT32_MAX), cmax = _mm256_set1_epi32(INT32_MIN);
    __m256 full0 = _mm256_sub_ps(_mm256_setzero_ps(), unbounded), full1 = unbounded;
    for (int k = 0; k < kSub; ++k) {
        const __m256 d = _mm256_sub_ps(_mm256_add_ps(line, _mm256_set1_ps(kSubOffset[k])), fl);
        const __m256 d2 = _mm256_mul_ps(d, d);
        const __m256 inside = _mm256_cmp_ps(d2, _mm256_set1_ps(in.rl2), _CMP_LT_OS);
        __m256 half = _mm256_mul_ps(_mm256_sqrt_ps(_mm256_sub_ps(_mm256_set1_ps(in.rl2), d2)), _mm256_set1_ps(in.ra));
        half = _mm256_div_ps(half, _mm256_set1_ps(in.rl));
        const __m256 lk = _mm256_max_ps(_mm256_sub_ps(_mm256_sub_ps(fa, half), h), _mm256_set1_ps(in.boxLeft));
        const __m256 rk = _mm256_min_ps(_mm256_sub_ps(_mm256_add_ps(fa, half), h), _mm256_set1_ps(in.boxRight));
        const __m256 meets = _mm256_and_ps(_mm256_cmp_ps(lk, _mm256_set1_ps(in.aLast), _CMP_LE_OS),
                                           _mm256_cmp_ps(rk, _mm256_setzero_ps(), _CMP_GE_OS));
        const __m256 use = _mm256_and_ps(inside, meets);
        const __m256i u = _mm256_castps_si256(use);
        ok = _mm256_or_si256(ok, _mm256_and_si256(u, _mm256_set1_epi32(1 << k)));
        _mm256_store_ps(g.sl[k], d);
        _mm256_store_ps(g.lk[k], _mm256_blendv_ps(one, lk, use));
        _mm256_store_ps(g.rk[k], _mm256_and_ps(use, rk));
        // A used sub-line's ends lie inside the target, where rounding down in floats is exact.
        const __m256 lo = _mm256_floor_ps(lk), hi = _mm256_floor_ps(rk);
        cmin = _mm256_min_epi32(cmin, _mm256_blendv_epi8(_mm256_set1_epi32(INT32_MAX), _mm256_cvtps_epi32(lo), u));
        cmax = _mm256_max_epi32(cmax, _mm256_blendv_epi8(_mm256_set1_epi32(INT32_MIN), _mm256_cvtps_epi32(hi), u));
        const __m256 firstFull = _mm256_blendv_ps(_mm256_add_ps(lo, one), lo, FullAt8(lo, lk, rk));
        const __m256 last = _mm256_sub_ps(_mm256_ceil_ps(rk), one);
        const __m256 lastFull = _mm256_blendv_ps(_mm256_sub_ps(last, one), last, FullAt8(last, lk, rk));
        full0 = _mm256_max_ps(full0, firstFull);
        full1 = _mm256_min_ps(full1, lastFull);
    }
    // Only a line all of whose six sub-lines are used has fully covered columns.
    const __m256i all = _mm256_cmpeq_epi32(ok, _mm256_set1_epi32((1 << kSub) - 1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(g.full0), _mm256_blendv_epi8(_mm256_set1_epi32(1), _mm256_cvtps_epi32(full0), all));
    _mm256_store_si256(reinterpret_cast<__m256i*>(g.full1), _mm256_and_si256(all, _mm256_cvtps_epi32(full1)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(g.ok), ok);
    _mm256_store_si256(reinterpret_cast<__m256i*>(g.cmin), cmin);
    _mm256_store_si256(reinterpret_cast<__m256i*>(g.cmax), cmax);
    // The count of a line's pixels takes its sub-lines from the first used to the last, unused ones
    // between included; those outside are made to meet nothing, so every lane can take all six.
    const __m256 far = _mm256_set1_ps(INFINITY);
    for (int k = 0; k < kSub; ++k) {
        const __m256i below = _mm256_and_si256(ok, _mm256_set1_epi32((2 << k) - 1));
        const __m256i above = _mm256_srli_epi32(ok, k);
        const __m256 outside = _mm256_castsi256_ps(_mm256_or_si256(_mm256_cmpeq_epi32(below, _mm256_setzero_si256()),
                                                                   _mm256_cmpeq_epi32(above, _mm256_setzero_si256())));
        _mm256_store_ps(g.lk[k], _mm256_blendv_ps(_mm256_load_ps(g.lk[k]), far, outside));
        _mm256_store_ps(g.rk[k], _mm256_blendv_ps(_mm256_load_ps(g.rk[k]), _mm256_sub_ps(_mm256_setzero_ps(), far), outside));
    }
}

// Sub-sample counts and falloff table indices of eight rim pixels of a group, lane q the pixel of
// line lines[q] of the group in column columns[q], with the operations of coverage() lane by lane;
// bit q of the result says whether lane q met any sub-line.
__attribute__((target("avx2"))) int RimLanes8(const SChordGroup8& g, const int32_t lines[8], const int32_t columns[8], float ra, float rl,
                                              float maxIndex, int32_t n[8], int32_t f[8]) {
    const __m256i which = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lines));
    const __m256 cl = _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns)));
    const __m256 cr = _mm256_add_ps(cl, _mm256_set1_ps(1.0f));
    const __m256 vca = _mm256_permutevar8x32_ps(_mm256_load_ps(g.ca), which);
    const __m256i six = _mm256_set1_epi32(kSub);
    __m256i cnt = _mm256_setzero_si256();
    __m256 amin = _mm256_set1_ps(INFINITY), amax = _mm256_set1_ps(-INFINITY);
    __m256 lmin = amin, lmax = amax;
    for (int k = 0; k < kSub; ++k) {
        const __m256 lk = _mm256_permutevar8x32_ps(_mm256_load_ps(g.lk[k]), which);
        const __m256 rk = _mm256_permutevar8x32_ps(_mm256_load_ps(g.rk[k]), which);
        // Lanes the sub-line misses keep their sums through the masks; testing for a miss first
        // costs more in failed branches than it saves.
        const __m256 meet = _mm256_and_ps(_mm256_cmp_ps(lk, cr, _CMP_LE_OS), _mm256_cmp_ps(rk, cl, _CMP_GE_OS));
        const __m256 a = _mm256_max_ps(cl, lk);
        const __m256 b = _mm256_min_ps(cr, rk);
        const __m256 t = _mm256_mul_ps(_mm256_sub_ps(b, a), _mm256_set1_ps(6.0f));
        // The wide vectors round up in one step; a met lane's t lies in 0 .. 6, where that is
        // the truncation raised to the ceiling of the four-lane form.
        const __m256i ti = _mm256_min_epi32(_mm256_cvtps_epi32(_mm256_ceil_ps(t)), six);
        const __m256i m = _mm256_castps_si256(meet);
        cnt = _mm256_add_epi32(cnt, _mm256_and_si256(m, ti));
        const __m256 da = _mm256_sub_ps(a, vca), db = _mm256_sub_ps(b, vca);
        const __m256 nmin = _mm256_min_ps(_mm256_min_ps(db, da), amin);
        const __m256 nmax = _mm256_max_ps(_mm256_max_ps(db, da), amax);
        amin = _mm256_blendv_ps(amin, nmin, meet);
        amax = _mm256_blendv_ps(amax, nmax, meet);
        const __m256 sk = _mm256_permutevar8x32_ps(_mm256_load_ps(g.sl[k]), which);
        lmin = _mm256_blendv_ps(lmin, _mm256_min_ps(sk, lmin), meet);
        lmax = _mm256_blendv_ps(lmax, _mm256_max_ps(sk, lmax), meet);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(n), cnt);
    const int hit = _mm256_movemask_ps(_mm256_cmp_ps(amin, amax, _CMP_LE_OS));
    if (hit == 0) return 0;
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i i = TableIndex8(_mm256_mul_ps(_mm256_and_ps(absMask, _mm256_add_ps(amin, amax)), half), ra);
    const __m256i j = TableIndex8(_mm256_mul_ps(_mm256_and_ps(absMask, _mm256_add_ps(lmin, lmax)), half), rl);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(f), FalloffIndex8(i, j, maxIndex));
    return hit;
}

#endif

// The row dab in a frame where "along" runs inside a line and "line" across lines: the row form has
// along = x, the column form along = y. kReference selects the plain per-pixel version.
template <bool kColumns, bool kReference>
bool ScanLines(const SDabInput& in, SDabCoverage& out) {
    ClearOut(out);
    if (!ValidInput(in) || !(in.p > 0.0f)) return false;
    const float fa = (kColumns ? in.y : in.x) + 0.5f;
    const float fl = (kColumns ? in.x : in.y) + 0.5f;
    const float ra = kColumns ? in.ry : in.rx;
    const float rl = kColumns ? in.rx : in.ry;
    const float s = in.s;
    const int extentA = kColumns ? in.targetH : in.targetW;
    const int extentL = kColumns ? in.targetW : in.targetH;

    const float spread = std::fabs(s * rl);
    int box[4];
    BoxClamped(fa - ra - spread, fl - rl, fa + ra + spread, fl + rl, extentA, extentL, box);
    int a0 = box[0];
    int a1 = box[2];
    int l0 = box[1];
    int l1 = box[3];
    a0 = std::max(a0, 0);
    l0 = std::max(l0, 0);
    a1 = std::min(a1, extentA);
    l1 = std::min(l1, extentL);
    if (!kColumns) {
        // A line's coverage depends on that line alone.
        l0 = std::max(l0, in.rowLo);
        l1 = std::min(l1, in.rowHi);
    }
    if (a0 >= a1 || l0 >= l1) return false;

    if (kColumns)
        ResetOut(out, l0, a0, l1 - l0, a1 - a0, true);
    else
        ResetOut(out, a0, l0, a1 - a0, l1 - l0, false);

    const CGradeMapObj5& map = *in.map;
    const float* table = DistanceTable();
    CoverageLut plainLut;
    if (kReference) plainLut = CoverageLut(in.p, true);
    const CoverageLut& lut = kReference ? plainLut : LutFor(in.p);
    const uint8_t full255 = lut.v[255];
    const bool antiOff = in.antiOff;
    const float rl2 = rl * rl;
    const float aLast = static_cast<float>(extentA - 1) - kSubStep;
    const float boxRight = static_cast<float>(a1) - kSubStep;
    const float boxLeft = static_cast<float>(a0);
    const float lineCap = std::trunc(rl) + (rl - std::trunc(rl)) / 2.0f;
    const ptrdiff_t strideA = kColumns ? out.w : 1;
    bool any = false;

    const bool wide = WideVectorsEnabled();  // asked once a dab rather than once a line

    // Without shear every line shifts by zero, so a column's distance index along the line is the
    // same on every line: work it out once per dab.
    const bool straight = !kReference && s == 0.0f;
    thread_local std::vector<uint16_t> alongIndexStore;
    const uint16_t* alongIndex = nullptr;
    if (straight) {
        const int n = a1 - a0;
        if (alongIndexStore.size() < static_cast<size_t>(n) + 4) alongIndexStore.resize(static_cast<size_t>(n) + 4);
        uint16_t* ix = alongIndexStore.data();
#if defined(__SSE2__)
        alignas(16) int32_t idx4[4];
        for (int q = 0; q < n; q += 4) {
            InteriorIndex4(a0 + q, fa, 0.0f, ra, idx4);
            for (int k = 0; k < 4; ++k) ix[q + k] = static_cast<uint16_t>(idx4[k]);
        }
#else
        for (int q = 0; q < n; ++q)
            ix[q] = static_cast<uint16_t>(TableIndex(std::fabs((static_cast<float>(a0 + q) + 0.5f) - fa), ra));
#endif
        alongIndex = ix;
    }
    // The same indices split for InteriorByPermutes: low seven bits, then the row part.
    const bool permutes = straight && !kColumns && !antiOff && WidePathEnabled(EWidePath::bytePermutes);
    thread_local std::vector<uint8_t> alongBytesStore;
    const uint8_t* alongLow = nullptr;
    const uint8_t* alongPart = nullptr;
    if (permutes) {
        const size_t n = static_cast<size_t>(a1 - a0), padded = n + 64;
        if (alongBytesStore.size() < 2 * padded) alongBytesStore.resize(2 * padded);
        uint8_t* lowBytes = alongBytesStore.data();
        uint8_t* partBytes = lowBytes + padded;
        for (size_t q = 0; q < n; ++q) {
            lowBytes[q] = static_cast<uint8_t>(alongIndex[q] & 127);
            partBytes[q] = static_cast<uint8_t>(alongIndex[q] >> 7);
        }
        alongLow = lowBytes - a0;
        alongPart = partBytes - a0;
    }

#if defined(__SSE2__)
    // Without the wide vectors, every line's six sub-line chords are worked out before any line is
    // laid: lines apart, the square roots and divisions of one line need not wait for the last's.
    thread_local std::vector<SChords> chordStore;
    const SChordInput ci{l0, l1, fl, fa, rl, rl2, ra, s, boxLeft, boxRight, aLast, lineCap};
    if (!kReference && !wide) {
        if (chordStore.size() < static_cast<size_t>(l1 - l0)) chordStore.resize(static_cast<size_t>(l1 - l0));
        ChordLines4(ci, chordStore.data());
    }
    // With the wide vectors, lines go eight at a time, and the rim pixels of a group's lines are
    // gathered eight at a time, each lane told its line: a line's rim is known from its chords.
    SChordGroup8 group;
    struct SRimBatch {
        int count = 0;
        alignas(32) int32_t line[8];
        alignas(32) int32_t column[8];
        ptrdiff_t at[8];
    } batch;
    const float maxIndex = static_cast<float>(map.MaxIndex());
    auto layRims = [&] {
        if (batch.count == 0) return;
        // Lanes beyond the count repeat the first; their values are not stored.
        for (int q = batch.count; q < 8; ++q) {
            batch.line[q] = batch.line[0];
            batch.column[q] = batch.column[0];
        }
        alignas(32) int32_t n[8], f[8];
        const int hit = RimLanes8(group, batch.line, batch.column, ra, rl, maxIndex, n, f);
        uint8_t* cov = out.cov.data();
        for (int q = 0; q < batch.count; ++q) {
            const uint8_t a = (hit >> q & 1) ? map.at(f[q]) : 0;
            cov[batch.at[q]] = lut.v[RimAlpha(a, n[q], antiOff)];
        }
        batch.count = 0;
    };
#endif

    for (int l = l0; l < l1; ++l) {
        const float h = s * (fl - static_cast<float>(l));
        const float ca = fa - h;
        float leftStore[kSub], rightStore[kSub], slStore[kSub];
        float* left = leftStore;
        float* right = rightStore;
        float* sl = slStore;
        int kMin = kSub, kMax = -1;
        int cmin = INT32_MAX, cmax = INT32_MIN;
#if defined(__SSE2__)
        [[maybe_unused]] const int g = (l - l0) & 7;  // the line's lane in its group
        if (!kReference && wide) {
            if (g == 0) {
                layRims();
                ChordGroup8(ci, l, group);
            }
            const int ok = group.ok[g];
            if (ok == 0) continue;
            cmin = group.cmin[g];
            cmax = group.cmax[g];
            kMin = __builtin_ctz(static_cast<unsigned>(ok));
            kMax = 31 - __builtin_clz(static_cast<unsigned>(ok));
        } else if (!kReference) {
            SChords& ch = chordStore[static_cast<size_t>(l - l0)];
            const int ok = ch.ok;
            if (ok == 0) continue;
            left = ch.lk;
            right = ch.rk;
            sl = ch.sl;
            cmin = ch.cmin;
            cmax = ch.cmax;
            kMin = __builtin_ctz(static_cast<unsigned>(ok));
            kMax = 31 - __builtin_clz(static_cast<unsigned>(ok));
        } else
#endif
        for (int k = 0; k < kSub; ++k) {
            float y = static_cast<float>(l) + kSubOffset[k];
            sl[k] = y - fl;
            left[k] = 1.0f;
            right[k] = 0.0f;  // left > right: the sub-line meets no column
            const float sl2 = sl[k] * sl[k];
            if (!(sl2 < rl2)) continue;
            float half = std::sqrt(rl2 - sl2) * ra;
            half = half / rl;
            float lk = std::max(boxLeft, (fa - half) - h);
            float rk = std::min(boxRight, (fa + half) - h);
            if (!(lk <= aLast && rk >= 0.0f)) continue;
            left[k] = lk;
            right[k] = rk;
            cmin = std::min(cmin, static_cast<int>(std::floor(lk)));
            cmax = std::max(cmax, static_cast<int>(std::floor(rk)));
            kMin = std::min(kMin, k);
            kMax = std::max(kMax, k);
        }
        if (kMax < 0) continue;
        cmin = std::max(cmin, a0);
        cmax = std::min(cmax, a1 - 1);
        if (cmin > cmax) continue;
        any = true;

        // Target index of (along c, this line).
        const ptrdiff_t lineBase = kColumns ? static_cast<ptrdiff_t>(l - l0) - static_cast<ptrdiff_t>(a0) * out.w
                                            : static_cast<ptrdiff_t>(l - l0) * out.w - a0;
        uint8_t* cov = out.cov.data();
        auto put = [&](int c, uint8_t v) { cov[lineBase + static_cast<ptrdiff_t>(c) * strideA] = v; };
        if (kColumns) {
            for (int c = cmin; c <= cmax; ++c) {
                const size_t r = static_cast<size_t>(c - a0);
                out.lo[r] = std::min(out.lo[r], l - l0);
                out.hi[r] = std::max(out.hi[r], l - l0 + 1);
            }
        } else {
            out.lo[static_cast<size_t>(l - l0)] = cmin - a0;
            out.hi[static_cast<size_t>(l - l0)] = cmax + 1 - a0;
        }

        // Sub-sample count of column c and, for rim pixels, its falloff strength.
        auto coverage = [&](int c, int& n) -> uint8_t {
            n = 0;
            float amin = INFINITY, amax = -INFINITY, lmin = INFINITY, lmax = -INFINITY;
            const float cl = static_cast<float>(c);
            const float cr = cl + 1.0f;
            for (int k = kMin; k <= kMax; ++k) {
                if (!(left[k] <= cr && right[k] >= cl)) continue;
                const float a = std::max(left[k], cl);
                const float b = std::min(right[k], cr);
                n += std::min(kSub, static_cast<int>(std::ceil((b - a) * 6.0f)));
                const float da = a - ca, db = b - ca;
                amin = std::min(amin, std::min(da, db));
                amax = std::max(amax, std::max(da, db));
                lmin = std::min(lmin, sl[k]);
                lmax = std::max(lmax, sl[k]);
            }
            if (amin > amax) return 0;
            const int i = TableIndex(std::fabs(amin + amax) / 2.0f, ra);
            const int j = TableIndex(std::fabs(lmin + lmax) / 2.0f, rl);
            return FalloffAt(map, DistanceAt(table, i, j));
        };

        const float ld = std::min(std::fabs((static_cast<float>(l) + 0.5f) - fl), lineCap);
        // The table is symmetric; reading it as [line][along] keeps a line's look-ups in one row.
        auto interior = [&](int c) -> uint8_t {
            const float* tableRow = table + static_cast<ptrdiff_t>(TableIndex(ld, rl)) * kDistanceTableSide;
            const float ad = std::fabs(((static_cast<float>(c) + 0.5f) - fa) + h);
            return FalloffAt(map, tableRow[TableIndex(ad, ra)]);
        };

        if (kReference) {
            int first = -1, last = -1;
            int counts[4096];
            std::vector<int> big;
            int* cnt = counts;
            const int span = cmax - cmin + 1;
            if (span > 4096) {
                big.resize(static_cast<size_t>(span));
                cnt = big.data();
            }
            uint8_t strength[4096];
            std::vector<uint8_t> bigS;
            uint8_t* st = strength;
            if (span > 4096) {
                bigS.resize(static_cast<size_t>(span));
                st = bigS.data();
            }
            for (int c = cmin; c <= cmax; ++c) {
                int n;
                st[c - cmin] = coverage(c, n);
                cnt[c - cmin] = n;
                if (n == kFullSamples) {
                    if (first < 0) first = c;
                    last = c;
                }
            }
            for (int c = cmin; c <= cmax; ++c) {
                if (first >= 0 && c >= first && c <= last) {
                    const uint8_t a = interior(c);
                    put(c, antiOff ? full255 : lut.v[a]);
                } else {
                    put(c, lut.v[RimAlpha(st[c - cmin], cnt[c - cmin], antiOff)]);
                }
            }
            continue;
        }

#if defined(__SSE2__)
        if (wide) {
            // The line's rim pixels join the batch; its fully covered columns are its interior.
            const int first = std::max(group.full0[g], cmin), last = std::min(group.full1[g], cmax);
            auto rimPixel = [&](int c) {
                batch.line[batch.count] = g;
                batch.column[batch.count] = c;
                batch.at[batch.count] = lineBase + static_cast<ptrdiff_t>(c) * strideA;
                if (++batch.count == 8) layRims();
            };
            if (first > last) {
                for (int c = cmin; c <= cmax; ++c) rimPixel(c);
                continue;
            }
            for (int c = cmin; c < first; ++c) rimPixel(c);
            for (int c = last + 1; c <= cmax; ++c) rimPixel(c);
            cmin = first;
            cmax = last;
        } else
#endif
        {
            // Rim columns are worked out eight at a time, in two groups of four consecutive columns
            // (lane values identical to coverage()), and kept in a window for the scans below.
            const SRimLine rim{left, right, sl, kMin, kMax, ca, ra, rl, &map};
            struct SWindow {
                int base = 0;
                int count = 0;
                int hit = 0;
                int32_t n[8], f[8];
                bool has(int c) const { return c >= base && c < base + count; }
            };
            // Columns c0 .. c0 + 3 and c1 .. c1 + 3 into w0 and w1, or c0 .. c0 + 7 into w0 alone.
            auto evaluate = [&](int c0, int c1, SWindow* w0, SWindow* w1) {
                if (w1 == nullptr) {
                    w0->base = c0;
                    w0->count = 8;
                    w0->hit = RimColumns(rim, c0, c1, w0->n, w0->f);
                    return;
                }
                SWindow both;
                const int hit = RimColumns(rim, c0, c1, both.n, both.f);
                w0->base = c0;
                w1->base = c1;
                w0->count = w1->count = 4;
                w0->hit = hit & 15;
                w1->hit = hit >> 4;
                std::memcpy(w0->n, both.n, 4 * sizeof(int32_t));
                std::memcpy(w0->f, both.f, 4 * sizeof(int32_t));
                std::memcpy(w1->n, both.n + 4, 4 * sizeof(int32_t));
                std::memcpy(w1->f, both.f + 4, 4 * sizeof(int32_t));
            };
            // The falloff is looked up only for the rim pixels put.
            auto rimValue = [&](const SWindow& w, int q) {
                const uint8_t a = (w.hit >> q & 1) ? map.at(w.f[q]) : 0;
                return lut.v[RimAlpha(a, w.n[q], antiOff)];
            };
            SWindow wl, wr;
            evaluate(cmin, cmax - 3, &wl, &wr);

            // Left rim, then right rim: supersampled until the first fully covered pixel. A short
            // line that is rim throughout finds its right columns in the right window.
            while (cmin <= cmax) {
                if (!wl.has(cmin)) {
                    if (wr.has(cmin)) wl = wr;
                    else evaluate(cmin, cmin + 4, &wl, nullptr);
                }
                const int q = cmin - wl.base;
                if (wl.n[q] == kFullSamples) break;
                put(cmin, rimValue(wl, q));
                ++cmin;
            }
            while (cmax >= cmin) {
                if (!wr.has(cmax)) {
                    if (wl.has(cmax)) wr = wl;
                    else evaluate(cmax - 7, cmax - 3, &wr, nullptr);
                }
                const int q = cmax - wr.base;
                if (wr.n[q] == kFullSamples) break;
                put(cmax, rimValue(wr, q));
                --cmax;
            }
        }
        if (cmin > cmax) continue;

        // Interior: look up from both ends until the falloff reaches full strength, then fill the
        // run between without look-ups. cmin advances with every pixel put so that none is put
        // twice. Without anti-aliasing every interior pixel is full.
        int c = cmax;
        if (!antiOff) {
#if defined(__SSE2__)
            const int j = wide ? group.j[g] : TableIndex(ld, rl);
#else
            const int j = TableIndex(ld, rl);
#endif
            const uint8_t* alphaRow = map.alphaByDistanceRow(j);
            bool stopped = false;
            if (straight) {
                const uint16_t* ix = alongIndex - a0;
#if defined(__x86_64__)
                if (permutes) {
                    // Every pixel looked up costs less than finding where full strength starts.
                    InteriorByPermutes(cov + lineBase + cmin, alongLow + cmin, alongPart + cmin, cmax - cmin + 1, alphaRow, lut.v);
                    continue;
                }
#endif
                if (alphaRow[0] != 255) {
                    // A falloff never rises away from the centre, and the distances along a row of
                    // the table only grow: a row whose first entry falls short of full strength
                    // holds it nowhere. Every pixel of the line is then looked up without an end
                    // to watch for, and a row's bytes are stored eight at once.
                    if (!kColumns)
                        for (; cmin + 8 <= cmax + 1; cmin += 8) {
                            uint64_t eight = 0;
#pragma GCC unroll 8
                            for (int q = 0; q < 8; ++q) eight |= uint64_t(lut.v[alphaRow[ix[cmin + q]]]) << (8 * q);
                            std::memcpy(cov + lineBase + cmin, &eight, 8);
                        }
                    for (; cmin <= cmax; ++cmin) put(cmin, lut.v[alphaRow[ix[cmin]]]);
                    continue;
                }
                for (; cmin <= cmax; ++cmin) {
                    const uint8_t a = alphaRow[ix[cmin]];
                    if (a == 255) {
                        stopped = true;
                        break;
                    }
                    put(cmin, lut.v[a]);
                }
                if (!stopped) continue;
                for (; c > cmin; --c) {
                    const uint8_t a = alphaRow[ix[c]];
                    if (a == 255) break;
                    put(c, lut.v[a]);
                }
            } else {
                // Indices four columns at a time; a group may look beyond the first full pixel,
                // but only the pixels before it are put.
                int32_t idx[4];
                auto indices = [&](int from) {
#if defined(__SSE2__)
                    InteriorIndex4(from, fa, h, ra, idx);
#else
                    for (int q = 0; q < 4; ++q)
                        idx[q] = TableIndex(std::fabs(((static_cast<float>(from + q) + 0.5f) - fa) + h), ra);
#endif
                };
                while (cmin <= cmax && !stopped) {
                    indices(cmin);
                    for (int q = 0; q < 4 && cmin <= cmax; ++q, ++cmin) {
                        const uint8_t a = alphaRow[idx[q]];
                        if (a == 255) {
                            stopped = true;
                            break;
                        }
                        put(cmin, lut.v[a]);
                    }
                }
                if (!stopped) continue;
                stopped = false;
                while (c > cmin && !stopped) {
                    indices(c - 3);
                    for (int q = 3; q >= 0 && c > cmin; --q, --c) {
                        const uint8_t a = alphaRow[idx[q]];
                        if (a == 255) {
                            stopped = true;
                            break;
                        }
                        put(c, lut.v[a]);
                    }
                }
            }
        }
        if (kColumns) {
            for (int q = cmin; q <= c; ++q) put(q, full255);
        } else {
            std::memset(cov + lineBase + cmin, full255, static_cast<size_t>(c - cmin + 1));
        }
    }
#if defined(__SSE2__)
    layRims();
#endif
    if (!any) ClearOut(out);
    return any;
}

}  // namespace

uint8_t SDabCoverage::at(int x, int y) const {
    const int r = y - y0;
    const int c = x - x0;
    if (r < 0 || r >= h || c < 0 || c >= w) return 0;
    if (c < lo[static_cast<size_t>(r)] || c >= hi[static_cast<size_t>(r)]) return 0;
    return cov[static_cast<size_t>(r) * static_cast<size_t>(w) + static_cast<size_t>(c)];
}

uint64_t SDabCoverage::total() const {
    uint64_t sum = 0;
    for (int r = 0; r < h; ++r)
        for (int c = lo[static_cast<size_t>(r)]; c < hi[static_cast<size_t>(r)]; ++c) sum += row(r)[c];
    return sum;
}

namespace {

// Samples of one pixel of a small dab: the sub-sample count and the extent of the samples inside.
struct SSmallPixel {
    int n = 0;
    float xmin = INFINITY, xmax = -INFINITY, ymin = INFINITY, ymax = -INFINITY;

    void add(int first, int last, float d0, float d1, float sy) {
        n += last - first + 1;
        xmin = std::min(xmin, d0);
        xmax = std::max(xmax, d1);
        ymin = std::min(ymin, sy);
        ymax = std::max(ymax, sy);
    }
};

// Every sample tested on its own: what the fast form must produce.
SSmallPixel SmallPixelPlain(int i, int y, float cx, float fy, float rx2, float ry2) {
    SSmallPixel px;
    for (int k = 0; k < kSub; ++k) {
        const float sy = (static_cast<float>(y) + kSubOffset[k]) - fy;
        const float ty = (sy * sy) / ry2;
        // A sub-row beyond the ellipse has no sample inside: the x term only adds to ty.
        if (!(ty <= 1.0f)) continue;
        int first = -1, last = -1;
        for (int q = 0; q < kSub; ++q) {
            const float dx = (static_cast<float>(i) + kSubOffset[q]) - cx;
            if ((dx * dx) / rx2 + ty <= 1.0f) {
                if (first < 0) first = q;
                last = q;
            }
        }
        if (first < 0) continue;
        px.add(first, last, (static_cast<float>(i) + kSubOffset[first]) - cx, (static_cast<float>(i) + kSubOffset[last]) - cx, sy);
    }
    return px;
}

// The sub-rows of one pixel row, worked out once for all its pixels: their offsets, their y terms
// and which of them lie inside the ellipse at all.
struct SSmallRow {
    float sy[kSub];
    float ty[kSub];
    int inside = 0;  // bit k: sub-row k has ty <= 1
};

SSmallRow SmallRow(int y, float fy, float ry2) {
    SSmallRow row;
#if defined(__SSE2__)
    alignas(16) float sy[8], ty[8];
    const __m128 vy = _mm_set1_ps(static_cast<float>(y)), vfy = _mm_set1_ps(fy), vry2 = _mm_set1_ps(ry2);
    for (int b = 0; b < 8; b += 4) {
        const __m128 d = _mm_sub_ps(_mm_add_ps(vy, _mm_load_ps(kSubOffset8 + b)), vfy);
        const __m128 t = _mm_div_ps(_mm_mul_ps(d, d), vry2);
        row.inside |= _mm_movemask_ps(_mm_cmple_ps(t, _mm_set1_ps(1.0f))) << b;
        _mm_store_ps(sy + b, d);
        _mm_store_ps(ty + b, t);
    }
    row.inside &= (1 << kSub) - 1;
    std::memcpy(row.sy, sy, sizeof row.sy);
    std::memcpy(row.ty, ty, sizeof row.ty);
#else
    for (int k = 0; k < kSub; ++k) {
        row.sy[k] = (static_cast<float>(y) + kSubOffset[k]) - fy;
        row.ty[k] = (row.sy[k] * row.sy[k]) / ry2;
        if (row.ty[k] <= 1.0f) row.inside |= 1 << k;
    }
#endif
    return row;
}

// The same samples as SmallPixelPlain, the x terms of a pixel's six sub-columns once for all its
// sub-rows and the six tests of a sub-row at once.
SSmallPixel SmallPixelFast(const SSmallRow& row, int i, float cx, float rx2) {
    SSmallPixel px;
    alignas(16) float dx[8];
#if defined(__SSE2__)
    const __m128 vi = _mm_set1_ps(static_cast<float>(i)), vcx = _mm_set1_ps(cx);
    const __m128 dLo = _mm_sub_ps(_mm_add_ps(vi, _mm_load_ps(kSubOffset8)), vcx);
    // The padding lanes repeat the last column, so they change no minimum below.
    const __m128 dHi = _mm_sub_ps(_mm_add_ps(vi, _mm_setr_ps(kSubOffset[4], kSubOffset[5], kSubOffset[5], kSubOffset[5])), vcx);
    _mm_store_ps(dx, dLo);
    _mm_store_ps(dx + 4, dHi);
    const __m128 vrx2 = _mm_set1_ps(rx2);
    const __m128 sqLo = _mm_mul_ps(dLo, dLo), sqHi = _mm_mul_ps(dHi, dHi);
    // Most samples of a tiny dab miss it by far: when even the nearest column's x term rounds
    // above 1, no sample of the pixel is inside, whatever its y term. In float, (d^2 / rx^2) > 1
    // exactly when d^2 > rx^2 (1 + 2^-24), a product that double holds without rounding.
    __m128 sq = _mm_min_ps(sqLo, sqHi);
    sq = _mm_min_ps(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(1, 0, 3, 2)));
    sq = _mm_min_ss(sq, _mm_shuffle_ps(sq, sq, _MM_SHUFFLE(2, 3, 0, 1)));
    if (static_cast<double>(_mm_cvtss_f32(sq)) > static_cast<double>(rx2) * (1.0 + 0x1p-24)) return px;
    const __m128 txLo = _mm_div_ps(sqLo, vrx2);
    // The two padding lanes never pass: their x term is infinite.
    const __m128 txHi = _mm_or_ps(_mm_div_ps(sqHi, vrx2), _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0x7F800000, 0x7F800000)));
    const __m128 one = _mm_set1_ps(1.0f);
    for (int bits = row.inside; bits != 0; bits &= bits - 1) {
        const int k = __builtin_ctz(static_cast<unsigned>(bits));
        const __m128 ty = _mm_set1_ps(row.ty[k]);
        const int m = _mm_movemask_ps(_mm_cmple_ps(_mm_add_ps(txLo, ty), one)) |
                      (_mm_movemask_ps(_mm_cmple_ps(_mm_add_ps(txHi, ty), one)) << 4);
        if (m == 0) continue;
        const int first = __builtin_ctz(static_cast<unsigned>(m));
        const int last = 31 - __builtin_clz(static_cast<unsigned>(m));
        px.add(first, last, dx[first], dx[last], row.sy[k]);
    }
#else
    for (int q = 0; q < kSub; ++q) dx[q] = (static_cast<float>(i) + kSubOffset[q]) - cx;
    float tx[kSub];
    for (int q = 0; q < kSub; ++q) tx[q] = (dx[q] * dx[q]) / rx2;
    for (int k = 0; k < kSub; ++k) {
        if (!(row.inside >> k & 1)) continue;
        int first = -1, last = -1;
        for (int q = 0; q < kSub; ++q)
            if (tx[q] + row.ty[k] <= 1.0f) {
                if (first < 0) first = q;
                last = q;
            }
        if (first >= 0) px.add(first, last, dx[first], dx[last], row.sy[k]);
    }
#endif
    return px;
}

template <bool kReference>
bool SmallDab(const SDabInput& in, SDabCoverage& out) {
    ClearOut(out);
    if (!ValidInput(in) || !(in.p > 0.0f)) return false;
    const float fx = in.x + 0.5f;
    const float fy = in.y + 0.5f;
    const float spread = std::fabs(in.s * in.ry);
    int box[4];
    BoxClamped(fx - in.rx - spread, fy - in.ry, fx + in.rx + spread, fy + in.ry, in.targetW, in.targetH, box);
    int x0 = std::max(box[0], 0);
    int x1 = std::min(box[2], in.targetW);
    int y0 = std::max(std::max(box[1], 0), in.rowLo);
    int y1 = std::min(std::min(box[3], in.targetH), in.rowHi);
    if (x0 >= x1 || y0 >= y1) return false;

    // A small dab puts a few pixels: each takes its coverage directly, without a table. Many lay
    // none: the coverage is set up with the first pixel put.
    const float rx2 = in.rx * in.rx;
    const float ry2 = in.ry * in.ry;
    bool any = false;
    // Dabs along a row share their sub-rows: the last ones worked out are kept.
    thread_local SSmallRow lastRow;
    thread_local int lastY = INT32_MIN;
    thread_local uint32_t lastFy = 0, lastRy2 = 0;
    for (int y = y0; y < y1; ++y) {
        const SSmallRow* subRows = nullptr;
        if (!kReference) {
            const uint32_t fyBits = std::bit_cast<uint32_t>(fy), ry2Bits = std::bit_cast<uint32_t>(ry2);
            if (y != lastY || fyBits != lastFy || ry2Bits != lastRy2) {
                lastRow = SmallRow(y, fy, ry2);
                lastY = y;
                lastFy = fyBits;
                lastRy2 = ry2Bits;
            }
            subRows = &lastRow;
            if (subRows->inside == 0) continue;
        }
        const float h = in.s * (fy - static_cast<float>(y));
        const float cx = fx - h;
        const size_t r = static_cast<size_t>(y - y0);
        for (int i = x0; i < x1; ++i) {
            const SSmallPixel px = kReference ? SmallPixelPlain(i, y, cx, fy, rx2, ry2) : SmallPixelFast(*subRows, i, cx, rx2);
            if (px.n == 0) continue;
            const float u = std::fabs(px.xmin + px.xmax) / 2.0f;
            const float v = std::fabs(px.ymin + px.ymax) / 2.0f;
            float ratio;
            if (u == 0.0f) {
                ratio = v / in.ry;
            } else {
                const float pu = u / in.rx;
                // On the dab's centre line the root of the rounded square is the value itself
                // (binary floating point, the square neither underflowing nor overflowing): a dab
                // centred on a pixel row, as a level stroke lays them, skips the root.
                if (!kReference && v == 0.0f && pu >= 0x1p-60f && pu <= 0x1p60f) {
                    ratio = pu;
                } else {
                    const float pv = v / in.ry;
                    ratio = std::sqrt(pu * pu + pv * pv);
                }
            }
            const uint8_t a = FalloffAt(*in.map, ratio);
            if (!any) ResetOut(out, x0, y0, x1 - x0, y1 - y0, true);
            out.cov[r * static_cast<size_t>(out.w) + static_cast<size_t>(i - x0)] = CoverageOf(RimAlpha(a, px.n, in.antiOff), in.p);
            out.lo[r] = std::min(out.lo[r], i - x0);
            out.hi[r] = std::max(out.hi[r], i - x0 + 1);
            any = true;
        }
    }
    return any;
}

}  // namespace

bool RasterSmallDab(const SDabInput& in, SDabCoverage& out) { return SmallDab<false>(in, out); }
bool RasterSmallDabReference(const SDabInput& in, SDabCoverage& out) { return SmallDab<true>(in, out); }

bool RasterRowDab(const SDabInput& in, SDabCoverage& out) { return ScanLines<false, false>(in, out); }
bool RasterColumnDab(const SDabInput& in, SDabCoverage& out) { return ScanLines<true, false>(in, out); }
bool RasterRowDabReference(const SDabInput& in, SDabCoverage& out) { return ScanLines<false, true>(in, out); }
bool RasterColumnDabReference(const SDabInput& in, SDabCoverage& out) { return ScanLines<true, true>(in, out); }


