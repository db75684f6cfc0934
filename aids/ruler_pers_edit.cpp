// The rules by which a dragged control point of a perspective ruler moves and how the rest of the
// construction follows. Every rule measures the drag against the committed copy (the state at
// the press) and writes the working copy, so a drag can be recomputed from the start each step.
#include <algorithm>
#include <cmath>

#include "aids/ruler_math.h"
#include "aids/ruler_pers.h"

using namespace ruler_math;

namespace {

sFPos Horizontal(float a) { return Dir(a); }
sFPos Vertical(float a) { return Dir(a + kHalfPi); }

// Coordinates rotated about an eye point into the frame in which the horizon is level.
struct HorizonFrame {
    // The eye maps onto itself, so in this frame the horizon is simply y = eye.y and the limits
    // can compare plain x and y values. in and out undo each other only with the same eye and
    // angle, which is why a limit keeps one frame from start to end.
    sFPos eye;
    float angle;
    sFPos in(const sFPos& p) const { return Rotated(p, eye, -angle); }
    sFPos out(const sFPos& p) const { return Rotated(p, eye, angle); }
};

HorizonFrame WorkingFrame(const TPerspectiveData& d) { return {d.FTmpEyeLevel.movePoint.pos, d.FTmpEyeLevel.angle}; }

}  // namespace

bool TPerspectiveData::diagonalVanishing(bool working, sFPos& out) const
{
    const TArrayVanishingPoint& vps = working ? FTmpVanishings : FVanishingPoints;
    const SPersGridData& g = working ? FTmpGridPoint : FGridPoint;
    if (vps.size() < 2)
        return false;
    const float a = FEyeLevel.angle;
    const sFPos V0 = vps[0].vanishingPoint.pos, V1 = vps[1].vanishingPoint.pos;
    sFPos P;
    if (!MeetAlong(P, g.floorPoint1.pos, Vertical(a), V0, Sub(V1, V0)))
        return false;
    const float I = Dist(P, V0), R = Dist(V1, P);
    if (I == 0.0f || R == 0.0f)
        return false;
    out = {V0.x + (I + R) / (std::sqrt(R / I) + 1.0f), V0.y};
    const float angle = working ? FTmpEyeLevel.angle : FEyeLevel.angle;
    if (angle != 0.0f)
        RotatePoint(out, V0, angle);
    return true;
}

// Turns a guide line towards q while its handle keeps its distance from the vanishing point: V =
// (0, 0), a handle at (30, 40) and q = (0, 10) put the handle at (0, 50). The length is measured
// to the point as it is now, so v has to hold its final position before the call.
void TPerspectiveData::reaim(SVanishingPoint& v, SPersLineData& line, const sFPos& q) const
{
    const sFPos V = v.vanishingPoint.pos;
    const float L = Dist(line.movePoint.pos, V);
    line.angle = PointAngle(V, q);
    line.movePoint.pos = Rotated({V.x + L, V.y}, V, line.angle);
}

// ---- modifier keys ----

void TPerspectiveData::modifierConstraint(const sFPos& S, sFPos& T, int32_t command, TShiftState shift) const
{
    const bool shiftOnly = (shift & ssShift) && !(shift & (ssCtrl | ssAlt));
    const bool altOnly = (shift & ssAlt) && !(shift & (ssCtrl | ssShift));
    if (shiftOnly && (command == pecEyeRot1 || command == pecEyeRot2)) {
        const sFPos E = FTmpEyeLevel.movePoint.pos;
        if (T == E)
            return;
        float u = float(std::atan2(double(T.y - E.y), double(T.x - E.x)));
        if (u < 0.0f)
            u += kTwoPi;
        const float step = kPi / 12.0f;
        // Adding half a step before truncating rounds to the nearest 15 degrees: 40 becomes 47.5,
        // which is 3.17 steps, so the handle snaps to 45. Truncation goes towards zero, so the
        // angle had to be made non-negative first. The distance from the eye is kept.
        const int k = int(std::trunc((u + kPi / 24.0f) / step));
        T = Add(E, Scale(Dir(float(k) * step), Dist(T, E)));
        return;
    }
    if (shiftOnly) {
        const float a = FEyeLevel.angle;
        float m = T.x - S.x, n = T.y - S.y;
        if (a != 0.0f) {
            // The move is split in the horizon's frame, so a tilted ruler locks to its own axes: m
            // runs along the horizon and n across it.
            const sFPos eye = FEyeLevel.movePoint.pos;
            const sFPos s = Rotated(S, eye, -a), t = Rotated(T, eye, -a);
            m = t.x - s.x;
            n = t.y - s.y;
            if (std::isnan(m))
                m = 2147483648.0f;
            if (std::isnan(n))
                n = 2147483648.0f;
        }
        sFPos r;
        // The larger part of the move wins and a tie goes to the horizontal: with angle 0, S = (0,
        // 0) and T = (30, 10) the target becomes (30, 0).
        const bool ok = std::fabs(n) > std::fabs(m) ? MeetAlong(r, S, Vertical(a), T, Horizontal(a))
                                                     : MeetAlong(r, S, Horizontal(a), T, Vertical(a));
        if (ok)
            T = r;
        return;
    }
    if (altOnly && command >= pecFloor1 && command <= pecFloor1 + 3) {
        // Each row names the two corners joined to corner k by a floor edge. The target drops onto
        // the nearer of those two edge lines; if either projection fails it stays free.
        static const int kNeighbours[4][2] = {{2, 3}, {1, 4}, {1, 4}, {2, 3}};
        const int k = command - pecFloor1 + 1;
        const sFPos C = FGridPoint.floor(k);
        sFPos f, g;
        if (!Foot(f, T, C, FGridPoint.floor(kNeighbours[k - 1][0])) || !Foot(g, T, C, FGridPoint.floor(kNeighbours[k - 1][1])))
            return;
        T = Dist2(T, f) > Dist2(T, g) ? g : f;
    }
}

// ---- limits ----

