// The PNG writer of render mode beside libpng writing the same picture at its default settings
// (adaptive filters, default compression), the way the program wrote PNG files before: time and
// file size. The picture is a 4000 x 4000 canvas with 120 strokes of the newest engine at r = 20,
// like the render-mode anchor's output, and a 1000 x 1000 crop of it with alpha. Single-thread
// figures under `taskset -c N`; the thread counts 2 and 8 show what the pool gives.
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "brush/stroke.h"
#include "document/paper.h"
#include "image/tmtc.h"
#include "platform/sablewick_image.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"
#include "tools/sample_session.h"

namespace fs = std::filesystem;

namespace {

// Pixels row by row without padding, w per row. Each value has blue in the lowest byte and alpha
// in the highest, which is what the writers below are set up for.
struct SPicture {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px;
};

SPicture Painted()
{
    constexpr int kSide = 4000;
    TPaper* paper = nullptr;
    // The document is held by doc, and paper is only a pointer into it filled in by the call. Both
    // are gone on return, so the composed pixels are copied out first.
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
    TStroke stroke(5);
    BeginSampleDocument(*paper, stroke, "png", kSide, kSide);
    CRandomSampleStrokes strokes(4242);
    for (int i = 0; i < 120; ++i) PaintSampleStroke(*paper, stroke, strokes.next(kSide, 40.0f, 0.0f), 64);
    const TMTC& img = *doc->composedImage();
    SPicture out{img.Width(), img.Height(), {}};
    out.px.resize(size_t(out.w) * size_t(out.h));
    for (int32_t y = 0; y < out.h; ++y)
        for (int32_t x = 0; x < out.w; ++x) out.px[size_t(y) * out.w + x] = img.pixelAt(x, y)->all;
    return out;
}

const SPicture& Canvas()
{
    // Painted once, on first use, and shared by both writers so that they encode identical pixels.
    // The benchmarks fetch it before their loops, which keeps the painting out of the timing.
    static const SPicture p = Painted();
    return p;
}

// A corner of the canvas where strokes cross, its alpha made to vary along the rows.
const SPicture& AlphaCrop()
{
    static const SPicture p = [] {
        const SPicture& c = Canvas();
        SPicture out{1000, 1000, std::vector<uint32_t>(1000 * 1000)};
        // The crop covers 1500 to 2499 on both axes. Alpha is x * 255 / 999 in integers: 0 at the
        // left edge, 127 at x = 500, 255 at x = 999.
        for (int32_t y = 0; y < out.h; ++y)
            for (int32_t x = 0; x < out.w; ++x)
                out.px[size_t(y) * 1000 + x] = (c.px[size_t(y + 1500) * c.w + x + 1500] & 0xFFFFFFu) |
                                               (uint32_t(x * 255 / 999) << 24);
        return out;
    }();
    return p;
}

const std::string& OutPath()
{
    // The process id keeps two runs at the same time from overwriting each other's file.
    static const std::string p = (fs::temp_directory_path() / ("kestrova_png_bench_" + std::to_string(getpid()) +
                                                               ".png")).string();
    return p;
}

// libpng requires that an error handler never returns, so this one jumps back to the setjmp in
// LibpngWrite.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The earlier writer: libpng with its default filters and compression, row by row.
bool LibpngWrite(const std::string& path, const SPicture& p, bool alpha)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, nullptr);
    png_infop info = png_create_info_struct(png);
    // Reached a second time, with a nonzero result, when PngError jumps. The file and both structs
    // were set before the setjmp and not changed since, so their values are still defined here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(p.w), uint32_t(p.h), 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // 72 dpi is 72 / 0.0254 = 2834.6 pixels per metre, rounded to 2835, matching the dpi BM_Ours
    // asks for.
    png_set_pHYs(png, info, 2835, 2835, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_set_bgr(png);
    // An RGB file takes 3 bytes per pixel, but the rows hold 4. The filler setting makes libpng
    // drop the last byte of each pixel; without it the rows would be read out of step.
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int32_t y = 0; y < p.h; ++y)
        png_write_row(png, reinterpret_cast<png_bytep>(const_cast<uint32_t*>(p.px.data() + size_t(y) * p.w)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only now, so a failed close counts as a failed write.
    return std::fclose(f) == 0;
}

void Report(benchmark::State& state, const SPicture& p)
{
    // Reads the size of the file the last iteration left, so it must run after the timing loop.
    state.counters["MB"] = double(fs::file_size(OutPath())) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.px.size()) * 4);
}

void BM_Libpng(benchmark::State& state)
{
    const bool alpha = state.range(0) != 0;
    const SPicture& p = alpha ? AlphaCrop() : Canvas();
    for (auto _ : state)
        if (!LibpngWrite(OutPath(), p, alpha)) state.SkipWithError("libpng failed");
    Report(state, p);
}
BENCHMARK(BM_Libpng)->ArgName("alpha")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Ours(benchmark::State& state)
{
    const bool alpha = state.range(0) != 0;
    const SPicture& p = alpha ? AlphaCrop() : Canvas();
    // The thread count is shared by the whole process, so it is put back to 0 after the loop and
    // does not carry over into later benchmarks.
    worker_pool::SetThreadCount(int32_t(state.range(1)));
    sablewick::PngOptions o;
    o.withAlpha = alpha;
    o.dpi = 72;
    o.runTasks = &worker_pool::RunTasks;
    for (auto _ : state)
        if (sablewick::EncodePNG(OutPath(), p.px.data(), p.w, p.h, p.w, o) != 0) state.SkipWithError("failed");
    worker_pool::SetThreadCount(0);
    Report(state, p);
}
BENCHMARK(BM_Ours)
    ->ArgNames({"alpha", "threads"})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({0, 8})
    ->Args({1, 1})
    ->Args({1, 8})
    ->Unit(benchmark::kMillisecond);

// Prints each of our figures as a ratio to libpng's (time and size).
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const std::string name = r.benchmark_name();
            const double t = r.GetAdjustedRealTime();
            // A run without the counter gets size 0, since at() would throw on a missing key.
            const double mb = r.counters.count("MB") ? double(r.counters.at("MB")) : 0.0;
            figures[name] = {t, mb};
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nours / libpng, same picture, same run (time, size):\n");
        for (const char* a : {"0", "1"}) {
            // The key must match the name built from the benchmark and its ArgName, such as
            // BM_Libpng/alpha:0. If a filter left that run out, there is nothing to divide by.
            const auto base = figures.find(std::string("BM_Libpng/alpha:") + a);
            if (base == figures.end()) continue;
            for (const auto& [name, f] : figures) {
                // rfind from position 0 is a prefix test, matching for example
                // BM_Ours/alpha:0/threads:8. Both times are per iteration in milliseconds, so 0.25
                // means a quarter of libpng's time.
                if (name.rfind(std::string("BM_Ours/alpha:") + a + "/", 0) != 0) continue;
                std::printf("  %-28s time %.2f  size %.3f\n", name.c_str(), f.first / base->second.first,
                            f.second / base->second.second);
            }
        }
        // Every benchmark writes to this one path, so it can be removed only after all have run.
        std::remove(OutPath().c_str());
    }

private:
    std::map<std::string, std::pair<double, double>> figures;
};

}  // namespace

// Written out instead of using the library's main macro, because the ratio reporter has to be
// passed in.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
