#include "window/view_render.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "base/worker_pool.h"
#include "image/pixel_put.h"
#include "platform/simd_paths.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr int32_t kFixMask = kViewFixOne - 1;
constexpr int32_t kHalf = kViewFixOne / 2;
// Bilinear weights are 1/32 steps: a level pixel's 4096 units in steps of 128.
constexpr int32_t kBilinearShift = 7;
constexpr int32_t kBilinearOne = 32;
constexpr uint32_t kOpaque = 0xFF000000u;

uint32_t CheckerColor(int32_t px, int32_t py)
{
    return kViewCheckerColors[((px >> kCheckerShift) + (py >> kCheckerShift)) & 1];
}

// A level pixel as the view shows it: as it is, or laid over its checker cell by its alpha.
inline uint32_t LevelPixel(const TMTC& level, int32_t px, int32_t py, bool showCanvas)
{
    const uint32_t c = level.pixelAt(px, py)->all;
    if (showCanvas) return c;
    sBGRA k;
    k.all = CheckerColor(px, py);
    PutNormal(&k, c, c >> 24);
    return k.all;
}

inline uint32_t Channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// sum / area without a division: a power of two is a shift, anything else one multiplication by
// the rounded reciprocal, with a bias that keeps exact multiples exact.
struct SAreaNorm {
    int32_t shift = 0;
    uint64_t mul = 0;
    uint64_t bias = 0;
    bool power = true;

    explicit SAreaNorm(int64_t area)
    {
        int32_t p = 0;
        while ((int64_t(1) << (p + 1)) <= area) ++p;
        shift = p;
        if ((int64_t(1) << p) == area) return;
        power = false;
        const double q = std::ldexp(1.0, p + 16) / double(area);
        mul = uint64_t(std::nearbyint(q));
        bias = q >= double(mul) ? 1 : 0;
        shift = p + 16;
    }
    uint32_t apply(uint64_t sum) const
    {
        if (power) return uint32_t(sum >> shift);
        return uint32_t(((sum + bias) * mul) >> shift);
    }
};

// What stays the same for every pixel of one rendering: the level's extent in level units and,
// for footprint averaging, the weight precision and the normaliser of the full area.
struct SLevelExtent {
    int64_t w, h;
    int32_t r = 1;
    int64_t area = 1;
    SAreaNorm norm{1};

    SLevelExtent(int64_t w_, int64_t h_, int32_t step) : w(w_), h(h_)
    {
        while ((step >> r) > 8) ++r;
        const int64_t side = step >> r;
        area = std::max<int64_t>(side * side, 1);
        norm = SAreaNorm(area);
    }
};

// The first of the two level pixels a smoothed view pixel reads along one axis, and the weights of
// that pixel and of the next: bilinear sampling weighs with them everywhere, footprint averaging
// wherever the footprint lies inside the level.
struct STap {
    int64_t index;
    int32_t w0, w1;
};

template <eViewSampling M>
inline STap TapAt(int64_t pos, const SLevelExtent& ext, int32_t step)
{
    if (M == eViewSampling::area) {
        const int32_t side = step >> ext.r;
        const int32_t w0 = int32_t(std::min<int64_t>((kViewFixOne - (pos & kFixMask)) >> ext.r, side));
        return {pos >> kViewFixShift, w0, side - w0};
    }
    const int64_t s = pos + step / 2;
    const int32_t f = int32_t(s & kFixMask);
    const int32_t w0 = (f < kHalf ? kHalf - f : 3 * kHalf - f) >> kBilinearShift;
    return {(s - kHalf) >> kViewFixShift, w0, kBilinearOne - w0};
}

// One view pixel whose footprint corner is (X, Y), by sampling M (a template argument, so that a
// row loop carries no per-pixel choice).
template <eViewSampling M>
inline uint32_t SampleAs(int64_t X, int64_t Y, const TMTC& level, const SLevelExtent& ext, const SViewRenderParams& p)
{
    const int32_t step = p.step;
    switch (M) {
        case eViewSampling::nearest: {
            const int64_t sx = X + step / 2, sy = Y + step / 2;
            if (sx < 0 || sy < 0 || sx >= ext.w || sy >= ext.h) return p.background;
            return LevelPixel(level, int32_t(sx >> kViewFixShift), int32_t(sy >> kViewFixShift), p.showCanvas);
        }
        case eViewSampling::area: {
            const int64_t x0 = std::max<int64_t>(X, 0), x1 = std::min<int64_t>(X + step, ext.w);
            const int64_t y0 = std::max<int64_t>(Y, 0), y1 = std::min<int64_t>(Y + step, ext.h);
            if (x1 <= x0 || y1 <= y0) return p.background;
            const int32_t px = int32_t(x0 >> kViewFixShift), py = int32_t(y0 >> kViewFixShift);
            const bool clipped = x0 != X || y0 != Y || x1 != X + step || y1 != Y + step;
            const bool oneCol = ((x1 - 1) >> kViewFixShift) == px;
            const bool oneRow = ((y1 - 1) >> kViewFixShift) == py;
            if (!clipped && oneCol && oneRow) return LevelPixel(level, px, py, p.showCanvas);
            const int32_t r = ext.r;
            const int64_t area = ext.area;
            const int64_t cw = (x1 - x0) >> r, ch = (y1 - y0) >> r;
            const int64_t wx0 = oneCol ? cw : std::min<int64_t>((kViewFixOne - (x0 & kFixMask)) >> r, cw);
            const int64_t wy0 = oneRow ? ch : std::min<int64_t>((kViewFixOne - (y0 & kFixMask)) >> r, ch);
            const int64_t wx[2] = {wx0, cw - wx0}, wy[2] = {wy0, ch - wy0};
            uint64_t sb = 0, sg = 0, sr = 0;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const int64_t wgt = wx[i] * wy[j];
                    if (wgt == 0) continue;
                    const uint32_t c = LevelPixel(level, px + i, py + j, p.showCanvas);
                    sb += uint64_t(wgt) * Channel(c, 0);
                    sg += uint64_t(wgt) * Channel(c, 8);
                    sr += uint64_t(wgt) * Channel(c, 16);
                }
            const int64_t missing = area - cw * ch;
            if (missing > 0) {
                sb += uint64_t(missing) * Channel(p.background, 0);
                sg += uint64_t(missing) * Channel(p.background, 8);
                sr += uint64_t(missing) * Channel(p.background, 16);
            }
            const SAreaNorm& n = ext.norm;
            return n.apply(sb) | n.apply(sg) << 8 | n.apply(sr) << 16;
        }
        case eViewSampling::bilinear: {
            const int64_t sx = X + step / 2, sy = Y + step / 2;
            if (sx + kHalf <= 0 || sy + kHalf <= 0 || sx - kHalf >= ext.w || sy - kHalf >= ext.h) return p.background;
            const STap tx = TapAt<M>(X, ext, step), ty = TapAt<M>(Y, ext, step);
            const int64_t left = tx.index, top = ty.index;
            const int32_t a = tx.w0, b = ty.w0;
            const int64_t lw = ext.w >> kViewFixShift, lh = ext.h >> kViewFixShift;
            auto at = [&](int64_t x, int64_t y) {
                if (x < 0 || y < 0 || x >= lw || y >= lh) return p.background;
                return LevelPixel(level, int32_t(x), int32_t(y), p.showCanvas);
            };
            const uint32_t tl = at(left, top), tr = at(left + 1, top), bl = at(left, top + 1), br = at(left + 1, top + 1);
            uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int32_t TL = int32_t(Channel(tl, shift)), TR = int32_t(Channel(tr, shift));
                const int32_t BL = int32_t(Channel(bl, shift)), BR = int32_t(Channel(br, shift));
                const int32_t v = BR + (((TL + BR - TR - BL) * a * b - kBilinearOne * b * (BR - TR) -
                                         kBilinearOne * a * (BR - BL)) >> 10);
                out |= uint32_t(v & 0xFF) << shift;
            }
            return out;
        }
    }
    return p.background;
}

uint32_t SamplePixel(int64_t X, int64_t Y, const TMTC& level, const SLevelExtent& ext, const SViewRenderParams& p)
{
    switch (p.sampling) {
        case eViewSampling::nearest: return SampleAs<eViewSampling::nearest>(X, Y, level, ext, p);
        case eViewSampling::area: return SampleAs<eViewSampling::area>(X, Y, level, ext, p);
        case eViewSampling::bilinear: return SampleAs<eViewSampling::bilinear>(X, Y, level, ext, p);
    }
    return p.background;
}

SLevelExtent ExtentOf(const TMTC& level, int32_t step)
{
    return SLevelExtent(int64_t(level.Width()) << kViewFixShift, int64_t(level.Height()) << kViewFixShift, step);
}

}  // namespace

SViewRenderParams MakeViewRenderParams(const TViewGeometry& g, bool smooth, bool showCanvas)
{
    SViewRenderParams p;
    const float zk = g.GetZoomLevel(g.GetImageIndex());
    p.center = g.FViewCenter;
    p.viewport = g.FViewportSize;
    p.shiftSin = int32_t(std::trunc(g.FViewSin / zk * float(kViewFixOne)));
    p.shiftCos = int32_t(std::trunc(g.FViewCos / zk * float(kViewFixOne)));
    p.step = int32_t(std::trunc(float(kViewFixOne) / zk));
    p.mirrored = g.FViewFlipHorizontal;
    p.showCanvas = showCanvas;
    const bool smoothed = smooth && (!g.isSimpleScale() || (g.FViewSin != 0.0f && g.FViewCos != 0.0f));
    if (!smoothed)
        p.sampling = eViewSampling::nearest;
    else
        p.sampling = p.step <= kViewFixOne ? eViewSampling::area : eViewSampling::bilinear;
    return p;
}

uint32_t RenderViewPixelReference(int32_t x, int32_t y, const TMTC& level, const SViewRenderParams& p)
{
    const int64_t dx = p.mirrored ? int64_t(p.viewport.x / 2) - x : int64_t(x) - p.viewport.x / 2;
    const int64_t dy = int64_t(y) - p.viewport.y / 2;
    const int64_t X = dx * p.shiftCos + p.center.x - dy * p.shiftSin;
    const int64_t Y = dx * p.shiftSin + dy * p.shiftCos + p.center.y;
    return SamplePixel(X, Y, level, ExtentOf(level, p.step), p) | kOpaque;
}

namespace {

// Rows are shared out in bands of this many; every view pixel depends only on its own position,
// so the picture is the same whatever the number of threads.
constexpr int32_t kRenderBandRows = 16;
constexpr int32_t kRenderBandPixels = kRenderBandRows * 1024;
// Boxes this wide or narrower ask for their level lines ahead (a scroll step's strip).
constexpr int32_t kNarrowBoxWidth = 64;

// Whether the fast row kernel of sampling M may take the pixel whose footprint corner is pos on
// one axis of extent len (level units): every level pixel it reads along that axis lies inside the
// level (both neighbours included), so it needs no clipping and no background. Along a row the
// positions move on a line, so the pixels that pass on both axes form one run.
template <eViewSampling M>
inline bool FastInsideAxis(int64_t pos, int64_t len, int32_t step)
{
    switch (M) {
        case eViewSampling::nearest: {
            const int64_t s = pos + step / 2;
            return s >= 0 && s < len;
        }
        case eViewSampling::area: return pos >= 0 && pos < len - kViewFixOne;
        case eViewSampling::bilinear: {
            const int64_t s = pos + step / 2 - kHalf;
            return s >= 0 && s < len - kViewFixOne;
        }
    }
    return false;
}

template <eViewSampling M>
inline bool FastInside(int64_t X, int64_t Y, const SLevelExtent& ext, int32_t step)
{
    return FastInsideAxis<M>(X, ext.w, step) && FastInsideAxis<M>(Y, ext.h, step);
}

// The pixels [first, last) of a row of w for which inside holds, when those form one run.
template <class Inside>
void RunOf(int32_t w, Inside&& inside, int32_t& first, int32_t& last)
{
    first = 0;
    while (first < w && !inside(first)) ++first;
    last = first;
    if (first < w) {
        last = w;
        while (!inside(last - 1)) --last;
    }
}

// The pixels of one run that FastInside passed, canvas shown: the same arithmetic as SampleAs,
// laid out for the vector unit where there is one.
struct SRun {
    uint32_t* out;
    int32_t n;
    int64_t X, Y, stepX, stepY;
};

inline const uint32_t* LevelRow(const TMTC& level, int64_t py) { return &level.pixelAt(0, int32_t(py))->all; }

// Where the level's rows lie when each follows the one before at the same distance, as in every
// image the program makes: a kernel then finds a row by one multiplication instead of a look-up
// in the row table.
struct SEvenRows {
    const uint32_t* row0 = nullptr;
    int64_t stride = 0;  // pixels from one row to the next

