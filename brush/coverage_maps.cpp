/*
 * Draws discs and rotated ellipses into a caller's map, line by line: each routine takes the
 * shape's pixel box, solves for the chord at a line's centre and writes the pixels under that
 * chord. Area maps go through PutSpan to SpanCoverage; radius maps use DiscRadiusLine or
 * EllipseRadiusRow. Map cell (0, 0) stands for the box's lowest corner, and the answer locates the
 * centre pixel from there. Pixels outside the chords are not written, so the map must be sized and
 * zeroed beforehand, and MakeEllipseParam must have filled the parameters of an ellipse.
 */
#include "brush/coverage_maps.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// A map walked along spans (rows or columns) and across them.
struct SpanView {
    // Held by reference, so a view must not outlive its map.
    SCoverageMap& map;
    bool rows;
    int32_t nAlong() const { return rows ? map.W : map.H; }
    int32_t nAcross() const { return rows ? map.H : map.W; }
    // The cells are row-major: in a map 5 wide, the next pixel down a column lies 5 entries on.
    ptrdiff_t stepAlong() const { return rows ? 1 : map.W; }
    int32_t* at(int32_t along, int32_t across) const {
        return rows ? map.row(across) + along : map.row(along) + across;
    }
};

// Rounds to the nearest integer, halves to even in the default rounding mode. NaN becomes 0 and
// large values stop at 2147483520, because casting either to int32_t would be undefined.
int32_t RoundFix(double v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::nearbyint(std::clamp(v, -2147483520.0, 2147483520.0)));
}

// Writes a span's coverage at its place on one line of the map.
void PutSpan(const SpanView& view, int32_t across, int32_t minAlong, int32_t x0, int32_t x1, int32_t weight) {
    if (across < 0 || across >= view.nAcross()) return;
    const int32_t start = Fix16Floor(x0) - minAlong;
    // A span starting outside the map is dropped whole; one that runs past the far end is cut by
    // the room passed on.
    if (start < 0 || start >= view.nAlong()) return;
    SpanCoverage(x0, x1, weight, view.at(start, across), view.stepAlong(), view.nAlong() - start);
}

// The vertical share of line t of a shape spanning c - h .. c + h.
int32_t LineWeight(int32_t t, int32_t tmin, int32_t tmax, int32_t c, int32_t h) {
    if (t == tmin) return ((tmin + 1) << 16) - (c - h);
    if (t == tmax) return (c + h) - (tmax << 16);
    return kFix16One;
}

// A pixel's area is approximated as its share of the chord times the line's vertical share. The
// rows flag only swaps the roles of x and y, so both public forms run this one loop.
sPos DiscArea(SCoverageMap& map, int32_t cx, int32_t cy, int32_t r, bool rows) {
    const SShapeBounds b = ShapeBounds(cx, cy, r, r);
    const SpanView view{map, rows};
    const int32_t ca = rows ? cx : cy, cc = rows ? cy : cx;
    const int32_t minAlong = rows ? b.xmin : b.ymin, minAcross = rows ? b.ymin : b.xmin;
    const int32_t maxAcross = rows ? b.ymax : b.xmax;
    const int32_t centreAlong = Fix16Floor(ca) - minAlong;
    if (r <= kFix16Half - 1) {
        PutSpan(view, 0, minAlong, ca - r, ca + r, kFix16Half);
        return rows ? sPos{centreAlong, 0} : sPos{0, centreAlong};
    }
    const float rf = static_cast<float>(r) / 65536.0f;
    for (int32_t t = minAcross; t <= maxAcross; ++t) {
        const float vf = static_cast<float>(((t << 16) + kFix16Half) - cc) / 65536.0f;
        const float d = rf * rf - vf * vf;
        if (!(d > 0.0f)) continue;
        // Half the chord by Pythagoras: radius 1.25 and offset 0.75 give sqrt(1.5625 - 0.5625) =
        // 1.0, stored as 65536.
        const int32_t c = RoundFix(static_cast<double>(std::sqrt(d) * 65536.0f));
        PutSpan(view, t - minAcross, minAlong, ca - c, ca + c, LineWeight(t, minAcross, maxAcross, cc, r));
    }
    const int32_t centreAcross = Fix16Floor(cc) - minAcross;
    return rows ? sPos{centreAlong, centreAcross} : sPos{centreAcross, centreAlong};
}

