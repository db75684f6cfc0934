// How the dialogs turn their numbers into the whole values they return.
#pragma once

#include <cmath>
#include <cstdint>

// Sizes, resolutions and amounts: value + 0.5, truncated toward zero.
inline int32_t RoundField(double value) { return int32_t(std::trunc(value + 0.5)); }
// Positions round half away from zero (value - 0.5 for negative values, then truncated).
inline int32_t RoundPosition(double value) { return int32_t(std::trunc(value < 0 ? value - 0.5 : value + 0.5)); }
