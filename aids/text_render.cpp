#include "aids/text_render.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cmath>
#include <type_traits>
#include <vector>

#include "image/pixel_put.h"
#include "platform/simd_paths.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// A glyph image side or area beyond these comes from damaged data, not from a font.
constexpr int64_t kMaxGlyphSide = 16384;
constexpr int64_t kMaxGlyphArea = int64_t(1) << 24;

struct SOutlineEdge {
    int32_t x, y, direction;
};

bool IsLineBreak(char16_t c)
{
    return c == 13 || c == 10;
}

// Truncates toward zero and clamps to 0..hi; a value that is not a number counts as 0.
int32_t ToSubsample(float v, int32_t hi)
{
    // max(0, v) with 0 first takes 0 for a value that is not a number: no branches, which the
    // points of a glyph would mispredict.
    return int32_t(std::min(std::max(0.0f, v), float(hi)));
}

int32_t CellHeight(const TFontList& list, int32_t i)
{
    return list.getFontSize(i).y;
}

// Left/top padding between the black box and the glyph image's edge.
int32_t PadX(const GLYPHMETRICS& gm)
{
    const uint32_t w = (gm.gmBlackBoxX + 3u) & ~1u;
    return int32_t(w - gm.gmBlackBoxX) / 2;
}

int32_t PadY(const GLYPHMETRICS& gm)
{
    const uint32_t h = (gm.gmBlackBoxY + 3u) & ~1u;
    return int32_t(h - gm.gmBlackBoxY);
}

void CompositeImage(TMTC& target, const TMTC& src, int32_t dx, int32_t dy)
{
    const int32_t x0 = std::max(0, -dx), x1 = std::min(src.Width(), target.Width() - dx);
    const int32_t y0 = std::max(0, -dy), y1 = std::min(src.Height(), target.Height() - dy);
    if (x0 >= x1 || y0 >= y1) return;
    for (int32_t y = y0; y < y1; ++y) {
        const sBGRA* s = src.pixelAt(x0, y);
        sBGRA* d = target.pixelAt(dx + x0, dy + y);
        for (int32_t x = 0; x < x1 - x0; ++x) PixelPutOver(d + x, s[x].all, s[x].A);
    }
}

void CompositeMask(TChannel& target, const TChannel& src, int32_t dx, int32_t dy)
{
    const int32_t x0 = std::max(0, -dx), x1 = std::min(src.Width(), target.Width() - dx);
    const int32_t y0 = std::max(0, -dy), y1 = std::min(src.Height(), target.Height() - dy);
    if (x0 >= x1 || y0 >= y1) return;
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* s = src.seek(x0, y);
        uint8_t* d = target.seek(dx + x0, dy + y);
        for (int32_t x = 0; x < x1 - x0; ++x) d[x] = std::max(d[x], s[x]);
    }
}

// The size a cell's rendering occupies, or false when it has none to draw.
template <bool Mask>
bool CellPicture(const TEditTextData& c, sSize& sz)
{
    if (!c.FFontData) return false;
    if constexpr (Mask) {
        if (!c.FMask || !c.FMask->isEnable()) return false;
        sz = {c.FMask->Width(), c.FMask->Height()};
    } else {
        if (!c.FImage || !c.FImage->isEnable()) return false;
        sz = {c.FImage->Width(), c.FImage->Height()};
    }
    return true;
}

// Positions beyond this lie far outside any image; they are held there so that the sums of a long
// damaged text never overflow.
constexpr int64_t kFarAway = int64_t(1) << 30;

int32_t Far(int64_t v)
{
    return int32_t(std::clamp(v, -kFarAway, kFarAway));
}

template <bool Mask, class Target>
void DrawCells(const TFontList* list, sPos origin, sRect& rect, Target& target)
{
    if (!list) return;
    const int32_t n = list->Count();
    int64_t penX = rect.x0, penY = rect.y0;
    int64_t bx0 = penX, by0 = penY, bx1 = penX, by1 = penY;
    auto put = [&](const TEditTextData& c, int64_t dx, int64_t dy) {
        if constexpr (Mask) CompositeMask(target, *c.FMask, Far(dx), Far(dy));
        else CompositeImage(target, *c.FImage, Far(dx), Far(dy));
    };
    // A negatively kerned image cell bounds by its plain increment; a mask cell only when last.
    auto advanceOf = [&](int32_t i, int64_t inc, int64_t size, int64_t kerning) {
        const bool plain = kerning < 0 && (!Mask || i == n - 1);
        return plain ? inc : std::max(inc, size) + kerning;
    };
    auto bound = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
        bx0 = std::min(bx0, x0);
        by0 = std::min(by0, y0);
        bx1 = std::max(bx1, x1);
        by1 = std::max(by1, y1);
    };
    auto done = [&] { rect = {Far(bx0), Far(by0), Far(bx1), Far(by1)}; };
    if (!list->FVert) {
        int64_t maxDescent = 0;
        for (int32_t i = 0; i < n; ++i) {
            const TEditTextData* c = list->Items(i);
            if (!c || !IsSaneTextCell(*c)) continue;
            if (c->FFontData) maxDescent = std::max<int64_t>(maxDescent, c->FFontData->FTextInfo.tmDescent);
            if (c->FCharacter == 13) {
                int32_t nextH = 0;
                if (!GetNextLineHeight(nextH, list, i)) nextH = 0;
                penX = origin.x;
                penY = Far(penY + maxDescent + nextH + c->FStyleData.leading);
                maxDescent = 0;
                continue;
            }
            if (c->FCharacter == 10) continue;
            sSize sz;
            if (!CellPicture<Mask>(*c, sz)) continue;
            const GLYPHMETRICS& gm = c->FFontData->FGlyphInfo;
            const int64_t dx = penX + gm.gmptGlyphOriginX - 1 + PadX(gm);
            const int64_t dy = penY - (gm.gmptGlyphOriginY - 1) - PadY(gm);
            put(*c, dx, dy);
            const int64_t kerning = c->FStyleData.kerning;
            bound(dx, dy, dx + advanceOf(i, gm.gmCellIncX, sz.x, kerning), dy + sz.y);
            penX = Far(penX + gm.gmCellIncX + kerning);
        }
        done();
        return;
    }
    int32_t colW = 0;
    if (!GetLineHeightAt(colW, list, 0)) return;
    int64_t maxInternal = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TEditTextData* c = list->Items(i);
        if (!c || !IsSaneTextCell(*c)) continue;
        if (c->FFontData) maxInternal = std::max<int64_t>(maxInternal, c->FFontData->FTextInfo.tmInternalLeading);
        if (c->FCharacter == 13) continue;
        if (c->FCharacter == 10) {
            penX = Far(penX - (colW + maxInternal + c->FStyleData.leading));
            int32_t h = colW;
            if (GetNextLineHeight(h, list, i)) colW = h;
            penY = origin.y;
            maxInternal = 0;
            continue;
        }
        sSize sz;
        if (!CellPicture<Mask>(*c, sz)) continue;
        const GLYPHMETRICS& gm = c->FFontData->FGlyphInfo;
        const int64_t dx = penX - colW + (int64_t(colW) - CellHeight(*list, i)) / 2 + gm.gmptGlyphOriginX + PadX(gm);
        const int64_t dy = penY - gm.gmptGlyphOriginY - PadY(gm);
        put(*c, dx, dy);
        const int64_t kerning = c->FStyleData.kerning;
        bound(dx, dy, dx + sz.x, dy + advanceOf(i, gm.gmCellIncY, sz.y, kerning));
        penY = Far(penY + gm.gmCellIncY + kerning);
    }
    done();
}

// The weights of the four points of a cubic at t.
std::array<float, 4> Weights(float t)
{
    const float u = 1.0f - t;
    return {u * u * u, 3.0f * t * u * u, 3.0f * t * t * u, t * t * t};
}

sFPos Bezier(const SCubicCurve& c, float t)
{
    const auto [b0, b1, b2, b3] = Weights(t);
    return {b0 * c.startPoint.x + b1 * c.controlPointS.x + b2 * c.controlPointE.x + b3 * c.endPoint.x,
            b0 * c.startPoint.y + b1 * c.controlPointS.y + b2 * c.controlPointE.y + b3 * c.endPoint.y};
}

struct SFlattener {
    const SCubicCurve& c;
    float maxX, maxY;
    TApproximateOutLine& out;
#if defined(__SSE2__)
    // x and y together in the low lanes: one min, one max and one store a segment.
    __m128 limit = _mm_setr_ps(maxX, maxY, 0.0f, 0.0f);
    __m128 from = _mm_setzero_ps();  // where the next segment starts, clamped

    // std::clamp's value for every input, NaN and -0 included: min(limit, v) is v unless limit
    // < v, and max(0, v) is v unless 0 > v, as std::min(v, limit) and std::max(v, 0) decide.
    __m128 clamp(sFPos p) const { return _mm_max_ps(_mm_setzero_ps(), _mm_min_ps(limit, _mm_setr_ps(p.x, p.y, 0.0f, 0.0f))); }
    __attribute__((always_inline)) void lineTo(sFPos p)
    {
        const __m128 to = clamp(p);
        SApproximateCurve seg;
        _mm_storeu_ps(&seg.startPoint.x, _mm_movelh_ps(from, to));
        out.push_back(seg);
        from = to;
    }
#else
    sFPos from{};  // where the next segment starts, clamped

    // std::clamp's value for every input, NaN and -0 included, in one min and one max, where
    // std::clamp's branches would mispredict at every point outside.
    sFPos clamp(sFPos p) const { return {std::max(std::min(p.x, maxX), 0.0f), std::max(std::min(p.y, maxY), 0.0f)}; }
    __attribute__((always_inline)) void lineTo(sFPos p)
    {
        const sFPos to = clamp(p);
        out.push_back({from, to});
        from = to;
    }
#endif
    static bool far(sFPos a, sFPos m, sFPos q)
    {
        const float ex = (a.x + m.x) / 2.0f - q.x, ey = (a.y + m.y) / 2.0f - q.y;
        return ex * ex + ey * ey >= 1.0f;
    }
    // From pa to pb, m the curve at the middle of ta..tb. The quarter points that decide a split
    // are the halves' middles, so they are handed down rather than evaluated again.
    // Depth is bounded: huge coordinates would otherwise split until the parameter stops moving.
    void subdivide(sFPos pa, float ta, float tb, sFPos m, sFPos pb, int32_t depth)
    {
        const float mid = (ta + tb) / 2.0f;
        if (depth >= 16) {
            lineTo(m);
            lineTo(pb);
            return;
        }
        const sFPos q0 = Bezier(c, (ta + mid) / 2.0f);
        if (far(pa, m, q0)) subdivide(pa, ta, mid, q0, m, depth + 1);
        else lineTo(m);
        const sFPos q1 = Bezier(c, (mid + tb) / 2.0f);
        if (far(pb, m, q1)) subdivide(m, mid, tb, q1, pb, depth + 1);
        else lineTo(pb);
    }
};

#if defined(__SSE2__)
// Weight i of a cubic at four parameters, lane by lane.
struct SLaneWeights {
    __m128 w[4];
};

SLaneWeights LaneWeights(std::array<float, 4> ts)
{
    const std::array<float, 4> b[4] = {Weights(ts[0]), Weights(ts[1]), Weights(ts[2]), Weights(ts[3])};
    SLaneWeights l;
    for (int i = 0; i < 4; ++i) l.w[i] = _mm_setr_ps(b[0][size_t(i)], b[1][size_t(i)], b[2][size_t(i)], b[3][size_t(i)]);
    return l;
}

// The parameters whose points decide the splits of a curve's first two levels: the quarters
// with the middle (the fourth lane repeats it), and the eighths between.
const SLaneWeights kQuarterWeights = LaneWeights({0.25f, 0.5f, 0.75f, 0.5f});
const SLaneWeights kEighthWeights = LaneWeights({0.125f, 0.375f, 0.625f, 0.875f});