void TPerspectiveData::widthLimit(sFPos& pt) const
{
    // Keeps the width point strictly between the floor's near and far limits, since the grid's
    // first row passes through it. Comparisons are made in the working horizon frame, but the side
    // the floor lies on is read from the committed corner, so it does not depend on where the
    // working corners have gone.
    const HorizonFrame fr = WorkingFrame(*this);
    const SPersGridData& g = FTmpGridPoint;
    const float e = fr.eye.y;
    const bool fromAbove = e <= fr.in(FGridPoint.floorPoint1.pos).y;
    sFPos p = fr.in(pt);
    sFPos c[5];
    for (int k = 1; k <= 4; ++k)
        c[k] = fr.in(g.floor(k));
    if (FRulerType == typeRulerPersOne) {
        // A point past the near or far edge lands on that edge's middle, 0.1 inside: with an
        // untilted horizon, corner 1 at y = 500 and the floor seen from above, a target at 510
        // becomes 499.9.
        const sFPos m12 = Scale(Add(c[1], c[2]), 0.5f), m34 = Scale(Add(c[3], c[4]), 0.5f);
        if (fromAbove) {
            if (p.y >= c[1].y)
                p = {m12.x, m12.y - 0.1f};
            else if (p.y <= c[3].y)
                p = {m34.x, m34.y + 0.1f};
        } else {
            if (p.y <= c[1].y)
                p = {m12.x, m12.y + 0.1f};
            else if (p.y >= c[3].y)
                p = {m34.x, m34.y - 0.1f};
        }
        pt = fr.out(p);
        return;
    }
    if (FTmpVanishings.size() < 2)
        return;
    const sFPos V0 = fr.in(FTmpVanishings[0].vanishingPoint.pos), V1 = fr.in(FTmpVanishings[1].vanishingPoint.pos);
    sFPos H;
    if (!Meet(H, V0, V1, c[1], p))
        return;
    const bool horizonSide = fromAbove ? p.y < c[1].y : p.y > c[1].y;
    if (horizonSide) {
        // The line from corner 1 through p leaves the floor through the edge 2-4 or 3-4, found as
        // G1 and G2; the crossing nearer to corner 1 is the real exit. A point at or beyond it is
        // put back 0.1 before it, and the test dG > 0 guards the division.
        sFPos G1, G2;
        if (!Meet(G1, c[1], H, c[2], V0) || !Meet(G2, c[1], H, c[3], V1))
            return;
        const float d1 = Dist(G1, c[1]), d2 = Dist(G2, c[1]);
        const bool useG2 = d2 < d1 || (d2 == d1 && G1.x != G2.x && (G1.x - c[1].x) >= (G2.x - c[1].x));
        const sFPos G = useG2 ? G2 : G1;
        const float dG = Dist(G, c[1]);
        if (Dist(p, c[1]) >= dG && dG > 0.0f)
            p = Add(G, Scale(Sub(c[1], G), 0.1f / dG));
    } else {
        p = Rotated({c[1].x + 0.1f, c[1].y}, c[1], -PointAngle(H, c[1]));
    }
    pt = fr.out(p);
}

// Returns true only after writing a changed position. False leaves pt untouched, whether no
// correction was needed or a construction failed, so callers can carry on with the point they
// passed in.
bool TPerspectiveData::heightLimit(sFPos& pt, int32_t command, TShiftState shift) const
{
    const HorizonFrame fr = WorkingFrame(*this);
    const SPersGridData& g = FTmpGridPoint;
    const bool first = command == pecHeight1;
    const bool lock = (shift & ssCtrl) || FLockHeight;
    sFPos c[5];
    for (int k = 1; k <= 4; ++k)
        c[k] = fr.in(g.floor(k));
    const sFPos p0 = fr.in(pt);
    sFPos p = p0;
    const sFPos committedHp = fr.in(first ? FGridPoint.heightPoint1.pos : FGridPoint.heightPoint2.pos);
    const float e = fr.eye.y;
    if (FRulerType == typeRulerPersOne || FRulerType == typeRulerPersTwo) {
        float lo, hi;
        if (FRulerType == typeRulerPersOne) {
            lo = std::min(c[1].x, c[2].x);
            hi = std::max(c[1].x, c[2].x);
        } else {
            // Wall 1 stands on the edge 1-2 and wall 2 on the edge 3-1, so the allowed x runs
            // between those corners. This relies on corner 3 lying left of 1 and 1 left of 2, the
            // order that floorValid demands.
            lo = first ? c[1].x : c[3].x;
            hi = first ? c[2].x : c[1].x;
        }
        if (p.x < lo)
            p.x = lo;
        else if (p.x > hi)
            p.x = hi;
        if (FRulerType == typeRulerPersTwo && lock && FTmpVanishings.size() >= 2) {
            const sFPos U = fr.in(FTmpVanishings[first ? 1 : 0].vanishingPoint.pos);
            const sFPos v{0.0f, 1.0f};
            sFPos F, G;
            // With the height locked the point may only slide on the wall's committed top line. F
            // and G are the ends of that line over the far corner and over corner 1.
            if (!MeetAlong(F, committedHp, Sub(U, committedHp), c[first ? 2 : 3], v) ||
                !MeetAlong(G, committedHp, Sub(U, committedHp), c[1], v))
                return false;
            // Above the horizon the top line comes down as it recedes, so the far end has the
            // larger y and the ends change places; after that F holds the smaller y.
            if (committedHp.y < e)
                std::swap(F, G);
            if (p.y < F.y)
                p = F;
            else if (p.y > G.y)
                p = G;
        }
        if (p.x == p0.x)
            return false;
        pt = fr.out(p);
        return true;
    }
    if (FTmpVanishings.size() < 3)
        return false;
    // With three points the uprights converge on W, so the sideways range is an angle about W
    // between the directions to corner 1 and to the edge's other corner. Past either end, the
    // point is moved at its own height onto the line from W through that corner.
    const sFPos W = fr.in(FTmpVanishings[2].vanishingPoint.pos);
    const sFPos U = fr.in(FTmpVanishings[first ? 1 : 0].vanishingPoint.pos);
    const sFPos B = c[first ? 2 : 3];
    float aLo = PointAngle(W, c[1]), aHi = PointAngle(W, B);
    sFPos cLo = c[1], cHi = B;
    if (aLo > aHi) {
        std::swap(aLo, aHi);
        std::swap(cLo, cHi);
    }
    const float ap = PointAngle(W, p);
    const sFPos P = ap < aLo ? cLo : ap > aHi ? cHi : p;
    if (lock) {
        sFPos N, O;
        if (!Meet(N, committedHp, U, W, c[1]) || !Meet(O, committedHp, U, W, B))
            return false;
        if (committedHp.y < e)
            std::swap(N, O);
        if (p.y < O.y)
            p = O;
        else if (p.y > N.y)
            p = N;
    }
    if (P.x != p.x) {
        sFPos q;
        if (!Meet(q, W, P, {0.0f, p.y}, {10.0f, p.y}))
            return false;
        p = q;
    }
    if (W.y >= c[1].y && !(W.y > p.y)) {
        const float y = W.y - 0.1f;
        if (!Meet(p, W, committedHp, {0.0f, y}, {10.0f, y}))
            return false;
    } else if (W.y < c[1].y && !(p.y > W.y)) {
        const float y = W.y + 0.1f;
        if (!Meet(p, W, committedHp, {0.0f, y}, {10.0f, y}))
            return false;
    }
    // G is the foot of the point's upright on the near edge. With W above the floor, a foot at y =
    // 400 and the point at 420, the point has gone through the ground away from W and is put on
    // the foot.
    sFPos G;
    if (!Meet(G, p, W, c[1], U))
        return false;
    if ((W.y < c[1].y && G.y < p.y) || (W.y >= c[1].y && G.y > p.y))
        p = G;
    if (p == p0)
        return false;
    pt = fr.out(p);
    return true;
}

