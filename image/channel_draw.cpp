#include "image/channel_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "image/channel.h"

namespace {

void blendPut(TChannel& target, int32_t x, int32_t y, uint8_t value, uint8_t alpha)
{
    target.kv11_PixelPut(x, y, value, alpha);
}

fptrChannelPixelPut g_channelPixelPut = blendPut;

// Discs are sampled on a grid of 5 x 5 points per pixel.
constexpr int64_t kDiscGrid = 5;
constexpr int64_t kDiscSamples = kDiscGrid * kDiscGrid;
// Spans are sampled on 64 points per pixel, positions counted in 1/64 pixel.
constexpr int64_t kSpanSub = 64;

// Coordinates far outside any channel are held where their truncation still fits the integer
// types, and a coordinate that is not a number counts as 0; every range built from them is
// clipped to the channel afterwards.
constexpr float kCoordLimit = 1.0e9f;
constexpr float kSubCoordLimit = kCoordLimit * float(kDiscGrid * kSpanSub);

int32_t truncF(float v)
{
    return std::isnan(v) ? 0 : int32_t(std::clamp(v, -kCoordLimit, kCoordLimit));
}

// The same for positions counted in grid or sample steps.
int64_t truncF64(float v)
{
    return std::isnan(v) ? 0 : int64_t(std::clamp(v, -kSubCoordLimit, kSubCoordLimit));
}

uint8_t clampByte(int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 255)); }

// Write v only when the pixel lies below it, and then exactly v.
void raiseTo(uint8_t* p, int64_t v)
{
    if (*p < v)
        *p = uint8_t(v);
}

// The value of pixel p of a span with centre c and half-width h (1/64 pixel): v for a fully
// covered pixel, else v scaled by the number of its 64 samples that lie strictly inside.
int64_t spanValue(int64_t c, int64_t h, int64_t p, int64_t v)
{
    const int64_t start = kSpanSub * p;
    if (h > std::abs(c - start) + kSpanSub)
        return v;
    // Samples start + i with c - h < start + i < c + h, i in 0..63.
    const int64_t lo = std::max<int64_t>(0, c - h - start + 1);
    const int64_t hi = std::min<int64_t>(kSpanSub - 1, c + h - start - 1);
    const int64_t n = std::max<int64_t>(0, hi - lo + 1);
    return v * n / kSpanSub;
}

// Inclusive pixel range lo..hi clipped to 0..len-1; false when nothing is left.
bool clipRange(int32_t& lo, int32_t& hi, int32_t len)
{
    lo = std::max(lo, 0);
    hi = std::min(hi, len - 1);
    return lo <= hi;
}

// The 5 x 5 grid of one disc: pixel (x, y) maps to grid corner (u, v) = (5x - X, 5y - Y).
struct DiscGrid {
    int64_t X, Y, g;
    bool testCorners;  // small discs skip the corner test: every pixel counts as an edge pixel

    enum Kind { kOutside, kEdge, kInside };

    Kind classify(int64_t u, int64_t v) const
    {
        if (!testCorners)
            return kEdge;
        const int out = (u * u + v * v >= g) + ((u + kDiscGrid) * (u + kDiscGrid) + v * v >= g) +
                        (u * u + (v + kDiscGrid) * (v + kDiscGrid) >= g) +
                        ((u + kDiscGrid) * (u + kDiscGrid) + (v + kDiscGrid) * (v + kDiscGrid) >= g);
        return out == 0 ? kInside : out == 4 ? kOutside : kEdge;
    }

    // Samples of the pixel strictly inside the circle.
    int64_t covered(int64_t u, int64_t v) const
    {
        int64_t n = 0;
        for (int64_t j = 0; j < kDiscGrid; ++j) {
            const int64_t dv = (v + j) * (v + j);
            for (int64_t i = 0; i < kDiscGrid; ++i)
                n += (u + i) * (u + i) + dv < g;
        }
        return n;
    }
};

DiscGrid makeDiscGrid(float mx, float my, float r)
{
    const int64_t R = truncF64(kDiscGrid * r);
    return {truncF64(kDiscGrid * mx), truncF64(kDiscGrid * my), R * R, r > 3};
}

