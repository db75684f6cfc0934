// Rebuilding a layer's reduced levels, the step that ends every stroke: the whole of a painted
// 2048 x 2048 layer, and the 256 x 256 box of a typical stroke. Also the compositing of the whole
// layer onto a merged image, where the block walk and solid blocks matter.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "document/layer_blend_table.h"
#include "document/layer_data.h"

namespace {

constexpr int32_t kSide = 2048;

CLayerDataPtr PaintedLayer(int32_t paintedSide)
{
    auto ld = std::make_unique<CLayerData>(0, false);
    ld->createLayer(kSide, kSide, LM_STD, ltRaster);
    std::mt19937 rng(1);
    std::vector<uint32_t> row(static_cast<size_t>(paintedSide));
    for (int32_t y = 0; y < paintedSide; ++y) {
        for (auto& p : row) p = rng() | 0x80000000u;
        ld->Image()->writeRow(0, y, row.data(), paintedSide);
    }
    return ld;
}

void BM_MipmapWholeLayer(benchmark::State& state)
{
    auto ld = PaintedLayer(kSide);
    for (auto _ : state) ld->updateMipmapCaches();
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_MipmapWholeLayer)->Unit(benchmark::kMillisecond);

void BM_MipmapStrokeBox(benchmark::State& state)
{
    auto ld = PaintedLayer(kSide);
    for (auto _ : state) ld->updateMipmapCaches(sBox{600, 600, 256, 256});
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_MipmapStrokeBox)->Unit(benchmark::kMicrosecond);

// A layer painted in its top-left quarter, the rest solid transparent, onto an opaque image.
void BM_LayerBltQuarterPainted(benchmark::State& state)
{
    auto ld = PaintedLayer(kSide / 2);
    TMTC dst(kSide, kSide);
    dst.PixelFill(0xFFFFFFFF);
    const sBox all{0, 0, kSide, kSide};
    for (auto _ : state) ld->bltToEx(dst, 0, {0, 0}, all, kVramMixVersionCurrent);
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_LayerBltQuarterPainted)->Unit(benchmark::kMillisecond);

}  // namespace
