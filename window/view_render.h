// The pixels of a document window's view: one merged level of the document rendered into the view
// image zoomed, turned and mirrored (nearest pixel, footprint averaging above the level's own
// scale, bilinear below it), over a transparency checkerboard when the canvas colour is hidden; and
// the selection outline (marching ants) of the view. Headless: the window hands in its images.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "image/channel.h"
#include "image/geometry.h"
#include "image/tmtc.h"
#include "window/view_geometry.h"

// Colours of the view outside the paper and of the transparency checkerboard (0xAARRGGBB words).
inline constexpr uint32_t kViewBackgroundColor = 0x00CCCCCC;
inline constexpr uint32_t kViewCheckerColors[2] = {0x00C8C8C8, 0x00E0E0E0};
// Checker cells are 8 x 8 level pixels.
inline constexpr int32_t kCheckerShift = 3;

enum class eViewSampling : uint8_t { nearest, area, bilinear };

// Everything the renderer needs of the view, taken from the geometry at the moment of rendering.
struct SViewRenderParams {
    sPos center{0, 0};
    sSize viewport{0, 0};
    int32_t shiftSin = 0;
    int32_t shiftCos = kViewFixOne;
    int32_t step = kViewFixOne;  // level units one view pixel covers
    bool mirrored = false;
    bool showCanvas = true;      // level pixels as they are; else laid over the checkerboard
    uint32_t background = kViewBackgroundColor;
    eViewSampling sampling = eViewSampling::nearest;
};

// smooth: the window's smoothing choice and no interactive rotation or zoom. Smoothing is used when
// the scale is not a simple one or the view is turned (both sine and cosine non-zero).
SViewRenderParams MakeViewRenderParams(const TViewGeometry& g, bool smooth, bool showCanvas);

// Renders the view pixels of box (clipped to view and to the viewport) from level; the alpha byte
// of the result is 255.
void RenderViewBox(TMTC& view, const sBox& box, const TMTC& level, const SViewRenderParams& p);
// The plain per-pixel definition the renderer must equal (tests compare the two).
uint32_t RenderViewPixelReference(int32_t x, int32_t y, const TMTC& level, const SViewRenderParams& p);

// Copies the selection mask of a level for a paper box into the channel (at the box's own
// coordinates); false when the document has no selection image.
using MaskCopyFn = std::function<bool(TChannel& channel, int32_t level, const sBox& paperBox)>;

// The selection outline of the viewport: one byte per view pixel, 1 on the selection's inner edge.
class TViewAnts {
public:
    // Never shrinks, like the view images.
    void resize(const sSize& viewport);
    void clear();
    uint8_t at(int32_t x, int32_t y) const { return buf_[size_t(y) * size_t(width_) + size_t(x)]; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // Recomputes the outline of box (nullptr: the whole viewport). visible: the outline is shown
    // and the document has a selection image; otherwise the whole outline is cleared.
    void update(const sBox* box, const TViewGeometry& g, bool visible, TChannel& work, const MaskCopyFn& copyMask);
    // Scrolls the outline and recomputes the uncovered strips (everything when the shift is a
    // viewport or more).
    void shift(int32_t dx, int32_t dy, const TViewGeometry& g, bool visible, TChannel& work,
               const MaskCopyFn& copyMask);
    // Marching stripes into image over box: four white, four black, advancing with phase.
    void draw(TMTC& image, const sBox& box, const sSize& viewport, int32_t phase) const;

private:
    std::vector<uint8_t> buf_;
    int32_t width_ = 0, height_ = 0;
};
