#include "aids/select_morph.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "image/block_vch.h"
#include "image/channel.h"

// The element is an octagon: the square of half size b = (n + 1) div 2 dilated by the diamond
// |d| + |k| <= n - b. Both split into line segments (rows, columns, the two diagonals) and the
// 3 x 3 cross, each filtered in constant time per pixel with the running extremum of van Herk
// and Gil-Werman, so a count of 200 costs little more than a count of 2. Columns and diagonals
// are walked row by row over whole rows, in memory order. The diamond of an even
// radius 2a is the union of the diagonal square of half size a (whose points have an even
// coordinate sum) and the diamond of radius 2a - 1, built as the diagonal square of a - 1 grown
// by the cross. The passes work on the area only and take pixels outside it as 0: for the
// maximum that is the empty selection, for the minimum it is what every window reaching outside
// gives, so the split is exact either way.

namespace {

struct SPlane {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> px;

    void alloc(int32_t width, int32_t height)
    {
        w = width;
        h = height;
        px.assign(size_t(width) * size_t(height), 0);
    }
    uint8_t* row(int32_t y) { return px.data() + size_t(y) * size_t(w); }
    const uint8_t* row(int32_t y) const { return px.data() + size_t(y) * size_t(w); }
};

template <bool Max>
inline uint8_t Op(uint8_t a, uint8_t b)
{
    if constexpr (Max)
        return a > b ? a : b;
    else
        return a < b ? a : b;
}

// Scratch of one line filter: the line padded with a zeros on each side, and the block-wise
// running extrema from the left (g) and from the right (h).
struct SLineWork {
    std::vector<uint8_t> line, g, h;
    void reserve(size_t n)
    {
        line.resize(n);
        g.resize(n);
        h.resize(n);
    }
};

// line[a .. a + len) holds the values, the padding zeros; out[i] := extremum of the window of
// 2a + 1 around value i.
template <bool Max>
void FilterLine(SLineWork& wk, int32_t len, int32_t a, uint8_t* out)
{
    const int32_t p = len + 2 * a, win = 2 * a + 1;
    uint8_t* line = wk.line.data();
    uint8_t* g = wk.g.data();
    uint8_t* h = wk.h.data();
    for (int32_t i = 0; i < p; ++i)
        g[i] = i % win == 0 ? line[i] : Op<Max>(g[i - 1], line[i]);
    for (int32_t i = p - 1; i >= 0; --i)
        h[i] = (i == p - 1 || (i + 1) % win == 0) ? line[i] : Op<Max>(h[i + 1], line[i]);
    for (int32_t i = 0; i < len; ++i)
        out[i] = Op<Max>(h[i], g[i + 2 * a]);
}

// The row pass: each row filtered in place through the padded scratch line.
template <bool Max>
void RowPass(SPlane& pl, int32_t a, SLineWork& wk)
{
    if (a <= 0)
        return;
    const size_t len = size_t(pl.w) + 2 * size_t(a);
    wk.reserve(len);
    for (int32_t y = 0; y < pl.h; ++y) {
        std::fill(wk.line.begin(), wk.line.end(), uint8_t(0));
        std::copy_n(pl.row(y), pl.w, wk.line.begin() + a);
        FilterLine<Max>(wk, pl.w, a, pl.row(y));
    }
}

// The column pass done row by row: the running extrema of van Herk over whole rows at once, so
// that the image is walked in memory order and each row is one vector loop.
template <bool Max>
void ColumnPass(SPlane& pl, int32_t a)
{
    if (a <= 0)
        return;
    const int32_t w = pl.w, h = pl.h, p = h + 2 * a, win = 2 * a + 1;
    const std::vector<uint8_t> zero(size_t(w), 0);
    std::vector<uint8_t> g(size_t(p) * size_t(w)), hh(size_t(p) * size_t(w));
    // Padded row i is row i - a; the a rows above and below are 0.
    auto src = [&](int32_t i) { return i >= a && i < h + a ? pl.row(i - a) : zero.data(); };
    auto at = [&](std::vector<uint8_t>& v, int32_t i) { return v.data() + size_t(i) * size_t(w); };
    for (int32_t i = 0; i < p; ++i) {
        const uint8_t* s = src(i);
        uint8_t* gi = at(g, i);
        if (i % win == 0) {
            std::copy_n(s, w, gi);
        } else {
            const uint8_t* prev = at(g, i - 1);
            for (int32_t x = 0; x < w; ++x)
                gi[x] = Op<Max>(prev[x], s[x]);
        }
    }
    for (int32_t i = p - 1; i >= 0; --i) {
        const uint8_t* s = src(i);
        uint8_t* hi = at(hh, i);
        if (i == p - 1 || (i + 1) % win == 0) {
            std::copy_n(s, w, hi);
        } else {
            const uint8_t* next = at(hh, i + 1);
            for (int32_t x = 0; x < w; ++x)
                hi[x] = Op<Max>(next[x], s[x]);
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* top = at(hh, y);
        const uint8_t* bottom = at(g, y + 2 * a);
        uint8_t* o = pl.row(y);
        for (int32_t x = 0; x < w; ++x)
            o[x] = Op<Max>(top[x], bottom[x]);
    }
}

// The pass along one diagonal (dx = 1: down and right, -1: down and left), row by row as for the
// columns, in a frame padded by a on every side so that the running extrema never leave it.
template <bool Max>
void DiagonalPass(SPlane& pl, int32_t dx, int32_t a)
{
    if (a <= 0)
        return;
    const int32_t w = pl.w, h = pl.h, p = h + 2 * a, pw = w + 2 * a, win = 2 * a + 1;
    std::vector<uint8_t> g(size_t(p) * size_t(pw)), hh(size_t(p) * size_t(pw)), f(size_t(pw), 0);
    auto at = [&](std::vector<uint8_t>& v, int32_t i) { return v.data() + size_t(i) * size_t(pw); };
    // Row i of the frame: row i - a of the plane between a zeros on each side.
    auto frameRow = [&](int32_t i) {
        std::fill(f.begin(), f.end(), uint8_t(0));
        if (i >= a && i < h + a)
            std::copy_n(pl.row(i - a), w, f.begin() + a);
        return f.data();
    };
    for (int32_t i = 0; i < p; ++i) {
        const uint8_t* s = frameRow(i);
        uint8_t* gi = at(g, i);
        if (i % win == 0) {
            std::copy_n(s, pw, gi);
            continue;
        }
        // g continues the diagonal from the row above, one column behind (before) this one.
        const uint8_t* prev = at(g, i - 1);
        if (dx > 0) {
            gi[0] = s[0];
            for (int32_t c = 1; c < pw; ++c)
                gi[c] = Op<Max>(prev[c - 1], s[c]);
        } else {
            for (int32_t c = 0; c + 1 < pw; ++c)
                gi[c] = Op<Max>(prev[c + 1], s[c]);
            gi[pw - 1] = s[pw - 1];
        }
    }
    for (int32_t i = p - 1; i >= 0; --i) {
        const uint8_t* s = frameRow(i);
        uint8_t* hi = at(hh, i);
        if (i == p - 1 || (i + 1) % win == 0) {
            std::copy_n(s, pw, hi);
            continue;
        }
        const uint8_t* next = at(hh, i + 1);
        if (dx > 0) {
            for (int32_t c = 0; c + 1 < pw; ++c)
                hi[c] = Op<Max>(next[c + 1], s[c]);
            hi[pw - 1] = s[pw - 1];
        } else {
            hi[0] = s[0];
            for (int32_t c = 1; c < pw; ++c)
                hi[c] = Op<Max>(next[c - 1], s[c]);
        }
    }
    // The window of (x, y) runs from frame row y to y + 2a; its top end lies at frame column x
    // (dx = 1) or x + 2a (dx = -1), its bottom end at the other.
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* top = at(hh, y) + (dx > 0 ? 0 : 2 * a);
        const uint8_t* bottom = at(g, y + 2 * a) + (dx > 0 ? 2 * a : 0);
        uint8_t* o = pl.row(y);
        for (int32_t x = 0; x < w; ++x)
            o[x] = Op<Max>(top[x], bottom[x]);
    }
}

// The 3 x 3 cross (the pixel and its four neighbours).
template <bool Max>
void CrossPass(SPlane& pl)
{
    SPlane src = pl;
    std::vector<uint8_t> zero(size_t(pl.w), 0);
    for (int32_t y = 0; y < pl.h; ++y) {
        const uint8_t* up = y > 0 ? src.row(y - 1) : zero.data();
        const uint8_t* mid = src.row(y);
        const uint8_t* down = y + 1 < pl.h ? src.row(y + 1) : zero.data();
        uint8_t* o = pl.row(y);
        for (int32_t x = 0; x < pl.w; ++x) {
            uint8_t v = Op<Max>(Op<Max>(up[x], down[x]), mid[x]);
            v = Op<Max>(v, x > 0 ? mid[x - 1] : uint8_t(0));
            o[x] = Op<Max>(v, x + 1 < pl.w ? mid[x + 1] : uint8_t(0));
        }
    }
}

template <bool Max>
void DiagonalSquare(SPlane& pl, int32_t a)
{
    DiagonalPass<Max>(pl, 1, a);
    DiagonalPass<Max>(pl, -1, a);
}

template <bool Max>
void OctagonFilter(SPlane& pl, int32_t n)
{
    SLineWork wk;
    const int32_t b = (n + 1) / 2, r = n - b;
    RowPass<Max>(pl, b, wk);
    ColumnPass<Max>(pl, b);
    if (r == 0)
        return;
    if (r % 2 == 1) {
        DiagonalSquare<Max>(pl, r / 2);
        CrossPass<Max>(pl);
        return;
    }
    SPlane odd = pl;
    DiagonalSquare<Max>(pl, r / 2);
    DiagonalSquare<Max>(odd, r / 2 - 1);
    CrossPass<Max>(odd);
    for (size_t i = 0; i < pl.px.size(); ++i)
        pl.px[i] = Op<Max>(pl.px[i], odd.px[i]);
}

bool Morph(TChannel& channel, const CBlockVCH* mask, const sPos& maskOrigin, int32_t n, sPos& origin, bool expand)
{
    if (mask == nullptr || !mask->isEnable() || n <= 0 || n > kMaxSelectMorphCount)
        return false;
    sRect r;
    if (!mask->findRect(&r) || r.x1 <= r.x0 || r.y1 <= r.y0)
        return false;
    const int32_t grow = expand ? n : 0;
    const int64_t ax = int64_t(r.x0) - grow, ay = int64_t(r.y0) - grow;
    const int64_t aw = int64_t(r.x1) - r.x0 + 2 * int64_t(grow);
    const int64_t ah = int64_t(r.y1) - r.y0 + 2 * int64_t(grow);
    const int32_t mw = mask->PSZ()->x, mh = mask->PSZ()->y;
    const int64_t cw = std::max<int64_t>(mw, aw), chh = std::max<int64_t>(mh, ah);
    size_t bytes = 0;
    if (cw > INT32_MAX || chh > INT32_MAX || !DibImageBytes(int32_t(cw), int32_t(chh), 1, bytes))
        return false;
    try {
        SPlane pl;
        pl.alloc(int32_t(aw), int32_t(ah));
        // The area's part inside the mask image; the rest stays 0.
        const int64_t x0 = std::max<int64_t>(ax, 0), x1 = std::min<int64_t>(ax + aw, mw);
        for (int64_t y = std::max<int64_t>(ay, 0); y < std::min<int64_t>(ay + ah, mh); ++y)
            if (x1 > x0)
                mask->getLine(int32_t(x0), int32_t(y), pl.row(int32_t(y - ay)) + (x0 - ax), int32_t(x1 - x0));
        if (expand)
            OctagonFilter<true>(pl, n);
        else
            OctagonFilter<false>(pl, n);
        if (!channel.Resize(int32_t(cw), int32_t(chh)))
            return false;
        int64_t px = std::max<int64_t>(ax, 0), py = std::max<int64_t>(ay, 0);
        if (px + aw > cw)
            px = cw - aw;
        if (py + ah > chh)
            py = chh - ah;
        origin = {int32_t(maskOrigin.x + (px - ax)), int32_t(maskOrigin.y + (py - ay))};
        for (int32_t y = 0; y < pl.h; ++y)
            std::memcpy(channel.seek(int32_t(px), int32_t(py) + y), pl.row(y), size_t(pl.w));
        return true;
    } catch (const std::bad_alloc&) {
        channel.Resize(0, 0);
        return false;
    }
}

}  // namespace

int32_t SelectMorphHalfHeight(int32_t n, int32_t d)
{
    const int32_t b = (n + 1) / 2;
    const int32_t ad = d < 0 ? -d : d;
    return std::min(n, n + b - ad);
}

bool ExpandSelection(TChannel& channel, const CBlockVCH* mask, const sPos& maskOrigin, int32_t n, sPos& origin,
                     int32_t)
{
    return Morph(channel, mask, maskOrigin, n, origin, true);
}

bool ContractSelection(TChannel& channel, const CBlockVCH* mask, const sPos& maskOrigin, int32_t n, sPos& origin,
                       int32_t)
{
    return Morph(channel, mask, maskOrigin, n, origin, false);
}
