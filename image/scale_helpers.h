// Scaling helpers: images and channels drawn scaled into other images, scaled copies, the
// rotated and scaled 8-bit map of brush tips, and the 2 x 2 reductions that build half-size
// levels of merged images, layers and text images.
#pragma once

#include <cstdint>

#include "image/geometry.h"
#include "image/pixel.h"

// Blue, green and red of dst := the truncated mean of the four pixels; dst's alpha is not written.
void Average2x2(sBGRA* dst, const sBGRA* p0, const sBGRA* p1, const sBGRA* p2, const sBGRA* p3);
// Alpha := the mean of the four alphas rounded up; each colour := the alpha-weighted mean
// (truncated). When all four alphas are 0 the colour bytes of dst keep what they held.
void Average2x2Alpha(sBGRA* dst, const sBGRA* p0, const sBGRA* p1, const sBGRA* p2, const sBGRA* p3);

// count destination pixels from two source rows: dst[i] averages top[2i], top[2i + 1],
// bottom[2i], bottom[2i + 1].
void Average2x2Row(sBGRA* dst, const sBGRA* top, const sBGRA* bottom, int32_t count);
void Average2x2AlphaRow(sBGRA* dst, const sBGRA* top, const sBGRA* bottom, int32_t count);

// Resamples the byte map src (srcSize, rows top-down) rotated by angle (radians) and scaled by
// zoomX, zoomY into dst (dstSize), the source point centre landing in the middle of dst. Each
// byte is the area average of its footprint; bytes whose footprint misses the source get fill.
// A zoom that is not a positive finite number fills everything. Always true.
bool RotateScaleByteMap(uint8_t* dst, const uint8_t* src, const sSize& dstSize, const sSize& srcSize,
                        const sPos& centre, float angle, float zoomX, float zoomY, uint8_t fill);

namespace scale_helpers_detail {
// The 2 x 2 alpha-weighted row with plain divisions: the reference of Average2x2AlphaRow.
void Average2x2AlphaRowReference(sBGRA* dst, const sBGRA* top, const sBGRA* bottom, int32_t count);
// n div sum through the reciprocal table, for sum = 1..1020 and n <= 255 sum.
uint32_t DivideByAlphaSum(uint32_t n, uint32_t sum);
}  // namespace scale_helpers_detail
