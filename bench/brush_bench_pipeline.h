#pragma once
// A stroke pixel pipeline with the cost profile of the document's without mask or tone: the alpha
// flow keeps the larger value, the 32-bit flow goes through the normal put.

#include <cstdint>

#include "brush/stroke_pixel_pipeline.h"
#include "image/pixel_put.h"

namespace kestrova_bench {

class BenchPipeline : public CStrokePixelPipeline {
public:
    void putRow1(uint8_t* pixels, int, int, const uint8_t* coverage, int count, uint32_t) override {
        for (int i = 0; i < count; ++i) pixels[i] = coverage[i] > pixels[i] ? coverage[i] : pixels[i];
    }
    void putRow4(sBGRA* pixels, int, int, const uint8_t* coverage, int count, uint32_t colour) override {
        if (blend_ == PutNormal)
            PutNormalRow(pixels, colour, coverage, count);
        else
            for (int i = 0; i < count; ++i) blend_(pixels + i, colour, coverage[i]);
    }
    fptrStrokeBlend finalBlend() const override { return blend_; }
    fptrStrokeBlend setFinalBlend(fptrStrokeBlend step) override {
        fptrStrokeBlend old = blend_;
        blend_ = step;
        return old;
    }
    fptrStrokeBlend alphaEraseBlend() const override { return PutNormal; }

private:
    fptrStrokeBlend blend_ = PutNormal;
};

}  // namespace kestrova_bench
