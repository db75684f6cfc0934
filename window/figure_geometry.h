// The arithmetic of the canvas tools apart from the window: the 15-degree constraint of a line,
// the corners of a dragged rectangle, the bound of a view point to whole paper pixels, the axis
// lock of a Shift drag, the angle of a rotation drag, the radius of a pen-size drag, the curve of a
// bent line and the points of a figure that count. Headless.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "image/geometry.h"
#include "window/view_geometry.h"

// The end of a line held to the nearest 15-degree step from p0, its length kept and its
// coordinates truncated after adding 0.01: (0,0)-(10,1) gives (10,0), (0,0)-(10,3) gives (10,2).
sPos ConstrainLine15(sPos p0, sPos p1);

// The four corners (paper pixels) of a rectangle dragged from start to cur (paper positions):
// the start rounded, the far corner rounded away from the start; square keeps the longer side,
// fromCentre makes the start the centre. Order: start corner, then clockwise as dragged.
std::array<sPos, 4> RectCorners(sFPos start, sFPos cur, bool square, bool fromCentre);

// A view point bound to the pixels of the zoom: z = max(1, floor(zoom)), pos = z x (pos div z);
// with left false and z > 1 moved back by z + 1.
sPos CalcViewBound(sPos pos, bool left, float zoom);

// Shift's axis lock: only the larger component counts (vertical on a tie).
void LockToAxis(int32_t& dx, int32_t& dy);

// The rotation (radians) that turns the direction first - centre into pos - centre on the screen,
// as the view angle takes it (mirrored views turn the other way).
double RotationOfDrag(sPos first, sPos pos, sSize viewport, bool mirrored);

// The radius after a pen-size drag from the press: a = trunc(dx x 100 / zoom); 0 changes nothing
// (false). A brush whose largest and smallest radius are equal moves by a / 1 (no division by 0).
bool PenSizeFromDrag(int32_t dx, float zoom, float startRadius, float realMax, float realMin, float& radius);

// The quadratic curve from p1 (t = 0) to p0 (t = 1) with control c, subdivided until the middle of
// each piece lies within 0.25 of its chord.
std::vector<sFPos> CurvePoints(sFPos p0, sFPos p1, sFPos c);

// The points of a figure that count: held points with the moving one replaced by the release
// position, or dropped while snapping (a snapped lasso keeps them all); a point equal to its
// neighbour is not counted twice.
std::vector<sPos> FigureOutlinePoints(const std::vector<sPos>& held, sPos release, bool snapping, bool lasso = false);
// The same for a polygon or lasso that encloses an area: empty below three points.
std::vector<sPos> FigurePolygonPoints(const std::vector<sPos>& held, sPos release, bool snapping, bool lasso);

// How far (whole view pixels) something moved by a paper offset moves on the screen, at the view's
// zoom, turn and mirroring.
sPos PaperShiftToView(const TViewGeometry& g, sPos paper);
