// Merging the visible layers of a 4000 x 4000 document of eight full layers into one, and
// duplicating a layer, each the whole command with its undo step, beside a memcpy of the same
// bytes (eight layers for the merge, one for the duplicate) in the same iteration. The command is
// undone between iterations, outside the timing, and run once untimed before the first. The
// argument is the number of threads. Each row runs quiet and with a process streaming memory
// beside it (busy_machine.h).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "base/worker_pool.h"
#include "bench/paired_timing.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"

namespace {

constexpr int32_t kSide = 4000, kLayers = 8;
constexpr size_t kLayerBytes = size_t(kSide) * kSide * 4;

struct SDocument {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);

    SDocument()
    {
        paper->eventEditCreate("bench", paper->getActiveFlow(), kSide, kSide, kSide, kSide, 72, false, false);
        CLayerMngr& L = *paper->__getLayerMngr();
        std::mt19937 rng(5);
        std::vector<uint32_t> row(static_cast<size_t>(kSide));
        for (int32_t k = 0; k < kLayers; ++k) {
            CLayerData* ld = k == 0 ? L.getLayer(0)
                                    : L.getLayer(L.insertLayer(k, kSide, kSide, k % 4 == 2 ? LM_MUL : LM_STD, false,
                                                               uint8_t(k % 3 == 0 ? 255 : 200), true));
            // Every block holds varied pixels with varied alpha, as a painted layer does.
            for (int32_t y = 0; y < kSide; ++y) {
                const uint32_t base = rng() & 0xFFFFFF;
                for (int32_t x = 0; x < kSide; ++x)
                    row[size_t(x)] = ((base + uint32_t(x) * 2654435761u) & 0xFFFFFFu) | uint32_t((x + y + k) % 7) * 42u << 24;
                ld->Image()->writeRow(0, y, row.data(), kSide);
            }
            ld->updateMipmapCaches();
        }
        L.setCurIndex(kLayers - 1);
    }
    TFlowImage& flow() { return paper->getActiveFlow(); }
    void undo()
    {
        sRect r;
        udUpdateType t;
        paper->eventLayerUndo(flow(), paper->ActiveLayer(), r, t);
    }
};

SDocument& Doc()
{
    static SDocument d;
    return d;
}

struct SBytes {
    std::vector<uint8_t> src, dst;
    explicit SBytes(size_t n) : src(n, 0x5A), dst(n, 0) {}
    void copy()
    {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
};

// The first command of a run takes its memory from the system, which the commands after it
// reuse: it runs once untimed, so that the rows time a painter's second and later commands.
template <class Command>
void WarmUp(SDocument& d, Command&& command)
{
    if (command()) d.undo();
}

void BM_MergeVisibleLayers(benchmark::State& state)
{
    SDocument& d = Doc();
    worker_pool::SetThreadCount(int32_t(state.range(0)));
    SBytes bytes(kLayerBytes * kLayers);
    WarmUp(d, [&] { return d.paper->eventAllVisibleLayerMerge(d.flow(), false, 0x40000, true); });
    bool done = false;
    paired_timing::RunPaired(
        state,
        [&] {
            if (done) d.undo();
            done = false;
        },
        [&] {
            done = d.paper->eventAllVisibleLayerMerge(d.flow(), false, 0x40000, true);
            if (!done) state.SkipWithError("merge failed");
        },
        [&] { bytes.copy(); });
    if (done) d.undo();
    worker_pool::SetThreadCount(0);
}
BENCHMARK_QUIET_AND_BUSY(BM_MergeVisibleLayers)->Arg(1)->Arg(2)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DuplicateLayer(benchmark::State& state)
{
    SDocument& d = Doc();
    worker_pool::SetThreadCount(int32_t(state.range(0)));
    SBytes bytes(kLayerBytes);
    WarmUp(d, [&] { return d.paper->eventLayerCopy(d.flow(), 1, true); });
    bool done = false;
    paired_timing::RunPaired(
        state,
        [&] {
            if (done) d.undo();
            done = false;
        },
        [&] {
            done = d.paper->eventLayerCopy(d.flow(), 1, true);
            if (!done) state.SkipWithError("duplicate failed");
        },
        [&] { bytes.copy(); });
    if (done) d.undo();
    worker_pool::SetThreadCount(0);
}
BENCHMARK_QUIET_AND_BUSY(BM_DuplicateLayer)->Arg(1)->Arg(2)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
