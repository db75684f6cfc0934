// The document's gradient: one evaluator whose points and attributes the recorder writes with
// every event, bound to the stroke pixel pipeline so that gradient strokes and gradient fills
// paint it. Its colours come from the gradient tool's current stops; while events play, from the
// stops the recording carries.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "brush/gradation.h"
#include "document/paper_pixel_put.h"

class TPaper;

class CPaperGradient : public CStrokeGradient {
public:
    explicit CPaperGradient(const TPaper& paper);

    // The sRGBA colour at layer pixel (x, y).
    uint32_t calcGradColor(int32_t x, int32_t y) const override { return grad.getColor(sPos{x, y}); }

    // The stops in force now (never nullptr), packed; the evaluator is pointed at them.
    const CColorSlotGroup* currentGroup();
    void setToolGroup(const CColorSlotGroup* g) { toolGroup = g; }

    CGradation grad;

private:
    // g itself when packed, else a packed copy kept here; nullptr when g has no usable stop.
    const CColorSlotGroup* packedOf(const CColorSlotGroup* g);

    const TPaper& paper;
    std::unique_ptr<CColorSlotGroup> defaultGroup;
    const CColorSlotGroup* toolGroup = nullptr;
    std::unique_ptr<CColorSlotGroup> playGroup;
    std::vector<uint8_t> playBytes;
    std::unique_ptr<CColorSlotGroup> packedCopy;
    std::vector<uint8_t> packedFrom;
};

// A group from recorded 24-byte stop records, refreshed; nullptr when a stop is refused (a
// negative width, too many stops) or the stops give no gradient.
std::unique_ptr<CColorSlotGroup> GroupFromSlotImage(const uint8_t* bytes, size_t len);
