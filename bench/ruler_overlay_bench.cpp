// Ruler overlays, redrawn on every drag step of a ruler edit and every view change: the
// perspective ruler with its grids and markers, and the parallel and radiating line rulers,
// into a full-screen overlay.
#include <benchmark/benchmark.h>

#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"
#include "image/tmtc.h"

namespace {

constexpr int32_t kW = 1920, kH = 1080;

void BM_PerspectiveOverlay(benchmark::State& state)
{
    TPerspectiveData p(false);
    const sRect r{0, 0, kW, kH};
    if (state.range(0) == 1)
        p.initOnePointParam(r);
    else if (state.range(0) == 2)
        p.initTwoPointParam(r);
    else
        p.initThreePointParam(r);
    p.fillViewPositions(false, [](const sFPos& q) { return q; });
    TMTC img(kW, kH);
    for (auto _ : state) {
        p.drawPers(img, 0.0f, 1.0f, false, true);
        benchmark::DoNotOptimize(img.pixelAt(0, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PerspectiveOverlay)->Arg(1)->Arg(2)->Arg(3);

void BM_ParallelOverlay(benchmark::State& state)
{
    TParallelData p(false);
    p.setVisible(true);
    p.setAngle(0.4f, false);
    p.setSpace(int32_t(state.range(0)), false);
    TMTC img(kW, kH);
    for (auto _ : state) {
        p.drawRuler(img, 0.1f, 1.0f, false, false);
        benchmark::DoNotOptimize(img.pixelAt(0, 0));
    }
}
BENCHMARK(BM_ParallelOverlay)->Arg(10)->Arg(50);

void BM_RadiantOverlay(benchmark::State& state)
{
    TRadiantData p(sRect{0, 0, kW, kH}, false);
    p.setVisible(true);
    p.setSpace(uint16_t(state.range(0)), false);
    TMTC img(kW, kH);
    for (auto _ : state) {
        p.drawRuler(img, {kW / 2.0f, kH / 2.0f}, 0.0f, 1.0f, false, false);
        benchmark::DoNotOptimize(img.pixelAt(0, 0));
    }
}
BENCHMARK(BM_RadiantOverlay)->Arg(1)->Arg(10);

}  // namespace