// One coordinate of the curve at the four parameters: Bezier's products and sums lane by lane,
// in its order, so the same bits.
__m128 LaneCoordinate(const SLaneWeights& b, const __m128 (&v)[4])
{
    const __m128 s = _mm_add_ps(_mm_mul_ps(b.w[0], v[0]), _mm_mul_ps(b.w[1], v[1]));
    return _mm_add_ps(_mm_add_ps(s, _mm_mul_ps(b.w[2], v[2])), _mm_mul_ps(b.w[3], v[3]));
}

// SFlattener::far lane by lane: a bit per lane.
int FarLanes(__m128 ax, __m128 ay, __m128 mx, __m128 my, __m128 qx, __m128 qy)
{
    // Halving by a product: the same rounding as the division.
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 ex = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(ax, mx), half), qx);
    const __m128 ey = _mm_sub_ps(_mm_mul_ps(_mm_add_ps(ay, my), half), qy);
    const __m128 d = _mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey));
    return _mm_movemask_ps(_mm_cmpge_ps(d, _mm_set1_ps(1.0f)));
}

template <int I>
__m128 Lane(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(I, I, I, I));
}
#endif

}  // namespace

void FlattenGlyphOutline(const std::vector<SCubicCurve>& curves, int32_t factor, int32_t w, int32_t h,
                         TApproximateOutLine& out)
{
    const float f = float(factor);
    const float maxX = float(factor * w - 1), maxY = float(factor * h - 1);
    // Two segments a curve is more than a glyph's curves take on average: a new cell's outline
    // grows once instead of doubling its way up (and still doubles when appended to again).
    const size_t room = out.size() + 2 * curves.size();
    if (out.capacity() < room) out.reserve(std::max(room, 2 * out.capacity()));
    for (const SCubicCurve& src : curves) {
        const SCubicCurve c{{src.startPoint.x * f, src.startPoint.y * f},
                            {src.controlPointS.x * f, src.controlPointS.y * f},
                            {src.controlPointE.x * f, src.controlPointE.y * f},
                            {src.endPoint.x * f, src.endPoint.y * f}};
        SFlattener fl{c, maxX, maxY, out};
        fl.from = fl.clamp(c.startPoint);
#if defined(__SSE2__)
        const __m128 lo = _mm_loadu_ps(&c.startPoint.x), hi = _mm_loadu_ps(&c.controlPointE.x);
        const __m128 xs = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));  // x of the four points
        const __m128 ys = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
        const bool sameX = _mm_movemask_ps(_mm_cmpeq_ps(xs, Lane<0>(xs))) == 15;
        const bool sameY = _mm_movemask_ps(_mm_cmpeq_ps(ys, Lane<0>(ys))) == 15;
#else
        const bool sameX = c.startPoint.x == c.controlPointS.x && c.startPoint.x == c.controlPointE.x &&
                           c.startPoint.x == c.endPoint.x;
        const bool sameY = c.startPoint.y == c.controlPointS.y && c.startPoint.y == c.controlPointE.y &&
                           c.startPoint.y == c.endPoint.y;
#endif
        if (sameX || sameY) {
            fl.lineTo(c.endPoint);
            continue;
        }
#if defined(__SSE2__)
        // Nearly every curve of a glyph ends its splits within two levels: those levels' points
        // are taken four at a time and their tests made together, and deeper splits go on in
        // subdivide. The same points, tests and order of segments.
        const __m128 px[4] = {Lane<0>(xs), Lane<1>(xs), Lane<2>(xs), Lane<3>(xs)};
        const __m128 py[4] = {Lane<0>(ys), Lane<1>(ys), Lane<2>(ys), Lane<3>(ys)};
        // Lanes: q0 at 1/4, m at 1/2, q1 at 3/4; the halves' tests in lanes 0 and 2.
        const __m128 qx = LaneCoordinate(kQuarterWeights, px), qy = LaneCoordinate(kQuarterWeights, py);
        const __m128 mx = Lane<1>(qx), my = Lane<1>(qy);
        const int halves = FarLanes(_mm_shuffle_ps(xs, xs, _MM_SHUFFLE(3, 3, 0, 0)),
                                    _mm_shuffle_ps(ys, ys, _MM_SHUFFLE(3, 3, 0, 0)), mx, my, qx, qy);
        alignas(16) float x4[4], y4[4];
        _mm_store_ps(x4, qx);
        _mm_store_ps(y4, qy);
        const sFPos p0 = c.startPoint, q0{x4[0], y4[0]}, m{x4[1], y4[1]}, q1{x4[2], y4[2]}, p3 = c.endPoint;
        if ((halves & 5) == 0) {
            fl.lineTo(m);
            fl.lineTo(p3);
            continue;
        }
        // Lanes: the eighths 1, 3, 5, 7, tested against the quarters' nodes: (p0, q0), (m, q0),
        // (m, q1), (p3, q1).
        const __m128 ex = LaneCoordinate(kEighthWeights, px), ey = LaneCoordinate(kEighthWeights, py);
        const __m128 ax = _mm_shuffle_ps(xs, qx, _MM_SHUFFLE(1, 1, 3, 0)), ay = _mm_shuffle_ps(ys, qy, _MM_SHUFFLE(1, 1, 3, 0));
        const int eighths = FarLanes(_mm_shuffle_ps(ax, ax, _MM_SHUFFLE(1, 3, 2, 0)), _mm_shuffle_ps(ay, ay, _MM_SHUFFLE(1, 3, 2, 0)),
                                     _mm_shuffle_ps(qx, qx, _MM_SHUFFLE(2, 2, 0, 0)), _mm_shuffle_ps(qy, qy, _MM_SHUFFLE(2, 2, 0, 0)),
                                     ex, ey);
        _mm_store_ps(x4, ex);
        _mm_store_ps(y4, ey);
        const sFPos e[4] = {{x4[0], y4[0]}, {x4[1], y4[1]}, {x4[2], y4[2]}, {x4[3], y4[3]}};
        // One half, from a through its quarter point q to b from parameter t0 on: a line unless it
        // splits, then each quarter split further where its eighth point (far bit) lies far.
        auto half = [&](bool split, int far, sFPos a, sFPos q, sFPos b, float t0, const sFPos* eighth) __attribute__((always_inline)) {
            if (!split) {
                fl.lineTo(b);
                return;
            }
            if (far & 1) fl.subdivide(a, t0, t0 + 0.25f, eighth[0], q, 2);
            else fl.lineTo(q);
            if (far & 2) fl.subdivide(q, t0 + 0.25f, t0 + 0.5f, eighth[1], b, 2);
            else fl.lineTo(b);
        };
        half((halves & 1) != 0, eighths, p0, q0, m, 0.0f, e);
        half((halves & 4) != 0, eighths >> 2, m, q1, p3, 0.5f, e + 2);
#else
        fl.subdivide(c.startPoint, 0.0f, 1.0f, Bezier(c, 0.5f), c.endPoint, 0);
#endif
    }
}

int32_t GlyphSupersampling(int32_t pointSize)
{
    return pointSize <= 200 ? 8 : 4;
}

sSize GlyphImageSize(const GLYPHMETRICS& gm)
{
    const int64_t w = (int64_t(gm.gmBlackBoxX) + 3) & ~int64_t(1);
    const int64_t h = (int64_t(gm.gmBlackBoxY) + 3) & ~int64_t(1);
    if (w > kMaxGlyphSide || h > kMaxGlyphSide || w * h > kMaxGlyphArea) return {0, 0};
    return {int32_t(w), int32_t(h)};
}

namespace {

// A segment on the subsample grid (W x H, y up), ends ordered by x: direction +1 downward, -1
// upward, 0 flat or not a number.
struct SGridSegment {
    int32_t dir, xa, ya, xb, yb;
};

// Inlined: the call and the returned fields through memory cost more than the work.
inline __attribute__((always_inline)) SGridSegment ToGrid(const SApproximateCurve& seg, int32_t W, int32_t H)
{
    SGridSegment g;
    g.dir = seg.endPoint.y < seg.startPoint.y ? 1 : (seg.endPoint.y > seg.startPoint.y ? -1 : 0);
    g.xa = ToSubsample(seg.startPoint.x, W - 1);
    g.ya = ToSubsample(seg.startPoint.y, H - 1);
    g.xb = ToSubsample(seg.endPoint.x, W - 1);
    g.yb = ToSubsample(seg.endPoint.y, H - 1);
    if (g.xb < g.xa) {
        std::swap(g.xa, g.xb);
        std::swap(g.ya, g.yb);
    }
    return g;
}

// Walks every segment's edge crossings on the subsample grid (W x H, y up), in outline order:
// emit(x, y, direction) per crossing.
template <class Emit>
void ForEachOutlineEdge(const TApproximateOutLine& outline, int32_t W, int32_t H, Emit&& emit)
{
    for (const SApproximateCurve& seg : outline) {
        // Named copies rather than a structured binding: the walk's lambda captures them.
        const SGridSegment g = ToGrid(seg, W, H);
        const int32_t dir = g.dir, xa = g.xa, ya = g.ya, xb = g.xb, yb = g.yb;
        const int32_t dx = xb - xa, dy = yb - ya;
        const int32_t adx = dx, ady = std::abs(dy);
        if (adx < ady) {
            int32_t err = 0, x = xa;
            auto step = [&](int32_t y) {
                emit(x, y, dir);
                if (dx != 0) {
                    err += adx;
                    if (ady <= 2 * std::abs(err)) {
                        err = std::abs(err) - ady;
                        x = std::min(W - 1, x + 1);
                    }
                }
            };
            if (yb < ya)
                for (int32_t y = ya - 1; y >= yb; --y) step(y);
            else
                for (int32_t y = ya; y < yb; ++y) step(y);
        } else if (dx == 0) {
            emit(xa, ya, 1);
            emit(xa, ya, -1);
        } else if (dy != 0) {
            int32_t err = 0, y = ya;
            for (int32_t x = xa; x < xb; ++x) {
                err += ady;
                if (adx > 2 * std::abs(err)) continue;
                if (yb < ya) {
                    err = std::abs(err) - adx;
                    y = std::max(0, y - 1);
                    emit(x, y, dir);
                } else {
                    emit(x, y, dir);
                    err = std::abs(err) - adx;
                    y = std::min(H - 1, y + 1);
                }
            }
        }
    }
}

// log2 of a supported supersampling factor (a power of two up to 8); -1 for any other.
int32_t FactorShift(int32_t factor)
{
    switch (factor) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
    }
}

// Counter per output pixel to coverage, output row r (y up) into channel row h - 1 - r; an
// uncovered pixel keeps what the channel held.
void StoreCoverage(const std::vector<int32_t>& counter, int32_t shift, TChannel& cov)
{
    const int32_t w = cov.Width(), h = cov.Height();
    // counter x 255 / factor^2; the factor is a power of two, so the division is a shift.
    const int32_t areaShift = 2 * shift;
    for (int32_t r = 0; r < h; ++r) {
        const int32_t* crow = counter.data() + size_t(r) * size_t(w);
        uint8_t* out = cov.seek(0, h - 1 - r);
        for (int32_t x = 0; x < w; ++x) {
            const int32_t v = std::min(255, (crow[x] * 255) >> areaShift);
            if (v != 0) out[x] = uint8_t(v);
        }
    }
}

}  // namespace

