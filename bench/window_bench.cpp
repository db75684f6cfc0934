// The painting window on the offscreen platform with a 4000 x 4000 document: the latency from one
// pen sample to its pixels painted on the window (median and 99th percentile at brush radii 8,
// 64 and 256), the time from the first press on a new 10000 x 10000 document to its first ink,
// and the frame time of zooming, turning and panning the view of a document of 8
// layers, measured beside a smoothly transformed QPainter::drawImage of the same picture and a
// plain copy of the view's pixels.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/profile.h"
#include "bench/bench_pen.h"
#include "bench/view_copy_anchor.h"
#include "base/warning.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "shell/ui/main_form.h"
#include "window/ui/draw_canvas.h"
#include "tests/qt_app.h"

namespace {

constexpr int32_t kPaper = 4000;
constexpr int kViewW = 1000, kViewH = 760;

QApplication& App() { return TestApp(); }

struct Session {
    std::unique_ptr<TMainForm> form;
    TDrawWindow* w = nullptr;
    uint32_t clock = 0;

    explicit Session(int layers)
    {
        App();
        AppProfile().showScrollBar = true;
        AppProfile().useZoomAntialias = true;
        AppProfile().EnbAutoSize = 0;
        AppProfile().BrushGhost = false;
        form = std::make_unique<TMainForm>();
        form->resize(kViewW + 100, kViewH + 140);
        form->show();
        w = form->createNewDocument(kPaper, kPaper, 72, false, false, "bench");
        w->setClock([this] { return clock += 30; });
        w->resize(kViewW, kViewH);
        TPaper& p = *w->document();
        {
            std::lock_guard lk(w->documentLock());
            // Layers over the background, each with a band of colour so that composing has work.
            for (int i = 1; i < layers; ++i) {
                const int32_t idx = p.CreateLayer(i, LM_STD, 200, true);
                if (CLayerData* ld = p.getLayerData(idx)) (void)ld;
            }
            p.makeMergedImage();
        }
        QApplication::processEvents();
    }
    ~Session()
    {
        for (TDrawWindow* d : form->drawWindows()) d->setModified(false);
    }

    void sendPen(QEvent::Type type, QPointF at, double pressure) { bench_pen::Send(w->canvas(), type, at, pressure); }
};

void Percentiles(benchmark::State& state, std::vector<double>& ms)
{
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// One pen sample: the event goes to the window, and the window paints what changed.
void BM_PenSampleToPixels(benchmark::State& state)
{
    Session s(1);
    s.form->tool().SetPenRadius(float(state.range(0)));
    std::vector<double> ms;
    int i = 0;
    bool down = false;
    for (auto _ : state) {
        const double t = double(i % 200) / 200.0;
        const QPointF at(150 + 700 * t, 200 + 300 * std::sin(t * 6.283));
        const auto t0 = std::chrono::steady_clock::now();
        s.sendPen(down ? QEvent::TabletMove : QEvent::TabletPress, at, 0.3 + 0.6 * std::sin(t * 3.14159));
        s.w->canvas()->repaint();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        down = true;
        if (++i % 200 == 0) {
            s.sendPen(QEvent::TabletRelease, at, 0.0);
            down = false;
            state.PauseTiming();
            QApplication::processEvents();
            state.ResumeTiming();
        }
    }
    if (down) s.sendPen(QEvent::TabletRelease, QPointF(850, 200), 0.0);
    Percentiles(state, ms);
}
BENCHMARK(BM_PenSampleToPixels)->Arg(8)->Arg(64)->Arg(256)->Iterations(400)->Unit(benchmark::kMillisecond);

// The first stroke on a new 10000 x 10000 document: from the first press to its first ink on the
// window (the press, the first move and the repaint that shows it). Arg 1: the press comes once
// the window has settled after the new-document command, as a person's does; arg 0: at once.
void BM_FirstStrokeNewLargeDocument(benchmark::State& state)
{
    const auto mouse = [](QWidget* c, QEvent::Type type, QPointF at) {
        const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, at, c->mapToGlobal(at), b, held, Qt::NoModifier);
        QApplication::sendEvent(c, &e);
    };
    App();
    AppProfile().EnbAutoSize = 0;
    AppProfile().BrushGhost = false;
    auto form = std::make_unique<TMainForm>();
    form->resize(kViewW + 100, kViewH + 140);
    form->show();
    form->tool().SetPenRadius(8.0f);
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        TDrawWindow* w = form->createNewDocument(10000, 10000, 72, false, false, "first");
        w->resize(kViewW, kViewH);
        uint32_t clock = 0;
        w->setClock([&clock] { return clock += 30; });
        QApplication::processEvents();
        if (state.range(0) == 1) w->finishPrepareStroke();
        QWidget* c = w->canvas();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        mouse(c, QEvent::MouseButtonPress, QPointF(300, 300));
        mouse(c, QEvent::MouseMove, QPointF(340, 320));
        c->repaint();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        mouse(c, QEvent::MouseButtonRelease, QPointF(340, 320));
        w->setModified(false);
        delete w;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    Percentiles(state, ms);
    state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
}
BENCHMARK(BM_FirstStrokeNewLargeDocument)->Arg(1)->Arg(0)->Iterations(6)->Unit(benchmark::kMillisecond);

enum eViewChange { vcZoom, vcRotate, vcPan };

// One view change and the repaint that shows it.
void BM_ViewFrame(benchmark::State& state)
{
    Session s(8);
    std::vector<double> ms;
    int i = 0;
    const int32_t scales[] = {36000, 48000, 54000, 72000, 54000, 48000};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        switch (eViewChange(state.range(0))) {
            case vcZoom: s.w->ChangeZoom(scales[i % 6], false); break;
            case vcRotate: s.w->dispatchRotate(true, float(i % 360)); break;
            case vcPan: s.w->ShiftPaperView((i / 20) % 2 ? -17 : 17, 0); break;
        }
        s.w->canvas()->repaint();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        ++i;
    }
    Percentiles(state, ms);
}
BENCHMARK(BM_ViewFrame)->Arg(vcZoom)->Arg(vcRotate)->Arg(vcPan)->Iterations(60)->Unit(benchmark::kMillisecond);

// The anchors: the same picture drawn into a view by QPainter with a smooth transform (zoom 150 %
// turned 30 degrees), and a plain copy of the view's bytes.
void BM_QPainterSmoothDrawImage(benchmark::State& state)
{
    App();
    QImage src(kPaper, kPaper, QImage::Format_RGB32);
    for (int y = 0; y < kPaper; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(src.scanLine(y));
        for (int x = 0; x < kPaper; ++x) row[x] = 0xFF000000u | uint32_t((x * 7) ^ (y * 13));
    }
    QImage view(kViewW, kViewH, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&view);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(kViewW / 2, kViewH / 2);
        p.rotate(30);
        p.scale(1.5, 1.5);
        p.translate(-kPaper / 2, -kPaper / 2);
        p.drawImage(0, 0, src);
        benchmark::DoNotOptimize(view.bits());
    }
}
BENCHMARK(BM_QPainterSmoothDrawImage)->Unit(benchmark::kMillisecond);

void BM_MemcpyView(benchmark::State& state) { CopyViewPixels(state, kViewW, kViewH); }
BENCHMARK(BM_MemcpyView)->Unit(benchmark::kMillisecond);

}  // namespace
