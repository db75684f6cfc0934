// Render mode on a recording of 500 strokes across a 4000 x 4000 canvas: wall time of the whole
// run, peak memory of the process, and the shares of the brush engine (stroke entry points),
// composing (merged images) and output (PNG) in it.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "brush/stroke.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"
#include "tools/sample_session.h"

namespace fs = std::filesystem;

namespace {

// Plays a recorded painting session through render mode and splits the wall time by kind of work.
// Recording() paints and exports the session once; each iteration then hands RunRenderMode a new
// CTimedDocument, which forwards to a real document and adds up the seconds spent in stroke and
// composing calls. Whatever those two sums do not cover is reported as output and player time. The
// shares are taken over the sums of all iterations.
constexpr int kSide = 4000;
constexpr int kStrokes = 500;

using Clock = std::chrono::steady_clock;

// Times the calls that reach the engine and the compositor, and forwards everything.
class CTimedDocument final : public IRenderDocument {
 public:
  // Takes ownership of the real document, which lives as long as this wrapper.
  explicit CTimedDocument(std::unique_ptr<IRenderDocument> d) : doc(std::move(d)) {}
  // Seconds summed over the wrapper's life. They are never reset, so a new run needs a new
  // wrapper.
  double engine = 0, compose = 0;

  // Calls forwarded without timed(), like this one, fall into the remainder that BM_RenderMode
  // reports as output and player.
  bool eventEditCreate(int32_t pw, int32_t ph, int32_t lw, int32_t lh, int32_t dpi, bool c, bool o) override {
    return doc->eventEditCreate(pw, ph, lw, lh, dpi, c, o);
  }
  void setInitialRuler() override { doc->setInitialRuler(); }
  bool EventEditPC(uint32_t c) override { return doc->EventEditPC(c); }
  bool switchVisCanvasColor(bool sw, bool bg, bool u) override { return doc->switchVisCanvasColor(sw, bg, u); }
  void setVramMixVersion(uint32_t v) override { doc->setVramMixVersion(v); }
  void setGradationFX(const sPos& a, const sPos& b) override { doc->setGradationFX(a, b); }
  void setGradType(uint8_t k, uint8_t m, uint8_t r, int32_t n) override { doc->setGradType(k, m, r, n); }
  bool eventMaskEnable(bool sw) override { return doc->eventMaskEnable(sw); }
  bool documentCommand(uint8_t c, const uint8_t* p, uint32_t n) override { return doc->documentCommand(c, p, n); }
  int32_t getLayerCount() const override { return doc->getLayerCount(); }
  int32_t ActiveLayer() const override { return doc->ActiveLayer(); }
  int32_t ActiveMask() const override { return doc->ActiveMask(); }
  int32_t getMaskCount() const override { return doc->getMaskCount(); }
  bool EventLayerActive(int32_t i) override { return doc->EventLayerActive(i); }
  bool eventSelectActivate(int32_t m) override { return doc->eventSelectActivate(m); }
  bool layerState(int32_t i, SEvLayerState& s) const override { return doc->layerState(i, s); }
  bool isLayerSetMarker(int32_t i) const override { return doc->isLayerSetMarker(i); }
  bool setLayerMaskProtected(int32_t i, bool l) override { return doc->setLayerMaskProtected(i, l); }
  bool eventLayerAdd(int32_t i, int32_t w, int32_t h, uint8_t m, uint8_t o, bool v) override {
    return doc->eventLayerAdd(i, w, h, m, o, v);
  }
  bool EventLayerMode(int32_t i, uint8_t m) override { return doc->EventLayerMode(i, m); }
  bool EventLayerTrans(int32_t i, uint8_t o) override { return doc->EventLayerTrans(i, o); }
  bool EventLayerVisible(int32_t i, bool v) override { return doc->EventLayerVisible(i, v); }
  bool layerCommand(uint8_t g, uint8_t c, const uint8_t* p, uint32_t n) override { return doc->layerCommand(g, c, p, n); }
  ePaintLevel getActPaintLevel() const override { return doc->getActPaintLevel(); }
  bool switchPaintLevel(ePaintLevel l) override { return doc->switchPaintLevel(l); }
  // The three stroke calls share one sum, so engine covers a stroke from begin to end but not the
  // player's work between the calls.
  bool strokeBegin(int e, TStroke& s, float x, float y, float p) override {
    return timed(engine, [&] { return doc->strokeBegin(e, s, x, y, p); });
  }
  bool strokeAdd(int e, TStroke& s, float x, float y, float p) override {
    return timed(engine, [&] { return doc->strokeAdd(e, s, x, y, p); });
  }
  bool strokeEnd(int e, TStroke& s, sBox& b) override {
    return timed(engine, [&] { return doc->strokeEnd(e, s, b); });
  }
  bool applyPenStatus(uint8_t c) override { return doc->applyPenStatus(c); }
  bool setPlayNibImage(int e, int32_t w, int32_t h, const uint8_t* px, uint16_t z) override {
    return doc->setPlayNibImage(e, w, h, px, z);
  }
  void UpdateMergedImages(const sBox* b) override {
    // timed() expects a bool from its callable, so this void call returns a dummy true.
    timed(compose, [&] { doc->UpdateMergedImages(b); return true; });
  }
  // Hands out the real document's own object; calls the player makes on it directly do not pass
  // through the timers.
  CEventMngr& playEventMngr() override { return doc->playEventMngr(); }
  void startPaintModeKV5() override { doc->startPaintModeKV5(); }
  const TMTC* composedImage() override {
    const TMTC* r = nullptr;
    // The pointer leaves through the captured r, because timed() can only return a bool.
    timed(compose, [&] { r = doc->composedImage(); return true; });
    return r;
  }
  int32_t PaperDPI() const override { return doc->PaperDPI(); }
  bool isVisCanvasColor() const override { return doc->isVisCanvasColor(); }
  uint32_t CanvasColor() const override { return doc->CanvasColor(); }
  IEventFileDocument& fileDocument() override { return doc->fileDocument(); }