// Limits a dragged corner against the other three working corners so that the floor keeps its
// shape. x and y are corrected separately in the horizon frame, and tp is rewritten only when one
// of them changed, so an accepted target picks up no rounding from being rotated there and back.
void TPerspectiveData::cornerLimit(sFPos& tp, int k, int32_t command) const
{
    const HorizonFrame fr = WorkingFrame(*this);
    sFPos f[5];
    for (int j = 1; j <= 4; ++j)
        f[j] = fr.in(j == k ? tp : FTmpGridPoint.floor(j));
    const float e = fr.eye.y;
    const bool fromAbove = e <= fr.in(FGridPoint.floorPoint1.pos).y;
    const sFPos t0 = f[k];
    float y = t0.y, x = t0.x;
    const float y0 = t0.y, x0 = t0.x;
    if (FRulerType == typeRulerPersOne) {
        // Each corner's partner is the other one on its depth line. Near corners stay further from
        // the horizon than their partner, far corners closer but not on it: seen from above with
        // the eye at 200 and the partner at 300, corner 3 dropped at 310 goes to 299 and dropped
        // at 190 goes to 201. x is free here.
        static const int kPartner[5] = {0, 3, 4, 1, 2};
        const float py = f[kPartner[k]].y;
        if (fromAbove) {
            if (k <= 2) {
                if (!(y > py))
                    y = py + 1.0f;
            } else {
                if (!(y < py))
                    y = py - 1.0f;
                if (!(y > e))
                    y = e + 1.0f;
            }
        } else {
            if (k <= 2) {
                if (!(y < py))
                    y = py - 1.0f;
            } else {
                if (!(y > py))
                    y = py + 1.0f;
                if (!(y < e))
                    y = e - 1.0f;
            }
        }
    } else {
        // The tests in these cases read the original x0 and y0, not the corrected values, so where
        // two tests set the same coordinate the later one wins.
        const float m = 0.1f;
        switch (k) {
        case 1:
            if (fromAbove) {
                const float v = std::max({f[2].y, f[3].y, f[4].y, e});
                if (!(y0 > v))
                    y = v + 1.0f;
            } else {
                const float v = std::min({f[2].y, f[3].y, f[4].y, e});
                if (!(y0 < v))
                    y = v - m;
            }
            if (!(f[3].x < x0))
                x = f[3].x + m;
            else if (!(x0 < f[2].x))
                x = f[2].x - m;
            break;
        case 2:
        case 3:
            if (fromAbove) {
                if (!(y0 < f[1].y))
                    y = f[1].y - m;
                else if (!(y0 > f[4].y))
                    y = f[4].y + m;
            } else {
                if (!(y0 > f[1].y))
                    y = f[1].y + m;
                else if (!(y0 < f[4].y))
                    y = f[4].y - m;
            }
            if (k == 2) {
                if (!(x0 > f[1].x))
                    x = f[1].x + m;
                else if (!(x0 > f[3].x))
                    x = f[3].x + m;
                // The pecFloor1Ctrl commands hold the vanishing points still while the corner
                // moves, so corner 2 must also stop left of the second one; corner 3 likewise
                // stays right of the first.
                if (command == pecFloor1Ctrl + 1 && FTmpVanishings.size() >= 2) {
                    const float vx = fr.in(FTmpVanishings[1].vanishingPoint.pos).x;
                    if (!(x0 < vx))
                        x = vx - m;
                }
            } else {
                if (!(x0 < f[1].x))
                    x = f[1].x - m;
                else if (!(x0 < f[2].x))
                    x = f[2].x - m;
                if (command == pecFloor1Ctrl + 2 && FTmpVanishings.size() >= 1) {
                    const float vx = fr.in(FTmpVanishings[0].vanishingPoint.pos).x;
                    if (!(x0 > vx))
                        x = vx + m;
                }
            }
            break;
        default:
            if (fromAbove) {
                if (!(y0 < f[1].y))
                    y = f[1].y - m;
                else if (!(y0 > e))
                    y = e + m;
                if (!(y0 < f[2].y))
                    y = f[2].y - m;
                else if (!(y0 < f[3].y))
                    y = f[3].y - m;
            } else {
                if (!(y0 > f[1].y))
                    y = f[1].y + m;
                else if (!(y0 < e))
                    y = e - m;
                if (!(y0 > f[2].y))
                    y = f[2].y + m;
                else if (!(y0 > f[3].y))
                    y = f[3].y + m;
            }
            if (!(x0 > f[3].x))
                x = f[3].x + m;
            else if (!(x0 < f[2].x))
                x = f[2].x - m;
            break;
        }
    }
    if (x != x0 || y != y0)
        tp = fr.out({x, y});
}

bool TPerspectiveData::floorValid() const
{
    const HorizonFrame fr = WorkingFrame(*this);
    float y[5], x[5];
    for (int k = 1; k <= 4; ++k) {
        const sFPos p = fr.in(FTmpGridPoint.floor(k));
        x[k] = p.x;
        y[k] = p.y;
    }
    const float e = fr.eye.y;
    if (FRulerType == typeRulerPersOne) {
        // True when e lies between the two heights, counting the upper one but not the lower: 190
        // and 210 span an eye at 200. A near or far edge that spans the horizon makes the floor
        // invalid.
        auto between = [e](float a, float b) { return (a <= e && e < b) || (b < e && e <= a); };
        return !between(y[1], y[2]) && !between(y[3], y[4]);
    }
    const bool fromAbove = e <= fr.in(FGridPoint.floorPoint1.pos).y;
    // Depth counts from the horizon towards the floor, so the same order holds for a floor above
    // or below it: corner 1 deepest, 4 shallowest but still positive, 2 and 3 in between.
    auto depth = [&](int k) { return fromAbove ? y[k] - e : e - y[k]; };
    const bool c1 = depth(1) > depth(2) && depth(1) > depth(3) && depth(1) > depth(4) && depth(1) > 0.0f;
    const bool c4 = depth(4) < depth(2) && depth(4) < depth(3) && depth(4) > 0.0f;
    auto strictlyBetween = [](float v, float a, float b) { return std::min(a, b) < v && v < std::max(a, b); };
    const bool c23 = strictlyBetween(y[2], y[1], y[4]) && strictlyBetween(y[3], y[1], y[4]);
    const bool xs = x[3] < x[1] && x[1] < x[2] && x[3] < x[4] && x[4] < x[2];
    return c1 && c4 && c23 && xs;
}

// ---- rules that keep dependent points in place ----

