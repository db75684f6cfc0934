/*
 * Builds normalised Gauss weights and turns weighted colour sums back into pixels. The fixed-point
 * weights are rounded from the float ones, so both forms report the same radii. Callers do the
 * summing in between and hand over colour sums, weight sums, alpha sums and pixel counts. Colours
 * are divided by the weight sum but alpha by the count. The row form works on eight pixels at once
 * and leaves the rest to the single-pixel form; both correct their estimates to the exact integer
 * quotient, so a pixel's position in the row does not alter its value.
 */
#include "filters/algorithms/gauss_kernels.h"

#include <cmath>
#include <cstddef>
#include <cstring>


#include "image/pixel_put.h"
#include "platform/simd_paths.h"

namespace {

// Weights are scaled to a sum of 1 around index n / 2. The radius counts the centre and comes from
// the last weight of at least 0.01: n = 9 with sigma = 1 gives 3, as the weight at distance 3 is
// only about 0.004. An empty kernel has radius 0, and sigma must not be 0.
int32_t OneKernel(std::vector<float>& k, int32_t n, double sigma)
{
    k.assign(size_t(std::max(n, 0)), 0.0f);
    if (n <= 0) return 0;
    const int32_t c = n / 2;
    const double twoS2 = 2.0 * sigma * sigma;
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double d = double(i - c);
        k[size_t(i)] = float(std::exp(-(d * d) / twoS2));
        sum += k[size_t(i)];
    }
    int32_t radius = 0;
    for (int32_t i = 0; i < n; ++i) {
        k[size_t(i)] = float(double(k[size_t(i)]) / sum);
        if (double(k[size_t(i)]) >= 0.01) radius = std::abs(i - c) + 1;
    }
    return radius;
}

}  // namespace

void MakeGaussKernels(std::vector<float>& h, int32_t w, std::vector<float>& v, int32_t n, double sigma,
                      int32_t& rh, int32_t& rv)
{
    rh = OneKernel(h, w, sigma);
    rv = OneKernel(v, n, sigma);
}

void MakeGaussKernelsFixed(std::vector<int32_t>& h, int32_t w, std::vector<int32_t>& v, int32_t n, double sigma,
                           int32_t& rh, int32_t& rv)
{
    std::vector<float> fh, fv;
    MakeGaussKernels(fh, w, fv, n, sigma, rh, rv);
    auto fix = [](const std::vector<float>& in, std::vector<int32_t>& out) {
        out.resize(in.size());
        // Each weight is rounded on its own, so the sum can miss 65536 by a few units.
        for (size_t i = 0; i < in.size(); ++i) out[i] = int32_t(std::trunc(double(in[i]) * 65536.0 + 0.5));
    };
    fix(fh, h);
    fix(fv, v);
}

float NormPower(float base, float exponent) { return std::pow(base, exponent); }

namespace {

// One division for the three colours: the reciprocal's quotient is off by at most one, which the
// integer check corrects.
inline uint32_t Quotient(uint32_t num, uint32_t den, double inv)
{
    uint32_t q = uint32_t(double(num) * inv);
    if (uint64_t(q) * den > num) --q;
    else if (uint64_t(q + 1) * den <= num) ++q;
    return q;
}

typedef uint32_t u32x8 __attribute__((vector_size(32)));
typedef int32_t i32x8 __attribute__((vector_size(32)));
typedef float f32x8 __attribute__((vector_size(32)));

#define KV_LOAD8(v, p) std::memcpy(&(v), (p), sizeof(u32x8))

}  // namespace

// ws and count must not be 0; GaussResolveRow tests both before it calls this.
uint32_t GaussResolve(uint32_t b, uint32_t g, uint32_t r, uint32_t ws, uint32_t alphaSum, uint32_t count)
{
    const double inv = 1.0 / double(ws);
    return PackBGRA(Quotient(b, ws, inv), Quotient(g, ws, inv), Quotient(r, ws, inv), alphaSum / count);
}

// Eight outputs at a time in float lanes: each colour quotient estimated from the float numbers
// (within a few units of 2^-23 of the quotient, which is at most 256, so within one of the
// integer one) and put right by the products, which lie below 2^31; the alpha sums and counts lie
// below 2^24, where the truncated float quotient is the integer one.
KV_WIDTH_FORMS(void, GaussResolveRow,
               (const uint32_t* acc, size_t stride, const uint32_t* alphaSums, const uint32_t* counts, uint32_t count,
                size_t n, uint32_t* out),
               (acc, stride, alphaSums, counts, count, n, out))
{
    // acc holds four planes, stride entries apart: blue, green, red and the weight sums.
    const uint32_t* pb = acc;
    const uint32_t* pg = acc + stride;
    const uint32_t* pr = acc + 2 * stride;
    const uint32_t* pw = acc + 3 * stride;
    size_t j = 0;
    for (; j + 8 <= n; j += 8) {
        u32x8 b, g, r, ws, as, c = u32x8{} + count;
        KV_LOAD8(b, pb + j);
        KV_LOAD8(g, pg + j);
        KV_LOAD8(r, pr + j);
        KV_LOAD8(ws, pw + j);
        KV_LOAD8(as, alphaSums + j);
        if (counts) KV_LOAD8(c, counts + j);
        // A true comparison sets all bits of its lane. Lanes without weight or count get a divisor
        // made non-zero here, and their result is cleared to 0 at the end.
        const i32x8 none = (ws == 0) | (c == 0);
        const u32x8 wsSafe = ws | u32x8(none & 1), cSafe = c | u32x8(none & 1);
        const f32x8 inv = 1.0f / __builtin_convertvector(i32x8(wsSafe), f32x8);
        const u32x8 nums[3] = {b, g, r};
        u32x8 qs[3];
        for (int k = 0; k < 3; ++k) {
            const u32x8 num = nums[k];
            u32x8 q = u32x8(__builtin_convertvector(__builtin_convertvector(i32x8(num), f32x8) * inv, i32x8));
            u32x8 prod = q * wsSafe;
            // A true lane is -1, so adding over lowers q by one, and subtracting the later
            // comparison raises it by one. For 600 / 200 estimated as 2, prod is 400, 400 + 200 <=
            // 600 holds, and q becomes 3.
            const i32x8 over = i32x8(prod) > i32x8(num);
            q += u32x8(over);
            prod -= wsSafe & u32x8(over);
            q -= u32x8(i32x8(prod + wsSafe) <= i32x8(num));
            qs[k] = q;
        }
        const u32x8 a = u32x8(__builtin_convertvector(
            __builtin_convertvector(i32x8(as), f32x8) / __builtin_convertvector(i32x8(cSafe), f32x8), i32x8));
        const u32x8 px = qs[0] | qs[1] << 8 | qs[2] << 16 | a << 24;
        const u32x8 res = px & ~u32x8(none);
        std::memcpy(out + j, &res, sizeof(res));
    }
    for (; j < n; ++j) {
        const uint32_t c = counts ? counts[j] : count;
        out[j] = c != 0 && pw[j] != 0 ? GaussResolve(pb[j], pg[j], pr[j], pw[j], alphaSums[j], c) : 0u;
    }
}
