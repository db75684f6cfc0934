/*
 * Samples a nib into grids of cells. buildRound, buildEllipse and buildImage make maps that serve
 * any dab, while makeCircleMap and makeEllipseMap make them for one dab position. Each builder
 * sets the geometry fields, has size() choose the grid, centre and supersampling rate, fills the
 * radius and area maps, and ends in updateGradeMap(), which merges them into the final map. The
 * enable flag is cleared before the maps are touched and set again only by that last step, so a
 * build that fails part way is not taken for a cached one.
 */
#include "brush/pen_shape_map.h"

#include <algorithm>
#include <cmath>

#include "brush/engine_records.h"
#include "brush/pen_shape.h"
#include "image/channel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Map sides beyond this come only from damaged values (a 512-pixel nib needs about 1030).
constexpr int32_t kMaxMapSide = 4096;
// Coverage is anti-aliased over one pixel, whatever the cell size: half of it on either side.
constexpr double kUnitHalf = 0.5;

int32_t RoundToFix(double v) {
    // Only NaN differs from itself. It would pass through the clamp, and casting it to an integer
    // is undefined.
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::nearbyint(std::clamp(v, -2147483520.0, 2147483520.0)));
}

// Area of the unit square centred at the origin on the side s . n <= t of a line, n = (a, b) a unit
// vector with a >= b >= 0.
double HalfPlaneArea(double a, double b, double t) {
    // h is the distance along n from the centre to the farthest corner, k to the nearer pair.
    // Below -k the line cuts off a corner triangle, between -k and k the area grows linearly, and
    // above k it is one minus the opposite triangle. With a = 0.8 and b = 0.6, h is 0.7 and k is
    // 0.1; at t = -0.1 both the triangle and the linear formula give 0.375, so the pieces join
    // without a step.
    const double h = (a + b) / 2.0, k = (a - b) / 2.0;
    if (t <= -h) return 0.0;
    if (t >= h) return 1.0;
    // A line parallel to a side has no corner triangles, and b = 0 would make the divisors below
    // zero.
    if (b <= 0.0) return std::clamp(t / a + 0.5, 0.0, 1.0);
    if (t < -k) return (t + h) * (t + h) / (2.0 * a * b);
    if (t <= k) return 0.5 + t / a;
    return 1.0 - (h - t) * (h - t) / (2.0 * a * b);
}

}  // namespace

// The 10 is in 16.16 units, far below one pixel, so it quantises to 4096 and the object starts
// with a tiny nib 1/16 pixel in radius.
CPenShape::CPenShape(const CGradeMapObj* map) : mapObj(map) { buildRound(10); }

int32_t CPenShape::QuantiseRadius(int32_t r) {
    int32_t q;
    // Rounds down in steps that grow with the radius: halves of a pixel from 10 pixels, quarters
    // from 3, eighths below. A radius of 10.7 becomes 10.5 and 3.3 becomes 3.25. Zero, negative
    // and very small requests end as 4096 (1/16 pixel), so the builders never divide by a zero
    // radius.
    if (r >= (10 << 16))
        q = r & ~(kFix16Half - 1);
    else if (r >= (3 << 16))
        q = r & ~(16384 - 1);
    else
        q = r > 0 ? r & ~(8192 - 1) : 0;
    return q == 0 ? 4096 : q;
}

int32_t CPenShape::SupersampleRate(int32_t m) {
    if (m <= 2) return 2;
    if (m == 3) return 3;
    // Small nibs get more cells per pixel and large ones fewer: sides 4 to 6 give 5, side 7 gives
    // 4, sides 8 to 25 give 2, and from 26 on the integer division leaves 1.
    if (m <= 7) return std::min(5, 30 / m);
    if (m <= 49) return std::min(2, 50 / m);
    return 1;
}

// The three switches only mark the maps stale; the next build call then misses its cache and
// resamples. The result tells whether the setting changed.
bool CPenShape::switchAreaMap(bool on) {
    if (on == enbAreaMap) return false;
    enbAreaMap = on;
    enable = false;
    return true;
}

bool CPenShape::switchRadiusMap(bool on) {
    if (on == enbRadiusMap) return false;
    enbRadiusMap = on;
    enable = false;
    return true;
}

