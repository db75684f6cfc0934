// The palette's panes on 4000 x 4000 documents, each beside an anchor in the same run:
// - the layer list's thumbnails of 50 layers drawn again when the list's preview size changes
//   (17 to 41 px and back), beside QImage::scaled with smooth transformation of the same reduced
//   level of each layer (the anchor is handed that level ready; ours reads it from the blocks);
// - the navigator's refresh after a stroke on a document of 8 painted layers, beside
//   QImage::scaled with smooth transformation of the merged level the navigator reads;
// - the loupe per pointer move over a view turned 30 degrees, beside QPainter drawing the same
//   cut-out turned and magnified into an image of the loupe's size. The goal is under 1 ms.
// Run: BENCH=1 scripts/build --target pane_bench && taskset -c 2 build-bench/bench/pane_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "base/profile.h"
#include "bench/bench_pen.h"
#include "bench/paired_timing.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "image/tmtc.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/pane_host.h"
#include "palette/ui/view_panes.h"
#include "shell/ui/main_form.h"
#include "tests/qt_app.h"
#include "window/ui/draw_canvas.h"

namespace {

constexpr int32_t kPaper = 4000;

// Rows of varied colour and coverage, as painted layers hold.
void PaintPatch(CLayerData& ld, int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int32_t y = y0; y < y0 + h; ++y) {
        const uint32_t base = rng() & 0xFFFFFF;
        for (int32_t x = 0; x < w; ++x)
            row[size_t(x)] = ((base + uint32_t(x) * 2654435761u) & 0xFFFFFFu) | uint32_t(40 + (x + y) % 200) << 24;
        ld.Image()->writeRow(x0, y, row.data(), w);
    }
    ld.updateMipmapCaches();
}

QImage ToQImage(const TMTC& m)
{
    QImage q(m.Width(), m.Height(), QImage::Format_ARGB32);
    for (int32_t y = 0; y < m.Height(); ++y)
        std::memcpy(q.scanLine(y), m.pixelAt(0, y), size_t(m.Width()) * 4);
    return q;
}

// ---------------------------------------------------------------- thumbnails

constexpr int32_t kThumbLayers = 50;
constexpr int32_t kPatch = 640;

struct SFiftyLayers {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    // Each layer's reduced level that its thumbnail is drawn from, for the anchor.
    std::vector<QImage> levels;

    SFiftyLayers()
    {
        paper->eventEditCreate("bench", paper->getActiveFlow(), kPaper, kPaper, kPaper, kPaper, 72, false, false);
        CLayerMngr& L = *paper->__getLayerMngr();
        // A painted patch on every layer, somewhere else each time; the rest stays transparent.
        for (int32_t k = 0; k < kThumbLayers; ++k) {
            CLayerData* ld = k == 0 ? L.getLayer(0) : L.getLayer(L.insertLayer(k, kPaper, kPaper, LM_STD, false, 255, true));
            PaintPatch(*ld, (k * 677) % (kPaper - kPatch), (k * 1231) % (kPaper - kPatch), kPatch, kPatch, uint32_t(k));
        }
        const CBlockVMTC* level = L.getLayer(0)->mipImage(kMaxLayerMip);
        for (int32_t k = 0; k < kThumbLayers; ++k) {
            TMTC region(level->Width(), level->Height());
            L.getLayer(k)->mipImage(kMaxLayerMip)->CopyToEx(region, {0, 0}, sBox{0, 0, region.Width(), region.Height()});
            levels.push_back(ToQImage(region));
        }
    }

    // What the layer list does when its preview square changes: every layer's thumbnail resized,
    // then drawn as the list looks at it.
    int64_t Thumbnails(int32_t side)
    {
        SetLayerPreviewMax(side);
        CLayerMngr& L = *paper->__getLayerMngr();
        L.setPreviewSize({side, side});
        int64_t sum = 0;
        for (int32_t i = 0; i < L.getLayerCount(); ++i) {
            paper->ResizePreview(i);
            paper->updatePreview(i);
            const TMTC* pv = L.getLayer(i)->Preview();
            sum += pv->getColor(pv->Width() / 2, pv->Height() / 2);
        }
        return sum;
    }
};

void BM_LayerThumbnailsResize(benchmark::State& state)
{
    static SFiftyLayers doc;
    const int32_t side = int32_t(state.range(0)), other = side == 17 ? 41 : 17;
    paired_timing::RunPaired(
        state, [&] { doc.Thumbnails(other); },
        [&] { benchmark::DoNotOptimize(doc.Thumbnails(side)); },
        [&] {
            for (const QImage& level : doc.levels) {
                QImage t = level.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                benchmark::DoNotOptimize(t.constBits());
            }
        });
}
BENCHMARK(BM_LayerThumbnailsResize)->Arg(17)->Arg(41)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the window's panes

constexpr int32_t kWindowLayers = 8;

struct SWindow {
    std::unique_ptr<TMainForm> form;
    TDrawWindow* w = nullptr;
    TPalettePanes* panes = nullptr;
    uint32_t clock = 0;