void RasterizeGlyphOutlineReference(const TApproximateOutLine& outline, int32_t factor, TChannel& cov)
{
    const int32_t w = cov.Width(), h = cov.Height();
    const int32_t shift = FactorShift(factor);
    if (w <= 0 || h <= 0 || shift < 0) return;
    const int32_t W = factor * w, H = factor * h;
    std::vector<std::vector<SOutlineEdge>> rows(static_cast<size_t>(H));
    ForEachOutlineEdge(outline, W, H, [&](int32_t x, int32_t y, int32_t dir) { rows[size_t(y)].push_back({x, y, dir}); });
    std::vector<int32_t> counter(size_t(w) * size_t(h), 0);
    for (int32_t y = 0; y < H; ++y) {
        std::vector<SOutlineEdge>& e = rows[size_t(y)];
        if (e.size() < 2) continue;
        std::stable_sort(e.begin(), e.end(), [](const SOutlineEdge& a, const SOutlineEdge& b) { return a.x < b.x; });
        int32_t* crow = counter.data() + size_t(y >> shift) * size_t(w);
        int32_t winding = 0, xs = 0;
        bool inside = false;
        for (const SOutlineEdge& ed : e) {
            winding += ed.direction;
            if (!inside) {
                xs = ed.x;
                inside = true;
            } else if (winding == 0) {
                for (int32_t x = xs; x <= ed.x; ++x) crow[x >> shift] += 1;
                inside = false;
            }
        }
    }
    StoreCoverage(counter, shift, cov);
}

namespace {

#if defined(__x86_64__)
// The running sums of eight lanes: those within each half, then the lower half's total added to
// the upper.
__attribute__((target("avx2"))) inline __m256i PrefixWide(__m256i s)
{
    s = _mm256_add_epi32(s, _mm256_slli_si256(s, 4));
    s = _mm256_add_epi32(s, _mm256_slli_si256(s, 8));
    const __m256i low = _mm256_shuffle_epi32(s, _MM_SHUFFLE(3, 3, 3, 3));
    return _mm256_add_epi32(s, _mm256_permute2x128_si256(low, low, 0x08));
}

// CoverageRow sixteen pixels a step in the wide vectors: the same sums lane by lane, so the same
// bytes. Returns where it stopped, with the running sum of diff there in run.
__attribute__((target("avx2"))) int32_t CoverageRowWide(int32_t* direct, int32_t* diff, int32_t w, int32_t areaShift,
                                                        uint8_t* out, int32_t& run)
{
    const __m256i zero = _mm256_setzero_si256(), lane7 = _mm256_set1_epi32(7);
    const __m128i count = _mm_cvtsi32_si128(areaShift);
    __m256i carry = zero;
    int32_t x = 0;
    for (; x + 16 <= w; x += 16) {
        __m256i* d = reinterpret_cast<__m256i*>(diff + x);
        __m256i* p = reinterpret_cast<__m256i*>(direct + x);
        const __m256i s0 = PrefixWide(_mm256_loadu_si256(d));
        const __m256i s1 = _mm256_add_epi32(PrefixWide(_mm256_loadu_si256(d + 1)), _mm256_permutevar8x32_epi32(s0, lane7));
        const __m256i c0 = _mm256_add_epi32(_mm256_add_epi32(s0, carry), _mm256_loadu_si256(p));
        const __m256i c1 = _mm256_add_epi32(_mm256_add_epi32(s1, carry), _mm256_loadu_si256(p + 1));
        carry = _mm256_add_epi32(carry, _mm256_permutevar8x32_epi32(s1, lane7));
        _mm256_storeu_si256(d, zero);
        _mm256_storeu_si256(d + 1, zero);
        _mm256_storeu_si256(p, zero);
        _mm256_storeu_si256(p + 1, zero);
        const __m256i v0 = _mm256_srl_epi32(_mm256_sub_epi32(_mm256_slli_epi32(c0, 8), c0), count);
        const __m256i v1 = _mm256_srl_epi32(_mm256_sub_epi32(_mm256_slli_epi32(c1, 8), c1), count);
        // The packs work within halves: the quarters are put back in pixel order after each.
        const __m256i words = _mm256_permute4x64_epi64(_mm256_packs_epi32(v0, v1), _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, zero), _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
    }
    run = _mm_cvtsi128_si32(_mm256_castsi256_si128(carry));
    return x;
}
#endif

// The coverage bytes of one output row from its counts: direct[x] subsamples of partial pixels,
// diff the changes of the runs of whole ones; min(255, count x 255 >> areaShift) a pixel. Both
// are left cleared for the next row.
void CoverageRow(int32_t* direct, int32_t* diff, int32_t w, int32_t areaShift, uint8_t* out)
{
    int32_t x = 0, run = 0;
#if defined(__x86_64__)
    if (WideVectorsEnabled()) x = CoverageRowWide(direct, diff, w, areaShift, out, run);
#endif
#if defined(__SSE2__)
    __m128i carry = _mm_set1_epi32(run);
    const __m128i zero = _mm_setzero_si128(), count = _mm_cvtsi32_si128(areaShift);
    auto prefix = [](__m128i s) {
        s = _mm_add_epi32(s, _mm_slli_si128(s, 4));
        return _mm_add_epi32(s, _mm_slli_si128(s, 8));
    };
    for (; x + 8 <= w; x += 8) {
        __m128i* d = reinterpret_cast<__m128i*>(diff + x);
        __m128i* p = reinterpret_cast<__m128i*>(direct + x);
        // The eight sums are taken apart from the running one, which then costs one addition
        // per eight pixels on the path from one step to the next.
        const __m128i s0 = prefix(_mm_loadu_si128(d));
        const __m128i s1 = _mm_add_epi32(prefix(_mm_loadu_si128(d + 1)), _mm_shuffle_epi32(s0, _MM_SHUFFLE(3, 3, 3, 3)));
        const __m128i c0 = _mm_add_epi32(_mm_add_epi32(s0, carry), _mm_loadu_si128(p));
        const __m128i c1 = _mm_add_epi32(_mm_add_epi32(s1, carry), _mm_loadu_si128(p + 1));
        carry = _mm_add_epi32(carry, _mm_shuffle_epi32(s1, _MM_SHUFFLE(3, 3, 3, 3)));
        _mm_storeu_si128(d, zero);
        _mm_storeu_si128(d + 1, zero);
        _mm_storeu_si128(p, zero);
        _mm_storeu_si128(p + 1, zero);
        const __m128i v0 = _mm_srl_epi32(_mm_sub_epi32(_mm_slli_epi32(c0, 8), c0), count);
        const __m128i v1 = _mm_srl_epi32(_mm_sub_epi32(_mm_slli_epi32(c1, 8), c1), count);
        // Counts are never negative: the saturating packs give min(255, value).
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(_mm_packs_epi32(v0, v1), zero));
    }
    run = _mm_cvtsi128_si32(carry);
#endif
    for (; x < w; ++x) {
        run += diff[x];
        out[x] = uint8_t(std::min(255, ((run + direct[x]) * 255) >> areaShift));
        diff[x] = direct[x] = 0;
    }
}

// One segment's crossings as the scan meets them, upward from subrow y0: the walk above steps
// x by a fixed fraction of a subsample per subrow (steep) or y by one per run of columns
// (shallow), so in both the crossing of the t-th subrow lies at base + floor((n0 + slope t) /
// den). Kept as x and the numerator's remainder, each further crossing costs one step instead of
// one per subsample column.
struct SScanEdge {
    int32_t y0, count;    // subrows y0 .. y0 + count - 1
    int32_t x, frac;      // at subrow y0: x, and the numerator's remainder modulo den
    int32_t step, fracStep, den;  // per subrow: x += step, frac += fracStep, carrying one at den
    int32_t wind;
};
// ScanEdgesWide writes the records whole, from eight rows of lanes.
static_assert(sizeof(SScanEdge) == 8 * sizeof(int32_t) && offsetof(SScanEdge, wind) == 7 * sizeof(int32_t));

// The edges of the segments in outline order, each with exactly the crossings ForEachOutlineEdge
// gives it, into the front of edges (grown when too short); returns how many. A segment with a
// height but a direction of 0 (its ends' heights are not numbers) winds by 0 (see ScanGlyphRows).
size_t ScanEdges(const TApproximateOutLine& outline, int32_t W, int32_t H, std::vector<SScanEdge>& edges)
{
    // At most two edges a segment; the buffer only grows, so a glyph does not pay for clearing it.
    if (edges.size() < 2 * outline.size()) edges.resize(2 * outline.size());
    SScanEdge* out = edges.data();
    for (const SApproximateCurve& seg : outline) {
        const auto [dir, xa, ya, xb, yb] = ToGrid(seg, W, H);
        const int64_t dx = xb - xa, ady = std::abs(yb - ya);
        const bool up = yb > ya;
        const int32_t wind = dir;
        int64_t base = xa, n0 = 0;
        if (dx < ady) {
            // The walk's x after k subrows is xa + floor((2 k dx + ady) / 2 ady); downward
            // segments are met from their last subrow.
            n0 = up ? ady : 2 * (ady - 1) * dx + ady;
        } else if (dx == 0) {
            // A point: a pair of crossings, up then down.
            *out++ = {ya, 1, xa, 0, 0, 0, 1, 1};
            *out++ = {ya, 1, xa, 0, 0, 0, 1, -1};
            continue;
        } else if (ady != 0) {
            // The walk's j-th step of y lies at column xa + ceil((2 j - 1) dx / 2 ady) - 1.
            base = xa - 1;
            n0 = up ? dx + 2 * ady - 1 : (2 * ady - 1) * dx + 2 * ady - 1;
        } else {
            continue;
        }
        const int64_t den = 2 * ady, slope = up ? 2 * dx : -2 * dx;
        const int64_t step = slope >= 0 ? slope / den : -((-slope + den - 1) / den);
        *out++ = {up ? ya : yb, int32_t(ady), int32_t(base + n0 / den), int32_t(n0 % den), int32_t(step),
                  int32_t(slope - step * den), int32_t(den), wind};
    }
    return size_t(out - edges.data());
}

#if defined(__x86_64__)
// The transposes of eight rows of eight lanes: record k holds lane k of every row.
__attribute__((target("avx2"))) inline void Transpose8(__m256i (&r)[8])
{
    __m256i t[8], u[8];
    for (int i = 0; i < 4; ++i) {
        t[2 * i] = _mm256_unpacklo_epi32(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm256_unpackhi_epi32(r[2 * i], r[2 * i + 1]);
    }
    for (int i = 0; i < 2; ++i) {
        u[4 * i] = _mm256_unpacklo_epi64(t[4 * i], t[4 * i + 2]);
        u[4 * i + 1] = _mm256_unpackhi_epi64(t[4 * i], t[4 * i + 2]);
        u[4 * i + 2] = _mm256_unpacklo_epi64(t[4 * i + 1], t[4 * i + 3]);
        u[4 * i + 3] = _mm256_unpackhi_epi64(t[4 * i + 1], t[4 * i + 3]);
    }
    for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x20);
        r[i + 4] = _mm256_permute2x128_si256(u[i], u[i + 4], 0x31);
    }
}

// Grids up to this side take ScanEdgesWide: its numerators then stay below 2^41, where a double
// quotient's floor is the integer one (see there).
constexpr int32_t kWideEdgeGrid = 1 << 20;

