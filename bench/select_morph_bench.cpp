// Growing and shrinking a full 4000 x 4000 selection, beside the morphology of libvips (the
// "vips morph" command, dilating with the same octagon as a matrix, one thread); and colour-range
// selection of a 4000 x 4000 layer with 1, 16 and 256 colours. The libvips runs include starting
// the program and reading and writing its image files; "vips copy" of the same file is measured
// alongside so that this overhead can be taken out.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <fstream>
#include <string>
#include <vector>

#include "aids/color_mask.h"
#include "aids/select_morph.h"
#include "image/block_vch.h"
#include "image/block_vmtc.h"
#include "image/channel.h"

namespace {

constexpr int32_t kEdge = 4000;

const CBlockVCH& FullSelection()
{
    static CBlockVCH* m = [] {
        auto* s = new CBlockVCH(kEdge, kEdge);
        s->fillArea(sBox{0, 0, kEdge, kEdge}, 255);
        return s;
    }();
    return *m;
}

void BM_Expand(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        TChannel ch;
        sPos o{0, 0};
        benchmark::DoNotOptimize(ExpandSelection(ch, &FullSelection(), {0, 0}, n, o, 0));
    }
}
BENCHMARK(BM_Expand)->Arg(1)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_Contract(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        TChannel ch;
        sPos o{0, 0};
        benchmark::DoNotOptimize(ContractSelection(ch, &FullSelection(), {0, 0}, n, o, 0));
    }
}
BENCHMARK(BM_Contract)->Arg(1)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

// ---- libvips ----

std::string TmpPath(const char* name) { return std::string("/tmp/kestrova_bench_") + name; }

bool HaveVips() { return std::system("vips --version > /dev/null 2>&1") == 0; }

// The full selection as a vips image file, made once.
const std::string& VipsInput()
{
    static const std::string path = [] {
        const std::string pgm = TmpPath("full.pgm"), v = TmpPath("full.v");
        std::ofstream f(pgm, std::ios::binary);
        f << "P5\n" << kEdge << " " << kEdge << "\n255\n";
        const std::vector<char> row(size_t(kEdge), char(255));
        for (int32_t y = 0; y < kEdge; ++y) f.write(row.data(), kEdge);
        f.close();
        std::system(("vips copy " + pgm + " " + v).c_str());
        return v;
    }();
    return path;
}

// The octagon of radius n as a vips matrix: 255 must be set, 128 is outside the element.
std::string VipsMask(int32_t n)
{
    const std::string path = TmpPath(("oct" + std::to_string(n) + ".mat").c_str());
    std::ofstream f(path);
    f << 2 * n + 1 << " " << 2 * n + 1 << "\n";
    for (int32_t k = -n; k <= n; ++k) {
        for (int32_t d = -n; d <= n; ++d) {
            const int32_t h = SelectMorphHalfHeight(n, d);
            f << (k >= -h && k <= h ? 255 : 128) << (d < n ? " " : "\n");
        }
    }
    return path;
}

void RunVips(benchmark::State& state, const std::string& command)
{
    if (!HaveVips()) {
        state.SkipWithError("vips is not installed (scripts/setup with BENCH=1 installs it)");
        return;
    }
    VipsInput();
    // The work is done in a child process: its processor time is what compares with ours.
    auto childMs = [] {
        rusage u{};
        getrusage(RUSAGE_CHILDREN, &u);
        return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    };
    const double before = childMs();
    for (auto _ : state)
        if (std::system(("VIPS_CONCURRENCY=1 " + command).c_str()) != 0)
            state.SkipWithError("vips failed");
    state.counters["child_cpu_ms"] =
        benchmark::Counter((childMs() - before) / double(state.iterations()));
}

void BM_VipsMorphDilate(benchmark::State& state)
{
    const std::string mask = VipsMask(int32_t(state.range(0)));
    RunVips(state, "vips morph " + VipsInput() + " " + TmpPath("out.v") + " " + mask + " dilate");
}
BENCHMARK(BM_VipsMorphDilate)->Arg(1)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VipsCopy(benchmark::State& state) { RunVips(state, "vips copy " + VipsInput() + " " + TmpPath("out.v")); }
BENCHMARK(BM_VipsCopy)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- colour range ----

const CBlockVMTC& Gradient()
{
    static CBlockVMTC* img = [] {
        auto* s = new CBlockVMTC(kEdge, kEdge);
        std::vector<uint32_t> row(static_cast<size_t>(kEdge));
        for (int32_t y = 0; y < kEdge; ++y) {
            for (int32_t x = 0; x < kEdge; ++x)
                row[size_t(x)] = 0xFF000000u | uint32_t((x * 255 / kEdge) << 16) | uint32_t((y * 255 / kEdge) << 8) |
                                 uint32_t(((x + y) * 255 / (2 * kEdge)));
            s->writeRow(0, y, row.data(), kEdge);
        }
        return s;
    }();
    return *img;
}

void BM_ColorRange(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    std::vector<SPicCol> cols(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        cols[size_t(i)].col.all = 0xFF000000u | uint32_t(i * 0x010305);
        cols[size_t(i)].sign = i % 3 != 2;
        cols[size_t(i)].range = uint8_t(10 + i % 50);
    }
    SColorMask prm;
    prm.cnt = n;
    TChannel dest(kEdge, kEdge);
    for (auto _ : state) {
        CColorMask m;
        m.setParam(prm, &Gradient(), &dest, nullptr, {0, 0});
        m.Rendering(cols.data(), n);
        benchmark::DoNotOptimize(m.SelectCount());
    }
}
BENCHMARK(BM_ColorRange)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