    const uint32_t* row(int64_t py) const { return row0 + py * stride; }
};

// Whether the level's rows lie evenly; rows tells where.
bool EvenRows(const TMTC& level, SEvenRows& rows)
{
    const int32_t* table = level.YTable();
    const int32_t h = level.Height();
    const int64_t bytes = h > 1 ? int64_t(table[1]) - table[0] : 0;
    if (bytes % 4 != 0) return false;
    for (int32_t y = 2; y < h; ++y)
        if (int64_t(table[y]) - table[y - 1] != bytes) return false;
    rows = {LevelRow(level, 0), bytes / 4};
    return true;
}

// The rows of a turned view are sampled kRowsInStep at a time, a few pixels of each in turn. A
// turned row crosses a level row at nearly every pixel, so it reads so many level lines that one
// view row later most of them have left the nearest cache; the rows of a group read nearly the
// same lines at the same place along them, so a line fetched for one serves the others while it
// is still at hand.
constexpr int32_t kRowsInStep = 4;

// The runs of up to kRowsInStep rows: quad(out, X, Y) takes four pixels of a run from the
// footprint corner (X, Y) on, sample(X, Y) one pixel.
template <class Quad, class Sample>
void RunsInStep(const SRun* runs, int32_t count, const Quad& quad, const Sample& sample)
{
    int32_t quads = 0;
    for (int32_t r = 0; r < count; ++r) quads = std::max(quads, runs[r].n / 4);
    for (int32_t q = 0; q < quads; ++q)
        for (int32_t r = 0; r < count; ++r) {
            const SRun& run = runs[r];
            if (4 * q + 4 <= run.n)
                quad(run.out + 4 * q, run.X + 4 * q * run.stepX, run.Y + 4 * q * run.stepY);
        }
    for (int32_t r = 0; r < count; ++r) {
        const SRun& run = runs[r];
        for (int32_t i = run.n & ~3; i < run.n; ++i) run.out[i] = sample(run.X + i * run.stepX, run.Y + i * run.stepY);
    }
}

// Every pixel of the runs by sample(X, Y).
template <class Sample>
void PlainRuns(const SRun* runs, int32_t count, const Sample& sample)
{
    for (int32_t r = 0; r < count; ++r) {
        const SRun& run = runs[r];
        for (int32_t i = 0; i < run.n; ++i) run.out[i] = sample(run.X + i * run.stepX, run.Y + i * run.stepY);
    }
}

// The fast kernels' one-pixel form, for the pixels a run has beyond its last four.
template <eViewSampling M>
auto OnePixel(const TMTC& level, const SLevelExtent& ext, int32_t step)
{
    SViewRenderParams p;
    p.step = step;
    return [&level, &ext, p](int64_t X, int64_t Y) { return SampleAs<M>(X, Y, level, ext, p) | kOpaque; };
}

// One level pixel a view pixel: too little work to gain from the rows in step.
void NearestRuns(const SRun* runs, int32_t count, const TMTC& level, int32_t step)
{
    for (int32_t r = 0; r < count; ++r) {
        const SRun& run = runs[r];
        int64_t X = run.X + step / 2, Y = run.Y + step / 2;
        for (int32_t i = 0; i < run.n; ++i, X += run.stepX, Y += run.stepY)
            run.out[i] = LevelRow(level, Y >> kViewFixShift)[X >> kViewFixShift] | kOpaque;
    }
}

#if defined(__SSE2__)

// Four pixels of a run at a time: their positions and weights in 32-bit lanes, then each pixel's
// two level rows interleaved so that one multiply-add of 16-bit pairs weighs a column's top and
// bottom pixel at once. Positions inside the level fit 32 bits when the level's extent does.
inline bool QuadsFit(const SLevelExtent& ext) { return ext.w < INT32_MAX && ext.h < INT32_MAX; }

// 0, 1, 2 and 3 steps; every run of a rendering has the same steps.
inline __m128i LaneSteps(int64_t step)
{
    return _mm_setr_epi32(0, int32_t(step), int32_t(2 * step), int32_t(3 * step));
}

// Four positions from v on, the steps of LaneSteps apart.
inline __m128i Lanes4(int64_t v, __m128i steps) { return _mm_add_epi32(_mm_set1_epi32(int32_t(v)), steps); }

// Lane j of v in all four lanes.
template <int J>
inline __m128i Broadcast(__m128i v)
{
    return _mm_shuffle_epi32(v, J * 0x55);
}

// fn(lane) for the lanes 0 to 3, each lane a constant: the four pixels of a quad are written out
// one after another rather than looped over with a lane chosen at run time.
template <class Fn>
inline void ForLanes(Fn&& fn)
{
    fn(std::integral_constant<int, 0>{});
    fn(std::integral_constant<int, 1>{});
    fn(std::integral_constant<int, 2>{});
    fn(std::integral_constant<int, 3>{});
}

// The four channel sums of one pixel: the left column's pixels weighed by the pairs of wl, the
// right column's by wr (each pair: top weight in the low half, bottom weight in the high half).
inline __m128i WeighedSums(const uint32_t* top, const uint32_t* bottom, __m128i wl, __m128i wr)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i t = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(top));
    const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom));
    const __m128i td = _mm_unpacklo_epi8(t, d);
    return _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(td, zero), wl),
                         _mm_madd_epi16(_mm_unpackhi_epi8(td, zero), wr));
}

inline __m128i Min32(__m128i a, __m128i b)
{
    const __m128i gt = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(gt, b), _mm_andnot_si128(gt, a));
}

// Four pixels' footprint sums (blue, green, red, alpha in 32-bit lanes, at most 64 x 255 each)
// normalised into opaque pixels. Two pixels' sums share one row of 16-bit lanes, where
// (sum + bias) x m >> (p + 16) is the high half of the 16-bit product shifted by p; a power of two
// is a shift alone.
struct SAreaLanes {
    __m128i mul, bias, shift;
    bool power;

    explicit SAreaLanes(const SAreaNorm& n)
        : mul(_mm_set1_epi16(int16_t(uint16_t(n.mul)))), bias(_mm_set1_epi16(int16_t(n.bias))),
          shift(_mm_cvtsi32_si128(n.power ? n.shift : n.shift - 16)), power(n.power)
    {
    }
    __m128i pixels(const __m128i* sums) const
    {
        __m128i lo = _mm_packs_epi32(sums[0], sums[1]), hi = _mm_packs_epi32(sums[2], sums[3]);
        if (!power) {
            lo = _mm_mulhi_epu16(_mm_add_epi16(lo, bias), mul);
            hi = _mm_mulhi_epu16(_mm_add_epi16(hi, bias), mul);
        }
        lo = _mm_srl_epi16(lo, shift);
        hi = _mm_srl_epi16(hi, shift);
        return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(int32_t(kOpaque)));
    }
};

// Four pixels' bilinear sums (weights of 1/1024 in all) as opaque pixels.
inline __m128i BilinearPixels(const __m128i* sums)
{
    const __m128i lo = _mm_packs_epi32(_mm_srli_epi32(sums[0], 10), _mm_srli_epi32(sums[1], 10));
    const __m128i hi = _mm_packs_epi32(_mm_srli_epi32(sums[2], 10), _mm_srli_epi32(sums[3], 10));
    return _mm_or_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(int32_t(kOpaque)));
}

// Eight pixels of a run at a time where the processor has the wide vectors: the same operations
// in 256-bit registers, lanes 0-3 for pixels 0-3 and lanes 4-7 for pixels 4-7. Unpacks, packs and
// shuffles act on each 128-bit half apart, so one register of level pixels holds pixel j in its low
// half and pixel j + 4 in its high half, where the spread of lane j of the weights puts theirs,
// and the packed pixels come out in order: every lane computes what the four-pixel form computes.
#define KESTROVA_AVX2 __attribute__((target("avx2")))