bool CPenShape::switchGradeMap(bool on) {
    if (on == enbGradeMap) return false;
    enbGradeMap = on;
    enable = false;
    return true;
}

bool CPenShape::size(int32_t hx, int32_t hy, bool rotate) {
    szRreq = {hx, hy};
    if (rotate) {
        // In this mode hx and hy are the unscaled half sides of a picture and radius holds its
        // zoom percentage in 16.16, so radius and radian must be set before the call.
        const double zoom = static_cast<double>(radius) / 65536.0 / 100.0;
        const double sx = hx * zoom, sy = hy * zoom;
        const double c = std::cos(static_cast<double>(radian)), s = std::sin(static_cast<double>(radian));
        const double ax = std::max(std::fabs(sx * c - sy * s), std::fabs(sx * c + sy * s));
        const double ay = std::max(std::fabs(sx * s + sy * c), std::fabs(sx * s - sy * c));
        // Written as a negated comparison so that NaN is refused too, and so that the casts below
        // stay inside 32 bits.
        if (!(ax < 2.0e9) || !(ay < 2.0e9)) return false;
        szR = {(static_cast<int32_t>(std::ceil(ax)) + 7) & ~7, (static_cast<int32_t>(std::ceil(ay)) + 7) & ~7};
    } else {
        szR = {hx, hy};
    }
    // The extents are half sides in 16.16, hence a shift of 15 rather than 16 for a limit on the
    // full side.
    if (szR.x < 0 || szR.y < 0 || szR.x > (kMaxMapSide << 15) || szR.y > (kMaxMapSide << 15)) return false;
    center = {kFix16Half, kFix16Half};
    // Moves the centre right and down by whole pixels until the nib's box no longer starts below
    // zero, which keeps the centre in the middle of a pixel. A half side of 3 pixels gives a shift
    // of 3, a centre of 3.5, a box from 0.5 to 6.5, a side of 7, a rate of 4 and 28 cells across.
    const int32_t shiftX = std::max(0, -Fix16Floor(center.x - szR.x));
    const int32_t shiftY = std::max(0, -Fix16Floor(center.y - szR.y));
    center.x += shiftX << 16;
    center.y += shiftY << 16;
    penRect = {center.x - szR.x, center.y - szR.y, center.x + szR.x, center.y + szR.y};
    isize = {Fix16Ceil(penRect.x1) - Fix16Floor(penRect.x0), Fix16Ceil(penRect.y1) - Fix16Floor(penRect.y0)};
    rate = SupersampleRate(std::max(isize.x, isize.y));
    zsize = {rate * isize.x, rate * isize.y};
    return shapeAry.alloc(zsize.x, zsize.y) && areaAry.alloc(zsize.x, zsize.y) && dataAry.alloc(zsize.x, zsize.y);
}

// Visits every cell with its offset from the centre in pixels.
template <typename Cell>
void CPenShape::sampleCells(Cell cell) {
    const double cx = center.x / 65536.0, cy = center.y / 65536.0;
    for (int32_t j = 0; j < zsize.y; ++j) {
        const double dy = (j + 0.5) / rate - cy;
        for (int32_t i = 0; i < zsize.x; ++i) {
            const double dx = (i + 0.5) / rate - cx;
            cell(i, j, dx, dy);
        }
    }
}

// The share of a pixel-sized cell centred at (dx, dy) that lies inside a disc of radius r, the rim
// replaced by its tangent inside the cell.
int32_t CPenShape::edgeCoverage(double dx, double dy, double r) const {
    const double ax = std::fabs(dx), ay = std::fabs(dy);
    const double mn = std::min(ax, ay), mx = std::max(ax, ay);
    // Close to an axis the rim is treated as a straight edge parallel to the cell's side, so a
    // cell centred exactly on the rim gets 0.5, or 32768. This branch also takes the cell at the
    // centre, where d below would be zero.
    if (mn < 1.0 / 16.0 || mn * 200.0 < mx) return RoundToFix(std::clamp(r + kUnitHalf - mx, 0.0, 1.0) * 65536.0);
    const double d = std::hypot(dx, dy);
    // Symmetry folds the direction into the octant that HalfPlaneArea expects, a >= b >= 0. r - d
    // is the signed distance from the cell's centre to the tangent.
    const double a = mx / d, b = mn / d;
    return RoundToFix(HalfPlaneArea(a, b, r - d) * 65536.0);
}

