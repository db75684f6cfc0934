// The whole-image commands of the Image menu on a 4000 x 4000 document of eight full layers, each
// recorded with its undo step: the flip, the quarter turn and the negative; and the copy of the
// merged picture to the clipboard as the Edit menu's copy puts it. Each beside a memcpy of the
// bytes it touches (the eight layers; the merged picture), timed in the same iterations.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstring>
#include <vector>

#include "bench/eight_layer_document.h"
#include "bench/paired_timing.h"
#include "document/clipboard_exchange.h"
#include "image/ttc.h"

namespace {

using namespace eight_layers;

// The window system's clipboard of the offscreen platform, as the program has it.
QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "image_cmds_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    return *app;
}

struct SCopyBuffers {
    std::vector<uint8_t> src = std::vector<uint8_t>(size_t(kLayerBytes), 0x5A), dst = std::vector<uint8_t>(size_t(kLayerBytes));
    void copy(int64_t times)
    {
        for (int64_t k = 0; k < times; ++k) std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
};

template <class Command>
void RunImageCommand(benchmark::State& state, Command&& command)
{
    SDocument& d = Doc();
    SCopyBuffers buffers;
    paired_timing::RunPaired(
        state,
        [&] {
            if (!command(*d.paper, d.flow())) state.SkipWithError("the command failed");
        },
        [&] { buffers.copy(kLayers); });
    // The history would grow by a document per step: each one is dropped, untimed.
    d.paper->disposeUndoAll();
    state.SetBytesProcessed(state.iterations() * kLayers * kLayerBytes);
}

void BM_FlipImage(benchmark::State& state)
{
    RunImageCommand(state, [](TPaper& p, TFlowImage& f) { return p.EventEditMirror(f, true); });
}
BENCHMARK(BM_FlipImage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

void BM_RotateImage(benchmark::State& state)
{
    RunImageCommand(state, [](TPaper& p, TFlowImage& f) { return p.EventEditRotate(f, true, true); });
}
BENCHMARK(BM_RotateImage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

void BM_NegativeImage(benchmark::State& state)
{
    RunImageCommand(state, [](TPaper& p, TFlowImage& f) { return p.EventEditNegaPosi(f, true); });
}
BENCHMARK(BM_NegativeImage)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

void BM_CopyMergedToClipboard(benchmark::State& state)
{
    App();
    SDocument& d = Doc();
    const TTC& merged = *d.paper->GetVRAM();
    SCopyBuffers buffers;
    paired_timing::RunPaired(
        state,
        [&] {
            TClipboardCopy copy;
            if (!copy.putImage(merged, SizeToBox(*merged.PSZ()), false) || !copy.commit())
                state.SkipWithError("the copy failed");
        },
        [&] { buffers.copy(1); });
    state.SetBytesProcessed(state.iterations() * kLayerBytes);
}
BENCHMARK(BM_CopyMergedToClipboard)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

}  // namespace
