// Scaling helpers: images and channels drawn scaled into other images, scaled copies, the
// rotated and scaled 8-bit map of brush tips, and the 2 x 2 reductions that build half-size
// levels of merged images, layers and text images.
#pragma once

#include <cstdint>
#include <memory>

#include "image/geometry.h"
#include "base/pixel.h"

class TMTC;
class TTC;
class TChannel;

// Fills dst with color (an sBGRA word), then draws all of src into it: with fit centred at 1:1
// when it fits, else shrunk into it with its aspect kept; without fit stretched over all of dst.
// False when either image has no pixels or nothing could be drawn.
bool ScaleImageTo(TMTC& dst, const TMTC& src, bool fit, uint32_t color);
// The same for a channel, drawn as opaque grey.
bool ScaleChannelTo(TTC& dst, const TChannel& src, bool fit, uint32_t color);
// A new image holding src scaled into a box of an area of the given size: the box fits src with
// its aspect kept (fitAlways), or centres it at 1:1 when it fits. With crop the image has the
// box's size, else the given size filled with color around the box. Null on failure.
std::unique_ptr<TMTC> MakeScaledImage(const sSize& size, const TMTC& src, bool crop, bool fitAlways, uint32_t color);

// Writes the half-size reduction of src into box of dst: destination pixel (x, y) averages
// source columns 2x and 2x + 1 (2x - 1 and 2x with oddX) and likewise rows, alpha-weighted with
// alphaMode. Where one of a pair lies outside src (an odd size), the other stands in for it, so
// edges keep their colour and alpha; where both do, the pixel is averaged from transparent black.
// box is clipped to dst.
void HalveTC(TTC& dst, const TTC& src, const sBox& box, bool alphaMode, bool oddX, bool oddY);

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
// A zoom that is not a positive finite number, or no source, fills everything. Always true.
bool RotateScaleByteMap(uint8_t* dst, const uint8_t* src, const sSize& dstSize, const sSize& srcSize,
                        const sPos& centre, float angle, float zoomX, float zoomY, uint8_t fill);

namespace scale_helpers_detail {
// The 2 x 2 alpha-weighted row with plain divisions: the reference of Average2x2AlphaRow.
void Average2x2AlphaRowReference(sBGRA* dst, const sBGRA* top, const sBGRA* bottom, int32_t count);
// n div sum through the reciprocal table, for sum = 1..1020 and n <= 255 sum.
uint32_t DivideByAlphaSum(uint32_t n, uint32_t sum);
}  // namespace scale_helpers_detail
