// The opaque start of a row copied as it stands. Where a normal layer at full opacity covers the
// canvas with opaque pixels, those pixels are the picture: composing them needs no blend.
#pragma once

#include <cstdint>

#include "base/pixel.h"

// Copies src to dst up to the first pixel whose alpha is not 255 and returns how many it copied
// (w when every pixel is opaque). dst and src do not overlap.
int32_t CopyOpaqueRun(sBGRA* dst, const sBGRA* src, int32_t w);
// The same one pixel at a time: what CopyOpaqueRun must give.
int32_t CopyOpaqueRunRef(sBGRA* dst, const sBGRA* src, int32_t w);
