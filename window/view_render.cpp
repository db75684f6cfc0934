#include "window/view_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/pixel_put.h"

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
            const int64_t left = (sx - kHalf) >> kViewFixShift, top = (sy - kHalf) >> kViewFixShift;
            const int32_t fx = int32_t(sx & kFixMask), fy = int32_t(sy & kFixMask);
            const int32_t a = fx < kHalf ? (kHalf - fx) >> kBilinearShift : (3 * kHalf - fx) >> kBilinearShift;
            const int32_t b = fy < kHalf ? (kHalf - fy) >> kBilinearShift : (3 * kHalf - fy) >> kBilinearShift;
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
    // Stepping one view pixel to the right adds (c, s) to the footprint corner (subtracts when
    // mirrored); only the row start is multiplied out.
    const int64_t stepX = p.mirrored ? -int64_t(p.shiftCos) : int64_t(p.shiftCos);
    const int64_t stepY = p.mirrored ? -int64_t(p.shiftSin) : int64_t(p.shiftSin);
    auto rows = [&]<eViewSampling M>() {
        for (int32_t y = b.y; y < b.y + b.h; ++y) {
            const int64_t dx = p.mirrored ? int64_t(p.viewport.x / 2) - b.x : int64_t(b.x) - p.viewport.x / 2;
            const int64_t dy = int64_t(y) - p.viewport.y / 2;
            int64_t X = dx * p.shiftCos + p.center.x - dy * p.shiftSin;
            int64_t Y = dx * p.shiftSin + dy * p.shiftCos + p.center.y;
            sBGRA* out = view.pixelAt(b.x, y);
            for (int32_t i = 0; i < b.w; ++i, X += stepX, Y += stepY)
                out[i].all = SampleAs<M>(X, Y, level, ext, p) | kOpaque;
        }
    };
    switch (p.sampling) {
        case eViewSampling::nearest: rows.template operator()<eViewSampling::nearest>(); break;
        case eViewSampling::area: rows.template operator()<eViewSampling::area>(); break;
        case eViewSampling::bilinear: rows.template operator()<eViewSampling::bilinear>(); break;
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
    const bool copied = any && copyMask && copyMask(work, k, copyBox);
    // Inside: the mask at the level position of the pixel's corner is at least half.
    const int32_t c = g.FShiftCos, s = g.FShiftSin;
    const int32_t W = g.FViewportSize.x, H = g.FViewportSize.y;
    auto inside = [&](int32_t x, int32_t y) {
        if (!copied) return false;
        const int64_t dx = g.FViewFlipHorizontal ? int64_t(W / 2) - x : int64_t(x) - W / 2;
        const int64_t dy = int64_t(y) - H / 2;
        const int64_t X = dx * c + g.FViewCenter.x - dy * s;
        const int64_t Y = dx * s + dy * c + g.FViewCenter.y;
        if (X < 0 || Y < 0) return false;
        const int64_t px = X >> kViewFixShift, py = Y >> kViewFixShift;
        if (px >= lv.x || py >= lv.y || px >= work.Width() || py >= work.Height()) return false;
        return *work.seek(int32_t(px), int32_t(py)) >= 128;
    };
    // Three rows of W + 2 values roll down the box: the row above, this row, the row below.
    const int32_t rw = b.w + 2;
    std::vector<uint8_t> rows(size_t(rw) * 3);
    auto fill = [&](uint8_t* row, int32_t y) {
        for (int32_t i = 0; i < rw; ++i) row[i] = inside(b.x - 1 + i, y) ? 1 : 0;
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
    work.PixelFill(0);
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
    if (!BoxClipToSize(b, viewport) || !BoxClipToSize(b, {width_, height_}) ||
        !BoxClipToSize(b, {image.Width(), image.Height()}))
        return;
    for (int32_t y = b.y; y < b.y + b.h; ++y)
        for (int32_t x = b.x; x < b.x + b.w; ++x)
            if (at(x, y)) image.pixelAt(x, y)->all = ((x + y + phase) & 4) == 0 ? 0xFFFFFFFFu : 0xFF000000u;
}
