// A real document for the filter tests: painted through the recorder with a few strokes, with
// helpers to lock its layer, lay a feathered selection over it and read the layer's pixels, and a
// bare parameter block over hand-made images for the algorithm tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "filters/core/filter_core.h"
#include "filters/core/filter_replay.h"
#include "image/block_vmtc.h"
#include "image/channel.h"
#include "image/tmtc.h"
#include "tools/sample_session.h"

// A recorded document of w x h with strokes on its layer. The document is its own unless paper is
// set before begin.
struct FilterDoc {
    std::unique_ptr<TPaper> own;
    TPaper* paper = nullptr;
    TStroke stroke{5};

    bool begin(int32_t w, int32_t h, bool paint = true)
    {
        if (!paper) {
            own = TPaper::Create(nullptr);
            paper = own.get();
        }
        if (!paper || !BeginSampleDocument(*paper, stroke, "filters", w, h)) return false;
        if (!paint) return true;
        const SSampleStroke strokes[] = {
            {0x00C03020, float(h) / 3, 2, float(h) / 3, float(w) - 3, float(h) / 2, float(h) / 6},
            {0x002090E0, float(h) / 5, float(w) / 4, 2, float(w) / 2, float(h) - 2, float(w) / 8},
            {0x0030D040, 3.0f, 1, float(h) - 4, float(w) - 2, 3, 2},
        };
        for (const SSampleStroke& s : strokes)
            if (!PaintSampleStroke(*paper, stroke, s, 24)) return false;
        return true;
    }
    int32_t layer() const { return paper->ActiveLayer(); }
    CLayerData& layerData() const { return *paper->getLayerData(layer()); }
    SFilterTarget target() const { return {paper, nullptr, &paper->getActiveFlow()}; }

    // The transparency lock, recorded as the program records it.
    void lock(bool on)
    {
        layerData().setMaskProtected(on);
        paper->__getEventMngr()->pushEventLayerMaskProtected(int16_t(layer()), on);
    }

    std::vector<uint32_t> pixels() const { return LayerPixels(layerData()); }

    static std::vector<uint32_t> LayerPixels(const CLayerData& ld)
    {
        const CBlockVMTC& img = *ld.Image();
        std::vector<uint32_t> out(size_t(img.Width()) * size_t(img.Height()));
        for (int32_t y = 0; y < img.Height(); ++y) img.readRow(0, y, &out[size_t(y) * size_t(img.Width())], img.Width());
        return out;
    }
};

// A selection that fades from full in the middle to nothing at radius r around (cx, cy).
inline void SetFeatheredSelection(TPaper& paper, float cx, float cy, float r)
{
    const sSize size = paper.PaperSize();
    TChannel ch(size.x, size.y);
    for (int32_t y = 0; y < size.y; ++y)
        for (int32_t x = 0; x < size.x; ++x) {
            const float d = std::hypot(float(x) - cx, float(y) - cy) / r;
            const float v = d >= 1.0f ? 0.0f : d <= 0.5f ? 255.0f : (1.0f - d) * 2.0f * 255.0f;
            *ch.seek(x, y) = uint8_t(v);
        }
    CMaskDataPtr old;
    paper.__getMaskMngr()->replaceMask(paper.__getMaskMngr()->ActiveIndex(), ch, size, {0, 0}, old, matNew);
}

// A layer image, its backup and a working image filled from pixels, with a block over them: the
// algorithm tests run filters on it without a document.
struct FilterBench {
    int32_t w, h;
    CBlockVMTC layer;
    std::unique_ptr<CBlockVMTC> backup;
    TMTC flow;
    TChannel flowCh;
    CMaskData mask{0};
    sFlt4Params p;

    FilterBench(int32_t width, int32_t height, const std::vector<uint32_t>& px, bool prt = false)
        : w(width), h(height), layer(width, height), flow(width, height), flowCh(width, height)
    {
        for (int32_t y = 0; y < h; ++y) {
            layer.writeRow(0, y, &px[size_t(y) * size_t(w)], w);
            for (int32_t x = 0; x < w; ++x) flow.pixelAt(x, y)->all = px[size_t(y) * size_t(w) + size_t(x)];
        }
        backup = CBlockVMTC::CreateCopy(layer);
        p.layerTC = &layer;
        p.layerPrt = prt;
        p.maskData = &mask;
        p.maskRect = {0, 0, w, h};
        p.dstRect = p.maskRect;
        p.bkupTC = backup.get();
        p.flowTC = &flow;
        p.flowCh = &flowCh;
        p.fnEffectMask = EffectMaskNone;
    }
    uint32_t at(int32_t x, int32_t y) const { return layer.getColor(x, y); }
    std::vector<uint32_t> pixels() const
    {
        std::vector<uint32_t> out(size_t(w) * size_t(h));
        for (int32_t y = 0; y < h; ++y) layer.readRow(0, y, &out[size_t(y) * size_t(w)], w);
        return out;
    }
};

// Opaque or partly transparent noise from a fixed seed.
inline std::vector<uint32_t> NoisePixels(int32_t w, int32_t h, uint32_t seed, bool opaque)
{
    std::mt19937 rng(seed);
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (uint32_t& c : px) c = opaque ? (rng() | 0xFF000000u) : rng();
    return px;
}
