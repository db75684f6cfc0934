// Layers rebuilt into new images: a copy of a layer placed into an image of another size, the
// normalisation that fits a layer image to its visible content and the paper, and the geometry
// of a move that must grow the image so that the paper stays covered. Each builder returns a new
// record (nullptr when memory is short or the size is refused) and leaves the stack to its caller,
// which exchanges the records and hands the old one to undo.
#pragma once

#include <cstdint>

#include "document/layer_data.h"
#include "image/geometry.h"

// A raster record of size holding the whole level-0 image of layer at dpos, with view position
// viewPos and the source's blend mode and view size. attrMode != 0 copies every attribute (text
// data included) and then normalises the result to paperSize; attrMode 0 copies only opacity,
// visibility and title. The source's uniform blocks are released on the way. nullptr for a size
// beyond kMaxStoredLayerEdge or when memory is short.
CLayerDataPtr CopyLayerToNewImage(CLayerData& layer, const sSize& size, const sSize& previewSize,
                                  const sSize& paperSize, const sPos& viewPos, const sPos& dpos, int32_t attrMode);

// The layer refitted to its visible pixels united with the paper; nullptr when the fit would not
// change the number of image blocks (the layer is fine as it is) or cannot be made.
CLayerDataPtr NormalizeLayerImage(const sSize& paperSize, CLayerData& layer);
// Puts the normalised record in layer's place (the old one is freed); false when nothing changed.
bool ReplaceByNormalizedLayer(const sSize& paperSize, CLayerDataPtr& layer);

// Grows a raster layer's image, where it falls short of the paper, to take the paper in: the
// content keeps its place on the paper and the new pixels are transparent, for a stroke keeps
// nothing of what it paints off its layer's image. False when the layer covers the paper
// already, is not a raster layer, or the image cannot grow (the layer is then as it was).
bool GrowLayerOverPaper(CLayerData& layer, const sSize& paperSize);

// Which axes of a move by (dx, dy) would leave part of the paper uncovered by the layer's image:
// bit 0 (kMoveGrowX) horizontally, bit 1 (kMoveGrowY) vertically; 0 for a plain move.
enum : int32_t { kMoveGrowX = 1, kMoveGrowY = 2 };
int32_t calcLayerMoveState(const CLayerData& ld, const sSize& paperSize, int32_t dx, int32_t dy);

// The layer moved by (dx, dy) with move state t: along each axis whose bit is set the image grows
// by the distance, so that the old content stays and the paper stays covered; along the others
// only the view position changes. nullptr when the grown image would exceed
// kMaxStoredLayerEdge or memory is short.
CLayerDataPtr MakeMovedLayer(CLayerData& ld, const sSize& paperSize, const sSize& previewSize, int32_t t,
                             int32_t dx, int32_t dy);

class CLayerMngr;
// The content of stack entry idx on the paper: a raster layer's pixels with alpha, a text layer's
// box, the raster and text layers inside a set for its upper marker. False (r empty) when there
// is none or the entry is of another kind.
bool LayerContentRect(const CLayerMngr& layers, int32_t idx, sRect& r);
// Accumulates rectangles; an empty one adds nothing.
struct SRectUnion {
    sRect r{0, 0, 0, 0};
    bool any = false;
    void add(const sRect& x);
};
