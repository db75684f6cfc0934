// One destination pixel as the alpha-weighted average of an arbitrary source rectangle, for
// resamplers that walk the destination themselves (the free transform of selections and layers).
// Partly covered edge pixels count with the covered fraction, as in the area-averaging scaler.
//
// Two rectangle kinds: float source pixels (`sFRect`), and 1/64 pixel units (an `sRect` whose
// coordinates are multiples of kArea64One per pixel). Ends are exclusive.
//
// Every function treats a rectangle whose ends fall within one source pixel (on the axes it
// reads), the exact one-pixel square included, as that pixel: the 1/64 family copies it, the
// float form composites it unweighted. An empty or inverted rectangle writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/geometry.h"
#include "base/pixel.h"

class TMTC;
class TChannel;

inline constexpr int32_t kArea64Shift = 6;
inline constexpr int32_t kArea64One = 1 << kArea64Shift;

// Written to dst: colours sumC / sumA and alpha sumA / area, rounded to nearest (ties to even).
// dst is left as it was when the rectangle holds no alpha at all.
//
// row points at the pixel of column r.x0 >> 6; only r.x0 and r.x1 are read.
void AreaAverageRow64(sBGRA* dst, const sBGRA* row, const sRect& r);
// col points at the pixel of row r.y0 >> 6; stride is the distance between rows in pixels
// (negative for bottom-up storage); only r.y0 and r.y1 are read.
void AreaAverageColumn64(sBGRA* dst, const sBGRA* col, ptrdiff_t stride, const sRect& r);
// src points at pixel (0, 0) of an area whose rows lie stride pixels apart; r is in that area's
// coordinates and must lie inside it.
void AreaAverageBox64(sBGRA* dst, const sBGRA* src, ptrdiff_t stride, const sRect& r);

// As AreaAverageBox64 over a whole image; r is clipped to the image.
void AreaAverageTC64(sBGRA* dst, const TMTC& src, const sRect& r);
// The source alpha is taken as alpha * m div 255, m the mask byte at the same position; the mask
// has the image's size (rows in its own order). A one-pixel rectangle writes the source pixel with
// that alpha.
void AreaAverageTCMask64(sBGRA* dst, const TMTC& src, const TChannel& mask, const sRect& r);
// Plain average of an 8-bit channel; dst keeps its value when the rectangle sums to 0.
void AreaAverageCH64(uint8_t* dst, const TChannel& src, const sRect& r);

// Composites the average over dst ("over" with a straight destination colour). r.x1 and r.y1 are
// lowered to the source size first (r is changed); nothing happens when no alpha is covered.
void AreaAverageTCF(sBGRA* dst, const TMTC& src, sFRect& r);