void TPerspectiveData::widthKeepRatio()
{
    // The ratio comes from the committed copy and is applied to the working one, so repeated drag
    // steps do not add up rounding. The working floor and vanishing points must be final before
    // the call. With one point it is a share of the line between the edge middles: 50 of 200 is
    // 0.25, so on a line of 120 the width point sits at 30.
    const SPersGridData& c = FGridPoint;
    SPersGridData& w = FTmpGridPoint;
    if (FRulerType == typeRulerPersOne) {
        const sFPos cm12 = Scale(Add(c.floorPoint1.pos, c.floorPoint2.pos), 0.5f);
        const sFPos cm34 = Scale(Add(c.floorPoint3.pos, c.floorPoint4.pos), 0.5f);
        const float den = Dist(cm12, cm34);
        if (den == 0.0f)
            return;
        const float r = Dist(cm12, c.widthPoint.pos) / den;
        const sFPos wm12 = Scale(Add(w.floorPoint1.pos, w.floorPoint2.pos), 0.5f);
        const sFPos wm34 = Scale(Add(w.floorPoint3.pos, w.floorPoint4.pos), 0.5f);
        w.widthPoint.pos = Add(wm12, Scale(Sub(wm34, wm12), r));
        return;
    }
    sFPos D, D2;
    // Without a diagonal vanishing point there is no line to keep the ratio on: the width point stays.
    if (!diagonalVanishing(false, D) || !diagonalVanishing(true, D2))
        return;
    // With more vanishing points the share is taken on the line from corner 1 to the diagonal's
    // vanishing point.
    const float den = Dist(c.floorPoint1.pos, D);
    if (den == 0.0f)
        return;
    const float r = Dist(c.floorPoint1.pos, c.widthPoint.pos) / den;
    w.widthPoint.pos = Add(w.floorPoint1.pos, Scale(Sub(D2, w.floorPoint1.pos), r));
}

void TPerspectiveData::heightKeepPlace()
{
    // Moves the height points after the floor has changed so that each wall keeps its place along
    // its edge. Shares and heights are read from the committed copy; when a construction fails,
    // that point keeps its working position.
    const SPersGridData& c = FGridPoint;
    SPersGridData& w = FTmpGridPoint;
    const float a = FEyeLevel.angle;
    const sFPos vert = Vertical(a);
    if (FRulerType == typeRulerPersOne) {
        sFPos foot;
        if (!MeetAlong(foot, c.heightPoint1.pos, vert, c.floorPoint1.pos, Sub(c.floorPoint2.pos, c.floorPoint1.pos)))
            return;
        const float len = Dist(c.floorPoint1.pos, c.floorPoint2.pos);
        if (len == 0.0f)
            return;
        const float q = 1.0f - Dist(foot, c.floorPoint2.pos) / len;
        const sFPos nf = Add(w.floorPoint1.pos, Scale(Sub(w.floorPoint2.pos, w.floorPoint1.pos), q));
        w.heightPoint1.pos = Add(c.heightPoint1.pos, Sub(nf, foot));
        return;
    }
    if (FVanishingPoints.size() < 2 || FTmpVanishings.size() < 2)
        return;
    const bool three = FRulerType == typeRulerPersThree && FVanishingPoints.size() >= 3 && FTmpVanishings.size() >= 3;
    // hp1 stands on edge 1-2 and its top runs to [1]; hp2 on edge 1-3 with [0].
    for (int which = 0; which < 2; ++which) {
        const sFPos hp = which == 0 ? c.heightPoint1.pos : c.heightPoint2.pos;
        const int edge = which == 0 ? 2 : 3;
        const int vpi = which == 0 ? 1 : 0;
        const sFPos c1 = c.floorPoint1.pos, ce = c.floor(edge);
        const sFPos w1 = w.floorPoint1.pos, we = w.floor(edge);
        const sFPos cV = FVanishingPoints[size_t(vpi)].vanishingPoint.pos;
        const sFPos wV = FTmpVanishings[size_t(vpi)].vanishingPoint.pos;
        const float edgeLen = Dist(c1, ce);
        if (edgeLen == 0.0f)
            continue;
        sFPos foot, K, result;
        if (!three) {
            // K is the wall's height carried along the top line to the upright over corner 1. It
            // moves with corner 1, and the new top line from there to the working vanishing point
            // is cut by the upright over the new foot.
            if (!MeetAlong(foot, hp, vert, c1, Sub(ce, c1)) || !MeetAlong(K, c1, vert, hp, Sub(cV, hp)))
                continue;
            const float r = Dist(foot, c1) / edgeLen;
            const sFPos nf = Add(w1, Scale(Sub(we, w1), r));
            const sFPos K2 = Add(K, Sub(w1, c1));
            if (!MeetAlong(result, nf, vert, K2, Sub(wV, K2)))
                continue;
        } else {
            const sFPos c2v = FVanishingPoints[2].vanishingPoint.pos, w2v = FTmpVanishings[2].vanishingPoint.pos;
            if (!Meet(foot, hp, c2v, c1, ce) || !Meet(K, c1, c2v, hp, cV))
                continue;
            const float lenV = Dist(c1, c2v);
            if (lenV == 0.0f)
                continue;
            // Here the upright ends in the third vanishing point, so the height at corner 1 is
            // kept as a share of that length instead of a pixel offset: 60 of 600 is 0.1, and 0.1
            // of the new length is used.
            const float rk = Dist(c1, K) / lenV;
            const sFPos K2 = Add(w1, Scale(Sub(w2v, w1), rk));
            const float r = Dist(foot, c1) / edgeLen;
            const sFPos nf = Add(w1, Scale(Sub(we, w1), r));
            if (!Meet(result, nf, w2v, K2, wV))
                continue;
        }
        (which == 0 ? w.heightPoint1.pos : w.heightPoint2.pos) = result;
    }
}

// Turns the committed construction about the working eye and writes it to the working copy, so e
// is the whole turn since the press, not a step. The caller sets FTmpEyeLevel.angle itself; line
// angles take e as a plain addition, without wrapping.
void TPerspectiveData::rotateWorking(float e)
{
    const sFPos E = FTmpEyeLevel.movePoint.pos;
    for (size_t i = 0; i < FVanishingPoints.size() && i < FTmpVanishings.size(); ++i) {
        const SVanishingPoint& c = FVanishingPoints[i];
        SVanishingPoint& w = FTmpVanishings[i];
        w.vanishingPoint.pos = Rotated(c.vanishingPoint.pos, E, e);
        w.persLine1.movePoint.pos = Rotated(c.persLine1.movePoint.pos, E, e);
        w.persLine2.movePoint.pos = Rotated(c.persLine2.movePoint.pos, E, e);
        w.persLine1.angle = c.persLine1.angle + e;
        w.persLine2.angle = c.persLine2.angle + e;
    }
    for (int k = 1; k <= 4; ++k)
        FTmpGridPoint.floor(k) = Rotated(FGridPoint.floor(k), E, e);
    FTmpGridPoint.heightPoint1.pos = Rotated(FGridPoint.heightPoint1.pos, E, e);
    if (FRulerType != typeRulerPersOne)
        FTmpGridPoint.heightPoint2.pos = Rotated(FGridPoint.heightPoint2.pos, E, e);
    FTmpGridPoint.widthPoint.pos = Rotated(FGridPoint.widthPoint.pos, E, e);
}