bool CPenShape::updateGradeMap() {
    // Recomputes just the final map from the stored radius and area maps, so a changed falloff
    // table needs no new sampling. The three maps are walked with one index and must be equal in
    // size.
    if (dataAry.cells.empty() || dataAry.cells.size() != areaAry.cells.size() ||
        dataAry.cells.size() != shapeAry.cells.size())
        return false;
    const int32_t* table = mapObj != nullptr && mapObj->isEnable() ? mapObj->getMapTable() : nullptr;
    const int32_t last = mapObj != nullptr ? mapObj->MaxIndex() : 0;
    const size_t n = dataAry.cells.size();
    for (size_t i = 0; i < n; ++i) {
        const int32_t area = areaAry.cells[i];
        if (!enbRadiusMap) {
            // Without the radius map the falloff table is bypassed. A full area of 65536 times 255
            // is 0xFF0000, the same full density as in the other branch.
            dataAry.cells[i] = area * 255;
            continue;
        }
        int32_t fv = 0xFF0000;
        if (enbGradeMap && table != nullptr) {
            const int32_t rv = shapeAry.cells[i];
            // Scales the 16.16 distance to a table index, in 64 bits so that the product cannot
            // overflow. The rim and everything beyond it use the last entry.
            fv = rv > 0xFFFF ? table[last] : table[(static_cast<int64_t>(std::max(rv, 0)) * last) >> 16];
        }
        dataAry.cells[i] = Fix16Mul(fv, area);
    }
    return true;
}

bool CPenShape::buildRound(int32_t r) {
    if (r > (kMaxRadiusPixels << 16)) {
        enable = false;
        return false;
    }
    const int32_t q = QuantiseRadius(r);
    // flatrate and shapeObj tell a disc from a flattened or image nib, and realtime_ rejects maps
    // that were made for a single position.
    if (enable && shapeObj == nullptr && radius == q && flatrate == 100 && rate != 0 && !realtime_) return true;
    enable = false;
    realtime_ = false;
    shapeObj = nullptr;
    radius = q;
    flatrate = 100;
    degree = 0;
    radian = 0.0f;
    fsin = 0;
    fcos = kFix16One;
    if (!size(q, q, false)) return false;
    const double rp = q / 65536.0;
    sampleCells([&](int32_t i, int32_t j, double dx, double dy) {
        // Distance is stored relative to the radius: 0 at the centre, 65536 on the rim, more
        // outside it.
        shapeAry.row(j)[i] = RoundToFix(std::hypot(dx, dy) / rp * 65536.0);
        areaAry.row(j)[i] = enbAreaMap ? edgeCoverage(dx, dy, rp) : kFix16One;
    });
    enable = updateGradeMap();
    return enable;
}

bool CPenShape::buildEllipse(int32_t r, int32_t flat, int32_t deg) {
    if (r > (kMaxRadiusPixels << 16)) {
        enable = false;
        return false;
    }
    const int32_t q = QuantiseRadius(r);
    flat = std::clamp(flat, 1, 100);
    // degree is compared as given, so 0 and 360 count as different nibs and cause a rebuild.
    if (enable && shapeObj == nullptr && !realtime_ && radius == q && flatrate == flat && degree == deg) return true;
    enable = false;
    realtime_ = false;
    shapeObj = nullptr;
    radius = q;
    flatrate = flat;
    degree = deg;
    radian = static_cast<float>(deg * kPi / 180.0);
    const double c = std::cos(static_cast<double>(radian)), s = std::sin(static_cast<double>(radian));
    fsin = RoundToFix(s * 65536.0);
    fcos = RoundToFix(c * 65536.0);
    const double rp = q / 65536.0;
    MakeEllipseParam(elps, static_cast<float>(rp), static_cast<float>(flat) / 100.0f, radian);
    // Leaves a margin of two pixels on each side beyond the ellipse's extents.
    const int32_t hx = RoundToFix((elps.w + 2.0) * 65536.0), hy = RoundToFix((elps.h + 2.0) * 65536.0);
    if (!size(hx, hy, false)) return false;
    const double stretch = 100.0 / flat;
    sampleCells([&](int32_t i, int32_t j, double dx, double dy) {
        const double x = dx * c - dy * s;
        // Turns the offset into the ellipse's own axes and stretches the short one, so the ellipse
        // becomes a disc of radius rp and the round formulas apply. At a flatness of 50, a cell 2
        // pixels off the long axis counts as 4.
        const double y = (dx * s + dy * c) * stretch;
        shapeAry.row(j)[i] = RoundToFix(std::hypot(x, y) / rp * 65536.0);
        areaAry.row(j)[i] = enbAreaMap ? edgeCoverage(x, y, rp) : kFix16One;
    });
    enable = updateGradeMap();
    return enable;
}

