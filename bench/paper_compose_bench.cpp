// Full recomposition of the five merged levels of a document, composed at once as a reader would
// have them, in megapixels of merged image per second, next to a memcpy of the same bytes in the
// same run. The document is 4000 x 3000 with eight layers: full fills, sparse strokes, one
// multiply layer set and one clipping group.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;

// Short thick strokes with soft edges, the way a painted layer looks.
void Strokes(CLayerData& ld, std::mt19937& rng, int count)
{
    std::vector<uint32_t> row;
    for (int s = 0; s < count; ++s) {
        const int32_t len = 50 + int32_t(rng() % 400), thick = 4 + int32_t(rng() % 24);
        const int32_t x0 = int32_t(rng() % uint32_t(kW - len)), y0 = int32_t(rng() % uint32_t(kH - thick));
        const uint32_t col = rng() & 0xFFFFFF;
        row.resize(size_t(len));
        for (int32_t y = 0; y < thick; ++y) {
            const int32_t edge = std::min(y, thick - 1 - y);
            const uint32_t a = edge >= 3 ? 255u : uint32_t(60 + 60 * edge);
            for (int32_t x = 0; x < len; ++x) row[size_t(x)] = col | a << 24;
            ld.Image()->writeRow(x0, y0 + y, row.data(), len);
        }
    }
    ld.updateMipmapCaches();
}

void Fill(CLayerData& ld, uint32_t col)
{
    ld.Image()->fillImageAll(col & 0xFFFFFF);
    ld.Image()->setAlphaAll(col >> 24);
    // A fill painted by hand is not one colour: give every block memory.
    for (int32_t y = 0; y < kH; y += 32) ld.Image()->setPixel(1, y, col ^ 0x010101);
    ld.updateMipmapCaches();
}

struct SDocument {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    uint64_t levelPixels = 0;

    SDocument()
    {
        paper->setPaperSize(kW, kH);
        CLayerMngr& L = *paper->__getLayerMngr();
        std::mt19937 rng(11);
        auto add = [&](TLayerMode m, uint8_t t) {
            const int32_t i = L.insertLayer(L.getLayerCount(), kW, kH, m, false, t, true);
            return L.getLayer(i);
        };
        Fill(*add(LM_STD, 255), 0xFFE8E0D0);
        Strokes(*add(LM_STD, 255), rng, 300);
        Fill(*add(LM_MUL, 180), 0x80C0A080);
        Strokes(*add(LM_STD, 230), rng, 200);  // clipping base
        CLayerData* clip = add(LM_SCR, 255);
        Fill(*clip, 0xFF204080);
        clip->ChangeUnderLyrClip(true);
        L.InsertLayerSet(L.getLayerCount(), LM_MUL, "set", true);
        const int32_t inner = L.getLayerCount() - 1;
        L.insertLayer(inner, kW, kH, LM_STD, false, 255, true);
        Strokes(*L.getLayer(inner), rng, 300);
        L.insertLayer(inner + 1, kW, kH, LM_OVLY, false, 128, true);
        Fill(*L.getLayer(inner + 1), 0xFF808040);
        Strokes(*add(LM_ADD, 200), rng, 150);
        for (int32_t k = 0; k < kMergedLevels; ++k) {
            const TTC* m = paper->getMergedImage(k);
            levelPixels += uint64_t(m->Width()) * uint64_t(m->Height());
        }
    }
};

SDocument& Doc()
{
    static SDocument d;
    return d;
}

void BM_ComposeAllLevels(benchmark::State& st)
{
    SDocument& d = Doc();
    auto all = [&] {
        for (int32_t k = 0; k < kMergedLevels; ++k) d.paper->UpdateMergedImage(k, nullptr);
    };
    // One pass before timing: the first touches the merged images' and scratch images' memory.
    all();
    for (auto _ : st) {
        all();
        benchmark::DoNotOptimize(d.paper->GetVRAM()->Buffer());
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(d.levelPixels));
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(d.levelPixels) * 4);
    st.counters["Mpix/s"] = benchmark::Counter(double(d.levelPixels) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ComposeAllLevels)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_ComposeBox256(benchmark::State& st)
{
    SDocument& d = Doc();
    const sBox box{1800, 1300, 256, 256};
    uint64_t px = 0;
    std::vector<sBox> boxes;
    sRect r = BoxToRect(box);
    for (int32_t k = 0; k < kMergedLevels; ++k) {
        px += uint64_t(r.x1 - r.x0) * uint64_t(r.y1 - r.y0);
        boxes.push_back(RectToBox(r));
        r = {std::max(r.x0 - 1, 0) >> 1, std::max(r.y0 - 1, 0) >> 1, (r.x1 + 1) >> 1, (r.y1 + 1) >> 1};
    }
    auto compose = [&] {
        for (int32_t k = 0; k < kMergedLevels; ++k) d.paper->UpdateMergedImage(k, &boxes[size_t(k)]);
    };
    compose();
    for (auto _ : st) {
        compose();
        benchmark::DoNotOptimize(d.paper->GetVRAM()->Buffer());
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(px) * 4);
    st.counters["Mpix/s"] = benchmark::Counter(double(px) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ComposeBox256)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same bytes copied once: the ceiling a composition is measured against.
void BM_MemcpySameBytes(benchmark::State& st)
{
    const size_t bytes = size_t(Doc().levelPixels) * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    for (auto _ : st) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(bytes));
    st.counters["Mpix/s"] = benchmark::Counter(double(bytes / 4) * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
