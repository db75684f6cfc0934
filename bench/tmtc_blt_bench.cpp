// Blits and reductions of the 32-bit image over a 4000 x 4000 picture, next to a plain copy of
// the same bytes. Rates are in megapixels per second of the source.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "image/blend_kernels.h"
#include "image/tmtc.h"

namespace {

// Each benchmark here fills a source of this side with seeded noise before its timed loop, repeats
// one operation on it, and reports through SetRate. The source holds 16 million pixels, 64 MB at
// four bytes each.
constexpr int32_t kSide = 4000;

void FillNoise(TMTC& img, uint32_t seed)
{
    // A fixed seed gives the same pixels on every run. All 32 bits are random, so alpha varies
    // from pixel to pixel too.
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) img.pixelAt(x, y)->all = rng();
}

void SetRate(benchmark::State& state, double pixels)
{
    // The counter multiplies by the iteration count itself, so pixels must be the count for one
    // iteration: 16 million at 8 ms an iteration gives 2000 MP/s.
    state.counters["MP/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Memcpy(benchmark::State& state)
{
    TMTC src(kSide, kSide), dst(kSide, kSide);
    FillNoise(src, 1);
    FillNoise(dst, 2);  // touch every page before timing
    for (auto _ : state) {
        std::memcpy(dst.Buffer(), src.Buffer(), src.getImageDataBytes());
        // Makes the compiler treat the written pixels as observed, since nothing reads dst
        // afterwards.
        benchmark::ClobberMemory();
    }
    SetRate(state, double(kSide) * kSide);
}

void BM_BltToEx(benchmark::State& state, fptrPixelPut4core put)
{
    TMTC src(kSide, kSide), dst(kSide, kSide);
    FillNoise(src, 1);
    FillNoise(dst, 2);
    const sPos at{0, 0};
    const sBox box{0, 0, kSide, kSide};
    for (auto _ : state) {
        // dst is not refilled between iterations, so a put that reads the destination blends over
        // the previous pass's result.
        src.bltToEx(dst, &at, &box, 200, put);
        benchmark::ClobberMemory();
    }
    SetRate(state, double(kSide) * kSide);
}

void BM_CopyArea(benchmark::State& state)
{
    TMTC src(kSide, kSide), dst(kSide, kSide);
    FillNoise(src, 1);
    FillNoise(dst, 2);
    for (auto _ : state) {
        dst.copyArea(0, 0, src);
        benchmark::ClobberMemory();
    }
    SetRate(state, double(kSide) * kSide);
}

void BM_FilterSmallenHQ(benchmark::State& state)
{
    TMTC src(kSide, kSide), dst(int32_t(state.range(0)), int32_t(state.range(0)));
    FillNoise(src, 1);
    for (auto _ : state) {
        src.FilterSmallenHQ(dst);
        benchmark::ClobberMemory();
    }
    // Counts source pixels whatever the size of dst, which keeps the rates of different reductions
    // comparable.
    SetRate(state, double(kSide) * kSide);
}

void BM_FilterSmallen(benchmark::State& state)
{
    TMTC src(kSide, kSide), dst(int32_t(state.range(0)), int32_t(state.range(0)));
    FillNoise(src, 1);
    for (auto _ : state) {
        src.FilterSmallen(dst);
        benchmark::ClobberMemory();
    }
    SetRate(state, double(kSide) * kSide);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyArea)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BltToEx, PutNormal, PutNormal)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BltToEx, PixelPutBySrcAlpha, PixelPutBySrcAlpha)->Unit(benchmark::kMillisecond);
// The middle argument only labels the row; the last is the function passed as put.
BENCHMARK_CAPTURE(BM_BltToEx, BltPixelStdRows, BltPixelStd)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BltToEx, BltPixelMulRows, BltPixelMul)->Unit(benchmark::kMillisecond);
// From 4000, a side of 1000 is an exact 4:1 reduction, while 256 gives the fractional ratio
// 15.625.
BENCHMARK(BM_FilterSmallenHQ)->Arg(1000)->Arg(256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterSmallen)->Arg(1000)->Unit(benchmark::kMillisecond);
