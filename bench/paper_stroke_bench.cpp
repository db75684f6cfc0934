// Painting into a 4000 x 4000 document through the document's stroke entry points: strokes of 1000
// samples at several dab radii, each add step followed by composing the merged levels of its box
// as the merge thread would; and the latency of the stroke end (undo copy, write-back, mip levels).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr5.h"
#include "document/flow_image.h"
#include "document/paper.h"

namespace {

constexpr int32_t kSize = 4000;
constexpr int kSamples = 1000;

// A document set up for one dab radius, ready for strokes on layer 0. The one member stroke is
// registered as the paper's active stroke and must also be the one passed to every begin, add and
// end call.
struct BenchDoc {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TStroke stroke{0};

    explicit BenchDoc(float radius)
    {
        paper->startPaintModeKV5();
        paper->switchPaintLevel(PAINT_LEVEL_kV5);
        paper->setActiveStroke(&stroke);
        paper->eventEditCreate("bench", paper->FlowImage(), kSize, kSize, 350, false, false);
        SPenParam pp;
        InitPenParam(pp, radius);
        paper->getPenRender5().changePenParam(pp);
        SStrokeParam sp;
        InitStrokeParam(sp);
        // Set after InitStrokeParam has filled sp, so the defaults cannot overwrite it.
        sp.enbPrsRadius = true;
        paper->getStrokeMngr5().setParam(sp);
        paper->getPenRender5().setFGCol(0x00305080u);
        stroke.SetDrawColor(0x00305080u);
        stroke.SetDrawLayer(0);
    }

    // Sample i of stroke n: a diagonal sweep across the document with a gentle wave.
    static void sample(int n, int i, float& x, float& y, float& p)
    {
        const float t = float(i) / float(kSamples - 1);
        // x runs from 100 to 3900, about 3.8 pixels per sample. Stroke 0 waves between y = 150 and
        // 450, stroke 11 between 3450 and 3750, and stroke 12 is back on row 0, so sample centres
        // stay inside the 4000-pixel document for any n.
        x = 100.0f + 3800.0f * t;
        y = 300.0f + float(n % 12) * 300.0f + 150.0f * std::sin(12.0f * t);
        p = 0.3f + 0.7f * std::fabs(std::sin(5.0f * t));
    }
};

void BM_StrokeAddSteps(benchmark::State& state)
{
    const float radius = float(state.range(0));
    BenchDoc doc(radius);
    TFlowImage& flow = doc.paper->FlowImage();
    double slowest = 0.0;
    int64_t steps = 0;
    int n = 0;
    for (auto _ : state) {
        float x, y, p;
        BenchDoc::sample(n, 0, x, y, p);
        doc.paper->eventStrokeBegin5(flow, doc.stroke, x, y, p, true);
        // Sample 0 went to the begin call, so a stroke has 999 add steps. The begin is inside the
        // benchmark's time but not in the step count.
        for (int i = 1; i < kSamples; ++i) {
            BenchDoc::sample(n, i, x, y, p);
            const auto t0 = std::chrono::steady_clock::now();
            doc.paper->eventStrokeAdd5(flow, doc.stroke, x, y, p, true);
            sBox box;
            doc.paper->getLastUpdateBox(doc.stroke, box);
            // A step that changed nothing gives an empty box and composes nothing. Otherwise
            // merged level 0 alone is brought up to date, within the box.
            if (box.w > 0 && box.h > 0) doc.paper->UpdateMergedImage(0, &box);
            const double dt = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            slowest = std::max(slowest, dt);
            ++steps;
        }
        // The stroke has to be ended before the next begin, but that cost belongs to BM_StrokeEnd,
        // so the clock stands still here.
        state.PauseTiming();
        sBox end;
        doc.paper->eventStrokeEnd5(flow, doc.stroke, end, true);
        ++n;
        state.ResumeTiming();
    }
    state.counters["add_steps_per_s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
    // The worst single add plus compose over all iterations, in milliseconds; an average would
    // hide such a stall.
    state.counters["slowest_step_ms"] = slowest * 1000.0;
}
BENCHMARK(BM_StrokeAddSteps)->Arg(4)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StrokeEnd(benchmark::State& state)
{
    const float radius = float(state.range(0));
    BenchDoc doc(radius);
    TFlowImage& flow = doc.paper->FlowImage();
    int n = 0;
    for (auto _ : state) {
        // The whole stroke is laid with the clock stopped, so only the end call is measured.
        state.PauseTiming();
        float x, y, p;
        BenchDoc::sample(n, 0, x, y, p);
        doc.paper->eventStrokeBegin5(flow, doc.stroke, x, y, p, true);
        for (int i = 1; i < kSamples; ++i) {
            BenchDoc::sample(n, i, x, y, p);
            doc.paper->eventStrokeAdd5(flow, doc.stroke, x, y, p, true);
        }
        ++n;
        state.ResumeTiming();
        sBox end;
        doc.paper->eventStrokeEnd5(flow, doc.stroke, end, true);
    }
}
// The count is fixed because the untimed painting costs far more than the library can see when it
// picks iterations itself.
BENCHMARK(BM_StrokeEnd)->Arg(4)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