// Radius values along one chord x0..x1 (absolute, 16.16) of a line whose centre lies v from the
// shape's centre: each pixel is sampled in the middle of the part the chord covers.
void DiscRadiusLine(const SpanView& view, int32_t across, int32_t minAlong, int32_t x0, int32_t x1, int32_t ca,
                    int32_t v, int32_t r) {
    if (across < 0 || across >= view.nAcross()) return;
    const int32_t first = Fix16Floor(x0), last = Fix16Ceil(x1) - 1;
    const double vd = v, rd = r;
    for (int32_t k = first; k <= last; ++k) {
        const int32_t i = k - minAlong;
        if (i < 0) continue;
        if (i >= view.nAlong()) break;
        double s;
        // A chord from 1.5 to 3.25 touches pixels 1 to 3 and is sampled at 1.75, 2.5 and 3.125.
        // Staying inside the chord keeps the rim pixels' distance from exceeding the radius, apart
        // from rounding.
        if (first == last)
            s = (static_cast<double>(x0) + x1) / 2.0;
        else if (k == first)
            s = (static_cast<double>(x0) + (static_cast<double>(first + 1) * 65536.0)) / 2.0;
        else if (k == last)
            s = (static_cast<double>(last) * 65536.0 + x1) / 2.0;
        else
            s = static_cast<double>(k) * 65536.0 + 32768.0;
        const double u = s - ca;
        *view.at(i, across) = RoundFix(std::sqrt(u * u + vd * vd) / rd * 65536.0);
    }
}

// One line of the ellipse's radius map: samples on whole steps from the centre.
void EllipseRadiusRow(SCoverageMap& map, int32_t rowIndex, int32_t minX, int32_t cx, int32_t x0, int32_t x1, int32_t v,
                      const SEllipseParam& e) {
    // Here x0 and x1 are relative to the centre, unlike the absolute ends that DiscRadiusLine
    // takes; cx is added only to find the first pixel.
    if (rowIndex < 0 || rowIndex >= map.H) return;
    const int32_t P = Fix16Floor(cx + x0);
    const int64_t a = (static_cast<int64_t>(P) << 16) - cx;
    const int64_t bb = x1;
    const int64_t ef = a >> 16;                 // floor(a)
    const int64_t ff = (bb + 65535) >> 16;      // ceil(b)
    auto dist = [&](double u) {
        // Turns the point into the ellipse's own axes and stretches the minor one, making the
        // ellipse a circle of radius a. With a = 4, flatness 0.5 and no rotation, a point 1 pixel
        // along the minor axis becomes 2, and 2 / 4 gives 0.5. The result is capped at 1.0.
        const double vv = v;
        const double p = u * e.cn - vv * e.sn;
        const double q = (u * e.sn + vv * e.cn) * e.IFlat;
        return std::min(kFix16One, RoundFix(std::sqrt(p * p + q * q) * e.IR));
    };
    int32_t* out = map.row(rowIndex);
    int32_t col = P - minX;
    auto put = [&](double u) {
        // The column advances even when nothing is stored, so samples and columns stay in step
        // where the map cuts the line.
        if (col >= 0 && col < map.W) out[col] = dist(u);
        ++col;
    };
    if (ff - ef <= 1) {
        put(static_cast<double>(bb - a) / 2.0);
        return;
    }
    // With cx = 2 and a chord from -1.5 to 1.5, a is -2 and the samples fall at -1.5, -0.5, 0.5
    // and 1.25, in pixels from the centre.
    put(static_cast<double>(a) + (static_cast<double>((ef + 1) << 16) - static_cast<double>(a)) / 2.0);
    for (int64_t k = ef + 1; k < ff - 1 && col < map.W; ++k) put(static_cast<double>(k) * 65536.0 + 32768.0);
    put(static_cast<double>((ff - 1) << 16) + (static_cast<double>(bb) - static_cast<double>((ff - 1) << 16)) / 2.0);
}

}  // namespace

bool SCoverageMap::alloc(int32_t w, int32_t h) {
    // Emptied first, and W and H are set only once the cells exist, so a failure never leaves a
    // size without storage behind it.
    W = H = 0;
    cells.clear();
    // The product is taken in 64 bits so that it cannot wrap. The limit is 2^28 cells, or 1 GiB:
    // 16384 x 16384 is still accepted.
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > (int64_t{1} << 28)) return false;
    try {
        cells.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    W = w;
    H = h;
    return true;
}

void MakeEllipseParam(SEllipseParam& e, float a, float flat, float rad) {
    e.a = a;
    e.b = a * flat;
    e.rad = rad;
    e.sn = static_cast<float>(std::sin(static_cast<double>(rad)));
    e.cn = static_cast<float>(std::cos(static_cast<double>(rad)));
    const float a2 = e.a * e.a, b2 = e.b * e.b;
    // For a = 4, flat = 0.5 and no rotation: AA = 4, BB = 0, CC = 16, DD = 64 and det = 256, which
    // gives the half box w = 4 and h = 2.
    e.AA = e.sn * e.sn * a2 + e.cn * e.cn * b2;
    e.BB = 2.0f * e.cn * e.sn * (a2 - b2);
    e.CC = e.cn * e.cn * a2 + e.sn * e.sn * b2;
    e.DD = a2 * b2;
    e.det = 4.0f * e.AA * e.CC - e.BB * e.BB;
    // A degenerate ellipse has no positive det; its half box becomes 0 instead of dividing by
    // zero, and the map routines then take their small-shape branch.
    e.w = e.det > 0.0f ? std::sqrt(4.0f * e.CC * e.DD / e.det) : 0.0f;
    e.h = e.det > 0.0f ? std::sqrt(4.0f * e.AA * e.DD / e.det) : 0.0f;
    e.IR = e.a > 0.0f ? 1.0f / e.a : 0.0f;
    e.Flat = flat;
    e.IFlat = flat > 0.0f ? 1.0f / flat : 0.0f;
}