// ScanEdges eight segments at a time, without a branch a segment (whose kinds and directions
// come mixed, so that every branch on them mispredicts): the same edges in the same order.
// floor(a / b) for integers with |a| + |b| < 2^53 is the floor of their double quotient, since
// a quotient short of an integer lies 1/b or more below it, farther than rounding reaches there.
__attribute__((target("avx2,avx512f,avx512vl"))) size_t ScanEdgesWide(const TApproximateOutLine& outline, int32_t W,
                                                                     int32_t H, std::vector<SScanEdge>& edges)
{
    const size_t m = outline.size();
    if (m == 0) return 0;
    // Every lane stores two records, at least one of them past what it keeps: room for them.
    if (edges.size() < 2 * m + 2) edges.resize(2 * m + 2);
    SScanEdge* out = edges.data();
    const float* p = &outline.data()->startPoint.x;
    // x then y of the eight segments' starts, and of their ends.
    const __m512i startLanes = _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29);
    const __m512i endLanes = _mm512_add_epi32(startLanes, _mm512_set1_epi32(2));
    const __m512 hi = _mm512_mask_blend_ps(0xFF00, _mm512_set1_ps(float(W - 1)), _mm512_set1_ps(float(H - 1)));
    // The masked forms throughout, all lanes set: the plain ones pass an undefined vector, which
    // this compiler takes for an uninitialised one.
    constexpr __mmask16 k16 = 0xFFFF;
    constexpr __mmask8 k8 = 0xFF;
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1), minus = _mm256_set1_epi32(-1);
    for (size_t i = 0; i < m; i += 8) {
        const size_t cnt = std::min<size_t>(8, m - i);
        const __mmask16 lo = __mmask16(cnt >= 4 ? 0xFFFF : (1u << (4 * cnt)) - 1);
        const __mmask16 hiHalf = __mmask16(cnt <= 4 ? 0 : (1u << (4 * (cnt - 4))) - 1);
        const __m512 a = _mm512_maskz_loadu_ps(lo, p + 4 * i), b = _mm512_maskz_loadu_ps(hiHalf, p + 4 * i + 16);
        const __m512 s = _mm512_permutex2var_ps(a, startLanes, b), e = _mm512_permutex2var_ps(a, endLanes, b);
        // ToGrid: the direction from the heights as they are, then ToSubsample's clamp (max with
        // 0 second, so that a value that is not a number gives 0) and truncation.
        const __mmask8 down = __mmask8(_mm512_cmp_ps_mask(e, s, _CMP_LT_OQ) >> 8);
        const __mmask8 rising = __mmask8(_mm512_cmp_ps_mask(e, s, _CMP_GT_OQ) >> 8);
        const __m256i dir = _mm256_mask_mov_epi32(_mm256_maskz_mov_epi32(down, one), rising, minus);
        const __m512i si = _mm512_maskz_cvttps_epi32(k16, _mm512_maskz_min_ps(k16, _mm512_maskz_max_ps(k16, s, _mm512_setzero_ps()), hi));
        const __m512i ei = _mm512_maskz_cvttps_epi32(k16, _mm512_maskz_min_ps(k16, _mm512_maskz_max_ps(k16, e, _mm512_setzero_ps()), hi));
        const __m256i sx = _mm512_maskz_extracti64x4_epi64(k8, si, 0), sy = _mm512_maskz_extracti64x4_epi64(k8, si, 1);
        const __m256i ex = _mm512_maskz_extracti64x4_epi64(k8, ei, 0), ey = _mm512_maskz_extracti64x4_epi64(k8, ei, 1);
        const __mmask8 swap = _mm256_cmpgt_epi32_mask(sx, ex);
        const __m256i xa = _mm256_mask_mov_epi32(sx, swap, ex), ya = _mm256_mask_mov_epi32(sy, swap, ey);
        const __m256i xb = _mm256_mask_mov_epi32(ex, swap, sx), yb = _mm256_mask_mov_epi32(ey, swap, sy);
        const __m256i dx = _mm256_sub_epi32(xb, xa), ady = _mm256_abs_epi32(_mm256_sub_epi32(yb, ya));
        const __mmask8 up = _mm256_cmpgt_epi32_mask(yb, ya);
        const __mmask8 steep = _mm256_cmpgt_epi32_mask(ady, dx);
        const __mmask8 point = __mmask8(~steep & _mm256_cmpeq_epi32_mask(dx, zero));
        const __mmask8 shallow = __mmask8(~steep & ~point & _mm256_cmpneq_epi32_mask(ady, zero));
        // The numerators of ScanEdges, exact in double.
        const __m512d fdx = _mm512_maskz_cvtepi32_pd(k8, dx), fady = _mm512_maskz_cvtepi32_pd(k8, ady), fone = _mm512_set1_pd(1.0);
        const __m512d den = _mm512_add_pd(fady, fady), twoDx = _mm512_add_pd(fdx, fdx);
        const __mmask8 steepUp = steep & up, steepDown = steep & ~up, shallowUp = shallow & up, shallowDown = shallow & ~up;
        __m512d n0 = _mm512_maskz_mov_pd(steepUp, fady);
        n0 = _mm512_mask_mov_pd(n0, steepDown, _mm512_add_pd(_mm512_mul_pd(_mm512_sub_pd(den, _mm512_set1_pd(2.0)), fdx), fady));
        const __m512d den1 = _mm512_sub_pd(den, fone);
        n0 = _mm512_mask_mov_pd(n0, shallowUp, _mm512_add_pd(fdx, den1));
        n0 = _mm512_mask_mov_pd(n0, shallowDown, _mm512_add_pd(_mm512_mul_pd(den1, fdx), den1));
        const __m512d slope = _mm512_mask_sub_pd(twoDx, __mmask8(~up), _mm512_setzero_pd(), twoDx);
        const __m512d q = _mm512_maskz_roundscale_pd(k8, _mm512_div_pd(n0, den), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m512d stepD = _mm512_maskz_roundscale_pd(k8, _mm512_div_pd(slope, den), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        const __m256i base = _mm256_mask_sub_epi32(xa, shallow, xa, one);
        // SScanEdge's fields in its order, a row each; a point's record is the first of its pair
        // of crossings, and the copy stored after each record, winding by -1, is the second.
        __m256i r[8] = {_mm256_mask_mov_epi32(yb, up, ya),
                        _mm256_mask_mov_epi32(ady, point, one),
                        _mm256_mask_mov_epi32(_mm256_add_epi32(base, _mm512_maskz_cvttpd_epi32(k8, q)), point, xa),
                        _mm256_maskz_mov_epi32(__mmask8(~point), _mm512_maskz_cvttpd_epi32(k8, _mm512_sub_pd(n0, _mm512_mul_pd(q, den)))),
                        _mm256_maskz_mov_epi32(__mmask8(~point), _mm512_maskz_cvttpd_epi32(k8, stepD)),
                        _mm256_maskz_mov_epi32(__mmask8(~point), _mm512_maskz_cvttpd_epi32(k8, _mm512_sub_pd(slope, _mm512_mul_pd(stepD, den)))),
                        _mm256_mask_mov_epi32(_mm256_add_epi32(ady, ady), point, one),
                        _mm256_mask_mov_epi32(dir, point, one)};
        Transpose8(r);
        // A segment keeps no record (flat), one, or two (a point).
        const uint32_t ones = steep | shallow, twos = point;
        for (size_t k = 0; k < cnt; ++k) {
            __m256i* const o = reinterpret_cast<__m256i*>(out);
            _mm256_storeu_si256(o, r[k]);
            _mm256_storeu_si256(o + 1, _mm256_blend_epi32(r[k], minus, 0x80));
            out += (ones >> k & 1) + 2 * (twos >> k & 1);
        }
    }
    return size_t(out - edges.data());
}
#endif

// The buffer with room for n at least; it only grows.
template <class T>
T* Room(std::vector<T>& v, size_t n)
{
    if (v.size() < n) v.resize(n);
    return v.data();
}

// Consecutive edges of the outline that wind the same way and cross adjacent subrows (the
// segments of a flattened curve, mostly) make a chain: where one edge ends, its entry takes on the
// next edge in place instead of leaving while the next enters and is sorted in. The entry keeps
// the first edge's index for ties: a chain is a run of consecutive indices, so any of its indices
// ranks it among the other edges alike. An upward chain goes on in the next edge of the outline, a
// downward one, met from its lowest subrow, in the previous one.
// goesOn[i] is the edge that edge i goes on in, or -1; heads gets the first edge of every chain in
// outline order; returns how many. Every edge winds by 1 or -1.
size_t LinkChains(const SScanEdge* edges, size_t n, int32_t* goesOn, std::vector<uint8_t>& continuesBuffer, int32_t* heads)
{
    uint8_t* const continues = Room(continuesBuffer, n);
    std::fill_n(goesOn, n, -1);
    std::fill_n(continues, n, 0);
    for (size_t i = 1; i < n; ++i) {
        const SScanEdge &a = edges[i - 1], &b = edges[i];
        if (a.wind != b.wind) continue;
        if (a.wind < 0 && a.y0 + a.count == b.y0) {
            goesOn[i - 1] = int32_t(i);
            continues[i] = 1;
        } else if (a.wind > 0 && b.y0 + b.count == a.y0) {
            goesOn[i] = int32_t(i - 1);
            continues[i - 1] = 1;
        }
    }
    size_t nHeads = 0;
    for (size_t i = 0; i < n; ++i)
        if (!continues[i]) heads[nHeads++] = int32_t(i);
    return nHeads;
}

#if defined(__x86_64__)
// LinkChains sixteen edges at a time, without a branch an edge (whether an edge goes on is as
// good as random to a predictor): the same links and heads (heads needs room for n + 16).
__attribute__((target("avx2,avx512f,avx512vl"))) size_t LinkChainsWide(const SScanEdge* edges, size_t n, int32_t* goesOn,
                                                                      int32_t* heads)
{
    constexpr int32_t kInts = int32_t(sizeof(SScanEdge) / sizeof(int32_t));
    const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi32(1), minus = _mm512_set1_epi32(-1);
    const int32_t* const at = reinterpret_cast<const int32_t*>(edges);
    // The previous sixteen's fields, the wind 0 before the first edge: it goes on in nothing.
    __m512i lastY0 = zero, lastCount = zero, lastWind = zero;
    __mmask16 upBefore = 0, downBefore = 0;  // the sixteen before: edge i - 1 goes on in i / i in i - 1
    size_t nHeads = 0;
    for (size_t i = 0;; i += 16) {
        __mmask16 up = 0, down = 0;
        if (i < n) {
            const __mmask16 valid = __mmask16(n - i >= 16 ? 0xFFFF : (1u << (n - i)) - 1);
            const __m512i where = _mm512_mullo_epi32(_mm512_add_epi32(lane, _mm512_set1_epi32(int32_t(i))), _mm512_set1_epi32(kInts));
            const __m512i y0 = _mm512_mask_i32gather_epi32(zero, valid, where, at + offsetof(SScanEdge, y0) / 4, 4);
            const __m512i count = _mm512_mask_i32gather_epi32(zero, valid, where, at + offsetof(SScanEdge, count) / 4, 4);
            const __m512i wind = _mm512_mask_i32gather_epi32(zero, valid, where, at + offsetof(SScanEdge, wind) / 4, 4);
            // Edge i - 1's fields in lane i (the masked form, as in ScanEdgesWide).
            const __m512i py0 = _mm512_maskz_alignr_epi32(0xFFFF, y0, lastY0, 15);
            const __m512i pCount = _mm512_maskz_alignr_epi32(0xFFFF, count, lastCount, 15);
            const __m512i pWind = _mm512_maskz_alignr_epi32(0xFFFF, wind, lastWind, 15);
            const __mmask16 same = __mmask16(valid & _mm512_cmpeq_epi32_mask(wind, pWind));
            up = __mmask16(same & _mm512_cmplt_epi32_mask(pWind, zero) &
                           _mm512_cmpeq_epi32_mask(_mm512_add_epi32(py0, pCount), y0));
            down = __mmask16(same & _mm512_cmpgt_epi32_mask(pWind, zero) &
                             _mm512_cmpeq_epi32_mask(_mm512_add_epi32(y0, count), py0));
            lastY0 = y0;
            lastCount = count;
            lastWind = wind;
        }
        if (i > 0) {
            // The sixteen before, now that their last one's next link is known.
            const size_t b = i - 16;
            const __mmask16 valid = __mmask16(n - b >= 16 ? 0xFFFF : (1u << (n - b)) - 1);
            const __mmask16 upNext = __mmask16(upBefore >> 1 | (up & 1u) << 15);
            const __mmask16 downNext = __mmask16(downBefore >> 1 | (down & 1u) << 15);
            const __m512i index = _mm512_add_epi32(lane, _mm512_set1_epi32(int32_t(b)));
            __m512i to = _mm512_mask_add_epi32(minus, upNext, index, one);
            to = _mm512_mask_sub_epi32(to, downBefore, index, one);
            _mm512_mask_storeu_epi32(goesOn + b, valid, to);
            const __mmask16 head = __mmask16(valid & ~(upBefore | downNext));
            // Packed in the register and stored whole: a packing store to memory takes many times
            // longer on some processors.
            _mm512_storeu_si512(heads + nHeads, _mm512_maskz_compress_epi32(head, index));
            nHeads += size_t(__builtin_popcount(head));
        }
        if (i >= n) break;
        upBefore = up;
        downBefore = down;
    }
    return nHeads;
}
#endif

// An edge the current subrow crosses. Its key orders the crossings of a subrow by x, ties in
// outline order, as the plain form's stable sort does.
struct SActiveEdge {
    uint64_t key;  // x << 32 | index in outline order
    int32_t frac, step, fracStep, den;
    int32_t left;  // subrows still to cross, this one included
    int32_t wind;
    int32_t next;  // the edge that goes on from the subrow after its last, or -1 (see ScanGlyphRows)
};

// What a lane of the lane scan holds when no edge is in it: it never steps, leaves or counts.
constexpr SActiveEdge kInertEdge{0, 0, 0, 0, 1, INT32_MAX, 0, -1};

struct SScanBuffers {
    std::vector<SScanEdge> edges;
    std::vector<SActiveEdge> entering, active;
    std::vector<int32_t> goesOn, heads, enterEnd, enteringY, direct, diff, lanes;
    std::vector<uint8_t> continues, coverage;
};

#if defined(__x86_64__)
// The lane scan below keeps some thirty vectors of eight lanes live from one subrow to the next,
// which only the 32 vector registers of AVX-512 hold without spilling them at every subrow; it
// runs where those exist (EWidePath::laneScan), the subrow loop of ScanGlyphRows elsewhere.

// The active edges of the wide scan in crossing order, one lane each, a row of lanes per field,
// eight lanes a vector. Lanes past the active ones are inert: they never step, leave or count.
struct SLanes {
    enum Field {
        kX, kIndex, kFrac, kStep, kFracStep, kDen, kLeft, kWind, kNext,  // as in SActiveEdge
        kFields
    };
    static constexpr int32_t kMaxLanes = 64;  // the bits of LaneRoles' opensAt
    static constexpr int32_t kRow = kMaxLanes + 8;  // lanes a field holds
    int32_t* f[kFields];
    int32_t n = 0;  // active lanes
    int32_t* operator[](Field i) const { return f[i]; }
    uint64_t key(int32_t k) const { return uint64_t(uint32_t(f[kX][k])) << 32 | uint32_t(f[kIndex][k]); }
    // Field i of an edge.
    static int32_t fieldOf(const SActiveEdge& a, int i)
    {
        const int32_t v[kFields] = {int32_t(a.key >> 32), int32_t(uint32_t(a.key)), a.frac, a.step, a.fracStep,
                                    a.den, a.left, a.wind, a.next};
        return v[i];
    }
    void setInert(int32_t from, int32_t to)
    {
        for (int i = 0; i < kFields; ++i) std::fill(f[i] + from, f[i] + to, fieldOf(kInertEdge, i));
    }
    void add(const SActiveEdge& a)
    {
        const int32_t k = n++;
        f[kX][k] = int32_t(a.key >> 32);
        f[kIndex][k] = int32_t(uint32_t(a.key));
        f[kFrac][k] = a.frac;
        f[kStep][k] = a.step;
        f[kFracStep][k] = a.fracStep;
        f[kDen][k] = a.den;
        f[kLeft][k] = a.left;
        f[kWind][k] = a.wind;
        f[kNext][k] = a.next;
    }
    void moveEdge(int32_t to, int32_t from)
    {
        for (int i = 0; i < kFields; ++i) f[i][to] = f[i][from];
    }
    // Insertion by key: the order of the subrow before is nearly this one's.
    void sort()
    {
        for (int32_t i = 1; i < n; ++i) {
            const uint64_t v = key(i);
            if (key(i - 1) <= v) continue;
            int32_t saved[kFields];
            for (int j = 0; j < kFields; ++j) saved[j] = f[j][i];
            int32_t j = i;
            for (; j > 0 && key(j - 1) > v; --j) moveEdge(j, j - 1);
            for (int q = 0; q < kFields; ++q) f[q][j] = saved[q];
        }
    }
    // Drops the edges past their last subrow.
    void dropEnded()
    {
        int32_t kept = 0;
        for (int32_t k = 0; k < n; ++k) {
            if (f[kLeft][k] == 0) continue;
            if (kept != k) moveEdge(kept, k);
            ++kept;
        }
        setInert(kept, n);
        n = kept;
    }
};

__attribute__((target("avx2,avx512f,avx512vl"))) inline __m256i LoadLanes(const int32_t* p)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2,avx512f,avx512vl"))) inline void StoreLanes(int32_t* p, __m256i v)
{
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), v);
}

