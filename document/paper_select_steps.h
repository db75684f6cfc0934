// What the selection commands of the document share: resolving mask indexes, recording the
// undo step of a mask command, and packing the selection switches as events and undo steps
// store them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "document/mask_data.h"
#include "document/undo_data.h"

class TChannel;
class TPaper;

// A negative mask index means the active mask.
int32_t ResolveMaskIndex(const TPaper& paper, int32_t midx);

// (enable << 16) | visible, as the switch events and their undo steps carry them.
int32_t PackMaskState(bool enable, bool visible);

// One mask step of command cn: layerIdx names the layer it is filed under, p1..p3 are its
// second to fourth values, obj a mask the step keeps (freed when the push fails), ref a mask
// that stays in the list. A step that cannot be pushed drops all undo and redo, so that the
// recorded events and the undo steps never go out of step.
bool PushMaskStep(TPaper& paper, udCmdName cn, int32_t layerIdx, int32_t p1, int32_t p2, int32_t p3,
                  std::unique_ptr<CMaskData> obj = nullptr, CMaskData* ref = nullptr);

// What a recording stores of a selection drawn in ch over size: the rectangle of its non-zero
// pixels (empty when none) and their bytes, row by row.
void CutSelectionChannel(const TChannel& ch, const sSize& size, sRect& rect, std::vector<uint8_t>& bytes);
