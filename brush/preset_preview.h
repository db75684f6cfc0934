// Small pictures of a brush for the brush and nib lists, the brush editor and the air-map
// controls: the nib with its falloff, the falloff curve alone, and the brush's icon. The values a
// nib's pictures are drawn from travel in TShapeImageParam (shape_image_param.h).
#pragma once

#include <cstdint>
#include <vector>

#include "brush/shape_image_param.h"
#include "image/geometry.h"

class CPenShapeObj;
class TChannel;
class TMTC;

void InitShapeImageParam(TShapeImageParam& p);
// The values of a nib; for an image nib block receives its picture (255 minus the channel, rows
// one after another) and p borrows it. Nothing for a missing nib.
void ShapeImageParamFromPenShape(const CPenShapeObj* nib, TShapeImageParam& p, std::vector<uint8_t>& block);
// Drops the picture: no image, scale 1, size 0 x 0.
void FreeShapeImageParam(TShapeImageParam& p);
// width x height bytes, each 255 minus the channel's value; empty when the memory cannot be had.
std::vector<uint8_t> ChannelToShapeBytes(const TChannel& ch);

// The built-in icon of a brush mode (the image belongs to the icon table); nullptr beyond the modes.
const TMTC* PaintModeIcon(uint8_t mode);

// The nib drawn over background: a standard nib as its falloff (gradient) or as the outline of its
// largest (colour2) and smallest (colour) size; an image nib as its picture, soft or hard.
bool DrawNibPreview(TMTC& image, uint32_t background, const TShapeImageParam& p, uint32_t colour, uint32_t colour2,
                    bool gradient, float scale);
// The falloff profile filled in colour, the centre of a dab in the middle column, its rim at both
// edges; false unless rect lies inside the image with a positive size.
bool DrawAirMapCurve(TMTC& image, const sRect& rect, uint8_t airMap, float flat, float add, uint32_t colour);
