// The builders behind the image commands: one layer rebuilt turned by a quarter or any angle, or
// scaled; a whole layer stack rebuilt for a new canvas, a crop or a new image size. Each returns
// a new object (nullptr when memory is short or a size is refused) and leaves what it read
// unchanged apart from releasing uniform blocks; the commands exchange the results with the
// document's and hand the old ones to undo.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "document/layer_data.h"
#include "image/block_vmtc.h"
#include "image/geometry.h"

class CLayerMngr;

// Turned by 90 degrees about the paper centre; the result covers the paper.
CLayerDataPtr MakeRotatedLayer90(const sSize& paperSize, CLayerData& layer, bool right);
// Turned by deg degrees (clockwise on screen) about the paper centre, bilinear in 16.16 fixed
// point: the first form averages the channels apart, the second weights colour by alpha and
// leaves transparent white where nothing is covered.
CLayerDataPtr MakeRotatedLayer(const sSize& paperSize, CLayerData& layer, float deg);
CLayerDataPtr MakeRotatedLayer2(const sSize& paperSize, CLayerData& layer, float deg);
// The whole image scaled to w x h (area average; the second form weights colour by alpha), the
// paper's origin kept in place.
CLayerDataPtr MakeZoomedLayer(const sSize& paperSize, CLayerData& layer, int32_t w, int32_t h);
CLayerDataPtr MakeZoomedLayer2(const sSize& paperSize, CLayerData& layer, int32_t w, int32_t h);

// The whole of src resampled onto the whole of dst by area average (the second form weights
// colour by alpha), then dst's uniform and fully transparent blocks are released. False when
// memory ran short.
bool ScaleLayerImageHQ(const CBlockVMTC& src, CBlockVMTC& dst);
bool ScaleLayerImageHQ2(const CBlockVMTC& src, CBlockVMTC& dst);

// One layer of a rebuilt stack made from the old one; nullptr ends the build.
using LayerRebuild = std::function<CLayerDataPtr(const CLayerData& old)>;
// A new stack of paper size paper holding rebuild(old) for every layer, with the old stack's
// caption counters, preview size and active index, and the set markers paired again.
std::unique_ptr<CLayerMngr> RebuildLayerStack(const CLayerMngr& old, const sSize& paper, const LayerRebuild& rebuild);

// The per-layer rebuilds of the canvas commands: the canvas grown or cut around the new paper P
// (old document coordinates) keeping every pixel; a crop to box; an image size of size (mode 1
// point sampling, 2 area average; keepTypes rebuilds text layers and set markers as what they are).
CLayerDataPtr ResizeLayerToCanvas(const CLayerData& old, const sRect& P, const sSize& size, int32_t ver);
CLayerDataPtr CropLayer(const CLayerData& old, const sBox& box, int32_t ver);
CLayerDataPtr ZoomLayer(const CLayerData& old, const sSize& oldPaper, const sSize& size, int32_t mode, int32_t ver,
                        bool keepTypes);
