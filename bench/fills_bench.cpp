// Gradients and area fills on 4000 x 4000 images: linear, rotational and elliptic gradients with
// 2, 16 and 256 stops; the flood fill of a uniform area and of a maze of one-pixel walls; the seed
// fill's worst case (a maze that keeps the most spans waiting within its budget). A memcpy of the
// same 64 MiB of pixels runs alongside as the floor any pass over the image stands on.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "brush/flood_fill.h"
#include "brush/gradation.h"
#include "brush/seed_fill.h"
#include "image/channel.h"
#include "image/tmtc.h"

namespace {

constexpr int32_t kEdge = 4000;
constexpr double kPixels = double(kEdge) * kEdge;

TMTC& Image()
{
    static TMTC* img = [] {
        auto* t = new TMTC();
        t->Resize(kEdge, kEdge);
        return t;
    }();
    return *img;
}

void Fill(TMTC& img, bool maze)
{
    for (int32_t y = 0; y < kEdge; ++y) {
        sBGRA* row = img.pixelAt(0, y);
        for (int32_t x = 0; x < kEdge; ++x) row[x].all = (!maze || x % 2 == 0 || y % 2 == 0) ? 0xFFFFFFFFu : 0xFF000000u;
    }
}

void Mpix(benchmark::State& state)
{
    state.counters["Mpix/s"] = benchmark::Counter(kPixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Gradient(benchmark::State& state)
{
    const int32_t type = int32_t(state.range(0)), stops = int32_t(state.range(1));
    CColorSlotGroup g(16);
    for (int32_t i = 0; i < stops; ++i) {
        sRGBA c;
        c.R = uint8_t(i * 37), c.G = uint8_t(255 - i * 11), c.B = uint8_t(i * 5), c.A = kGradTagOwn;
        g.setColor(i, c, 1 + i % 7, uint32_t(128 + i % 128));
    }
    g.refresh();
    CGradation grad(sPos{500 << 16, 700 << 16}, sPos{3100 << 16, 2300 << 16}, &g);
    grad.setGradType(type, gmNormal, grTimes, type == gtRot ? 3 : 1);
    TMTC& img = Image();
    for (auto _ : state) grad.drawGradation(img, {0, 0, kEdge, kEdge});
    Mpix(state);
}
BENCHMARK(BM_Gradient)
    ->ArgsProduct({{gtLinear, gtRot, gtGrade}, {2, 16, 256}})
    ->ArgNames({"type", "stops"})
    ->Unit(benchmark::kMillisecond);

void BM_FloodFill(benchmark::State& state)
{
    TMTC& img = Image();
    Fill(img, state.range(0) != 0);
    TChannel mask(kEdge, kEdge);
    for (auto _ : state) {
        CQLFloodFiller f(img, mask, {0, 0}, {0, 0, kEdge, kEdge}, 0);
        benchmark::DoNotOptimize(f.FloodFill({0, 0}));
    }
    Mpix(state);
}
BENCHMARK(BM_FloodFill)->Arg(0)->Arg(1)->ArgName("maze")->Unit(benchmark::kMillisecond);

// The grid leaves a span waiting for every other column of a row: 2000 here, within the budget of
// 8192 that the fills run with.
void BM_SeedFillWorst(benchmark::State& state)
{
    TMTC& img = Image();
    Fill(img, true);
    TChannel mask(kEdge, kEdge);
    for (auto _ : state) {
        mask.PixelFill(0);
        CSeedFillTCWithAlpha f(8192, img, mask, {0, 0, kEdge, kEdge});
        benchmark::DoNotOptimize(f.start({0, 0}, 2));
        if (f.overflow()) state.SkipWithError("the budget ran out");
    }
    Mpix(state);
}
BENCHMARK(BM_SeedFillWorst)->Unit(benchmark::kMillisecond);

void BM_Memcpy(benchmark::State& state)
{
    const size_t n = static_cast<size_t>(kPixels);
    std::vector<uint32_t> a(n, 0x12345678u), b(n);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    Mpix(state);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace
