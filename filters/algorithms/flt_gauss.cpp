// The separable Gaussian blur: colours weighted by the Gaussian and by each tap's alpha, alpha the
// plain mean of the taps under the kernel's extent.
//
// Every tap's contribution is a product of integers summed in 32 bits, so the order of the sums
// does not matter: the pixels are premultiplied once per row into four planes (blue, green, red
// times alpha, and alpha), and each pass adds one weighted row per kernel tap to a row of sums.
// That inner step is a plain multiply-add over a flat array, compiled for the wider vector unit
// where the processor has one and for the base instruction set otherwise, with the same integer
// results on both. The plain alpha sums of the mean run along with the window of taps.
//
// The vertical pass reads the layer's rows before the horizontal pass writes them: a ring of the
// rows the kernel reaches keeps the unfiltered pixels of the rows already written.
#include <algorithm>
#include <cstring>

#include <new>
#include <vector>

#include "filters/algorithms/filter_algorithms.h"
#include "filters/algorithms/gauss_kernels.h"
#include "filters/core/filter_helpers.h"
#include "platform/simd_paths.h"

namespace {

// Planes of a row: blue, green, red times alpha, and alpha.
constexpr size_t kLanes = 4;

// Eight 32-bit lanes: two vector registers of the base instruction set, one of the wider unit.
typedef uint32_t u32x8 __attribute__((vector_size(32)));

// Unaligned loads and stores of eight lanes, expanded in place so that each width's form keeps its
// own registers.
#define KV_LOAD8(v, p) std::memcpy(&(v), (p), sizeof(u32x8))
#define KV_STORE8(p, v) std::memcpy((p), &(v), sizeof(u32x8))

// acc[i] += w[0] * src[0][i] + ... + w[m - 1] * src[m - 1][i] for n values, m from 1 to 4: the
// taps go four at a time, so that the row of sums is read and written once for four of them. The
// first group of a row stores (first), so the sums need no clearing.
KV_WIDTH_FORMS(void, MulAddRows,
               (uint32_t* __restrict acc, const uint32_t* const* src, const uint32_t* w, int m, size_t n, bool first),
               (acc, src, w, m, n, first))
{
    const uint32_t* s0 = src[0];
    const uint32_t* s1 = m > 1 ? src[1] : src[0];
    const uint32_t* s2 = m > 2 ? src[2] : src[0];
    const uint32_t* s3 = m > 3 ? src[3] : src[0];
    const uint32_t w0 = w[0], w1 = m > 1 ? w[1] : 0, w2 = m > 2 ? w[2] : 0, w3 = m > 3 ? w[3] : 0;
    const u32x8 v0 = u32x8{} + w0, v1 = u32x8{} + w1, v2 = u32x8{} + w2, v3 = u32x8{} + w3;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        u32x8 a = {}, b0, b1, b2, b3;
        if (!first) KV_LOAD8(a, acc + i);
        KV_LOAD8(b0, s0 + i);
        KV_LOAD8(b1, s1 + i);
        KV_LOAD8(b2, s2 + i);
        KV_LOAD8(b3, s3 + i);
        a += v0 * b0 + v1 * b1 + v2 * b2 + v3 * b3;
        KV_STORE8(acc + i, a);
    }
    for (; i < n; ++i) acc[i] = (first ? 0u : acc[i]) + w0 * s0[i] + w1 * s1[i] + w2 * s2[i] + w3 * s3[i];
}

// acc[i] += src[i] for n values.
KV_WIDTH_FORMS(void, AddRow, (uint32_t* __restrict acc, const uint32_t* __restrict src, size_t n), (acc, src, n))
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        u32x8 a, b;
        KV_LOAD8(a, acc + i);
        KV_LOAD8(b, src + i);
        a += b;
        KV_STORE8(acc + i, a);
    }
    for (; i < n; ++i) acc[i] += src[i];
}

// acc[i] -= src[i] for n values.
KV_WIDTH_FORMS(void, SubRow, (uint32_t* __restrict acc, const uint32_t* __restrict src, size_t n), (acc, src, n))
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        u32x8 a, b;
        KV_LOAD8(a, acc + i);
        KV_LOAD8(b, src + i);
        a -= b;
        KV_STORE8(acc + i, a);
    }
    for (; i < n; ++i) acc[i] -= src[i];
}