bool CPenShape::buildImage(const CPenShapeObj* obj, bool force) {
    // A refusal here happens before enable is cleared, so the maps built earlier stay in use.
    if (obj == nullptr || !obj->isEnable() || !obj->hasImage()) return false;
    const TChannel& img = *obj->Image();
    const int32_t zoom = obj->getZoomRate();
    // The nib stores both values in tenths and the maps use whole units: 455 becomes 45, the
    // fraction being dropped.
    const int32_t flat = std::clamp(obj->getPenParam().flatRate / 10, 1, 100);
    const int32_t deg = obj->getPenParam().degree / 10;
    // The picture's pixels are not part of this key. When they change under the same object and
    // ID, the caller has to pass force.
    if (!force && enable && !realtime_ && shapeObj == obj && shapeId == obj->ID() && shapeZoom == zoom &&
        shapeFlat == flat && shapeDegree == deg)
        return true;
    enable = false;
    realtime_ = false;
    // A zoom above 32767 would overflow the 16.16 value stored in radius below.
    if (zoom <= 0 || zoom > 32767 || img.Width() <= 0 || img.Height() <= 0) return false;
    shapeObj = obj;
    shapeId = obj->ID();
    shapeZoom = zoom;
    shapeFlat = flat;
    shapeDegree = deg;
    // For an image nib radius carries the zoom percentage, not a length; size() turns it back into
    // a scale factor.
    radius = zoom << 16;
    flatrate = flat;
    degree = -deg;
    radian = static_cast<float>(-degree * kPi / 180.0);
    const double c = std::cos(static_cast<double>(radian)), s = std::sin(static_cast<double>(radian));
    fsin = RoundToFix(s * 65536.0);
    fcos = RoundToFix(c * 65536.0);
    const int32_t iw = img.Width(), ih = img.Height();
    if (!size(iw << 15, ih << 15, true)) return false;
    const double z = zoom / 100.0;
    // The radius map reaches 1.0 at the corners of the unflattened picture: 30 by 40 pixels at
    // zoom 100 give 25.
    const double halfDiag = std::hypot(z * ih / 2.0, z * iw / 2.0);
    const double stretch = 100.0 / flat;
    const double foot = 1.0 / rate / z;  // image pixels one cell spans
    sampleCells([&](int32_t i, int32_t j, double dx, double dy) {
        const double x = dx * c + dy * s;
        const double y = (-dx * s + dy * c) * stretch;
        shapeAry.row(j)[i] = RoundToFix(std::hypot(x, y) / halfDiag * 65536.0);
        // The cell's footprint in the picture, averaged by area.
        const double ix = x / z + iw / 2.0, iy = y / z + ih / 2.0;
        // Cells outside the picture stay empty even with the area map off, so the nib then is a
        // solid rectangle.
        if (ix < 0.0 || iy < 0.0 || ix >= iw || iy >= ih) {
            areaAry.row(j)[i] = 0;
            return;
        }
        const double hw = foot / 2.0, hh = foot * stretch / 2.0;
        const double x0 = std::max(ix - hw, 0.0), x1 = std::min(ix + hw, static_cast<double>(iw));
        const double y0 = std::max(iy - hh, 0.0), y1 = std::min(iy + hh, static_cast<double>(ih));
        double sum = 0.0, wsum = 0.0;
        for (int32_t py = static_cast<int32_t>(y0); py < ih && py < y1; ++py) {
            // Each picture pixel weighs as much as its overlap with the footprint, so shrinking
            // averages pixels instead of skipping them.
            const double wy = std::min(y1, py + 1.0) - std::max(y0, static_cast<double>(py));
            if (wy <= 0.0) continue;
            for (int32_t px = static_cast<int32_t>(x0); px < iw && px < x1; ++px) {
                const double wx = std::min(x1, px + 1.0) - std::max(x0, static_cast<double>(px));
                if (wx <= 0.0) continue;
                sum += wx * wy * img.getColor(px, py);
                wsum += wx * wy;
            }
        }
        const double mean = wsum > 0.0 ? sum / wsum : 255.0;
        // Dark means ink: a mean of 0 gives full coverage, 255 none, and 51 gives 0.8, or 52429.
        areaAry.row(j)[i] = enbAreaMap ? RoundToFix((1.0 - mean / 255.0) * 65536.0) : kFix16One;
    });
    enable = updateGradeMap();
    return enable;
}