void TPerspectiveData::rotEyeLevel(float angle, int32_t cmd)
{
    if (cmd != pecEyeAngleReset && cmd != pecEyeAngle)
        return;
    FTmpEyeLevel.angle = angle;
    rotateWorking(Wrap(angle - FEyeLevel.angle));
}

// ---- constrained targets ----

sFPos TPerspectiveData::getCorrectpos(const sFSize& moveVal, int32_t idx, int32_t command, TShiftState shift) const
{
    // Turns the whole move since the press into a position that movePoint can apply, changing
    // nothing itself. A bad index or an unknown command gives (0, 0), while a failed horizon,
    // width or level projection gives the start point back, which amounts to no move.
    const float a = FEyeLevel.angle;
    const sFPos mv{moveVal.x, moveVal.y};
    const bool vpIdx = idx >= 0 && size_t(idx) < FVanishingPoints.size();
    auto constrained = [&](const sFPos& S) {
        sFPos T = Add(S, mv);
        modifierConstraint(S, T, command, shift);
        return Clamp31(T);
    };
    switch (command) {
    case pecEyePoint:
        return constrained(FEyeLevel.movePoint.pos);
    case pecEyeRot1:
        return constrained(FEyeLevel.rotPoint1.pos);
    case pecEyeRot2:
        return constrained(FEyeLevel.rotPoint2.pos);
    case pecVanishing: {
        if (!vpIdx)
            return {0.0f, 0.0f};
        const sFPos S = FVanishingPoints[size_t(idx)].vanishingPoint.pos;
        if (idx == 2)
            return constrained(S);
        // The left and right vanishing points stay on the horizon.
        const sFPos E = FEyeLevel.movePoint.pos;
        sFPos r;
        if (!Foot(r, Add(S, mv), E, Add(E, Scale(Horizontal(a), 10.0f))))
            return S;
        return Clamp31(r);
    }
    case pecLine1Handle:
    case pecLine2Handle:
        if (!vpIdx)
            return {0.0f, 0.0f};
        return constrained((command == pecLine1Handle ? FVanishingPoints[size_t(idx)].persLine1
                                                      : FVanishingPoints[size_t(idx)].persLine2)
                               .movePoint.pos);
    case pecLine1Rot1:
    case pecLine1Rot2:
    case pecLine2Rot1:
    case pecLine2Rot2: {
        if (!vpIdx)
            return {0.0f, 0.0f};
        const SVanishingPoint& v = FVanishingPoints[size_t(idx)];
        const SControlPoint* pts[4] = {&v.persLine1.rotPoint1, &v.persLine1.rotPoint2, &v.persLine2.rotPoint1,
                                       &v.persLine2.rotPoint2};
        const int j = command <= pecLine1Rot2 ? command - pecLine1Rot1 : 2 + command - pecLine2Rot1;
        return Clamp31(Add(pts[j]->pos, mv));
    }
    case pecHeight1:
    case pecHeight2: {
        const sFPos S = command == pecHeight1 ? FGridPoint.heightPoint1.pos : FGridPoint.heightPoint2.pos;
        sFPos T = Add(S, mv);
        // With the height locked, the point slides on a line through its start: level in the
        // one-point case, otherwise the top line to the wall's vanishing point, which is [1] for
        // the first height point and [0] for the second. The mouse gives only the position along
        // it.
        if ((shift & ssCtrl) || FLockHeight) {
            sFPos r;
            bool ok;
            if (FRulerType == typeRulerPersOne) {
                ok = MeetAlong(r, T, Vertical(a), S, Horizontal(a));
            } else {
                const size_t vi = command == pecHeight1 ? 1 : 0;
                ok = vi < FTmpVanishings.size() &&
                     MeetAlong(r, S, Sub(FTmpVanishings[vi].vanishingPoint.pos, S), T, Vertical(a));
            }
            if (!ok) {
                heightLimit(T, command, shift);
                return T;
            }
            T = r;
        }
        heightLimit(T, command, shift);
        return Clamp31(T);
    }
    case pecWidth: {
        const sFPos S = FGridPoint.widthPoint.pos;
        const sFPos T = Add(S, mv);
        sFPos l0, l1;
        // The point slides on the depth line through itself or on the line from corner 1 to the
        // diagonal's vanishing point, so the moved position is projected onto that line before the
        // limit applies.
        if (FRulerType == typeRulerPersOne) {
            if (FTmpVanishings.empty())
                return S;
            l0 = FTmpVanishings[0].vanishingPoint.pos;
            l1 = FTmpGridPoint.widthPoint.pos;
        } else {
            l0 = FTmpGridPoint.floorPoint1.pos;
            if (!diagonalVanishing(true, l1))
                return S;
        }
        sFPos r;
        // A projection that fails keeps the point where the drag started.
        if (!Foot(r, T, l0, l1))
            return S;
        widthLimit(r);
        return Clamp31(r);
    }
    case pecHorizonLevel: {
        const sFPos S = FGridPoint.horizonLevel.pos;
        sFPos r;
        if (!MeetAlong(r, FEyeLevel.movePoint.pos, Vertical(a), Add(S, mv), Horizontal(a)))
            return S;
        return Clamp31(r);
    }
    case pecGroundLevel: {
        const sFPos S = FGridPoint.groundLevel.pos;
        sFPos r;
        if (!MeetAlong(r, S, Vertical(a), Add(S, mv), Horizontal(a)))
            return S;
        return Clamp31(r);
    }
    default:
        return {0.0f, 0.0f};
    }
}