SShapeBounds ShapeBounds(int32_t cx, int32_t cy, int32_t rx, int32_t ry) {
    SShapeBounds b;
    b.xmin = Fix16Floor(cx - rx);
    // The ceiling less one keeps a pixel that is merely touched out of the box: 1.5 to 3.5 gives
    // pixels 1 to 3, while 1 to 3 gives 1 and 2.
    b.xmax = Fix16Ceil(cx + rx) - 1;
    b.ymin = Fix16Floor(cy - ry);
    b.ymax = Fix16Ceil(cy + ry) - 1;
    return b;
}

// A span from 1.25 to 3.5 at weight 1.0 writes 0.75, 1.0 and 0.5, which add up to its length. An
// empty or reversed span writes nothing and answers 0.
int SpanCoverage(int32_t x0, int32_t x1, int32_t weight, int32_t* out, ptrdiff_t step, int room) {
    if (room <= 0 || x1 <= x0) return 0;
    const int32_t first = Fix16Floor(x0), last = Fix16Ceil(x1) - 1;
    // Within one pixel the overlap is the span's own length; the first and last formulas below
    // would each count to a pixel edge.
    if (first >= last) {
        *out = Fix16Mul(x1 - x0, weight);
        return 1;
    }
    int n = 0;
    out[0] = Fix16Mul(((first + 1) << 16) - x0, weight);
    ++n;
    for (int32_t k = first + 1; k < last && n < room; ++k, ++n) out[n * step] = weight;
    if (n < room) {
        out[n * step] = Fix16Mul(x1 - (last << 16), weight);
        ++n;
    }
    return n;
}

sPos DiscAreaMapRows(SCoverageMap& map, int32_t cx, int32_t cy, int32_t r) { return DiscArea(map, cx, cy, r, true); }

sPos DiscAreaMapColumns(SCoverageMap& map, int32_t cx, int32_t cy, int32_t r) {
    return DiscArea(map, cx, cy, r, false);
}

sPos DiscRadiusMap(SCoverageMap& map, int32_t cx, int32_t cy, bool rows, int32_t r) {
    const SShapeBounds b = ShapeBounds(cx, cy, r, r);
    const SpanView view{map, rows};
    const int32_t ca = rows ? cx : cy, cc = rows ? cy : cx;
    const int32_t minAlong = rows ? b.xmin : b.ymin, minAcross = rows ? b.ymin : b.xmin;
    const int32_t maxAcross = rows ? b.ymax : b.xmax;
    const int32_t centreAlong = Fix16Floor(ca) - minAlong;
    // Leaves the map untouched and avoids the division by r in DiscRadiusLine.
    if (r <= 0) return rows ? sPos{centreAlong, 0} : sPos{0, centreAlong};
    if (r <= kFix16Half) {
        DiscRadiusLine(view, 0, minAlong, ca - r, ca + r, ca, 0, r);
        return rows ? sPos{centreAlong, 0} : sPos{0, centreAlong};
    }
    const float rf = static_cast<float>(r) / 65536.0f;
    for (int32_t t = minAcross; t <= maxAcross; ++t) {
        const int32_t v = ((t << 16) + kFix16Half) - cc;
        const float vf = static_cast<float>(v) / 65536.0f;
        const float d = rf * rf - vf * vf;
        if (!(d > 0.0f)) continue;
        const int32_t c = RoundFix(static_cast<double>(std::sqrt(d) * 65536.0f));
        DiscRadiusLine(view, t - minAcross, minAlong, ca - c, ca + c, ca, v, r);
    }
    const int32_t centreAcross = Fix16Floor(cc) - minAcross;
    return rows ? sPos{centreAlong, centreAcross} : sPos{centreAcross, centreAlong};
}