// Lane i + 1 of v in lane i, lane 0 of after in lane 7.
__attribute__((target("avx2,avx512f,avx512vl"))) inline __m256i NextLanes(__m256i v, __m256i after)
{
    const __m256i up = _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7));
    return _mm256_blend_epi32(up, _mm256_permutevar8x32_epi32(after, _mm256_setzero_si256()), 0x80);
}

// The crossings of count subrows summed lane by lane, not yet in the row's counts.
template <int G>
struct SLaneSums {
    __m256i base[G], sum[G], sumBeside[G], beside[G], low[G], high[G];
    int32_t count = 0;
};

// Adds the sums into the row's counts and clears them. They are those of CoverageRow's inputs
// taken crossing by crossing: a span of subsamples xs..x adds a run of whole pixels from xs's
// pixel and takes it off from x + 1's, less the subsamples of xs's pixel before xs, plus those of
// x + 1's pixel before x + 1. So a crossing at a (x, or x + 1 where its edge closes) adds role x
// pixel to diff and takes role x (a's subsamples into its pixel) off direct, both at a's pixel,
// whatever the other crossings are: a lane sums its crossings of many subrows. They fall into its
// first one's pixel, base, and at most one beside it (low or high away), so each of the two
// pixels' share follows from its count and its sum of a.
template <int G>
__attribute__((target("avx2,avx512f,avx512vl"), always_inline)) inline void AddLaneSums(SLaneSums<G>& s, const __m256i (&role)[G],
                                                                                        int32_t n, int32_t shift, int32_t* direct,
                                                                                        int32_t* diff)
{
    const __m128i sh = _mm_cvtsi32_si128(shift);
    const __m256i zero = _mm256_setzero_si256(), count = _mm256_set1_epi32(s.count);
    alignas(32) int32_t at[2][8 * G], toDirect[2][8 * G], toDiff[2][8 * G];
    __m256i besides = zero;
    for (int g = 0; g < G; ++g) {
        besides = _mm256_or_si256(besides, s.beside[g]);
        const __m256i other = _mm256_add_epi32(s.base[g], _mm256_add_epi32(s.low[g], s.high[g]));
        const __m256i inBase = _mm256_sub_epi32(count, s.beside[g]), negRole = _mm256_sub_epi32(zero, role[g]);
        StoreLanes(at[0] + 8 * g, s.base[g]);
        StoreLanes(at[1] + 8 * g, other);
        StoreLanes(toDirect[0] + 8 * g,
                   _mm256_sign_epi32(_mm256_sub_epi32(_mm256_sub_epi32(s.sum[g], s.sumBeside[g]),
                                                      _mm256_mullo_epi32(_mm256_sll_epi32(s.base[g], sh), inBase)),
                                     negRole));
        StoreLanes(toDirect[1] + 8 * g,
                   _mm256_sign_epi32(_mm256_sub_epi32(s.sumBeside[g], _mm256_mullo_epi32(_mm256_sll_epi32(other, sh), s.beside[g])),
                                     negRole));
        StoreLanes(toDiff[0] + 8 * g, _mm256_sign_epi32(_mm256_sll_epi32(inBase, sh), role[g]));
        StoreLanes(toDiff[1] + 8 * g, _mm256_sign_epi32(_mm256_sll_epi32(s.beside[g], sh), role[g]));
        s.sum[g] = s.sumBeside[g] = s.beside[g] = s.low[g] = s.high[g] = zero;
    }
    for (int32_t k = 0; k < n; ++k) {
        direct[at[0][k]] += toDirect[0][k];
        diff[at[0][k]] += toDiff[0][k];
    }
    // Mostly every lane's crossings stayed in one pixel.
    if (!_mm256_testz_si256(besides, besides))
        for (int32_t k = 0; k < n; ++k) {
            direct[at[1][k]] += toDirect[1][k];
            diff[at[1][k]] += toDiff[1][k];
        }
    s.count = 0;
}

// The lanes' edges of one vector in registers.
struct SLaneVector {
    __m256i x, frac, step, fracStep, den, left, wind, index, next;
};

// Where kept has bit i, lane i goes to the next free lane from the bottom; the others after them.
struct SKeepOrder {
    alignas(8) uint8_t lanes[256][8];
    SKeepOrder()
    {
        for (int m = 0; m < 256; ++m) {
            int at = 0;
            for (int i = 0; i < 8; ++i)
                if (m >> i & 1) lanes[m][at++] = uint8_t(i);
            for (int i = 0; i < 8; ++i)
                if (!(m >> i & 1)) lanes[m][at++] = uint8_t(i);
        }
    }
};
const SKeepOrder kKeepOrder;

__attribute__((target("avx2,avx512f,avx512vl"))) inline void PermuteLanes(SLaneVector& v, __m256i order)
{
    // Field by field: a loop over their addresses would keep the lanes in memory.
    v.x = _mm256_permutevar8x32_epi32(v.x, order);
    v.frac = _mm256_permutevar8x32_epi32(v.frac, order);
    v.step = _mm256_permutevar8x32_epi32(v.step, order);
    v.fracStep = _mm256_permutevar8x32_epi32(v.fracStep, order);
    v.den = _mm256_permutevar8x32_epi32(v.den, order);
    v.left = _mm256_permutevar8x32_epi32(v.left, order);
    v.wind = _mm256_permutevar8x32_epi32(v.wind, order);
    v.index = _mm256_permutevar8x32_epi32(v.index, order);
    v.next = _mm256_permutevar8x32_epi32(v.next, order);
}

// The lanes of v whose mask is set take from's.
__attribute__((target("avx2,avx512f,avx512vl"))) inline void SelectLanes(SLaneVector& v, const SLaneVector& from, __m256i mask)
{
    v.x = _mm256_blendv_epi8(v.x, from.x, mask);
    v.frac = _mm256_blendv_epi8(v.frac, from.frac, mask);
    v.step = _mm256_blendv_epi8(v.step, from.step, mask);
    v.fracStep = _mm256_blendv_epi8(v.fracStep, from.fracStep, mask);
    v.den = _mm256_blendv_epi8(v.den, from.den, mask);
    v.left = _mm256_blendv_epi8(v.left, from.left, mask);
    v.wind = _mm256_blendv_epi8(v.wind, from.wind, mask);
    v.index = _mm256_blendv_epi8(v.index, from.index, mask);
    v.next = _mm256_blendv_epi8(v.next, from.next, mask);
}

// Lane i - 1 of v in lane i, lane 7 of before in lane 0 (the masked form: see ScanEdgesWide).
__attribute__((target("avx2,avx512f,avx512vl"))) inline __m256i CarryLanes(__m256i v, __m256i before)
{
    return _mm256_maskz_alignr_epi32(0xFF, v, before, 7);
}

__attribute__((target("avx2,avx512f,avx512vl"))) inline SLaneVector CarryLanes(const SLaneVector& v, const SLaneVector& before)
{
    return {CarryLanes(v.x, before.x),       CarryLanes(v.frac, before.frac), CarryLanes(v.step, before.step),
            CarryLanes(v.fracStep, before.fracStep), CarryLanes(v.den, before.den),   CarryLanes(v.left, before.left),
            CarryLanes(v.wind, before.wind), CarryLanes(v.index, before.index), CarryLanes(v.next, before.next)};
}

