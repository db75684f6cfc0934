// Saving and opening a 4000 x 4000 document of 8 layers as a native file, at several deflate
// levels. Bytes are the layers' committed pixel memory, so the rate reads as pixel MB/s; the
// counters give the file size and the seconds per save or open. The open is the program's own:
// a new document, the file read into it, its merged image composed, as a person waits for it.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>

#include "../tests/document/kvi_test_doc.h"
#include "document/chunk_blocks.h"
#include "document/chunk_io.h"
#include "document/kvi_file.h"
#include "document/kvi_paper.h"
#include "document/paper.h"
#include "events/event_mngr.h"
#include "platform/sablewick_compress.h"

namespace {

constexpr int32_t kSide = 4000;

// Painted-looking content: smooth colour ramps with grain, a wide stroke band, a sparse scatter,
// and empty layers, as a real illustration has.
std::unique_ptr<CKviTestDocument> MakeDocument()
{
    auto d = std::make_unique<CKviTestDocument>(kSide, kSide);
    std::mt19937 rng(3);
    std::vector<uint32_t> row(kSide);
    for (int32_t i = 0; i < 8; ++i) {
        d->layers->insertLayer(i, kSide, kSide, LM_STD, ltRaster, false, 255, true);
        CBlockVMTC& img = *d->layers->getLayer(i)->Image();
        const int kind = i % 4;
        if (kind == 3) continue;  // empty
        for (int32_t y = 0; y < kSide; ++y) {
            if (kind == 1 && (y < 1500 || y >= 2500)) continue;
            if (kind == 2 && y % 16 != 0) continue;
            for (int32_t x = 0; x < kSide; ++x) {
                const uint32_t g = rng() & 3;
                const uint32_t r = uint32_t((x * 255) / kSide) + g, gg = uint32_t((y * 255) / kSide), b = uint32_t(((x + y) * 127) / kSide) + g;
                row[size_t(x)] = 0xFF000000u | (std::min(r, 255u) << 16) | (gg << 8) | std::min(b, 255u);
            }
            if (kind == 2) {
                for (int32_t x = 0; x < kSide; x += 97) img.setPixel(x, y, row[size_t(x)]);
            } else {
                img.writeRow(0, y, row.data(), kSide);
            }
        }
    }
    return d;
}

CKviTestDocument& Document()
{
    static std::unique_ptr<CKviTestDocument> d = MakeDocument();
    return *d;
}

double PixelBytes(const CKviTestDocument& d)
{
    double n = 0;
    for (int32_t i = 0; i < d.layers->getLayerCount(); ++i)
        n += double(d.layers->getLayer(i)->Image()->getCommitBlockCount()) * 4096.0;
    return n;
}

const std::string& FilePath()
{
    static const std::string p = (std::filesystem::temp_directory_path() / "kvi_file_bench.kvi").string();
    return p;
}

void BM_SaveDocument(benchmark::State& state)
{
    CKviTestDocument& d = Document();
    SetKviCompressLevel(sablewick::CompressLevel(state.range(0)));
    for (auto _ : state) {
        if (SaveDocumentFileCode(FilePath(), d, kKviLayers | kKviMasks | kKviThumbnail) != 0) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(int64_t(PixelBytes(d)) * state.iterations());
    state.counters["file_MB"] = double(std::filesystem::file_size(FilePath())) / 1e6;
    state.counters["s_per_save"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    SetKviCompressLevel(sablewick::CompressLevel::Default);
}
BENCHMARK(BM_SaveDocument)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the main window does to open a native file into a new document window, less the
// window: a new document, the file read into it (layers, masks, events, the merged image), the
// history of the load dropped.
std::unique_ptr<TPaper> OpenAsTheProgramDoes(const std::string& path)
{
    auto p = TPaper::Create(nullptr);
    if (!p) return nullptr;
    if (CEventMngr* m = p->__getEventMngr()) m->stopRecording();
    p->startPaintModeKV5();
    if (LoadPaperFile(path, *p) != 0) return nullptr;
    p->disposeUndoAll();
    return p;
}

void BM_OpenDocument(benchmark::State& state)
{
    CKviTestDocument& d = Document();
    SetKviCompressLevel(sablewick::CompressLevel(state.range(0)));
    SaveDocumentFileCode(FilePath(), d, kKviLayers | kKviMasks | kKviThumbnail);
    SetKviCompressLevel(sablewick::CompressLevel::Default);
    std::unique_ptr<TPaper> open;
    for (auto _ : state) {
        // The document opened before is closed first, outside the time: its memory goes back as
        // a closed window's does, and the next open finds it as the program would.
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
        open = OpenAsTheProgramDoes(FilePath());
        if (!open) state.SkipWithError("open failed");
    }
    state.SetBytesProcessed(int64_t(PixelBytes(d)) * state.iterations());
    state.counters["file_MB"] = double(std::filesystem::file_size(FilePath())) / 1e6;
    state.counters["s_per_open"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Warm: the first open of a process also pays for its memory's first touch, once.
BENCHMARK(BM_OpenDocument)
    ->Arg(1)
    ->Arg(6)
    ->Arg(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinWarmUpTime(2)
    ->MinTime(3);

// The file's own part of the open: the chunks read into bare layer and mask managers (layers
// made, blocks inflated, reduced levels and previews rebuilt), without the document around them
// (its working buffers, the flow image of the active layer, the merged image).
void BM_ReadFileIntoLayers(benchmark::State& state)
{
    CKviTestDocument& d = Document();
    SetKviCompressLevel(sablewick::CompressLevel(state.range(0)));
    SaveDocumentFileCode(FilePath(), d, kKviLayers | kKviMasks | kKviThumbnail);
    SetKviCompressLevel(sablewick::CompressLevel::Default);
    std::unique_ptr<CKviTestDocument> open;
    for (auto _ : state) {
        state.PauseTiming();
        open = std::make_unique<CKviTestDocument>(1, 1);
        open->makeMerged = false;
        state.ResumeTiming();
        if (LoadDocumentFile(FilePath(), *open) != 0) state.SkipWithError("open failed");
    }
    state.SetBytesProcessed(int64_t(PixelBytes(d)) * state.iterations());
}
BENCHMARK(BM_ReadFileIntoLayers)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1)->MinTime(3);

// The block runs of every layer alone, read from memory: the part of the open that the file's
// compression costs, without the reduced levels and previews rebuilt after it.
void BM_ReadLayerBlocks(benchmark::State& state)
{
    CKviTestDocument& d = Document();
    SetKviCompressLevel(sablewick::CompressLevel(state.range(0)));
    std::vector<std::unique_ptr<TMemoryStream>> files;
    for (int32_t i = 0; i < d.layers->getLayerCount(); ++i) {
        files.push_back(std::make_unique<TMemoryStream>());
        if (WriteBlockRuns(*files.back(), *d.layers->getLayer(i)->Image(), kLayerBlockFormat) != 0)
            state.SkipWithError("write failed");
    }
    SetKviCompressLevel(sablewick::CompressLevel::Default);
    for (auto _ : state) {
        for (auto& f : files) {
            f->SetPosition(0);
            CBlockVMTC img(kSide, kSide);
            if (ReadBlockRuns(*f, img, kLayerBlockFormat) != 0) state.SkipWithError("read failed");
        }
    }
    state.SetBytesProcessed(int64_t(PixelBytes(d)) * state.iterations());
}
BENCHMARK(BM_ReadLayerBlocks)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor of the open: the same pixel bytes (every committed block of every layer, in block
// order) deflated in one piece at the same level, and inflated in one call of zlib's own.
void BM_InflateSameBytesOneShot(benchmark::State& state)
{
    CKviTestDocument& d = Document();
    std::vector<uint8_t> raw;
    for (int32_t i = 0; i < d.layers->getLayerCount(); ++i) {
        const CBlockVMTC& img = *d.layers->getLayer(i)->Image();
        for (int32_t b = 0; b < img.blockCount(); ++b)
            if (img.isCommitted(b)) raw.insert(raw.end(), img.blockMemory(b), img.blockMemory(b) + img.BlockBytes());
    }
    std::vector<uint8_t> packed(sablewick::CompressBound(raw.size()));
    size_t packedLen = 0;
    if (sablewick::Compress(raw.data(), raw.size(), packed.data(), packed.size(), &packedLen,
                            sablewick::CompressLevel(state.range(0))) != sablewick::CompressResult::Ok)
        state.SkipWithError("deflate failed");
    // Arg 1 of the pair: 0 inflates into one buffer reused warm, 1 into a new buffer each time,
    // as an open must (its memory is new to the process).
    const bool fresh = state.range(1) != 0;
    std::unique_ptr<uint8_t[]> warm(new uint8_t[raw.size()]);
    std::fill(warm.get(), warm.get() + raw.size(), uint8_t(0));
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> out(fresh ? new uint8_t[raw.size()] : nullptr);
        uint8_t* o = fresh ? out.get() : warm.get();
        uLongf outLen = uLongf(raw.size());
        if (uncompress(o, &outLen, packed.data(), uLong(packedLen)) != Z_OK || outLen != raw.size())
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(o);
    }
    state.SetBytesProcessed(int64_t(raw.size()) * state.iterations());
    state.counters["packed_MB"] = double(packedLen) / 1e6;
}
BENCHMARK(BM_InflateSameBytesOneShot)
    ->ArgNames({"level", "fresh"})
    ->ArgsProduct({{1, 6, 9}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