// Calls fn(x, y, grid, u, v, kind) for every pixel of the disc's range inside the channel that
// is not wholly outside the disc. A disc below a fifth of a pixel holds no sample; with
// skipEmptyGrid it is left out entirely.
template <class Fn>
void forEachDiscPixel(TChannel& ch, float mx, float my, float r, bool skipEmptyGrid, Fn fn)
{
    // Beyond 2^23 a float no longer holds a pixel position; refusing such discs also keeps every
    // squared grid distance (and 255 times it) inside 64 bits.
    constexpr float kDiscReach = 8388608.0f;
    if (!(r > 0) || !(std::fabs(mx) + r <= kDiscReach) || !(std::fabs(my) + r <= kDiscReach) || !ch.isEnable())
        return;
    const DiscGrid grid = makeDiscGrid(mx, my, r);
    if (skipEmptyGrid && grid.g == 0)
        return;
    int32_t x0 = truncF(mx - r), x1 = truncF(mx + r), y0 = truncF(my - r), y1 = truncF(my + r);
    if (!clipRange(x0, x1, ch.Width()) || !clipRange(y0, y1, ch.Height()))
        return;
    for (int32_t y = y0; y <= y1; ++y) {
        const int64_t v = kDiscGrid * y - grid.Y;
        for (int32_t x = x0; x <= x1; ++x) {
            const int64_t u = kDiscGrid * x - grid.X;
            const DiscGrid::Kind kind = grid.classify(u, v);
            if (kind != DiscGrid::kOutside)
                fn(x, y, grid, u, v, kind);
        }
    }
}

// A span from `from` to `to` along a line of len pixels, pixel i at pixelAt(i): pixels
// Trunc(from - 1) .. Trunc(to + 1) are set to their coverage of Trunc(color x alpha), or raised
// to it.
template <class PixelAt>
void writeSpan(float from, float to, int32_t len, uint8_t color, float alpha, bool ifAboveOnly, PixelAt pixelAt)
{
    if (!std::isfinite(from) || !std::isfinite(to))
        return;
    int32_t lo = truncF(from - 1), hi = truncF(to + 1);
    if (!clipRange(lo, hi, len))
        return;
    const int64_t c = truncF64((from + to) / 2 * kSpanSub);
    const int64_t h = truncF64((to - from) / 2 * kSpanSub);
    const int64_t V = clampByte(truncF64(float(color) * alpha));
    for (int32_t i = lo; i <= hi; ++i) {
        const int64_t val = spanValue(c, h, i, V);
        uint8_t* p = pixelAt(i);
        if (ifAboveOnly)
            raiseTo(p, val);
        else
            *p = uint8_t(val);
    }
}

// A span of half-width r around m along a line of len pixels, pixel i at position posAt(i),
// raised through the installed put routine to its coverage of Trunc(255 x alpha).
template <class PosAt>
void putCentredSpan(TChannel& ch, float m, float r, float alpha, int32_t len, PosAt posAt)
{
    if (!std::isfinite(m) || !std::isfinite(r))
        return;
    int32_t lo = truncF(m - r), hi = truncF(m + r);
    if (!clipRange(lo, hi, len))
        return;
    const int64_t c = truncF64(kSpanSub * m);
    const int64_t h = truncF64(kSpanSub * r);
    const int64_t V = clampByte(truncF64(255 * alpha));
    const fptrChannelPixelPut put = g_channelPixelPut;
    for (int32_t i = lo; i <= hi; ++i) {
        const int64_t val = spanValue(c, h, i, V);
        const sPos q = posAt(i);
        if (*ch.seek(q.x, q.y) < val)
            put(ch, q.x, q.y, uint8_t(val), 255);
    }
}

// One crossing of a scan line with a polygon edge.
struct Crossing {
    float pos;    // along the scan line
    float slope;  // |d along / d across|
    bool flat;    // the edge runs more along the scan line than across it
};

// An edge of the polygon as one pass sees it: `a` runs along the scan lines, `c` across them.
struct PassEdge {
    float a0, c0;      // start, its cross coordinate already moved off a shared vertex
    float da, dc;      // end minus start
    float cMin, cMax;  // cross extent
    int64_t firstLine, lastLine;  // the lines it can cross, with a line to spare on either side
};

