// What a filter dialog costs while its values change, on a 4000 x 4000 layer of opaque noise,
// single thread: one canvas preview step (the layer put back from its copy and filtered again
// over the whole layer) and one redraw of the dialog's pane (the box under the pane filtered and
// scaled), for the Gaussian blur of radius 10, the motion blur and levels; the Gaussian's step
// beside vips gaussblur of the same sigma in the same process and the same iteration.
#include <benchmark/benchmark.h>

#include <vips/vips.h>

#include <memory>
#include <random>
#include <vector>

#include "base/worker_pool.h"
#include "bench/filter_bench_document.h"
#include "bench/paired_timing.h"
#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "filters/algorithms/filter_algorithms.h"
#include "filters/core/filter_core.h"
#include "filters/ui/preview_frame_model.h"
#include "image/block_vmtc.h"

namespace {

constexpr int32_t kSide = kFilterBenchSide;

SFilterBenchDocument& Doc()
{
    static SFilterBenchDocument d("filter_preview_bench");
    return d;
}

struct SFilterCase {
    fptrFilter4 fn;
    sFltObj2 obj2;
    sFltObj6 obj6;
    bool six = false;
};

SFilterCase Case(int which)
{
    SFilterCase c;
    switch (which) {
        case 0: c.fn = GaussianBlurFilter4; c.obj2.data = {FloatWord(10.0f), 0}; break;
        // 30 pixels at 20 degrees.
        case 1: c.fn = MotionBlurFilter4; c.obj2.data = {PackBytes(30, 2, 0, 0) | 20u << 16, 0}; break;
        default:
            // Input 20..230 with a midtone of 1.3, output 10..245, on the composite channel.
            c.fn = LevelsFilter4;
            c.six = true;
            c.obj6.data = {PackBytes(20, 0, 0, 0), PackBytes(130, 100, 100, 100), PackBytes(230, 255, 255, 255),
                           PackBytes(10, 0, 0, 0), PackBytes(245, 255, 255, 255), 0};
            break;
    }
    return c;
}

const void* Rec(const SFilterCase& c) { return c.six ? static_cast<const void*>(&c.obj6) : &c.obj2; }
int32_t RecSize(const SFilterCase& c) { return c.six ? kFltObj6Size : kFltObj2Size; }

// One preview step on the canvas: what the dialog's timer runs after the input rests.
void BM_CanvasPreviewStep(benchmark::State& state)
{
    SFilterBenchDocument& d = Doc();
    worker_pool::SetThreadCount(1);
    const SFilterCase c = Case(int(state.range(0)));
    CFlt4Core core(d.paper.get(), nullptr, &d.paper->getActiveFlow(), d.paper->ActiveLayer(), c.fn, false);
    if (!core.CheckParams()) {
        state.SkipWithError("the run was refused");
        return;
    }
    if (c.fn == GaussianBlurFilter4 && d.vin) {
        paired_timing::RunPaired(
            state, [] {}, [&] { benchmark::DoNotOptimize(core.Updates(Rec(c), RecSize(c))); },
            [&] {
                VipsImage* out = nullptr;
                vips_concurrency_set(1);
                if (vips_gaussblur(d.vin, &out, 10.0, nullptr) != 0 || !out) return;
                size_t size = 0;
                void* mem = vips_image_write_to_memory(out, &size);
                benchmark::DoNotOptimize(mem);
                g_free(mem);
                g_object_unref(out);
            });
    } else {
        for (auto _ : state) benchmark::DoNotOptimize(core.Updates(Rec(c), RecSize(c)));
    }
    core.Revert(false);
    worker_pool::SetThreadCount(0);
}
BENCHMARK(BM_CanvasPreviewStep)->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// One redraw of the pane at 100 % over the middle of the layer.
void BM_PaneRedraw(benchmark::State& state)
{
    SFilterBenchDocument& d = Doc();
    worker_pool::SetThreadCount(1);
    const SFilterCase c = Case(int(state.range(0)));
    CFlt4Core core(d.paper.get(), nullptr, &d.paper->getActiveFlow(), d.paper->ActiveLayer(), c.fn, false);
    CPreviewFilterModel pane;
    if (!core.CheckParams() || !pane.Attach(&core, [&] { return Rec(c); }, RecSize(c))) {
        state.SkipWithError("the pane could not attach");
        return;
    }
    pane.Num1.setValue(100);
    for (auto _ : state) pane.DrawViewTC();
    benchmark::DoNotOptimize(pane.ViewTC().Width());
    worker_pool::SetThreadCount(0);
}
BENCHMARK(BM_PaneRedraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
