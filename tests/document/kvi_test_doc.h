// A document for the file tests: the managers the native file reads and writes, without the
// document class around them.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "base/byte_fields.h"
#include "document/chunk_blocks.h"
#include "document/chunk_layer.h"
#include "document/kvi_file.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "events/event_mngr.h"
#include "image/tmtc.h"
#include "../events/event_fixture.h"

// Everything handed out by the manager getters is owned here, and recreate replaces all three
// managers, so a pointer taken before that call must not be used after it.
class CKviTestDocument : public IKviDocument {
public:
    // Member initialisers run before this body, so makeMerged is still true here and the merged
    // images are built; clearing it affects only later recreate calls.
    explicit CKviTestDocument(int32_t w = 64, int32_t h = 48) { recreate("", w, h, 72, false); }

    sSize PaperSize() const override { return size; }
    int32_t PaperDPI() const override { return dpi; }
    uint32_t CanvasColor() const override { return canvas; }
    bool isVisCanvasColor() const override { return visCanvas; }
    bool isVisBGPattern() const override { return bgPattern; }
    bool isMaskVisible() const override { return maskVisible; }
    bool isMaskEnable() const override { return maskEnable; }
    CLayerMngr* layerMngr() const override { return layers.get(); }
    CMaskMngr* maskMngr() const override { return masks.get(); }
    CEventMngr* eventMngr() const override { return events.get(); }
    // The level indexes the array directly and must be 0 to 4.
    const TMTC* mergedImage(int32_t level) const override { return merged[size_t(level)].get(); }

    bool recreate(const std::string&, int32_t w, int32_t h, int32_t d, bool hideCanvas) override
    {
        // Canvas colour, the pattern and mask flags and finished are not reset here, so they carry
        // over from earlier use.
        size = {w, h};
        dpi = d;
        visCanvas = !hideCanvas;
        layers = std::make_unique<CLayerMngr>();
        layers->setPaperSize(w, h);
        masks = std::make_unique<CMaskMngr>(nullptr, 100);
        masks->setPaperSize(size);
        masks->deleteAll();
        events = std::make_unique<CEventMngr>(&recordSource);
        events->start(16, 16);
        if (!makeMerged) return true;
        for (int32_t k = 0; k < 5; ++k) {
            // Level k divides the paper size by 2^k, rounding up so a partial edge keeps its
            // pixel: 64x48 at k = 4 gives 4x3, from (64 + 15) >> 4 and (48 + 15) >> 4.
            const int32_t lw = std::max(1, (w + (1 << k) - 1) >> k), lh = std::max(1, (h + (1 << k) - 1) >> k);
            merged[size_t(k)] = std::make_unique<TMTC>(lw, lh);
            for (int32_t y = 0; y < lh; ++y)
                for (int32_t x = 0; x < lw; ++x) merged[size_t(k)]->pixelAt(x, y)->all = 0x80000000u | uint32_t(x * 3 + y);
        }
        return true;
    }
    void setVisBGPattern(bool v) override { bgPattern = v; }
    void changePaperColor(uint32_t c) override { canvas = c; }
    bool createStandardLayer() override
    {
        // Inserting at the current count appends the layer; a negative result means failure.
        return layers->insertLayer(layers->getLayerCount(), size.x, size.y, LM_STD, ltRaster, false, 255, true) >= 0;
    }
    void setMaskVisible(bool v) override { maskVisible = v; }
    void setMaskEnable(bool v) override { maskEnable = v; }
    void finishLoad(int32_t active) override
    {
        layers->pairSetMarkers();
        layers->setCurIndex(active);
        finished = true;
    }

    sSize size{0, 0};
    int32_t dpi = 72;
    uint32_t canvas = 0x00FFFFFF;
    bool visCanvas = true;
    bool bgPattern = false;
    bool maskVisible = false;
    bool maskEnable = false;
    bool finished = false;
    // Merged images are made up (a pattern per level) for the thumbnail of a save; a document
    // only opened into can go without them.
    bool makeMerged = true;
    std::unique_ptr<CLayerMngr> layers;
    std::unique_ptr<CMaskMngr> masks;
    // Declared before events, which holds its address, so it is destroyed after the event manager.
    FakeDocument recordSource;
    std::unique_ptr<CEventMngr> events;
    std::array<std::unique_ptr<TMTC>, 5> merged;
};

// A layer chunk as the writer frames it, with an untitled header h, followed by one run of blocks
// solid blocks of colour (none for 0).
inline std::vector<uint8_t> UntitledLayerChunk(const SOlyHeader& h, uint32_t blocks = 0, uint32_t colour = 0)
{
    std::vector<uint8_t> c;
    EvWriter w(c);
    w.u32(kTagKLYR);
    w.u32(kOlyHeaderBytes + 4);
    // The resize zero-fills the space, and the four bytes past the header stay zero as the empty
    // title.
    c.resize(c.size() + kOlyHeaderBytes + 4);
    // The address is taken after the resize, which may move the buffer; 8 skips the tag and size
    // words.
    EncodeOlyHeader(h, c.data() + 8);
    if (blocks > 0) {
        EvWriter r(c);
        // The size covers six words and eight zero bytes, 32 in all, plus one colour word per
        // block: 3 blocks give 44, of which 12 are colours.
        r.u32(kTagKBIM), r.u32(32 + 4 * blocks), r.u32(32), r.u32(32), r.u32(kRunSolid), r.u32(blocks), r.u32(0),
            r.u32(4 * blocks);
        r.zeros(8);
        for (uint32_t i = 0; i < blocks; ++i) r.u32(colour);
    }
    return c;
}
