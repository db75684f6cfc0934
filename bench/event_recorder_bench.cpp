// Cost of recording stroke samples, and throughput of writing and reading event chunks.
#include <benchmark/benchmark.h>

#include <cmath>

#include "events/event_file.h"
#include "events/event_mngr.h"
#include "events/event_source.h"

namespace {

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
    if (m.getCurLength() > (64u << 20)) {
      state.PauseTiming();
      m.startRecording(42, 42);
      if (!recording) m.pushEventFin();
      state.ResumeTiming();
    }
    m.pushEventStrokeBegin(10, 10, 0.5f);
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

// A recording of about 100 MB of stroke packets.
CEventMngr& BigRecording() {
  static BenchDocument doc;
  static CEventMngr m(&doc);
  static bool made = false;
  if (!made) {
    m.startRecording(42, 42);
    m.pushEventCreatePaper(2000, 2000, 2000, 2000);
    int k = 0;
    while (m.getTopEventPos() < (100u << 20)) {
      m.pushEventStrokeBegin(0, 0, 0.5f);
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
    CEvMemStream s;
    s.data().reserve(m.getTopEventPos() / 2);
    benchmark::DoNotOptimize(WriteEventPacketChunk(s, m, {2000, 2000}, -1, nullptr, 0));
  }
  state.SetBytesProcessed(state.iterations() * int64_t{m.getTopEventPos()});
}
BENCHMARK(BM_ExportPacketChunk)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadPacketChunk(benchmark::State& state) {
  CEventMngr& m = BigRecording();
  CEvMemStream s;
  WriteEventPacketChunk(s, m, {2000, 2000}, -1, nullptr, 0);
  CEventMngr into(nullptr);
  into.start(8, 8);
  for (auto _ : state) {
    s.seek(0);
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
    CEvMemStream s;
    s.data().reserve(m.getTopEventPos() + 64);
    WriteEventStreamChunk(s, m, {2000, 2000});
    s.seek(0);
    benchmark::DoNotOptimize(ReadEventChunks(s, into, nullptr, true));
  }
  state.SetBytesProcessed(state.iterations() * int64_t{m.getTopEventPos()});
}
BENCHMARK(BM_StreamChunkRoundTrip)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
