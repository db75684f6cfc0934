// Render mode on an older event file of 300 strokes across a 2000 x 2000 document, once as it is
// (no undo record: render mode keeps no layer history) and once with an undo record at its end
// (the history is kept for it all the way, as every older file was played before). Run under
// `taskset -c N`; the figure to read is the ratio of the two.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "playback/play_paper.h"
#include "playback/render_mode.h"
#include "playback/render_mode_run.h"
#include "tests/events/wpe_stream_builder.h"

namespace fs = std::filesystem;

namespace {

std::string WriteStream(bool undoAtEnd)
{
    constexpr int kSide = 2000;
    WpeStream s;
    s.create(kSide, kSide);
    uint32_t seed = 99;
    auto next = [&] { return seed = seed * 1103515245u + 12345u, int16_t((seed >> 8) % kSide); };
    for (int i = 0; i < 300; ++i) {
        std::vector<WpePoint> pts;
        const int16_t x0 = next(), y0 = next(), x1 = next(), y1 = next();
        for (int k = 0; k <= 24; ++k)
            pts.push_back({int16_t(x0 + (x1 - x0) * k / 24), int16_t(y0 + (y1 - y0) * k / 24), int16_t(600 + 16 * k)});
        s.stroke(0, 0, seed & 0xFFFFFF, 5120, pts);
    }
    if (undoAtEnd) s.code(272).u8(0);
    s.end();
    const std::string path = (fs::temp_directory_path() / ("kestrova_wpe_bench_" + std::to_string(getpid()) +
                                                           (undoAtEnd ? "_undo" : "_plain") + ".wpe")).string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(s.bytes.data()), std::streamsize(s.bytes.size()));
    return path;
}

void BM_WpeRender(benchmark::State& state)
{
    const bool undo = state.range(0) != 0;
    const std::string path = WriteStream(undo);
    const std::string out = path + ".out";
    fs::create_directories(out);
    for (auto _ : state) {
        SRenderOptions o;
        o.render = true;
        o.viewer = true;
        o.outDir = out;
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        if (RunRenderMode(*doc, o, path).code != kRenderDone) state.SkipWithError("render failed");
    }
    fs::remove_all(out);
    fs::remove(path);
}
BENCHMARK(BM_WpeRender)->ArgName("undo_record")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
