// Where the Window menu's tiling puts the document windows: side by side (columns) or stacked
// (rows). A few windows get one strip each across the whole area; more of them share a grid whose
// strips run the chosen way, the later strips taking one window more when the count does not
// divide, so the windows always cover the area without gaps or overlaps.
#pragma once

#include <cstdint>
#include <vector>

#include "image/geometry.h"

// The boxes of count windows in area, in the order the windows are taken (the active one first).
std::vector<sBox> TileWindowBoxes(int32_t count, sBox area, bool sideBySide);

// Where count minimised windows of size icon go when the icons are arranged: left to right along
// the bottom of area, each row as many as fit side by side (at least one), further rows above.
std::vector<sPos> ArrangeIconPositions(int32_t count, sSize icon, sBox area);