KESTROVA_AVX2 inline __m256i LaneStepsW(int64_t step)
{
    const int32_t s = int32_t(step);
    return _mm256_setr_epi32(0, s, 2 * s, 3 * s, 4 * s, 5 * s, 6 * s, 7 * s);
}

template <int J>
KESTROVA_AVX2 inline __m256i BroadcastW(__m256i v)
{
    return _mm256_shuffle_epi32(v, J * 0x55);
}

// The channel sums of two pixels whose top-left level pixels are a and b (each with its bottom
// neighbour a row further), as WeighedSums works them out for one.
KESTROVA_AVX2 inline __m256i TwoPairsW(const uint32_t* lo, const uint32_t* hi)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lo))),
                                   _mm_loadl_epi64(reinterpret_cast<const __m128i*>(hi)), 1);
}

KESTROVA_AVX2 inline __m256i WeighedSumsW(const uint32_t* a, const uint32_t* b, int64_t stride, __m256i wl, __m256i wr)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i td = _mm256_unpacklo_epi8(TwoPairsW(a, b), TwoPairsW(a + stride, b + stride));
    return _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi8(td, zero), wl),
                            _mm256_madd_epi16(_mm256_unpackhi_epi8(td, zero), wr));
}

template <int J>
KESTROVA_AVX2 inline void PairW(__m256i* sums, int64_t X, int64_t Y, int64_t stepX, int64_t stepY,
                                    const SEvenRows& even, __m256i wl, __m256i wr)
{
    const int64_t ax = (X + J * stepX) >> kViewFixShift, ay = (Y + J * stepY) >> kViewFixShift;
    const int64_t bx = (X + (J + 4) * stepX) >> kViewFixShift, by = (Y + (J + 4) * stepY) >> kViewFixShift;
    sums[J] = WeighedSumsW(even.row(ay) + ax, even.row(by) + bx, even.stride, BroadcastW<J>(wl), BroadcastW<J>(wr));
}

// Eight pixels' footprint sums, pixels j and j + 4 in sums[j], normalised as SAreaLanes does four.
KESTROVA_AVX2 inline __m256i AreaPixelsW(const __m256i* sums, const SAreaNorm& n)
{
    __m256i lo = _mm256_packs_epi32(sums[0], sums[1]), hi = _mm256_packs_epi32(sums[2], sums[3]);
    if (!n.power) {
        const __m256i mul = _mm256_set1_epi16(int16_t(uint16_t(n.mul))), bias = _mm256_set1_epi16(int16_t(n.bias));
        lo = _mm256_mulhi_epu16(_mm256_add_epi16(lo, bias), mul);
        hi = _mm256_mulhi_epu16(_mm256_add_epi16(hi, bias), mul);
    }
    const __m128i shift = _mm_cvtsi32_si128(n.power ? n.shift : n.shift - 16);
    lo = _mm256_srl_epi16(lo, shift);
    hi = _mm256_srl_epi16(hi, shift);
    return _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(int32_t(kOpaque)));
}

// The same for bilinear sums.
KESTROVA_AVX2 inline __m256i BilinearPixelsW(const __m256i* sums)
{
    const __m256i lo = _mm256_packs_epi32(_mm256_srli_epi32(sums[0], 10), _mm256_srli_epi32(sums[1], 10));
    const __m256i hi = _mm256_packs_epi32(_mm256_srli_epi32(sums[2], 10), _mm256_srli_epi32(sums[3], 10));
    return _mm256_or_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(int32_t(kOpaque)));
}

// The weight of the left (upper) level pixel of each lane's footprint.
KESTROVA_AVX2 inline __m256i WeightW(__m256i pos, __m256i mask, __m256i one, __m128i shiftR, __m256i sides)
{
    return _mm256_min_epi32(_mm256_srl_epi32(_mm256_sub_epi32(one, _mm256_and_si256(pos, mask)), shiftR), sides);
}

// Top weights in the low 16 bits of each lane, bottom weights in the high 16.
KESTROVA_AVX2 inline __m256i PairsW(__m256i top, __m256i bottom)
{
    return _mm256_or_si256(top, _mm256_slli_epi32(bottom, 16));
}

// The bilinear weight of the left (upper) level pixel of each lane's sample point, as the
// four-pixel form works it out.
KESTROVA_AVX2 inline __m256i BilinearWeightW(__m256i pos)
{
    const __m256i t = _mm256_sub_epi32(_mm256_set1_epi32(kHalf), _mm256_and_si256(pos, _mm256_set1_epi32(kFixMask)));
    const __m256i fromMiddle = _mm256_srai_epi32(_mm256_sub_epi32(t, _mm256_set1_epi32(1)), 31);
    return _mm256_srli_epi32(_mm256_add_epi32(t, _mm256_and_si256(fromMiddle, _mm256_set1_epi32(kViewFixOne))),
                             kBilinearShift);
}

// The first multiple of eight pixels of each run, rows in step. Both samplings read the 2 x 2
// level pixels from a corner: the footprint's for averaging, half a pixel before the sample point
// for bilinear, whose weights come from the sample point.
template <eViewSampling M>
KESTROVA_AVX2 void TurnedRunsW(const SRun* runs, int32_t count, const SLevelExtent& ext, int32_t step,
                               const SEvenRows& even)
{
    const bool area = M == eViewSampling::area;
    const int64_t stepX = runs[0].stepX, stepY = runs[0].stepY;
    const int64_t toPoint = area ? 0 : step / 2, toCorner = area ? 0 : step / 2 - kHalf;
    const __m256i stepsX = LaneStepsW(stepX), stepsY = LaneStepsW(stepY);
    const __m128i shiftR = _mm_cvtsi32_si128(ext.r);
    const __m256i mask = _mm256_set1_epi32(kFixMask), one = _mm256_set1_epi32(kViewFixOne);
    const __m256i full = _mm256_set1_epi32(area ? step >> ext.r : kBilinearOne);
    int32_t octets = 0;
    for (int32_t r = 0; r < count; ++r) octets = std::max(octets, runs[r].n / 8);
    for (int32_t o = 0; o < octets; ++o)
        for (int32_t r = 0; r < count; ++r) {
            const SRun& run = runs[r];
            if (8 * o + 8 > run.n) continue;
            const int64_t X = run.X + 8 * o * stepX, Y = run.Y + 8 * o * stepY;
            const __m256i xs = _mm256_add_epi32(_mm256_set1_epi32(int32_t(X + toPoint)), stepsX);
            const __m256i ys = _mm256_add_epi32(_mm256_set1_epi32(int32_t(Y + toPoint)), stepsY);
            const __m256i wx0 = area ? WeightW(xs, mask, one, shiftR, full) : BilinearWeightW(xs);
            const __m256i wy0 = area ? WeightW(ys, mask, one, shiftR, full) : BilinearWeightW(ys);
            const __m256i wx1 = _mm256_sub_epi32(full, wx0), wy1 = _mm256_sub_epi32(full, wy0);
            const __m256i wl = PairsW(_mm256_mullo_epi16(wx0, wy0), _mm256_mullo_epi16(wx0, wy1));
            const __m256i wr = PairsW(_mm256_mullo_epi16(wx1, wy0), _mm256_mullo_epi16(wx1, wy1));
            __m256i sums[4];
            const int64_t cx = X + toCorner, cy = Y + toCorner;
            PairW<0>(sums, cx, cy, stepX, stepY, even, wl, wr);
            PairW<1>(sums, cx, cy, stepX, stepY, even, wl, wr);
            PairW<2>(sums, cx, cy, stepX, stepY, even, wl, wr);
            PairW<3>(sums, cx, cy, stepX, stepY, even, wl, wr);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(run.out + 8 * o),
                                area ? AreaPixelsW(sums, ext.norm) : BilinearPixelsW(sums));
        }
}