    SWindow()
    {
        TestApp();
        AppProfile().showScrollBar = true;
        AppProfile().EnbAutoSize = 0;
        AppProfile().BrushGhost = false;
        AppProfile().FloatFormCount = 0;
        form = std::make_unique<TMainForm>();
        form->resize(1300, 900);
        form->show();
        for (int i = 0; i < 200 && form->palettePanes() == nullptr; ++i) QApplication::processEvents();
        panes = form->palettePanes();
        w = form->createNewDocument(kPaper, kPaper, 72, false, false, "bench");
        w->setClock([this] { return clock += 30; });
        w->resize(900, 700);
        {
            std::lock_guard lk(w->documentLock());
            TPaper& p = *w->document();
            for (int32_t i = 0; i < kWindowLayers; ++i) {
                const int32_t idx = i == 0 ? 0 : p.CreateLayer(i, LM_STD, 200, true);
                PaintPatch(*p.getLayerData(idx), 0, 0, kPaper, kPaper, uint32_t(i + 7));
            }
            p.makeMergedImage();
        }
        QApplication::processEvents();
        form->tool().SetPenRadius(24.0f);
    }
    ~SWindow()
    {
        for (TDrawWindow* d : form->drawWindows()) d->setModified(false);
    }

    void pen(QEvent::Type type, QPointF at, double pressure) { bench_pen::Send(w->canvas(), type, at, pressure); }

    // A short stroke across the view, settled.
    void stroke(int i)
    {
        const double y = 150 + (i * 37) % 400;
        pen(QEvent::TabletPress, QPointF(100, y), 0.5);
        for (int k = 1; k <= 20; ++k) pen(QEvent::TabletMove, QPointF(100 + 30 * k, y + 40 * std::sin(k * 0.4)), 0.7);
        pen(QEvent::TabletRelease, QPointF(700, y), 0.0);
        QApplication::processEvents();
    }
};

SWindow& Window()
{
    static SWindow s;
    return s;
}

void BM_NavigatorRefreshAfterStroke(benchmark::State& state)
{
    SWindow& s = Window();
    TNavigatorPane* nav = s.panes->navigator();
    // Shown, the navigator refreshes itself at the end of each stroke; hidden, the stroke leaves
    // the refresh to the timed call.
    s.panes->ShowPane(pidNavigator, false);
    int i = 0;
    QImage merged;
    sSize preview{0, 0};
    paired_timing::RunPaired(
        state, [&] { s.stroke(i++); },
        [&] {
            nav->RefreshPreview();
            preview = {nav->picture().Width(), nav->picture().Height()};
        },
        [&] {
            if (merged.isNull()) {
                std::lock_guard lk(s.w->documentLock());
                const TTC* level = s.w->document()->getMergedImage(kMergedLevels - 1);
                merged = QImage(level->Width(), level->Height(), QImage::Format_ARGB32);
                for (int32_t y = 0; y < level->Height(); ++y)
                    std::memcpy(merged.scanLine(y), level->pixelAt(0, y), size_t(level->Width()) * 4);
            }
            QImage t = merged.scaled(preview.x, preview.y, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            benchmark::DoNotOptimize(t.constBits());
        });
}
BENCHMARK(BM_NavigatorRefreshAfterStroke)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoupePointerMove(benchmark::State& state)
{
    SWindow& s = Window();
    s.w->dispatchRotate(true, 30.0f);
    TLoupePane* loupe = s.panes->loupePane();
    ShowDockView(loupe);
    TLoupeImage& img = loupe->loupe();
    img.setMagnification(0.25f);
    const int32_t side = img.image().Width();
    QImage cut;
    QImage out(side, img.image().Height(), QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    paired_timing::RunPaired(
        state,
        [&] {
            const float x = 1200.0f + float(i % 400), y = 1600.0f + float((i * 7) % 300);
            ++i;
            loupe->ShowAt({x, y});
        },
        [&] {
            // The same cut-out (read from the merged picture beforehand), turned and magnified.
            if (cut.isNull()) {
                std::lock_guard lk(s.w->documentLock());
                const sBox box = img.sourceBox(1400, 1700);
                const TTC* m = s.w->document()->getMergedImage(0, box);
                cut = QImage(box.w, box.h, QImage::Format_ARGB32);
                for (int32_t y = 0; y < box.h; ++y)
                    std::memcpy(cut.scanLine(y), m->pixelAt(box.x, box.y + y), size_t(box.w) * 4);
            }
            QPainter p(&out);
            p.translate(out.width() / 2.0, out.height() / 2.0);
            p.rotate(30.0);
            p.scale(4.0, 4.0);
            p.drawImage(QPointF(-cut.width() / 2.0, -cut.height() / 2.0), cut);
        });
    s.w->dispatchRotate(true, 0.0f);
}
BENCHMARK(BM_LoupePointerMove)->Iterations(400)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
