// The separable Gaussian blur: colours weighted by the Gaussian and by each tap's alpha, alpha the
// plain mean of the taps under the kernel's extent.
//
// Every tap's contribution is a product of integers summed in 32 bits, so the order of the sums
// does not matter: the pixels are premultiplied once per row (blue, green, red times alpha, and
// alpha), and each pass adds one weighted row per kernel tap to a row of sums. That inner step is
// a plain multiply-add over a flat array, compiled for the wider vector unit where the processor
// has one and for the base instruction set otherwise, with the same integer results on both.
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

namespace {

// Lanes per row pixel: blue, green, red times alpha, and alpha.
constexpr size_t kLanes = 4;

// The thread sanitizer's runtime is not ready when the clones' resolver runs at load time.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define KV_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KV_VECTOR_CLONES
#endif

// Eight 32-bit lanes: two vector registers of the base instruction set, one of the wider unit.
typedef uint32_t u32x8 __attribute__((vector_size(32)));

// Unaligned loads and stores of eight lanes, expanded in place so that each clone keeps its own
// registers.
#define KV_LOAD8(v, p) std::memcpy(&(v), (p), sizeof(u32x8))
#define KV_STORE8(p, v) std::memcpy((p), &(v), sizeof(u32x8))

// acc[i] += w[0] * src[0][i] + ... + w[m - 1] * src[m - 1][i] for n values, m from 1 to 4: the
// taps go four at a time, so that the row of sums is read and written once for four of them. The
// first group of a row stores (first), so the sums need no clearing.
KV_VECTOR_CLONES void MulAddRows(uint32_t* __restrict acc, const uint32_t* const* src, const uint32_t* w, int m,
                                 size_t n, bool first)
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
KV_VECTOR_CLONES void AddRow(uint32_t* __restrict acc, const uint32_t* __restrict src, size_t n)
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

// Premultiplied lanes and the alpha plane of n pixels.
void Premultiply(const uint32_t* px, size_t n, uint32_t* lanes, uint32_t* alpha)
{
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = px[i], a = c >> 24;
        lanes[kLanes * i] = a * (c & 0xFF);
        lanes[kLanes * i + 1] = a * ((c >> 8) & 0xFF);
        lanes[kLanes * i + 2] = a * ((c >> 16) & 0xFF);
        lanes[kLanes * i + 3] = a;
        alpha[i] = a;
    }
}

// The mean colour (sums over the alpha-weighted weight, exact: the quotients are at most 255
// and the double quotient of two 32-bit integers truncates to the integer one) and alpha.
// One division for the three colours: the reciprocal's quotient is off by at most one, which
// the integer check corrects.
inline uint32_t Quotient(uint32_t num, uint32_t den, double inv)
{
    uint32_t q = uint32_t(double(num) * inv);
    if (uint64_t(q) * den > num) --q;
    else if (uint64_t(q + 1) * den <= num) ++q;
    return q;
}

inline uint32_t Resolve(const uint32_t* s, uint32_t alphaSum, uint32_t count)
{
    const uint32_t ws = s[3];
    const double inv = 1.0 / double(ws);
    return PackBGRA(Quotient(s[0], ws, inv), Quotient(s[1], ws, inv), Quotient(s[2], ws, inv), alphaSum / count);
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
    std::vector<uint32_t> ringLanes, ringAlpha, raw, vAcc, vAlpha, mid, hLanes, hAlpha, hAcc, hAlphaAcc, out;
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
        hAcc.assign(n * kLanes, 0);
        hAlphaAcc.assign(n, 0);
        out.assign(n, 0);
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
            Premultiply(raw.data(), nx, &ringLanes[slot * nx * kLanes], &ringAlpha[slot * nx]);
        }
    };
    // The horizontal taps whose weight index lies in the kernel: one contiguous run of k.
    const int32_t hk0 = std::max(0, rx - W / 2), hk1 = std::min(2 * rx, W - 1 - W / 2 + rx);
    const fptrPixelPut4core put = PutFor(p->layerPrt);

    for (int32_t Y = d.y0; Y < d.y1; ++Y) {
        load(std::min(Y + ry, H - 1));
        // Vertical pass into the intermediate row.
        std::fill(vAlpha.begin(), vAlpha.end(), 0u);
        uint32_t count = 0;
        bool first = true;
        const uint32_t* rows[4];
        uint32_t weights[4];
        int group = 0;
        for (int32_t k = 0; k <= 2 * ry; ++k) {
            const int32_t S = Y - ry + k, i = H / 2 - ry + k;
            if (i < 0 || i >= H || S < 0 || S >= H) continue;
            ++count;
            const size_t slot = size_t(S) % ring;
            rows[group] = &ringLanes[slot * nx * kLanes];
            weights[group++] = uint32_t(vw[size_t(i)]) >> 5;
            if (group == 4) MulAddRows(vAcc.data(), rows, weights, group, nx * kLanes, first), group = 0, first = false;
            AddRow(vAlpha.data(), &ringAlpha[slot * nx], nx);
        }
        if (group) MulAddRows(vAcc.data(), rows, weights, group, nx * kLanes, first), first = false;
        if (first) std::fill(vAcc.begin(), vAcc.end(), 0u);
        for (size_t X = 0; X < nx; ++X)
            mid[X] = count != 0 && vAcc[kLanes * X + 3] != 0 ? Resolve(&vAcc[kLanes * X], vAlpha[X], count) : 0u;

        // Horizontal pass, only where the selection is.
        MaskRow(*p, Y, d.x0, int32_t(n), cover.data());
        if (std::all_of(cover.begin(), cover.end(), [](uint8_t c) { return c == 0; })) continue;
        Premultiply(mid.data(), nx, &hLanes[size_t(rx) * kLanes], &hAlpha[size_t(rx)]);
        std::fill(hAlphaAcc.begin(), hAlphaAcc.end(), 0u);
        first = true;
        // Output j reads intermediate column x - rx + k, at padded index (x - xa) + k.
        const size_t base = size_t(d.x0 - xa);
        group = 0;
        for (int32_t k = hk0; k <= hk1; ++k) {
            rows[group] = &hLanes[(base + size_t(k)) * kLanes];
            weights[group++] = uint32_t(hw[size_t(W / 2 - rx + k)]) >> 5;
            if (group == 4) MulAddRows(hAcc.data(), rows, weights, group, n * kLanes, first), group = 0, first = false;
            AddRow(hAlphaAcc.data(), &hAlpha[base + size_t(k)], n);
        }
        if (group) MulAddRows(hAcc.data(), rows, weights, group, n * kLanes, first), first = false;
        if (first) std::fill(hAcc.begin(), hAcc.end(), 0u);
        p->layerTC->readRow(d.x0, Y, out.data(), int32_t(n));
        for (size_t j = 0; j < n; ++j) {
            if (!cover[j]) continue;
            const int32_t x = d.x0 + int32_t(j);
            // Taps counted: those in the kernel whose column lies in the intermediate row.
            const int32_t lo = std::max(hk0, xa - x + rx), hi = std::min(hk1, xb - x + rx);
            const uint32_t taps = hi >= lo ? uint32_t(hi - lo + 1) : 0u;
            if (taps == 0 || hAcc[kLanes * j + 3] == 0) continue;
            PutByRule(put, reinterpret_cast<sBGRA*>(&out[j]), Resolve(&hAcc[kLanes * j], hAlphaAcc[j], taps), cover[j]);
        }
        p->layerTC->writeRow(d.x0, Y, out.data(), int32_t(n));
    }
    return true;
}