// The runs' pixels beyond what TurnedRunsW takes, in rest, where the wide vectors are on; else
// the runs themselves.
template <eViewSampling M>
const SRun* WideTurnedRuns(const SRun* runs, int32_t count, const SLevelExtent& ext, int32_t step,
                           const SEvenRows& even, SRun* rest)
{
    if (!WideVectorsEnabled()) return runs;
    TurnedRunsW<M>(runs, count, ext, step, even);
    for (int32_t r = 0; r < count; ++r) {
        const SRun& run = runs[r];
        const int32_t k = run.n & ~7;
        rest[r] = {run.out + k, run.n - k, run.X + k * run.stepX, run.Y + k * run.stepY, run.stepX, run.stepY};
    }
    return rest;
}

// Footprint averaging of at most 2 x 2 level pixels with weights of at most 8 x 8; a footprint
// inside one level pixel gets that pixel's whole weight, which the normalisation gives back
// unchanged.
void AreaRuns(const SRun* runs, int32_t count, const TMTC& level, const SLevelExtent& ext, int32_t step,
              const SEvenRows* even)
{
    const auto sample = OnePixel<eViewSampling::area>(level, ext, step);
    if (!QuadsFit(ext) || even == nullptr) return PlainRuns(runs, count, sample);
    if (count == 0) return;
    const int64_t stepX = runs[0].stepX, stepY = runs[0].stepY, stride = even->stride;
    SRun rest[kRowsInStep];
    runs = WideTurnedRuns<eViewSampling::area>(runs, count, ext, step, *even, rest);
    const __m128i stepsX = LaneSteps(stepX), stepsY = LaneSteps(stepY);
    const int32_t side = step >> ext.r;
    const SAreaLanes lanes(ext.norm);
    const __m128i shiftR = _mm_cvtsi32_si128(ext.r);
    const __m128i mask = _mm_set1_epi32(kFixMask), one = _mm_set1_epi32(kViewFixOne), sides = _mm_set1_epi32(side);
    auto quad = [&](uint32_t* out, int64_t X, int64_t Y) {
        const __m128i xs = Lanes4(X, stepsX), ys = Lanes4(Y, stepsY);
        const __m128i wx0 = Min32(_mm_srl_epi32(_mm_sub_epi32(one, _mm_and_si128(xs, mask)), shiftR), sides);
        const __m128i wy0 = Min32(_mm_srl_epi32(_mm_sub_epi32(one, _mm_and_si128(ys, mask)), shiftR), sides);
        const __m128i wx1 = _mm_sub_epi32(sides, wx0), wy1 = _mm_sub_epi32(sides, wy0);
        // Products of at most 8 x 8 in the low 16 bits of each lane.
        const __m128i wl = _mm_or_si128(_mm_mullo_epi16(wx0, wy0), _mm_slli_epi32(_mm_mullo_epi16(wx0, wy1), 16));
        const __m128i wr = _mm_or_si128(_mm_mullo_epi16(wx1, wy0), _mm_slli_epi32(_mm_mullo_epi16(wx1, wy1), 16));
        __m128i sums[4];
        ForLanes([&](auto j) {
            const int64_t px = (X + j * stepX) >> kViewFixShift, py = (Y + j * stepY) >> kViewFixShift;
            const uint32_t* top = even->row(py) + px;
            sums[j] = WeighedSums(top, top + stride, Broadcast<j>(wl), Broadcast<j>(wr));
        });
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lanes.pixels(sums));
    };
    RunsInStep(runs, count, quad, sample);
}

// Bilinear interpolation with 1/32 weights: the products of at most 32 x 32 and their sums of at
// most 1024 x 255 are taken in 32 bits.
void BilinearRuns(const SRun* runs, int32_t count, const TMTC& level, const SLevelExtent& ext, int32_t step,
                  const SEvenRows* even)
{
    const auto sample = OnePixel<eViewSampling::bilinear>(level, ext, step);
    if (!QuadsFit(ext) || even == nullptr) return PlainRuns(runs, count, sample);
    if (count == 0) return;
    const int64_t stepX = runs[0].stepX, stepY = runs[0].stepY, stride = even->stride;
    SRun rest[kRowsInStep];
    runs = WideTurnedRuns<eViewSampling::bilinear>(runs, count, ext, step, *even, rest);
    const __m128i stepsX = LaneSteps(stepX), stepsY = LaneSteps(stepY);
    const __m128i mask = _mm_set1_epi32(kFixMask), half = _mm_set1_epi32(kHalf), one = _mm_set1_epi32(kViewFixOne);
    const __m128i full = _mm_set1_epi32(kBilinearOne);
    // The weight of the left (upper) neighbour: (2048 - f) >> 7 below the middle, (6144 - f) >> 7
    // from it on.
    auto weight = [&](__m128i pos) {
        const __m128i t = _mm_sub_epi32(half, _mm_and_si128(pos, mask));
        const __m128i fromMiddle = _mm_srai_epi32(_mm_sub_epi32(t, _mm_set1_epi32(1)), 31);
        return _mm_srli_epi32(_mm_add_epi32(t, _mm_and_si128(fromMiddle, one)), kBilinearShift);
    };
    auto quad = [&](uint32_t* out, int64_t X, int64_t Y) {
        const int64_t sx = X + step / 2, sy = Y + step / 2;
        const __m128i a = weight(Lanes4(sx, stepsX)), b = weight(Lanes4(sy, stepsY));
        const __m128i a1 = _mm_sub_epi32(full, a), b1 = _mm_sub_epi32(full, b);
        const __m128i wl = _mm_or_si128(_mm_mullo_epi16(a, b), _mm_slli_epi32(_mm_mullo_epi16(a, b1), 16));
        const __m128i wr = _mm_or_si128(_mm_mullo_epi16(a1, b), _mm_slli_epi32(_mm_mullo_epi16(a1, b1), 16));
        __m128i sums[4];
        ForLanes([&](auto j) {
            const int64_t left = (sx + j * stepX - kHalf) >> kViewFixShift;
            const uint32_t* top = even->row((sy + j * stepY - kHalf) >> kViewFixShift) + left;
            sums[j] = WeighedSums(top, top + stride, Broadcast<j>(wl), Broadcast<j>(wr));
        });
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), BilinearPixels(sums));
    };
    RunsInStep(runs, count, quad, sample);
}