// Works out all four corners for a drag and hands them back in corner order for movePointFloor.
// The other corners are rebuilt in the working copy around the dragged corner as that copy holds
// it on entry; the new target T is then limited against them and returned, but not stored.
// Commands that are not floor commands leave the outputs unwritten.
void TPerspectiveData::getCorrectposFLoor(sFPos* floor1, sFPos* floor2, sFPos* floor3, sFPos* floor4,
                                          const sFSize& moveVal, int32_t command, TShiftState shift)
{
    if (!isFloorCommand(command))
        return;
    const bool ctrl = command >= pecFloor1Ctrl;
    const int k = ctrl ? command - pecFloor1Ctrl + 1 : command - pecFloor1 + 1;
    const sFPos S = FGridPoint.floor(k);
    sFPos T{S.x + moveVal.x, S.y + moveVal.y};
    modifierConstraint(S, T, command, shift);

    SPersGridData& w = FTmpGridPoint;
    const float t = FTmpEyeLevel.angle;
    const sFPos E = FTmpEyeLevel.movePoint.pos;
    const sFPos hz = Horizontal(t);
    [&] {
        if (FRulerType == typeRulerPersOne) {
            if (FTmpVanishings.empty())
                return;
            const sFPos V = FTmpVanishings[0].vanishingPoint.pos;
            static const int kFirst[5] = {0, 3, 4, 1, 2};  // corner realigned first (plain drag only)
            static const int kThen[5] = {0, 2, 1, 4, 3};   // corner put level with the dragged one
            const sFPos C = w.floor(k);
            // For k = 1, corner 3 first moves at its own level onto the line from V through corner
            // 1, then corner 2 moves on its own depth line until it is level with corner 1. With
            // Ctrl the first step is left out, as movePointFloor moves the vanishing point
            // instead.
            if (!ctrl)
                MeetKeep(w.floor(kFirst[k]), V, C, w.floor(kFirst[k]), Add(w.floor(kFirst[k]), Scale(hz, 10.0f)));
            const int j = kThen[k];
            MeetKeep(w.floor(j), V, w.floor(j), C, Add(C, Scale(hz, 10.0f)));
            return;
        }
        if (FTmpVanishings.size() < 2)
            return;
        sFPos V0, V1;
        // A plain drag lets the vanishing points follow the floor, so they are taken from where
        // the edges 1-3 and 1-2 cross the horizon. With Ctrl the stored points hold.
        if (!ctrl) {
            const sFPos E2 = Add(E, Scale(hz, 10.0f));
            if (!Meet(V0, E, E2, w.floor(1), w.floor(3)) || !Meet(V1, E, E2, w.floor(1), w.floor(2)))
                return;
        } else {
            V0 = FTmpVanishings[0].vanishingPoint.pos;
            V1 = FTmpVanishings[1].vanishingPoint.pos;
        }
        const sFPos W0 = FTmpVanishings[0].vanishingPoint.pos, W1 = FTmpVanishings[1].vanishingPoint.pos;
        switch (command) {
        case pecFloor1:
        case pecFloor1 + 3:
        case pecFloor1Ctrl + 3:
            // Corners 1 and 4 as they stand fix the floor: 2 is where the line from 4 to the first
            // point meets the line from 1 to the second, and 3 is the mirrored crossing.
            if (MeetKeep(w.floor(2), V0, w.floor(4), V1, w.floor(1)))
                MeetKeep(w.floor(3), W0, w.floor(1), W1, w.floor(4));
            break;
        case pecFloor1 + 1:
        case pecFloor1 + 2:
            MeetKeep(w.floor(4), V0, w.floor(2), V1, w.floor(3));
            break;
        case pecFloor1Ctrl:
            if (MeetKeep(w.floor(2), V0, w.floor(2), V1, w.floor(1)))
                MeetKeep(w.floor(3), V0, w.floor(1), V1, w.floor(3));
            break;
        case pecFloor1Ctrl + 1:
            // Corner 3 stays: corner 1 slides along its line to V0 onto the line through 2, and
            // corner 4 closes the floor. The next case is its mirror with corner 2 fixed.
            if (MeetKeep(w.floor(1), V1, w.floor(2), V0, w.floor(1)))
                MeetKeep(w.floor(4), V0, w.floor(2), V1, w.floor(3));
            break;
        case pecFloor1Ctrl + 2:
            if (MeetKeep(w.floor(1), V0, w.floor(3), V1, w.floor(1)))
                MeetKeep(w.floor(4), V0, w.floor(2), V1, w.floor(3));
            break;
        default:
            break;
        }
    }();
    cornerLimit(T, k, command);
    T = Clamp31(T);
    sFPos* out[4] = {floor1, floor2, floor3, floor4};
    for (int j = 1; j <= 4; ++j)
        *out[j - 1] = j == k ? T : w.floor(j);
}

// ---- applying a target ----

