// The free transform and the image-size command on one 4000 x 4000 layer of opaque noise, single
// thread, beside the vips command-line tool on the same pixels in the same run
// (VIPS_CONCURRENCY=1): the final apply of a layer turned by 30 degrees in perspective against
// affine, image size x 0.5 and x 2 (the alpha-weighted area average) against resize, the toolkit's
// smooth perspective drawing of an image of a view level's size, and the merge thread's work once
// the drag ends (level 0 composed, the levels above it halved). The vips figures include its start
// and the writing of its result; its file copy is measured as the floor of any vips command here.
//
// A drag step of a corner (the frame moved and what a 1400 x 990 view shows of its level composed
// again) on a layer of 4000 x 3000 and of 8000 x 6000 at view levels 0 and 1, each beside composing
// that view once without a transform, in the same iterations, quiet and with a neighbour streaming
// memory: a step should cost what the view shows, whatever the layer's size.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "image/block_vmtc.h"

namespace {

constexpr int32_t kSide = 4000;
constexpr float kTurn = 30.0f * 3.14159265f / 180.0f;
// The document window's view in screen pixels: at level k it shows as many level-k pixels.
constexpr int32_t kViewW = 1400, kViewH = 990;

std::vector<uint32_t> Noise(int32_t w, int32_t h)
{
    std::mt19937 rng(7);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (uint32_t& c : px) c = rng() | 0xFF000000u;
    return px;
}

struct SDoc {
    std::unique_ptr<TPaper> paper;
    TStroke stroke{5};
    int32_t w, h;
    std::vector<uint32_t> px;
    SDoc(int32_t width, int32_t height) : paper(TPaper::Create(nullptr)), w(width), h(height), px(Noise(w, h))
    {
        paper->setActiveStroke(&stroke);
        paper->eventEditCreate("bench", paper->getActiveFlow(), w, h, w, h, 72, false, false);
        CLayerData& ld = *paper->getLayerData(paper->ActiveLayer());
        for (int32_t y = 0; y < h; ++y) ld.Image()->writeRow(0, y, &px[size_t(y) * size_t(w)], w);
        ld.updateMipmapCaches();
        paper->RefreshFlow(paper->getActiveFlow(), paper->ActiveLayer(), false);
        paper->makeMergedImage();
    }
    TFlowImage& flow() { return paper->getActiveFlow(); }
    // The last command taken back (not part of a measurement).
    void undo()
    {
        sRect r;
        udUpdateType t;
        paper->eventLayerUndo(flow(), paper->ActiveLayer(), r, t);
        paper->disposeRedo();
    }
    // The layer transform started, turned and put in perspective.
    bool startTurn()
    {
        return paper->doLayerTransform() && paper->doTransform(TRANSFORM_ROTATE, 0, 0, kTurn) &&
               paper->doTransformPerspective(60);
    }
    // The layer transform started and turned, its bottom-right corner under the pointer.
    bool takeCorner(sFPos& corner)
    {
        if (!startTurn()) return false;
        TSelectTransform& t = *paper->getSelectTransform();
        corner = t.getViewMarkerPoint(kMarkerBottomRight);
        t.setMarkerTypeInPos(corner, 0.5f);
        return true;
    }
    // What the view shows at level k: its bottom-right part, where the corner is dragged.
    sBox viewBox(int32_t k) const
    {
        const int32_t lw = w >> k, lh = h >> k;
        return {std::max(0, lw - kViewW), std::max(0, lh - kViewH), std::min(kViewW, lw), std::min(kViewH, lh)};
    }
};

// One document of each size, made when first asked for.
SDoc& Doc(int32_t w = kSide, int32_t h = kSide)
{
    static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<SDoc>> docs;
    std::unique_ptr<SDoc>& d = docs[{w, h}];
    if (!d) d = std::make_unique<SDoc>(w, h);
    return *d;
}

void Rate(benchmark::State& state, double pixels)
{
    state.counters["MPix/s"] = benchmark::Counter(pixels * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_TurnPerspectiveApply(benchmark::State& state)
{
    SDoc& d = Doc();
    for (auto _ : state) {
        state.PauseTiming();
        if (!d.startTurn()) {
            state.SkipWithError("the transform did not start");
            return;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(d.paper->doTransformEnd(true));
        state.PauseTiming();
        d.undo();
        state.ResumeTiming();
    }
    Rate(state, double(kSide) * kSide);
}
BENCHMARK(BM_TurnPerspectiveApply)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ImageSizeHQ2(benchmark::State& state)
{
    SDoc& d = Doc();
    const int32_t side = int32_t(kSide * state.range(0) / 100);
    for (auto _ : state) {
        if (!d.paper->eventEditResolutionHQ2(d.flow(), side, side, 1, true)) {
            state.SkipWithError("image size failed");
            return;
        }
        state.PauseTiming();
        d.undo();
        state.ResumeTiming();
    }
    Rate(state, double(kSide) * kSide);
}
BENCHMARK(BM_ImageSizeHQ2)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// One step of a corner drag and what the view shows of its level composed again (above level 0,
// and at level 0 while the handle is held, the layer's first look by the nearest sample), beside
// composing that view once on a document of the same layer without a transform. Args: the view's
// level, the layer's width (its height three quarters of it).
void BM_DragStep(benchmark::State& state)
{
    const int32_t level = int32_t(state.range(0)), w = int32_t(state.range(1)), h = w * 3 / 4;
    SDoc& d = Doc(w, h);
    // Never under a transform: composing its view is the anchor.
    static SDoc plain(4000, 3000);
    sFPos corner{0, 0};
    if (!d.takeCorner(corner)) {
        state.SkipWithError("the transform did not start");
        return;
    }
    const sBox view = d.viewBox(level), plainView = plain.viewBox(level);
    d.paper->doTransformDragStart(corner);
    int step = 0;
    auto drag = [&] {
        const float dx = float(step++ % 16) * 3.0f;
        d.paper->doTransformDrag({corner.x + dx, corner.y + dx * 0.5f}, {});
        d.paper->UpdateMergedImage(level, &view);
    };
    // The layer's pixels are taken at the transform's first look, before any drag.
    drag();
    paired_timing::RunPaired(
        state, [] {}, drag, [&] { plain.paper->UpdateMergedImage(level, &plainView); });
    d.paper->doTransformDragEnd();
    d.paper->doTransformEnd(false);
    state.counters["view_pixels"] = double(view.w) * double(view.h);
}
BENCHMARK_QUIET_AND_BUSY(BM_DragStep)
    ->ArgNames(std::vector<std::string>{"level", "width"})
    ->Args(std::vector<int64_t>{0, 4000})
    ->Args(std::vector<int64_t>{0, 8000})
    ->Args(std::vector<int64_t>{1, 4000})
    ->Args(std::vector<int64_t>{1, 8000})
    ->Iterations(12)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What the merge thread does once a drag of a corner ends: level 0 composed again with the area
// integration, and the four levels above it made by halving it (the whole paper here, where the
// thread does the rectangle the frame passed over).
void BM_DragEndPass(benchmark::State& state)
{
    SDoc& d = Doc();
    sFPos corner{0, 0};
    if (!d.takeCorner(corner)) {
        state.SkipWithError("the transform did not start");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        d.paper->doTransformDragStart(corner);
        const float dx = float(step++ % 16) * 3.0f;
        d.paper->doTransformDrag({corner.x + dx, corner.y + dx * 0.5f}, {});
        d.paper->doTransformDragEnd();
        d.paper->makeMergedImage();
        state.ResumeTiming();
        d.paper->UpdateMergedImage(0, nullptr);
        for (int32_t i = 1; i < kMergedLevels; ++i) d.paper->halveMerged(i, {0, 0, kSide, kSide});
    }
    d.paper->doTransformEnd(false);
    Rate(state, double(kSide) * kSide);
}
BENCHMARK(BM_DragEndPass)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The frames of the Return benchmark: a corner dragged in (the layer scaled), the frame turned, and
// a corner dragged with Ctrl held (the layer in perspective), each on the layer of the document.
enum ePlacedFrame : int32_t { kFrameScaled = 0, kFrameTurned = 1, kFramePerspective = 2 };

// The corner at marker m dragged by (dx, dy), freely with Ctrl held.
void DragCorner(TPaper& p, TTransformMarker m, float dx, float dy, bool ctrl)
{
    TSelectTransform& t = *p.getSelectTransform();
    const sFPos at = t.getViewMarkerPoint(m);
    t.setMarkerTypeNow(m);
    p.doTransformDragStart(at);
    p.doTransformDrag({at.x + dx, at.y + dy}, {false, ctrl, false});
    p.doTransformDragEnd();
}

bool PlaceFrame(SDoc& d, int32_t frame)
{
    if (!d.paper->doLayerTransform()) return false;
    switch (frame) {
        case kFrameScaled: return d.paper->doTransform(TRANSFORM_SCALE, 93.0f, 91.0f, 0);
        case kFrameTurned: return d.paper->doTransform(TRANSFORM_ROTATE, 0, 0, kTurn);
        default: DragCorner(*d.paper, kMarkerBottomRight, -900.0f, -450.0f, true); return true;
    }
}

// Return on a layer of 8000 x 6000: the transform applied (the layer rebuilt from the frame, the
// event and the undo step) and what a 1400 x 990 view at 100 % shows of it composed, beside
// composing the same layer once, the whole of level 0 of a document that holds it without a
// transform. Args: the frame (ePlacedFrame), the layer's width (its height three quarters of it),
// and whether the finer picture of the whole frame was made before the key (made 1: Return once the
// window is idle) or not (made 0: Return while the finer picture is still to come).
void BM_ReturnToApplied(benchmark::State& state)
{
    const int32_t frame = int32_t(state.range(0)), w = int32_t(state.range(1)), h = w * 3 / 4;
    const bool madeFirst = state.range(2) != 0;
    SDoc& d = Doc(w, h);
    SDoc& plain = Doc(w + 1, h);
    const sBox view = d.viewBox(0);
    bool applied = false;
    paired_timing::RunPaired(
        state,
        [&] {
            if (applied) d.undo();
            applied = false;
            d.paper->makeMergedImage();
            plain.paper->makeMergedImage();
            if (!d.paper->getSelectTransform() && !PlaceFrame(d, frame)) state.SkipWithError("no transform");
            if (madeFirst) d.paper->getMergedImage(0);
        },
        [&] {
            applied = d.paper->doTransformEnd(true);
            d.paper->UpdateMergedImage(0, &view);
        },
        [&] { plain.paper->UpdateMergedImage(0, nullptr); });
    if (applied) d.undo();
    if (d.paper->getSelectTransform()) d.paper->doTransformEnd(false);
    state.counters["layer_pixels"] = double(w) * double(h);
}
BENCHMARK_QUIET_AND_BUSY(BM_ReturnToApplied)
    ->ArgNames(std::vector<std::string>{"frame", "width", "made"})
    ->Args(std::vector<int64_t>{kFrameScaled, 8000, 0})
    ->Args(std::vector<int64_t>{kFrameTurned, 8000, 0})
    ->Args(std::vector<int64_t>{kFramePerspective, 8000, 0})
    ->Args(std::vector<int64_t>{kFramePerspective, 8000, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Rows the merge thread composes or halves under one hold of the document.
constexpr int32_t kThreadBandRows = 64;

// Level 0 of r composed where it is stale, and the levels 1..top halved over it, band by band as
// the merge thread does it.
void ComposeAndHalve(TPaper& p, sRect r, int32_t top)
{
    for (int32_t y = r.y0; y < r.y1; y += kThreadBandRows)
        p.getMergedImage(0, sBox{r.x0, y, r.x1 - r.x0, std::min(kThreadBandRows, r.y1 - y)});
    for (int32_t i = 1; i <= top; ++i) {
        r = {r.x0 / 2, r.y0 / 2, (r.x1 + 1) / 2, (r.y1 + 1) / 2};
        for (int32_t y = r.y0; y < r.y1; y += kThreadBandRows)
            p.halveMerged(i, {r.x0, y, r.x1, std::min(y + kThreadBandRows, r.y1)});
    }
}

// The finer picture a view of 1400 x 990 at 50 % (level 1) or 25 % (level 2) shows once a drag of
// the corner of a layer of 8000 x 6000 in perspective (Ctrl held) ends: the part of level 0 that the
// view's level is halved from, composed with the area integration and halved level by level over
// the view (scope 0), or, as the merge thread made it before, level 0 of the whole rectangle the
// frame passed over composed and the levels up to the view's halved over it (scope 1). Beside
// composing that view once on a document of the same layer without a transform.
void BM_FinerPicture(benchmark::State& state)
{
    const int32_t level = int32_t(state.range(0)), scope = int32_t(state.range(1)), w = 8000, h = 6000;
    SDoc& d = Doc(w, h);
    SDoc& plain = Doc(w + 1, h);
    const sBox view = d.viewBox(level);
    if (!PlaceFrame(d, kFramePerspective)) {
        state.SkipWithError("the transform did not start");
        return;
    }
    int step = 0;
    sRect frame{0, 0, 0, 0};
    paired_timing::RunPaired(
        state,
        [&] {
            // A drag of the corner with Ctrl held, ended: what its steps showed is a first look.
            const float dx = float(step++ % 2 ? -40 : 40);
            DragCorner(*d.paper, kMarkerBottomRight, dx, dx * 0.5f, true);
            d.paper->getSelectTransform()->getAllUpdateRect(frame);
            d.paper->UpdateMergedImages(nullptr);
            d.paper->UpdateMergedImage(level, &view);
        },
        [&] {
            sRect r = frame;
            if (!RectClipToSize(r, {w, h})) return;
            if (scope == 0) {
                const sRect v = BoxToRect(view);
                if (!RectIntersect(r, {v.x0 << level, v.y0 << level, v.x1 << level, v.y1 << level})) return;
            }
            ComposeAndHalve(*d.paper, r, level);
        },
        [&] { plain.paper->UpdateMergedImage(level, &view); });
    d.paper->doTransformEnd(false);
    state.counters["view_pixels"] = double(view.w) * double(view.h);
}
BENCHMARK_QUIET_AND_BUSY(BM_FinerPicture)
    ->ArgNames(std::vector<std::string>{"level", "scope"})
    ->Args(std::vector<int64_t>{1, 0})
    ->Args(std::vector<int64_t>{2, 0})
    ->Args(std::vector<int64_t>{1, 1})
    ->Args(std::vector<int64_t>{2, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The toolkit's smooth perspective drawing of an image of the level's size through the same kind
// of map (turned by 30 degrees, one side narrowed as the perspective of the drag step does), into
// a target of that size: what one drag step would cost if the view drew the layer so.
void BM_QPainterPerspectiveAtLevel(benchmark::State& state)
{
    const int32_t level = int32_t(state.range(0));
    const int32_t side = kSide >> level;
    SDoc& d = Doc();
    QImage src(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int32_t y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(src.scanLine(y));
        for (int32_t x = 0; x < side; ++x) row[x] = d.px[size_t(y << level) * kSide + size_t(x << level)];
    }
    QImage dst(side, side, QImage::Format_ARGB32_Premultiplied);
    const float s = float(side);
    QPolygonF from(QRectF(0, 0, s, s));
    QTransform turn;
    turn.translate(s / 2, s / 2).rotateRadians(kTurn).translate(-s / 2, -s / 2);
    QPolygonF to = turn.map(QPolygonF({QPointF(0, 0), QPointF(s, s * 0.15), QPointF(s, s * 0.85), QPointF(0, s)}));
    from.pop_back();  // a polygon made from a rectangle is closed; the quad is its four corners
    QTransform map;
    if (!QTransform::quadToQuad(from, to, map)) {
        state.SkipWithError("no perspective map");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        dst.fill(0);
        QPainter p(&dst);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setTransform(map * QTransform::fromTranslate(double(step++ % 16) * 3.0, 0));
        p.drawImage(0, 0, src);
        p.end();
        benchmark::DoNotOptimize(dst.constBits());
    }
    Rate(state, double(side) * double(side));
}
BENCHMARK(BM_QPainterPerspectiveAtLevel)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

// ---- vips, the same pixels ----

std::string VipsDir()
{
    static const std::string dir = [] {
        const std::string d = (std::filesystem::temp_directory_path() / "kestrova_transform_bench").string();
        std::filesystem::create_directories(d);
        const std::vector<uint32_t>& px = Doc().px;
        std::ofstream(d + "/noise.raw", std::ios::binary)
            .write(reinterpret_cast<const char*>(px.data()), std::streamsize(px.size() * 4));
        const std::string side = std::to_string(kSide);
        const std::string cmd = "vips rawload " + d + "/noise.raw " + d + "/noise.v " + side + " " + side +
                                " 4 > /dev/null 2>&1 && vips resize " + d + "/noise.v " + d +
                                "/noise1.v 0.5 > /dev/null 2>&1 && vips resize " + d + "/noise.v " + d +
                                "/noise2.v 0.25 > /dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return std::string();
        return d;
    }();
    return dir;
}

void RunVips(benchmark::State& state, const std::string& op, double pixels)
{
    const std::string dir = VipsDir();
    if (dir.empty()) {
        state.SkipWithError("the vips tool is not installed (BENCH=1 scripts/setup installs it)");
        return;
    }
    setenv("VIPS_CONCURRENCY", "1", 1);
    const std::string cmd = "vips " + op + " > /dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(cmd.c_str()) != 0) {
            state.SkipWithError(("vips failed: " + op).c_str());
            return;
        }
    }
    Rate(state, pixels);
}

std::string Turn30()
{
    const double c = std::cos(double(kTurn)), s = std::sin(double(kTurn));
    return "\"" + std::to_string(c) + " " + std::to_string(-s) + " " + std::to_string(s) + " " + std::to_string(c) +
           "\" --interpolate bilinear";
}

void BM_VipsAffineTurn30(benchmark::State& state)
{
    const std::string d = VipsDir();
    RunVips(state, "affine " + d + "/noise.v " + d + "/out.v " + Turn30(), double(kSide) * kSide);
}
BENCHMARK(BM_VipsAffineTurn30)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_VipsResize(benchmark::State& state)
{
    const std::string d = VipsDir();
    const std::string scale = state.range(0) == 50 ? "0.5" : "2";
    RunVips(state, "resize " + d + "/noise.v " + d + "/out.v " + scale, double(kSide) * kSide);
}
BENCHMARK(BM_VipsResize)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_VipsAffineTurn30AtLevel(benchmark::State& state)
{
    const std::string d = VipsDir();
    const int32_t level = int32_t(state.range(0));
    const std::string in = d + "/noise" + std::to_string(level) + ".v";
    RunVips(state, "affine " + in + " " + d + "/out.v " + Turn30(), double(kSide >> level) * double(kSide >> level));
}
BENCHMARK(BM_VipsAffineTurn30AtLevel)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

void BM_VipsCopy(benchmark::State& state)
{
    const std::string d = VipsDir();
    RunVips(state, "copy " + d + "/noise.v " + d + "/out.v", double(kSide) * kSide);
}
BENCHMARK(BM_VipsCopy)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
