// A run of pixels set to one colour. Fills of the small boxes that compositing clears and lays
// for every sample of a stroke are many and short, so the run is stored sixteen bytes at a time.
#pragma once

#include <cstdint>

#include "base/pixel.h"

void FillPixels(sBGRA* p, int32_t n, uint32_t colour);