void TPerspectiveData::movePoint(const sFPos& pos, int32_t idx, int32_t command)
{
    // pos is the target for the whole move since the press, as getCorrectpos gives it. A case that
    // cannot be constructed breaks out of the switch, and the copy to the view at the end still
    // runs, so only pecNone skips it.
    if (command == pecNone)
        return;
    const bool vpIdx = idx >= 0 && size_t(idx) < FTmpVanishings.size() && size_t(idx) < FVanishingPoints.size();
    const float t = FTmpEyeLevel.angle;
    const sFPos vert = Vertical(t);
    SPersGridData& w = FTmpGridPoint;
    const SPersGridData& c = FGridPoint;
    auto reaimFloorLines = [&](size_t i) {
        if (i < FTmpVanishings.size()) {
            reaim(FTmpVanishings[i], FTmpVanishings[i].persLine1, w.floorPoint1.pos);
            reaim(FTmpVanishings[i], FTmpVanishings[i].persLine2, w.floorPoint4.pos);
        }
    };
    switch (command) {
    case pecEyePoint: {
        const sFPos d = Sub(pos, FEyeLevel.movePoint.pos);
        FTmpEyeLevel.movePoint.pos = pos;
        for (size_t i = 0; i < FTmpVanishings.size() && i < FVanishingPoints.size(); ++i) {
            FTmpVanishings[i].vanishingPoint.pos = Add(FVanishingPoints[i].vanishingPoint.pos, d);
            FTmpVanishings[i].persLine1.movePoint.pos = Add(FVanishingPoints[i].persLine1.movePoint.pos, d);
            FTmpVanishings[i].persLine2.movePoint.pos = Add(FVanishingPoints[i].persLine2.movePoint.pos, d);
        }
        for (int k = 1; k <= 4; ++k)
            w.floor(k) = Add(c.floor(k), d);
        w.heightPoint1.pos = Add(c.heightPoint1.pos, d);
        w.heightPoint2.pos = Add(c.heightPoint2.pos, d);
        w.widthPoint.pos = Add(c.widthPoint.pos, d);
        break;
    }
    case pecEyeRot1:
    case pecEyeRot2: {
        (command == pecEyeRot1 ? FTmpEyeLevel.rotPoint1 : FTmpEyeLevel.rotPoint2).pos = pos;
        // The second handle sits opposite the first, so half a turn is added to get the same
        // horizon angle from either.
        float nt = PointAngle(FTmpEyeLevel.movePoint.pos, pos);
        if (command == pecEyeRot2)
            nt += kPi;
        nt = Wrap(nt);
        FTmpEyeLevel.angle = nt;
        rotateWorking(nt - FEyeLevel.angle);
        break;
    }
    case pecVanishing: {
        if (!vpIdx)
            break;
        SVanishingPoint& v = FTmpVanishings[size_t(idx)];
        const sFPos before = v.vanishingPoint.pos;
        v.vanishingPoint.pos = pos;
        // The third point has no part in the floor. Its line handles stay where they are and only
        // the angles turn; the height points then follow, as their uprights run to it.
        if (idx == 2) {
            v.persLine1.angle = PointAngle(pos, v.persLine1.movePoint.pos);
            v.persLine2.angle = PointAngle(pos, v.persLine2.movePoint.pos);
            heightKeepPlace();
            break;
        }
        // The move is tried first and judged by floorValid afterwards, so both the floor and the
        // old point are kept for the way back.
        const SPersGridData saved = w;
        sFPos a1, a2;
        bool ok;
        if (FRulerType == typeRulerPersOne) {
            // Corners 3 and 4 slide along the far edge to the lines from the new point through 1
            // and 2. Both are solved before either is written, because the second still needs the
            // old far edge.
            ok = Meet(a1, pos, w.floorPoint1.pos, w.floorPoint3.pos, w.floorPoint4.pos) &&
                 Meet(a2, pos, w.floorPoint2.pos, w.floorPoint3.pos, w.floorPoint4.pos);
            if (ok) {
                w.floorPoint3.pos = a1;
                w.floorPoint4.pos = a2;
            }
        } else if (FTmpVanishings.size() >= 2) {
            const sFPos V0 = FTmpVanishings[0].vanishingPoint.pos, V1 = FTmpVanishings[1].vanishingPoint.pos;
            if (idx == 1) {
                // Moving the second point keeps corners 1 and 3 and slides 2 and 4 along their
                // lines to V0; moving the first keeps 1 and 2 and slides 3 and 4 along their lines
                // to V1.
                ok = Meet(a1, V1, w.floorPoint1.pos, V0, w.floorPoint2.pos) && Meet(a2, V1, w.floorPoint3.pos, V0, w.floorPoint4.pos);
                if (ok) {
                    w.floorPoint2.pos = a1;
                    w.floorPoint4.pos = a2;
                }
            } else {
                ok = Meet(a1, V0, w.floorPoint1.pos, V1, w.floorPoint3.pos) && Meet(a2, V0, w.floorPoint2.pos, V1, w.floorPoint4.pos);
                if (ok) {
                    w.floorPoint3.pos = a1;
                    w.floorPoint4.pos = a2;
                }
            }
        }
        if (!floorValid()) {
            v.vanishingPoint.pos = before;
            w = saved;
            break;
        }
        reaimFloorLines(size_t(idx));
        heightKeepPlace();
        widthKeepRatio();
        widthLimit(w.widthPoint.pos);
        break;
    }
    case pecLine1Handle:
    case pecLine2Handle: {
        if (!vpIdx)
            break;
        SVanishingPoint& v = FTmpVanishings[size_t(idx)];
        SPersLineData& l = command == pecLine1Handle ? v.persLine1 : v.persLine2;
        l.movePoint.pos = pos;
        l.angle = PointAngle(v.vanishingPoint.pos, pos);
        break;
    }
    case pecLine1Rot1:
    case pecLine1Rot2:
    case pecLine2Rot1:
    case pecLine2Rot2: {
        if (!vpIdx)
            break;
        SVanishingPoint& v = FTmpVanishings[size_t(idx)];
        const bool line1 = command <= pecLine1Rot2;
        SPersLineData& L = line1 ? v.persLine1 : v.persLine2;
        SPersLineData& M = line1 ? v.persLine2 : v.persLine1;
        sFPos X;
        bool ok;
        // Turning one line of the third point moves that point along the other line, which is held
        // by its handle and the committed point. For the first two the turned line is cut with the
        // horizon, so they cannot leave it.
        if (idx == 2)
            ok = Meet(X, pos, L.movePoint.pos, M.movePoint.pos, FVanishingPoints[2].vanishingPoint.pos);
        else
            ok = MeetAlong(X, FTmpEyeLevel.movePoint.pos, Horizontal(t), pos, Sub(L.movePoint.pos, pos));
        if (!ok)
            break;
        X = Clamp31(X);
        v.vanishingPoint.pos = X;
        v.persLine1.angle = PointAngle(X, v.persLine1.movePoint.pos);
        v.persLine2.angle = PointAngle(X, v.persLine2.movePoint.pos);
        heightKeepPlace();
        break;
    }
    case pecHeight1:
    case pecHeight2: {
        const bool first = command == pecHeight1;
        (first ? w.heightPoint1 : w.heightPoint2).pos = pos;
        if (FRulerType == typeRulerPersOne || FTmpVanishings.size() < 2)
            break;
        const sFPos V0 = FTmpVanishings[0].vanishingPoint.pos, V1 = FTmpVanishings[1].vanishingPoint.pos;
        const sFPos toK = first ? V1 : V0, fromK = first ? V0 : V1;
        sFPos& other = first ? w.heightPoint2.pos : w.heightPoint1.pos;
        sFPos K;
        if (FRulerType == typeRulerPersTwo) {
            // The two walls share the upright at corner 1. K is where the moved wall's top line
            // meets it, and the other height point slides on its own upright to the line from K to
            // its vanishing point, so both walls have the same height at the corner.
            if (!MeetAlong(K, w.floorPoint1.pos, vert, pos, Sub(toK, pos)))
                break;
            MeetKeep(other, K, fromK, other, Add(other, Scale(vert, 10.0f)));
        } else if (FTmpVanishings.size() >= 3) {
            const sFPos V2 = FTmpVanishings[2].vanishingPoint.pos;
            sFPos F;
            if (!Meet(K, pos, toK, V2, w.floorPoint1.pos) || !Meet(F, other, V2, fromK, w.floorPoint1.pos))
                break;
            MeetKeep(other, K, fromK, F, V2);
        }
        break;
    }
    case pecWidth:
        w.widthPoint.pos = pos;
        break;
    case pecHorizonLevel: {
        const sFPos d = Sub(pos, c.horizonLevel.pos);
        if (FVanishingPoints.empty() || FTmpVanishings.empty())
            break;
        if (FRulerType == typeRulerPersOne) {
            // The near edge stays where it is. Eye and vanishing point move by d, and the far
            // corners slide on uprights through their committed places until they fit the new
            // depth lines. Nothing is written until both are solved.
            const sFPos V = Add(FVanishingPoints[0].vanishingPoint.pos, d);
            sFPos n3, n4;
            if (!MeetAlong(n3, c.floorPoint3.pos, vert, V, Sub(w.floorPoint1.pos, V)) ||
                !MeetAlong(n4, c.floorPoint4.pos, vert, V, Sub(w.floorPoint2.pos, V)))
                break;
            w.floorPoint3.pos = n3;
            w.floorPoint4.pos = n4;
            FTmpEyeLevel.movePoint.pos = Add(FEyeLevel.movePoint.pos, d);
            FTmpVanishings[0].vanishingPoint.pos = V;
            reaim(FTmpVanishings[0], FTmpVanishings[0].persLine1, w.floorPoint1.pos);
            reaim(FTmpVanishings[0], FTmpVanishings[0].persLine2, w.floorPoint4.pos);
        } else {
            if (FVanishingPoints.size() < 2 || FTmpVanishings.size() < 2)
                break;
            const sFPos V0 = Add(FVanishingPoints[0].vanishingPoint.pos, d);
            const sFPos V1 = Add(FVanishingPoints[1].vanishingPoint.pos, d);
            // With the horizon at the height of corner 1 the lines to both vanishing points would
            // coincide with it and the floor would have no depth.
            if (V0.y == c.floorPoint1.pos.y)
                break;
            sFPos n2, n3, n4;
            if (!MeetAlong(n3, c.floorPoint3.pos, vert, V0, Sub(w.floorPoint1.pos, V0)) ||
                !MeetAlong(n2, c.floorPoint2.pos, vert, V1, Sub(w.floorPoint1.pos, V1)) || !Meet(n4, V0, n2, V1, n3))
                break;
            w.floorPoint2.pos = n2;
            w.floorPoint3.pos = n3;
            w.floorPoint4.pos = n4;
            FTmpEyeLevel.movePoint.pos = Add(FEyeLevel.movePoint.pos, d);
            FTmpVanishings[0].vanishingPoint.pos = V0;
            FTmpVanishings[1].vanishingPoint.pos = V1;
            reaimFloorLines(0);
            reaimFloorLines(1);
        }
        widthKeepRatio();
        widthLimit(w.widthPoint.pos);
        if (FRulerType == typeRulerPersThree)
            heightKeepPlace();
        break;
    }
    case pecGroundLevel: {
        const sFPos d = Sub(pos, c.groundLevel.pos);
        if (FVanishingPoints.empty() || FTmpVanishings.empty())
            break;
        // The counterpart of the horizon move: the eye and vanishing points stay, corner 1 takes
        // the move, and the corners that do not take it slide on their uprights or are closed by a
        // crossing.
        const sFPos n1 = Add(c.floorPoint1.pos, d);
        if (FRulerType == typeRulerPersOne) {
            const sFPos n2 = Add(c.floorPoint2.pos, d);
            const sFPos V = FVanishingPoints[0].vanishingPoint.pos;
            sFPos n3, n4;
            if (!MeetAlong(n3, c.floorPoint3.pos, vert, V, Sub(n1, V)) || !MeetAlong(n4, c.floorPoint4.pos, vert, V, Sub(n2, V)))
                break;
            w.floorPoint1.pos = n1;
            w.floorPoint2.pos = n2;
            w.floorPoint3.pos = n3;
            w.floorPoint4.pos = n4;
            reaim(FTmpVanishings[0], FTmpVanishings[0].persLine1, n1);
            reaim(FTmpVanishings[0], FTmpVanishings[0].persLine2, n4);
        } else {
            if (FTmpVanishings.size() < 2 || n1.y == FEyeLevel.movePoint.pos.y)
                break;
            const sFPos V0 = FTmpVanishings[0].vanishingPoint.pos, V1 = FTmpVanishings[1].vanishingPoint.pos;
            sFPos n2, n3, n4;
            if (!MeetAlong(n3, c.floorPoint3.pos, vert, V0, Sub(n1, V0)) || !MeetAlong(n2, c.floorPoint2.pos, vert, V1, Sub(n1, V1)) ||
                !Meet(n4, V0, n2, V1, n3))
                break;
            w.floorPoint1.pos = n1;
            w.floorPoint2.pos = n2;
            w.floorPoint3.pos = n3;
            w.floorPoint4.pos = n4;
            reaimFloorLines(0);
            reaimFloorLines(1);
        }
        widthKeepRatio();
        widthLimit(w.widthPoint.pos);
        if (FRulerType == typeRulerPersThree)
            heightKeepPlace();
        break;
    }
    case pecEyeAngleReset:
        initEyeLevelAngle();
        break;
    default:
        break;
    }
    copyViewFromWorking();
}

