#pragma once
// Stroke draw modes and airbrush falloff shapes, carried by strokes and recorded stroke events.

#include <cstdint>

namespace kestrova {

enum TDrawMode : uint8_t {
    DM_PEN = 0,
    DM_WC = 1,
    DM_BLUR = 2,
    DM_ERASE = 3,
    DM_BLUR2 = 4,
    DM_AIRBRUSH = 5,
    DM_RUBPEN = 6,
    DM_DARKEN = 7,
    DM_LIGHTEN = 8,
    DM_MAX_NUM = 9,
};

enum eAirMap : uint8_t {
    ABMAP_FLAT90 = 0,
    ABMAP_CIRCLE = 1,
    ABMAP_ROUNDTOP = 2,
    ABMAP_LINEAR = 3,
    ABMAP_PINTOP = 4,
    ABMAP_MAX_NUM = 5,
};

}  // namespace kestrova
