// The Gaussian blur (sigma 10 and 3), the rotate filter (30 degrees) and the scale filter (x 0.5)
// on a 4000 x 4000 layer of opaque noise, beside vips doing the same in the same process and the
// same iteration: gaussblur, affine (bilinear, over an output area of the layer's size about the
// turned centre) and resize, memory to memory, with its operation cache off. Ours is the filter's
// pass over the layer, or with the second argument 1 the whole final run (backup, pass, reduced
// levels, working image); the first argument (or the third for the Gaussian) is the number of
// threads, given to vips too.
#include <benchmark/benchmark.h>

#include <vips/vips.h>

#include <cmath>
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
#include "image/block_vmtc.h"

namespace {

constexpr int32_t kSide = kFilterBenchSide;

SFilterBenchDocument& Doc()
{
    static SFilterBenchDocument d("filter_speed_bench");
    return d;
}

// vips computes its result into memory; the time includes making the pipeline.
template <class Make>
void RunVips(benchmark::State& state, Make&& make)
{
    VipsImage* out = nullptr;
    if (make(&out) != 0 || !out) {
        state.SkipWithError(vips_error_buffer());
        return;
    }
    size_t size = 0;
    void* mem = vips_image_write_to_memory(out, &size);
    benchmark::DoNotOptimize(mem);
    g_free(mem);
    g_object_unref(out);
}

template <class Rec, class Make>
void Paired(benchmark::State& state, fptrFilter4 fn, uint8_t code, const Rec& rec, bool finalRun, int32_t threads,
            Make&& vips)
{
    SFilterBenchDocument& d = Doc();
    if (!d.vin) {
        state.SkipWithError("vips did not start");
        return;
    }
    worker_pool::SetThreadCount(threads);
    vips_concurrency_set(threads);
    CFlt4Core core(d.paper.get(), nullptr, &d.paper->getActiveFlow(), d.paper->ActiveLayer(), fn, false);
    paired_timing::RunPaired(
        state,
        [&] {
            if (finalRun) d.reset();
        },
        [&] {
            if (finalRun) {
                CFlt4Core run(d.paper.get(), nullptr, &d.paper->getActiveFlow(), d.paper->ActiveLayer(), fn, false);
                benchmark::DoNotOptimize(run.EventFilter(code, rec));
            } else {
                Rec r = rec;
                benchmark::DoNotOptimize(core.Filter(&r, int32_t(sizeof(r.data)), nullptr));
            }
        },
        [&] { RunVips(state, vips); });
    worker_pool::SetThreadCount(0);
}

sFltObj2 Obj2(uint32_t a, uint32_t b = 0)
{
    sFltObj2 r;
    r.data = {a, b};
    return r;
}

void BM_GaussianBesideVips(benchmark::State& state)
{
    const double sigma = double(state.range(0));
    Paired(state, GaussianBlurFilter4, 67, Obj2(FloatWord(float(sigma))), state.range(1) != 0, int32_t(state.range(2)),
           [&](VipsImage** out) { return vips_gaussblur(Doc().vin, out, sigma, nullptr); });
}
BENCHMARK(BM_GaussianBesideVips)
    ->Args({10, 0, 1})->Args({3, 0, 1})->Args({10, 1, 1})->Args({3, 1, 1})->Args({10, 0, 2})->Args({3, 0, 2})
    ->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Rotate30BesideVipsAffine(benchmark::State& state)
{
    const double t = 30.0 * 3.14159265358979323846 / 180.0, c = std::cos(t), s = std::sin(t);
    Paired(state, RotateFilter4, 97, Obj2(FloatWord(-30.0f), PackBytes(0, 1, 0, 0)), state.range(1) != 0,
           int32_t(state.range(0)), [&](VipsImage** out) {
               const double h = kSide / 2.0;
               const int left = int(std::lround(h * c - h * s - h)), top = int(std::lround(h * s + h * c - h));
               VipsArrayInt* area = vips_array_int_newv(4, left, top, kSide, kSide);
               const int r = vips_affine(Doc().vin, out, c, -s, s, c, "oarea", area, nullptr);
               vips_area_unref(VIPS_AREA(area));
               return r;
           });
}
BENCHMARK(BM_Rotate30BesideVipsAffine)
    ->Args({1, 0})->Args({1, 1})->Args({2, 0})->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScaleHalfBesideVipsResize(benchmark::State& state)
{
    sFltObj4 r;
    r.data = {kSide / 2, kSide / 2, PackBytes(0, 1, 0, 0), 0};
    Paired(state, ScaleFilter4, 96, r, state.range(1) != 0, int32_t(state.range(0)),
           [&](VipsImage** out) { return vips_resize(Doc().vin, out, 0.5, nullptr); });
}
BENCHMARK(BM_ScaleHalfBesideVipsResize)
    ->Args({1, 0})->Args({1, 1})->Args({2, 0})->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