// The edges of the closed outline pts, in outline order (crossings at equal positions keep it);
// edges parallel to the scan lines are left out, since no sub-line hits them.
template <class Along, class Across>
std::vector<PassEdge> passEdges(const std::vector<sPos>& pts, Along along, Across across)
{
    constexpr float kShared = 0.01f;  // the larger end moves in, so a shared vertex counts once
    std::vector<PassEdge> edges;
    edges.reserve(pts.size());
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const float a0 = float(along(pts[i])), a1 = float(along(pts[i + 1]));
        float c0 = float(across(pts[i])), c1 = float(across(pts[i + 1]));
        if (c0 == c1)
            continue;
        if (c0 > c1)
            c0 -= kShared;
        else
            c1 -= kShared;
        const float cMin = std::min(c0, c1), cMax = std::max(c0, c1);
        edges.push_back({a0, c0, a1 - a0, c1 - c0, cMin, cMax, int64_t(std::floor(cMin)) - 1,
                         int64_t(std::ceil(cMax)) + 1});
    }
    return edges;
}

// The crossing of edge e with the line at `base`: the mean position of its hits on the four
// sub-lines base, base + 0.25, base + 0.5, base + 0.75. `adjustOnTie` says whether an edge at
// exactly 45 degrees counts as running along the line, which differs between the two passes.
void addCrossing(const PassEdge& e, float base, bool adjustOnTie, std::vector<Crossing>& cross)
{
    if (e.cMax < base || e.cMin > base + 0.75f)
        return;
    float sum = 0;
    int hits = 0;
    for (int k = 0; k < 4; ++k) {
        const float s = base + 0.25f * float(k);
        if (s < e.cMin || s > e.cMax)
            continue;
        sum += e.a0 + (s - e.c0) * e.da / e.dc;
        ++hits;
    }
    if (hits == 0)
        return;
    const bool flat = adjustOnTie ? std::fabs(e.da) >= std::fabs(e.dc) : std::fabs(e.da) > std::fabs(e.dc);
    cross.push_back({sum / float(hits), std::fabs(e.da / e.dc), flat});
}

// Pairs the crossings of one line from the left and fills between each pair, pulling an end in
// by half the slope of an edge that runs along the line.
template <class DrawSpan>
void fillCrossingPairs(std::vector<Crossing>& cross, float limit, int32_t line, DrawSpan drawSpan)
{
    std::stable_sort(cross.begin(), cross.end(), [](const Crossing& l, const Crossing& r) { return l.pos < r.pos; });
    for (size_t k = 0; k + 1 < cross.size(); k += 2) {
        float a = std::max(cross[k].pos, 0.0f);
        float b = std::min(cross[k + 1].pos, limit);
        if (cross[k].flat)
            a += cross[k].slope / 2;
        if (cross[k + 1].flat)
            b -= cross[k + 1].slope / 2;
        if (b > a)
            drawSpan(a, b, line);
    }
}

enum class PolygonScan {
    kActiveEdges,  // each line looks only at the edges whose extent reaches it
    kReference,    // each line looks at every edge
};

