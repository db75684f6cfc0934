// PSD export and import of a 4000 x 4000 document of 8 layers, beside the native file's save
// and open of the same document. Bytes are the layers' pixel bytes (4 a pixel), so every rate
// reads as pixel MB/s; the counters give the file size.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>

#include "document/kvi_file.h"
#include "document/kvi_paper.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/psd_file.h"
#include "image/block_vmtc.h"

namespace {

// Times writing and reading one large layered document in two formats. The document is painted
// once, on the first call of Document(), and shared by the benchmarks that write it. The import
// and open runs first write their own file outside the timed loop, then read it repeatedly into a
// single second document. Each run ends in Finish, which needs the file still on disk to report
// its size.
constexpr int32_t kSide = 4000;
constexpr int32_t kLayers = 8;

// Painted-looking content: colour ramps with grain, a wide band, a sparse scatter and empty
// layers, as a real illustration has (the native file benchmark paints the same).
std::unique_ptr<TPaper> MakeDocument()
{
    auto p = TPaper::Create(nullptr);
    if (!p) return nullptr;
    p->startPaintModeKV5();
    if (!p->eventEditCreate("bench", p->FlowImage(), kSide, kSide, 72, false, false)) return nullptr;
    CLayerMngr& lm = *p->__getLayerMngr();
    // The fixed seed gives the same grain in every run, so file sizes and times stay comparable.
    std::mt19937 rng(3);
    std::vector<uint32_t> row(kSide);
    for (int32_t i = 0; i < kLayers; ++i) {
        // Layer 0 already exists once eventEditCreate has succeeded, so only layers 1 to 7 are
        // inserted.
        if (i > 0) lm.insertLayer(i, kSide, kSide, LM_STD, ltRaster, false, 255, true);
        CBlockVMTC& img = *lm.getLayer(i)->Image();
        // Layers 0 and 4 are painted in full, 1 and 5 only in rows 1500 to 2499, 2 and 6 as
        // scattered pixels, and 3 and 7 stay empty.
        const int kind = i % 4;
        if (kind == 3) continue;
        for (int32_t y = 0; y < kSide; ++y) {
            if (kind == 1 && (y < 1500 || y >= 2500)) continue;
            if (kind == 2 && y % 16 != 0) continue;
            for (int32_t x = 0; x < kSide; ++x) {
                const uint32_t g = rng() & 3;
                const uint32_t r = uint32_t((x * 255) / kSide) + g, gg = uint32_t((y * 255) / kSide),
                               b = uint32_t(((x + y) * 127) / kSide) + g;
                // Red can reach 254 + 3 = 257 and blue 253 + 3 = 256, so both are clamped;
                // unclamped, the extra bit would spill into the next channel. Green carries no
                // grain and stops at 254.
                row[size_t(x)] = 0xFF000000u | (std::min(r, 255u) << 16) | (gg << 8) | std::min(b, 255u);
            }
            if (kind == 2) {
                for (int32_t x = 0; x < kSide; x += 97) img.setPixel(x, y, row[size_t(x)]);
            } else {
                img.writeRow(0, y, row.data(), kSide);
            }
        }
    }
    p->makeMergedImage();
    return p;
}

TPaper& Document()
{
    static std::unique_ptr<TPaper> p = MakeDocument();
    return *p;
}

std::string TempFile(const char* ext)
{
    return (std::filesystem::temp_directory_path() / (std::string("kestrova_psd_bench") + ext)).string();
}

// 4000 x 4000 x 4 x 8 = 512,000,000 bytes an iteration. Empty and sparse layers count in full, so
// the rate is nominal and does not follow the bytes stored.
constexpr int64_t kPixelBytes = int64_t(kSide) * kSide * 4 * kLayers;

void Finish(benchmark::State& state, const std::string& path)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * kPixelBytes);
    state.counters["file_MB"] = double(std::filesystem::file_size(path)) / 1e6;
}

void BM_PsdExport(benchmark::State& state)
{
    TPaper& p = Document();
    const std::string path = TempFile(".psd");
    for (auto _ : state)
        if (SavePsdFile(path, p, true, 1) != 0) state.SkipWithError("export failed");
    Finish(state, path);
}

void BM_PsdImport(benchmark::State& state)
{
    const std::string path = TempFile(".psd");
    if (SavePsdFile(path, Document(), true, 1) != 0) state.SkipWithError("export failed");
    // One document takes every load, so from the second iteration on it already holds the picture
    // from the load before.
    auto p = TPaper::Create(nullptr);
    p->startPaintModeKV5();
    for (auto _ : state)
        if (LoadPsdFile(path, *p) != 0) state.SkipWithError("import failed");
    Finish(state, path);
}

void BM_NativeSave(benchmark::State& state)
{
    TPaper& p = Document();
    const std::string path = TempFile(".kvi");
    for (auto _ : state)
        if (SavePaperFile(path, p, kKviLayers | kKviThumbnail) != 0) state.SkipWithError("save failed");
    Finish(state, path);
}

void BM_NativeOpen(benchmark::State& state)
{
    const std::string path = TempFile(".kvi");
    if (SavePaperFile(path, Document(), kKviLayers | kKviThumbnail) != 0) state.SkipWithError("save failed");
    auto p = TPaper::Create(nullptr);
    p->startPaintModeKV5();
    for (auto _ : state)
        if (LoadPaperFile(path, *p) != 0) state.SkipWithError("open failed");
    Finish(state, path);
}

BENCHMARK(BM_PsdExport)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_NativeSave)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PsdImport)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_NativeOpen)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
