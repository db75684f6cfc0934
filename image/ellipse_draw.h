// Small pictures of brush tips: a gradient ellipse shaded by a falloff curve, a filled ellipse
// with an inner ellipse for the smallest size, and the profile of a falloff curve with a flat top
// and a floor. Each colour channel is combined through a channel blend, so that a caller chooses
// hard or soft edges and whether alpha is kept.
#pragma once

#include <cstdint>

#include "image/geometry.h"

class TMTC;

// (background, foreground, weight 0..1) -> the new channel value.
using TBlendProc = uint8_t (*)(uint8_t bg, uint8_t fg, float a);
// bg + truncate((fg - bg) x a).
uint8_t BlendNormal(uint8_t bg, uint8_t fg, float a);
uint8_t BlendReplace(uint8_t bg, uint8_t fg, float a);
uint8_t BlendKeep(uint8_t bg, uint8_t fg, float a);

// A falloff curve: density 0..1 at a distance 0 (centre) .. 1 (rim).
using fptrFalloffCurve = float (*)(float x);
// The density of the curve with a flat inner part and a floor added: 1 at the centre, or when
// flat or add reach 1; otherwise the curve over what lies beyond the flat part, lifted by add.
float FalloffProfile(fptrFalloffCurve curve, float x, float flat, float add);

// An ellipse of radii rx, ry turned by angle (radians) about centre, each pixel blended toward
// colour by the profile at its distance from the centre. False when nothing could be drawn.
bool GradientEllipse(TMTC& image, const sFPos& centre, float rx, float ry, float angle, uint32_t colour,
                     fptrFalloffCurve curve, float flat, float add, TBlendProc colourBlend, TBlendProc alphaBlend);
// The ellipse filled with colour2, and the ellipse scaled by minRadius inside it with colour.
bool FillEllipse(TMTC& image, const sFPos& centre, float rx, float ry, float minRadius, float angle, uint32_t colour,
                 uint32_t colour2, TBlendProc colourBlend, TBlendProc alphaBlend);
