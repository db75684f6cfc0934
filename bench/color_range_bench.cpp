// Colour-range selection of 256 picked colours on a 4000 x 4000 painted layer, the whole command
// as the menu runs it (copy of the layer, the selection values, the new selection mask and its
// recording), beside one memcpy of the layer's bytes in the same iteration. The colours are picked
// from the picture itself with a tolerance of 16 or 48. Each row runs quiet and with a process
// streaming memory beside it (busy_machine.h).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "aids/color_mask.h"
#include "bench/paired_timing.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "image/block_vmtc.h"
#include "image/channel.h"

namespace {

constexpr int32_t kSide = 4000;

struct SDocument {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    std::vector<uint32_t> px;

    SDocument() : px(size_t(kSide) * kSide)
    {
        paper->eventEditCreate("bench", paper->getActiveFlow(), kSide, kSide, kSide, kSide, 72, false, false);
        // Broad gradients with a grain, and patches of flat colour, as a painted layer has.
        std::mt19937 rng(17);
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x) {
                const uint32_t grain = rng() & 7;
                uint32_t c = uint32_t((x / 16 + grain) & 0xFF) | uint32_t((y / 16 + grain) & 0xFF) << 8 |
                             uint32_t(((x + y) / 32) & 0xFF) << 16;
                if (((x / 250) + (y / 250)) % 3 == 0) c = 0x2060A0u + uint32_t((x / 250) * 0x0A0503);
                px[size_t(y) * kSide + size_t(x)] = c | 0xFF000000u;
            }
        CLayerData& ld = *paper->getLayerData(paper->ActiveLayer());
        for (int32_t y = 0; y < kSide; ++y) ld.Image()->writeRow(0, y, &px[size_t(y) * kSide], kSide);
        ld.updateMipmapCaches();
    }
};

SDocument& Doc()
{
    static SDocument d;
    return d;
}

std::vector<SPicCol> Picks(const SDocument& d, uint8_t range)
{
    std::mt19937 rng(23);
    std::vector<SPicCol> cols(kMaxPicCol);
    for (SPicCol& c : cols) {
        c.col.all = d.px[rng() % d.px.size()];
        c.sign = rng() % 8 != 0;
        c.range = range;
    }
    return cols;
}

void BM_ColorRangeCommand(benchmark::State& state)
{
    SDocument& d = Doc();
    const std::vector<SPicCol> cols = Picks(d, uint8_t(state.range(0)));
    SColorMask param;
    param.cnt = kMaxPicCol;
    std::vector<uint8_t> copy(d.px.size() * 4);
    paired_timing::RunPaired(
        state,
        [&] {
            if (!d.paper->ExecColorRange(d.paper->ActiveLayer(), true, cols.data(), param, -1))
                state.SkipWithError("colour range failed");
        },
        [&] {
            std::memcpy(copy.data(), d.px.data(), copy.size());
            benchmark::DoNotOptimize(copy.data());
        });
}
BENCHMARK_QUIET_AND_BUSY(BM_ColorRangeCommand)->Arg(16)->Arg(48)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The selection values alone, from the layer's own image into a channel.
void BM_ColorRangeValues(benchmark::State& state)
{
    SDocument& d = Doc();
    const std::vector<SPicCol> cols = Picks(d, uint8_t(state.range(0)));
    SColorMask param;
    param.cnt = kMaxPicCol;
    const CBlockVMTC& img = *d.paper->getLayerData(d.paper->ActiveLayer())->Image();
    TChannel dest(kSide, kSide);
    std::vector<uint8_t> copy(d.px.size() * 4);
    paired_timing::RunPaired(
        state, [&] { dest.PixelFill(0); },
        [&] {
            CColorMask m;
            m.setParam(param, &img, &dest, nullptr, {0, 0});
            m.Rendering(cols.data(), param.cnt);
            benchmark::DoNotOptimize(m.SelectCount());
        },
        [&] {
            std::memcpy(copy.data(), d.px.data(), copy.size());
            benchmark::DoNotOptimize(copy.data());
        });
}
BENCHMARK_QUIET_AND_BUSY(BM_ColorRangeValues)->Arg(16)->Arg(48)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
