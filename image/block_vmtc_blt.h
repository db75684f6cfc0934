// What the compositing of a tiled layer needs to know about the layer: its opacity, the put
// routines of its blend mode and its dither settings. The layer fills this record from its own
// fields and the blend-mode table, so the image core never depends on the document.
#pragma once

#include <cstdint>

#include "image/pixel_put.h"

struct SLayerBlendAttr {
    uint32_t opacity = 255;                // 0 draws nothing
    fptrPixelPut4core fnPutA = nullptr;    // the mode's put weighted by the colour's own alpha
    fptrPixelPut4core fnOldPut = nullptr;  // the put of the older compositing of the mode
    bool ditherEnable = false;
    uint32_t dither = 0;     // density 0..255
    uint32_t ditherKey = 0;  // the layer's stored generator state
    uint32_t ditherRangeMin = 0;
    uint32_t ditherRangeMax = 256;
};

// The opacity and the put routines of a blend mode (0..22; anything else is taken as normal),
// no dither. fnOldPut is set for the four modes of the older compositing (multiply, add,
// subtract, normal) and is the normal one otherwise.
SLayerBlendAttr MakeLayerBlendAttr(uint32_t mode, uint32_t opacity);

// How a pixel of one image enters a pixel of another. With dither, a pixel is only put where the
// draw for its destination position hits, so the pattern depends on position and seed alone,
// never on how an area is cut into blocks or calls.
struct SBlockPut {
    fptrPixelPut4core put = nullptr;
    const SRandomPut* dither = nullptr;
};
