// Playback of a recording of 500 strokes across a 4000 x 4000 canvas in the painting window on
// the offscreen platform, as fast as it goes (event wait 0): the wall time from opening the file
// to the report, with the share the window spends showing the steps and samples, measured beside
// render mode playing the same file without a window.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <filesystem>
#include <memory>

#include "base/profile.h"
#include "brush/stroke.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"
#include "shell/ui/main_form.h"
#include "tests/qt_app.h"
#include "tools/sample_session.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSide = 4000;
constexpr int kStrokes = 500;

using Clock = std::chrono::steady_clock;

const std::string& Recording()
{
    static const std::string path = [] {
        const std::string p =
            (fs::temp_directory_path() / ("kestrova_playbench_" + std::to_string(getpid()) + ".ke5")).string();
        TPaper* paper = nullptr;
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
        TStroke stroke(5);
        BeginSampleDocument(*paper, stroke, "bench", kSide, kSide);
        CRandomSampleStrokes strokes(12345);
        for (int i = 0; i < kStrokes; ++i) PaintSampleStroke(*paper, stroke, strokes.next(kSide, 4.0f, 40.0f), 64);
        ExportEventFile(p, doc->fileDocument(), false, 0, -1, true);
        return p;
    }();
    return path;
}

// The anchor: render mode on the same file, playing only (no picture written).
void BM_RenderModeSameFile(benchmark::State& state)
{
    const std::string& path = Recording();
    for (auto _ : state) {
        SRenderOptions o;
        o.render = o.viewer = true;
        o.outDir = fs::temp_directory_path().string();
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        if (RunRenderMode(*doc, o, path).code != kRenderDone) state.SkipWithError("render failed");
    }
}
BENCHMARK(BM_RenderModeSameFile)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_WindowPlayback(benchmark::State& state)
{
    const std::string& path = Recording();
    TestApp();
    AppProfile().eventWait = 0;
    AppProfile().EnbAutoSize = 0;
    AppProfile().useZoomAntialias = true;
    double total = 0, refresh = 0;
    for (auto _ : state) {
        TMainForm form;
        form.setEventReportDialog([](const TEventReportParam&) {});
        form.resize(1100, 900);
        form.show();
        QApplication::processEvents();
        const auto t0 = Clock::now();
        TDrawWindow* w = form.openFile(path);
        if (!w) {
            state.SkipWithError("no window");
            break;
        }
        while (w->isEventPlaying()) QApplication::processEvents();
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        refresh += w->eventPlayRefreshSeconds();
        w->setModified(false);
    }
    state.counters["refresh_%"] = 100.0 * refresh / total;
}
BENCHMARK(BM_WindowPlayback)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
