// Cost of recording stroke samples, and throughput of writing and reading event chunks.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/brush_bench_pipeline.h"
#include "brush/pen_render5.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr5.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "events/event_source.h"

namespace {

// Measures event recording from three sides: the bare cost of pushing samples, the recorder's
// share of a real stroke, and the throughput of writing and reading chunks. The stroke benchmarks
// push into an event manager whose state questions are answered here with empty defaults, so the
// answers cost next to nothing. The chunk benchmarks share one large recording, built by whichever
// runs first before its timed loop starts.
class BenchDocument : public IEventRecordSource {
 public:
  ePaintLevel paintLevel() const override { return PAINT_LEVEL_kV5; }
  void paperState(SEvPaperState& out) const override { out = {}; }
  void strokeState(SEvStrokeState& out) const override { out = {}; }
  bool layerState(int32_t, SEvLayerState& out) const override { out = {}; return true; }
  bool toneState(SEvToneSource&) const override { return false; }
  void gradSlotImage(std::vector<uint8_t>& out) const override { out.clear(); }
  void penEngineState(int, SEvPenEngineState& out) const override { out = {}; }
  bool activeNib(SEvNibSource&) const override { return false; }
};

// One stroke of state.range(0) samples per iteration; the recorder on or off.
void StrokeSamples(benchmark::State& state, bool recording) {
  BenchDocument doc;
  CEventMngr m(&doc);
  m.startRecording(42, 42);
  if (!recording) m.pushEventFin();  // state esEnd: every operation is a no-op
  const int samples = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Caps the recording at 64 MiB however many iterations run. The restart happens with the clock
    // stopped, and the off case must end the new recording again, or the following strokes would
    // be recorded.
    if (m.getCurLength() > (64u << 20)) {
      state.PauseTiming();
      m.startRecording(42, 42);
      if (!recording) m.pushEventFin();
      state.ResumeTiming();
    }
    m.pushEventStrokeBegin(10, 10, 0.5f);
    // Starts at 1 because the begin event carries the first sample: an argument of 200 gives one
    // begin and 199 adds, which matches the 200 items counted per iteration.
    for (int i = 1; i < samples; ++i) {
      const float t = static_cast<float>(i);
      benchmark::DoNotOptimize(m.pushEventStrokeAdd(t, t * 0.5f, 0.5f));
    }
    m.pushEventStrokeEnd();
  }
  state.SetItemsProcessed(state.iterations() * samples);
}

void BM_StrokeSampleRecorded(benchmark::State& state) { StrokeSamples(state, true); }
void BM_StrokeSampleNotRecorded(benchmark::State& state) { StrokeSamples(state, false); }
BENCHMARK(BM_StrokeSampleRecorded)->Arg(200);
BENCHMARK(BM_StrokeSampleNotRecorded)->Arg(200);

// The share the recorder takes of a real stroke: 1500 samples through the fifth-generation stroke
// manager with a small brush (the cheapest dabs, so the largest share), each sample recorded first
// as the document's entry points do, with the recorder on (arg 1) or off (arg 0).
void BM_StrokeThroughEngine(benchmark::State& state) {
  constexpr int kSide = 1200, kSamples = 1500;
  const bool recording = state.range(1) != 0;
  TStroke stroke(0);
  CPenRender5 render(&stroke);
  kestrova_bench::BenchPipeline pipe;
  render.setPixelPipeline(&pipe);
  render.changeGradeParam(SGradeMapParam{GMAP_ROUNDTOP, 0, 0});
  render.changeMode(255, 255, -1, 1);
  SPenParam pp;
  InitPenParam(pp, static_cast<float>(state.range(0)));
  render.changePenParam(pp);
  CStrokeMngr5 mngr(&stroke, &render);
  SStrokeParam sp;
  InitStrokeParam(sp);
  mngr.setParam(sp);
  // The planes below hold raw pointers into these two vectors, so neither may be resized while the
  // stroke manager draws. They are not cleared between iterations; later strokes land on what
  // earlier ones left.
  std::vector<uint8_t> alpha(static_cast<size_t>(kSide) * kSide);
  std::vector<sBGRA> image(static_cast<size_t>(kSide) * kSide, sBGRA{.all = 0xFFFFFFFFu});
  const SAlphaFlowPlane ch{alpha.data(), kSide, kSide, kSide};
  const SFlowImagePlane im{image.data(), kSide, kSide, kSide};
  std::vector<SStrokeData> samples(kSamples);
  // The path is computed ahead so that the sines stay out of the timed loop. x runs from 100 to
  // 1100 and y stays within 200 to 1000, so sample centres stay inside the 1200 pixel square;
  // pressure stays between 0.3 and 1.
  for (int i = 0; i < kSamples; ++i) {
    const float t = static_cast<float>(i) / (kSamples - 1);
    samples[i].x = 100.0f + t * 1000.0f;
    samples[i].y = 600.0f + 400.0f * std::sin(t * 6.0f);
    samples[i].p = 0.3f + 0.7f * std::fabs(std::sin(t * 9.0f));
  }
  BenchDocument doc;
  CEventMngr m(&doc);
  m.startRecording(42, 42);
  if (!recording) m.pushEventFin();
  for (auto _ : state) {
    if (m.getCurLength() > (32u << 20)) m.startRecording(42, 42);
    m.pushEventStrokeBegin(samples[0].x, samples[0].y, samples[0].p);
    mngr.InitStroke(0, im, ch, &stroke);
    mngr.start(samples[0], nullptr, 0, 0, 0xFFFFFF);
    for (int i = 1; i < kSamples; ++i) {
      m.pushEventStrokeAdd(samples[i].x, samples[i].y, samples[i].p);
      mngr.add(samples[i]);
      // Runs the stroker after each added sample, not once at the end, so recording and drawing
      // alternate sample by sample.
      benchmark::DoNotOptimize(mngr.stroker());
    }
    mngr.endStroke();
    m.pushEventStrokeEnd();
  }
  state.SetItemsProcessed(state.iterations() * kSamples);
}
// Four runs: r 2 and 20, each with rec 0 and 1. The recorder's share is the difference between the
// two rec runs at the same r.
BENCHMARK(BM_StrokeThroughEngine)->ArgNames({"r", "rec"})->ArgsProduct({{2, 20}, {0, 1}})->Unit(benchmark::kMillisecond);

