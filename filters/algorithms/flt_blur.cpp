// Blur, sharpen and median: the fixed 3 x 3 kernels (and the box kernels of the older
// generation), sharpen with an amount, the separable Gaussian, the motion and radial blurs that
// replace a long kernel by passes of two bilinear taps at halving distance, and the sliding
// histogram median.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "filters/algorithms/filter_algorithms.h"
#include "filters/algorithms/filter_samplers.h"
#include "filters/algorithms/gauss_kernels.h"
#include "filters/core/filter_helpers.h"
#include "image/tmtc.h"

namespace {

constexpr SKernelBox kBox3{-1, -1, 3, 3};

bool Kernel(const sFlt4Params* p, const int32_t* w, const SKernelBox& box)
{
    return ConvolveRectAlpha(p, w, box, 0);
}

// A copy of the working image limited to the layer: the scratch image of the multi-pass blurs.
std::unique_ptr<TMTC> CopyOfFlow(const SPixView& flow)
{
    std::unique_ptr<TMTC> t;
    try {
        t = std::make_unique<TMTC>(flow.w, flow.h);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!t->isEnable()) return nullptr;
    for (int32_t y = 0; y < flow.h; ++y) std::copy(flow.row(y), flow.row(y) + flow.w, t->pixelAt(0, y));
    return t;
}

void CopyView(const SPixView& from, const SPixViewMut& to)
{
    for (int32_t y = 0; y < from.h; ++y) std::copy(from.row(y), from.row(y) + from.w, to.rowMut(y));
}

// The working image back to the untouched copy of the layer (the blurs used it as scratch).
void RestoreFlow(const sFlt4Params& p)
{
    const int32_t w = p.layerTC->Width(), h = p.layerTC->Height();
    p.bkupTC->CopyToEx(*p.flowTC, {0, 0}, {0, 0, w, h});
}

// Every selected pixel of r takes the pixel of result at the same place, by the layer's rule.
bool PutResult(const sFlt4Params& p, const sRect& r, const SPixView& result)
{
    sFlt4Params q = p;
    q.dstRect = r;
    const fptrPixelPut4core put = PutFor(p.layerPrt);
    return ForDstRows(q, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        const sBGRA* s = result.row(y) + x0;
        for (int32_t i = 0; i < n; ++i)
            if (cover[i]) put(&px[i], s[i].all, cover[i]);
    });
}

}  // namespace

// ---- fixed kernels ----

bool BlurFilter4(const sFlt4Params* p, const void*, int32_t)
{
    static const int32_t w[9] = {0, 1, 0, 1, 4, 1, 0, 1, 0};
    return Kernel(p, w, kBox3);
}

bool BlurMoreFilter4(const sFlt4Params* p, const void*, int32_t)
{
    static const int32_t w[9] = {1, 2, 1, 2, 2, 2, 1, 2, 1};
    return Kernel(p, w, kBox3);
}

bool BlurFilter4Old(const sFlt4Params* p, const void*, int32_t)
{
    static const int32_t w[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    return Kernel(p, w, kBox3);
}

bool BlurMoreFilter4Old(const sFlt4Params* p, const void*, int32_t)
{
    int32_t w[25];
    std::fill(w, w + 25, 1);
    return Kernel(p, w, {-2, -2, 5, 5});
}

bool SharpenFilter4(const sFlt4Params* p, const void*, int32_t)
{
    static const int32_t w[9] = {0, -1, 0, -1, 8, -1, 0, -1, 0};
    return Kernel(p, w, kBox3);
}

bool SharpenMoreFilter4(const sFlt4Params* p, const void*, int32_t)
{
    static const int32_t w[9] = {-1, -1, -1, -1, 12, -1, -1, -1, -1};
    return Kernel(p, w, kBox3);
}

int32_t SharpenCustomWeight(float amount)
{
    // 240^1.5 scaled by the amount and back by the power 2/3, in extended precision.
    const long double k = std::pow(240.0L, 1.5L) * (long double)amount + 0.5L;
    if (!(k > 0.0L)) return 0;
    const long double v = std::pow(k, 2.0L / 3.0L);
    return int32_t(std::min(v, 1e6L));
}

bool SharpenCustomFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj2Size || !obj) return false;
    const float amount = WordFloat(static_cast<const sFltObj2*>(obj)->data[0]);
    const int32_t v = SharpenCustomWeight(std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f));
    const int32_t w[9] = {0, -v, 0, -v, 999, -v, 0, -v, 0};
    return Kernel(p, w, kBox3);
}

