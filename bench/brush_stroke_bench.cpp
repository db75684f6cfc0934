// A whole stroke of 3000 pen samples across a 4000 x 4000 flow image through CStrokeMngr5: total
// time per stroke and the worst single add (add + stroker) call.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "bench/brush_bench_pipeline.h"
#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr5.h"

namespace {

constexpr int kSide = 4000;
constexpr int kSamples = 3000;

// Both planes are set up for either target; the second argument only picks the mode passed to
// changeMode. Setup stays outside the timed loop.
void BM_Stroke(benchmark::State& state) {
    const float radius = static_cast<float>(state.range(0));
    const bool toAlpha = state.range(1) != 0;
    TStroke stroke(0);
    CPenRender5 render(&stroke);
    kestrova_bench::BenchPipeline pipe;
    render.setPixelPipeline(&pipe);
    render.changeGradeParam(SGradeMapParam{GMAP_ROUNDTOP, 0, 0});
    render.changeMode(255, 255, -1, toAlpha ? 1 : 0);
    SPenParam pp;
    InitPenParam(pp, radius);
    pp.radiusMin = 100;
    render.changePenParam(pp);
    CStrokeMngr5 mngr(&stroke, &render);
    SStrokeParam sp;
    InitStrokeParam(sp);
    sp.smooth = 2;
    sp.enbPrsRadius = true;
    sp.enbPrsOpaque = true;
    mngr.setParam(sp);

    std::vector<uint8_t> alpha(static_cast<size_t>(kSide) * kSide);
    std::vector<sBGRA> image(static_cast<size_t>(kSide) * kSide, sBGRA{.all = 0xFFFFFFFFu});
    const SAlphaFlowPlane ch{alpha.data(), kSide, kSide, kSide};
    const SFlowImagePlane im{image.data(), kSide, kSide, kSide};

    // A wavy diagonal with rising and falling pressure.
    std::vector<SStrokeData> samples(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        // Dividing by kSamples - 1 makes t run from 0 to exactly 1, so x goes from 200 to 3800,
        // leaving 200 pixels at each side for the largest radius.
        const float t = static_cast<float>(i) / (kSamples - 1);
        samples[i].x = 200.0f + t * 3600.0f;
        // The swing is at most 1500 either way, so y stays within 500 to 3500.
        samples[i].y = 2000.0f + 1500.0f * std::sin(t * 6.0f) * (1.0f - t * 0.5f);
        // Pressure stays between 0.3 and 1.0 and never falls to zero.
        samples[i].p = 0.3f + 0.7f * std::fabs(std::sin(t * 9.0f));
    }

    // Kept across all iterations, so it is the slowest call of the whole run, not an average per
    // stroke.
    double worst = 0.0;
    int64_t dabs = 0;
    for (auto _ : state) {
        // The planes are not cleared here, so later strokes paint over earlier ones.
        mngr.InitStroke(0, im, ch, &stroke);
        mngr.start(samples[0], nullptr, 0, 0, 0xFFFFFF);
        // Sample 0 went to start, leaving 2999 timed calls per stroke.
        for (int i = 1; i < kSamples; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            mngr.add(samples[i]);
            dabs += mngr.stroker();
            const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (dt > worst) worst = dt;
        }
        // Counts towards the stroke's time but not towards the worst add.
        mngr.endStroke();
    }
    state.counters["worst_add_ms"] = worst * 1e3;
    state.counters["dabs/stroke"] = static_cast<double>(dabs) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_Stroke)->ArgNames({"r", "alpha"})->ArgsProduct({{2, 20, 200}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace
