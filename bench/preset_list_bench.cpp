// One redraw of a preset list with every cell in view, the goal being 60 frames a second
// (16.7 ms): 500 swatches, 100 gradients, 100 screen tones and 100 brush icons. The swatches and
// the gradients run beside QPainter filling the same cells (flat colours; a linear gradient of
// the same stops) in the same run; tones and brush icons have no outside counterpart and report
// their frames per second against the goal.
// Run: BENCH=1 scripts/build --target preset_list_bench && taskset -c 3 build-bench/bench/preset_list_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <vector>

#include "bench/paired_timing.h"
#include "brush/grad_mngr.h"
#include "brush/pen_method.h"
#include "brush/swatch.h"
#include "brush/tone_mngr.h"
#include "palette/ui/preset_list_views.h"
#include "tests/qt_app.h"

namespace {

constexpr double kFrameGoalMs = 1000.0 / 60.0;

// Shows the list at a size that holds every cell of its layout.
void Show(TkVListView& list, TListViewType type, int w, int h)
{
    list.setSupportCommand(lvcSelect);
    list.setListType(type);
    list.resize(w, h);
    list.show();
    QCoreApplication::processEvents();
}

// Cells the list shows without scrolling.
double InView(const TkVListView& list)
{
    const TListGeometry& g = list.geometry();
    return std::min(g.count, g.columns() * g.visibleRows());
}

void Report(benchmark::State& state, double ms)
{
    state.counters["frames_per_s"] = ms > 0 ? 1000.0 / ms : 0.0;
    state.counters["goal_ms"] = kFrameGoalMs;
}

// Ours alone: the median and 99th percentile of one redraw.
template <class Fn>
void RunAlone(benchmark::State& state, Fn&& fn)
{
    std::vector<double> t;
    for (auto _ : state) {
        double cpu = 0;
        t.push_back(paired_timing::TimeMs(fn, cpu));
        state.SetIterationTime(t.back() / 1000.0);
    }
    const double median = paired_timing::Quantile(t, 0.5);
    state.counters["ours_ms"] = median;
    state.counters["ours_p99_ms"] = paired_timing::Quantile(t, 0.99);
    Report(state, median);
}

void BM_SwatchListRedraw(benchmark::State& state)
{
    TestApp();
    TSwatchMngr set;
    for (int i = 0; i < 500; ++i) set.InsertItem(i, 0xFF000000u | uint32_t(i * 2654435761u & 0xFFFFFFu));
    TSwatchListView list;
    list.Attach(&set);
    // 12-pixel cells: 25 columns by 20 rows.
    Show(list, lvIconS, 25 * 12 + 20, 20 * 12 + 40);
    QImage anchor(list.width(), list.height(), QImage::Format_ARGB32_Premultiplied);
    paired_timing::RunPaired(
        state, [&] { list.DrawItems(); },
        [&] {
            QPainter p(&anchor);
            for (int i = 0; i < 500; ++i) {
                const TSwatchItem& it = set.GetItem(i);
                p.fillRect((i % 25) * 12, (i / 25) * 12, 11, 11, QColor::fromRgb(it.Color));
            }
        });
    state.counters["in_view"] = InView(list);
    Report(state, state.counters["ours_ms"]);
}
BENCHMARK(BM_SwatchListRedraw)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GradientListRedraw(benchmark::State& state)
{
    TestApp();
    CGradMngr set(false);
    set.makeDefault();
    while (set.Count() < 100) {
        const int i = set.Count();
        const int idx = set.appendGrad(sRGBA{{uint8_t(i * 37), uint8_t(i * 11), uint8_t(255 - i), 255}},
                                       sRGBA{{uint8_t(255 - i * 5), uint8_t(i * 3), uint8_t(i * 7), 255}});
        // Every third a three-stop gradient.
        if (i % 3 == 0) set.getGrad(idx)->getColorSlotGroup().InsertSlot(1, 32768, sRGBA{{0, 255, 0, 255}}, false);
    }
    TGradientListView list;
    list.Attach(&set);
    Show(list, lvIconM, 800, 800);
    const sSize cell = list.GetItemSize();
    const int cw = std::max(cell.x, 8), ch = std::max(cell.y, 8);
    QImage anchor(list.width(), list.height(), QImage::Format_ARGB32_Premultiplied);
    paired_timing::RunPaired(
        state, [&] { list.DrawItems(); },
        [&] {
            QPainter p(&anchor);
            for (int i = 0; i < 100; ++i) {
                const int x = (i % 10) * cw, y = (i / 10) * ch;
                QLinearGradient lg(x, 0, x + cw, 0);
                const CColorSlotGroup& g = set.getGrad(i)->getColorSlotGroup();
                for (int s = g.TopIndex(); s >= 0 && s <= g.EndIndex(); ++s) {
                    const sCRSlot* slot = g.getSlot(s);
                    lg.setColorAt(std::clamp(slot->left / 65536.0, 0.0, 1.0),
                                  QColor(slot->col.R, slot->col.G, slot->col.B, slot->opaque));
                }
                p.fillRect(x, y, cw - 4, ch - 4, lg);
            }
        });
    state.counters["in_view"] = InView(list);
    Report(state, state.counters["ours_ms"]);
}
BENCHMARK(BM_GradientListRedraw)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ToneListRedraw(benchmark::State& state)
{
    TestApp();
    CToneMngr set;
    set.makeDefault();
    for (int i = 0; set.Count() < 100; ++i) set.appendPattern(64.0f, 64.0f, 4.0f + float(i % 12), 1.0f + float(i % 5));
    TToneListView list;
    list.Attach(&set);
    Show(list, lvIconM, 800, 800);
    RunAlone(state, [&] { list.DrawItems(); });
    state.counters["in_view"] = InView(list);
}
BENCHMARK(BM_ToneListRedraw)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BrushIconListRedraw(benchmark::State& state)
{
    TestApp();
    CPenMethodMngr set;
    set.makeDefault();
    for (int i = 0; set.Count() < 100; ++i) set.appendMethodDup(set.getObj(i % 20));
    TPenMethodListView list;
    list.Attach(&set);
    list.setShowAll(true);
    Show(list, lvIconM, 800, 800);
    RunAlone(state, [&] { list.DrawItems(); });
    state.counters["in_view"] = InView(list);
}
BENCHMARK(BM_BrushIconListRedraw)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
