// Editing on the canvas of the real window on the offscreen platform: a vanishing point of a
// three-point perspective ruler dragged at 100 % and 400 % (each step: the move, the ruler edited
// and its overlay rebuilt, the view painted), and one keystroke at the end of a text of 2000
// characters, from the key to the merged view composed again and painted. Each figure is the
// median and the 99th percentile of the steps.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "aids/ruler_pers.h"
#include "base/profile.h"
#include "brush/tool_model.h"
#include "document/paper.h"
#include "palette/tool_selection.h"
#include "shell/command_table.h"
#include "shell/ui/main_form.h"
#include "window/ui/draw_canvas.h"
#include "tests/qt_app.h"

namespace {

constexpr int kViewW = 1000, kViewH = 760;

struct Session {
    std::unique_ptr<TMainForm> form;
    TDrawWindow* w = nullptr;
    uint32_t clock = 0;

    explicit Session(int32_t side)
    {
        TestApp();
        AppProfile().showScrollBar = true;
        AppProfile().EnbAutoSize = 0;
        AppProfile().BrushGhost = false;
        form = std::make_unique<TMainForm>();
        form->resize(kViewW + 100, kViewH + 140);
        form->show();
        w = form->createNewDocument(side, side, 72, false, false, "bench");
        w->setClock([this] { return clock += 30; });
        w->resize(kViewW, kViewH);
        settle();
    }
    ~Session()
    {
        for (TDrawWindow* d : form->drawWindows()) d->setModified(false);
    }
    // Until the merge thread has every level current.
    void settle()
    {
        for (int i = 0; i < 20000; ++i) {
            QApplication::processEvents();
            bool done = w->mergeThread().threadUpdateEvent().isSet();
            for (int k = 0; k < kMergeLevels; ++k) done = done && w->mergeThread().isDoneMerge(k);
            if (done) return;
        }
    }
    void mouse(QEvent::Type type, QPoint at)
    {
        const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(at), QPointF(at), QPointF(w->canvas()->mapToGlobal(at)), b, held, Qt::NoModifier);
        QApplication::sendEvent(w->canvas(), &e);
    }
    void hover(QPoint at)
    {
        QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(at), QPointF(w->canvas()->mapToGlobal(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w->canvas(), &e);
    }
    void key(int k, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QApplication::sendEvent(w->canvas(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QApplication::sendEvent(w->canvas(), &release);
    }
    QPoint viewOf(sFPos p) const
    {
        const sFPos v = w->view().PaperPos2ViewPos(p, 0);
        return QPoint(int(v.x), int(v.y));
    }
};

void Percentiles(benchmark::State& state, std::vector<double>& ms)
{
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// A vanishing point of a three-point ruler dragged back and forth; arg: the zoom in per cent.
void BM_RulerHandleDragStep(benchmark::State& state)
{
    Session s(2000);
    s.w->ChangeZoom(int32_t(state.range(0)) * 360, false);
    s.form->execute(FindAction("actRlrThreePointPers")->id);
    s.form->toolSelection().setToolMode(tdRuler);
    QApplication::processEvents();
    auto* r = static_cast<TPerspectiveData*>(s.w->document()->getActiveRulerData());
    const sFPos vp = r->FVanishingPoints[1].vanishingPoint.pos;
    s.w->paneSetViewCenter(int32_t(vp.x), int32_t(vp.y));
    s.settle();
    const QPoint at = s.viewOf(vp);
    // The handle under the pointer is found as it hovers, then pressed.
    s.hover(at);
    s.mouse(QEvent::MouseButtonPress, at);
    std::vector<double> ms;
    int i = 0;
    for (auto _ : state) {
        const QPoint to = at + QPoint((i % 40 < 20 ? i % 20 : 20 - i % 20) * 3, 0);
        ++i;
        const auto t0 = std::chrono::steady_clock::now();
        s.mouse(QEvent::MouseMove, to);
        s.w->canvas()->repaint();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    s.mouse(QEvent::MouseButtonRelease, at + QPoint(3, 0));
    // The handle was hit: the ruler followed the drag.
    r = static_cast<TPerspectiveData*>(s.w->document()->getActiveRulerData());
    if (r->FVanishingPoints[1].vanishingPoint.pos.x == vp.x) state.SkipWithError("the handle did not move");
    Percentiles(state, ms);
}
BENCHMARK(BM_RulerHandleDragStep)->Arg(100)->Arg(400)->Iterations(120)->Unit(benchmark::kMillisecond);

// One character typed at the end of a text of 2000 characters (lines of 80), until the merged
// view shows it; the character is taken back outside the measurement.
void BM_KeystrokeInLongText(benchmark::State& state)
{
    Session s(2000);
    s.form->toolSelection().setToolMode(tdFillText);
    s.mouse(QEvent::MouseButtonPress, QPoint(60, 60));
    s.mouse(QEvent::MouseButtonRelease, QPoint(60, 60));
    QApplication::processEvents();
    if (!s.w->textEditor()) {
        state.SkipWithError("the text did not open");
        return;
    }
    for (int i = 0; i < 2000; ++i) {
        if (i % 80 == 79)
            s.key(Qt::Key_Return, QStringLiteral("\r"));
        else
            s.key(Qt::Key_A + i % 26, QString(QChar(u'a' + i % 26)));
    }
    s.settle();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        s.key(Qt::Key_K, QStringLiteral("k"));
        s.settle();
        s.w->canvas()->repaint();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        state.PauseTiming();
        s.key(Qt::Key_Backspace, QString());
        s.settle();
        state.ResumeTiming();
    }
    Percentiles(state, ms);
    s.w->endTextEdit(false);
}
BENCHMARK(BM_KeystrokeInLongText)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