// A recording of about 100 MB of stroke packets.
CEventMngr& BigRecording() {
  // Declared before the manager that keeps its address: function statics are destroyed in reverse
  // order, so the source outlives its user.
  static BenchDocument doc;
  static CEventMngr m(&doc);
  static bool made = false;
  if (!made) {
    m.startRecording(42, 42);
    m.pushEventCreatePaper(2000, 2000, 2000, 2000);
    int k = 0;
    // The size is checked between strokes only, so the recording ends slightly past 100 MiB, with
    // its last stroke complete.
    while (m.getTopEventPos() < (100u << 20)) {
      m.pushEventStrokeBegin(0, 0, 0.5f);
      // k runs on across strokes, so consecutive strokes carry different coordinates; t wraps to 0
      // after 3999.
      for (int i = 1; i < 500; ++i, ++k) {
        const float t = static_cast<float>(k % 4000);
        m.pushEventStrokeAdd(t + std::sin(t) * 3.0f, t * 0.25f, 0.3f + 0.5f * std::cos(t * 0.1f));
      }
      m.pushEventStrokeEnd();
    }
    made = true;
  }
  return m;
}

void BM_ExportPacketChunk(benchmark::State& state) {
  CEventMngr& m = BigRecording();
  for (auto _ : state) {
    // A new stream per iteration, so the growth of its buffer is part of the measured time.
    TMemoryStream s;
    benchmark::DoNotOptimize(WriteEventPacketChunk(s, m, {2000, 2000}, -1, nullptr, 0));
  }
  // The rate is based on the recording's size in memory, not on the bytes that reach the stream.
  state.SetBytesProcessed(state.iterations() * int64_t{m.getTopEventPos()});
}
BENCHMARK(BM_ExportPacketChunk)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadPacketChunk(benchmark::State& state) {
  CEventMngr& m = BigRecording();
  TMemoryStream s;
  // Written once outside the loop, so only reading is timed.
  WriteEventPacketChunk(s, m, {2000, 2000}, -1, nullptr, 0);
  CEventMngr into(nullptr);
  into.start(8, 8);
  for (auto _ : state) {
    // Writing, and then each read, moves the stream position, so it must go back to the start
    // before the next read.
    s.SetPosition(0);
    benchmark::DoNotOptimize(ReadEventChunks(s, into, nullptr, true));
  }
  state.SetBytesProcessed(state.iterations() * int64_t{m.getTopEventPos()});
}
BENCHMARK(BM_LoadPacketChunk)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StreamChunkRoundTrip(benchmark::State& state) {
  CEventMngr& m = BigRecording();
  CEventMngr into(nullptr);
  into.start(8, 8);
  for (auto _ : state) {
    TMemoryStream s;
    WriteEventStreamChunk(s, m, {2000, 2000});
    s.SetPosition(0);
    benchmark::DoNotOptimize(ReadEventChunks(s, into, nullptr, true));
  }
  // Counts the recording once per iteration although it is both written and read, so the rate is
  // that of the whole round trip.
  state.SetBytesProcessed(state.iterations() * int64_t{m.getTopEventPos()});
}
BENCHMARK(BM_StreamChunkRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