// An unturned view: every pixel of a view column reads the same two level columns with the same
// weights, every pixel of a view row the same two level rows. So a row's two level rows are weighed
// once per level column into 16-bit sums (at most 32 x 255), and each view pixel then weighs two
// neighbouring column sums: the products of its footprint, added in another order.
struct SColumns {
    int32_t first = 0, last = 0;      // the run's view columns, from the box's left edge
    int64_t lo = 0, hi = 0;           // the level columns the run reads
    std::vector<int32_t> at;          // per run pixel (padded to fours): its first level column less lo
    // Per run pixel: its two columns' weights for blue, green and red, none for alpha.
    struct SWeights {
        alignas(16) int16_t w[8];
    };
    std::vector<SWeights> weights;
};

template <eViewSampling M>
SColumns ColumnsOf(int64_t X0, int64_t stepX, int32_t w, const SLevelExtent& ext, int32_t step)
{
    SColumns c;
    RunOf(w, [&](int32_t i) { return FastInsideAxis<M>(X0 + i * stepX, ext.w, step); }, c.first, c.last);
    if (c.last == c.first) return c;
    const int64_t a = TapAt<M>(X0 + c.first * stepX, ext, step).index;
    const int64_t b = TapAt<M>(X0 + (c.last - 1) * stepX, ext, step).index;
    c.lo = std::min(a, b);
    c.hi = std::max(a, b) + 1;
    const size_t n = size_t(c.last - c.first);
    c.at.assign((n + 3) & ~size_t(3), 0);
    c.weights.assign(c.at.size(), SColumns::SWeights{});
    for (size_t i = 0; i < n; ++i) {
        const STap t = TapAt<M>(X0 + (c.first + int64_t(i)) * stepX, ext, step);
        c.at[i] = int32_t(t.index - c.lo);
        const int16_t w0 = int16_t(t.w0), w1 = int16_t(t.w1);
        c.weights[i] = {{w0, w1, w0, w1, w0, w1, 0, 0}};
    }
    return c;
}

// Sixteen bytes from lo in the low half, sixteen from hi in the high half.
KESTROVA_AVX2 inline __m256i HalvesW(const void* lo, const void* hi)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(lo))),
                                   _mm_loadu_si128(static_cast<const __m128i*>(hi)), 1);
}

// The column sums of the first multiple of four of cols level columns, four at a time; how many.
KESTROVA_AVX2 inline int64_t WeighColumnsW(const uint32_t* top, const uint32_t* bottom, int64_t cols, const STap& t,
                                           int16_t* sums)
{
    const __m256i w0 = _mm256_set1_epi16(int16_t(t.w0)), w1 = _mm256_set1_epi16(int16_t(t.w1));
    const int64_t done = cols & ~int64_t(3);
    for (int64_t x = 0; x < done; x += 4) {
        const __m256i a = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x)));
        const __m256i b = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + x * 4),
                            _mm256_add_epi16(_mm256_mullo_epi16(a, w0), _mm256_mullo_epi16(b, w1)));
    }
    return done;
}

// The first multiple of eight pixels of an unturned run from the column sums; how many.
template <eViewSampling M>
KESTROVA_AVX2 int32_t UnturnedPixelsW(uint32_t* out, const SColumns& c, const int16_t* sums, const SAreaNorm& norm)
{
    const int32_t done = (c.last - c.first) & ~7;
    for (int32_t i = 0; i < done; i += 8) {
        __m256i px[4];
        for (int j = 0; j < 4; ++j) {
            const size_t a = size_t(i + j), b = a + 4;
            const __m256i cols = HalvesW(&sums[size_t(c.at[a]) * 4], &sums[size_t(c.at[b]) * 4]);
            px[j] = _mm256_madd_epi16(_mm256_unpacklo_epi16(cols, _mm256_srli_si256(cols, 8)),
                                      HalvesW(c.weights[a].w, c.weights[b].w));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            M == eViewSampling::area ? AreaPixelsW(px, norm) : BilinearPixelsW(px));
    }
    return done;
}

// The run of one view row whose footprints' corners lie at level height Y; sums is the caller's
// scratch.
template <eViewSampling M>
void UnturnedRun(uint32_t* out, const SColumns& c, int64_t Y, const TMTC& level, const SLevelExtent& ext, int32_t step,
                 std::vector<int16_t>& sums)
{
    const STap t = TapAt<M>(Y, ext, step);
    const uint32_t* top = LevelRow(level, t.index) + c.lo;
    const uint32_t* bottom = LevelRow(level, t.index + 1) + c.lo;
    const int64_t cols = c.hi - c.lo + 1;
    sums.resize(size_t(cols) * 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i w0 = _mm_set1_epi16(int16_t(t.w0)), w1 = _mm_set1_epi16(int16_t(t.w1));
    auto weigh = [&](__m128i a, __m128i b) {
        return _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), w0),
                             _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), w1));
    };
    const bool wide = WideVectorsEnabled();
    int64_t x = wide ? WeighColumnsW(top, bottom, cols, t, sums.data()) : 0;
    for (; x + 2 <= cols; x += 2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums[size_t(x) * 4]),
                         weigh(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + x)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + x))));
    if (x < cols)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&sums[size_t(x) * 4]),
                         weigh(_mm_cvtsi32_si128(int32_t(top[x])), _mm_cvtsi32_si128(int32_t(bottom[x]))));
    const SAreaLanes lanes(ext.norm);
    const int32_t n = c.last - c.first;
    for (int32_t i = wide ? UnturnedPixelsW<M>(out, c, sums.data(), ext.norm) : 0; i < n; i += 4) {
        __m128i px[4];
        for (int j = 0; j < 4; ++j) {
            // Columns k and k + 1, interleaved channel by channel for one multiply-add.
            const int16_t* at = &sums[size_t(c.at[size_t(i + j)]) * 4];
            const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            const __m128i w = _mm_load_si128(reinterpret_cast<const __m128i*>(c.weights[size_t(i + j)].w));
            px[j] = _mm_madd_epi16(_mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8)), w);
        }
        const __m128i four = M == eViewSampling::area ? lanes.pixels(px) : BilinearPixels(px);
        if (i + 4 <= n) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), four);
        } else {
            alignas(16) uint32_t tail[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(tail), four);
            std::memcpy(out + i, tail, size_t(n - i) * 4);
        }
    }
}

#else

