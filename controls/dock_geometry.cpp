/*
 * Does the integer arithmetic for laying out tabs, snapping a moving window and finding where a
 * panel is dropped, and holds no state. SnapRect runs SnapInside and then SnapBeside over one
 * rectangle r; dx and dy are the pixels it may still be shifted, passed by reference and reduced
 * by each shift. Earlier targets therefore win, and an edge that is already flush costs nothing.
 */
#include "controls/dock_geometry.h"

#include <cmath>
#include <cstdlib>

std::vector<int32_t> LayoutTabs(const std::vector<int32_t>& widths, int32_t paneWidth, int32_t tabCount)
{
    std::vector<int32_t> left;
    left.reserve(widths.size());
    int32_t x = kDockTabStart;
    for (int32_t w : widths) {
        left.push_back(x);
        x += w - kDockTabOverlap;
    }
    const int32_t excess = x + kDockMenuRoom - paneWidth;
    // Widths 60, 60, 60 in a pane of 150 give lefts 4, 55, 106 and an excess of 157 + 30 - 150 =
    // 37, so the three tabs move by 0, 19 and 37. With one tab the divisor tabCount - 1 would be
    // zero.
    if (excess < 0 || tabCount < 2) return left;
    // Tabs after the first move left progressively, so the last one ends before the menu button.
    const double per = double(excess) / double(tabCount - 1);
    for (size_t k = 1; k < left.size(); ++k) left[k] -= int32_t(std::trunc(double(k) * per + 0.5));
    return left;
}

namespace {

void moveX(TRect& r, int32_t left, int32_t& dx)
{
    const int32_t s = left - r.Left;
    r.Left += s;
    r.Right += s;
    dx -= std::abs(s);
}

void moveY(TRect& r, int32_t top, int32_t& dy)
{
    const int32_t s = top - r.Top;
    r.Top += s;
    r.Bottom += s;
    dy -= std::abs(s);
}

// Aligns the lefts (else the rights) of r and t within dx.
void alignX(TRect& r, const TRect& t, int32_t& dx)
{
    if (std::abs(r.Left - t.Left) <= dx)
        moveX(r, t.Left, dx);
    else if (std::abs(r.Right - t.Right) <= dx)
        moveX(r, r.Left + (t.Right - r.Right), dx);
}

void alignY(TRect& r, const TRect& t, int32_t& dy)
{
    if (std::abs(r.Top - t.Top) <= dy)
        moveY(r, t.Top, dy);
    else if (std::abs(r.Bottom - t.Bottom) <= dy)
        moveY(r, r.Top + (t.Bottom - r.Bottom), dy);
}

}  // namespace

void SnapInside(TRect& r, const TRect& t, int32_t& dx, int32_t& dy)
{
    if (t.Right < r.Left || t.Bottom < r.Top || r.Right < t.Left || r.Bottom < t.Top) return;
    alignX(r, t, dx);
    alignY(r, t, dy);
}

void SnapBeside(TRect& r, const TRect& t, int32_t& dx, int32_t& dy)
{
    if (t.Right + dx < r.Left || t.Bottom + dy < r.Top || r.Right < t.Left - dx || r.Bottom < t.Top - dy) return;
    const TRect before = r;
    if (std::abs(r.Left - t.Right) <= dx)
        moveX(r, t.Right, dx);
    else if (std::abs(r.Right - t.Left) <= dx)
        moveX(r, r.Left + (t.Left - r.Right), dx);
    if (r.Left != before.Left || r.Left == t.Right || r.Right == t.Left) alignY(r, t, dy);
    // The top and bottom edges get their turn only when the side edges and alignY moved nothing,
    // so r is not dragged to a side and then to a corner as well.
    if (r == before) {
        if (std::abs(r.Top - t.Bottom) <= dy)
            moveY(r, t.Bottom, dy);
        else if (std::abs(r.Bottom - t.Top) <= dy)
            moveY(r, r.Top + (t.Top - r.Bottom), dy);
        if (r.Top != before.Top || r.Top == t.Bottom || r.Bottom == t.Top) alignX(r, t, dx);
    }
}

bool SnapRect(TRect& r, const std::vector<TRect>& monitors, const TRect* mainClient, const std::vector<TRect>& others)
{
    int32_t dx = kDockSnapDistance, dy = kDockSnapDistance;
    for (const TRect& m : monitors) {
        dx = dy = kDockSnapDistance;
        SnapInside(r, m, dx, dy);
    }
    if (mainClient) SnapInside(r, *mainClient, dx, dy);
    for (const TRect& o : others) SnapBeside(r, o, dx, dy);
    return dx != kDockSnapDistance || dy != kDockSnapDistance;
}

int32_t DockIndexAt(const std::vector<int32_t>& paneHeights, int32_t y)
{
    const int32_t count = int32_t(paneHeights.size());
    for (int32_t i = 0; i < count; ++i) {
        // Here y is relative to pane i. With heights 100 and 80, y = 97 falls in the last 4 pixels
        // of pane 0, becomes -3 and gives 2 + 1 = 3, a new pane before pane 1; y = 107 gives 3
        // too, and y = 178 runs off the end to -1.
        if (y < kDockSplitterBand || (y < 2 * kDockSplitterBand && i > 0)) return count + i;
        const int32_t h = paneHeights[size_t(i)];
        if (y < h - kDockSplitterBand) return i;
        y -= h;
    }
    return -1;
}
