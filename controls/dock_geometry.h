// The arithmetic of the floating tool windows and their panes, apart from the widgets: how the
// tabs of a pane's strip are laid out and pushed together when they do not fit, where a window
// that is being moved snaps (flush inside the screen and the main window, beside the other tool
// windows, within 8 pixels), and where a dropped panel lands in a window's stack of panes.
// Rectangles are left, top, right, bottom with the right and bottom ends exclusive. Headless.
#pragma once

#include <cstdint>
#include <vector>

#include "image/geometry.h"

// How far a moving window is pulled to an edge.
inline constexpr int32_t kDockSnapDistance = 8;
// Tab strip: the first tab's x, the overlap of neighbours, the room kept for the menu button.
inline constexpr int32_t kDockTabStart = 4;
inline constexpr int32_t kDockTabOverlap = 9;
inline constexpr int32_t kDockMenuRoom = 30;
// Heights of a pane's strip: the top pane, and the others with their 4-pixel splitter band.
inline constexpr int32_t kDockStripHeight = 19;
inline constexpr int32_t kDockSplitterBand = 4;
inline constexpr int32_t kDockTabHeight = 18;

// The left edges of the displayed tabs of widths w in a strip paneWidth wide; tabCount is the
// pane's number of tabs (displayed or not).
std::vector<int32_t> LayoutTabs(const std::vector<int32_t>& widths, int32_t paneWidth, int32_t tabCount);

// Each step may shift r by at most (dx, dy) and takes the shift it applied off them.
void SnapInside(TRect& r, const TRect& t, int32_t& dx, int32_t& dy);
void SnapBeside(TRect& r, const TRect& t, int32_t& dx, int32_t& dy);
// The whole rule: inside every monitor, inside the main window's client area (when it has one),
// beside each other tool window. True when r was pulled somewhere.
bool SnapRect(TRect& r, const std::vector<TRect>& monitors, const TRect* mainClient, const std::vector<TRect>& others);

// Where a point y (window client coordinates) of a window whose panes are paneHeights high
// (strip plus active panel each) drops a panel: i for a new tab in pane i, count + i for a new
// pane before pane i, -1 for a new pane at the end (also without panes).
int32_t DockIndexAt(const std::vector<int32_t>& paneHeights, int32_t y);
