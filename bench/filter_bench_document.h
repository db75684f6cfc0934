// The document the filter benchmarks work on: one 4000 x 4000 layer of opaque noise, its pixels
// kept so that a run can put the layer back, and the same pixels as a vips image for the anchor.
#pragma once

#include <vips/vips.h>

#include <memory>
#include <random>
#include <vector>

#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/paper.h"

constexpr int32_t kFilterBenchSide = 4000;

struct SFilterBenchDocument {
    std::unique_ptr<TPaper> paper;
    TStroke stroke{5};
    std::vector<uint32_t> px;
    VipsImage* vin = nullptr;

    explicit SFilterBenchDocument(const char* program)
        : paper(TPaper::Create(nullptr)), px(size_t(kFilterBenchSide) * kFilterBenchSide)
    {
        std::mt19937 rng(1);
        for (uint32_t& c : px) c = rng() | 0xFF000000u;
        paper->setActiveStroke(&stroke);
        paper->eventEditCreate("bench", paper->getActiveFlow(), kFilterBenchSide, kFilterBenchSide, kFilterBenchSide,
                               kFilterBenchSide, 72, false, false);
        reset();
        if (VIPS_INIT(program) != 0) return;
        vips_cache_set_max(0);
        vin = vips_image_new_from_memory(px.data(), px.size() * 4, kFilterBenchSide, kFilterBenchSide, 4,
                                         VIPS_FORMAT_UCHAR);
    }
    // Puts the noise back into the layer, with its reduced levels and the working image.
    void reset()
    {
        CLayerData& ld = *paper->getLayerData(paper->ActiveLayer());
        for (int32_t y = 0; y < kFilterBenchSide; ++y)
            ld.Image()->writeRow(0, y, &px[size_t(y) * kFilterBenchSide], kFilterBenchSide);
        ld.updateMipmapCaches();
        paper->RefreshFlow(paper->getActiveFlow(), paper->ActiveLayer(), false);
    }
};
