// The newest engine's dabs beside libmypaint laying the same dabs in the same run, single-threaded
// (run it under `taskset -c N`):
//  - single dabs at random centres on a 4000 x 4000 working image (the document's own kind), r = 2,
//    20 and 200, through the engine and the document's plain stroke pipeline (soft round nib,
//    strength 0.8, painting over);
//  - render mode on a recording of 500 strokes x 64 samples at r = 20 on 4000 x 4000, beside
//    libmypaint laying the dabs that recording lays (captured while it was painted), one atomic
//    section per stroke; then the two in alternating runs, each timed on its own, for a ratio
//    that the machine's changing load moves less than the separate rows';
//  - the single dabs again, ours and libmypaint's in alternating batches, for a ratio that a
//    shared machine's changing load does not move;
//  - whole strokes of 3000 samples through the document beside libmypaint's stroke_to, each
//    stroke alone and both alternating at equal dab counts, quiet and with a process streaming
//    memory beside (busy_machine.h), with the undo history full and while it grows; also with the
//    merged image composed after every sample, as the window paints a stroke, one thread;
//  - the 99th percentile of one stroke add step at r = 256 on 4000 x 4000.
// At the end it prints each of our figures as a ratio to libmypaint's.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <mypaint-brush.h>
#include <mypaint-fixed-tiled-surface.h>
#include <mypaint-surface.h>
}

#include "base/worker_pool.h"
#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr5.h"
#include "document/flow_image.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/paper_pixel_put.h"
#include "document/undo_mngr.h"
#include "events/event_file.h"
#include "image/pixel_put.h"
#include "image/tmtc.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"
#include "tools/sample_session.h"
#include "bench/paired_timing.h"

namespace fs = std::filesystem;

namespace {

// libmypaint processes tiles on OpenMP threads; the comparison is single-threaded.
const int kOneThread = setenv("OMP_NUM_THREADS", "1", 1);

constexpr int kSide = 4000;
constexpr int kCentres = 4096;
constexpr float kStrength = 0.8f;
constexpr uint32_t kColour = 0xFF3366CCu;

struct SDab {
    float x, y, r, p;
};

// The same random centres for both sides, kept a radius inside the image.
const std::vector<SDab>& Centres(float r) {
    static std::map<float, std::vector<SDab>> all;
    std::vector<SDab>& v = all[r];
    if (v.empty()) {
        uint32_t seed = 2024;
        auto next = [&] { return seed = seed * 1664525u + 1013904223u, float(seed >> 8) / 16777216.0f; };
        for (int i = 0; i < kCentres; ++i)
            v.push_back({r + next() * (kSide - 2 * r), r + next() * (kSide - 2 * r), r, kStrength});
    }
    return v;
}

// The engine set up as for a stroke on a layer, laying dabs into one 4000 x 4000 working image.
struct SOurDabs {
    TStroke stroke{0};
    CPenRender5 render{&stroke};
    CPaperPixelPipeline pipe;
    SFlowImagePlane plane;
    float r;
    explicit SOurDabs(float radius, SGradeMapParam falloff = SGradeMapParam{GMAP_ROUNDTOP, 200, 0}) : r(radius) {
        pipe.setFinalBlend(PixelPutOver);  // a stroke on a layer whose transparency is not protected
        render.setPixelPipeline(&pipe);
        render.changeGradeParam(falloff);
        SPenParam pp;
        InitPenParam(pp, r);
        render.changePenParam(pp);
        // One image for every run (the benchmark library calls the functions several times), made
        // as the document makes its working copy of a layer.
        static const std::unique_ptr<TMTC> image = [] {
            auto t = std::make_unique<TMTC>(kSide, kSide);
            t->PixelFill(0);
            return t;
        }();
        plane = SFlowImagePlane{image->pixelAt(0, 0), kSide, kSide, image->pixelAt(0, 1) - image->pixelAt(0, 0)};
    }
    void lay(const SDab& d) { render.render4chPen(plane, SStrokeData{d.x, d.y, d.p}, r, kColour); }
};

void BM_OurDab(benchmark::State& state) {
    SOurDabs ours(float(state.range(0)));
    const std::vector<SDab>& dabs = Centres(ours.r);
    uint64_t pixels = 0;
    size_t i = 0;
    for (auto _ : state) {
        ours.lay(dabs[i++ % dabs.size()]);
        const SDabCoverage& c = ours.render.lastCoverage();
        for (int row = 0; row < c.h; ++row) pixels += uint64_t(c.hi[size_t(row)] - c.lo[size_t(row)]);
    }
    state.counters["dabs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pix/dab"] = double(pixels) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_OurDab)->ArgName("r")->Arg(2)->Arg(20)->Arg(200);

void LayMyPaint(MyPaintSurface* s, const SDab& d) {
    mypaint_surface_draw_dab(s, d.x, d.y, d.r, 0.8f, 0.4f, 0.2f, d.p, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
}

void BM_MyPaintDab(benchmark::State& state) {
    (void)kOneThread;
    const float r = float(state.range(0));
    MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
    MyPaintSurface* s = reinterpret_cast<MyPaintSurface*>(surface);
    const std::vector<SDab>& dabs = Centres(r);
    size_t i = 0;
    for (auto _ : state) {
        mypaint_surface_begin_atomic(s);
        LayMyPaint(s, dabs[i++ % dabs.size()]);
        mypaint_surface_end_atomic(s, nullptr);
    }
    state.counters["dabs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    mypaint_surface_unref(s);
}
BENCHMARK(BM_MyPaintDab)->ArgName("r")->Arg(2)->Arg(20)->Arg(200);

// Ours and libmypaint in alternating batches of the same dabs, each side's processor time summed:
// both see the same load of a shared machine, so the ratio holds where the separate rows above
// drift apart between runs.
void LayPaired(benchmark::State& state, SOurDabs& ours, const std::vector<SDab>& dabs) {
    constexpr size_t kBatch = 64;
    MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
    MyPaintSurface* s = reinterpret_cast<MyPaintSurface*>(surface);
    auto threadSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    };
    // Every centre laid once untimed on both sides, so that neither pays for first touches.
    for (const SDab& d : dabs) {
        ours.lay(d);
        mypaint_surface_begin_atomic(s);
        LayMyPaint(s, d);
        mypaint_surface_end_atomic(s, nullptr);
    }
    double oursSeconds = 0.0, theirSeconds = 0.0;
    size_t next = 0;
    for (auto _ : state) {
        const size_t first = next;
        next = (next + kBatch) % dabs.size();
        const double t0 = threadSeconds();
        for (size_t k = 0; k < kBatch; ++k) ours.lay(dabs[(first + k) % dabs.size()]);
        const double t1 = threadSeconds();
        for (size_t k = 0; k < kBatch; ++k) {
            mypaint_surface_begin_atomic(s);
            LayMyPaint(s, dabs[(first + k) % dabs.size()]);
            mypaint_surface_end_atomic(s, nullptr);
        }
        theirSeconds += threadSeconds() - t1;
        oursSeconds += t1 - t0;
    }
    const double n = double(state.iterations()) * double(kBatch);
    state.counters["ours_dabs/s"] = n / std::max(oursSeconds, 1e-9);
    state.counters["anchor_dabs/s"] = n / std::max(theirSeconds, 1e-9);
    state.counters["ratio"] = theirSeconds / std::max(oursSeconds, 1e-9);
    mypaint_surface_unref(s);
}

void BM_DabsPaired(benchmark::State& state) {
    SOurDabs ours(float(state.range(0)));
    LayPaired(state, ours, Centres(ours.r));
}
BENCHMARK_QUIET_AND_BUSY(BM_DabsPaired)->ArgName("r")->Arg(2)->Arg(20)->MinTime(1.0);

// ---- render mode beside libmypaint laying the recording's dabs

// Passes everything to the document's pipeline and notes each dab the engine lays.
class CDabTap final : public CStrokePixelPipeline {
public:
    explicit CDabTap(CStrokePixelPipeline* inner) : in(inner) {}
    std::vector<std::vector<SDab>> strokes;

    void putRow1(uint8_t* p, int x, int y, const uint8_t* c, int n, uint32_t v) override { in->putRow1(p, x, y, c, n, v); }
    void putRow4(sBGRA* p, int x, int y, const uint8_t* c, int n, uint32_t v) override { in->putRow4(p, x, y, c, n, v); }
    fptrStrokeBlend finalBlend() const override { return in->finalBlend(); }
    fptrStrokeBlend setFinalBlend(fptrStrokeBlend step) override { return in->setFinalBlend(step); }
    fptrStrokeBlend alphaEraseBlend() const override { return in->alphaEraseBlend(); }
    fptrStrokeBlend lightnessBlend() const override { return in->lightnessBlend(); }
    fptrStrokeBlend lerpAlphaBlend() const override { return in->lerpAlphaBlend(); }
    void beginDab(float x, float y, float r, float p) override {
        if (!strokes.empty()) strokes.back().push_back({x, y, r, p});
        in->beginDab(x, y, r, p);
    }
    bool isPaintLevelkV1() const override { return in->isPaintLevelkV1(); }
    void selectStrokePixelFuncs(const TStroke& s) override { in->selectStrokePixelFuncs(s); }
    void setAirMap(uint8_t m, bool f) override { in->setAirMap(m, f); }
    void buildAirPowerTable(float e) override { in->buildAirPowerTable(e); }
    uint32_t layerNeutralColour(int l) const override { return in->layerNeutralColour(l); }
    void drawBlurCircle(TMTC& t, int l, int s, float x, float y, float r) override { in->drawBlurCircle(t, l, s, x, y, r); }

private:
    CStrokePixelPipeline* in;
};

constexpr int kStrokes = 500;

bool g_recorded = false;

struct SRecording {
    std::string path;
    std::vector<std::vector<SDab>> dabs;
};

const SRecording& Recording() {
    static const SRecording rec = [] {
        SRecording out;
        out.path = (fs::temp_directory_path() / ("kestrova_dab_anchor_" + std::to_string(getpid()) + ".ke5")).string();
        TPaper* paper = nullptr;
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
        TStroke stroke(5);
        BeginSampleDocument(*paper, stroke, "bench", kSide, kSide);
        CPenRender5& render = paper->getPenRender5();
        CDabTap tap(render.pixelPipeline());
        render.setPixelPipeline(&tap);
        CRandomSampleStrokes strokes(777);
        for (int i = 0; i < kStrokes; ++i) {
            tap.strokes.emplace_back();
            PaintSampleStroke(*paper, stroke, strokes.next(kSide, 40.0f, 0.0f), 64);
        }
        paper->setPenRender5(nullptr);  // the document's own pipeline again before the tap goes
        g_recorded = true;
        ExportEventFile(out.path, doc->fileDocument(), false, 0, -1, true);
        out.dabs = std::move(tap.strokes);
        return out;
    }();
    return rec;
}

std::string RenderOutDir() {
    return (fs::temp_directory_path() / ("kestrova_dab_anchor_out_" + std::to_string(getpid()))).string();
}

// The whole render-mode run of the recording: played into a fresh document, its picture written
// as a PNG.
bool RenderRecording(const std::string& path, const std::string& outDir) {
    SRenderOptions o;
    o.render = true;
    o.viewer = true;
    o.png = true;
    o.outDir = outDir;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
    return RunRenderMode(*doc, o, path).code == kRenderDone;
}

// libmypaint laying the recording's dabs on a fresh surface, one atomic section per stroke.
void MyPaintRenderRecording(const SRecording& rec) {
    MyPaintFixedTiledSurface* surface = mypaint_fixed_tiled_surface_new(kSide, kSide);
    MyPaintSurface* s = reinterpret_cast<MyPaintSurface*>(surface);
    for (const auto& stroke : rec.dabs) {
        mypaint_surface_begin_atomic(s);
        for (const SDab& d : stroke) LayMyPaint(s, d);
        mypaint_surface_end_atomic(s, nullptr);
    }
    mypaint_surface_unref(s);
}

void BM_RenderModeR20(benchmark::State& state) {
    const SRecording& rec = Recording();
    worker_pool::SetThreadCount(int32_t(state.range(0)));
    const std::string out = RenderOutDir();
    fs::create_directories(out);
    for (auto _ : state)
        if (!RenderRecording(rec.path, out)) state.SkipWithError("render failed");
    size_t n = 0;
    for (const auto& s : rec.dabs) n += s.size();
    state.counters["dabs"] = double(n);
    fs::remove_all(out);
    worker_pool::SetThreadCount(0);
}
// One thread is the goal; two show what a second core gives (run under `taskset -c N,M`).
BENCHMARK(BM_RenderModeR20)->ArgName("threads")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MyPaintRenderDabs(benchmark::State& state) {
    const SRecording& rec = Recording();
    for (auto _ : state) MyPaintRenderRecording(rec);
}
BENCHMARK(BM_MyPaintRenderDabs)->Unit(benchmark::kMillisecond)->Iterations(2);

// The two rows above in alternating iterations on one thread, each run timed on its own, the side
// that goes first swapped every iteration: a shared machine's load then falls on both alike, where
// the separate rows, seconds apart, catch it unequally. The ratio is of the summed wall times; the
// lowest and highest of the pairs' own ratios show the spread. Ours waits for the disk besides (the
// PNG is synced before it replaces the old file), which other helpers' writes stretch: the ratio
// of the processes' processor times leaves that wait out.
void BM_RenderModePaired(benchmark::State& state) {
    const SRecording& rec = Recording();
    worker_pool::SetThreadCount(1);
    const std::string out = RenderOutDir();
    fs::create_directories(out);
    struct STimes {
        double wall = 0.0, cpu = 0.0;
    };
    auto timed = [](auto&& run) {
        timespec w0{}, c0{}, w1{}, c1{};
        clock_gettime(CLOCK_MONOTONIC, &w0);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
        run();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
        clock_gettime(CLOCK_MONOTONIC, &w1);
        auto seconds = [](const timespec& a, const timespec& b) {
            return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
        };
        return STimes{seconds(w0, w1), seconds(c0, c1)};
    };
    STimes ours, theirs;
    double lowest = 1e9, highest = 0.0;
    bool oursFirst = true;
    for (auto _ : state) {
        STimes o, t;
        bool ok = true;
        auto runOurs = [&] { o = timed([&] { ok = RenderRecording(rec.path, out); }); };
        auto runTheirs = [&] { t = timed([&] { MyPaintRenderRecording(rec); }); };
        if (oursFirst) runOurs(), runTheirs();
        else runTheirs(), runOurs();
        oursFirst = !oursFirst;
        if (!ok) state.SkipWithError("render failed");
        ours.wall += o.wall, ours.cpu += o.cpu;
        theirs.wall += t.wall, theirs.cpu += t.cpu;
        lowest = std::min(lowest, t.wall / o.wall);
        highest = std::max(highest, t.wall / o.wall);
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours.wall / n * 1e3;
    state.counters["anchor_ms"] = theirs.wall / n * 1e3;
    state.counters["ratio"] = theirs.wall / std::max(ours.wall, 1e-9);
    state.counters["ratio_lo"] = lowest;
    state.counters["ratio_hi"] = highest;
    state.counters["ours_cpu_ms"] = ours.cpu / n * 1e3;
    state.counters["cpu_ratio"] = theirs.cpu / std::max(ours.cpu, 1e-9);
    fs::remove_all(out);
    worker_pool::SetThreadCount(0);
}
BENCHMARK_QUIET_AND_BUSY(BM_RenderModePaired)->Unit(benchmark::kMillisecond)->Iterations(4);

// The render-mode recording's dabs in the engine alone, paired as above, with the linear falloff
// and the one strength of that recording's brush: the engine's share of the render-mode row,
// without the document around it and steadier than that row on a loaded machine.
void BM_RenderDabsPaired(benchmark::State& state) {
    std::vector<SDab> dabs;
    for (const auto& stroke : Recording().dabs)
        for (const SDab& d : stroke) dabs.push_back({d.x, d.y, d.r, kStrength});
    SOurDabs ours(20.0f, SGradeMapParam{GMAP_LINEAR, 0, 0});
    LayPaired(state, ours, dabs);
}
BENCHMARK_QUIET_AND_BUSY(BM_RenderDabsPaired)->MinTime(1.0);

// ---- a whole stroke through the document beside libmypaint's stroke_to

constexpr int kStrokeSamples = 3000;

// Sample i of stroke n: from near one corner of the canvas to near the other along a wave, so
// that the stroke's box is most of the canvas, as a long stroke through a picture is.
void WholeStrokeSample(int n, int i, float& x, float& y, float& p)
{
    const float t = float(i) / float(kStrokeSamples - 1);
    const float shift = float(n % 8) * 40.0f;
    x = 150.0f + shift + 3600.0f * t;
    y = 200.0f + 3500.0f * t + 120.0f * std::sin(40.0f * t);
    p = 0.3f + 0.7f * std::fabs(std::sin(7.0f * t));
}

// Where the painted layer sits: alone, or inside a normal layer set above the background, so
// that composing a sample goes through the set's scratch image.
enum class EStrokeLayer { alone, inSet };

struct SStrokeDocument {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TStroke stroke{0};
    explicit SStrokeDocument(float radius, EStrokeLayer where = EStrokeLayer::alone)
    {
        paper->startPaintModeKV5();
        paper->switchPaintLevel(PAINT_LEVEL_kV5);
        paper->setActiveStroke(&stroke);
        paper->eventEditCreate("bench", paper->FlowImage(), kSide, kSide, 350, false, false);
        SPenParam pp;
        InitPenParam(pp, radius);
        paper->getPenRender5().changePenParam(pp);
        paper->getPenRender5().setFGCol(0x00305080u);
        stroke.SetDrawColor(0x00305080u);
        stroke.SetDrawLayer(0);
        if (where == EStrokeLayer::inSet) {
            CLayerMngr& layers = *paper->__getLayerMngr();
            const int32_t end = layers.InsertLayerSet(1, LM_STD, "set", true);
            const int32_t inner = layers.insertLayer(end, kSide, kSide, LM_STD, false, 255, true);
            stroke.SetDrawLayer(inner);
        }
    }
    // One whole recorded stroke, its end (undo step, write-back) included. With merged, each
    // sample's box is composed into the merged image after it, as the window shows a stroke.
    void paint(int n, bool merged = false)
    {
        TFlowImage& flow = paper->FlowImage();
        float x, y, p;
        for (int i = 0; i < kStrokeSamples; ++i) {
            WholeStrokeSample(n, i, x, y, p);
            if (i == 0)
                paper->eventStrokeBegin5(flow, stroke, x, y, p, true);
            else
                paper->eventStrokeAdd5(flow, stroke, x, y, p, true);
            if (merged) {
                sBox box;
                paper->getLastUpdateBox(stroke, box);
                if (box.w > 0 && box.h > 0) paper->UpdateMergedImage(0, &box);
            }
        }
        // The window leaves the box of the whole stroke to its merge thread, in the background.
        sBox end;
        paper->eventStrokeEnd5(flow, stroke, end, true);
    }
    // Strokes until the undo history is full, as it is after the first hundred strokes of a
    // session: from then on every stroke's step replaces the oldest, whose memory the new one
    // reuses. Until then each stroke's step is memory the process never touched, which a virtual
    // machine's host hands over page by page (BM_DocumentStroke paints without this). With merged
    // the whole merged image is composed first, as the window shows the picture before a stroke.
    // Returns the strokes painted.
    int fillHistory(bool merged)
    {
        if (merged) paper->UpdateMergedImage(0, nullptr);
        const int n = paper->getUndoMngr() ? paper->getUndoMngr()->undoLimit() + 1 : 4;
        for (int k = 0; k < n; ++k) paint(k, merged);
        return n;
    }
};

// The dabs one stroke of ours lays at radius r, counted once through a tap.
double OurStrokeDabs(float r)
{
    static std::map<float, double> counted;
    double& n = counted[r];
    if (n == 0) {
        SStrokeDocument doc(r);
        CPenRender5& render = doc.paper->getPenRender5();
        CDabTap tap(render.pixelPipeline());
        render.setPixelPipeline(&tap);
        tap.strokes.emplace_back();
        doc.paint(0);
        doc.paper->setPenRender5(nullptr);
        n = double(tap.strokes.back().size());
    }
    return n;
}

void BM_DocumentStroke(benchmark::State& state)
{
    const float r = float(state.range(0));
    const double dabs = OurStrokeDabs(r);
    SStrokeDocument doc(r);
    // The canvas already holds strokes, as a picture being painted does.
    for (int n = 0; n < 4; ++n) doc.paint(n);
    int n = 4;
    for (auto _ : state) doc.paint(n++);
    state.counters["dabs"] = dabs;
    state.counters["us/dab"] = benchmark::Counter(dabs * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert) ;
}
BENCHMARK(BM_DocumentStroke)->ArgName("r")->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(2);

// libmypaint's own stroke: a brush of the same radius and hardness, the same samples through
// mypaint_brush_stroke_to, each stroke one atomic section; its dabs counted.
MyPaintSurfaceDrawDabFunction g_drawDab = nullptr;
int64_t g_myPaintDabs = 0;
int CountedDab(MyPaintSurface* s, float x, float y, float r, float cr, float cg, float cb, float o, float h, float ae,
               float ar, float an, float la, float co)
{
    ++g_myPaintDabs;
    return g_drawDab(s, x, y, r, cr, cg, cb, o, h, ae, ar, an, la, co);
}

struct SMyPaintStroke {
    MyPaintSurface* s = reinterpret_cast<MyPaintSurface*>(mypaint_fixed_tiled_surface_new(kSide, kSide));
    MyPaintBrush* brush = mypaint_brush_new();
    int n = 0;
    // dabsPerRadius 0 keeps the brush's default spacing.
    SMyPaintStroke(float r, float dabsPerRadius = 0.0f)
    {
        (void)kOneThread;
        g_drawDab = s->draw_dab;
        s->draw_dab = CountedDab;
        mypaint_brush_from_defaults(brush);
        mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_RADIUS_LOGARITHMIC, std::log(r));
        mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_HARDNESS, 0.8f);
        mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_H, 0.6f);
        mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_S, 0.6f);
        mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_COLOR_V, 0.5f);
        if (dabsPerRadius > 0.0f)
            mypaint_brush_set_base_value(brush, MYPAINT_BRUSH_SETTING_DABS_PER_ACTUAL_RADIUS, dabsPerRadius);
        // The canvas already holds strokes, as on our side.
        for (int k = 0; k < 4; ++k) stroke();
    }
    ~SMyPaintStroke()
    {
        mypaint_brush_unref(brush);
        mypaint_surface_unref(s);
    }
    // One stroke; the dabs it laid.
    int64_t stroke()
    {
        const int64_t before = g_myPaintDabs;
        mypaint_brush_reset(brush);
        mypaint_brush_new_stroke(brush);
        mypaint_surface_begin_atomic(s);
        float x, y, p;
        for (int i = 0; i < kStrokeSamples; ++i) {
            WholeStrokeSample(n, i, x, y, p);
            mypaint_brush_stroke_to(brush, s, x, y, i == 0 ? 0.0f : p, 0.0f, 0.0f, 0.005);
        }
        mypaint_surface_end_atomic(s, nullptr);
        ++n;
        return g_myPaintDabs - before;
    }
};

