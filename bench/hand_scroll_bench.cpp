// One step of scrolling the view with the hand tool, through the real window on the offscreen
// platform: an 8000 x 8000 document with a rectangle selection whose outline crosses the 1000 x 760
// view, a drag move of 17 pixels, back and forth. Measured beside copying the view's pixels, in the
// same iterations, quiet and with a neighbour streaming memory. repaint 0: the step as the mouse move
// handles it (the view image scrolled, the uncovered strips and the outline's strips computed);
// repaint 1: the step and the repaint that shows it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <cstring>
#include <memory>
#include <vector>

#include "base/profile.h"
#include "bench/paired_timing.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "palette/tool_form_model.h"
#include "shell/ui/main_form.h"
#include "tests/qt_app.h"
#include "window/ui/draw_canvas.h"

namespace {

constexpr int32_t kPaper = 8000;
constexpr int kViewW = 1000, kViewH = 760;
constexpr int kStep = 17;

void Mouse(QWidget* c, QEvent::Type type, QPointF at)
{
    const Qt::MouseButton b = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, at, c->mapToGlobal(at), b, held, Qt::NoModifier);
    QApplication::sendEvent(c, &e);
}

void BM_HandScrollStep(benchmark::State& state)
{
    TestApp();
    AppProfile().showScrollBar = true;
    AppProfile().EnbAutoSize = 0;
    AppProfile().BrushGhost = false;
    AppProfile().UseGrabCtrl = false;
    auto form = std::make_unique<TMainForm>();
    form->resize(kViewW + 200, kViewH + 200);
    form->show();
    TDrawWindow* w = form->createNewDocument(kPaper, kPaper, 72, false, false, "scroll");
    if (!w) {
        state.SkipWithError("no document");
        return;
    }
    {
        TPaper& p = *w->document();
        std::lock_guard lk(w->documentLock());
        // The view shows the middle of the document; the selection's edges cross it.
        p.eventSelectRect(p.getActiveFlow(), p.ActiveLayer(), {3800.0f, 3850.0f}, {4300.0f, 4200.0f}, matNew, true);
    }
    form->toolSelection().setToolMode(tdGrabberPosition);
    QApplication::processEvents();
    QWidget* c = w->canvas();
    c->resize(kViewW, kViewH);
    w->FormResize();
    w->mergeThread().waitDoneMerge(0, [] { QApplication::processEvents(); }, 60000);
    QApplication::processEvents();
    const size_t viewPixels = size_t(w->view().FViewportSize.x) * size_t(w->view().FViewportSize.y);
    std::vector<uint32_t> from(viewPixels, 0x00FFFFFFu), to(viewPixels);

    const bool paint = state.range(0) == 1;
    const QPointF start(kViewW / 2.0, kViewH / 2.0);
    Mouse(c, QEvent::MouseButtonPress, start);
    int i = 0;
    paired_timing::RunPaired(
        state,
        [&] {
            // Right and back again, so that the view stays over the selection.
            const QPointF at = start + QPointF((i++ % 2 == 0) ? kStep : 0, 0);
            Mouse(c, QEvent::MouseMove, at);
            if (paint) c->repaint();
        },
        [&] {
            std::memcpy(to.data(), from.data(), viewPixels * sizeof(uint32_t));
            benchmark::DoNotOptimize(to.data());
        });
    Mouse(c, QEvent::MouseButtonRelease, start);
    state.counters["view_pixels"] = double(viewPixels);
    for (TDrawWindow* d : form->drawWindows()) d->setModified(false);
}
BENCHMARK_QUIET_AND_BUSY(BM_HandScrollStep)
    ->ArgName("repaint")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
