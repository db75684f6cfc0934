// Growing and shrinking a selection by a number of pixels: a grey-level dilation (expand) or
// erosion (contract) by one roughly round structuring element of radius n, the offsets (d, k)
// with |d| <= n, |k| <= n and |d| + |k| <= n + (n + 1) div 2 (an octagon: n = 1 is the 3 x 3
// square, n = 2 the 5 x 5 square without its corners). Only the bounding rectangle of the
// selected pixels (grown by n when expanding) is processed; pixels outside it count as 0.
#pragma once

#include <cstdint>

#include "image/geometry.h"

class CBlockVCH;
class TChannel;

// Counts beyond this are refused: a recording carries 16 bits, and no paper is larger.
inline constexpr int32_t kMaxSelectMorphCount = 10000;

// Half height of the element's column at offset d (|d| <= n).
int32_t SelectMorphHalfHeight(int32_t n, int32_t d);

// mask: the mask's level-0 image, whose pixel (x, y) lies on the paper at (x, y) - maskOrigin.
// The caller passes a new, empty channel; on success it holds the new mask, at least the mask
// image's size and large enough for the grown area, and origin is its origin in the same
// convention. shape is recorded with the command and does not change the result. False (the
// channel left empty) for no image, an empty selection, n outside 1..kMaxSelectMorphCount or a
// failed allocation.
bool ExpandSelection(TChannel& channel, const CBlockVCH* mask, const sPos& maskOrigin, int32_t n, sPos& origin,
                     int32_t shape);
bool ContractSelection(TChannel& channel, const CBlockVCH* mask, const sPos& maskOrigin, int32_t n, sPos& origin,
                       int32_t shape);
