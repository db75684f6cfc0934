// The put routine that the disc and span drawers of the channel write through, and the edge
// routine of selection fills.
#pragma once

#include <cstdint>

#include "image/geometry.h"
#include "image/pixel_put.h"

class TChannel;

// The put routine of exDrawCircle8, exDrawAntiXLine and exDrawAntiYLine: write `value` into
// pixel (x, y) of target with coverage `alpha`. Ignores pixels outside.
using fptrChannelPixelPut = void (*)(TChannel& target, int32_t x, int32_t y, uint8_t value, uint8_t alpha);

// The document installs its routine before brush and pattern drawing. Until then, and after
// nullptr is set, the drawers blend with kv11_PixelPut, so a drawer is never left without one.
void SetChannelPixelPut(fptrChannelPixelPut put);
fptrChannelPixelPut GetChannelPixelPut();

// The fptrModifyPixel1 of selection fills: the interior of a shape becomes fully opaque, its
// anti-aliased rim stays.
void SetInteriorFull(uint8_t* dst, bool edge);

// DrawPolyRect with every edge tested on every scan line: the plain version that the active-edge
// scan of TChannel::DrawPolyRect must match pixel for pixel.
void DrawPolyRectReference(TChannel& ch, const sPos* p, int32_t num);