void AreaRuns(const SRun* runs, int32_t count, const TMTC& level, const SLevelExtent& ext, int32_t step,
              const SEvenRows*)
{
    PlainRuns(runs, count, OnePixel<eViewSampling::area>(level, ext, step));
}

void BilinearRuns(const SRun* runs, int32_t count, const TMTC& level, const SLevelExtent& ext, int32_t step,
                  const SEvenRows*)
{
    PlainRuns(runs, count, OnePixel<eViewSampling::bilinear>(level, ext, step));
}

#endif

template <eViewSampling M>
void FastRuns(const SRun* runs, int32_t count, const TMTC& level, const SLevelExtent& ext, int32_t step,
              const SEvenRows* even)
{
    switch (M) {
        case eViewSampling::nearest: NearestRuns(runs, count, level, step); break;
        case eViewSampling::area: AreaRuns(runs, count, level, ext, step, even); break;
        case eViewSampling::bilinear: BilinearRuns(runs, count, level, ext, step, even); break;
    }
}

}  // namespace

void RenderViewBox(TMTC& view, const sBox& box, const TMTC& level, const SViewRenderParams& p)
{
    sBox b = box;
    if (!BoxClipToSize(b, {view.Width(), view.Height()}) || !BoxClipToSize(b, p.viewport)) return;
    if (level.Width() <= 0 || level.Height() <= 0) {
        for (int32_t y = b.y; y < b.y + b.h; ++y)
            std::fill_n(&view.pixelAt(b.x, y)->all, b.w, p.background | kOpaque);
        return;
    }
    const SLevelExtent ext = ExtentOf(level, p.step);
    SEvenRows evenRows;
    const SEvenRows* even = EvenRows(level, evenRows) ? &evenRows : nullptr;
    // Stepping one view pixel to the right adds (c, s) to the footprint corner (subtracts when
    // mirrored); only the row start is multiplied out.
    const int64_t stepX = p.mirrored ? -int64_t(p.shiftCos) : int64_t(p.shiftCos);
    const int64_t stepY = p.mirrored ? -int64_t(p.shiftSin) : int64_t(p.shiftSin);
    const int64_t dx = p.mirrored ? int64_t(p.viewport.x / 2) - b.x : int64_t(b.x) - p.viewport.x / 2;
    // A narrow box (the strip a scroll step uncovers) takes taller bands: waking the pool for a
    // few pixels a row costs more than the rows.
    const int32_t bandRows = std::max(kRenderBandRows, kRenderBandPixels / std::max(b.w, 1));
    auto render = [&]<eViewSampling M>() {
#if defined(__SSE2__)
        const bool unturned = M != eViewSampling::nearest && stepY == 0 && p.showCanvas && QuadsFit(ext);
        const SColumns columns =
            unturned ? ColumnsOf<M>(dx * p.shiftCos + p.center.x, stepX, b.w, ext, p.step) : SColumns{};
#endif
        worker_pool::ParallelBands(b.y, b.y + b.h, bandRows, [&](int32_t y0, int32_t y1) {
            [[maybe_unused]] std::vector<int16_t> sums;
            SRun runs[kRowsInStep];
            int32_t count = 0;
            // A narrow box reads a few pixels of many level rows, each far from the last: their
            // lines are asked for at once, so that the misses overlap instead of following each
            // other row by row.
            if (b.w <= kNarrowBoxWidth)
                for (int32_t y = y0; y < y1; ++y) {
                    const int64_t dy = int64_t(y) - p.viewport.y / 2;
                    const int64_t X = dx * p.shiftCos + p.center.x - dy * p.shiftSin + p.step / 2;
                    const int64_t Y = dx * p.shiftSin + dy * p.shiftCos + p.center.y + p.step / 2;
                    // The row's first and last sample.
                    for (const int64_t i : {int64_t(0), int64_t(b.w - 1)}) {
                        const int64_t x = X + i * stepX, yy = Y + i * stepY;
                        if (x >= 0 && yy >= 0 && x < ext.w && yy < ext.h)
                            __builtin_prefetch(LevelRow(level, yy >> kViewFixShift) + (x >> kViewFixShift));
                    }
                }
            for (int32_t y = y0; y < y1; ++y) {
                const int64_t dy = int64_t(y) - p.viewport.y / 2;
                const int64_t X0 = dx * p.shiftCos + p.center.x - dy * p.shiftSin;
                const int64_t Y0 = dx * p.shiftSin + dy * p.shiftCos + p.center.y;
                uint32_t* out = &view.pixelAt(b.x, y)->all;
                auto plain = [&](int32_t i0, int32_t i1) {
                    int64_t X = X0 + i0 * stepX, Y = Y0 + i0 * stepY;
                    for (int32_t i = i0; i < i1; ++i, X += stepX, Y += stepY)
                        out[i] = SampleAs<M>(X, Y, level, ext, p) | kOpaque;
                };
#if defined(__SSE2__)
                if (unturned) {
                    const bool inside = columns.last > columns.first && FastInsideAxis<M>(Y0, ext.h, p.step);
                    const int32_t first = inside ? columns.first : 0, last = inside ? columns.last : 0;
                    plain(0, first);
                    if (inside) UnturnedRun<M>(out + first, columns, Y0, level, ext, p.step, sums);
                    plain(last, b.w);
                    continue;
                }
#endif
                // The pixels the fast kernel may take form one run [first, last); the ones before and
                // after it touch the level's edge or miss the level, and go the plain way. A
                // checkerboard goes the plain way throughout.
                int32_t first = 0, last = 0;
                if (p.showCanvas)
                    RunOf(b.w, [&](int32_t i) { return FastInside<M>(X0 + i * stepX, Y0 + i * stepY, ext, p.step); },
                          first, last);
                plain(0, first);
                plain(std::max(first, last), b.w);
                if (last > first)
                    runs[count++] = {out + first, last - first, X0 + first * stepX, Y0 + first * stepY, stepX, stepY};
                if (count == kRowsInStep) {
                    FastRuns<M>(runs, count, level, ext, p.step, even);
                    count = 0;
                }
            }
            FastRuns<M>(runs, count, level, ext, p.step, even);
        });
    };
    switch (p.sampling) {
        case eViewSampling::nearest: render.template operator()<eViewSampling::nearest>(); break;
        case eViewSampling::area: render.template operator()<eViewSampling::area>(); break;
        case eViewSampling::bilinear: render.template operator()<eViewSampling::bilinear>(); break;
    }
}

// ---- selection outline ----

void TViewAnts::resize(const sSize& viewport)
{
    const int32_t w = std::max(width_, viewport.x), h = std::max(height_, viewport.y);
    if (w == width_ && h == height_) return;
    std::vector<uint8_t> grown(size_t(w) * size_t(h), 0);
    for (int32_t y = 0; y < height_; ++y)
        std::memcpy(&grown[size_t(y) * size_t(w)], &buf_[size_t(y) * size_t(width_)], size_t(width_));
    buf_ = std::move(grown);
    width_ = w;
    height_ = h;
}

