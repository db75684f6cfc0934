// Undo steps of the layer stack: adding, deleting, reordering, merging, moving and replacing
// layers, sets, older groups, clipping groups, links and the visibility of many layers. A step
// holds the layers that are outside the stack because of it (taken out by the command, or by its
// undo) and only refers to layers that are inside; what it holds is freed with it. Ids are the
// layers' full unique ids: a step never finds a layer by a part of its id.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "document/layer_data.h"
#include "document/undo_data.h"
#include "image/geometry.h"

class CLayerMngr;

// What a layer-stack step holds besides its values.
class CLayerStackUndoAttachment : public CUndoAttachment {
public:
    void release(bool) override {}
    uint64_t memSize(bool) const override;

    // Layers outside the stack. Lists that keep one slot per stack index (or per group member)
    // leave the slots of layers that stayed empty.
    std::vector<CLayerDataPtr> layers;
    // Which slots of a merge of all visible layers take part (the slots empty while their
    // layers are back in the stack).
    std::vector<uint8_t> used;
    // The merge result while it is outside the stack, and its id while it is inside.
    CLayerDataPtr merged;
    int32_t mergedID = -1;
    // Visibility per stack entry, or the group levels before (bytes0) and after (bytes1).
    std::vector<uint8_t> bytes0, bytes1;
    // A mask moved with a layer: its id, so that a step never moves another mask.
    int32_t maskID = -1;
    // A moved text layer's box as it was, negative corners included.
    sBox textBox{0, 0, 0, 0};
};

// The values of one step; p0 .. p3 as each command passes them (see the builder).
struct SLayerUndoValues {
    int32_t p0 = 0, p1 = 0, p2 = 0, p3 = 0;
    // Further counts, levels or indexes where a command needs more than four values.
    int32_t q0 = 0, q1 = 0;
    sPos ofs{0, 0};
    // The replaced layer of a replacing step.
    CLayerDataPtr obj;
    std::vector<CLayerDataPtr> list;
    std::vector<uint8_t> used;
    std::vector<uint8_t> bytes0, bytes1;
};

// A step of command cn built from the stack as it is after the command (before it, for the
// steps that read what the command changes). On success the values' layers and arrays move into
// the step; nullptr (the values untouched) when a layer the step names is not in the stack or
// memory is short.
std::unique_ptr<CUndoData> MakeLayerStackUndoRecord(CLayerMngr& layers, udCmdName cn, SLayerUndoValues& v);

// Installs the undo and redo of the layer-stack steps in the undo manager's table. The record
// builder calls it, so a step is never pushed before its handler exists.
void RegisterLayerStackUndoHandlers();