// ---- motion and radial blurs ----

namespace {

int32_t Nearest(double v) { return int32_t(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0))); }
int32_t CeilFix(int32_t v) { return int32_t((int64_t(std::abs(int64_t(v))) + 65535) >> 16); }

// Motion blur of the first layout: passes that average two area samples of the working image,
// the working image taking each pass's result.
bool MotionBlurV0(const sFlt4Params* p, float half, float angle)
{
    const SPixViewMut flow = FlowView(*p);
    const int32_t W = flow.w, H = flow.h;
    sRect d;
    if (!DstRectOf(*p, d)) return false;
    std::unique_ptr<TMTC> temp = CopyOfFlow(flow);
    if (!temp) return false;
    const SPixViewMut tv = MakeView(*temp, W, H);
    CScaleImageTMTC scaler(p->flowTC, nullptr);
    const sRect bounds{0, 0, W << 16, H << 16};
    const double theta = double(angle) * std::numbers::pi / 180.0;
    while (half >= 0.5f) {
        const int32_t dx = Nearest(double(half) * std::cos(theta) * 65536.0);
        const int32_t dy = Nearest(double(half) * std::sin(theta) * 65536.0);
        const int32_t cx = CeilFix(dx), cy = CeilFix(dy);
        const int32_t xs = std::max(d.x0 - cx, 0), xe = std::min(d.x1 + cx, W);
        const int32_t ys = std::max(d.y0 - cy, 0), ye = std::min(d.y1 + cy, H);
        for (int32_t y = ys; y < ye; ++y) {
            sBGRA* out = tv.rowMut(y);
            for (int32_t x = xs; x < xe; ++x) {
                uint32_t s1 = 0, s2 = 0;
                SamplePointFadeEdge(s1, scaler, BlendColorRGB, bounds, {x * 65536 + dx + 32768, y * 65536 + dy + 32768});
                SamplePointFadeEdge(s2, scaler, BlendColorRGB, bounds, {x * 65536 - dx + 32768, y * 65536 - dy + 32768});
                const uint32_t a1 = ColA(s1), a2 = ColA(s2), a = a1 + a2;
                sBGRA& t = out[x];
                if (!p->layerPrt) t.A = uint8_t(std::min(a >> 1, 255u));
                if (a == 0) continue;
                t.B = uint8_t(std::min((ColB(s1) * a1 + ColB(s2) * a2) / a, 255u));
                t.G = uint8_t(std::min((ColG(s1) * a1 + ColG(s2) * a2) / a, 255u));
                t.R = uint8_t(std::min((ColR(s1) * a1 + ColR(s2) * a2) / a, 255u));
            }
        }
        CopyView(tv, flow);
        half /= 2.0f;
    }
    RestoreFlow(*p);
    return PutResult(*p, d, tv);
}

// The passes of motion blur (layouts 1 and 2) and radial blur: each pass averages two bilinear
// samples per pixel from the image the last pass wrote into the other one. offsets(x, y, P+, P-)
// gives the two positions; the passes stop when half falls below 0.5.
template <class Step>
bool PairPasses(const sFlt4Params* p, float half, bool saturating, Step&& step)
{
    const SPixViewMut flow = FlowView(*p);
    const int32_t W = flow.w, H = flow.h;
    sRect R = p->dstRect;
    if (!RectIntersect(R, p->maskRect) || !RectClipToSize(R, {W, H})) return true;
    std::unique_ptr<TMTC> temp = CopyOfFlow(flow);
    if (!temp) return false;
    const SPixViewMut tv = MakeView(*temp, W, H);
    const fptrPairSampler sampler = saturating ? SampleBilinearPairSat : SampleBilinearPair;
    const int32_t maxX = (W << 16) - 1, maxY = (H << 16) - 1;
    const SPixViewMut* from = &flow;
    const SPixViewMut* to = &tv;
    bool wroteFlow = false;
    while (half >= 0.5f) {
        int32_t nX = 0, nY = 0;
        auto positions = step(half, nX, nY);
        const int32_t xs = std::max(R.x0 - nX, 0), xe = std::min(R.x1 + nX, W);
        const int32_t ys = std::max(R.y0 - nY, 0), ye = std::min(R.y1 + nY, H);
        for (int32_t y = ys; y < ye; ++y) {
            sBGRA* out = to->rowMut(y);
            for (int32_t x = xs; x < xe; ++x) {
                SSamplePos a, b;
                positions(x, y, a, b);
                a.x = std::clamp(a.x, 0, maxX), a.y = std::clamp(a.y, 0, maxY);
                b.x = std::clamp(b.x, 0, maxX), b.y = std::clamp(b.y, 0, maxY);
                const uint32_t c = sampler(*from, &a, &b);
                out[x].all = p->layerPrt ? (c & 0x00FFFFFFu) | (out[x].all & 0xFF000000u) : c;
            }
        }
        wroteFlow = to == &flow;
        std::swap(from, to);
        half *= 0.5f;
    }
    if (wroteFlow) CopyView(flow, tv);
    RestoreFlow(*p);
    return PutResult(*p, R, tv);
}

}  // namespace

