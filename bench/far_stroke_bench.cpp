// A recording whose one stroke swings 4,000 times between x = 0 and x = 1,000,000 with a nib of
// 0.01 px: almost every dab lies far beside the paper. Render mode must take time for the dabs
// on the paper only. Reported: the wall time of the whole unattended render, and one far pair of
// the stroke manager with the skipping walk beside the plain one that lays every dab.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "bench/brush_bench_pipeline.h"
#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr5.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSamples = 4000;
constexpr float kFar = 1000000.0f;
constexpr int32_t kPaperW = 320, kPaperH = 240;

// Records the stroke through a live document and saves it; the path of the event file.
std::string MakeFarRecording(const std::string& dir) {
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> live = CreatePaperRenderDocument(&paper);
    TStroke stroke(5);
    paper->setActiveStroke(&stroke);
    paper->eventEditCreate("far", paper->getActiveFlow(), kPaperW, kPaperH, kPaperW, kPaperH, 72, false, false);
    paper->startPaintModeKV5();
    paper->switchPaintLevel(PAINT_LEVEL_kV5);
    SPenParam pp;
    InitPenParam(pp, 0.01f);
    paper->getPenRender5().changePenParam(pp);
    SStrokeParam sp;
    InitStrokeParam(sp);
    sp.smooth = 0;
    sp.interpolateType = iptLinear;
    paper->getStrokeMngr5().setParam(sp);
    stroke.SetDrawColor(0x00204080);
    TFlowImage& flow = paper->getActiveFlow();
    for (int i = 0; i < kSamples; ++i) {
        const float x = (i % 2) ? kFar : 0.0f;
        const float y = 100.0f;
        if (i == 0)
            paper->eventStrokeBegin5(flow, stroke, x, y, 1.0f, true);
        else
            paper->eventStrokeAdd5(flow, stroke, x, y, 1.0f, true);
    }
    sBox box;
    paper->eventStrokeEnd5(flow, stroke, box, true);
    const std::string path = dir + "/far.ke5";
    ExportEventFile(path, live->fileDocument(), false, 0, -1, true);
    return path;
}

void BM_RenderFarStroke(benchmark::State& state) {
    const std::string dir = (fs::temp_directory_path() / ("kestrova_far_" + std::to_string(getpid()))).string();
    fs::create_directories(dir + "/out");
    const std::string path = MakeFarRecording(dir);
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(path));
    SRenderOptions o;
    o.render = true;
    o.viewer = true;  // no protected copy: the time is the playback's
    o.png = true;
    o.outDir = dir + "/out";
    int code = 0;
    for (auto _ : state) {
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        code = RunRenderMode(*doc, o, path).code;
    }
    state.counters["outcome"] = code;
    fs::remove_all(dir);
}
BENCHMARK(BM_RenderFarStroke)->Unit(benchmark::kMillisecond)->Iterations(3);

// One pair from x = 0 to `to` across a 320 x 240 alpha flow (channel 1) or 32-bit flow
// (channel 0): to = 1,000,000 walks far beside the paper (skip 1 passes those dabs in one move,
// skip 0 lays every one); to = 320 lays only the real dabs, the part of the render that the paper
// bounds. back 1 walks the pair the other way, from `to` to 0: the dabs beside the paper come
// first, and the walk must find where they reach it.
void BM_FarPair(benchmark::State& state) {
    const bool skip = state.range(0) != 0;
    const float to = state.range(1) != 0 ? kFar : static_cast<float>(kPaperW);
    const bool channel = state.range(2) != 0;
    const bool back = state.range(3) != 0;
    TStroke stroke(0);
    CPenRender5 render(&stroke);
    kestrova_bench::BenchPipeline pipe;
    render.setPixelPipeline(&pipe);
    render.changeMode(255, 255, -1, channel ? 1 : 0);
    SPenParam pp;
    InitPenParam(pp, 0.01f);
    render.changePenParam(pp);
    CStrokeMngr5 mngr(&stroke, &render);
    mngr.setSkipQuietDabs(skip);
    SStrokeParam sp;
    InitStrokeParam(sp);
    sp.smooth = 0;
    sp.interpolateType = iptLinear;
    mngr.setParam(sp);
    std::vector<uint8_t> alpha(size_t(kPaperW) * kPaperH);
    std::vector<sBGRA> image(size_t(kPaperW) * kPaperH);
    const SAlphaFlowPlane ch{alpha.data(), kPaperW, kPaperH, kPaperW};
    const SFlowImagePlane im{image.data(), kPaperW, kPaperH, kPaperW};
    int64_t dabs = 0;
    for (auto _ : state) {
        mngr.InitStroke(0, im, ch, &stroke);
        mngr.start(SStrokeData{back ? to : 0.0f, 100, 1}, nullptr, 0, 0, 0xFFFFFF);
        mngr.add(SStrokeData{back ? 0.0f : to, 100, 1});
        dabs = mngr.stroker();
        mngr.endStroke();
    }
    state.counters["dabs"] = static_cast<double>(dabs);
    state.counters["ns/dab"] = benchmark::Counter(static_cast<double>(dabs) * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FarPair)
    ->ArgNames({"skip", "far", "channel", "back"})
    ->Args({1, 1, 1, 0})
    ->Args({1, 1, 1, 1})
    ->Args({0, 1, 1, 0})
    ->Args({1, 0, 1, 0})
    ->Args({1, 0, 1, 1})
    ->Args({1, 0, 0, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
