// The resampler of the rotate and scale filters reads the working image row by row; the areas it
// averages must come out as through its slots, pixel by pixel.
#include <gtest/gtest.h>

#include <vector>

#include "filters/core/filter_helpers.h"
#include "tests/filters/filter_fixture.h"

namespace {

// Random areas (whole pixels, fractions, slivers, areas reaching past the layer on any side) over
// partly transparent noise, on open and locked layers, with and without a soft selection, and
// after the undefined colour changes.
TEST(ScaleImageFilter, RowReadsEqualTheSlots)
{
    uint32_t v = 31;
    auto next = [&](uint32_t n) {
        v = v * 1664525u + 1013904223u;
        return (v >> 8) % n;
    };
    for (int round = 0; round < 8; ++round) {
        const int32_t w = 23 + int32_t(next(30)), h = 17 + int32_t(next(30));
        FilterBench b(w, h, NoisePixels(w, h, uint32_t(round), round % 3 == 0), round % 2 == 1);
        if (round % 4 >= 2) {
            b.mask.createMask(w, h);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) b.mask.maskTC()->setPixel(x, y, uint32_t((x * 29 + y * 13) % 256));
            b.p.fnEffectMask = EffectMaskOnLayer;
        }
        CScaleImageFilter f(&b.p, round % 2 ? UndefOutside : NoOutside, false);
        int differ = 0;
        for (int i = 0; i < 3000; ++i) {
            if (i == 1500) f.setUndefCol(0x80402010u);
            const int32_t x0 = int32_t(next(uint32_t(w + 6) << 16)) - (3 << 16);
            const int32_t y0 = int32_t(next(uint32_t(h + 6) << 16)) - (3 << 16);
            const int32_t span = i % 3 == 0 ? int32_t(next(1 << 16)) + 1 : int32_t(next(5 << 16)) + 1;
            const sRect r{x0, y0, x0 + span, y0 + (i % 5 == 0 ? 65537 : span)};
            differ += f.GetColorAA2(r) != f.GetColorAA2BySlots(r);
        }
        EXPECT_EQ(differ, 0) << "round " << round;
    }
}

}  // namespace