bool MotionBlurFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj2Size || !obj) return false;
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    const float half = float(WordByte(r.data[0], 0)) / 2.0f;
    const uint8_t version = WordByte(r.data[0], 1);
    if (version == 0) {
        const float angle = WordFloat(r.data[1]);
        if (half == 0.0f || !std::isfinite(angle)) return true;
        return MotionBlurV0(p, half, angle);
    }
    const double theta = -double(WordShort(r.data[0], 1)) * std::numbers::pi / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    return PairPasses(p, half, version == 2, [&](float h, int32_t& nX, int32_t& nY) {
        const int32_t dx = Nearest(c * double(h) * 65536.0), dy = Nearest(s * double(h) * 65536.0);
        nX = CeilFix(dx);
        nY = CeilFix(dy);
        return [dx, dy](int32_t x, int32_t y, SSamplePos& a, SSamplePos& b) {
            a = {x * 65536 + dx, y * 65536 + dy};
            b = {x * 65536 - dx, y * 65536 - dy};
        };
    });
}

bool RadialBlurFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj2Size || !obj) return false;
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    const sRect& m = p->maskRect;
    // In 64 bits: a recorded centre far outside the box must not overflow the positions.
    const int64_t cx = (int64_t(WordShort(r.data[0], 0)) << 16) + int64_t(m.x0 + m.x1 - 1) * 32768;
    const int64_t cy = (int64_t(WordShort(r.data[0], 1)) << 16) + int64_t(m.y0 + m.y1 - 1) * 32768;
    const double w = m.x1 - m.x0, h = m.y1 - m.y0;
    const double d = std::sqrt(w * w + h * h);
    if (d == 0.0) return true;
    const double k = 65536.0 / d;
    const float half = float(WordByte(r.data[1], 0)) / 2.0f;
    return PairPasses(p, half, WordByte(r.data[1], 2) == 1, [&](float hf, int32_t& nX, int32_t& nY) {
        nX = nY = int32_t(std::ceil(hf));
        const int32_t s = Nearest(double(hf) * k);
        return [s, cx, cy](int32_t x, int32_t y, SSamplePos& a, SSamplePos& b) {
            const int64_t px = int64_t(x) * 65536, py = int64_t(y) * 65536;
            const int64_t ox = ((px - cx) * s) >> 16, oy = ((py - cy) * s) >> 16;
            auto fit = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
            a = {fit(px + ox), fit(py + oy)};
            b = {fit(px - ox), fit(py - oy)};
        };
    });
}

// ---- median ----

