// Opening a 10000 x 10000 PSD of 14 layers (56 channels, PackBits-compressed as the writers
// store them) as the main window opens it, beside the native file of the same picture opened as
// the main window opens that, in alternating iterations, on a quiet machine and on a busy one
// (busy_machine.h). speed_vs_anchor is the PSD open's speed as a multiple of the native open's;
// the two-thread rows show what a second core gives.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "bench/paired_timing.h"
#include "document/kvi_file.h"
#include "document/kvi_paper.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/psd_file.h"
#include "events/event_mngr.h"
#include "image/block_vmtc.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kSide = 10000;
constexpr int32_t kLayers = 14;

// A painted picture with runs a PackBits writer can shorten: an opaque background of banded
// colour and thirteen layers each holding a wash of flat colour steps with soft alpha steps in
// a part of the canvas; the rest transparent.
std::unique_ptr<TPaper> MakeDocument()
{
    auto p = TPaper::Create(nullptr);
    if (!p) return nullptr;
    if (CEventMngr* m = p->__getEventMngr()) m->stopRecording();
    p->startPaintModeKV5();
    if (!p->eventEditCreate("bench", p->FlowImage(), kSide, kSide, 350, false, false)) return nullptr;
    CLayerMngr& lm = *p->__getLayerMngr();
    std::vector<uint32_t> row(kSide);
    for (int32_t i = 0; i < kLayers; ++i) {
        if (i > 0) lm.insertLayer(i, kSide, kSide, LM_STD, ltRaster, false, 255, true);
        CBlockVMTC& img = *lm.getLayer(i)->Image();
        const int32_t y0 = i == 0 ? 0 : (i * 700) % 7000, y1 = i == 0 ? kSide : y0 + 2600;
        const int32_t x0 = i == 0 ? 0 : (i * 530) % 5000, x1 = i == 0 ? kSide : x0 + 4800;
        for (int32_t y = y0; y < y1; ++y) {
            for (int32_t x = x0; x < x1; ++x) {
                const uint32_t r = uint32_t(((x / 16) * 7 + i * 40) & 255), g = uint32_t(((y / 24) * 5) & 255),
                               b = uint32_t(((x + y) / 40 * 3 + i * 17) & 255);
                const uint32_t a = i == 0 ? 255u : 96u + uint32_t(((x - x0) / 64 + (y - y0) / 64) % 160);
                row[size_t(x - x0)] = (a << 24) | (r << 16) | (g << 8) | b;
            }
            img.writeRow(x0, y, row.data(), x1 - x0);
        }
        lm.getLayer(i)->updateMipmapCaches();
    }
    return p;
}

struct SFiles {
    std::string psd, kvi;
    double pixelBytes = 0;
};

const SFiles& Files()
{
    static const SFiles f = [] {
        SFiles out;
        const std::string base = (fs::temp_directory_path() / ("kestrova_psd_open_" + std::to_string(getpid()))).string();
        out.psd = base + ".psd";
        out.kvi = base + ".kvi";
        std::unique_ptr<TPaper> doc = MakeDocument();
        if (!doc || SavePsdFile(out.psd, *doc, true, 1) != 0 ||
            SavePaperFile(out.kvi, *doc, kKviLayers | kKviThumbnail) != 0)
            return SFiles{};
        for (int32_t i = 0; i < doc->getLayerCount(); ++i)
            out.pixelBytes += double(doc->getLayerData(i)->Image()->getCommitBlockCount()) * 4096.0;
        return out;
    }();
    return f;
}

// The main window's opens less the window: a new document, the file read into it, its history
// dropped (and for a PSD the merged image composed, as the window asks).
std::unique_ptr<TPaper> OpenPsd(const std::string& path)
{
    auto p = TPaper::Create(nullptr);
    if (!p) return nullptr;
    p->startPaintModeKV5();
    if (LoadPsdFile(path, *p) != 0) return nullptr;
    p->makeMergedImage();
    p->disposeUndoAll();
    if (CEventMngr* m = p->__getEventMngr()) m->stopRecording();
    return p;
}

std::unique_ptr<TPaper> OpenNative(const std::string& path)
{
    auto p = TPaper::Create(nullptr);
    if (!p) return nullptr;
    if (CEventMngr* m = p->__getEventMngr()) m->stopRecording();
    p->startPaintModeKV5();
    if (LoadPaperFile(path, *p) != 0) return nullptr;
    p->disposeUndoAll();
    return p;
}

// The PSD open beside the native open, alternating iterations (paired_timing.h), each document
// closed outside the time as its window would close it. The argument is the number of threads.
void BM_OpenPsdBesideNative(benchmark::State& state)
{
    const SFiles& f = Files();
    if (f.psd.empty()) {
        state.SkipWithError("files not made");
        return;
    }
    worker_pool::SetThreadCount(int32_t(state.range(0)));
    std::unique_ptr<TPaper> doc;
    bool opened = true;
    paired_timing::RunPaired(
        state, [&] { doc.reset(); }, [&] { opened = (doc = OpenPsd(f.psd)) != nullptr && opened; },
        [&] { opened = (doc = OpenNative(f.kvi)) != nullptr && opened; });
    doc.reset();
    if (!opened) state.SkipWithError("open failed");
    state.counters["file_MB"] = double(fs::file_size(f.psd)) / 1e6;
    state.counters["pixel_MB"] = f.pixelBytes / 1e6;
    worker_pool::SetThreadCount(0);
}
BENCHMARK_QUIET_AND_BUSY(BM_OpenPsdBesideNative)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove(Files().psd);
    fs::remove(Files().kvi);
    return 0;
}
