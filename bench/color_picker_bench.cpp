// The colour pickers at 200 x 200: the redraw each mouse move costs while a part is dragged (the
// colour changes with every move, so the ramps and the composed picture are drawn again), for
// each picker kind and space, on the inner part (the area) and on the outer part (the ring or
// bar, whose change redraws the area's whole ramp). Beside them, QPainter filling the same size
// with a conical gradient, the cheapest way to draw a hue wheel with Qt.
#include <benchmark/benchmark.h>

#include <QConicalGradient>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

#include "controls/color_pickers.h"

namespace {

constexpr int32_t kSize = 200;

struct Case {
    int kind;
    TColorPickerSpace space;
};

constexpr Case kCases[] = {{0, cpHSV}, {0, cpRGB}, {1, cpRGB}, {1, cpHSL}, {2, cpHSV},
                           {2, cpHSL}, {3, cpSHV}, {3, cpLHS}};

std::unique_ptr<TCustomColorPicker> Picker(const Case& c)
{
    std::unique_ptr<TCustomColorPicker> p = MakeColorPicker(c.kind);
    p->SetBounds(kSize, kSize);
    p->setColorSpace(c.space);
    TColorPickerValue v;
    RGBToPickerValue({0.7f, 0.3f, 0.2f}, v);
    p->setColors(v);
    return p;
}

// Where the drag starts: the middle of the control (inner), or the first point from the right
// edge along the middle row that a press takes (outer).
bool PressPoint(TCustomColorPicker& p, bool outer, int32_t& x, int32_t& y)
{
    y = kSize / 2;
    if (!outer) {
        x = kSize / 2;
        if (p.MouseDown(x, y)) return true;
    } else {
        for (x = kSize - 1; x > kSize / 2; --x)
            if (p.MouseDown(x, y)) return true;
    }
    return false;
}

void BM_PickerDragMove(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    const bool outer = state.range(1) != 0;
    std::unique_ptr<TCustomColorPicker> p = Picker(c);
    int32_t x0, y0;
    if (!PressPoint(*p, outer, x0, y0)) {
        state.SkipWithError("no part to press");
        return;
    }
    int changes = 0;
    p->OnChange = [&] { ++changes; };
    int i = 0;
    for (auto _ : state) {
        // A small circle around the press point: every move lands on another colour.
        const double a = (i++ % 24) * (2 * M_PI / 24);
        p->MouseMove(x0 + int32_t(std::lround(6 * std::cos(a))), y0 + int32_t(std::lround(12 * std::sin(a))));
        benchmark::DoNotOptimize(p->Image().Bits());
    }
    p->MouseUp();
    state.counters["changes_per_move"] = double(changes) / double(std::max(i, 1));
    state.SetLabel(std::string("kind ") + std::to_string(c.kind) + " space " + std::to_string(int(c.space)) +
                   (outer ? " outer" : " inner"));
}
BENCHMARK(BM_PickerDragMove)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}})
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The same size filled by QPainter with a conical gradient of the six hues.
void BM_QPainterConicalGradient(benchmark::State& state)
{
    QImage img(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        QConicalGradient g(kSize / 2.0, kSize / 2.0, (i++ % 360));
        for (int k = 0; k <= 6; ++k) g.setColorAt(k / 6.0, QColor::fromHsv((k * 60) % 360, 255, 255));
        QPainter painter(&img);
        painter.fillRect(img.rect(), g);
        painter.end();
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_QPainterConicalGradient)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