// The premultiplied planes of n pixels (plane c at lanes + c x stride) and their alpha plane.
KV_WIDTH_FORMS(void, Premultiply,
               (const uint32_t* __restrict px, size_t n, uint32_t* __restrict lanes, size_t stride,
                uint32_t* __restrict alpha),
               (px, n, lanes, stride, alpha))
{
    uint32_t* b = lanes;
    uint32_t* g = lanes + stride;
    uint32_t* r = lanes + 2 * stride;
    uint32_t* w = lanes + 3 * stride;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        u32x8 c;
        KV_LOAD8(c, px + i);
        const u32x8 a = c >> 24, mask = u32x8{} + 0xFF;
        const u32x8 cb = a * (c & mask), cg = a * ((c >> 8) & mask), cr = a * ((c >> 16) & mask);
        KV_STORE8(b + i, cb);
        KV_STORE8(g + i, cg);
        KV_STORE8(r + i, cr);
        KV_STORE8(w + i, a);
        KV_STORE8(alpha + i, a);
    }
    for (; i < n; ++i) {
        const uint32_t c = px[i], a = c >> 24;
        b[i] = a * (c & 0xFF);
        g[i] = a * ((c >> 8) & 0xFF);
        r[i] = a * ((c >> 16) & 0xFF);
        w[i] = a;
        alpha[i] = a;
    }
}

}  // namespace

