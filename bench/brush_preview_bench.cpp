// One slider step of the brush editor: the brush's radius changes and its sample stroke is painted
// again in the editor's preview (300 x 60), for one brush of each engine generation. Beside it, in
// the same run, the current engine alone painting the same wave into a plain image through
// CStrokeMngr5, which shows what the private document around the sample costs. The goal is a
// step inside one frame at 60 frames a second (16.7 ms).

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/brush_bench_pipeline.h"
#include "brush/paint_param.h"
#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr5.h"
#include "controls/brush_stroke_sample.h"
#include "image/tmtc.h"

namespace {

constexpr int kW = 300, kH = 60;

void BM_PreviewSliderStep(benchmark::State& state)
{
    const uint8_t mode = uint8_t(state.range(0));
    TPaintParam brush(mode);
    brush.FPrsRadius = true;
    TBrushStrokeSample sample;
    sample.SetColor(0x203060);
    TMTC image(kW, kH);
    int step = 0;
    for (auto _ : state) {
        // The radius slider moves one step each time, as a drag over it does.
        brush.FRadius = 2.0f + float(step++ % 12);
        sample.SetPaintParam(brush);
        sample.Render(image);
        benchmark::DoNotOptimize(image.getColor(kW / 2, kH / 2));
    }
}
BENCHMARK(BM_PreviewSliderStep)
    ->ArgName("mode")
    ->Arg(pmPencil5)
    ->Arg(pmWaterColor5)
    ->Arg(pmAirBrush4)
    ->Arg(pmWaterColor3)
    ->Unit(benchmark::kMillisecond);

// The anchor: the same wave through the current engine into a plain image, nothing around it.
void BM_EngineWaveAlone(benchmark::State& state)
{
    TStroke stroke(5);
    CPenRender5 render(&stroke);
    kestrova_bench::BenchPipeline pipe;
    render.setPixelPipeline(&pipe);
    CStrokeMngr5 mngr(&stroke, &render);
    TPaintParam brush(pmPencil5);
    brush.FPrsRadius = true;
    std::vector<uint8_t> alpha(size_t(kW) * kH);
    std::vector<sBGRA> image(size_t(kW) * kH, sBGRA{.all = 0xFFFFFFFFu});
    const SAlphaFlowPlane ch{alpha.data(), kW, kH, kW};
    const SFlowImagePlane im{image.data(), kW, kH, kW};
    int step = 0;
    for (auto _ : state) {
        brush.FRadius = 2.0f + float(step++ % 12);
        SPenParam pp{};
        SStrokeParam sp{};
        brush.Write(pp);
        brush.Write(sp);
        render.changePenParam(pp);
        mngr.setParam(sp);
        const auto pts = SampleStrokePoints(kW, kH, brush.FRadius, 5);
        mngr.InitStroke(0, im, ch, &stroke);
        mngr.start(SStrokeData{pts[0].x, pts[0].y, pts[0].p}, nullptr, 0, 0, 0xFFFFFF);
        for (size_t i = 1; i < pts.size(); ++i) {
            mngr.add(SStrokeData{pts[i].x, pts[i].y, pts[i].p});
            mngr.stroker();
        }
        mngr.endStroke();
        benchmark::DoNotOptimize(image[size_t(kH / 2) * kW + kW / 2].all);
    }
}
BENCHMARK(BM_EngineWaveAlone)->Unit(benchmark::kMillisecond);

}  // namespace
