// The canvas tools in the painting window on the offscreen platform: one step of the hand tool
// scrolling an 8000 x 8000 document with an active selection (its outline moves with the view),
// and one step of a scrub of the brush-size slider in the option pane, from the slider's move to
// the brush in the document's renderers and the nib preview repainted, against one frame at 60 a
// second. The hand step is measured beside a plain copy of the view's pixels.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "base/profile.h"
#include "bench/view_copy_anchor.h"
#include "controls/ui/aspect_rotation.h"
#include "controls/ui/graphic_trackbar.h"
#include "document/paper.h"
#include "palette/tool_form_model.h"
#include "palette/ui/brush_option_frame.h"
#include "palette/ui/option_view.h"
#include "palette/ui/tool_form.h"
#include "shell/ui/main_form.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/draw_window.h"
#include "tests/qt_app.h"

namespace {

constexpr int kViewW = 1000, kViewH = 760;

void Mouse(QWidget* c, QEvent::Type type, QPointF at, Qt::MouseButton button = Qt::LeftButton)
{
    const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : button;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, at, at, c->mapToGlobal(at), b, held, Qt::NoModifier);
    QApplication::sendEvent(c, &e);
}

void Percentiles(benchmark::State& state, std::vector<double>& ms)
{
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    state.counters["max_ms"] = ms.back();
}

std::unique_ptr<TMainForm> MakeForm()
{
    TestApp();
    CAppProfile& p = AppProfile();
    p.showScrollBar = true;
    p.useZoomAntialias = true;
    p.EnbAutoSize = 0;
    p.BrushGhost = false;
    auto form = std::make_unique<TMainForm>();
    form->resize(kViewW + 100, kViewH + 140);
    form->show();
    return form;
}

// 100 steps of a hand drag of 7 pixels each, with a selection over most of the paper; each step
// is the move event and the repaint that shows the scrolled view and its outline.
void BM_HandScrollWithSelection(benchmark::State& state)
{
    auto form = MakeForm();
    TDrawWindow* w = form->createNewDocument(8000, 8000, 72, false, false, "hand");
    w->resize(kViewW, kViewH);
    w->ChangeZoom(36000, false);
    w->doSelectAll();
    {
        std::lock_guard lk(w->documentLock());
        w->document()->makeMergedImage();
    }
    QApplication::processEvents();
    QWidget* c = w->canvas();
    // The hand of the held Space key, as a person scrolls while painting.
    w->setSpaceDown(true);
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        const QPointF start(700, 600);
        Mouse(c, QEvent::MouseButtonPress, start);
        state.ResumeTiming();
        for (int i = 1; i <= 100; ++i) {
            const QPointF at(start.x() - 5 * i % 400, start.y() - 5 * i % 300);
            const auto t0 = std::chrono::steady_clock::now();
            Mouse(c, QEvent::MouseMove, at);
            c->repaint();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        state.PauseTiming();
        Mouse(c, QEvent::MouseButtonRelease, QPointF(300, 300));
        QApplication::processEvents();
        state.ResumeTiming();
    }
    w->setSpaceDown(false);
    Percentiles(state, ms);
    double sum = 0;
    for (double v : ms) sum += v;
    state.counters["ms_per_step"] = sum / double(ms.size());
    for (TDrawWindow* d : form->drawWindows()) d->setModified(false);
}
BENCHMARK(BM_HandScrollWithSelection)->Iterations(3)->Unit(benchmark::kMillisecond);

// The anchor: a copy of the view's pixels, what a scroll of the view cannot go below.
void BM_MemcpyView(benchmark::State& state) { CopyViewPixels(state, kViewW, kViewH); }
BENCHMARK(BM_MemcpyView)->Unit(benchmark::kMillisecond);

// A scrub of the brush's size slider: each step is the slider's move, the brush reaching the
// alias and the document's renderers through the palette, and the nib preview repainted.
void BM_BrushSizeScrub(benchmark::State& state)
{
    auto form = MakeForm();
    TDrawWindow* w = form->createNewDocument(2000, 2000, 72, false, false, "scrub");
    w->resize(kViewW, kViewH);
    TToolForm* palette = nullptr;
    for (int i = 0; i < 200 && !(palette = form->toolForm()); ++i) QApplication::processEvents();
    if (!palette || !palette->OptionView() || !palette->OptionView()->brushFrame()) {
        state.SkipWithError("no option pane");
        return;
    }
    palette->SetToolMode(tdPencil5);
    QApplication::processEvents();
    TFrameOptBrushUtil& f = *palette->OptionView()->brushFrame();
    TLabeledGraphicTrackbar* bar = f.row(eBrushControl::maxRadius).bar;
    QWidget* preview = f.aspRot();
    bar->show();
    const int y = bar->height() / 2, x0 = 4, x1 = std::max(x0 + 20, bar->width() - 4);
    std::vector<double> ms;
    float lastRadius = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Mouse(bar, QEvent::MouseButtonPress, QPointF(x0, y));
        state.ResumeTiming();
        for (int i = 0; i < 100; ++i) {
            const int t = i % 50;
            const double x = x0 + double(x1 - x0) * (i < 50 ? t : 50 - t) / 50.0;
            const auto t0 = std::chrono::steady_clock::now();
            Mouse(bar, QEvent::MouseMove, QPointF(x, y));
            preview->repaint();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        }
        state.PauseTiming();
        Mouse(bar, QEvent::MouseButtonRelease, QPointF(x1, y));
        lastRadius = palette->Model().aliasParam().FRadius;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    Percentiles(state, ms);
    state.counters["goal_ms"] = 16.0;
    state.counters["final_radius"] = lastRadius;
    for (TDrawWindow* d : form->drawWindows()) d->setModified(false);
}
BENCHMARK(BM_BrushSizeScrub)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
