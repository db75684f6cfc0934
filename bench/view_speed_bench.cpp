// One frame of turning and of zooming the view of a 4000 x 4000 document of eight layers: the
// document window's renderer draws a 1000 x 760 viewport from the document's own merged level,
// beside QPainter drawing the same level into a view of the same size with a smooth transform of
// the same turn and zoom, in the same iteration. Turning sweeps the angle at 100 %; zooming steps
// through 75 %, 133 %, 150 % and 300 % unturned. The thread count is the renderer's.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "base/worker_pool.h"
#include "bench/paired_timing.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "image/tmtc.h"
#include "image/ttc.h"
#include "window/view_geometry.h"
#include "window/view_render.h"

namespace {

constexpr int32_t kPaper = 4000, kLayers = 8;
constexpr int32_t kViewW = 1000, kViewH = 760;

struct SDocument {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    std::vector<QImage> levels;  // the merged levels as QPainter reads them

    SDocument()
    {
        paper->eventEditCreate("bench", paper->getActiveFlow(), kPaper, kPaper, kPaper, kPaper, 72, false, false);
        CLayerMngr& L = *paper->__getLayerMngr();
        std::mt19937 rng(3);
        std::vector<uint32_t> row(static_cast<size_t>(kPaper));
        for (int32_t k = 1; k < kLayers; ++k) {
            CLayerData* ld = L.getLayer(L.insertLayer(k, kPaper, kPaper, k % 3 == 0 ? LM_MUL : LM_STD, false, 200, true));
            // Soft bands of colour with some texture, different on every layer.
            const uint32_t base = rng() & 0xFFFFFF;
            for (int32_t y = 0; y < kPaper; ++y) {
                for (int32_t x = 0; x < kPaper; ++x) {
                    const uint32_t a = uint32_t((x / (40 + k) + y / (50 + k)) % 5) * 60;
                    row[size_t(x)] = ((base + uint32_t(x * k) + uint32_t(y * 3) + (rng() & 7)) & 0xFFFFFF) | a << 24;
                }
                ld->Image()->writeRow(0, y, row.data(), kPaper);
            }
            ld->updateMipmapCaches();
        }
        paper->makeMergedImage();
        for (int32_t k = 0; k < kViewLevels; ++k) {
            const TTC* m = paper->getMergedImage(k);
            QImage q(m->Width(), m->Height(), QImage::Format_RGB32);
            for (int32_t y = 0; y < m->Height(); ++y)
                std::memcpy(q.scanLine(y), m->pixelAt(0, y), size_t(m->Width()) * 4);
            levels.push_back(std::move(q));
        }
    }
};

SDocument& Doc()
{
    static SDocument d;
    return d;
}

TViewGeometry Geometry(int32_t scale, float degree)
{
    TViewGeometry g;
    g.FPaperSize = {kPaper, kPaper};
    g.FViewportSize = {kViewW, kViewH};
    g.ChangeZoom(scale);
    g.SetViewDegree(degree);
    g.MoveToCenter();
    return g;
}

void Frame(benchmark::State& state, const std::vector<int32_t>& scales, bool turn)
{
    SDocument& d = Doc();
    worker_pool::SetThreadCount(int32_t(state.range(0)));
    TMTC view(kViewW, kViewH);
    QImage anchorView(kViewW, kViewH, QImage::Format_RGB32);
    int i = 0;
    TViewGeometry g;
    paired_timing::RunPaired(
        state,
        [&] {
            const int32_t scale = scales[size_t(i) % scales.size()];
            const float degree = turn ? float((i * 7) % 360) : 0.0f;
            g = Geometry(scale, degree);
            ++i;
        },
        [&] {
            const int32_t k = g.GetImageIndex();
            const SViewRenderParams p = MakeViewRenderParams(g, true, true);
            RenderViewBox(view, SizeToBox(g.FViewportSize), *d.paper->getMergedImage(k), p);
            benchmark::DoNotOptimize(view.pixelAt(0, 0));
        },
        [&] {
            const int32_t k = g.GetImageIndex();
            const QImage& src = d.levels[size_t(k)];
            const double zk = double(g.GetZoomLevel(k));
            QPainter qp(&anchorView);
            qp.setRenderHint(QPainter::SmoothPixmapTransform);
            qp.translate(kViewW / 2.0, kViewH / 2.0);
            qp.rotate(double(g.FViewDegree));
            qp.scale(zk, zk);
            qp.translate(-src.width() / 2.0, -src.height() / 2.0);
            qp.drawImage(0, 0, src);
            qp.end();
            benchmark::DoNotOptimize(anchorView.bits());
        });
    worker_pool::SetThreadCount(0);
}

void BM_ViewTurnFrame(benchmark::State& state) { Frame(state, {kViewScale100}, true); }
BENCHMARK(BM_ViewTurnFrame)->Arg(1)->Arg(2)->Iterations(120)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ViewZoomFrame(benchmark::State& state) { Frame(state, {27000, 48000, 54000, 108000}, false); }
BENCHMARK(BM_ViewZoomFrame)->Arg(1)->Arg(2)->Iterations(120)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
