// Undo steps of the commands that rebuild the picture as a whole: a free transform of layers
// (and the selection with them), the turn of the whole document, and the canvas size, image size
// and crop, which exchange the whole layer stack (and for the image size the mask stack) with the
// one the step holds. Each step holds what is outside the document because of it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/undo_data.h"
#include "image/geometry.h"

class CLayerMngr;
class CMaskMngr;
class TPaper;

struct SCanvasUndoValues {
    int32_t activeLayer = 0;
    // udcnComplexTransformLayer: the active mask's index and the bounds of both frames.
    int32_t maskIndex = 0;
    sBox bounds{0, 0, 0, 0};
    // One slot per stack index (empty for the layers that kept their object) and the selection
    // replaced with them.
    std::vector<CLayerDataPtr> layers;
    std::unique_ptr<CMaskData> mask;
    // udcnComplexRot90All: the command turned right.
    bool right = false;
    // udcnComplexResize, udcnComplexReso, udcnComplexCrop: the stacks replaced, the paper sizes
    // before and after, the anchor of a canvas resize and the crop box.
    std::unique_ptr<CLayerMngr> stack;
    std::unique_ptr<CMaskMngr> maskStack;
    sSize oldSize{0, 0}, newSize{0, 0};
    int32_t place = 0;
    sBox crop{0, 0, 0, 0};
};

// A step of command cn (the five above); on success the values' objects belong to the step,
// nullptr (the values untouched) when the step cannot be made.
std::unique_ptr<CUndoData> MakeCanvasUndoRecord(TPaper& paper, udCmdName cn, SCanvasUndoValues& v);
void RegisterCanvasUndoHandlers();
