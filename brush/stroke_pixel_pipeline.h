#pragma once
// The document's stroke pixel pipeline as the brush engines see it. Renderers never write pixels:
// they hand every covered pixel, with its coverage 0..255 and a colour, to the pipeline, which
// applies the selection mask, screen tone or gradation and then its final blend step. The document
// implements this for a stroke; tests implement it to record or to paint into a plain image.

#include <cstddef>
#include <cstdint>

#include "base/pixel.h"

class TMTC;

class TStroke;

// A plain view of a target's pixels. Row y starts at bits + y * pitch (pitch in elements, negative
// for bottom-up images).
template <typename T>
struct SPixelPlane {
    T* bits = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t pitch = 0;

    T* row(int y) const { return bits + static_cast<ptrdiff_t>(y) * pitch; }
    bool valid() const { return bits != nullptr && width > 0 && height > 0; }
};
using SAlphaFlowPlane = SPixelPlane<uint8_t>;   // the 8-bit alpha flow
using SFlowImagePlane = SPixelPlane<sBGRA>;  // the 32-bit flow image

// The pipeline's final blend step: (pixel, colour, coverage 0..255).
using fptrStrokeBlend = void (*)(psBGRA pixel, uint32_t colour, uint32_t coverage);

// What a renderer reads of the document's selection during a stroke (water-colour pick-up).
class CStrokeMask {
public:
    virtual ~CStrokeMask() = default;
    // The alpha `alpha` reduced by the selection at mask position (x, y).
    virtual uint32_t effectMask(int x, int y, uint32_t alpha) const = 0;
};

class CStrokePixelPipeline {
public:
    virtual ~CStrokePixelPipeline() = default;

    // One row of a dab into the alpha flow: pixel x + i of row y gets coverage[i] (0 leaves it).
    // `pixels` addresses pixel x of that row. `value` is the flow value the dab lays (255).
    virtual void putRow1(uint8_t* pixels, int x, int y, const uint8_t* coverage, int count, uint32_t value) = 0;
    // The same for the 32-bit flow image with the dab colour.
    virtual void putRow4(sBGRA* pixels, int x, int y, const uint8_t* coverage, int count, uint32_t colour) = 0;

    // The swappable final blend step; the setter answers the previous one.
    virtual fptrStrokeBlend finalBlend() const = 0;
    virtual fptrStrokeBlend setFinalBlend(fptrStrokeBlend step) = 0;
    // The step that lowers a pixel's alpha by alpha x coverage / 255 and keeps its colour.
    virtual fptrStrokeBlend alphaEraseBlend() const = 0;
    // The steps the older renderer swaps in: lightness through the shared power table (burn and
    // dodge), and a blend that carries the colour's alpha (blur and smudge on unprotected layers).
    // nullptr: the pipeline has none, the current final step stays.
    virtual fptrStrokeBlend lightnessBlend() const { return nullptr; }
    virtual fptrStrokeBlend lerpAlphaBlend() const { return nullptr; }

    // Told before each dab a renderer lays: centre, size and strength. Costs one call per dab.
    virtual void beginDab(float /*x*/, float /*y*/, float /*r*/, float /*strength*/) {}

    // Whether rows of the alpha flow (channel) or of the 32-bit flow may be put from several
    // threads at once, each thread on rows no other one touches: true only where a row's result
    // depends on nothing but its own pixels and arguments.
    virtual bool rowsInParallel(bool /*channel*/) const { return false; }

    // Document services that the stroke state asks for through its bound pipeline.
    virtual bool isPaintLevelkV1() const { return false; }
    virtual void selectStrokePixelFuncs(const TStroke& /*stroke*/) {}
    virtual void setAirMap(uint8_t /*airMap*/, bool /*forceRebuild*/) {}
    virtual void buildAirPowerTable(float /*exponent*/) {}
    // The oldest paint level's blur and erase dabs read the layer being painted.
    virtual uint32_t layerNeutralColour(int /*layer*/) const { return 0x00FFFFFFu; }
    virtual void drawBlurCircle(TMTC& /*target*/, int /*layer*/, int /*strength*/, float /*mx*/, float /*my*/,
                                float /*r*/) {}
};
