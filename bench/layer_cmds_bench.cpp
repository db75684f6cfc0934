// Layer commands on a 4000 x 4000 document of eight full layers, each recorded with its undo
// step: merging the visible layers, undo and redo of that merge, duplicating a layer, and a move
// that rebuilds a layer into a larger image; beside them a memcpy of the bytes of the layers the
// command reads, in the same run. Bytes per second are those bytes over the command's time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/eight_layer_document.h"

namespace {

using namespace eight_layers;

void BM_MergeVisible(benchmark::State& state)
{
    SDocument& d = Doc();
    for (auto _ : state) {
        if (!d.paper->eventAllVisibleLayerMerge(d.flow(), false, 0x40000, true)) state.SkipWithError("merge failed");
        state.PauseTiming();
        d.undo();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kLayers * kLayerBytes);
}
BENCHMARK(BM_MergeVisible)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MergeUndoRedo(benchmark::State& state)
{
    SDocument& d = Doc();
    d.paper->eventAllVisibleLayerMerge(d.flow(), false, 0x40000, true);
    for (auto _ : state) {
        d.undo();
        d.redo();
    }
    d.undo();
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_MergeUndoRedo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DuplicateLayer(benchmark::State& state)
{
    SDocument& d = Doc();
    for (auto _ : state) {
        if (!d.paper->eventLayerCopy(d.flow(), 1, true)) state.SkipWithError("copy failed");
        state.PauseTiming();
        d.undo();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kLayerBytes);
}
BENCHMARK(BM_DuplicateLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MoveWithRebuild(benchmark::State& state)
{
    SDocument& d = Doc();
    for (auto _ : state) {
        // The layer covers the paper exactly: any move grows it.
        if (!d.paper->eventLayerMove(d.flow(), 1, 37, -21, true)) state.SkipWithError("move failed");
        state.PauseTiming();
        d.undo();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kLayerBytes);
}
BENCHMARK(BM_MoveWithRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyLayers(benchmark::State& state)
{
    const int64_t layers = state.range(0);
    std::vector<uint8_t> src(static_cast<size_t>(kLayerBytes)), dst(static_cast<size_t>(kLayerBytes));
    std::memset(src.data(), 0x5A, src.size());
    for (auto _ : state) {
        for (int64_t k = 0; k < layers; ++k) std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * layers * kLayerBytes);
}
BENCHMARK(BM_MemcpyLayers)->Arg(1)->Arg(kLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