// One pass of the polygon fill over lines first..last. Both scans hand the same edges, in
// outline order, to every line, so they draw the same pixels.
template <class DrawSpan>
void polygonPass(const std::vector<PassEdge>& edges, int32_t first, int32_t last, float limit, bool adjustOnTie,
                 PolygonScan scan, DrawSpan drawSpan)
{
    std::vector<Crossing> cross;
    cross.reserve(edges.size());
    if (scan == PolygonScan::kReference) {
        for (int32_t line = first; line <= last; ++line) {
            cross.clear();
            for (const PassEdge& e : edges)
                addCrossing(e, float(line), adjustOnTie, cross);
            fillCrossingPairs(cross, limit, line, drawSpan);
        }
        return;
    }
    std::vector<int32_t> byFirst(edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
        byFirst[i] = int32_t(i);
    std::sort(byFirst.begin(), byFirst.end(),
              [&edges](int32_t l, int32_t r) { return edges[size_t(l)].firstLine < edges[size_t(r)].firstLine; });
    std::vector<int32_t> active;  // indices into edges, ascending, so in outline order
    size_t next = 0;
    for (int32_t line = first; line <= last; ++line) {
        bool added = false;
        while (next < byFirst.size() && edges[size_t(byFirst[next])].firstLine <= line) {
            active.push_back(byFirst[next++]);
            added = true;
        }
        if (added)
            std::sort(active.begin(), active.end());
        std::erase_if(active, [&edges, line](int32_t i) { return edges[size_t(i)].lastLine < line; });
        cross.clear();
        for (int32_t i : active)
            addCrossing(edges[size_t(i)], float(line), adjustOnTie, cross);
        fillCrossingPairs(cross, limit, line, drawSpan);
    }
}

// The anti-aliased polygon fill: repeated points dropped, then a pass along rows and one along
// columns, each anti-aliasing the edges that run across its lines; the union covers all.
void drawPolyRect(TChannel& ch, const sPos* p, int32_t num, PolygonScan scan)
{
    if (p == nullptr || num < 4 || !ch.isEnable())
        return;
    std::vector<sPos> pts;
    pts.reserve(size_t(num));
    for (int32_t i = 0; i < num; ++i) {
        if (pts.empty() || pts.back().x != p[i].x || pts.back().y != p[i].y)
            pts.push_back(p[i]);
    }
    if (pts.size() < 4)  // a closed triangle has 4 points
        return;

    int32_t minX = 10000, minY = 10000, maxX = 0, maxY = 0;
    for (const sPos& q : pts) {
        minX = std::min(minX, q.x);
        minY = std::min(minY, q.y);
        maxX = std::max(maxX, q.x);
        maxY = std::max(maxY, q.y);
    }
    minX = std::max(minX, 0);
    minY = std::max(minY, 0);
    maxX = std::min(maxX, ch.Width());
    maxY = std::min(maxY, ch.Height());

    auto x = [](const sPos& q) { return q.x; };
    auto y = [](const sPos& q) { return q.y; };
    polygonPass(passEdges(pts, x, y), minY, maxY, float(ch.Width()), true, scan,
                [&ch](float a, float b, int32_t line) { ch.kv61DrawAntiXLine(a, b, line, 255, 1.0f, true); });
    polygonPass(passEdges(pts, y, x), minX, maxX, float(ch.Height()), false, scan,
                [&ch](float a, float b, int32_t line) { ch.kv61DrawAntiYLine(a, b, line, 255, 1.0f, true); });
}

}  // namespace

void SetChannelPixelPut(fptrChannelPixelPut put) { g_channelPixelPut = put != nullptr ? put : blendPut; }

fptrChannelPixelPut GetChannelPixelPut() { return g_channelPixelPut; }

void SetInteriorFull(uint8_t* dst, bool edge)
{
    if (!edge)
        *dst = 255;
}

// ---- discs ----

void TChannel::exDrawCircle8(float mx, float my, float r, uint8_t color, float alpha, bool antialias,
                             bool ifAboveOnly)
{
    const uint8_t m = clampByte(truncF64(float(color) * alpha));
    const uint8_t a = clampByte(truncF64(alpha * 255));
    const fptrChannelPixelPut put = g_channelPixelPut;
    // Even a disc without samples stamps its range when it is not anti-aliased.
    forEachDiscPixel(*this, mx, my, r, false, [&](int32_t x, int32_t y, const DiscGrid& grid, int64_t u,
                                                  int64_t v, DiscGrid::Kind kind) {
        if (kind == DiscGrid::kInside) {
            if (ifAboveOnly)
                raiseTo(seek(x, y), m);
            else
                put(*this, x, y, color, a);
        } else if (antialias) {
            const int64_t A = a * grid.covered(u, v) / kDiscSamples;
            if (ifAboveOnly)
                raiseTo(seek(x, y), A);
            else
                put(*this, x, y, color, uint8_t(A));
        } else {
            put(*this, x, y, color, a);
        }
    });
}

void TChannel::kv11_DrawCircle(float mx, float my, float r, uint8_t color, float alpha, bool ifAboveOnly,
                               bool doSmooth)
{
    const int64_t m = clampByte(truncF64(float(color) * alpha));
    // Without samples every pixel would get 0 coverage: skipping such a disc changes nothing and
    // spares the fall-off its division by the zero radius.
    forEachDiscPixel(*this, mx, my, r, true, [&](int32_t x, int32_t y, const DiscGrid& grid, int64_t u,
                                                 int64_t v, DiscGrid::Kind kind) {
        // Radial fall-off taken at the pixel's grid corner.
        const int64_t o = doSmooth ? std::max<int64_t>(0, 255 - (u * u + v * v) * 255 / grid.g) : 0;
        uint8_t* p = seek(x, y);
        if (kind == DiscGrid::kInside) {
            const int64_t V = doSmooth ? (m * o) >> 8 : m;
            if (ifAboveOnly)
                raiseTo(p, V);
            else
                *p = uint8_t(V);
        } else {
            const int64_t n = grid.covered(u, v);
            const int64_t B = doSmooth ? ((m * n * o) >> 8) / kDiscSamples : m * n / kDiscSamples;
            if (ifAboveOnly)
                raiseTo(p, B);
            else
                PutNormalTable8(p, color, uint32_t(B));
        }
    });
}