bool GaussianBlurFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj2Size || !obj) return false;
    const float sigma = WordFloat(static_cast<const sFltObj2*>(obj)->data[0]);
    if (!(sigma > 0.0f)) return true;
    const int32_t W = p->layerTC->Width(), H = p->layerTC->Height();
    sRect d;
    if (!DstRectOf(*p, d)) return false;
    std::vector<int32_t> hw, vw;
    int32_t rx = 0, ry = 0;
    try {
        MakeGaussKernelsFixed(hw, W, vw, H, double(sigma), rx, ry);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The intermediate row covers the columns the horizontal taps reach.
    const int32_t xa = std::max(d.x0 - rx, 0), xb = std::min(W, d.x1 + rx) - 1;
    const size_t nx = size_t(xb - xa + 1), n = size_t(d.x1 - d.x0);
    const size_t ring = size_t(2 * ry + 1);
    const size_t padded = nx + 2 * size_t(rx);
    std::vector<uint32_t> ringLanes, ringAlpha, raw, vAcc, vAlpha, mid, hLanes, hAlpha, hAlphaRun, hAcc, hAlphaAcc, out,
        taps, resolved;
    std::vector<uint8_t> cover;
    try {
        ringLanes.assign(ring * nx * kLanes, 0);
        ringAlpha.assign(ring * nx, 0);
        raw.assign(nx, 0);
        vAcc.assign(nx * kLanes, 0);
        vAlpha.assign(nx, 0);
        mid.assign(nx, 0);
        hLanes.assign(padded * kLanes, 0);
        hAlpha.assign(padded, 0);
        hAlphaRun.assign(padded + 1, 0);
        hAcc.assign(n * kLanes, 0);
        hAlphaAcc.assign(n, 0);
        out.assign(n, 0);
        resolved.assign(n, 0);
        taps.assign(n, 0);
        cover.assign(n, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    int32_t loaded = std::max(d.y0 - ry, 0) - 1;  // the last source row in the ring
    auto load = [&](int32_t upTo) {
        for (; loaded < upTo; ) {
            ++loaded;
            const size_t slot = size_t(loaded) % ring;
            p->layerTC->readRow(xa, loaded, raw.data(), int32_t(nx));
            Premultiply(raw.data(), nx, &ringLanes[slot * nx * kLanes], nx, &ringAlpha[slot * nx]);
        }
    };
    // The horizontal taps whose weight index lies in the kernel: one contiguous run of k.
    const int32_t hk0 = std::max(0, rx - W / 2), hk1 = std::min(2 * rx, W - 1 - W / 2 + rx);
    const fptrPixelPut4core put = PutFor(p->layerPrt);
    // Taps counted for each output: those in the kernel whose column lies in the intermediate row.
    for (size_t j = 0; j < n; ++j) {
        const int32_t x = d.x0 + int32_t(j);
        const int32_t lo = std::max(hk0, xa - x + rx), hi = std::min(hk1, xb - x + rx);
        taps[j] = hi >= lo ? uint32_t(hi - lo + 1) : 0u;
    }

    // The plain alpha sums run with the window of rows: the rows S of output row Y are those with
    // |S - Y| <= ry inside the image whose kernel index H / 2 + S - Y lies in the kernel, one run
    // that only moves down as Y does. A row leaving is taken off before its ring slot is reused.
    int32_t winLo = 0, winHi = -1;
    for (int32_t Y = d.y0; Y < d.y1; ++Y) {
        const int32_t lo = std::max({0, Y - ry, Y - H / 2}), hi = std::min({H - 1, Y + ry, Y - H / 2 + H - 1});
        for (int32_t S = winLo; S <= std::min(winHi, lo - 1); ++S)
            SubRow(vAlpha.data(), &ringAlpha[(size_t(S) % ring) * nx], nx);
        load(std::min(Y + ry, H - 1));
        for (int32_t S = std::max(lo, winHi + 1); S <= hi; ++S)
            AddRow(vAlpha.data(), &ringAlpha[(size_t(S) % ring) * nx], nx);
        winLo = lo;
        winHi = std::max(winHi, hi);
        if (hi < lo) winLo = hi + 1, winHi = hi;
        // Vertical pass into the intermediate row.
        const uint32_t count = uint32_t(std::max(hi - lo + 1, 0));
        bool first = true;
        const uint32_t* rows[4];
        uint32_t weights[4];
        int group = 0;
        for (int32_t S = lo; S <= hi; ++S) {
            const size_t slot = size_t(S) % ring;
            rows[group] = &ringLanes[slot * nx * kLanes];
            weights[group++] = uint32_t(vw[size_t(H / 2 + S - Y)]) >> 5;
            if (group == 4) MulAddRows(vAcc.data(), rows, weights, group, nx * kLanes, first), group = 0, first = false;
        }
        if (group) MulAddRows(vAcc.data(), rows, weights, group, nx * kLanes, first), first = false;
        if (first) std::fill(vAcc.begin(), vAcc.end(), 0u);
        GaussResolveRow(vAcc.data(), nx, vAlpha.data(), nullptr, count, nx, mid.data());

        // Horizontal pass, only where the selection is.
        MaskRow(*p, Y, d.x0, int32_t(n), cover.data());
        if (std::all_of(cover.begin(), cover.end(), [](uint8_t c) { return c == 0; })) continue;
        Premultiply(mid.data(), nx, &hLanes[size_t(rx)], padded, &hAlpha[size_t(rx)]);
        first = true;
        // Output j reads intermediate column x - rx + k, at padded index (x - xa) + k; its plain
        // alpha sum over those k is a difference of running sums of the padded row.
        const size_t base = size_t(d.x0 - xa);
        for (size_t t = 0; t < padded; ++t) hAlphaRun[t + 1] = hAlphaRun[t] + hAlpha[t];
        for (size_t j = 0; j < n; ++j)
            hAlphaAcc[j] = hk1 >= hk0 ? hAlphaRun[base + j + size_t(hk1) + 1] - hAlphaRun[base + j + size_t(hk0)] : 0u;
        // Each plane on its own: the taps of a plane are its own row moved by k.
        auto planes = [&](int m) {
            for (size_t c = 0; c < kLanes; ++c) {
                const uint32_t* moved[4];
                for (int t = 0; t < m; ++t) moved[t] = rows[t] + c * padded;
                MulAddRows(&hAcc[c * n], moved, weights, m, n, first);
            }
            first = false;
        };
        group = 0;
        for (int32_t k = hk0; k <= hk1; ++k) {
            rows[group] = &hLanes[base + size_t(k)];
            weights[group++] = uint32_t(hw[size_t(W / 2 - rx + k)]) >> 5;
            if (group == 4) planes(group), group = 0;
        }
        if (group) planes(group);
        if (first) std::fill(hAcc.begin(), hAcc.end(), 0u);
        p->layerTC->readRow(d.x0, Y, out.data(), int32_t(n));
        GaussResolveRow(hAcc.data(), n, hAlphaAcc.data(), taps.data(), 0, n, resolved.data());
        for (size_t j = 0; j < n; ++j) {
            if (!cover[j] || taps[j] == 0 || hAcc[3 * n + j] == 0) continue;
            PutByRule(put, reinterpret_cast<sBGRA*>(&out[j]), resolved[j], cover[j]);
        }
        p->layerTC->writeRow(d.x0, Y, out.data(), int32_t(n));
    }
    return true;
}
