#pragma once
// A stroke pixel pipeline with the cost profile of the document's: the alpha flow keeps the larger
// value, the 32-bit flow blends each colour byte by the coverage.

#include <cstdint>

#include "brush/stroke_pixel_pipeline.h"

namespace kestrova::bench {

inline void PutNormalBench(uint32_t* pixel, uint32_t colour, uint32_t c) {
    constexpr uint32_t kDiv255Mul = 32897;
    const uint32_t inv = 8388735u - c * kDiv255Mul;
    uint32_t out = *pixel & 0xFF000000u;
    for (int sh = 0; sh < 24; sh += 8) {
        const uint32_t d = (*pixel >> sh) & 0xFF;
        const uint32_t s = (colour >> sh) & 0xFF;
        out |= ((s * c * kDiv255Mul + d * inv) >> 23) << sh;
    }
    *pixel = out;
}

class BenchPipeline : public CStrokePixelPipeline {
public:
    void putRow1(uint8_t* pixels, int, int, const uint8_t* coverage, int count, uint32_t) override {
        for (int i = 0; i < count; ++i) pixels[i] = coverage[i] > pixels[i] ? coverage[i] : pixels[i];
    }
    void putRow4(uint32_t* pixels, int, int, const uint8_t* coverage, int count, uint32_t colour) override {
        for (int i = 0; i < count; ++i) PutNormalBench(pixels + i, colour, coverage[i]);
    }
    fptrStrokeBlend finalBlend() const override { return blend_; }
    fptrStrokeBlend setFinalBlend(fptrStrokeBlend step) override {
        fptrStrokeBlend old = blend_;
        blend_ = step;
        return old;
    }
    fptrStrokeBlend alphaEraseBlend() const override { return PutNormalBench; }

private:
    fptrStrokeBlend blend_ = PutNormalBench;
};

}  // namespace kestrova::bench
