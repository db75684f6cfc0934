// Screen tones and preset sets: rebuilding a tone at the largest pitch (the lattice, the sorted
// value table and the threshold), a 3000-sample stroke through the document with and without a
// screen tone, and loading the default sets that ship with the program.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "brush/brush_set_file.h"
#include "brush/grad_mngr.h"
#include "brush/gradient_set_file.h"
#include "brush/nib_set_file.h"
#include "brush/pen_method.h"
#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr5.h"
#include "brush/swatch.h"
#include "brush/tone_maker.h"
#include "brush/tone_mngr.h"
#include "brush/tone_set_file.h"
#include "document/flow_image.h"
#include "document/paper.h"

namespace {

// A full rebuild each time: shape, pitch and angle alternate between two lattices.
void BM_ToneRebuildPitch128(benchmark::State& state)
{
    const float degree = float(state.range(0));
    CToneMaker maker;
    int k = 0;
    for (auto _ : state) {
        const bool ok = maker.buildTone(k & 1 ? tptRound : tptDiamond, k & 1 ? 128.0f : 127.5f, degree, 40, 0);
        benchmark::DoNotOptimize(ok);
        ++k;
    }
    state.counters["tile_px"] = double(maker.tile()->Width()) * maker.tile()->Height();
}
BENCHMARK(BM_ToneRebuildPitch128)->Arg(0)->Arg(30)->Unit(benchmark::kMillisecond);

constexpr int32_t kDocSize = 1200;
constexpr int kSamples = 3000;

// A 3000-sample stroke of radius 24 across a 1200 x 1200 document, with the tone set's 45-degree
// dot tone (range 1) or without a tone (range 0).
void BM_ToneStroke3000(benchmark::State& state)
{
    const bool tone = state.range(0) != 0;
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TStroke stroke(0);
    paper->startPaintModeKV5();
    paper->switchPaintLevel(PAINT_LEVEL_kV5);
    paper->setActiveStroke(&stroke);
    paper->eventEditCreate("bench", paper->FlowImage(), kDocSize, kDocSize, 350, false, false);
    SPenParam pp;
    InitPenParam(pp, 24.0f);
    paper->getPenRender5().changePenParam(pp);
    stroke.SetDrawColor(0x00305080u);
    CToneMngr tones;
    SToneAttr attr;
    attr.dpi = 600;
    attr.line = 60;
    attr.percent = 35;
    attr.degree = 45;
    tones.setCurPat(tones.appendTone(attr, true, nullptr));
    paper->setToneMngr(&tones);
    stroke.switchScreenTone(tone, true);
    TFlowImage& flow = paper->FlowImage();
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            const float t = float(i) / float(kSamples - 1);
            const float x = 50.0f + 1100.0f * t, y = 600.0f + 400.0f * std::sin(9.0f * t);
            const float p = 0.3f + 0.7f * std::fabs(std::sin(4.0f * t));
            if (i == 0)
                paper->eventStrokeBegin5(flow, stroke, x, y, p, false);
            else
                paper->eventStrokeAdd5(flow, stroke, x, y, p, false);
        }
        sBox box;
        paper->eventStrokeEnd5(flow, stroke, box, false);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_ToneStroke3000)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::string Shipped(const char* name)
{
    return (std::filesystem::path(KESTROVA_PRESET_DIR) / name).string();
}

// All five shipped sets, each into a fresh manager.
void BM_LoadShippedSets(benchmark::State& state)
{
    for (auto _ : state) {
        CPenMethodMngr brushes;
        CPenShapeMngr nibs;
        CToneMngr tones;
        CGradMngr gradients(false);
        TSwatchMngr swatches;
        const bool ok = ReadBrushSet(Shipped("default.pmt"), brushes, false) == 0 &&
                        ReadNibSet(Shipped("default.psh"), nibs, false) == 0 &&
                        LoadToneSet(Shipped("default.kts"), tones, false) == 0 &&
                        LoadGradientSet(Shipped("default.kgs"), gradients, false) == 0 &&
                        LoadSwatchPalette(swatches, Shipped("default.kpl"), false) == 0;
        if (!ok) state.SkipWithError("a shipped set did not load");
    }
}
BENCHMARK(BM_LoadShippedSets)->Unit(benchmark::kMicrosecond);

}  // namespace