 private:
  // Runs f, adds its elapsed seconds to the given sum and passes its result on. The wrapped
  // document calls itself and not this wrapper, so work it starts inside a timed call is not
  // counted twice.
  template <class F>
  static bool timed(double& into, F f) {
    const auto t0 = Clock::now();
    const bool r = f();
    into += std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
  }
  std::unique_ptr<IRenderDocument> doc;
};

// Makes the recording on the first call and returns the same path afterwards. The process id in
// the name keeps benchmarks running at the same time from overwriting each other's file.
const std::string& Recording() {
  static const std::string path = [] {
    const std::string p = (fs::temp_directory_path() / ("kestrova_bench_" + std::to_string(getpid()) + ".ke5")).string();
    TPaper* paper = nullptr;
    // The document is owned by doc; paper only points to the TPaper behind it and must not be used
    // after doc is gone. Both end with this lambda, before any timed run.
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
    TStroke stroke(5);
    BeginSampleDocument(*paper, stroke, "bench", kSide, kSide);
    // A fixed seed, so each process paints the same strokes and results can be compared between
    // builds.
    CRandomSampleStrokes strokes(12345);
    for (int i = 0; i < kStrokes; ++i) PaintSampleStroke(*paper, stroke, strokes.next(kSide, 4.0f, 40.0f), 64);
    ExportEventFile(p, doc->fileDocument(), false, 0, -1, true);
    return p;
  }();
  return path;
}

void BM_RenderMode(benchmark::State& state) {
  // Fetched ahead of the loop, so painting and exporting the session stay out of the measured
  // time.
  const std::string& path = Recording();
  const std::string out = (fs::temp_directory_path() / ("kestrova_bench_out_" + std::to_string(getpid()))).string();
  fs::create_directories(out);
  double engine = 0, compose = 0, total = 0;
  for (auto _ : state) {
    SRenderOptions o;
    o.render = true;
    o.viewer = true;  // no protected copy: the run measures playing and the picture
    o.png = true;
    o.outDir = out;
    // Built before t0, so creating the document is left out of total and of the shares, although
    // the benchmark's own time per iteration includes it.
    CTimedDocument doc(CreatePaperRenderDocument());
    const auto t0 = Clock::now();
    const SRenderReport r = RunRenderMode(doc, o, path);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    if (r.code != kRenderDone) state.SkipWithError("render failed");
    engine += doc.engine;
    compose += doc.compose;
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // Linux gives ru_maxrss in KiB, hence the division by 1024. It is the high-water mark of the
  // whole process, so it also covers painting the recording and anything that ran earlier.
  state.counters["peak_MiB"] = double(ru.ru_maxrss) / 1024.0;
  state.counters["engine_%"] = 100.0 * engine / total;
  state.counters["compose_%"] = 100.0 * compose / total;
  // With 10 s in total, 6 s of engine and 3 s of composing, the shares are 60, 30 and 10; the
  // three add up to 100 by construction.
  state.counters["output_player_%"] = 100.0 * (total - engine - compose) / total;
  fs::remove_all(out);
}
BENCHMARK(BM_RenderMode)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
