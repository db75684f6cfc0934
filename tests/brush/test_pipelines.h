#pragma once
// Stroke pixel pipelines for tests: one records what the renderers hand over, one paints into a
// plain image.

#include <cstdint>
#include <vector>

#include "brush/stroke_pixel_pipeline.h"

namespace kestrova_test {

inline void BlendOver(psBGRA px, uint32_t colour, uint32_t coverage) {
    // Simple, exact stand-in: coverage 0 keeps the pixel, otherwise the colour's bytes are mixed in.
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const uint32_t d = (px->all >> sh) & 0xFF;
        const uint32_t s = (colour >> sh) & 0xFF;
        out |= ((s * coverage + d * (255 - coverage)) / 255) << sh;
    }
    px->all = out;
}

inline void BlendAlphaErase(psBGRA px, uint32_t /*colour*/, uint32_t coverage) {
    const uint32_t a = px->all >> 24;
    const uint32_t na = a - a * coverage / 255;
    px->all = (px->all & 0x00FFFFFFu) | (na << 24);
}

// Paints into the planes it is handed: the alpha flow keeps the larger value, the 32-bit flow goes
// through the final blend step. Also counts calls per pixel so that tests can see double puts.
class PaintingPipeline : public CStrokePixelPipeline {
public:
    void putRow1(uint8_t* pixels, int, int, const uint8_t* coverage, int count, uint32_t) override {
        if (!parallelRows) ++rows;
        for (int i = 0; i < count; ++i) pixels[i] = coverage[i] > pixels[i] ? coverage[i] : pixels[i];
    }
    void putRow4(sBGRA* pixels, int, int, const uint8_t* coverage, int count, uint32_t colour) override {
        if (!parallelRows) {
            ++rows;
            lastBlend = blend;
        }
        for (int i = 0; i < count; ++i)
            if (coverage[i] != 0) blend(pixels + i, colour, coverage[i]);
    }
    fptrStrokeBlend finalBlend() const override { return blend; }
    fptrStrokeBlend setFinalBlend(fptrStrokeBlend step) override {
        fptrStrokeBlend old = blend;
        blend = step;
        return old;
    }
    fptrStrokeBlend alphaEraseBlend() const override { return BlendAlphaErase; }
    bool rowsInParallel(bool) const override { return parallelRows; }

    fptrStrokeBlend blend = BlendOver;
    fptrStrokeBlend lastBlend = nullptr;
    int rows = 0;  // not counted when rows go in parallel
    bool parallelRows = false;
};

// Records every pixel handed over: position and coverage, in call order.
class RecordingPipeline : public CStrokePixelPipeline {
public:
    struct Put {
        int x, y;
        uint8_t cov;
        uint32_t colour;
    };
    void putRow1(uint8_t*, int x, int y, const uint8_t* coverage, int count, uint32_t value) override {
        for (int i = 0; i < count; ++i) puts.push_back({x + i, y, coverage[i], value});
    }
    void putRow4(sBGRA*, int x, int y, const uint8_t* coverage, int count, uint32_t colour) override {
        for (int i = 0; i < count; ++i) puts.push_back({x + i, y, coverage[i], colour});
    }
    fptrStrokeBlend finalBlend() const override { return blend; }
    fptrStrokeBlend setFinalBlend(fptrStrokeBlend step) override {
        fptrStrokeBlend old = blend;
        blend = step;
        return old;
    }
    fptrStrokeBlend alphaEraseBlend() const override { return BlendAlphaErase; }

    void beginDab(float x, float y, float r, float strength) override { dabs.push_back({x, y, r, strength}); }

    struct Dab {
        float x, y, r, p;
    };
    fptrStrokeBlend blend = BlendOver;
    std::vector<Put> puts;
    std::vector<Dab> dabs;
};

template <typename T>
struct PlainImage {
    int w, h;
    std::vector<T> px;
    PlainImage(int width, int height, T fill = T{}) : w(width), h(height), px(static_cast<size_t>(width) * height, fill) {}
    SPixelPlane<T> plane() { return SPixelPlane<T>{px.data(), w, h, w}; }
    T at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

}  // namespace kestrova_test