// ---- spans ----

void TChannel::kv61DrawAntiXLine(float x1, float x2, int32_t y, uint8_t color, float alpha, bool ifAboveOnly)
{
    if (!isEnable() || !IsInsideSize(0, y, 1, Height()))
        return;
    uint8_t* row = seek(0, y);
    writeSpan(x1, x2, Width(), color, alpha, ifAboveOnly, [row](int32_t i) { return row + i; });
}

void TChannel::kv61DrawAntiYLine(float y1, float y2, int32_t x, uint8_t color, float alpha, bool ifAboveOnly)
{
    if (!isEnable() || !IsInsideSize(x, 0, Width(), 1))
        return;
    writeSpan(y1, y2, Height(), color, alpha, ifAboveOnly, [this, x](int32_t i) { return seek(x, i); });
}

void TChannel::exDrawAntiXLine(float mx, float my, float r, uint8_t, float alpha, bool)
{
    if (!std::isfinite(my) || !isEnable())
        return;
    const int32_t y = truncF(my);
    if (IsInsideSize(0, y, 1, Height()))
        putCentredSpan(*this, mx, r, alpha, Width(), [y](int32_t i) { return sPos{i, y}; });
}

void TChannel::exDrawAntiYLine(float mx, float my, float r, uint8_t, float alpha, bool)
{
    if (!std::isfinite(mx) || !isEnable())
        return;
    const int32_t x = truncF(mx);
    if (IsInsideSize(x, 0, Width(), 1))
        putCentredSpan(*this, my, r, alpha, Height(), [x](int32_t i) { return sPos{x, i}; });
}

// ---- polygons, thick lines, dot patterns ----

void TChannel::DrawPolyRect(const sPos* p, int32_t num) { drawPolyRect(*this, p, num, PolygonScan::kActiveEdges); }

void DrawPolyRectReference(TChannel& ch, const sPos* p, int32_t num)
{
    drawPolyRect(ch, p, num, PolygonScan::kReference);
}

void TChannel::DrawPolygon(const sPos* p, int32_t num)
{
    if (p == nullptr || num < 1)
        return;
    // Closed in a copy: the caller's array is only read.
    std::vector<sPos> closed(p, p + num);
    closed.push_back(p[0]);
    DrawPolyRect(closed.data(), int32_t(closed.size()));
}

void TChannel::DrawNLine(float x1, float y1, float x2, float y2, float n, uint8_t)
{
    const float dx = x2 - x1, dy = y2 - y1;
    const float len = std::sqrt(dx * dx + dy * dy);
    float ax = 0, ay = 0, bx = 0, by = 0;
    if (len != 0) {
        const float half = n / 2;
        ax = half * -dy / len;
        ay = half * dx / len;
        bx = half * dy / len;
        by = half * -dx / len;
    }
    const sPos corners[5] = {
        {truncF(x1 + ax), truncF(y1 + ay)}, {truncF(x2 + ax), truncF(y2 + ay)},
        {truncF(x2 + bx), truncF(y2 + by)}, {truncF(x1 + bx), truncF(y1 + by)},
        {truncF(x1 + ax), truncF(y1 + ay)},
    };
    DrawPolyRect(corners, 5);
}

void TChannel::drawPattern(float ofsX, float ofsY, float w, float h, float pitX, float pitY, float r)
{
    // A pitch that does not advance (zero, negative, not a number, or too small to move the
    // position) comes from a damaged tone preset: nothing is drawn rather than looping forever.
    if (!(pitX > 0) || !(pitY > 0) || !isEnable())
        return;
    w = w < 2 ? 2 : w > float(Width()) ? float(Width()) : w;
    h = h < 2 ? 2 : h > float(Height()) ? float(Height()) : h;
    for (float y = ofsY; y <= h; y += pitY) {
        for (float x = ofsX; x <= w; x += pitX) {
            exDrawCircle8(x, y, r, 255, 1.0f, true, false);
            if (x + pitX == x)
                break;
        }
        if (y + pitY == y)
            break;
    }
}
