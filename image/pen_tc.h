#pragma once
// CPenTC: the small brush-tip image that the finger-tip modes carry along a stroke: a square
// capture of the image around a point, with the captured area, the centre and its fraction.

#include <cstdint>

#include "image/geometry.h"
#include "image/tmtc.h"

class CPenTC : public TMTC {
public:
    // Tips larger than this half size come only from damaged values; the capture is refused.
    static constexpr int32_t kMaxHalfSize = 4096;

    CPenTC() = default;
    void clear();
    // Captures the source around (x, y) for a radius r; parts outside the source repeat its nearest
    // edge pixel. False when the size is refused or cannot be had.
    bool init(const TMTC& source, float x, float y, float r);
    bool getOffset(sPos& offset, float r) const;
    bool getOffset(sPos& offset, const sSize& sizeFix) const;

    sBox imgBox{0, 0, 0, 0};
    sFPos center{0.0f, 0.0f};
    sSize iszR{0, 0};
    sFSize fszR{0.0f, 0.0f};
    sFPos fracOfs{0.0f, 0.0f};
};
