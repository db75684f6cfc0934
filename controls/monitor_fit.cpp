/*
 * Works out how far a rectangle sticks out of a monitor and shifts it by that much without
 * resizing it. FitPopupRect first runs FitRectToMonitor, which takes its shift from
 * GetMonitorOffset, then tests its own candidates with GetMonitorOffset again. Both find the
 * monitor by the same point, through the one registered provider.
 */
#include "controls/monitor_fit.h"

#include <limits>

namespace {

TMonitorRectFn& Provider()
{
    static TMonitorRectFn fn;
    return fn;
}

TRect MonitorAt(sPos pos)
{
    if (Provider()) return Provider()(pos);
    // A quarter of the int32_t range leaves the edge subtractions in GetMonitorOffset room not to
    // overflow for ordinary screen coordinates.
    constexpr int32_t kFar = std::numeric_limits<int32_t>::max() / 4;
    return {-kFar, -kFar, kFar, kFar};
}

void Move(TRect& r, int32_t dx, int32_t dy)
{
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
}

}  // namespace

void SetMonitorRectProvider(TMonitorRectFn fn) { Provider() = std::move(fn); }

bool RectIsEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

bool RectsIntersect(const TRect& a, const TRect& b)
{
    sRect x{a.Left, a.Top, a.Right, a.Bottom};
    return RectIntersect(x, sRect{b.Left, b.Top, b.Right, b.Bottom});
}

bool GetMonitorOffset(sPos& offset, const TRect& r, sPos pos)
{
    const TRect m = MonitorAt(pos);
    offset = {0, 0};
    // One side per axis is corrected, left and top first: on a monitor spanning 0..1920, a
    // rectangle at 1800..2000 gives x = -80.
    if (r.Left < m.Left)
        offset.x = m.Left - r.Left;
    else if (r.Right > m.Right)
        offset.x = m.Right - r.Right;
    if (r.Top < m.Top)
        offset.y = m.Top - r.Top;
    else if (r.Bottom > m.Bottom)
        offset.y = m.Bottom - r.Bottom;
    return offset.x == 0 && offset.y == 0;
}

bool FitRectToMonitor(TRect& r, sPos pos)
{
    if (RectIsEmpty(r)) return false;
    sPos off;
    if (!GetMonitorOffset(off, r, pos)) Move(r, off.x, off.y);
    return true;
}

bool FitPopupRect(TRect& r, sPos pos, const TRect& exclude)
{
    if (!FitRectToMonitor(r, pos)) return false;
    if (!RectsIntersect(r, exclude)) return true;
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top, top = r.Top, left = r.Left;
    // Built from the rectangle after fitting, so below and above keep the already shifted left
    // edge.
    const TRect places[4] = {
        {left, exclude.Bottom, left + w, exclude.Bottom + h},   // below
        {left, exclude.Top - h, left + w, exclude.Top},         // above
        {exclude.Right, top, exclude.Right + w, top + h},       // right
        {exclude.Left - w, top, exclude.Left, top + h},         // left
    };
    sPos off;
    for (const TRect& p : places) {
        r = p;
        if (GetMonitorOffset(off, r, pos)) return true;
    }
    return false;
}