bool CPenShape::makeCircleMap(int32_t x, int32_t y, int32_t r, bool dirX) {
    enable = false;
    if (r > (kMaxRadiusPixels << 16) || r < 0) return false;
    // Makes the next buildRound, buildEllipse or buildImage resample instead of reusing maps tied
    // to this position. The radius is not quantised here.
    realtime_ = true;
    shapeObj = nullptr;
    radius = r;
    flatrate = 100;
    if (!size(r + (2 << 16), r + (2 << 16), false)) return false;
    // size() has just chosen a supersampling rate and allocated for it. These maps hold one cell
    // per pixel, so rate, zsize and the allocations are replaced, and getValueCenter reads them
    // with the new rate.
    rate = 1;
    zsize = isize;
    if (!shapeAry.alloc(isize.x, isize.y) || !areaAry.alloc(isize.x, isize.y) || !dataAry.alloc(isize.x, isize.y))
        return false;
    // Starts each cell at the rim value, which updateGradeMap sends to the table's last entry.
    shapeAry.fill(kFix16One);
    sPos c{0, 0};
    if (enbAreaMap) c = dirX ? DiscAreaMapRows(areaAry, x, y, r) : DiscAreaMapColumns(areaAry, x, y, r);
    if (enbRadiusMap) {
        const sPos rc = DiscRadiusMap(shapeAry, x, y, dirX, r);
        if (!enbAreaMap) c = rc;
    }
    // The map functions return the cell that holds the dab centre. This replaces the centre from
    // size(), and the area map's answer wins when both maps are on.
    center = {(c.x << 16) + kFix16Half, (c.y << 16) + kFix16Half};
    enable = updateGradeMap();
    return enable;
}

bool CPenShape::makeEllipseMap(int32_t x, int32_t y, int32_t r, int32_t flat, int32_t deg, bool dirX) {
    enable = false;
    if (r > (kMaxRadiusPixels << 16) || r < 0) return false;
    realtime_ = true;
    shapeObj = nullptr;
    flat = std::clamp(flat, 1, 100);
    radius = r;
    flatrate = flat;
    degree = deg;
    radian = static_cast<float>(deg * kPi / 180.0);
    // elps has to be filled before size(), which takes its extents, and before the map functions,
    // which take the whole shape from it.
    MakeEllipseParam(elps, static_cast<float>(r / 65536.0), static_cast<float>(flat) / 100.0f, radian);
    const int32_t hx = RoundToFix((elps.w + 2.0) * 65536.0), hy = RoundToFix((elps.h + 2.0) * 65536.0);
    if (!size(hx, hy, false)) return false;
    rate = 1;
    zsize = isize;
    if (!shapeAry.alloc(isize.x, isize.y) || !areaAry.alloc(isize.x, isize.y) || !dataAry.alloc(isize.x, isize.y))
        return false;
    shapeAry.fill(kFix16One);
    sPos c{0, 0};
    if (enbAreaMap) c = dirX ? EllipseAreaMapRows(areaAry, x, y, elps) : EllipseAreaMapColumns(areaAry, x, y, elps);
    if (enbRadiusMap) {
        const sPos rc = EllipseRadiusMap(shapeAry, x, y, dirX, elps);
        if (!enbAreaMap) c = rc;
    }
    center = {(c.x << 16) + kFix16Half, (c.y << 16) + kFix16Half};
    enable = updateGradeMap();
    return enable;
}