void TViewAnts::clear() { std::fill(buf_.begin(), buf_.end(), 0); }

void TViewAnts::update(const sBox* box, const TViewGeometry& g, bool visible, TChannel& work,
                       const MaskCopyFn& copyMask)
{
    resize(g.FViewportSize);
    if (!visible) {
        clear();
        return;
    }
    const sSize paper = g.FPaperSize;
    if (work.Width() < paper.x || work.Height() < paper.y) {
        work.Resize(std::max(work.Width(), paper.x), std::max(work.Height(), paper.y));
        work.PixelFill(0);
    }
    sBox b = box ? *box : SizeToBox(g.FViewportSize);
    if (!BoxClipToSize(b, g.FViewportSize)) return;
    const int32_t k = g.GetImageIndex();
    sBox grown = b;
    BoxInset(grown, -32);
    sBox pbox = g.ViewBox2PaperBox(grown, k);
    BoxInset(pbox, -32);
    const sSize lv = g.levelSize(k);
    sBox copyBox = pbox;
    const bool any = BoxClipToSize(copyBox, lv) && BoxClipToSize(copyBox, {work.Width(), work.Height()});
    const bool tried = any && copyMask;
    const bool copied = tried && copyMask(work, k, copyBox);
    // Inside: the mask at the level position of the pixel's corner is at least half. Along a row
    // the position steps by the shifts, as the renderer steps (the column step turned round when
    // mirrored); positions beyond the level or the channel are outside.
    const int64_t c = g.FShiftCos, s = g.FShiftSin;
    const int32_t W = g.FViewportSize.x, H = g.FViewportSize.y;
    const int64_t stepX = g.FViewFlipHorizontal ? -c : c, stepY = g.FViewFlipHorizontal ? -s : s;
    const int64_t limX = int64_t(std::min(lv.x, work.Width())) << kViewFixShift;
    const int64_t limY = int64_t(std::min(lv.y, work.Height())) << kViewFixShift;
    const uint8_t* row0 = copied ? work.seek(0, 0) : nullptr;
    const int64_t skip = work.getSkipLineSize();
    // Three rows of W + 2 values roll down the box: the row above, this row, the row below.
    const int32_t rw = b.w + 2;
    std::vector<uint8_t> rows(size_t(rw) * 3);
    auto fill = [&](uint8_t* row, int32_t y) {
        if (!copied) {
            std::memset(row, 0, size_t(rw));
            return;
        }
        const int32_t x0 = b.x - 1;
        const int64_t dx = g.FViewFlipHorizontal ? int64_t(W / 2) - x0 : int64_t(x0) - W / 2;
        const int64_t dy = int64_t(y) - H / 2;
        int64_t X = dx * c + g.FViewCenter.x - dy * s;
        int64_t Y = dx * s + dy * c + g.FViewCenter.y;
        for (int32_t i = 0; i < rw; ++i, X += stepX, Y += stepY) {
            // Negative positions compare as huge: one unsigned test per axis, and no branch.
            const bool ok = (uint64_t(X) < uint64_t(limX)) & (uint64_t(Y) < uint64_t(limY));
            const int64_t at = ok ? (Y >> kViewFixShift) * skip + (X >> kViewFixShift) : 0;
            row[i] = uint8_t(ok & (row0[at] >= 128));
        }
    };
    uint8_t* above = &rows[0];
    uint8_t* cur = &rows[size_t(rw)];
    uint8_t* below = &rows[size_t(rw) * 2];
    fill(above, b.y - 1);
    fill(cur, b.y);
    for (int32_t y = b.y; y < b.y + b.h; ++y) {
        fill(below, y + 1);
        uint8_t* out = &buf_[size_t(y) * size_t(width_) + size_t(b.x)];
        for (int32_t i = 0; i < b.w; ++i) {
            const bool in = cur[i + 1] != 0;
            const bool edge = !cur[i] || !cur[i + 2] || !above[i + 1] || !below[i + 1];
            out[i] = in && edge ? 1 : 0;
        }
        std::swap(above, cur);
        std::swap(cur, below);
    }
    // The channel is as large as the document and zero outside what a computation copied in:
    // clearing the copied rows keeps it so at a strip's cost, where clearing all of it cost a
    // whole document's bytes at every scroll step.
    if (tried)
        for (int32_t y = copyBox.y; y < copyBox.y + copyBox.h; ++y)
            std::memset(work.seek(copyBox.x, y), 0, size_t(copyBox.w));
}

void TViewAnts::shift(int32_t dx, int32_t dy, const TViewGeometry& g, bool visible, TChannel& work,
                      const MaskCopyFn& copyMask)
{
    resize(g.FViewportSize);
    const int32_t W = g.FViewportSize.x, H = g.FViewportSize.y;
    if (std::abs(dx) >= W || std::abs(dy) >= H) {
        update(nullptr, g, visible, work, copyMask);
        return;
    }
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* row = &buf_[size_t(y) * size_t(width_)];
        if (dx > 0)
            std::memmove(row, row + dx, size_t(W - dx));
        else if (dx < 0)
            std::memmove(row - dx, row, size_t(W + dx));
    }
    if (dy > 0)
        for (int32_t y = 0; y < H - dy; ++y)
            std::memcpy(&buf_[size_t(y) * size_t(width_)], &buf_[size_t(y + dy) * size_t(width_)], size_t(W));
    else if (dy < 0)
        for (int32_t y = H - 1; y >= -dy; --y)
            std::memcpy(&buf_[size_t(y) * size_t(width_)], &buf_[size_t(y + dy) * size_t(width_)], size_t(W));
    sBox col{0, 0, 0, H};
    if (dx < 0) col = {0, 0, -dx, H};
    if (dx > 0) col = {W - dx, 0, dx, H};
    if (col.w > 0) update(&col, g, visible, work, copyMask);
    const int32_t rx0 = dx < 0 ? -dx : 0, rx1 = dx > 0 ? W - dx : W;
    if (dy < 0) {
        const sBox rows{rx0, 0, rx1 - rx0, -dy};
        update(&rows, g, visible, work, copyMask);
    } else if (dy > 0) {
        const sBox rows{rx0, H - dy, rx1 - rx0, dy};
        update(&rows, g, visible, work, copyMask);
    }
}

void TViewAnts::draw(TMTC& image, const sBox& box, const sSize& viewport, int32_t phase) const
{
    sBox b = box;
    if (!BoxClipToSize(b, viewport) || !BoxClipToSize(b, {image.Width(), image.Height()})) return;
    for (int32_t y = b.y; y < b.y + b.h; ++y)
        for (int32_t x = b.x; x < b.x + b.w; ++x) {
            if (x >= width_ || y >= height_ || !at(x, y)) continue;
            image.pixelAt(x, y)->all = ((x + y + phase) & 4) == 0 ? 0xFFFFFFFFu : 0xFF000000u;
        }
}