// One edge in every lane.
__attribute__((target("avx2,avx512f,avx512vl"))) inline SLaneVector Splat(const SActiveEdge& a)
{
    return {_mm256_set1_epi32(int32_t(a.key >> 32)), _mm256_set1_epi32(a.frac),  _mm256_set1_epi32(a.step),
            _mm256_set1_epi32(a.fracStep),           _mm256_set1_epi32(a.den),   _mm256_set1_epi32(a.left),
            _mm256_set1_epi32(a.wind),               _mm256_set1_epi32(int32_t(uint32_t(a.key))), _mm256_set1_epi32(a.next)};
}

// Lanes from n on made inert.
__attribute__((target("avx2,avx512f,avx512vl"))) inline void InertFrom(SLaneVector& v, int32_t n)
{
    const __m256i past = _mm256_cmpgt_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(n - 1));
    SelectLanes(v, Splat(kInertEdge), past);
}

// The spans of the order of the n <= 8 G lanes of G vectors: role +1 where a span opens, -1
// where it closes (its crossing counts from the subsample after it), 0 inside another span or for
// a span that never closes; untied 0 where an equal crossing of the next lane stays after this
// one (by index), 1 where it must lie further right, and far below any crossing for the last
// lane. True when some span closes.
template <int G>
__attribute__((target("avx2,avx512f,avx512vl"))) inline bool LaneRoles(const SLaneVector (&v)[G], int32_t n, __m256i (&role)[G],
                                                                      __m256i (&closing)[G], __m256i (&untied)[G])
{
    const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), zero = _mm256_setzero_si256();
    __m256i winding = zero, anyCloses = zero;
    uint64_t opensAt = 0;  // a bit a lane, up to SLanes::kMaxLanes
    for (int g = 0; g < G; ++g) {
        const __m256i lane = _mm256_add_epi32(laneIndex, _mm256_set1_epi32(8 * g));
        const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lane);
        const __m256i after = _mm256_add_epi32(PrefixWide(v[g].wind), winding), before = _mm256_sub_epi32(after, v[g].wind);
        winding = _mm256_permutevar8x32_epi32(after, _mm256_set1_epi32(7));
        const __m256i opens = _mm256_and_si256(valid, _mm256_cmpeq_epi32(before, zero));
        const __m256i closes = _mm256_and_si256(valid, _mm256_cmpeq_epi32(after, zero));
        role[g] = _mm256_sub_epi32(closes, opens);
        closing[g] = _mm256_and_si256(closes, _mm256_set1_epi32(1));
        anyCloses = _mm256_or_si256(anyCloses, closes);
        opensAt |= uint64_t(uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(opens)))) << (8 * g);
        const __m256i hasNext = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - 1), lane);
        // Indices are below 2^31: a signed comparison orders them.
        const __m256i nextIndex = NextLanes(v[g].index, g + 1 < G ? v[g + 1 < G ? g + 1 : g].index : zero);
        untied[g] = _mm256_blendv_epi8(_mm256_set1_epi32(INT32_MIN / 2),
                                       _mm256_andnot_si256(_mm256_cmpgt_epi32(nextIndex, v[g].index), _mm256_set1_epi32(1)), hasNext);
    }
    // Inert lanes wind by 0: the last lane holds the total.
    if (_mm256_cvtsi256_si32(winding) != 0 && opensAt != 0) {
        const int32_t k = 63 - __builtin_clzll(opensAt);
        for (int g = 0; g < G; ++g)
            role[g] = _mm256_andnot_si256(_mm256_cmpeq_epi32(laneIndex, _mm256_set1_epi32(k - 8 * g)), role[g]);
    }
    return !_mm256_testz_si256(anyCloses, anyCloses);
}

// The subrows from y on, up to yEnd at most, with the n <= 8 G active edges in registers: each
// subrow steps them eight at a time and adds their crossings to per-lane sums, which go into the
// row's counts (AddLaneSums) when a row ends (endRow(r) then hands it on), the lanes change or a
// lane's crossings would spread over more than two pixels. Which edge opens and which closes a
// span follows from the order alone, so it holds while the order does, which is checked lane
// against lane every subrow. An edge at its last subrow goes on in its chain's next edge in its
// lane; with one or two vectors of lanes, edges also enter (entering from next on, while they fit)
// and leave in place. Returns the subrow it stopped at with the lanes stored back; stopped is set
// when the order changed there or (more than two vectors) an edge left before it, for the caller
// to sort or drop.
template <int G, class EndRow>
__attribute__((target("avx2,avx512f,avx512vl"))) int32_t RunLanes(SLanes& l, int32_t y, int32_t yEnd, const SActiveEdge* entering,
                                                 const int32_t* enterEnd, size_t& next, const SScanEdge* edges,
                                                 const int32_t* goesOn, int32_t shift, int32_t* direct, int32_t* diff, int32_t& r,
                                                 bool& anyRow, bool& stopped, EndRow&& endRow)
{
    bool any = anyRow;
    const __m128i sh = _mm_cvtsi32_si128(shift);
    const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1), minus = _mm256_set1_epi32(-1);
    const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    SLaneVector v[G];
    __m256i role[G], closing[G], untied[G], counted[G];
    SLaneSums<G> s;
    for (int g = 0; g < G; ++g) {
        v[g].x = LoadLanes(l[SLanes::kX] + 8 * g);
        v[g].frac = LoadLanes(l[SLanes::kFrac] + 8 * g);
        v[g].step = LoadLanes(l[SLanes::kStep] + 8 * g);
        v[g].fracStep = LoadLanes(l[SLanes::kFracStep] + 8 * g);
        v[g].den = LoadLanes(l[SLanes::kDen] + 8 * g);
        v[g].left = LoadLanes(l[SLanes::kLeft] + 8 * g);
        v[g].wind = LoadLanes(l[SLanes::kWind] + 8 * g);
        v[g].index = LoadLanes(l[SLanes::kIndex] + 8 * g);
        v[g].next = LoadLanes(l[SLanes::kNext] + 8 * g);
        s.base[g] = s.sum[g] = s.sumBeside[g] = s.beside[g] = s.low[g] = s.high[g] = zero;
    }
    bool closes = LaneRoles(v, l.n, role, closing, untied);
    for (int g = 0; g < G; ++g) counted[g] = _mm256_xor_si256(_mm256_cmpeq_epi32(role[g], zero), minus);
    stopped = false;
    while (y < yEnd) {
        if ((y >> shift) != r) {
            if (s.count != 0) AddLaneSums(s, role, l.n, shift, direct, diff);
            endRow(r, any);
            any = false;
            ++r;
        }
        if constexpr (G <= 2) {
            if (next < size_t(enterEnd[y])) {
                if (l.n + int32_t(size_t(enterEnd[y]) - next) > 8 * G) break;
                if (s.count != 0) AddLaneSums(s, role, l.n, shift, direct, diff);
                for (const size_t end = size_t(enterEnd[y]); next < end; ++next) {
                    // In after the lanes of smaller keys, those after it moved up one lane.
                    const SActiveEdge& a = entering[next];
                    const __m256i ex = _mm256_set1_epi32(int32_t(a.key >> 32)), ei = _mm256_set1_epi32(int32_t(uint32_t(a.key)));
                    int32_t pos = 0;
                    for (int g = 0; g < G; ++g) {
                        const __m256i tied = _mm256_and_si256(_mm256_cmpeq_epi32(ex, v[g].x), _mm256_cmpgt_epi32(ei, v[g].index));
                        const __m256i less = _mm256_or_si256(_mm256_cmpgt_epi32(ex, v[g].x), tied);
                        const __m256i valid = _mm256_cmpgt_epi32(_mm256_set1_epi32(l.n - 8 * g), laneIndex);
                        pos += __builtin_popcount(uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(less, valid)))));
                    }
                    if constexpr (G == 2) {
                        // The second vector first: its first lane may take the first one's last.
                        const __m256i posV = _mm256_set1_epi32(pos - 8);
                        SelectLanes(v[1], CarryLanes(v[1], v[0]), _mm256_cmpgt_epi32(laneIndex, posV));
                        SelectLanes(v[1], Splat(a), _mm256_cmpeq_epi32(laneIndex, posV));
                    }
                    const __m256i posV = _mm256_set1_epi32(pos);
                    PermuteLanes(v[0], _mm256_add_epi32(laneIndex, _mm256_cmpgt_epi32(laneIndex, posV)));
                    SelectLanes(v[0], Splat(a), _mm256_cmpeq_epi32(laneIndex, posV));
                    ++l.n;
                }
                closes = LaneRoles(v, l.n, role, closing, untied);
                for (int g = 0; g < G; ++g) counted[g] = _mm256_xor_si256(_mm256_cmpeq_epi32(role[g], zero), minus);
            }
        }
        __m256i reordered = zero, spread = zero;
        for (int g = 0; g < G; ++g) {
            reordered = _mm256_or_si256(reordered, _mm256_cmpgt_epi32(_mm256_add_epi32(v[g].x, untied[g]),
                                                                      NextLanes(v[g].x, g + 1 < G ? v[g + 1 < G ? g + 1 : g].x : zero)));
            const __m256i d = _mm256_sub_epi32(_mm256_srl_epi32(_mm256_add_epi32(v[g].x, closing[g]), sh), s.base[g]);
            const __m256i range = _mm256_sub_epi32(_mm256_max_epi32(s.high[g], d), _mm256_min_epi32(s.low[g], d));
            spread = _mm256_or_si256(spread, _mm256_and_si256(counted[g], _mm256_cmpgt_epi32(range, one)));
        }
        if (!_mm256_testz_si256(reordered, reordered)) {
            stopped = true;
            break;
        }
        if (s.count != 0 && !_mm256_testz_si256(spread, spread)) AddLaneSums(s, role, l.n, shift, direct, diff);
        any |= closes;
        __m256i ended = zero;
        for (int g = 0; g < G; ++g) {
            const __m256i a = _mm256_add_epi32(v[g].x, closing[g]);
            const __m256i pixel = _mm256_srl_epi32(a, sh);
            if (s.count == 0) s.base[g] = pixel;
            const __m256i d = _mm256_sub_epi32(pixel, s.base[g]);
            const __m256i apart = _mm256_xor_si256(_mm256_cmpeq_epi32(d, zero), minus);
            s.sum[g] = _mm256_add_epi32(s.sum[g], a);
            s.sumBeside[g] = _mm256_add_epi32(s.sumBeside[g], _mm256_and_si256(a, apart));
            s.beside[g] = _mm256_sub_epi32(s.beside[g], apart);
            s.low[g] = _mm256_min_epi32(s.low[g], d);
            s.high[g] = _mm256_max_epi32(s.high[g], d);
            v[g].frac = _mm256_add_epi32(v[g].frac, v[g].fracStep);
            const __m256i carry = _mm256_cmpgt_epi32(v[g].frac, _mm256_sub_epi32(v[g].den, one));
            v[g].frac = _mm256_sub_epi32(v[g].frac, _mm256_and_si256(carry, v[g].den));
            v[g].x = _mm256_sub_epi32(_mm256_add_epi32(v[g].x, v[g].step), carry);
            v[g].left = _mm256_sub_epi32(v[g].left, one);
            ended = _mm256_or_si256(ended, _mm256_cmpeq_epi32(v[g].left, zero));
        }
        ++s.count;
        ++y;
        if (_mm256_testz_si256(ended, ended)) continue;
        // Edges past their last subrow go on in their chain's next edge, or leave.
        bool leaves = false;
        for (int g = 0; g < G; ++g) {
            for (uint32_t bits = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v[g].left, zero)))); bits != 0;
                 bits &= bits - 1) {
                const int32_t lane = __builtin_ctz(bits);
                const int32_t to = _mm256_cvtsi256_si32(_mm256_permutevar8x32_epi32(v[g].next, _mm256_set1_epi32(lane)));
                if (to < 0) {
                    leaves = true;
                    continue;
                }
                const SScanEdge& e = edges[to];
                const __m256i at = _mm256_cmpeq_epi32(laneIndex, _mm256_set1_epi32(lane));
                v[g].next = _mm256_blendv_epi8(v[g].next, _mm256_set1_epi32(goesOn[to]), at);
                v[g].x = _mm256_blendv_epi8(v[g].x, _mm256_set1_epi32(e.x), at);
                v[g].frac = _mm256_blendv_epi8(v[g].frac, _mm256_set1_epi32(e.frac), at);
                v[g].step = _mm256_blendv_epi8(v[g].step, _mm256_set1_epi32(e.step), at);
                v[g].fracStep = _mm256_blendv_epi8(v[g].fracStep, _mm256_set1_epi32(e.fracStep), at);
                v[g].den = _mm256_blendv_epi8(v[g].den, _mm256_set1_epi32(e.den), at);
                v[g].left = _mm256_blendv_epi8(v[g].left, _mm256_set1_epi32(e.count), at);
            }
        }
        if (!leaves) continue;
        if constexpr (G <= 2) {
            // The leaving lanes dropped, the others moved down in order.
            if (s.count != 0) AddLaneSums(s, role, l.n, shift, direct, diff);
            uint32_t kept[G];
            for (int g = 0; g < G; ++g) {
                kept[g] = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(v[g].left, zero)))) ^ 0xFFu;
                l.n -= 8 - __builtin_popcount(kept[g]);
                PermuteLanes(v[g], _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kKeepOrder.lanes[kept[g]]))));
            }
            if constexpr (G == 2) {
                // The first vector's free lanes take the second's first ones.
                const int32_t low = __builtin_popcount(kept[0]);
                const __m256i into = _mm256_and_si256(_mm256_sub_epi32(laneIndex, _mm256_set1_epi32(low)), _mm256_set1_epi32(7));
                const __m256i from = _mm256_and_si256(_mm256_add_epi32(laneIndex, _mm256_set1_epi32(8 - low)), _mm256_set1_epi32(7));
                const __m256i free = _mm256_cmpgt_epi32(laneIndex, _mm256_set1_epi32(low - 1));
                SLaneVector up = v[1];
                PermuteLanes(up, into);
                PermuteLanes(v[1], from);
                SelectLanes(v[0], up, free);
                InertFrom(v[1], l.n - 8);
            }
            InertFrom(v[0], l.n);
            closes = LaneRoles(v, l.n, role, closing, untied);
            for (int g = 0; g < G; ++g) counted[g] = _mm256_xor_si256(_mm256_cmpeq_epi32(role[g], zero), minus);
            // Down to one vector, the caller goes on with one.
            if (l.n == 0 || (G == 2 && l.n <= 8)) break;
        } else {
            stopped = true;
            break;
        }
    }
    if (s.count != 0) AddLaneSums(s, role, l.n, shift, direct, diff);
    for (int g = 0; g < G; ++g) {
        StoreLanes(l[SLanes::kX] + 8 * g, v[g].x);
        StoreLanes(l[SLanes::kFrac] + 8 * g, v[g].frac);
        StoreLanes(l[SLanes::kStep] + 8 * g, v[g].step);
        StoreLanes(l[SLanes::kFracStep] + 8 * g, v[g].fracStep);
        StoreLanes(l[SLanes::kDen] + 8 * g, v[g].den);
        StoreLanes(l[SLanes::kLeft] + 8 * g, v[g].left);
        StoreLanes(l[SLanes::kWind] + 8 * g, v[g].wind);
        StoreLanes(l[SLanes::kIndex] + 8 * g, v[g].index);
        StoreLanes(l[SLanes::kNext] + 8 * g, v[g].next);
    }
    anyRow = any;
    return y;
}

// ScanGlyphRows' subrow loop with the active edges in vector lanes (RunLanes), for a glyph of
// at most SLanes::kMaxLanes chains: the same counts in another order of additions.
template <class Row>
__attribute__((target("avx2,avx512f,avx512vl"))) void ScanLanesWide(const SActiveEdge* entering, const int32_t* enteringY,
                                                                    const int32_t* enterEnd, const SScanEdge* edges,
                                                                    const int32_t* goesOn, int32_t shift, int32_t w, int32_t h,
                                                                    int32_t* direct, int32_t* diff, uint8_t* coverage,
                                                                    std::vector<int32_t>& buffer, Row&& row)
{
    buffer.resize(size_t(SLanes::kFields) * size_t(SLanes::kRow) + 8);
    int32_t* const at = reinterpret_cast<int32_t*>((reinterpret_cast<uintptr_t>(buffer.data()) + 31) & ~uintptr_t(31));
    SLanes l;
    for (int i = 0; i < SLanes::kFields; ++i) l.f[i] = at + size_t(i) * size_t(SLanes::kRow);
    l.setInert(0, SLanes::kRow);

    auto endRow = [&](int32_t r, bool any) {
        // A span closing at the last subsample column leaves its share past the row's end,
        // which nothing reads.
        diff[w] = 0;
        if (!any) {
            row(r, static_cast<const uint8_t*>(nullptr));
            return;
        }
        CoverageRow(direct, diff, w, 2 * shift, coverage);
        row(r, static_cast<const uint8_t*>(coverage));
    };
    const int32_t H = h << shift;
    size_t next = 0;
    int32_t r = 0;
    bool any = false;
    for (int32_t y = 0;;) {
        for (; r < std::min(h, y >> shift); ++r) {
            endRow(r, any);
            any = false;
        }
        if (y >= H) break;
        if (next < size_t(enterEnd[y])) {
            for (const size_t end = size_t(enterEnd[y]); next < end; ++next) l.add(entering[next]);
            l.sort();
        }
        if (l.n == 0) {
            y = enteringY[next];
            continue;
        }
        bool stopped = false;
        const int32_t yEnd = enteringY[next];
        auto run = [&](auto lanes) {
            return RunLanes<decltype(lanes)::value>(l, y, decltype(lanes)::value <= 2 ? H : yEnd, entering, enterEnd, next, edges,
                                                    goesOn, shift, direct, diff, r, any, stopped, endRow);
        };
        if (l.n <= 8) y = run(std::integral_constant<int, 1>());
        else if (l.n <= 16) y = run(std::integral_constant<int, 2>());
        else if (l.n <= 32) y = run(std::integral_constant<int, 4>());
        else y = run(std::integral_constant<int, 8>());
        if (!stopped) continue;
        l.dropEnded();
        l.sort();
    }
}
#endif

// The fast scan conversion: the edges met subrow by subrow from the bottom, the active ones
// kept in crossing order from one subrow to the next (they seldom swap, so reordering is
// cheap); each output row's spans gathered into counts and handed to row(r, coverage) (r counted
// from the bottom, as the outline runs y up), or to row(r, nullptr) for a row that nothing
// covers.
template <class Row>
void ScanGlyphRows(const TApproximateOutLine& outline, int32_t shift, int32_t w, int32_t h, Row&& row)
{
    const int32_t factor = 1 << shift;
    const int32_t W = factor * w, H = factor * h;
    // Buffers kept glyph after glyph: a glyph of a few hundred subrows costs less to scan than
    // its buffers cost to make afresh.
    thread_local SScanBuffers buffers;
#if defined(__x86_64__)
    const bool laneScan = WidePathEnabled(EWidePath::laneScan);
    const size_t n = laneScan && W <= kWideEdgeGrid && H <= kWideEdgeGrid ? ScanEdgesWide(outline, W, H, buffers.edges)
                                                                           : ScanEdges(outline, W, H, buffers.edges);
#else
    const size_t n = ScanEdges(outline, W, H, buffers.edges);
#endif
    const SScanEdge* const edges = buffers.edges.data();
    if (std::any_of(edges, edges + n, [](const SScanEdge& e) { return e.wind == 0; })) {
        // A segment whose ends' heights are not numbers winds by 0 and still opens and closes
        // spans in the plain scan, which the spans below do not follow: such a damaged outline
        // takes the plain scan, which defines its pixels.
        TChannel plain;
        const bool drawn = plain.Resize(w, h);
        if (drawn) {
            plain.PixelFill(0);
            RasterizeGlyphOutlineReference(outline, factor, plain);
        }
        for (int32_t r = 0; r < h; ++r) row(r, drawn ? static_cast<const uint8_t*>(plain.seek(0, h - 1 - r)) : nullptr);
        return;
    }
    int32_t* const goesOn = Room(buffers.goesOn, n);
    int32_t* const heads = Room(buffers.heads, n + 16);
#if defined(__x86_64__)
    const size_t nEntering = laneScan ? LinkChainsWide(edges, n, goesOn, heads) : LinkChains(edges, n, goesOn, buffers.continues, heads);
#else
    const size_t nEntering = LinkChains(edges, n, goesOn, buffers.continues, heads);
#endif
    // The chains ready to enter, by first subrow, outline order kept within one; those of
    // subrow y end at entering[enterEnd[y]], and enteringY holds each one's subrow (H after the
    // last).
    SActiveEdge* const entering = Room(buffers.entering, n);
    int32_t* const enteringY = Room(buffers.enteringY, n + 1);
    std::vector<int32_t>& enterEnd = buffers.enterEnd;
    enterEnd.assign(size_t(H) + 1, 0);
    for (size_t k = 0; k < nEntering; ++k) ++enterEnd[size_t(edges[heads[k]].y0) + 1];
    for (int32_t y = 0; y < H; ++y) enterEnd[size_t(y) + 1] += enterEnd[size_t(y)];
    for (size_t k = 0; k < nEntering; ++k) {
        const size_t i = size_t(heads[k]);
        const SScanEdge& e = edges[i];
        const size_t at = size_t(enterEnd[size_t(e.y0)]++);
        enteringY[at] = e.y0;
        entering[at] = {uint64_t(uint32_t(e.x)) << 32 | uint32_t(i), e.frac, e.step, e.fracStep, e.den, e.count, e.wind, goesOn[i]};
    }
    enteringY[nEntering] = H;
    SActiveEdge* const e = Room(buffers.active, n);  // the active ones, in crossing order
    size_t nActive = 0, next = 0;
    // Active edges that move along x, and the fewest subrows any active edge has still to cross.
    int32_t moving = 0, fewestLeft = H;

    const int32_t pixel = factor, areaShift = 2 * shift;
    // One output row's subsample counts: direct[p] for the partial pixels of spans, diff[p] the
    // change of the run of whole pixels that starts at p.
    std::vector<int32_t>& direct = buffers.direct;
    std::vector<int32_t>& diff = buffers.diff;
    direct.assign(size_t(w) + 1, 0);
    diff.assign(size_t(w) + 1, 0);
    std::vector<uint8_t>& coverage = buffers.coverage;
    coverage.resize(size_t(w));
#if defined(__x86_64__)
    if (nEntering <= size_t(SLanes::kMaxLanes) && laneScan) {
        ScanLanesWide(entering, enteringY, enterEnd.data(), edges, goesOn, shift, w, h, direct.data(), diff.data(),
                      coverage.data(), buffers.lanes, row);
        return;
    }
#endif
    for (int32_t r = 0; r < h; ++r) {
        bool any = false;
        const int32_t rowEnd = (r + 1) << shift;
        for (int32_t y = r << shift; y < rowEnd;) {
            for (const size_t end = size_t(enterEnd[size_t(y)]); next < end; ++next) {
                const SActiveEdge& a = entering[next];
                e[nActive++] = a;
                moving += (a.step | a.fracStep) != 0;
                fewestLeft = std::min(fewestLeft, a.left);
            }
            if (nActive == 0) {
                y = std::min(rowEnd, enteringY[next]);
                continue;
            }
            // Insertion: last subrow's order is nearly this one's.
            for (size_t i = 1; i < nActive; ++i) {
                if (e[i - 1].key <= e[i].key) continue;
                const SActiveEdge v = e[i];
                size_t j = i;
                for (; j > 0 && e[j - 1].key > v.key; --j) e[j] = e[j - 1];
                e[j] = v;
            }
            // While no active edge moves and none enters or leaves, every subrow has the spans of
            // this one: they are counted once, times the subrows (upright strokes of a glyph give
            // many such runs). One step below then stands for them all, as a still edge's step
            // changes nothing.
            const int32_t times = moving == 0 ? std::min({rowEnd, enteringY[next], y + fewestLeft}) - y : 1;
            const int32_t partBy = pixel * times;
            int32_t winding = 0, xs = 0;
            for (size_t k = 0; k < nActive; ++k) {
                const int32_t x = int32_t(e[k].key >> 32);
                if (winding == 0) xs = x;
                winding += e[k].wind;
                if (winding != 0) continue;
                // Subsamples xs..x inclusive: partial ends, whole pixels between.
                const int32_t p0 = xs >> shift, p1 = x >> shift;
                if (p0 == p1) {
                    direct[size_t(p0)] += (x - xs + 1) * times;
                } else {
                    direct[size_t(p0)] += (((p0 + 1) << shift) - xs) * times;
                    direct[size_t(p1)] += (x - (p1 << shift) + 1) * times;
                    diff[size_t(p0) + 1] += partBy;
                    diff[size_t(p1)] -= partBy;
                }
                any = true;
            }
            // On to the next subrow.
            size_t kept = 0;
            fewestLeft = H;
            for (size_t k = 0; k < nActive; ++k) {
                SActiveEdge& a = e[k];
                a.left -= times;
                if (a.left != 0) {
                    a.frac += a.fracStep;
                    const int32_t carry = a.frac >= a.den ? 1 : 0;
                    a.frac -= carry * a.den;
                    a.key += uint64_t(int64_t(a.step + carry)) << 32;
                } else {
                    moving -= (a.step | a.fracStep) != 0;
                    if (a.next < 0) continue;
                    const SScanEdge& g = edges[a.next];
                    a.key = uint64_t(uint32_t(g.x)) << 32 | (a.key & 0xFFFFFFFFu);
                    a.frac = g.frac;
                    a.step = g.step;
                    a.fracStep = g.fracStep;
                    a.den = g.den;
                    a.left = g.count;
                    a.next = goesOn[a.next];
                    moving += (a.step | a.fracStep) != 0;
                }
                fewestLeft = std::min(fewestLeft, a.left);
                if (kept != k) {
                    // Field by field: the entry was just written piecewise, and a load of it whole
                    // could not be served from those stores and would wait for them.
                    SActiveEdge& d = e[kept];
                    d.key = a.key;
                    d.frac = a.frac;
                    d.step = a.step;
                    d.fracStep = a.fracStep;
                    d.den = a.den;
                    d.left = a.left;
                    d.wind = a.wind;
                    d.next = a.next;
                }
                ++kept;
            }
            nActive = kept;
            y += times;
        }
        if (!any) {
            row(r, static_cast<const uint8_t*>(nullptr));
            continue;
        }
        CoverageRow(direct.data(), diff.data(), w, areaShift, coverage.data());
        row(r, static_cast<const uint8_t*>(coverage.data()));
    }
}

}  // namespace

