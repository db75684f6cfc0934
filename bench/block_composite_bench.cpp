// Compositing a tiled 4000 x 4000 layer onto a flat image, and the half-size reduction of a
// painted layer. Items are pixels, so the rate reads as pixels per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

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

// Anchors of the same run. The same row kernel over the painted layer's pixels held in a flat
// image: the speed the tiled walk aims at.
void BM_FlatRowsSameKernel(benchmark::State& state)
{
    static TMTC* src = [] {
        auto* img = new TMTC(kSide, kSide);
        Layer(kPainted).CopyToEx(*img, {0, 0}, {0, 0, kSide, kSide});
        return img;
    }();
    const SBlendKernels* k = GetBlendKernels(uint32_t(state.range(0)));
    TMTC& dst = Target();
    dst.PixelFill(0xFF808080);
    for (auto _ : state) {
        for (int32_t y = 0; y < kSide; ++y) k->bltRow(dst.pixelAt(0, y), src->pixelAt(0, y), kSide, 200);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_FlatRowsSameKernel)->ArgName("mode")->Arg(int(LM_STD))->Unit(benchmark::kMillisecond);

// A plain source-over loop as anyone would write it, one pixel at a time over flat buffers.
void BM_PlainSourceOver(benchmark::State& state)
{
    const size_t n = size_t(kSide) * kSide;
    std::vector<uint32_t> src(n), dst(n, 0xFF808080u);
    std::mt19937 rng(1);
    for (uint32_t& v : src) v = rng();
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i) {
            const uint32_t s = src[i], d = dst[i], a = ((s >> 24) * 200 + 127) / 255;
            uint32_t out = d & 0xFF000000u;
            for (int sh = 0; sh < 24; sh += 8) {
                const uint32_t sc = (s >> sh) & 0xFF, dc = (d >> sh) & 0xFF;
                out |= ((sc * a + dc * (255 - a) + 127) / 255) << sh;
            }
            dst[i] = out;
        }
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n));
}
BENCHMARK(BM_PlainSourceOver)->Unit(benchmark::kMillisecond);

// memcpy of the same bytes: the ceiling of any pass over the image.
void BM_MemcpyLayerBytes(benchmark::State& state)
{
    const size_t bytes = size_t(kSide) * kSide * 4;
    std::vector<uint8_t> a(bytes, 1), b(bytes, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
    state.SetBytesProcessed(state.iterations() * int64_t(bytes));
}
BENCHMARK(BM_MemcpyLayerBytes)->Unit(benchmark::kMillisecond);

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
