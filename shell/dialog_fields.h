// How the dialogs turn their numbers into the whole values they return.
#pragma once

#include <cmath>
#include <cstdint>

#include "controls/num_mngr.h"

// Sizes, resolutions and amounts: value + 0.5, truncated toward zero.
inline int32_t RoundField(double value) { return int32_t(std::trunc(value + 0.5)); }
// Positions round half away from zero (value - 0.5 for negative values, then truncated).
inline int32_t RoundPosition(double value) { return int32_t(std::trunc(value < 0 ? value - 0.5 : value + 0.5)); }

// Sets a dialog's number as its edit would, then its dialog recomputes (the number's change runs
// recompute). The number raises no change for the value it holds; one set all the same recomputes.
template <class Fn>
void SetFieldNumber(TNumMngr& n, double v, Fn recompute)
{
    if (float(v) == n.Value())
        recompute();
    else
        n.SetNumber(nullptr, float(v));
}