void RasterizeGlyphOutline(const TApproximateOutLine& outline, int32_t factor, TChannel& cov)
{
    const int32_t w = cov.Width(), h = cov.Height();
    const int32_t shift = FactorShift(factor);
    if (w <= 0 || h <= 0 || shift < 0) return;
    // Output row r (y up) into channel row h - 1 - r; an uncovered pixel keeps what the channel
    // held.
    ScanGlyphRows(outline, shift, w, h, [&](int32_t r, const uint8_t* c) {
        if (!c) return;
        uint8_t* out = cov.seek(0, h - 1 - r);
        int32_t x = 0;
#if defined(__SSE2__)
        // Sixteen a step: where the coverage is 0 the channel's byte, else the coverage (which is
        // 0 where the channel's byte is kept, so an or puts the two together).
        for (; x + 16 <= w; x += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
            __m128i* o = reinterpret_cast<__m128i*>(out + x);
            const __m128i kept = _mm_and_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()), _mm_loadu_si128(o));
            _mm_storeu_si128(o, _mm_or_si128(v, kept));
        }
#endif
        for (; x < w; ++x)
            if (c[x] != 0) out[x] = c[x];
    });
}

bool RenderGlyphFromOutline(SGlyphRenderRequest& request)
{
    if (IsLineBreak(request.ch)) return true;
    if (!request.outline) return false;
    const sSize sz = GlyphImageSize(request.metrics);
    if (sz.x <= 0 || sz.y <= 0) return false;
    const int32_t factor = GlyphSupersampling(request.font ? request.font->size : 0);
    if (request.isMask) {
        TChannel* cov = request.mask;
        if (!cov || !cov->Resize(sz.x, sz.y)) return false;
        cov->PixelFill(0);
        RasterizeGlyphOutline(*request.outline, factor, *cov);
        return true;
    }
    TMTC* img = request.image;
    if (!img || !img->Resize(sz.x, sz.y) || !img->isEnable()) return false;
    const uint32_t col = request.color.all & 0x00FFFFFFu;
    // The normal over put of the colour through the coverage onto a transparent pixel of that
    // colour leaves the colour and takes the coverage as alpha, whatever the coverage; uncovered
    // pixels keep the colour too, so scaling the image never darkens the edges. Output row r
    // (y up) is the image's row h - 1 - r, as it would be through a channel's rows.
    const int32_t shift = FactorShift(factor);
    if (shift < 0) {
        img->PixelFill(col);
        return true;
    }
    // The cells' images lie apart in memory and are seldom still in the cache when a text renders
    // anew: their lines are asked for now, to arrive while the outline is scanned. Into the
    // second-level cache only: asked for into the first, so many lines at once hold its few slots
    // for misses and stall the scan until they arrive. A large glyph's image would not stay there
    // until its rows are written.
    constexpr int64_t kAskedForBytes = 64 * 1024;
    if (4 * int64_t(sz.x) * sz.y <= kAskedForBytes)
        for (int32_t y = 0; y < sz.y; ++y) {
            const char* row = reinterpret_cast<const char*>(img->pixelAt(0, y));
            for (int32_t b = 0; b < 4 * sz.x; b += 64) __builtin_prefetch(row + b, 1, 1);
        }
    ScanGlyphRows(*request.outline, shift, sz.x, sz.y, [&](int32_t r, const uint8_t* c) {
        uint32_t* d = &img->pixelAt(0, sz.y - 1 - r)->all;
        if (!c) {
            std::fill_n(d, sz.x, col);
            return;
        }
        int32_t x = 0;
#if defined(__SSE2__)
        // Sixteen coverage bytes a step into the alpha bytes of four vectors of the colour.
        const __m128i vcol = _mm_set1_epi32(int(col)), zero = _mm_setzero_si128();
        for (; x + 16 <= sz.x; x += 16) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + x));
            const __m128i lo = _mm_unpacklo_epi8(zero, b), hi = _mm_unpackhi_epi8(zero, b);  // byte in the high half
            __m128i* out = reinterpret_cast<__m128i*>(d + x);
            _mm_storeu_si128(out, _mm_or_si128(vcol, _mm_unpacklo_epi16(zero, lo)));
            _mm_storeu_si128(out + 1, _mm_or_si128(vcol, _mm_unpackhi_epi16(zero, lo)));
            _mm_storeu_si128(out + 2, _mm_or_si128(vcol, _mm_unpacklo_epi16(zero, hi)));
            _mm_storeu_si128(out + 3, _mm_or_si128(vcol, _mm_unpackhi_epi16(zero, hi)));
        }
#endif
        for (; x < sz.x; ++x) d[x] = col | (uint32_t(c[x]) << 24);
    });
    return true;
}

void SetEmptyGlyphImage(TEditTextData& cell, bool asMask)
{
    const sSize sz = cell.FFontData ? GlyphImageSize(cell.FFontData->FGlyphInfo) : sSize{0, 0};
    if (asMask) {
        if (sz.x > 0 && cell.FMask && cell.FMask->Resize(sz.x, sz.y)) cell.FMask->PixelFill(0);
        else cell.FMask.reset();
        return;
    }
    const uint32_t col = cell.FStyleData.color.all & 0x00FFFFFFu;
    if (sz.x > 0 && cell.FImage && cell.FImage->Resize(sz.x, sz.y) && cell.FImage->isEnable())
        cell.FImage->PixelFill(col);
    else
        cell.FImage.reset();
}

bool CreateTextGlyphImages(TFontList* list, bool asMask)
{
    if (!list) return false;
    bool all = true;
    for (int32_t i = 0; i < list->Count(); ++i) {
        TEditTextData* c = list->Items(i);
        if (!c || IsLineBreak(c->FCharacter)) continue;
        // A cell's own image is drawn over again: every pixel is written, and a large glyph
        // does not pay for fresh memory each time.
        if (asMask && !c->FMask) c->FMask = std::make_unique<TChannel>();
        if (!asMask && !c->FImage) c->FImage = std::make_unique<TMTC>();
        bool ok = c->FFontData != nullptr;
        if (ok) {
            SGlyphRenderRequest rq;
            rq.isMask = asMask;
            rq.ch = c->FCharacter;
            rq.font = c->FFontData->FFont.get();
            rq.metrics = c->FFontData->FGlyphInfo;
            rq.vert = list->FVert;
            rq.color = c->FStyleData.color;
            rq.outline = &c->outLine;
            rq.mask = c->FMask.get();
            rq.image = c->FImage.get();
            ok = RenderGlyphFromOutline(rq);
        }
        if (!ok) {
            SetEmptyGlyphImage(*c, asMask);
            all = false;
        }
    }
    return all;
}

bool GetNextLineHeight(int32_t& height, const TFontList* list, int32_t index)
{
    if (!list) return false;
    const int32_t n = list->Count();
    int32_t start = index;
    for (int32_t j = std::max(0, index); j < n; ++j) {
        if (list->Items(j)->FCharacter != 10) continue;
        start = j + 1;
        if (j + 1 < n - 1 && list->Items(j + 1)->FCharacter == 13) start = j;
        break;
    }
    if (start < 0 || start >= n) return false;
    height = 0;
    bool raised = false;
    for (int32_t k = start; k < n && list->Items(k)->FCharacter != 13; ++k) {
        const int32_t h = CellHeight(*list, k);
        if (h > height) {
            height = h;
            raised = true;
        }
    }
    return raised;
}

bool GetLineHeightAt(int32_t& height, const TFontList* list, int32_t index)
{
    if (!list || index < 0) return false;
    const int32_t n = list->Count();
    if (index > n) return false;
    if (n == 0) {
        height = 0;
        return false;
    }
    if (index == n) index = n - 1;
    int32_t s = 0;
    for (int32_t i = index; i >= 1; --i) {
        if (list->Items(i)->FCharacter == 10) {
            s = i + 1;
            break;
        }
    }
    if (s == n) {
        height = CellHeight(*list, n - 1);
        return true;
    }
    if (list->Items(s)->FCharacter == 13) {
        height = CellHeight(*list, s);
        return true;
    }
    int32_t h = 0;
    for (int32_t k = s; k < n && list->Items(k)->FCharacter != 13; ++k) h = std::max(h, CellHeight(*list, k));
    height = h;
    return true;
}

void DrawTextImage(const TFontList* list, sPos origin, sRect& rect, TMTC& target)
{
    DrawCells<false>(list, origin, rect, target);
}

void DrawTextMask(const TFontList* list, sPos origin, sRect& rect, TChannel& target)
{
    DrawCells<true>(list, origin, rect, target);
}