namespace {

sPos EllipseArea(SCoverageMap& map, int32_t cx, int32_t cy, const SEllipseParam& e, bool rows) {
    const int32_t wf = RoundFix(static_cast<double>(e.w) * 65536.0);
    const int32_t hf = RoundFix(static_cast<double>(e.h) * 65536.0);
    const SShapeBounds b = ShapeBounds(cx, cy, wf, hf);
    const SpanView view{map, rows};
    const int32_t ca = rows ? cx : cy, cc = rows ? cy : cx;
    const int32_t minAlong = rows ? b.xmin : b.ymin, minAcross = rows ? b.ymin : b.xmin;
    const int32_t maxAcross = rows ? b.ymax : b.xmax;
    const int32_t centreAlong = Fix16Floor(ca) - minAlong;
    const float halfAcross = rows ? e.h : e.w;
    const int32_t halfAcrossF = rows ? hf : wf;
    // The coefficient of the squared along-line coordinate: AA when walking rows, CC when walking
    // columns. It leads the quadratic solved for each chord, so it must be positive for the
    // divisions below.
    const float lead = rows ? e.AA : e.CC;
    if ((rows ? e.w : e.h) <= 0.5f) {
        const int32_t half = rows ? wf : hf;
        PutSpan(view, 0, minAlong, ca - half, ca + half, kFix16Half);
        return rows ? sPos{centreAlong, 0} : sPos{0, centreAlong};
    }
    if (!(lead > 0.0f)) return {0, 0};
    for (int32_t t = minAcross; t <= maxAcross; ++t) {
        const float vf = static_cast<float>(((t << 16) + kFix16Half) - cc) / 65536.0f;
        if (!(std::fabs(vf) < halfAcross)) continue;
        // The quadratic's discriminant. With AA = 4, DD = 64 and det = 256, a row 1 pixel off the
        // centre has D = -256 + 1024 = 768, and the chord ends at about -3.46 and 3.46.
        const float D = -vf * vf * e.det + 4.0f * lead * e.DD;
        // Rounding near the tips can push D just below zero, where the root would be NaN.
        if (D < 0.0f) continue;
        const float sq = std::sqrt(D);
        const int32_t x0 = RoundFix(static_cast<double>((-e.BB * vf - sq) / (2.0f * lead) * 65536.0f));
        const int32_t x1 = RoundFix(static_cast<double>((-e.BB * vf + sq) / (2.0f * lead) * 65536.0f));
        PutSpan(view, t - minAcross, minAlong, ca + x0, ca + x1, LineWeight(t, minAcross, maxAcross, cc, halfAcrossF));
    }
    const int32_t centreAcross = Fix16Floor(cc) - minAcross;
    return rows ? sPos{centreAlong, centreAcross} : sPos{centreAcross, centreAlong};
}

}  // namespace

sPos EllipseAreaMapRows(SCoverageMap& map, int32_t cx, int32_t cy, const SEllipseParam& e) {
    return EllipseArea(map, cx, cy, e, true);
}

sPos EllipseAreaMapColumns(SCoverageMap& map, int32_t cx, int32_t cy, const SEllipseParam& e) {
    return EllipseArea(map, cx, cy, e, false);
}

// Beyond the small-nib case the map is walked by rows whatever the rows flag says; the flag only
// picks the extent tested and the disc's direction.
sPos EllipseRadiusMap(SCoverageMap& map, int32_t cx, int32_t cy, bool rows, const SEllipseParam& e) {
    const int32_t wf = RoundFix(static_cast<double>(e.w) * 65536.0);
    const int32_t hf = RoundFix(static_cast<double>(e.h) * 65536.0);
    if ((rows ? e.w : e.h) <= 0.5f) {
        // A nib this small is a disc of the major radius on one line.
        const int32_t r = e.IR > 0.0f ? RoundFix(1.0 / static_cast<double>(e.IR) * 65536.0) : 0;
        return DiscRadiusMap(map, cx, cy, rows, std::min(r, kFix16Half));
    }
    const SShapeBounds b = ShapeBounds(cx, cy, wf, hf);
    if (!(e.AA > 0.0f)) return {0, 0};
    for (int32_t t = b.ymin; t <= b.ymax; ++t) {
        const int32_t v = ((t << 16) + kFix16Half) - cy;
        const float vf = static_cast<float>(v) / 65536.0f;
        if (!(std::fabs(vf) < e.h)) continue;
        const float D = -vf * vf * e.det + 4.0f * e.AA * e.DD;
        if (D < 0.0f) continue;
        const float sq = std::sqrt(D);
        const int32_t x0 = RoundFix(static_cast<double>((-e.BB * vf - sq) / (2.0f * e.AA) * 65536.0f));
        const int32_t x1 = RoundFix(static_cast<double>((-e.BB * vf + sq) / (2.0f * e.AA) * 65536.0f));
        EllipseRadiusRow(map, t - b.ymin, b.xmin, cx, x0, x1, v, e);
    }
    return {Fix16Floor(cx) - b.xmin, Fix16Floor(cy) - b.ymin};
}
