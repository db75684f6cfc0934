// The Gaussian blur against a plain per-pixel reference of its two passes, on random pixels with
// transparency, images smaller and larger than the kernel, part of the image and a soft
// selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "filters/algorithms/filter_algorithms.h"
#include "filters/algorithms/gauss_kernels.h"
#include "filters/core/filter_helpers.h"
#include "tests/filters/filter_fixture.h"
#include "tests/vector_widths.h"

namespace {

// Both passes as written: a tap at a time, every sum from scratch.
void ReferenceGauss(const sFlt4Params& p, float sigma)
{
    const int32_t W = p.layerTC->Width(), H = p.layerTC->Height();
    sRect d;
    ASSERT_TRUE(DstRectOf(p, d));
    std::vector<int32_t> hw, vw;
    int32_t rx = 0, ry = 0;
    MakeGaussKernelsFixed(hw, W, vw, H, double(sigma), rx, ry);
    const int32_t xa = std::max(d.x0 - rx, 0), xb = std::min(W, d.x1 + rx) - 1, nx = xb - xa + 1;
    std::vector<uint32_t> mid(size_t(nx) * size_t(d.y1 - d.y0), 0);
    for (int32_t Y = d.y0; Y < d.y1; ++Y)
        for (int32_t X = xa; X <= xb; ++X) {
            uint32_t b = 0, g = 0, r = 0, ws = 0, as = 0, count = 0;
            for (int32_t k = 0; k <= 2 * ry; ++k) {
                const int32_t S = Y - ry + k, i = H / 2 - ry + k;
                if (i < 0 || i >= H || S < 0 || S >= H) continue;
                ++count;
                const uint32_t c = p.bkupTC->getColor(X, S), a = c >> 24, wa = a * (uint32_t(vw[size_t(i)]) >> 5);
                b += wa * (c & 0xFF), g += wa * ((c >> 8) & 0xFF), r += wa * ((c >> 16) & 0xFF), ws += wa, as += a;
            }
            if (ws && count) mid[size_t(Y - d.y0) * size_t(nx) + size_t(X - xa)] = PackBGRA(b / ws, g / ws, r / ws, as / count);
        }
    const fptrPixelPut4core put = PutFor(p.layerPrt);
    for (int32_t y = d.y0; y < d.y1; ++y)
        for (int32_t x = d.x0; x < d.x1; ++x) {
            const uint32_t m = p.coverage(x, y);
            if (!m) continue;
            uint32_t b = 0, g = 0, r = 0, ws = 0, as = 0, count = 0;
            for (int32_t k = 0; k <= 2 * rx; ++k) {
                const int32_t X = x - rx + k, i = W / 2 - rx + k;
                if (i < 0 || i >= W || X < 0 || X >= W || X < xa || X > xb) continue;
                ++count;
                const uint32_t c = mid[size_t(y - d.y0) * size_t(nx) + size_t(X - xa)], a = c >> 24;
                const uint32_t wa = a * (uint32_t(hw[size_t(i)]) >> 5);
                b += wa * (c & 0xFF), g += wa * ((c >> 8) & 0xFF), r += wa * ((c >> 16) & 0xFF), ws += wa, as += a;
            }
            if (!ws || !count) continue;
            sBGRA px;
            px.all = p.layerTC->getColor(x, y);
            put(&px, PackBGRA(b / ws, g / ws, r / ws, as / count), m);
            p.layerTC->setPixel(x, y, px.all);
        }
}

// Each test runs at both vector widths the row kernels are compiled for.
class FilterGauss : public VectorWidthTest {};
INSTANTIATE_TEST_SUITE_P(Widths, FilterGauss, ::testing::Values(false, true), VectorWidthName);

TEST_P(FilterGauss, MatchesThePerPixelReference)
{
    struct Case {
        int32_t w, h;
        float sigma;
        sRect dst;
        bool prt, soft;
    };
    const Case cases[] = {
        {41, 37, 2.5f, {0, 0, 41, 37}, false, false},
        {41, 37, 6.0f, {5, 7, 30, 20}, true, false},
        {9, 70, 10.0f, {0, 0, 9, 70}, false, true},   // narrower than the kernel
        {70, 6, 0.7f, {3, 0, 64, 6}, false, true},
        {5, 4, 40.0f, {0, 0, 5, 4}, true, false},     // every weight below 0.01
        {33, 33, 0.05f, {0, 0, 33, 33}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " sigma " << c.sigma);
        std::vector<uint32_t> src = NoisePixels(c.w, c.h, uint32_t(c.w * 7 + c.h), false);
        for (size_t i = 0; i < src.size(); i += 5) src[i] &= 0x00FFFFFFu;
        FilterBench fast(c.w, c.h, src, c.prt), ref(c.w, c.h, src, c.prt);
        fast.p.dstRect = ref.p.dstRect = c.dst;
        if (c.soft) {
            // A selection that fades across the image.
            std::vector<uint8_t> v(size_t(c.w) * size_t(c.h));
            for (auto* b : {&fast, &ref}) {
                b->mask.createMask(c.w, c.h);
                for (int32_t y = 0; y < c.h; ++y)
                    for (int32_t x = 0; x < c.w; ++x) b->mask.maskTC()->setPixel(x, y, uint32_t((x * 37 + y * 11) % 256));
                b->p.fnEffectMask = EffectMaskOnLayer;
            }
        }
        sFltObj2 r;
        r.data[0] = FloatWord(c.sigma);
        ASSERT_TRUE(GaussianBlurFilter4(&fast.p, &r, kFltObj2Size));
        ReferenceGauss(ref.p, c.sigma);
        ASSERT_EQ(fast.pixels(), ref.pixels());
    }
    // Flat patches of a few colours and alphas: sums that are whole multiples of their weight, where
    // an estimated quotient lands just under or over the whole one.
    for (float sigma : {1.5f, 4.0f, 9.0f}) {
        SCOPED_TRACE(testing::Message() << "patches, sigma " << sigma);
        const int32_t w = 120, h = 90;
        const uint32_t colours[] = {0xFFFFFFFFu, 0xFF000000u, 0x80FF8040u, 0xFE7F7F7Fu, 0x01010203u, 0xFFFEFDFCu};
        std::vector<uint32_t> src(size_t(w) * size_t(h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) src[size_t(y) * size_t(w) + size_t(x)] = colours[size_t((x / 17 + y / 13 * 5) % 6)];
        FilterBench fast(w, h, src, false), ref(w, h, src, false);
        sFltObj2 r;
        r.data[0] = FloatWord(sigma);
        ASSERT_TRUE(GaussianBlurFilter4(&fast.p, &r, kFltObj2Size));
        ReferenceGauss(ref.p, sigma);
        ASSERT_EQ(fast.pixels(), ref.pixels());
    }
    // No blur: sigma 0 changes nothing.
    const std::vector<uint32_t> src = NoisePixels(8, 8, 1, true);
    FilterBench z(8, 8, src);
    sFltObj2 r;
    r.data[0] = FloatWord(0.0f);
    EXPECT_TRUE(GaussianBlurFilter4(&z.p, &r, kFltObj2Size));
    EXPECT_EQ(z.pixels(), src);
}

}  // namespace

namespace {

// The row form of the resolve equals the plain one on sums built around whole quotients: just
// under, on and just over a multiple of the weight, with weights small and large.
TEST_P(FilterGauss, RowResolveEqualsThePlainOne)
{
    uint32_t v = 5;
    auto next = [&](uint32_t n) {
        v = v * 1664525u + 1013904223u;
        return (v >> 8) % n;
    };
    const size_t n = 4099;
    std::vector<uint32_t> planes(n * 4), alphas(n), counts(n), row(n);
    for (size_t j = 0; j < n; ++j) {
        const uint32_t ws = j % 7 == 0 ? 0 : 1 + next(j % 2 ? 600000 : 3000);
        for (size_t c = 0; c < 3; ++c) {
            const uint64_t q = next(256), near = q * ws + (next(3) == 0 ? 0 : ws - 1 - std::min<uint32_t>(ws - 1, next(4)));
            planes[c * n + j] = uint32_t(std::min<uint64_t>(near, uint64_t(255) * ws));
        }
        planes[3 * n + j] = ws;
        counts[j] = j % 11 == 0 ? 0 : 1 + next(4000);
        alphas[j] = next(255 * counts[j] + 1);
    }
    // Each output its own count, then one count for the whole row.
    for (bool each : {true, false}) {
        std::vector<uint32_t> a = alphas;
        if (!each)
            for (uint32_t& x : a) x %= 255 * 37 + 1;
        GaussResolveRow(planes.data(), n, a.data(), each ? counts.data() : nullptr, 37, n, row.data());
        for (size_t j = 0; j < n; ++j) {
            const uint32_t c = each ? counts[j] : 37;
            const uint32_t expect =
                c && planes[3 * n + j] ? GaussResolve(planes[j], planes[n + j], planes[2 * n + j], planes[3 * n + j], a[j], c) : 0u;
            ASSERT_EQ(row[j], expect) << j << (each ? " own count" : " one count");
        }
    }
}

}  // namespace
