// Dab throughput of the older fixed-point renderer beside libmypaint laying the same dabs in the
// same run (single-threaded): dabs/s and covered pixels/s by radius, hard or soft edge, into the
// 32-bit flow image or the 8-bit coverage plane; and one 3000-sample level-4 stroke across a
// 4000 x 4000 document.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

extern "C" {
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}

#include "bench/brush_bench_pipeline.h"
#include "brush/pen_render.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr.h"
#include "document/paper.h"
#include "image/channel.h"
#include "image/tmtc.h"

namespace {

// libmypaint processes tiles on OpenMP threads; the comparison is single-threaded.
const int kOneThread = setenv("OMP_NUM_THREADS", "1", 1);
// Side of both dab targets. The largest dab, radius 200 around at most 258.1, ends near 458, so no
// dab is clipped and the πr² area used for libmypaint holds.
constexpr int kSide = 512;

// Adds up the length of each row the renderer hands over, then lets the base class do the real
// blending. The total counts pixels in the rows, whatever their coverage value.
class CountingPipeline : public kestrova_bench::BenchPipeline {
public:
    void putRow1(uint8_t* p, int x, int y, const uint8_t* c, int n, uint32_t v) override {
        pixels += static_cast<uint64_t>(n);
        BenchPipeline::putRow1(p, x, y, c, n, v);
    }
    void putRow4(sBGRA* p, int x, int y, const uint8_t* c, int n, uint32_t v) override {
        pixels += static_cast<uint64_t>(n);
        BenchPipeline::putRow4(p, x, y, c, n, v);
    }
    uint64_t pixels = 0;
};

void BM_PenRenderDab(benchmark::State& state) {
    const float radius = static_cast<float>(state.range(0));
    const bool hard = state.range(1) != 0;
    const bool toAlpha = state.range(2) != 0;
    TStroke stroke(4);
    CPenRender render(&stroke);
    CountingPipeline pipe;
    render.setPixelPipeline(&pipe);
    // The edge choice changes two things together: the grade map here and the SetAntiOff flag
    // below.
    render.changeGradeParam(SGradeMapParam{hard ? GMAP_LINEAR : GMAP_ROUNDTOP, hard ? 1000 : 200, 0});
    SPenAttr attr;
    SetAntiOff(attr, hard);
    render.changePenAttr(attr);
    TMTC image;
    // Neither target is cleared between dabs, so after the first few the renderer works over
    // pixels already painted, as libmypaint does on its surface.
    image.Resize(kSide, kSide);
    TChannel channel(kSide, kSide);
    int i = 0;
    for (auto _ : state) {
        // The centre shifts by up to 2.08 pixels in x and 2.1 in y, so the sub-pixel position
        // varies. The pair of offsets repeats after 17 x 11 = 187 dabs.
        const SStrokeData dab{256.0f + static_cast<float>(i % 17) * 0.13f, 256.0f + static_cast<float>(i % 11) * 0.21f, 0.8f};
        ++i;
        if (toAlpha)
            render.render1(channel, dab, radius, 255);
        else
            render.render(image, dab, radius, 0xFF3366CCu);
    }
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Uses the pixels actually counted by the pipeline, whereas the libmypaint figure is derived
    // from the circle's area.
    state.counters["Mpix/s"] = benchmark::Counter(static_cast<double>(pipe.pixels) / 1e6, benchmark::Counter::kIsRate);
}
// radius, hard, 8-bit target
BENCHMARK(BM_PenRenderDab)->ArgsProduct({{2, 20, 200}, {0, 1}, {0, 1}});

void BM_MyPaintDab(benchmark::State& state) {
    (void)kOneThread;
    const float radius = static_cast<float>(state.range(0));
    const bool hard = state.range(1) != 0;
    MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
    // The surface struct begins with its MyPaintSurface base, which makes the cast valid. The
    // reference is given back through the same pointer at the end.
    MyPaintSurface* s = reinterpret_cast<MyPaintSurface*>(surface);
    int i = 0;
    for (auto _ : state) {
        // libmypaint queues dabs per tile and works them off in end_atomic. One begin and end pair
        // per dab makes each iteration pay for its pixels instead of only for queueing.
        mypaint_surface_begin_atomic(s);
        // After the colour come opacity 0.8, hardness, and then the neutral values: no erasing, a
        // round dab, angle 0, no alpha lock, no colorize.
        mypaint_surface_draw_dab(s, 256.0f + static_cast<float>(i % 17) * 0.13f,
                                 256.0f + static_cast<float>(i % 11) * 0.21f, radius, 0.8f, 0.4f, 0.2f, 0.8f,
                                 hard ? 1.0f : 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        mypaint_surface_end_atomic(s, nullptr);
        ++i;
    }
    // There is no row hook to count with here, so a dab is taken as πr², about 1257 pixels for
    // radius 20.
    const double area = 3.14159265358979 * radius * radius;
    state.counters["dabs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["Mpix/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * area / 1e6, benchmark::Counter::kIsRate);
    mypaint_surface_unref(s);
}
BENCHMARK(BM_MyPaintDab)->ArgsProduct({{2, 20, 200}, {0, 1}});

// The samples of the long stroke: a wave across the document.
SStrokeData StrokeSample(int i) {
    // t goes from 0 to 1 over samples 0 to 2999. x spans 100 to 3900, y 500 to 3500, and pressure
    // rises from 0.3 to 0.9 at the middle and falls again.
    const float t = static_cast<float>(i) / 2999.0f;
    return {100.0f + 3800.0f * t, 2000.0f + 1500.0f * std::sin(t * 6.2831853f), 0.3f + 0.6f * std::sin(t * 3.14159265f)};
}

// One iteration is a complete stroke, its end included. Every iteration repeats the same path on
// the same document, so later ones paint over earlier ones.
void BM_Level4Stroke(benchmark::State& state) {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TStroke stroke(4);
    paper->setActiveStroke(&stroke);
    paper->eventEditCreate("bench", paper->getActiveFlow(), 4000, 4000, 4000, 4000, 72, false, false);
    paper->startPaintModeKV5();
    paper->switchPaintLevel(PAINT_LEVEL_kV4);
    SPenParam pp;
    InitPenParam(pp, 12.0f);
    paper->getPenRender4().changePenParam(pp);
    TFlowImage& flow = paper->getActiveFlow();
    for (auto _ : state) {
        for (int i = 0; i < 3000; ++i) {
            const SStrokeData s = StrokeSample(i);
            if (i == 0)
                paper->eventStrokeBegin4(flow, stroke, s.x, s.y, s.p, false);
            else
                paper->eventStrokeAdd4(flow, stroke, s.x, s.y, s.p, false);
        }
        sBox box;
        paper->eventStrokeEnd4(flow, stroke, box, false);
    }
    state.counters["samples/s"] = benchmark::Counter(3000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Level4Stroke)->Unit(benchmark::kMillisecond);

// libmypaint laying dabs of radius 12 along the same samples, at the spacing the older manager uses
// (a quarter of the radius apart).
void BM_MyPaintStroke(benchmark::State& state) {
    MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(4000, 4000);
    MyPaintSurface* s = reinterpret_cast<MyPaintSurface*>(surface);
    std::vector<SStrokeData> dabs;
    for (int i = 1; i < 3000; ++i) {
        const SStrokeData a = StrokeSample(i - 1), b = StrokeSample(i);
        const float len = std::hypot(b.x - a.x, b.y - a.y);
        // Spacing is 12 / 4 = 3 pixels. At a crest of the wave two samples lie about 1.27 apart,
        // which truncates to 0, and the lower bound of 1 keeps such a segment from being dropped.
        const int n = std::max(1, static_cast<int>(len / 3.0f));
        for (int k = 0; k < n; ++k) {
            // t stays below 1, so a segment leaves out its end point; the next segment starts
            // there and the dab is not laid twice.
            const float t = static_cast<float>(k) / static_cast<float>(n);
            dabs.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.p + (b.p - a.p) * t});
        }
    }
    for (auto _ : state) {
        // The whole stroke is one atomic group, so each tile is processed once with all its queued
        // dabs. The dab list was built beforehand and is not timed.
        mypaint_surface_begin_atomic(s);
        for (const SStrokeData& d : dabs)
            mypaint_surface_draw_dab(s, d.x, d.y, 12.0f, 0.8f, 0.4f, 0.2f, d.p, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        mypaint_surface_end_atomic(s, nullptr);
    }
    state.counters["dabs"] = static_cast<double>(dabs.size());
    // Counted in input samples rather than dabs, so it can be set beside BM_Level4Stroke even if
    // the two lay different numbers of dabs.
    state.counters["samples/s"] = benchmark::Counter(3000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    mypaint_surface_unref(s);
}
BENCHMARK(BM_MyPaintStroke)->Unit(benchmark::kMillisecond);

}  // namespace
