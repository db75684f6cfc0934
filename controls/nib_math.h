// The arithmetic of the nib and pressure controls of the brush options, apart from their widgets.
#pragma once

#include <cstdint>

// One step of a pressure-curve drag: d is the pointer's move right plus down, shift adjusts to
// steps of 5 %. The gamma it gives (0.05 .. 6, exactly 1 when the step crosses 1).
float PressureGammaDragStep(float gamma, int32_t d, bool shift);

// The nib control's radius after a horizontal drag of dx pixels: small radii move in small steps.
float NibRadiusDragStep(float radius, int32_t dx);
// The same for an image nib's scale in per cent.
float NibShapeScaleDragStep(float scale, int32_t dx);
// The rotation brought into -180..180 (0 for a number that is not finite).
float WrapNibRotation(float degrees);
