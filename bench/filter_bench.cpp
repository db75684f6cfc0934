// Filters as a final run (backup, algorithm, mip levels, working image) on a 4000 x 4000 layer of
// opaque noise, single thread, beside the vips command-line tool on the same pixels in the same
// run (VIPS_CONCURRENCY=1): the Gaussian against gaussblur, the scale against resize. The vips
// figures include its start and the writing of its result, so the file copy of vips is measured
// too as the floor of what any vips command costs here.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "filters/algorithms/filter_algorithms.h"
#include "filters/core/filter_core.h"
#include "image/block_vmtc.h"

namespace {

constexpr int32_t kSide = 4000;

std::vector<uint32_t> Noise()
{
    std::mt19937 rng(1);
    std::vector<uint32_t> px(size_t(kSide) * kSide);
    for (uint32_t& c : px) c = rng() | 0xFF000000u;
    return px;
}

struct SDoc {
    std::unique_ptr<TPaper> paper;
    TStroke stroke{5};
    std::vector<uint32_t> px;
    SDoc() : paper(TPaper::Create(nullptr)), px(Noise())
    {
        paper->setActiveStroke(&stroke);
        paper->eventEditCreate("bench", paper->getActiveFlow(), kSide, kSide, kSide, kSide, 72, false, false);
        reset();
    }
    // The layer back to the noise (not part of a measurement).
    void reset()
    {
        CLayerData& ld = *paper->getLayerData(paper->ActiveLayer());
        for (int32_t y = 0; y < kSide; ++y) ld.Image()->writeRow(0, y, &px[size_t(y) * kSide], kSide);
        ld.updateMipmapCaches();
        paper->RefreshFlow(paper->getActiveFlow(), paper->ActiveLayer(), false);
    }
};

SDoc& Doc()
{
    static SDoc d;
    return d;
}

template <class Rec>
void RunFinal(benchmark::State& state, fptrFilter4 fn, uint8_t code, const Rec& rec)
{
    SDoc& d = Doc();
    for (auto _ : state) {
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
        CFlt4Core core(d.paper.get(), nullptr, &d.paper->getActiveFlow(), d.paper->ActiveLayer(), fn, false);
        benchmark::DoNotOptimize(core.EventFilter(code, rec));
    }
    state.counters["MPix/s"] = benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}

sFltObj2 Obj2(uint32_t a, uint32_t b = 0)
{
    sFltObj2 r;
    r.data = {a, b};
    return r;
}

void BM_Gaussian(benchmark::State& state)
{
    RunFinal(state, GaussianBlurFilter4, 67, Obj2(FloatWord(float(state.range(0)))));
}
BENCHMARK(BM_Gaussian)->Arg(10)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ScaleHalf(benchmark::State& state)
{
    sFltObj4 r;
    r.data = {kSide / 2, kSide / 2, PackBytes(0, 1, 0, 0), 0};
    RunFinal(state, ScaleFilter4, 96, r);
}
BENCHMARK(BM_ScaleHalf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_Median5(benchmark::State& state) { RunFinal(state, MedianFilter4, 86, Obj2(5)); }
BENCHMARK(BM_Median5)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_MotionBlur50(benchmark::State& state)
{
    RunFinal(state, MotionBlurFilter4, 4, Obj2(PackBytes(50, 2, 0, 0) | (30u << 16)));
}
BENCHMARK(BM_MotionBlur50)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_Rotate30(benchmark::State& state)
{
    RunFinal(state, RotateFilter4, 97, Obj2(FloatWord(-30.0f), PackBytes(0, 1, 0, 0)));
}
BENCHMARK(BM_Rotate30)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---- vips, the same pixels ----

std::string VipsDir()
{
    static const std::string dir = [] {
        const std::string d = (std::filesystem::temp_directory_path() / "kestrova_filter_bench").string();
        std::filesystem::create_directories(d);
        // The noise as raw BGRA bytes, then in the tool's own format (alpha last is all vips needs).
        const std::vector<uint32_t>& px = Doc().px;
        std::ofstream(d + "/noise.raw", std::ios::binary)
            .write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size() * 4));
        const std::string cmd = "vips rawload " + d + "/noise.raw " + d + "/noise.v " + std::to_string(kSide) + " " +
                                std::to_string(kSide) + " 4 > /dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return std::string();
        return d;
    }();
    return dir;
}

void RunVips(benchmark::State& state, const std::string& op)
{
    const std::string dir = VipsDir();
    if (dir.empty()) {
        state.SkipWithError("the vips tool is not installed (BENCH=1 scripts/setup installs it)");
        return;
    }
    setenv("VIPS_CONCURRENCY", "1", 1);
    const std::string cmd = "vips " + op + " > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError(("vips failed: " + op).c_str());
            return;
        }
    }
    state.counters["MPix/s"] = benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void BM_VipsGaussblur(benchmark::State& state)
{
    const std::string d = VipsDir();
    RunVips(state, "gaussblur " + d + "/noise.v " + d + "/out.v " + std::to_string(state.range(0)));
}
BENCHMARK(BM_VipsGaussblur)->Arg(10)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_VipsResizeHalf(benchmark::State& state)
{
    const std::string d = VipsDir();
    RunVips(state, "resize " + d + "/noise.v " + d + "/out.v 0.5");
}
BENCHMARK(BM_VipsResizeHalf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_VipsCopy(benchmark::State& state)
{
    const std::string d = VipsDir();
    RunVips(state, "copy " + d + "/noise.v " + d + "/out.v");
}
BENCHMARK(BM_VipsCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

namespace {

// The cost of a final run around the cheapest filter: backup, mip levels, working image.
void BM_InvertFinalRun(benchmark::State& state)
{
    SDoc& d = Doc();
    for (auto _ : state) {
        state.PauseTiming();
        d.reset();
        state.ResumeTiming();
        CFlt4Core core(d.paper.get(), nullptr, &d.paper->getActiveFlow(), d.paper->ActiveLayer(), InvertFilter4, false);
        benchmark::DoNotOptimize(core.EventFilter(81));
    }
}
BENCHMARK(BM_InvertFinalRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
namespace {

// The Gaussian's passes alone, without the backup and the refresh of a final run.
void BM_GaussianAlgorithmOnly(benchmark::State& state)
{
    SDoc& d = Doc();
    sFltObj2 r = Obj2(FloatWord(float(state.range(0))));
    CFlt4Core core(d.paper.get(), nullptr, &d.paper->getActiveFlow(), d.paper->ActiveLayer(), GaussianBlurFilter4, false);
    for (auto _ : state) core.Filter(&r, kFltObj2Size, nullptr);
}
BENCHMARK(BM_GaussianAlgorithmOnly)->Arg(10)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

