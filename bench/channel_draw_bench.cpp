// Coverage drawing into an 8-bit channel: brush-sized discs, a long lasso, and the ring dilation
// of a mask.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "image/channel.h"

namespace {

// Times one disc per iteration at the radius given by the benchmark argument. The channel is made
// once, outside the loop, so its allocation is not timed.
void BM_DiscAntiAliased(benchmark::State& state)
{
    const float r = float(state.range(0));
    TChannel ch(256, 256);
    float x = 128.3f;
    for (auto _ : state) {
        ch.exDrawCircle8(x, 127.6f, r, 255, 0.8f, true, true);
        // Shifts the centre by a fraction of a pixel so that successive discs meet the pixel grid
        // differently: 128.3 climbs to about 130.15, falls back to 126.1, then repeats a cycle of
        // twelve positions.
        x = x > 130 ? 126.1f : x + 0.37f;
        benchmark::DoNotOptimize(ch.Buffer());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DiscAntiAliased)->Arg(2)->Arg(8)->Arg(32)->Arg(100);

void BM_DiscSmooth(benchmark::State& state)
{
    const float r = float(state.range(0));
    TChannel ch(256, 256);
    for (auto _ : state) {
        ch.kv11_DrawCircle(128.3f, 127.6f, r, 255, 1.0f, true, true);
        benchmark::DoNotOptimize(ch.Buffer());
    }
}
BENCHMARK(BM_DiscSmooth)->Arg(8)->Arg(32)->Arg(100);

// A wobbly closed lasso of n points over most of a 2000 x 2000 mask.
std::vector<sPos> Lasso(int n)
{
    std::vector<sPos> pts;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n;
        // The radius swings between 680 and 920, so around centre 1000 every coordinate stays
        // within 80 to 1920, inside the mask.
        const double rad = 800 + 120 * std::sin(37 * t);
        pts.push_back({int32_t(1000 + rad * std::cos(t)), int32_t(1000 + rad * std::sin(t))});
    }
    return pts;
}

void BM_LassoPolygon(benchmark::State& state)
{
    const std::vector<sPos> pts = Lasso(int(state.range(0)));
    TChannel ch(2000, 2000);
    for (auto _ : state) {
        ch.DrawPolygon(pts.data(), int32_t(pts.size()));
        benchmark::DoNotOptimize(ch.Buffer());
    }
}
BENCHMARK(BM_LassoPolygon)->Arg(100)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_MakeInflateAA(benchmark::State& state)
{
    const std::vector<sPos> pts = Lasso(2000);
    TChannel shape(2000, 2000);
    shape.DrawPolygon(pts.data(), int32_t(pts.size()));
    TChannel ch(2000, 2000);
    for (auto _ : state) {
        // Restores the undilated mask before each pass, since the dilation changes ch in place and
        // would otherwise keep growing its own result. This copy is part of the measured time.
        shape.Blt(ch, 0, 0);
        ch.makeInflateAA(255);
        benchmark::DoNotOptimize(ch.Buffer());
    }
    state.SetBytesProcessed(state.iterations() * 2000 * 2000);
}
BENCHMARK(BM_MakeInflateAA)->Unit(benchmark::kMillisecond);

}  // namespace