namespace {

// A 256-bin histogram with 16 coarse bins for finding the t-th value quickly.
struct Histo {
    uint32_t fine[256];
    uint32_t coarse[16];
    void clear()
    {
        std::fill(fine, fine + 256, 0u);
        std::fill(coarse, coarse + 16, 0u);
    }
    void add(uint32_t v) { ++fine[v], ++coarse[v >> 4]; }
    void remove(uint32_t v) { --fine[v], --coarse[v >> 4]; }
    // The smallest value whose count from the bottom reaches t.
    int32_t fromLow(uint32_t t) const
    {
        uint32_t sum = 0;
        int32_t c = 0;
        while (c < 15 && sum + coarse[c] < t) sum += coarse[c++];
        int32_t i = c * 16;
        for (;; ++i) {
            sum += fine[i];
            if (sum >= t || i == 255) return i;
        }
    }
    // The largest value whose count from the top reaches t.
    int32_t fromHigh(uint32_t t) const
    {
        uint32_t sum = 0;
        int32_t c = 15;
        while (c > 0 && sum + coarse[c] < t) sum += coarse[c--];
        int32_t i = c * 16 + 15;
        for (;; --i) {
            sum += fine[i];
            if (sum >= t || i == 0) return i;
        }
    }
    // The search from both ends at once: step i looks at bin i from below, then at bin 255 - i
    // from above, and the first that reaches t gives the value.
    uint32_t value(uint32_t t) const
    {
        const int32_t lo = fromLow(t), hi = fromHigh(t);
        return uint32_t(lo <= 255 - hi ? lo : hi);
    }
};

struct MedianWindow {
    Histo a, r, g, b;
    uint32_t n = 0;  // pixels with alpha
    void clear()
    {
        a.clear(), r.clear(), g.clear(), b.clear();
        n = 0;
    }
    void add(uint32_t c)
    {
        a.add(ColA(c));
        if (ColA(c) == 0) return;
        ++n;
        r.add(ColR(c)), g.add(ColG(c)), b.add(ColB(c));
    }
    void remove(uint32_t c)
    {
        a.remove(ColA(c));
        if (ColA(c) == 0) return;
        --n;
        r.remove(ColR(c)), g.remove(ColG(c)), b.remove(ColB(c));
    }
};

}  // namespace

bool MedianFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj2Size || !obj) return false;
    const uint32_t w0 = static_cast<const sFltObj2*>(obj)->data[0];
    const int32_t r = WordByte(w0, 0);
    const fptrPixelPut4core put = PutFor(WordByte(w0, 1) != 0 || p->layerPrt);
    const SPixView src = FlowView(*p);
    sRect d;
    if (!DstRectOf(*p, d)) return false;
    const uint32_t N = uint32_t(2 * r + 1) * uint32_t(2 * r + 1);
    auto win = std::make_unique<MedianWindow>();
    // The window walks a serpentine: right along even rows, left along odd ones, one row down in
    // between, so every step changes it by one column or one row.
    auto column = [&](int32_t x, int32_t y, bool add) {
        for (int32_t dy = -r; dy <= r; ++dy) {
            const uint32_t c = src.clamped(x, y + dy);
            add ? win->add(c) : win->remove(c);
        }
    };
    auto rowOf = [&](int32_t x, int32_t y, bool add) {
        for (int32_t dx = -r; dx <= r; ++dx) {
            const uint32_t c = src.clamped(x + dx, y);
            add ? win->add(c) : win->remove(c);
        }
    };
    std::vector<uint32_t> px(static_cast<size_t>(d.x1 - d.x0));
    std::vector<uint8_t> cover(static_cast<size_t>(d.x1 - d.x0));
    win->clear();
    for (int32_t dx = -r; dx <= r; ++dx) column(d.x0 + dx, d.y0, true);
    int32_t x = d.x0;
    const int32_t n = d.x1 - d.x0;
    for (int32_t y = d.y0; y < d.y1; ++y) {
        const bool right = ((y - d.y0) & 1) == 0;
        if (y > d.y0) {
            rowOf(x, y - 1 - r, false);
            rowOf(x, y + r, true);
        }
        MaskRow(*p, y, d.x0, n, cover.data());
        p->layerTC->readRow(d.x0, y, px.data(), n);
        bool any = false;
        for (int32_t step = 0; step < n; ++step) {
            if (step > 0) {
                if (right) {
                    column(x - r, y, false);
                    column(x + 1 + r, y, true);
                    ++x;
                } else {
                    column(x + r, y, false);
                    column(x - 1 - r, y, true);
                    --x;
                }
            }
            const uint8_t m = cover[size_t(x - d.x0)];
            if (!m) continue;
            any = true;
            const uint32_t ta = N / 2 + 1, tc = (win->n + 1) / 2;
            const uint32_t c = win->n == 0 ? PackBGRA(0, 0, 0, win->a.value(ta))
                                           : PackBGRA(win->b.value(tc), win->g.value(tc), win->r.value(tc),
                                                      win->a.value(ta));
            put(reinterpret_cast<sBGRA*>(&px[size_t(x - d.x0)]), c, m);
        }
        if (any) p->layerTC->writeRow(d.x0, y, px.data(), n);
    }
    return true;
}