void BM_MyPaintStrokeTo(benchmark::State& state)
{
    SMyPaintStroke mp(float(state.range(0)));
    int64_t dabs = 0;
    for (auto _ : state) dabs += mp.stroke();
    state.counters["dabs"] = double(dabs) / double(std::max<int64_t>(state.iterations(), 1));
    state.counters["us/dab"] = benchmark::Counter(double(dabs), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MyPaintStrokeTo)->ArgName("r")->Arg(2)->Arg(20)->Unit(benchmark::kMillisecond)->MinTime(2);

// The spacing at which libmypaint's stroke lays as many dabs as ours at radius r: its dab count
// is near proportional to its dabs per radius, so two corrections from the default land within
// a few dabs.
float EqualDabsPerRadius(float r)
{
    static std::map<float, float> found;
    float& d = found[r];
    if (d == 0.0f) {
        const double ours = OurStrokeDabs(r);
        d = 2.0f;  // the brush's default
        for (int k = 0; k < 3; ++k) {
            SMyPaintStroke mp(r, d);
            const double theirs = double(mp.stroke());
            d = float(double(d) * ours / std::max(theirs, 1.0));
        }
    }
    return d;
}

// Ours and libmypaint's stroke_to at equal dab counts, alternating strokes (paired_timing.h): a
// whole stroke through the document, and with merged also the merged image composed after every
// sample as the window composes what a stroke changed. speed_per_dab corrects the ratio for the
// few dabs by which the counts still differ.
void StrokePaired(benchmark::State& state, bool merged, bool fullHistory = true,
                  EStrokeLayer where = EStrokeLayer::alone)
{
    const float r = float(state.range(0));
    worker_pool::SetThreadCount(1);
    const double ourDabs = OurStrokeDabs(r);
    SStrokeDocument doc(r, where);
    int n = 4;
    if (fullHistory)
        n = doc.fillHistory(merged);
    else
        for (int k = 0; k < n; ++k) doc.paint(k, merged);
    SMyPaintStroke mp(r, EqualDabsPerRadius(r));
    int64_t theirDabs = 0, strokes = 0;
    paired_timing::RunPaired(
        state, [&] { doc.paint(n++, merged); }, [&] { theirDabs += mp.stroke(), ++strokes; });
    const double theirs = double(theirDabs) / double(std::max<int64_t>(strokes, 1));
    state.counters["ours_dabs"] = ourDabs;
    state.counters["anchor_dabs"] = theirs;
    state.counters["speed_per_dab"] = state.counters["speed_vs_anchor"] * ourDabs / std::max(theirs, 1.0);
    state.counters["cpu_speed_per_dab"] = state.counters["cpu_speed_vs_anchor"] * ourDabs / std::max(theirs, 1.0);
    worker_pool::SetThreadCount(0);
}

void BM_StrokePaired(benchmark::State& state) { StrokePaired(state, false); }
BENCHMARK_QUIET_AND_BUSY(BM_StrokePaired)->ArgName("r")->Arg(2)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// The same while the history still grows, as in the first hundred strokes of a session: each
// stroke's undo step then takes memory the process never touched.
void BM_StrokePairedGrowingHistory(benchmark::State& state) { StrokePaired(state, false, false); }
BENCHMARK_QUIET_AND_BUSY(BM_StrokePairedGrowingHistory)->ArgName("r")->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_WindowStrokePaired(benchmark::State& state) { StrokePaired(state, true); }
BENCHMARK_QUIET_AND_BUSY(BM_WindowStrokePaired)->ArgName("r")->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// The same with the painted layer inside a normal layer set above the background: each sample's
// box is composed through the set's scratch image.
void BM_WindowStrokeInSetPaired(benchmark::State& state) { StrokePaired(state, true, true, EStrokeLayer::inSet); }
BENCHMARK_QUIET_AND_BUSY(BM_WindowStrokeInSetPaired)->ArgName("r")->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

// Ours alone, as the window paints a stroke, one thread: for a profile of our side. in_set 1
// paints inside a layer set.
void BM_WindowStroke(benchmark::State& state)
{
    worker_pool::SetThreadCount(1);
    SStrokeDocument doc(float(state.range(0)), state.range(1) ? EStrokeLayer::inSet : EStrokeLayer::alone);
    int n = doc.fillHistory(true);
    for (auto _ : state) doc.paint(n++, true);
    worker_pool::SetThreadCount(0);
}
BENCHMARK(BM_WindowStroke)->ArgNames({"r", "in_set"})->Args({20, 0})->Args({20, 1})->Unit(benchmark::kMillisecond)->MinTime(2);

// ---- stroke step latency

void BM_StrokeStepP99(benchmark::State& state) {
    const float radius = float(state.range(0));
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    TStroke stroke{0};
    paper->startPaintModeKV5();
    paper->switchPaintLevel(PAINT_LEVEL_kV5);
    paper->setActiveStroke(&stroke);
    paper->eventEditCreate("bench", paper->FlowImage(), kSide, kSide, 350, false, false);
    SPenParam pp;
    InitPenParam(pp, radius);
    paper->getPenRender5().changePenParam(pp);
    stroke.SetDrawColor(0x00305080u);
    stroke.SetDrawLayer(0);
    TFlowImage& flow = paper->FlowImage();
    // Wall time, and the process's processor time, which a loaded machine does not stretch.
    auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    std::vector<double> ms, cpu;
    int n = 0;
    for (auto _ : state) {
        constexpr int kSamples = 400;
        for (int i = 0; i < kSamples; ++i) {
            const float t = float(i) / float(kSamples - 1);
            const float x = 300.0f + 3400.0f * t;
            const float y = 400.0f + float(n % 10) * 320.0f + 150.0f * std::sin(12.0f * t);
            const float p = 0.3f + 0.7f * std::fabs(std::sin(5.0f * t));
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = cpuMs();
            if (i == 0)
                paper->eventStrokeBegin5(flow, stroke, x, y, p, true);
            else
                paper->eventStrokeAdd5(flow, stroke, x, y, p, true);
            sBox box;
            paper->getLastUpdateBox(stroke, box);
            if (box.w > 0 && box.h > 0) paper->UpdateMergedImage(0, &box);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            cpu.push_back(cpuMs() - c0);
        }
        sBox end;
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuMs();
        paper->eventStrokeEnd5(flow, stroke, end, true);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(cpuMs() - c0);
        ++n;
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
    state.counters["p99_cpu_ms"] = cpu[std::min(cpu.size() - 1, cpu.size() * 99 / 100)];
}
BENCHMARK(BM_StrokeStepP99)->ArgName("r")->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(6);

// Collects each run's figure and prints ours as a multiple of libmypaint's.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> figure;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto perDab = r.counters.find("speed_per_dab");
            if (perDab != r.counters.end()) {
                figure[r.benchmark_name()] = double(perDab->second);
                figure[r.benchmark_name() + "/cpu"] = double(r.counters.at("cpu_speed_per_dab"));
                continue;
            }
            const auto cpuRatio = r.counters.find("cpu_ratio");
            if (cpuRatio != r.counters.end()) figure[r.benchmark_name() + "/cpu"] = double(cpuRatio->second);
            const auto ratio = r.counters.find("ratio");
            if (ratio != r.counters.end()) {
                figure[r.benchmark_name()] = double(ratio->second);
                continue;
            }
            const auto it = r.counters.find("dabs/s");
            const auto per = r.counters.find("us/dab");
            figure[r.benchmark_name()] = it != r.counters.end()    ? double(it->second)
                                         : per != r.counters.end() ? double(per->second)
                                                                   : r.GetAdjustedRealTime();
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // With --benchmark_repetitions the median of the repetitions stands for each figure.
    auto get = [&](const std::string& k) {
        auto it = rep.figure.find(k + "_median");
        if (it == rep.figure.end()) it = rep.figure.find(k);
        return it != rep.figure.end() ? it->second : 0.0;
    };
    std::printf("\nours / libmypaint, same dabs, same run:\n");
    for (const char* r : {"2", "20", "200"}) {
        const double a = get(std::string("BM_OurDab/r:") + r), b = get(std::string("BM_MyPaintDab/r:") + r);
        if (a > 0 && b > 0) std::printf("  dabs r=%-4s %10.0f vs %10.0f dabs/s  = %.2fx (goal >= 2x)\n", r, a, b, a / b);
    }
    for (const char* machine : {"quiet", "busy"}) {
        for (const char* r : {"2", "20"}) {
            const double ratio = get(std::string("BM_DabsPaired/") + machine + "/r:" + r + "/min_time:1.000");
            if (ratio > 0) std::printf("  dabs r=%-4s %-5s machine, in alternating batches: %.2fx (goal >= 2x)\n", r, machine, ratio);
        }
        if (const double ratio = get(std::string("BM_RenderDabsPaired/") + machine + "/min_time:1.000"); ratio > 0)
            std::printf("  render mode's dabs, engine alone, %-5s machine, in alternating batches: %.2fx\n", machine, ratio);
    }
    for (const char* r : {"2", "20"}) {
        const double a = get(std::string("BM_DocumentStroke/r:") + r + "/min_time:2.000");
        const double b = get(std::string("BM_MyPaintStrokeTo/r:") + r + "/min_time:2.000");
        if (a > 0 && b > 0)
            std::printf("  stroke through the document r=%-3s %.3f vs stroke_to %.3f us a dab = %.2fx (goal >= 1.5x)\n", r,
                        a * 1e6, b * 1e6, b / a);
    }
    for (const char* machine : {"quiet", "busy"}) {
        for (const char* r : {"2", "20"}) {
            const std::string row = std::string("BM_StrokePaired/") + machine + "/r:" + r + "/min_time:2.000/manual_time";
            if (const double ratio = get(row); ratio > 0)
                std::printf("  stroke through the document r=%-3s %-5s machine, alternating with stroke_to, equal dabs: %.2fx wall, "
                            "%.2fx processor time (goal >= 1.5x)\n", r, machine, ratio, get(row + "/cpu"));
        }
        const std::string growing = std::string("BM_StrokePairedGrowingHistory/") + machine + "/r:20/min_time:2.000/manual_time";
        if (const double ratio = get(growing); ratio > 0)
            std::printf("  the same r=20   %-5s machine while the history grows: %.2fx wall, %.2fx processor time\n", machine,
                        ratio, get(growing + "/cpu"));
        for (const char* where : {"", "InSet"}) {
            const std::string row = std::string("BM_WindowStroke") + where + "Paired/" + machine + "/r:20/min_time:2.000/manual_time";
            if (const double ratio = get(row); ratio > 0)
                std::printf("  stroke as the window paints it r=20%s %-5s machine, alternating with stroke_to, equal dabs: %.2fx "
                            "wall, %.2fx processor time (goal >= %s)\n", where[0] ? ", in a layer set," : "", machine, ratio,
                            get(row + "/cpu"), machine[0] == 'q' ? "1.5x" : "1.0x");
        }
    }
    const double theirs = get("BM_MyPaintRenderDabs/iterations:2");
    // Two threads pinned to one core take turns on it: that row means something only with two.
    cpu_set_t cpus;
    const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 0;
    for (const char* t : {"1", "2"}) {
        const double ours = get(std::string("BM_RenderModeR20/threads:") + t + "/iterations:2");
        if (ours > 0 && theirs > 0)
            std::printf("  render mode r=20, %s thread%s: %.0f ms vs libmypaint laying its dabs %.0f ms = %.2fx (goal >= 1.5x)%s\n", t,
                        t[0] == '1' ? "" : "s", ours, theirs, theirs / ours,
                        t[0] == '2' && cores == 1 ? " [one core only: run under taskset -c N,M]" : "");
    }
    for (const char* machine : {"quiet", "busy"}) {
        const std::string row = std::string("BM_RenderModePaired/") + machine + "/iterations:4";
        if (const double ratio = get(row); ratio > 0)
            std::printf("  render mode r=20, 1 thread, %-5s machine, alternating with libmypaint: %.2fx wall time, %.2fx processor "
                        "time (goal >= 1.5x)\n", machine, ratio, get(row + "/cpu"));
    }
    benchmark::Shutdown();
    if (g_recorded) fs::remove(Recording().path);
    return 0;
}
