/*
 * Bends zoom positions to and from the slider, snaps zoom and rotation on request, and steps the
 * zoom buttons through a table reached by callback.
 */
#include "palette/navigator_values.h"

#include <cmath>

namespace {

constexpr float kScaleMin = 0.03125f;
constexpr float kScaleSpan = 31.96875f;  // 32 - 1/32

float ClampPosition(float p) { return p > 0.0f ? std::fmin(p, 1.0f) : 0.0f; }

}  // namespace

float DispScaleInFilter(float p)
{
    const float b = ClampPosition(p) * kScaleSpan + kScaleMin;
    // b is the zoom factor: 1/32 gives 0, 1 gives 31 / 62 = 0.5, and 32 gives 1.
    return (32.0f * b - 1.0f) / (31.0f * b + 31.0f);
}

float DispScaleOutFilter(float p, bool adjust, const TZoomTableStep& step)
{
    p = ClampPosition(p);
    float b = (31.0f * p + 1.0f) / (32.0f - 31.0f * p);
    if (adjust && step) {
        const double units = double(b) * kZoomUnits100;
        // The entries at or under and at or over b; the nearer one wins, the upper on a tie.
        const int32_t below = step(int32_t(std::ceil(units)) + 1, false);
        const int32_t above = step(int32_t(std::floor(units)) - 1, true);
        b = float(2.0 * units >= double(below) + double(above) ? above : below) / float(kZoomUnits100);
    }
    return (b - kScaleMin) / kScaleSpan;
}

// With adjust, 0.53 becomes trunc(13.22) / 24 = 13/24.
float DispRotOutFilter(float p, bool adjust) { return adjust ? std::trunc(p * 24.0f + 0.5f) / 24.0f : p; }

float ZoomButtonStep(float percent, bool zoomIn, const TZoomTableStep& step)
{
    const double units = double(percent) * kZoomUnits100 / 100.0;
    // Rounding in the direction of travel keeps a zoom just short of an entry from stepping onto
    // that entry: zooming in at 35999.6 units starts from 36000.
    int32_t s = int32_t(zoomIn ? std::ceil(units) : std::floor(units));
    if (step) s = step(s, zoomIn);
    return float(double(s) * 100.0 / kZoomUnits100);
}
