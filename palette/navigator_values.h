// The arithmetic of the navigator's zoom and rotation fields: the slider bend that puts 100 % in
// the middle of a 3.125 % to 3200 % range, the snaps to the zoom table and to 15-degree steps
// that Shift (or the profile's inverted setting) asks for, and the zoom buttons' table steps.
// Headless; the zoom table itself is the document window's, reached through a step function.
#pragma once

#include <cstdint>
#include <functional>

// The zoom table's entry above (up) or below scale, in units of 1/360 %.
using TZoomTableStep = std::function<int32_t(int32_t scale, bool up)>;

// Zoom in units of 1/360 %: 36000 is 100 %.
inline constexpr int32_t kZoomUnits100 = 36000;

// Slider position of the linear position p of the zoom field (3.125 % at 0, 3200 % at 1).
float DispScaleInFilter(float p);
// Linear position of the slider position p; with adjust the zoom stops on the nearer table entry
// (the upper one on a tie).
float DispScaleOutFilter(float p, bool adjust, const TZoomTableStep& step);
// The rotation slider: with adjust it stops every 15 degrees (24 steps over -180 to 180).
float DispRotOutFilter(float p, bool adjust);
// The zoom buttons: the table entry beyond the zoom shown (percent), as a percentage.
float ZoomButtonStep(float percent, bool zoomIn, const TZoomTableStep& step);
