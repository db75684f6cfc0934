// The open dialog's preview of a 10000 x 10000 picture, from the selection to the thumbnail in the
// preview box: a JPEG (reduced in its decoder), a PNG (averaged row by row as it inflates) and a
// native document (its stored thumbnail). The JPEG is measured beside djpeg reducing the same
// file by 1/8 into nothing (its figure includes starting the process, so `true` is timed too as
// the floor of any command).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../tests/document/kvi_test_doc.h"
#include "bench/paired_timing.h"
#include "document/kvi_file.h"
#include "image/tmtc.h"
#include "platform/sablewick_image.h"
#include "shell/file_preview.h"

namespace {

constexpr int32_t kSide = 10000;

// Painted-looking content: colour ramps with a little grain.
std::vector<uint32_t> Picture()
{
    std::mt19937 rng(5);
    std::vector<uint32_t> px(size_t(kSide) * kSide);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            const uint32_t g = rng() & 7;
            const uint32_t r = std::min(255u, uint32_t(x * 255 / kSide) + g);
            const uint32_t gg = uint32_t(y * 255 / kSide);
            const uint32_t b = std::min(255u, uint32_t((x + y) * 127 / kSide) + g);
            px[size_t(y) * kSide + size_t(x)] = 0xFF000000u | r << 16 | gg << 8 | b;
        }
    return px;
}

const std::string& Dir()
{
    static const std::string dir = [] {
        const std::string d = (std::filesystem::temp_directory_path() / "kestrova_preview_bench").string();
        std::filesystem::create_directories(d);
        if (!std::filesystem::exists(d + "/big.kvi")) {
            const std::vector<uint32_t> px = Picture();
            sablewick::JpegOptions jo;
            jo.quality = 90;
            sablewick::EncodeJPEG(d + "/big.jpg", px.data(), kSide, kSide, kSide, jo);
            sablewick::EncodePNG(d + "/big.png", px.data(), kSide, kSide, kSide, {});
            CKviTestDocument doc(kSide, kSide);
            doc.createStandardLayer();
            SaveDocumentFile(d + "/big.kvi", doc, kKviLayers | kKviThumbnail);
        }
        return d;
    }();
    return dir;
}

void Preview(benchmark::State& state, const std::string& name)
{
    const std::string path = Dir() + "/" + name;
    for (auto _ : state) {
        SFilePreview p;
        if (!LoadFilePreview(path, p)) {
            state.SkipWithError(("no preview of " + name).c_str());
            return;
        }
        benchmark::DoNotOptimize(p.image->pixelAt(0, 0)->all);
    }
}

void BM_PreviewJpegBesideDjpeg(benchmark::State& state)
{
    const std::string path = Dir() + "/big.jpg";
    if (std::system("command -v djpeg > /dev/null 2>&1") != 0) {
        state.SkipWithError("djpeg is not installed (BENCH=1 scripts/setup installs it)");
        return;
    }
    const std::string djpeg = "djpeg -scale 1/8 -outfile /dev/null " + path;
    paired_timing::RunPaired(
        state, [] {},
        [&] {
            SFilePreview p;
            if (LoadFilePreview(path, p)) benchmark::DoNotOptimize(p.image->pixelAt(0, 0)->all);
        },
        [&] { benchmark::DoNotOptimize(std::system(djpeg.c_str())); });
}
BENCHMARK(BM_PreviewJpegBesideDjpeg)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

void BM_ProcessStartFloor(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(std::system("true"));
}
BENCHMARK(BM_ProcessStartFloor)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_PreviewPng(benchmark::State& state) { Preview(state, "big.png"); }
BENCHMARK(BM_PreviewPng)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PreviewKvi(benchmark::State& state) { Preview(state, "big.kvi"); }
BENCHMARK(BM_PreviewKvi)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace
