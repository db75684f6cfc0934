// The document the layer and image command benchmarks work on: 4000 x 4000 with eight full
// layers whose every block holds varied pixels, as painted layers do, the top one active.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"

namespace eight_layers {

// Builds one large layered document and hands the same instance to its callers through Doc(). The
// constructor creates the paper, fills the layers row by row from a fixed seed, so the pixels
// repeat from run to run, and makes the last layer current. undo() and redo() act on the active
// layer of that shared document, so what one caller changes is still there for the next.
constexpr int32_t kW = 4000, kH = 4000, kLayers = 8;
constexpr int64_t kLayerBytes = int64_t(kW) * kH * 4;

struct SDocument {
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);

    SDocument()
    {
        paper->eventEditCreate("bench", paper->getActiveFlow(), kW, kH, kW, kH, 72, false, false);
        CLayerMngr& L = *paper->__getLayerMngr();
        std::mt19937 rng(5);
        std::vector<uint32_t> row(static_cast<size_t>(kW));
        for (int32_t k = 0; k < kLayers; ++k) {
            CLayerData* ld = k == 0 ? L.getLayer(0) : L.getLayer(L.insertLayer(k, kW, kH, LM_STD, false, 200, true));
            for (int32_t y = 0; y < kH; ++y) {
                const uint32_t base = rng() & 0xFFFFFF;
                // Only the base colour is random, one draw per row. Alpha is (x + y + k) % 7 times
                // 36, from 0 to 216: x + y + k = 13 gives 6 * 36 = 216.
                for (int32_t x = 0; x < kW; ++x)
                    row[size_t(x)] = ((base + uint32_t(x) * 2654435761u) & 0xFFFFFFu) | uint32_t((x + y + k) % 7) * 36u << 24;
                ld->Image()->writeRow(0, y, row.data(), kW);
            }
            ld->updateMipmapCaches();
        }
        L.setCurIndex(kLayers - 1);
    }
    TFlowImage& flow() { return paper->getActiveFlow(); }
    void undo()
    {
        sRect r;
        udUpdateType t;
        paper->eventLayerUndo(flow(), paper->ActiveLayer(), r, t);
    }
    void redo()
    {
        sRect r;
        udUpdateType t;
        paper->eventLayerRedo(flow(), paper->ActiveLayer(), r, t);
    }
};

inline SDocument& Doc()
{
    static SDocument d;
    return d;
}

}  // namespace eight_layers
