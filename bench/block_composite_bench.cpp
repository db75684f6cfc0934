// Compositing a tiled 4000 x 4000 layer onto a flat image, and the half-size reduction of a
// painted layer. Items are pixels, so the rate reads as pixels per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "image/block_vmtc.h"

namespace {

constexpr int32_t kSide = 4000;

enum LayerKind { kEmpty = 0, kSolid = 1, kPainted = 2 };

std::unique_ptr<CBlockVMTC> MakeLayer(int kind)
{
    auto img = std::make_unique<CBlockVMTC>(kSide, kSide);
    if (kind == kSolid) img->maskImage({0, 0, kSide, kSide}, 0xFFFFFFFF, 0xC0336699);
    if (kind == kPainted) {
        std::mt19937 rng(1);
        std::vector<uint32_t> row(kSide);
        for (int32_t y = 0; y < kSide; ++y) {
            for (uint32_t& v : row) v = rng();
            img->writeRow(0, y, row.data(), kSide);
        }
    }
    return img;
}

const CBlockVMTC& Layer(int kind)
{
    static std::unique_ptr<CBlockVMTC> layers[3];
    if (!layers[kind]) layers[kind] = MakeLayer(kind);
    return *layers[kind];
}

TMTC& Target()
{
    static TMTC dst(kSide, kSide);
    return dst;
}

// The compositing of the merged images: the mode's row kernel at the layer's opacity.
void BM_BltToExRows(benchmark::State& state)
{
    const CBlockVMTC& layer = Layer(int(state.range(0)));
    const SBlendKernels* k = GetBlendKernels(uint32_t(state.range(1)));
    TMTC& dst = Target();
    dst.PixelFill(0xFF808080);
    for (auto _ : state) {
        layer.bltToEx(dst, {0, 0}, {0, 0, kSide, kSide}, 200, k->bltRow);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

// The layer blit with the mode's alpha-weighted put, one call per pixel.
void BM_LayerBltTo(benchmark::State& state)
{
    const CBlockVMTC& layer = Layer(int(state.range(0)));
    const SLayerBlendAttr attr = MakeLayerBlendAttr(uint32_t(state.range(1)), 200);
    TMTC& dst = Target();
    dst.PixelFill(0xFF808080);
    for (auto _ : state) {
        layer.layerBltTo(dst, attr, {0, 0}, {0, 0, kSide, kSide});
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

// Level 0 to level 1 block by block, as the layer's mip levels are rebuilt.
void BM_ReduceBlocks(benchmark::State& state)
{
    const CBlockVMTC& layer = Layer(kPainted);
    CBlockVMTC half(kSide, kSide, kBlockVMTCUnit / 2);
    for (int32_t i = 0; i < half.blockCount(); ++i) half.commitBlock(i);
    for (auto _ : state) {
        for (int32_t i = 0; i < layer.blockCount(); ++i) {
            const SBlockPack s = layer.blockPack(i), d = half.blockPack(i);
            ReduceBlockAlpha2x2(&d, &s);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}

void Modes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"layer", "mode"});
    for (int kind : {kEmpty, kSolid, kPainted})
        for (int mode : {int(LM_STD), int(LM_MUL)}) b->Args({kind, mode});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_BltToExRows)->Apply(Modes);
BENCHMARK(BM_LayerBltTo)->Apply(Modes);
BENCHMARK(BM_ReduceBlocks)->Unit(benchmark::kMillisecond);

}  // namespace
