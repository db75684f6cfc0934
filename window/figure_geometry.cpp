/*
 * Plain arithmetic for the canvas tools: the functions keep no state between calls, so they can
 * run in any order. Positions come in, are corrected, and mostly go out as whole pixels.
 * CurvePoints drives Subdivide, which asks Bezier for the middle of each piece, and
 * FigurePolygonPoints applies its minimum count to what FigureOutlinePoints leaves.
 */
#include "window/figure_geometry.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
// A 15-degree step and its half, as the constraint uses them.
constexpr double kStep = 0.2617994, kHalfStep = 0.1308997;
}  // namespace

sPos ConstrainLine15(sPos p0, sPos p1)
{
    const double dx = double(p1.x) - p0.x, dy = double(p1.y) - p0.y;
    double x = p1.x, y = p1.y;
    if (dx != 0.0 || dy != 0.0) {
        double a = std::atan2(dy, dx);
        // The angle must not be negative, because trunc cuts toward zero: -20 degrees plus the
        // half step is -12.5 and would give step 0, while 340 gives step 23.
        if (a < 0.0) a += 2.0 * kPi;
        const int k = int(std::trunc((a + kHalfStep) / kStep));
        const double len = std::sqrt(dx * dx + dy * dy);
        x = p0.x + len * std::cos(k * kStep);
        y = p0.y + len * std::sin(k * kStep);
    }
    // The 0.01 keeps a result such as 9.9999999, left by the cosine or sine, from being cut to 9.
    return {int32_t(std::trunc(x + 0.01)), int32_t(std::trunc(y + 0.01))};
}

std::array<sPos, 4> RectCorners(sFPos start, sFPos cur, bool square, bool fromCentre)
{
    const int32_t x0 = int32_t(std::floor(start.x + 0.5f)), y0 = int32_t(std::floor(start.y + 0.5f));
    int32_t x1 = int32_t(start.x < cur.x ? std::ceil(cur.x) : std::floor(cur.x));
    int32_t y1 = int32_t(start.y < cur.y ? std::ceil(cur.y) : std::floor(cur.y));
    if (square) {
        // The shorter side grows in the direction of the drag; a side of length 0 grows right or
        // down.
        const int32_t w = std::abs(x1 - x0), h = std::abs(y1 - y0);
        if (h < w)
            y1 = y0 + (y1 < y0 ? -w : w);
        else
            x1 = x0 + (x1 < x0 ? -h : h);
    }
    // The far corner is mirrored through the start: start 10 and far 14 span 6 to 14.
    if (fromCentre) return {sPos{2 * x0 - x1, 2 * y0 - y1}, sPos{x1, 2 * y0 - y1}, sPos{x1, y1}, sPos{2 * x0 - x1, y1}};
    return {sPos{x0, y0}, sPos{x1, y0}, sPos{x1, y1}, sPos{x0, y1}};
}

sPos CalcViewBound(sPos pos, bool left, float zoom)
{
    const int32_t z = std::max(1, int32_t(std::floor(zoom)));
    // At zoom 3.7, z is 3 and 10 becomes 9; with left false it then becomes 9 - 4 = 5.
    pos = {z * (pos.x / z), z * (pos.y / z)};
    if (!left && z > 1) pos = {pos.x - (z + 1), pos.y - (z + 1)};
    return pos;
}

void LockToAxis(int32_t& dx, int32_t& dy)
{
    if (std::abs(dx) > std::abs(dy))
        dy = 0;
    else
        dx = 0;
}

double RotationOfDrag(sPos first, sPos pos, sSize viewport, bool mirrored)
{
    const int32_t cx = viewport.x / 2, cy = viewport.y / 2;
    const double ax = first.x - cx, ay = first.y - cy, bx = pos.x - cx, by = pos.y - cy;
    // Cross and dot product give the signed angle between the two arms whatever their lengths. A
    // drag from right of the centre to straight below it gives -pi/2.
    double angle = -std::atan2(ax * by - ay * bx, ax * bx + ay * by);
    if (mirrored) angle = -angle;
    return angle;
}

bool PenSizeFromDrag(int32_t dx, float zoom, float startRadius, float realMax, float realMin, float& radius)
{
    if (!(zoom > 0.0f)) return false;
    // At zoom 200 a drag of 1 gives 0.5, cut to 0, so radius stays untouched.
    const int32_t a = int32_t(std::trunc(float(dx) * 100.0f / zoom));
    if (a == 0) return false;
    float span = realMax - realMin;
    if (!(span > 0.0f)) span = 1.0f;
    radius = float(a) / span + startRadius;
    return true;
}

namespace {

sFPos Bezier(sFPos p0, sFPos p1, sFPos c, double t)
{
    const double a = t * t, b = 2.0 * t * (1.0 - t), d = (1.0 - t) * (1.0 - t);
    return {float(a * p0.x + b * c.x + d * p1.x), float(a * p0.y + b * c.y + d * p1.y)};
}

void Subdivide(sFPos p0, sFPos p1, sFPos c, double t0, double t1, sFPos a, sFPos b, std::vector<sFPos>& out)
{
    // This limit ends the recursion after at most 511 inner points, so the space reserved by
    // CurvePoints is enough.
    if (t1 - t0 < 1.0 / 256.0) return;
    const double tm = (t0 + t1) / 2.0;
    const sFPos m = Bezier(p0, p1, c, tm);
    const double ex = m.x - (a.x + b.x) / 2.0, ey = m.y - (a.y + b.y) / 2.0;
    // Halving a piece of a quadratic divides this distance by 4. With p0 (0,0), p1 (8,0) and c
    // (4,4) it runs 2, 0.5, 0.125, which gives five points with the ends.
    if (ex * ex + ey * ey < 0.0625) return;
    Subdivide(p0, p1, c, t0, tm, a, m, out);
    // Pushed between the two halves so that the points stay in order of t.
    out.push_back(m);
    Subdivide(p0, p1, c, tm, t1, m, b, out);
}

}  // namespace

std::vector<sFPos> CurvePoints(sFPos p0, sFPos p1, sFPos c)
{
    std::vector<sFPos> out;
    out.reserve(1024);
    const sFPos a = Bezier(p0, p1, c, 0.0), b = Bezier(p0, p1, c, 1.0);
    out.push_back(a);
    Subdivide(p0, p1, c, 0.0, 1.0, a, b, out);
    out.push_back(b);
    return out;
}

std::vector<sPos> FigureOutlinePoints(const std::vector<sPos>& held, sPos release, bool snapping, bool lasso)
{
    if (held.empty()) return {};
    std::vector<sPos> pts(held.begin(), held.end());
    if (snapping) {
        if (!lasso) pts.pop_back();
    } else {
        pts.back() = release;
    }
    // A point that repeats its neighbour is one point.
    std::vector<sPos> out;
    // Only consecutive repeats go; a last point equal to the first stays.
    for (const sPos& p : pts)
        if (out.empty() || out.back().x != p.x || out.back().y != p.y) out.push_back(p);
    return out;
}

std::vector<sPos> FigurePolygonPoints(const std::vector<sPos>& held, sPos release, bool snapping, bool lasso)
{
    if (held.size() < 2) return {};
    std::vector<sPos> out = FigureOutlinePoints(held, release, snapping, lasso);
    if (out.size() < 3) return {};
    return out;
}

namespace {
int32_t RoundHalfUp(double v) { return int32_t(std::floor(v + 0.5)); }
}  // namespace

sPos PaperShiftToView(const TViewGeometry& g, sPos paper)
{
    const sFPos o = g.PaperPos2ViewPos({0.0f, 0.0f}, 0);
    // Subtracting the mapped origin removes the view's own shift, and rounding waits until after
    // that.
    const sFPos v = g.PaperPos2ViewPos({float(paper.x), float(paper.y)}, 0);
    return {RoundHalfUp(double(v.x) - o.x), RoundHalfUp(double(v.y) - o.y)};
}
