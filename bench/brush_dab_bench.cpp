// Dab throughput of the float renderer: dabs/s and covered pixels/s by size, flatness, angle,
// target (alpha flow or 32-bit flow) and anti-aliasing.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/brush_bench_pipeline.h"
#include "brush/pen_render5.h"
#include "brush/stroke.h"

namespace {

constexpr int kSide = 1100;  // holds a dab of radius 500

void BM_Dab(benchmark::State& state) {
    const float radius = static_cast<float>(state.range(0)) / 10.0f;
    const bool flat = state.range(1) != 0;
    const int angle = static_cast<int>(state.range(2));
    const bool toAlpha = state.range(3) != 0;
    const bool antiOff = state.range(4) != 0;

    TStroke stroke(0);
    CPenRender5 render(&stroke);
    kestrova_bench::BenchPipeline pipe;
    render.setPixelPipeline(&pipe);
    render.changeGradeParam(SGradeMapParam{GMAP_ROUNDTOP, 200, 0});
    SPenParam pp;
    InitPenParam(pp, radius);
    SetPenParamFlatRate(pp, flat ? 0.5f : 1.0f);
    SetPenParamDegree(pp, static_cast<float>(angle));
    render.changePenParam(pp);
    SPenAttr attr;
    SetAntiOff(attr, antiOff);
    render.changePenAttr(attr);

    std::vector<uint8_t> alpha(static_cast<size_t>(kSide) * kSide);
    std::vector<sBGRA> image(static_cast<size_t>(kSide) * kSide, sBGRA{.all = 0xFFFFFFFFu});
    const SAlphaFlowPlane ch{alpha.data(), kSide, kSide, kSide};
    const SFlowImagePlane im{image.data(), kSide, kSide, kSide};

    uint64_t pixels = 0;
    int i = 0;
    for (auto _ : state) {
        // Vary the sub-pixel position so that every rim case is met.
        const SStrokeData dab{540.0f + static_cast<float>(i % 17) * 0.13f, 540.0f + static_cast<float>(i % 11) * 0.21f, 0.8f};
        ++i;
        if (toAlpha)
            render.render1chPen(ch, dab, radius, 255);
        else
            render.render4chPen(im, dab, radius, 0xFF3366CCu);
        const SDabCoverage& c = render.lastCoverage();
        for (int r = 0; r < c.h; ++r) pixels += static_cast<uint64_t>(c.hi[r] - c.lo[r]);
    }
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}

// radius x10, flat, angle, alpha flow, anti-alias off
BENCHMARK(BM_Dab)
    ->ArgNames({"r10", "flat", "deg", "alpha", "aaOff"})
    ->ArgsProduct({{5, 20, 100, 500, 2000, 5000}, {0, 1}, {0, 30}, {1, 0}, {0, 1}});

}  // namespace
