// Placing popups on the screen: a rectangle is moved inside the monitor nearest to a point and,
// for a popup, kept clear of the control that opened it. The monitors come from the
// user-interface side; without one registered every rectangle fits.
#pragma once

#include <functional>

#include "image/geometry.h"

// The rectangle of the monitor nearest to a screen point (its whole area, not the work area).
using TMonitorRectFn = std::function<TRect(sPos)>;
void SetMonitorRectProvider(TMonitorRectFn fn);

bool RectIsEmpty(const TRect& r);
bool RectsIntersect(const TRect& a, const TRect& b);
// The shift that would move r inside the monitor nearest to pos; true when it is (0, 0).
bool GetMonitorOffset(sPos& offset, const TRect& r, sPos pos);
// Moves r inside that monitor; false only for an empty rectangle.
bool FitRectToMonitor(TRect& r, sPos pos);
// Fits r to the monitor and, when it then covers exclude, tries it below, above, right and left of
// exclude (keeping its size), taking the first place that needs no shift. False when none does;
// r is then left at the last place tried.
bool FitPopupRect(TRect& r, sPos pos, const TRect& exclude);
