#include "controls/nib_math.h"

#include <cmath>

#include "controls/num_mngr.h"

float PressureGammaDragStep(float gamma, int32_t d, bool shift)
{
    // Above 100 % the curve changes slowly: a pixel there is worth five.
    const int32_t o = int32_t(std::trunc(gamma * 100.0f + 0.5f));
    if (o > 100 || (o == 100 && d > 0)) d *= 5;
    if ((o < 100 && o + d > 100) || (o > 100 && o + d < 100)) return 1.0f;
    int32_t r = shift ? 5 * (o / 5 + d) : o + d;
    if (r <= 5) r = 5;
    if (r >= 600) r = 600;
    return float(r) / 100.0f;
}

float NibRadiusDragStep(float r, int32_t dx)
{
    const float d = float(dx);
    if (r < 2.0f) return r + d / 10.0f;
    if (r < 5.0f) return r + d / 5.0f;
    if (r < 10.0f) return r + d / 2.0f;
    if (r < 20.0f) return r + d;
    if (r < 50.0f) return r + 2.0f * d;
    return r + 5.0f * d;
}

float NibShapeScaleDragStep(float s, int32_t dx)
{
    const float d = float(dx);
    if (s < 2.0f) return s + d / 10.0f;
    if (s < 5.0f) return s + d / 5.0f;
    if (s < 10.0f) return s + d / 2.0f;
    if (s < 20.0f) return s + d;
    if (s < 50.0f) return s + 2.0f * d;
    if (s < 100.0f) return s + 5.0f * d;
    return s + 10.0f * d;
}

float WrapNibRotation(float a)
{
    // As the rotation's own value model brings it round, so that the two agree on 180.
    return std::isfinite(a) ? WrapToRange(a, -180.0f, 180.0f) : 0.0f;
}