// Stores the corners worked out by getCorrectposFLoor and makes the rest follow: vanishing points,
// guide lines, then width and height points. When the vanishing points cannot be rebuilt the
// corners stay stored, but the width and height points are left where they are. Commands outside
// the floor set only refresh the view.
void TPerspectiveData::movePointFloor(const sFPos& floor1, const sFPos& floor2, const sFPos& floor3, const sFPos& floor4,
                                      int32_t command)
{
    if (command == pecNone)
        return;
    if (!isFloorCommand(command)) {
        copyViewFromWorking();
        return;
    }
    SPersGridData& w = FTmpGridPoint;
    w.floorPoint1.pos = floor1;
    w.floorPoint2.pos = floor2;
    w.floorPoint3.pos = floor3;
    w.floorPoint4.pos = floor4;
    const bool ctrl = command >= pecFloor1Ctrl;
    const int k = ctrl ? command - pecFloor1Ctrl + 1 : command - pecFloor1 + 1;
    const sFPos E = FTmpEyeLevel.movePoint.pos;
    const sFPos E2 = Add(E, Scale(Horizontal(FTmpEyeLevel.angle), 10.0f));
    const bool done = [&] {
        if (FTmpVanishings.empty())
            return false;
        if (FRulerType == typeRulerPersOne) {
            SVanishingPoint& v = FTmpVanishings[0];
            static const int kSameLine[5] = {0, 3, 4, 1, 2};
            static const int kOtherLine[5] = {0, 2, 1, 4, 3};
            static const int kRemaining[5] = {0, 4, 3, 2, 1};
            if (ctrl) {
                sFPos V;
                // With Ctrl the dragged corner turns its depth line about the other corner on it,
                // and the vanishing point moves to where that line cuts the horizon.
                if (!Meet(V, w.floor(k), w.floor(kSameLine[k]), E, E2))
                    return false;
                v.vanishingPoint.pos = V;
                const int N = kOtherLine[k], O = kRemaining[k];
                // A copy is needed because the result is written to the same corner it is computed
                // from. For k = 1 this is corner 4: it keeps its level and moves onto the line
                // from the new point through corner 2.
                const sFPos o = w.floor(O);
                if (!Meet(w.floor(O), w.floor(N), V, o, Add(o, Scale(Horizontal(FTmpEyeLevel.angle), 10.0f))))
                    return false;
            }
            const bool kOnLine1 = k == 1 || k == 3;
            reaim(v, kOnLine1 ? v.persLine1 : v.persLine2, w.floor(k));
            if (ctrl)
                reaim(v, kOnLine1 ? v.persLine2 : v.persLine1, w.floor(kOtherLine[k]));
            return true;
        }
        if (FTmpVanishings.size() < 2)
            return false;
        if (!ctrl) {
            sFPos V0, V1;
            if (!Meet(V0, E, E2, w.floorPoint1.pos, w.floorPoint3.pos))
                return false;
            FTmpVanishings[0].vanishingPoint.pos = V0;
            if (!Meet(V1, E, E2, w.floorPoint1.pos, w.floorPoint2.pos))
                return false;
            FTmpVanishings[1].vanishingPoint.pos = V1;
        }
        for (size_t i = 0; i < 2; ++i) {
            reaim(FTmpVanishings[i], FTmpVanishings[i].persLine1, w.floorPoint1.pos);
            reaim(FTmpVanishings[i], FTmpVanishings[i].persLine2, w.floorPoint4.pos);
        }
        return true;
    }();
    // Both rules compare the working state with the committed one, so they have to wait until the
    // floor and the vanishing points agree again.
    if (done) {
        widthKeepRatio();
        widthLimit(w.widthPoint.pos);
        heightKeepPlace();
    }
    copyViewFromWorking();
}
