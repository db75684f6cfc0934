// Area-averaging resampler and 2 x 2 reductions on a 4000 x 4000 image, in source megapixels per
// second, next to memcpy of the same bytes as the ceiling.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "image/scale_helpers.h"
#include "image/scale_image.h"
#include "image/tmtc.h"

namespace {

// Measures several ways of shrinking one shared noise image, with a plain copy of it as the upper
// bound. Source() fills the image on first use, and the benchmarks only read it. Each loop handles
// the whole source once an iteration, which is what lets SetRate use one fixed pixel count for all
// of them.
constexpr int kSide = 4000;

const TMTC& Source()
{
    static const std::unique_ptr<TMTC> img = [] {
        auto p = std::make_unique<TMTC>(kSide, kSide);
        std::mt19937 rng(1);
        uint32_t* px = reinterpret_cast<uint32_t*>(p->Buffer());
        // Random 32-bit values vary alpha as well as colour, so the alpha-weighted forms get mixed
        // weights.
        for (size_t i = 0; i < size_t(kSide) * kSide; ++i)
            px[i] = rng();
        return p;
    }();
    return *img;
}

void SetRate(benchmark::State& state)
{
    // kIsRate divides by the elapsed time: 10 iterations of 16 megapixels in one second read as
    // 160.
    state.counters["src_MPix/s"] =
        benchmark::Counter(double(kSide) * kSide * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// range(0): destination side; range(1): 1 for the alpha-weighted form.
void BM_ScaleFast(benchmark::State& state)
{
    const TMTC& src = Source();
    TMTC dst(int32_t(state.range(0)), int32_t(state.range(0)));
    const sBox sb{0, 0, kSide, kSide}, db{0, 0, dst.Width(), dst.Height()};
    for (auto _ : state) {
        // The scaler is built anew each time, so its setup is part of the measured cost.
        CScaleImageTMTC s(&src, &dst);
        benchmark::DoNotOptimize(state.range(1) ? s.scale2(&sb, &db) : s.scale(&sb, &db));
    }
    SetRate(state);
}
// 2000 is an exact halving; 1333 gives a ratio just over 3, so source pixels straddle destination
// edges.
BENCHMARK(BM_ScaleFast)->Args({2000, 0})->Args({1333, 0})->Args({2000, 1})->Args({1333, 1})->Unit(benchmark::kMillisecond);

void BM_ScaleBySlots(benchmark::State& state)
{
    const TMTC& src = Source();
    TMTC dst(int32_t(state.range(0)), int32_t(state.range(0)));
    const sBox sb{0, 0, kSide, kSide}, db{0, 0, dst.Width(), dst.Height()};
    for (auto _ : state) {
        CScaleImageTMTC s(&src, &dst);
        benchmark::DoNotOptimize(s.scaleBySlots(&sb, &db, state.range(1) != 0));
    }
    SetRate(state);
}
BENCHMARK(BM_ScaleBySlots)->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMillisecond);

void BM_Average2x2AlphaRows(benchmark::State& state)
{
    const TMTC& src = Source();
    // One output row is overwritten by every row pair, which keeps the cost of writing a full
    // image out of the figure.
    std::vector<sBGRA> dst(kSide / 2);
    const auto* px = reinterpret_cast<const sBGRA*>(src.Buffer());
    for (auto _ : state) {
        for (int y = 0; y < kSide; y += 2) {
            const sBGRA* top = px + size_t(y) * kSide;
            if (state.range(0))
                Average2x2AlphaRow(dst.data(), top, top + kSide, kSide / 2);
            else
                scale_helpers_detail::Average2x2AlphaRowReference(dst.data(), top, top + kSide, kSide / 2);
        }
        benchmark::DoNotOptimize(dst.data());
        // Makes the compiler treat the written rows as observed, so it cannot drop the work.
        benchmark::ClobberMemory();
    }
    SetRate(state);
}
BENCHMARK(BM_Average2x2AlphaRows)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state)
{
    const TMTC& src = Source();
    const size_t bytes = size_t(kSide) * kSide * 4;
    // The vector is zero-filled here, so its memory is already touched before timing starts.
    std::vector<uint8_t> dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.Buffer(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    SetRate(state);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace
