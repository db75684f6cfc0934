// Snapping to a perspective ruler: a stroke is straightened onto the guide (horizon direction,
// vertical or the line to one vanishing point) nearest in angle to its direction; a dragged box
// becomes a quadrilateral lying on the floor or a wall.
#include <cmath>

#include "aids/ruler_math.h"
#include "aids/ruler_pers.h"

using namespace ruler_math;

namespace {

constexpr float kPiSingle = 3.1415927f;

// Brings an angle into (-pi, pi] when it lies beyond half a turn, compared at four decimals.
float HalfWrap(float x)
{
    const double p = std::trunc(double(kPiSingle) * 10000.0);
    const double v = std::trunc(double(x) * 10000.0);
    // The shift is half a turn, not a full one, so the result lies on the same line but points the
    // opposite way: 3.2 becomes about 0.0584.
    if (p < v)
        return x - kPiSingle;
    if (v < -p)
        return x + kPiSingle;
    return x;
}

// Difference of two directions measured on the circle, in [-pi, pi]: a stroke straight up and a
// guide pointing down-and-back-up across the +-pi seam are the same direction.
float AngleDiff(float d, float e)
{
    // The remainder is taken against the nearest multiple of a full turn, so directions 3.1 and
    // -3.1 differ by about -0.083, not 6.2.
    float x = std::remainder(d - e, kTwoPi);
    if (x < -kPi)
        x += kTwoPi;
    return x;
}

}  // namespace

void TPerspectiveData::setSnapMode(bool floor, bool wall1, bool wall2)
{
    // Floor wins over wall1 and wall1 over wall2, so at most one mode is set; with 0 the mode
    // tests elsewhere exclude no guide.
    FSnapState = floor ? pssFloor : wall1 ? pssWall1 : wall2 ? pssWall2 : 0;
}

bool TPerspectiveData::canSnap(const sPos* pos1, const sPos* pos2)
{
    // Widening before the subtraction keeps far-apart coordinates from overflowing.
    const int64_t dx = int64_t(pos2->x) - pos1->x, dy = int64_t(pos2->y) - pos1->y;
    // Compares squared lengths to avoid a root: an offset of (10, 0) gives 100 and passes, (9, 4)
    // gives 97 and does not.
    return dx * dx + dy * dy > 99;
}

// Stores its choice in the two eye flags and in isSnap, which snapPaint reads, so it has to run
// first. Horizon, vertical and vanishing points compete in that order, and a later guide wins only
// when strictly nearer.
void TPerspectiveData::setSnapPaint(const sFPos* pos1, const sFPos* pos2, float viewRad, bool viewFlip)
{
    const float a = FEyeLevel.angle;
    const int L = FRulerType;
    float d = PointAngle(*pos1, *pos2);
    const float d0 = d;
    // The eye-level guides below are not mirrored, so the stroke's direction is mirrored instead.
    if (viewFlip)
        d = kPi - d;
    d = Wrap(d);
    float best = kPi;

    FIsSnapEyeHorizon = false;
    if (L == typeRulerPersOne && !(FSnapState & pssWall1)) {
        const float r1 = HalfWrap(Wrap(a - viewRad));
        best = std::fmin(std::fabs(AngleDiff(d, a - viewRad)), std::fabs(AngleDiff(d, r1)));
        // The opposite sense of the horizon counts too: with the horizon at 0, a stroke at 3.0 is
        // 3.0 away from one sense but only about 0.14 from the other.
        const float r2 = HalfWrap(Wrap(a - kPi - viewRad));
        best = std::fmin(best, std::fabs(AngleDiff(d, r2)));
        FIsSnapEyeHorizon = true;
    }
    FIsSnapEyeVetical = false;
    if ((L == typeRulerPersOne || L == typeRulerPersTwo) && !(FSnapState & pssFloor)) {
        for (float base : {a + kHalfPi - viewRad, a - kHalfPi - viewRad}) {
            const float r = HalfWrap(Wrap(base));
            const float diff = AngleDiff(d, r);
            // From here on best may hold a signed difference, hence the absolute value on both
            // sides.
            if (std::fabs(diff) < std::fabs(best)) {
                FIsSnapEyeHorizon = false;
                FIsSnapEyeVetical = true;
                best = diff;
            }
        }
    }
    // FViewVanishings is compared with the stroke as drawn, so the mirroring is undone first.
    if (viewFlip) {
        d = d0;
        if (d > kPi)
            d -= kPi;
        else if (d < -kPi)
            d += kPi;
    }
    SVanishingPoint* chosen = nullptr;
    for (size_t i = 0; i < FViewVanishings.size() && i < FVanishingPoints.size(); ++i) {
        FVanishingPoints[i].isSnap = false;
        const bool twoOrThree = L == typeRulerPersTwo || L == typeRulerPersThree;
        // Point 0 serves wall1 and point 1 serves wall2; the floor uses both.
        if (twoOrThree && (((FSnapState & pssWall1) && i == 1) || ((FSnapState & pssWall2) && i == 0)))
            continue;
        if (L == typeRulerPersThree && (FSnapState & pssFloor) && i == 2)
            continue;
        // This wall is spanned by the horizon and vertical directions alone, so no vanishing point
        // may compete.
        if (L == typeRulerPersOne && (FSnapState & pssWall2))
            break;
        const sFPos V = FViewVanishings[i].vanishingPoint.pos;
        // Both senses are tried so that a stroke towards the point and one away from it snap
        // alike.
        for (float e : {PointAngle(V, *pos1), PointAngle(*pos1, V)}) {
            const float diff = AngleDiff(d, e);
            if (std::fabs(diff) < std::fabs(best)) {
                FIsSnapEyeHorizon = false;
                FIsSnapEyeVetical = false;
                if (chosen)
                    chosen->isSnap = false;
                chosen = &FVanishingPoints[i];
                chosen->isSnap = true;
                best = diff;
            }
        }
    }
}

// Moves pos2 to the foot of its perpendicular on the guide through pos1. If no guide is flagged or
// the lines do not meet, pos2 stays as it was.
void TPerspectiveData::snapPaint(const sFPos* pos1, sFPos* pos2, float viewRad, bool useViewPos, bool viewFlip) const
{
    float g = FEyeLevel.angle;
    // Rotation and mirroring are applied to the guide here, because pos2 must come out in view
    // coordinates.
    if (useViewPos) {
        g -= viewRad;
        if (viewFlip)
            g = kPi - g;
    }
    sFPos r;
    bool ok = false;
    if (FIsSnapEyeHorizon) {
        ok = MeetAlong(r, *pos1, Dir(g), *pos2, Dir(g + kHalfPi));
    } else if (FIsSnapEyeVetical) {
        // With g = 0 the guide is (0, 1) and the perpendicular (1, 0), so a stroke from (0, 0) to
        // (8, 50) ends at (0, 50).
        ok = MeetAlong(r, *pos1, {std::sin(-g), std::cos(-g)}, *pos2, {std::sin(kHalfPi - g), std::cos(kHalfPi - g)});
    } else {
        // The isSnap flags live only in FVanishingPoints, so both arrays must keep the same order.
        const TArrayVanishingPoint& vps = useViewPos ? FViewVanishings : FVanishingPoints;
        for (size_t i = 0; i < FVanishingPoints.size() && i < vps.size(); ++i) {
            if (!FVanishingPoints[i].isSnap)
                continue;
            const sFPos V = vps[i].vanishingPoint.pos;
            // A stroke starting on the vanishing point has no line to follow: it is left alone.
            if (V == *pos1)
                return;
            const float f = PointAngle(*pos1, V);
            // The 10 only supplies a second point to define the perpendicular; its size does not
            // affect the intersection.
            ok = Meet(r, *pos1, V, *pos2, Add(*pos2, Scale(Dir(f + kHalfPi), 10.0f)));
            break;
        }
    }
    if (ok)
        *pos2 = {std::trunc(r.x), std::trunc(r.y)};
}

// Takes the directions from a vanishing point to two opposite corners. horizon means both lie on
// one side of the eye-level line, vertical that both lie on one side of its perpendicular. With
// eye level 0, s = 0.5 and e = 2.0 give horizon but not vertical.
bool TPerspectiveData::checkCanSnapBox(float sa, float ea, bool& horizon, bool& vertical) const
{
    const float a = FEyeLevel.angle;
    const float s = Wrap(sa - a), e = Wrap(ea - a);
    constexpr float Q = 1.5707f, H = 3.1415f;
    horizon = vertical = false;
    if (s > 0.0f && s <= Q) {
        horizon = 0.0f < e && e < H;
        vertical = -Q < e && e < Q;
    } else if (s > Q && s < H) {
        horizon = 0.0f < e && e < H;
        vertical = (Q < e && e <= H) || (-H <= e && e < -Q);
    } else if (s > -Q && s < 0.0f) {
        horizon = -H < e && e < 0.0f;
        vertical = (-Q < e && e <= 0.0f) || (0.0f <= e && e < Q);
    } else if (s > -H && s <= -Q) {
        horizon = -H < e && e < 0.0f;
        vertical = (-H < e && e < -Q) || (Q < e && e < H);
    } else {
        // A first corner on the eye-level line itself, such as s = 0, spans no usable box.
        return false;
    }
    return horizon || vertical;
}

void TPerspectiveData::setSnapBox(const sFPos* pos1, const sFPos* pos2)
{
    bool horizon = false, vertical = false;
    auto angles = [&](size_t i, float& s, float& e) {
        const sFPos V = FVanishingPoints[i].vanishingPoint.pos;
        s = HalfWrap(PointAngle(V, *pos1));
        e = HalfWrap(PointAngle(V, *pos2));
    };
    if (FVanishingPoints.empty())
        return;
    float s, e;
    if (FRulerType == typeRulerPersOne) {
        FSnapBoxHoriozon = FSnapBoxVertical = false;
        // With both direction flags already cleared, snapBox finds no direction to use even if
        // isSnap is still set from an earlier call.
        if (FSnapState & pssWall2)
            return;
        angles(0, s, e);
        const bool ok = checkCanSnapBox(s, e, horizon, vertical);
        FVanishingPoints[0].isSnap = ok;
        if (!ok)
            return;
        if (FSnapState & pssFloor) {
            FSnapBoxHoriozon = horizon;
        } else {
            // Without a mode both flags can be set; snapBox then prefers the horizon.
            FSnapBoxHoriozon = (FSnapState & pssWall1) ? false : horizon;
            FSnapBoxVertical = vertical;
        }
        return;
    }
    if (FVanishingPoints.size() < 2)
        return;
    FVanishingPoints[0].isSnap = FVanishingPoints[1].isSnap = false;
    if (FSnapState & pssWall1) {
        angles(0, s, e);
        // Cut to the four decimals of the limits in checkCanSnapBox: with eye level 0, 1.57079
        // becomes 1.5707 and still counts as the first quadrant.
        s = float(std::trunc(double(s) * 10000.0) / 10000.0);
        e = float(std::trunc(double(e) * 10000.0) / 10000.0);
        if (checkCanSnapBox(s, e, horizon, vertical))
            FVanishingPoints[0].isSnap = vertical;
        return;
    }
    if (FSnapState & pssWall2) {
        angles(1, s, e);
        if (checkCanSnapBox(s, e, horizon, vertical))
            FVanishingPoints[1].isSnap = vertical;
        return;
    }
    angles(0, s, e);
    if (!checkCanSnapBox(s, e, horizon, vertical))
        return;
    bool flag = horizon;
    if (FRulerType == typeRulerPersThree) {
        constexpr float Q = 1.5707f;
        // Folds each angle into a quarter turn: 0.5 and 2.0 give 0.5 + 0.4293, below Q, so the box
        // snaps; 1.2 and 0.9 give 2.1 and do not.
        auto f = [](float x) { return std::fabs(x) > Q ? std::fabs(x) - Q : std::fabs(x); };
        flag = f(e) + f(s) < Q;
    }
    FVanishingPoints[0].isSnap = FVanishingPoints[1].isSnap = flag;
}

// Corners run in order around the box. p1 and p3 stay on the dragged points; only p2 and p4 move,
// each keeping its upright position if its lines do not meet. Relies on the flags left by
// setSnapBox.
void TPerspectiveData::snapBox(const sFPos* pos1, const sFPos* pos2, sFPos* p1, sFPos* p2, sFPos* p3, sFPos* p4) const
{
    const sFPos A = *pos1, B = *pos2;
    *p1 = A;
    *p2 = {B.x, A.y};
    *p3 = B;
    *p4 = {A.x, B.y};
    if (FVanishingPoints.empty())
        return;
    const float a = FEyeLevel.angle;
    const sFPos h = Dir(a), v = Dir(a + kHalfPi);
    sFPos r;
    if (FRulerType == typeRulerPersOne) {
        if (FSnapState & pssWall2) {
            if (MeetAlong(r, A, h, B, v))
                *p2 = r;
            if (MeetAlong(r, A, v, B, h))
                *p4 = r;
        }
        if (!FVanishingPoints[0].isSnap)
            return;
        const sFPos V = FVanishingPoints[0].vanishingPoint.pos;
        const sFPos* dir = FSnapBoxHoriozon ? &h : FSnapBoxVertical ? &v : nullptr;
        if (!dir)
            return;
        // Edges p1-p2 and p3-p4 run to V, the other two along dir. With V (0, 0), A (10, 10), B
        // (40, 20) and dir along x, p2 is (20, 20) and p4 is (20, 10).
        if (Meet(r, V, A, B, Add(B, Scale(*dir, 10.0f))))
            *p2 = r;
        if (Meet(r, V, B, A, Add(A, Scale(*dir, 10.0f))))
            *p4 = r;
        return;
    }
    if (FVanishingPoints.size() < 2)
        return;
    const bool s0 = FVanishingPoints[0].isSnap, s1 = FVanishingPoints[1].isSnap;
    const sFPos V0 = FVanishingPoints[0].vanishingPoint.pos, V1 = FVanishingPoints[1].vanishingPoint.pos;
    bool check = FRulerType == typeRulerPersThree;
    if (s0 && s1) {
        // Opposite edges share a vanishing point: p1-p2 and p3-p4 run to V0, p2-p3 and p4-p1 to
        // V1.
        if (Meet(r, V0, A, V1, B))
            *p2 = r;
        if (Meet(r, V0, B, V1, A))
            *p4 = r;
        check = true;
    } else if (s0 || s1) {
        const sFPos V = s0 ? V0 : V1;
        if (FRulerType == typeRulerPersTwo) {
            if (Meet(r, V, A, B, Add(B, Scale(v, 10.0f))))
                *p2 = r;
            if (Meet(r, V, B, A, Add(A, Scale(v, 10.0f))))
                *p4 = r;
        } else if (FVanishingPoints.size() >= 3) {
            // With three points the wall's upright edges converge on the third instead of running
            // parallel to v.
            const sFPos V2 = FVanishingPoints[2].vanishingPoint.pos;
            if (Meet(r, A, V, B, V2))
                *p2 = r;
            if (Meet(r, B, V, A, V2))
                *p4 = r;
        }
    } else if (FRulerType == typeRulerPersTwo) {
        return;
    }
    if (!check)
        return;
    // A quadrilateral whose interior angles do not add up to a full turn crosses itself.
    const double sum = double(AngleBetween(*p1, *p2, *p3)) + AngleBetween(*p2, *p3, *p4) + AngleBetween(*p3, *p4, *p1) +
                       AngleBetween(*p4, *p1, *p2);
    // Accepts sums from 6.28318 up to 6.28319, which leaves room for rounding; otherwise the
    // upright box is restored.
    if (int64_t(std::trunc(sum * 100000.0)) != 628318) {
        *p2 = {B.x, A.y};
        *p4 = {A.x, B.y};
    }
}
