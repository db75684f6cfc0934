// Opening an 8000 x 8000 PNG as the program does (the picture read, the document built around it
// with its recording, its layer's reduced levels and its merged image), beside libpng decoding the
// same file into a new buffer of 32-bit pixels, in alternating iterations, quiet and with a process
// streaming memory beside it (busy_machine.h); speed_vs_anchor is libpng's time over the open's.
// The peak memory each adds to the process is measured in a child process that has opened nothing
// before. The two-thread rows show what a second core gives.
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "bench/paired_timing.h"
#include "document/image_import.h"
#include "document/image_open.h"
#include "document/paper.h"
#include "events/event_mngr.h"
#include "image/tmtc.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kSide = 8000;
constexpr double kRawBytes = double(kSide) * kSide * 4;

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// A painted-looking picture written by libpng at its defaults (adaptive filters, level 6), as
// another program would hand it over: colour ramps, soft blobs and a little grain.
const std::string& PngPath()
{
    static const std::string path = [] {
        const std::string p = (fs::temp_directory_path() / ("kestrova_open_bench_" + std::to_string(getpid()) + ".png")).string();
        FILE* f = std::fopen(p.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_write_struct(&png, &info);
            std::fclose(f);
            return std::string();
        }
        png_init_io(png, f);
        png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_pHYs(png, info, 5906, 5906, PNG_RESOLUTION_METER);
        png_write_info(png, info);
        std::mt19937 rng(11);
        std::vector<uint8_t> row(size_t(kSide) * 3);
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                const int32_t g = int32_t(rng() & 3);
                const int32_t cx = (x / 500) * 500 + 250, cy = (y / 500) * 500 + 250;
                const int32_t d2 = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 256;
                const int32_t blob = d2 < 600 ? 600 - d2 : 0;
                row[size_t(x) * 3 + 0] = uint8_t(std::min(255, (x * 255) / kSide + g));
                row[size_t(x) * 3 + 1] = uint8_t(std::min(255, (y * 200) / kSide + blob / 12));
                row[size_t(x) * 3 + 2] = uint8_t(std::min(255, ((x + y) * 127) / kSide + g + blob / 8));
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return p;
    }();
    return path;
}

// The program's open, less the window: the picture read, a new document built from it.
std::unique_ptr<TPaper> OpenAsTheProgramDoes(const std::string& path)
{
    auto paper = TPaper::Create(nullptr);
    if (!paper) return nullptr;
    if (!OpenImageFileAsDocument(*paper, path, path)) return nullptr;
    return paper;
}

// The anchor: libpng's own decode of the file into a new buffer of 32-bit BGRA pixels.
std::unique_ptr<uint8_t[]> LibpngDecode(const std::string& path)
{
    png_image im;
    std::memset(&im, 0, sizeof im);
    im.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&im, path.c_str())) return nullptr;
    im.format = PNG_FORMAT_BGRA;
    std::unique_ptr<uint8_t[]> px(new uint8_t[PNG_IMAGE_SIZE(im)]);
    if (!png_image_finish_read(&im, nullptr, px.get(), 0, nullptr)) return nullptr;
    return px;
}

long StatusKb(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(f, line))
        if (line.compare(0, n, key) == 0) return std::stol(line.substr(n + 1));
    return -1;
}

// The peak resident memory that fn adds to a child process forked now (its own first run of it),
// in bytes; -1 when it could not be measured.
template <class Fn>
double PeakAddedBytes(Fn fn)
{
    int fd[2];
    if (pipe(fd) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from what is resident
        const long before = StatusKb("VmRSS:");
        fn();
        const double added = double(StatusKb("VmHWM:") - before) * 1024.0;
        (void)!write(fd[1], &added, sizeof added);
        _exit(0);
    }
    close(fd[1]);
    double added = -1;
    if (read(fd[0], &added, sizeof added) != sizeof added) added = -1;
    close(fd[0]);
    waitpid(pid, nullptr, 0);
    return added;
}

// The program's open beside libpng's decode, alternating iterations (paired_timing.h), each
// document closed outside the time as its window would close it. The argument is the number of
// threads the open may use.
void BM_OpenPngBesideLibpng(benchmark::State& state)
{
    const std::string& path = PngPath();
    worker_pool::SetThreadCount(int32_t(state.range(0)));
    std::unique_ptr<TPaper> open;
    bool ok = true;
    paired_timing::RunPaired(
        state, [&] { open.reset(); }, [&] { ok = (open = OpenAsTheProgramDoes(path)) != nullptr && ok; },
        [&] {
            std::unique_ptr<uint8_t[]> px = LibpngDecode(path);
            ok = px != nullptr && ok;
            benchmark::DoNotOptimize(px.get());
        });
    open.reset();
    if (!ok) state.SkipWithError("open or decode failed");
    worker_pool::SetThreadCount(0);
}
BENCHMARK_QUIET_AND_BUSY(BM_OpenPngBesideLibpng)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Peaks first, each in a child of a process that has opened nothing yet: memory a process
    // keeps after an open would otherwise hide what the next one takes.
    const std::string& path = PngPath();
    worker_pool::SetThreadCount(1);
    const double openPeak = PeakAddedBytes([&] { benchmark::DoNotOptimize(OpenAsTheProgramDoes(path).get()); });
    worker_pool::SetThreadCount(0);
    const double libpngPeak = PeakAddedBytes([&] { benchmark::DoNotOptimize(LibpngDecode(path).get()); });
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\npeak memory added: open %.0f MB = %.2fx the raw pixels (goal <= 2.5x); libpng's decode %.0f MB = %.2fx\n",
                openPeak / 1e6, openPeak / kRawBytes, libpngPeak / 1e6, libpngPeak / kRawBytes);
    benchmark::Shutdown();
    fs::remove(PngPath());
    return 0;
}
