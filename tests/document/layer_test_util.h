// Small layer stacks built from a pattern, one character per entry from the bottom:
// 'L' a raster layer, 'c' a clipped raster layer, 'p' a pass-through raster layer, 'q' a
// clipped pass-through raster layer,
// 'B' / 'E' the lower / upper marker of a set, 'P' / 'Q' those of a pass-through set,
// 'C' / 'D' those of a clipped set, 'T' a text layer.
#pragma once

#include <memory>
#include <string>

#include "document/layer_mngr.h"

namespace layer_test {

inline constexpr int32_t kPaper = 8;

inline CLayerDataPtr MakeEntry(char kind, int32_t w = kPaper, int32_t h = kPaper)
{
    eLayerType t = ltRaster;
    TLayerMode m = LM_STD;
    if (kind == 'B' || kind == 'P' || kind == 'C') t = ltSetBegin;
    if (kind == 'E' || kind == 'Q' || kind == 'D') t = ltSetEnd;
    if (kind == 'T') t = ltText;
    if (kind == 'p' || kind == 'q' || kind == 'P' || kind == 'Q') m = LM_PASSTHROUGH;
    auto ld = std::make_unique<CLayerData>(0, false);
    ld->createLayer(w, h, m, t);
    ld->setCaption(std::string(1, kind));
    if (kind == 'c' || kind == 'q' || kind == 'C' || kind == 'D') ld->ChangeUnderLyrClip(true);
    return ld;
}

inline std::unique_ptr<CLayerMngr> MakeStack(const std::string& pattern, int32_t limit = kLayerLimit)
{
    auto m = std::make_unique<CLayerMngr>(limit);
    m->setPaperSize(kPaper, kPaper);
    for (char k : pattern) {
        CLayerDataPtr ld = MakeEntry(k);
        m->insertLayer(m->getLayerCount(), ld);
    }
    m->pairSetMarkers();
    return m;
}

}  // namespace layer_test
