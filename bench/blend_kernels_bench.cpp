// Row kernels of every blend mode over one 4096-pixel row, in megapixels per second, next to a
// memcpy of the same bytes as the ceiling.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "image/blend_kernels.h"

namespace {

constexpr int32_t kRow = 4096;

const char* const kModeNames[LM_MAX_NUM] = {
    "Mul",       "Add",        "Sub",    "Std",       "Screen",     "Overlay",     "HardLight",   "SoftLight",
    "Difference", "Exclusion", "Darken", "Lighten",   "Burn",       "Dodge",       "Hue",         "Saturation",
    "Color",     "Luminosity", "SubNeg", "LinearLight", "VividLight", "PinLight", "PassThrough",
};

// A row of a painted layer: long runs of opaque and of transparent pixels with partly
// transparent stretches between them (soft brush edges, half-opaque strokes).
uint32_t RunAlpha(std::mt19937& rng, int kind)
{
    switch (kind) {
    case 0:
        return 255;
    case 1:
        return 0;
    default:
        return rng() % 256;
    }
}

std::vector<sBGRA> LayerRow(std::mt19937& rng, bool opaque)
{
    std::vector<sBGRA> row(kRow);
    int32_t i = 0;
    while (i < kRow) {
        int32_t run = 16 + int32_t(rng() % 49);
        int kind = opaque ? 0 : int(rng() % 5) % 3;  // opaque and transparent twice as often
        for (int32_t j = 0; j < run && i < kRow; ++j, ++i)
            row[size_t(i)].all = (rng() & 0x00FFFFFF) | RunAlpha(rng, kind) << 24;
    }
    return row;
}

struct SRows {
    std::vector<sBGRA> src, fresh;
    explicit SRows(bool opaqueDst)
    {
        std::mt19937 rng(7);
        src = LayerRow(rng, false);
        fresh = LayerRow(rng, opaqueDst);
    }
};

// Composing changes the destination (its alpha grows), so each pass works on a fresh copy; the
// copies are made ahead, a batch at a time, outside the timed part.
constexpr int kBatch = 16;

void RunRow(benchmark::State& state, fptrBlendRow row, bool opaqueDst)
{
    SRows rows(opaqueDst);
    std::vector<std::vector<sBGRA>> batch(kBatch, rows.fresh);
    int used = 0;
    for (auto _ : state) {
        if (used == kBatch) {
            state.PauseTiming();
            for (auto& b : batch)
                b = rows.fresh;
            used = 0;
            state.ResumeTiming();
        }
        sBGRA* dst = batch[size_t(used++)].data();
        row(dst, rows.src.data(), kRow, 230);
        benchmark::DoNotOptimize(dst);
        benchmark::ClobberMemory();
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(double(state.iterations()) * kRow / 1e6, benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state)
{
    SRows rows(true);
    for (auto _ : state) {
        std::memcpy(rows.fresh.data(), rows.src.data(), kRow * sizeof(sBGRA));
        benchmark::DoNotOptimize(rows.fresh.data());
        benchmark::ClobberMemory();
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(double(state.iterations()) * kRow / 1e6, benchmark::Counter::kIsRate);
}

int RegisterAll()
{
    benchmark::RegisterBenchmark("memcpy", BM_Memcpy);
    for (uint32_t mode = 0; mode < LM_MAX_NUM; ++mode) {
        const SBlendKernels* bk = GetBlendKernels(mode);
        std::string name = kModeNames[mode];
        benchmark::RegisterBenchmark(("blt/" + name).c_str(), RunRow, bk->bltRow, true);
        benchmark::RegisterBenchmark(("blt_ref/" + name).c_str(), RunRow, bk->bltRowRef, true);
        benchmark::RegisterBenchmark(("mix/" + name).c_str(), RunRow, bk->mixRow, false);
        benchmark::RegisterBenchmark(("mix_ref/" + name).c_str(), RunRow, bk->mixRowRef, false);
    }
    return 0;
}

const int kRegistered = RegisterAll();

}  // namespace
