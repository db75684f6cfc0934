// Drawing with gradients: a gradient painted through a coverage mask with a pixel put, and the
// picture of a gradient preset that its list and editor show.
#pragma once

#include <cstdint>

#include "image/geometry.h"
#include "image/pixel_put.h"

class TMTC;
class TChannel;
class CGradation;
class CGradObj;
struct SGradAttr;

// For every pixel of box of mask (placed at dpos of tc, clipped to both) whose value m is not 0:
// the gradient's colour at the target pixel goes to fnPut with coverage
// ((m x opacity) / 255 x its opacity) / 255. False when the clipped box is empty.
bool BltGradientMasked(TMTC& tc, const TChannel& mask, const CGradation& grad, fptrPixelPut4core fnPut,
                       const sPos* dpos, const sBox* box, uint32_t opacity);

// Draws the preset over the whole image with its own attributes: an endless repetition shows 10
// repetitions, a counted one at most 10 (a rotational one any number). False when the
// evaluator refuses the preset's attributes.
bool DrawGradientPreview(TMTC& tc, const CGradObj& grad);
// The same with the given attributes in place of the preset's own (the common ones of a list).
bool DrawGradientPreview(TMTC& tc, const CGradObj& grad, const SGradAttr& attr);
