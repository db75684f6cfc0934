/*
 * Edits the transform frame: pointer drags, typed values, nudges, turns and flips change its
 * corners, and the rectangles to repaint are worked out from them. A pointer drag runs dragStart,
 * then transform as the pointer moves, then dragEnd; typed values and fixed turns pass through the
 * same updateViewPoints and dragEnd. Drags, scale and shear work on T, from which updateViewPoints
 * derives V by turning it about the datum by the frame angle. dragEnd folds a finished turn into
 * that angle and re-centres T and the datum so that V stays where it is. A change of the frame has
 * to be followed by invalidateCaches, since cached positions belong to one frame.
 */
#include "aids/select_transform.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kSnap = 1.0f / 256.0f;
// Pivot drops within this many paper pixels attach to a marker, whatever the zoom.
constexpr float kAnchorSnap = 8.0f;

bool Finite(const sFPos& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool InRange(const sFPos& p)
{
    return Finite(p) && std::fabs(p.x) <= kMaxTransformCoord && std::fabs(p.y) <= kMaxTransformCoord;
}

// Every point of the set is usable as a frame point.
bool SoundSet(const TStdTransformPoints& s)
{
    // All ten points are tested, so a pivot or centre out of range rejects the set just as a
    // corner does.
    return std::all_of(s.begin(), s.end(), InRange);
}

// Into (-pi, pi]. One step is enough for anything a drag adds; typed angles may need more.
float Wrap(float a)
{
    constexpr float kTwoPi = 2.0f * TSelectTransform::kPi;
    // Infinity minus two pi is still infinity, so the loops below would not end on it.
    if (!std::isfinite(a)) return 0.0f;
    while (a < -TSelectTransform::kPi) a += kTwoPi;
    while (a > TSelectTransform::kPi) a -= kTwoPi;
    return a;
}

bool IsNearPoint(const sFPos& m, const sFPos& p, float d)
{
    // A half-open square, not a circle: the left and top borders count, the right and bottom ones
    // do not, and a distance of 0 matches nothing.
    return m.x - d <= p.x && p.x < m.x + d && m.y - d <= p.y && p.y < m.y + d;
}

// Pulls a coordinate within 1/256 of a whole number onto it, so that rounding noise from sin and
// cos does not widen an outward-rounded rectangle: 100.00001 would otherwise end at 101. The
// fraction keeps the sign of v, hence the two branches: 12.998 has f = 0.998 and goes up to 13,
// -3.002 has f = -0.002 and goes to -3.
float Snap(float v)
{
    const float f = v - std::trunc(v);
    if (f >= 0.0f) {
        if (std::fabs(f) <= kSnap) return std::floor(v);
        if (std::fabs(1.0f - f) <= kSnap) return std::ceil(v);
    } else {
        if (std::fabs(f) <= kSnap) return std::ceil(v);
        if (std::fabs(f + 1.0f) <= kSnap) return std::floor(v);
    }
    return v;
}

int32_t FloorI(float v) { return int32_t(std::floor(v)); }
int32_t CeilI(float v) { return int32_t(std::ceil(v)); }

}  // namespace

TSelectTransform::TSelectTransform(int32_t activeLayerIndex) : FActiveLayerIndex(activeLayerIndex) {}

TSelectTransform::~TSelectTransform() = default;

// ---------------------------------------------------------------- shared arithmetic

int32_t TSelectTransform::roundHalfAway(float v)
{
    // Frame values are limited far below this; the clamp only keeps a stray value defined.
    constexpr float kLimit = 1.0e9f;
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -kLimit, kLimit);
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Zero takes the second branch, where
    // -0.5 truncates to 0.
    return v > 0.0f ? int32_t(std::trunc(v + 0.5f)) : int32_t(std::trunc(v - 0.5f));
}

// Crosses the endless lines PQ and RS, not the segments, so the result may lie outside both. s1 is
// the signed area of P against RS, s2 that area minus the one of Q, and their ratio is the way
// from P to Q. For P (0,0), Q (4,0), R (1,-1), S (1,1): s1 = 1, s2 = 4, t = 0.25, crossing (1,0).
// Parallel lines or a line of no length give s2 = 0; out is then left untouched.
bool TSelectTransform::lineIntersection(const sFPos& P, const sFPos& Q, const sFPos& R, const sFPos& S, sFPos& out)
{
    const double ex = double(S.x) - R.x, ey = double(S.y) - R.y;
    const double s1 = ((double(P.y) - R.y) * ex - (double(P.x) - R.x) * ey) / 2.0;
    const double s2 = s1 + (ex * (double(R.y) - Q.y) - ey * (double(R.x) - Q.x)) / 2.0;
    if (s2 == 0.0 || !std::isfinite(s2)) return false;
    const double t = s1 / s2;
    const sFPos r{float(P.x + (double(Q.x) - P.x) * t), float(P.y + (double(Q.y) - P.y) * t)};
    // A crossing too far for a float is no crossing.
    if (!Finite(r)) return false;
    out = r;
    return true;
}

// Reads corners 0-3 and writes markers 4-7 only. It has to run before calcFrameCentre, which reads
// those midpoints.
void TSelectTransform::calcEdgeMidpoints(TStdTransformPoints& s)
{
    auto mid = [](const sFPos& a, const sFPos& b) { return sFPos{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}; };
    s[kMarkerTop] = mid(s[0], s[1]);
    s[kMarkerRight] = mid(s[1], s[2]);
    s[kMarkerBottom] = mid(s[2], s[3]);
    s[kMarkerLeft] = mid(s[0], s[3]);
}

// The lines joining opposite edge midpoints halve each other, so the crossing is the mean of the
// four corners, whatever the shape. A frame collapsed onto a line has no crossing; the fallback
// then takes the same mean from the midpoints directly.
sFPos TSelectTransform::calcFrameCentre(const TStdTransformPoints& s)
{
    sFPos c;
    if (lineIntersection(s[kMarkerLeft], s[kMarkerRight], s[kMarkerBottom], s[kMarkerTop], c)) return c;
    return {(s[kMarkerLeft].x + s[kMarkerRight].x) / 2.0f, (s[kMarkerBottom].y + s[kMarkerTop].y) / 2.0f};
}

// Scales about c first and turns afterwards, so sx and sy act along the axes before the turn. With
// y down a positive angle turns clockwise on screen: (10, 0) about (0, 0) by a quarter turn lands
// on (0, 10).
sFPos TSelectTransform::rotateScalePoint(const sFPos& p, const sFPos& c, float sx, float sy, float a)
{
    const float h = (p.x - c.x) * sx, l = (p.y - c.y) * sy;
    const float sn = std::sin(a), cs = std::cos(a);
    return {c.x + cs * h - sn * l, c.y + sn * h + cs * l};
}

// Writes into V whatever set is passed, and leaves the pivot alone. Only the corners are turned;
// midpoints and centre are worked out again from them.
void TSelectTransform::rotateFrame(const TStdTransformPoints& set, const sFPos& c, float a)
{
    const TStdTransformPoints src = set;  // set may be the view itself
    for (int i = 0; i < 4; ++i) FViewPoints[size_t(i)] = rotateScalePoint(src[size_t(i)], c, 1.0f, 1.0f, a);
    calcEdgeMidpoints(FViewPoints);
    FViewPoints[kMarkerCentre] = calcFrameCentre(FViewPoints);
}

// Works from the corners alone, rounding to the nearest pixel rather than outward, so x1 - x0 is
// the frame's rounded width.
sRect TSelectTransform::calcPointsBounds(const TStdTransformPoints& s)
{
    float x0 = s[0].x, y0 = s[0].y, x1 = s[0].x, y1 = s[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, s[size_t(i)].x);
        y0 = std::min(y0, s[size_t(i)].y);
        x1 = std::max(x1, s[size_t(i)].x);
        y1 = std::max(y1, s[size_t(i)].y);
    }
    return {roundHalfAway(x0), roundHalfAway(y0), roundHalfAway(x1), roundHalfAway(y1)};
}

sRect TSelectTransform::calcOuterBounds() const
{
    sRect r;
    calcTransformRect(r);
    return r;
}

void TSelectTransform::calcVanishingPoints()
{
    const TStdTransformPoints& T = FTransPoints;
    // Taken from T, the frame before its rotation: first where the top and bottom edges meet, then
    // the right and left ones. For a rectangle both flags become false and the points keep older
    // values, so a flag must be read before its point.
    FHasVanishingPoint1 = lineIntersection(T[0], T[1], T[3], T[2], FVanishingPoint1);
    FHasVanishingPoint2 = lineIntersection(T[1], T[2], T[0], T[3], FVanishingPoint2);
}

bool TSelectTransform::getAngle(float& angle, const sFPos& pos) const
{
    const float dx = pos.x - FViewPoints[kMarkerPivot].x, dy = pos.y - FViewPoints[kMarkerPivot].y;
    // A pointer on the pivot has no direction.
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0.0f && dy == 0.0f)) return false;
    angle = std::atan2(dy, dx);
    return true;
}

bool TSelectTransform::getCurAngle(TTransformMarker m1, TTransformMarker m2, float& angle) const
{
    if (m1 < 0 || m1 > kMarkerCentre || m2 < 0 || m2 > kMarkerCentre) return false;
    const sFPos& a = FViewPoints[size_t(m1)];
    const sFPos& b = FViewPoints[size_t(m2)];
    const float dy = a.y - b.y, dx = a.x - b.x;
    if (!std::isfinite(dx) || !std::isfinite(dy) || (dx == 0.0f && dy == 0.0f)) return false;
    // The minus makes angles grow counter-clockwise on screen although y points down: m1 one pixel
    // right of m2 and one above gives dy = -1, dx = 1 and so +pi/4.
    angle = -std::atan2(dy, dx);
    return true;
}

bool TSelectTransform::getMarkerPoints(int32_t markerType, sFPos& out) const
{
    if (markerType < 0 || markerType > kMarkerCentre) return false;
    out = FViewPoints[size_t(markerType)];
    return true;
}

TTransformMarker TSelectTransform::getSymmetricMarker(TTransformMarker m)
{
    switch (m) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 0;
    case 3: return 1;
    case 4: return 6;
    case 5: return 7;
    case 6: return 4;
    case 7: return 5;
    default: return kMarkerNone;
    }
}

// The captured source pixels stay, since they depend on the layers and not on the frame; only what
// was computed through the frame is dropped. A k of -1 marks a grid cache as holding no level.
void TSelectTransform::invalidateCaches()
{
    // The grid caches keep their memory for the positions to come.
    for (auto& c : FGridCache)
        if (c) c->k = -1;
    FQuadCache.reset();
    // What the integration made was made for the frame before.
    for (auto& c : FCaptures) c->made.clear();
    FMadePixels = 0;
}

// ---------------------------------------------------------------- setup

void TSelectTransform::setSrcMask(const sRect& maskRect)
{
    // An empty rectangle is ignored and the selection flag keeps its state; without an earlier
    // valid call setFirstParam then refuses transTargetBoth.
    if (maskRect.x1 <= maskRect.x0 || maskRect.y1 <= maskRect.y0) return;
    FModify = false;
    FMaskRect = maskRect;
    FIsTransformSelect = true;
}

// Checks everything before the first write, so a refused rectangle leaves an existing frame whole.
// With transTargetBoth, setSrcMask must have been called before.
bool TSelectTransform::setFirstParam(const sRect& rect, eTransformTarget target, const sSize& paperSize)
{
    sRect r = rect;
    if (target == transTargetBoth) {
        if (!FIsTransformSelect) return false;
        r = FMaskRect;
    }
    if (r.x1 <= r.x0 || r.y1 <= r.y0) return false;
    const float lim = kMaxTransformCoord;
    // Converted to float before abs, because the absolute value of the lowest int32_t does not fit
    // in an int32_t.
    if (std::abs(float(r.x0)) > lim || std::abs(float(r.y0)) > lim || std::abs(float(r.x1)) > lim ||
        std::abs(float(r.y1)) > lim)
        return false;
    FTransformTarget = target;
    const float x0 = float(r.x0), y0 = float(r.y0), x1 = float(r.x1), y1 = float(r.y1);
    TStdTransformPoints& F = FFirstPoints;
    F[0] = {x0, y0};
    F[1] = {x1, y0};
    F[2] = {x1, y1};
    F[3] = {x0, y1};
    F[4] = {(x0 + x1) / 2.0f, y0};
    F[5] = {x1, (y0 + y1) / 2.0f};
    F[6] = {(x0 + x1) / 2.0f, y1};
    F[7] = {x0, (y0 + y1) / 2.0f};
    F[9] = {(x0 + x1) / 2.0f, (y0 + y1) / 2.0f};
    // The pivot starts on the centre, in line with FMarkerTypeOnAnchor and FIsMovedAnchor below,
    // and follows it until it is dragged off.
    F[8] = F[9];
    FViewPoints = F;
    FTransPoints = F;
    FDragStartTransPoints = F;
    // The starting size is what calcTransformParam measures the scale percentages against.
    FFirstWidth = int32_t(std::trunc(FViewPoints[1].x - FViewPoints[0].x));
    FFirstHeight = int32_t(std::trunc(FViewPoints[2].y - FViewPoints[1].y));
    FDatumPos = FLastDatumPos = FViewPoints[kMarkerCentre];
    FPaperSize = paperSize;
    FIsSimpleTrans = true;
    FMarkerTypeOnAnchor = kMarkerCentre;
    FIsMovedAnchor = false;
    calcVanishingPoints();
    invalidateCaches();
    FQuadCache.reset();
    return true;
}

void TSelectTransform::SetPerspective(uint16_t value)
{
    value = std::min<uint16_t>(value, 100);
    // An unchanged ratio keeps the caches and the pixels already made.
    if (value == FPerspectiveRatio) return;
    FPerspectiveRatio = value;
    invalidateCaches();
}

// ---------------------------------------------------------------- hit test

bool TSelectTransform::isInsideFrame(const sFPos& pos) const
{
    // Writes pos as V0 + u e + v f + u v g and solves for u and v, with e the top edge, f the left
    // edge and g the departure from a parallelogram. For a 100 x 50 frame at (10, 20) and pos (60,
    // 45), q is (50, 25) and u = v = 0.5, inside. Differences are rounded first, so the test is
    // exact to about a pixel.
    const TStdTransformPoints& V = FViewPoints;
    auto rd = [](float x, float y) { return sPos{roundHalfAway(x), roundHalfAway(y)}; };
    const sPos e = rd(V[1].x - V[0].x, V[1].y - V[0].y);
    const sPos f = rd(V[3].x - V[0].x, V[3].y - V[0].y);
    const sPos g = rd(V[2].x - V[1].x - V[3].x + V[0].x, V[2].y - V[1].y - V[3].y + V[0].y);
    const sPos d21 = rd(V[2].x - V[1].x, V[2].y - V[1].y);
    const sPos d23 = rd(V[2].x - V[3].x, V[2].y - V[3].y);
    const sPos q = rd(pos.x - V[0].x, pos.y - V[0].y);
    const SBilinearRoots r = solveBilinearInt(e, f, g, d21, d23, q);
    auto in = [](float u, float v) { return u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f; };
    // A frame that is no parallelogram can give two solutions, and either one inside is enough. A
    // missing solution holds -1 and fails the range test by itself.
    return in(r.ua, r.va) || in(r.ub, r.vb);
}

// The order decides between overlapping markers: the pivot wins over a marker it sits on, corners
// win over edge midpoints in a small frame, and the inside counts only when no marker is near.
void TSelectTransform::setMarkerTypeInPos(const sFPos& pos, float distance)
{
    if (!Finite(pos) || !std::isfinite(distance)) {
        FMarkerTypeNow = kMarkerOutside;
        return;
    }
    if (IsNearPoint(FViewPoints[kMarkerPivot], pos, distance)) {
        FMarkerTypeNow = kMarkerPivot;
        return;
    }
    for (int i = 0; i < 8; ++i) {
        if (IsNearPoint(FViewPoints[size_t(i)], pos, distance)) {
            FMarkerTypeNow = i;
            return;
        }
    }
    FMarkerTypeNow = isInsideFrame(pos) ? kMarkerInside : kMarkerOutside;
}

// ---------------------------------------------------------------- drags

void TSelectTransform::saveTransStartPoints()
{
    // A turned frame has to restart from T, because updateViewPoints applies the frame angle
    // again; starting from V would turn it twice.
    FDragStartTransPoints = FFrameAngle != 0.0f ? FTransPoints : FViewPoints;
}

void TSelectTransform::dragStart(const sFPos& pos)
{
    if (!Finite(pos)) return;
    FDragging = true;
    // On failure FLastAngle keeps its former value. Drags other than a rotation do not need it and
    // go on.
    if (!getAngle(FLastAngle, pos)) {
        // On the pivot itself a turn has no start; the drag still starts from here.
        if (FTransformType == TRANSFORM_ROTATE) return;
    }
    FDragStartPos = FLastDragPos = pos;
    FMoveDx = FMoveDy = 0.0f;
    FRotateAngle = 0.0f;
    saveTransStartPoints();
    calcVanishingPoints();
}

void TSelectTransform::addMoveDelta(float dx, float dy)
{
    // Scaling works along the frame's own axes, so the pointer's step is turned back by the frame
    // angle. With a frame turned by a quarter, a step of (0, 10) down the paper becomes (10, 0),
    // along the frame's width.
    if (FFrameAngle != 0.0f && (FTransformType == TRANSFORM_SCALE || FTransformType == TRANSFORM_ZOOM)) {
        const float a = -FFrameAngle;
        const float cs = std::cos(a), sn = std::sin(a);
        const float rx = dx * cs - dy * sn, ry = dx * sn + dy * cs;
        dx = rx;
        dy = ry;
    }
    FMoveDx += dx;
    FMoveDy += dy;
}

void TSelectTransform::transform(const sFPos& pos, STransformKeys keys)
{
    FModify = true;
    if (!Finite(pos) || (pos.x == FLastDragPos.x && pos.y == FLastDragPos.y)) return;
    // The sums hold the whole way since the drag start, not the last step, because dragMarker is
    // handed the full offset.
    addMoveDelta(pos.x - FLastDragPos.x, pos.y - FLastDragPos.y);
    const TStdTransformPoints before = FTransPoints;
    bool rotated = true;
    switch (FTransformType) {
    case TRANSFORM_MOVE:
        // A move gets empty keys, so the modifiers held have no effect on it.
        dragMarker(FMoveDx, FMoveDy, STransformKeys{});
        // The datum has to travel with T: turning a moved T about the old datum would swing a
        // rotated frame off the pointer's path.
        if (SoundSet(FTransPoints)) FDatumPos = FLastDatumPos = FTransPoints[kMarkerCentre];
        break;
    case TRANSFORM_SCALE:
    case TRANSFORM_ZOOM:
        dragMarker(FMoveDx, FMoveDy, keys);
        FLastDatumPos = FTransPoints[kMarkerCentre];
        FIsSimpleTrans = false;
        break;
    case TRANSFORM_ROTATE: {
        float a = 0.0f;
        // With the pointer exactly on the pivot the turn so far stays, and FLastAngle keeps the
        // last usable direction for the next step.
        if (!getAngle(a, pos)) {
            rotated = false;
            break;
        }
        // Adding wrapped steps carries the turn across the jump of atan2 at pi: from 3.1 to -3.1
        // the difference is -6.2, which wraps to about 0.083, the small step really made.
        FRotateAngle = Wrap(FRotateAngle + (a - FLastAngle));
        FLastAngle = a;
        FIsSimpleTrans = false;
        break;
    }
    case TRANSFORM_ANCHOR:
        moveAnchor(pos);
        break;
    default:
        break;
    }
    // A step that would throw the frame beyond every paper leaves it where it was.
    if (!SoundSet(FTransPoints)) {
        FTransPoints = before;
        FLastDatumPos = FTransPoints[kMarkerCentre];
    }
    // Has to run before calcTransformParam, which measures V.
    updateViewPoints();
    FLastDragPos = pos;
    invalidateCaches();
    if (rotated) calcTransformParam();
}

void TSelectTransform::updateViewPoints()
{
    TStdTransformPoints& V = FViewPoints;
    const TStdTransformPoints& T = FTransPoints;
    const bool anchor = FTransformType == TRANSFORM_ANCHOR;
    if (!anchor) {
        // T's pivot may be older than V's, so the pivot is kept aside while the other markers are
        // copied over.
        const sFPos pivot = V[kMarkerPivot];
        V = T;
        V[kMarkerPivot] = pivot;
        if (FFrameAngle != 0.0f || FRotateAngle != 0.0f) {
            // The order matters: the settled angle turns T into V about the datum, then the turn
            // still under way turns that V about the pivot.
            if (FFrameAngle != 0.0f) rotateFrame(T, FDatumPos, FFrameAngle);
            if (FRotateAngle != 0.0f && FTransformType == TRANSFORM_ROTATE) rotateFrame(V, V[kMarkerPivot], FRotateAngle);
        }
    }
    if (FIsMovedAnchor && FMarkerTypeOnAnchor != kMarkerNone && FTransformType != TRANSFORM_ZOOM) {
        // A pivot attached to a marker follows it, except during a rotation, where it is the fixed
        // point and must not move with the marker.
        V[kMarkerPivot] = FTransformType == TRANSFORM_ROTATE ? T[kMarkerPivot] : V[size_t(FMarkerTypeOnAnchor)];
    } else if (!FIsMovedAnchor && FMarkerTypeOnAnchor == kMarkerCentre && FTransformType != TRANSFORM_ROTATE &&
               FTransformType != TRANSFORM_ZOOM) {
        V[kMarkerPivot] = V[kMarkerCentre];
    }
    FTransPoints[kMarkerPivot] = V[kMarkerPivot];
    // Only V is snapped; T has its pivot from before the snap and keeps its full precision.
    for (sFPos& p : V) {
        p.x = Snap(p.x);
        p.y = Snap(p.y);
    }
}

void TSelectTransform::dragEnd()
{
    FDragging = false;
    TStdTransformPoints& V = FViewPoints;
    TStdTransformPoints& T = FTransPoints;
    FMoveDx = FMoveDy = 0.0f;
    // Taken from V, which already shows the live turn, so the box covers the frame as last drawn.
    FLastUdtBox = RectToBox(calcOuterBounds());
    FFrameAngle = Wrap(FFrameAngle + FRotateAngle);
    // The turn is in the frame angle now; left standing it would be added again by the next end
    // (a nudge ends a drag of its own).
    FRotateAngle = 0.0f;
    // Scaling, or turning about a pivot off the centre, leaves T's centre away from V's. Moving T
    // by the difference and making V's centre the datum gives the same V from the same angle, and
    // the next drag then starts from matching centres. A turn about the centre needs none of this,
    // and a move has already carried the datum along.
    if (FMarkerTypeOnAnchor != kMarkerCentre || FTransformType == TRANSFORM_SCALE ||
        FTransformType == TRANSFORM_ZOOM) {
        FDatumPos = V[kMarkerCentre];
        const float dx = V[kMarkerCentre].x - FLastDatumPos.x, dy = V[kMarkerCentre].y - FLastDatumPos.y;
        for (int i = 0; i < 4; ++i) {
            T[size_t(i)].x += dx;
            T[size_t(i)].y += dy;
        }
        calcEdgeMidpoints(T);
        T[kMarkerCentre] = calcFrameCentre(T);
    }
    calcVanishingPoints();
    FLastDatumPos = V[kMarkerCentre];
    invalidateCaches();
}

void TSelectTransform::calcTransformParam()
{
    switch (FTransformType) {
    case TRANSFORM_SCALE:
    case TRANSFORM_ZOOM: {
        TStdTransformPoints s = FViewPoints;
        if (FFrameAngle != 0.0f) {
            // V is turned back upright first, otherwise the bounds of a rotated frame would be
            // larger than the frame itself.
            for (int i = 0; i < 8; ++i)
                s[size_t(i)] = rotateScalePoint(s[size_t(i)], FViewPoints[kMarkerPivot], 1.0f, 1.0f, -FFrameAngle);
        }
        const sRect b = calcPointsBounds(s);
        const int32_t w = b.x1 - b.x0, h = b.y1 - b.y0;
        if (w == FFirstWidth && h == FFirstHeight) break;
        // Percent with one decimal: a width of 150 from 400 gives 0.375, times 1000 is 375, times
        // 0.1 is 37.5. The bounds have no sign, so a mirrored frame yields a positive scale too.
        if (FFirstWidth != 0) FScaleW = float(roundHalfAway(float(w) / float(FFirstWidth) * 1000.0f)) * 0.1f;
        if (FFirstHeight != 0) FScaleH = float(roundHalfAway(float(h) / float(FFirstHeight) * 1000.0f)) * 0.1f;
        break;
    }
    case TRANSFORM_ROTATE:
        // dragEnd has not yet folded the live turn into the frame angle here, so the sum is the
        // angle now shown.
        FLastOptAngle = FFrameAngle + FRotateAngle;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- pivot, nudge, numbers

void TSelectTransform::moveAnchor(const sFPos& pos)
{
    if (!InRange(pos)) return;
    TStdTransformPoints& V = FViewPoints;
    V[kMarkerPivot] = pos;
    // Treated as free until a marker is found nearby. The centre is tried first, so in a small
    // frame it wins over the corners; attaching to it also clears FIsMovedAnchor, and the pivot
    // follows the centre again.
    FMarkerTypeOnAnchor = kMarkerNone;
    FIsMovedAnchor = true;
    if (IsNearPoint(V[kMarkerCentre], pos, kAnchorSnap)) {
        V[kMarkerPivot] = V[kMarkerCentre];
        FMarkerTypeOnAnchor = kMarkerCentre;
        FIsMovedAnchor = false;
        return;
    }
    for (int i = 0; i < 8; ++i) {
        if (IsNearPoint(V[size_t(i)], pos, kAnchorSnap)) {
            V[kMarkerPivot] = V[size_t(i)];
            FMarkerTypeOnAnchor = i;
            return;
        }
    }
}

// Works on copies and stores them only when both sets are sound, so a refused nudge leaves the
// frame whole. A pivot set down freely stays where it is; an attached one goes along.
void TSelectTransform::setTransformOfs(const sPos& ofs)
{
    const float dx = float(ofs.x), dy = float(ofs.y);
    TStdTransformPoints V = FViewPoints, T = FTransPoints;
    for (int i = 0; i < 4; ++i) {
        V[size_t(i)].x += dx;
        V[size_t(i)].y += dy;
        // The frame before its rotation goes along, so that the next drag starts where the frame is.
        T[size_t(i)].x += dx;
        T[size_t(i)].y += dy;
    }
    if (!SoundSet(V) || !SoundSet(T)) return;
    calcEdgeMidpoints(V);
    V[kMarkerCentre] = calcFrameCentre(V);
    calcEdgeMidpoints(T);
    T[kMarkerCentre] = calcFrameCentre(T);
    if (FIsMovedAnchor && FMarkerTypeOnAnchor >= 0 && FMarkerTypeOnAnchor < 8)
        V[kMarkerPivot] = V[size_t(FMarkerTypeOnAnchor)];
    else if (!FIsMovedAnchor)
        V[kMarkerPivot] = V[kMarkerCentre];
    T[kMarkerPivot] = V[kMarkerPivot];
    FViewPoints = V;
    FTransPoints = T;
    // T and the datum have to shift by the same amount, or the next turn of T by the frame angle
    // would no longer give V.
    FDatumPos.x += dx;
    FDatumPos.y += dy;
    FLastDatumPos.x += dx;
    FLastDatumPos.y += dy;
    FModify = true;
    invalidateCaches();
}

void TSelectTransform::scaleFrame(const TStdTransformPoints& from, TStdTransformPoints& to, const sFPos& c, float sx,
                                  float sy)
{
    // The copy lets from and to be the same set. The pivot of to is not touched.
    const TStdTransformPoints src = from;
    for (int i = 0; i < 4; ++i) to[size_t(i)] = rotateScalePoint(src[size_t(i)], c, sx, sy, 0.0f);
    calcEdgeMidpoints(to);
    to[kMarkerCentre] = calcFrameCentre(to);
}

TStdTransformPoints TSelectTransform::skewFrame(const TStdTransformPoints& from, float h, float v) const
{
    // Shear of the frame in its own orientation (T) about its centre: the sides lean by h, the
    // top and bottom by v. The change is relative to the shear already in force.
    TStdTransformPoints T = from;
    const float w = std::fabs(float(roundHalfAway(T[kMarkerRight].x - T[kMarkerLeft].x)));
    const float ht = std::fabs(float(roundHalfAway(T[kMarkerBottom].y - T[kMarkerTop].y)));
    // Half the lean goes to the top and half to the bottom, so the centre stays. With a height of
    // 100 and tan(h) going from 0 to 0.5, sx is 25: the top moves right by 25, the bottom left by
    // 25. Typing 0 afterwards gives sx = -25 and undoes it.
    const float sx = ht * (std::tan(h) - std::tan(FDistortionH)) / 2.0f;
    const float sy = w * (std::tan(v) - std::tan(FDistortionV)) / 2.0f;
    T[0].x += sx, T[0].y += sy;
    T[1].x += sx, T[1].y -= sy;
    T[2].x -= sx, T[2].y -= sy;
    T[3].x -= sx, T[3].y += sy;
    calcEdgeMidpoints(T);
    T[kMarkerCentre] = calcFrameCentre(T);
    return T;
}

bool TSelectTransform::changeTransformParam(eTransformType activeType, float dx, float dy, float angle)
{
    // Values that cannot be applied are refused before anything changes.
    switch (activeType) {
    case TRANSFORM_SCALE:
        // The current percentages are divisors below, and a frame scaled to 0 could not be scaled
        // back from.
        if (!std::isfinite(dx) || !std::isfinite(dy) || dx == 0.0f || dy == 0.0f || FScaleW == 0.0f ||
            FScaleH == 0.0f)
            return false;
        break;
    case TRANSFORM_ROTATE:
        // The limit also keeps the loops in Wrap to a few hundred steps.
        if (!std::isfinite(angle) || std::fabs(angle) > 1000.0f) return false;
        break;
    case TRANSFORM_ANCHOR:
        if (!InRange({dx, dy})) return false;
        break;
    case TRANSFORM_DISTORTION:
        if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx) > kMaxTransformShear ||
            std::fabs(dy) > kMaxTransformShear)
            return false;
        break;
    default:
        break;
    }
    // Scale and shear are worked out first: a frame thrown beyond every paper is refused whole.
    TStdTransformPoints next = FTransPoints;
    if (activeType == TRANSFORM_SCALE) {
        // The pivot is kept in paper position, as shown, while the scale acts on the frame before
        // its rotation. A moved pivot of a turned frame is therefore turned back about the centre
        // first; one on the centre would not change.
        sFPos c = FTransPoints[kMarkerPivot];
        if (FFrameAngle != 0.0f && FIsMovedAnchor)
            c = rotateScalePoint(c, FTransPoints[kMarkerCentre], 1.0f, 1.0f, -FFrameAngle);
        // Typed percentages are absolute, so the factor is relative to the scale in force: 75
        // typed at 50 scales by 1.5.
        scaleFrame(FTransPoints, next, c, dx / FScaleW, dy / FScaleH);
    } else if (activeType == TRANSFORM_DISTORTION) {
        next = skewFrame(FTransPoints, dx, dy);
    }
    if (!SoundSet(next)) return false;
    FModify = true;
    FMoveDx = FMoveDy = 0.0f;
    FRotateAngle = 0.0f;
    saveTransStartPoints();
    calcVanishingPoints();
    invalidateCaches();
    switch (activeType) {
    case TRANSFORM_SCALE:
        FIsSimpleTrans = false;
        FTransPoints = next;
        FLastDatumPos = FTransPoints[kMarkerCentre];
        FScaleW = dx;
        FScaleH = dy;
        FTransformType = TRANSFORM_SCALE;
        break;
    case TRANSFORM_ROTATE:
        // The typed angle is absolute and only the rest is turned: 0.75 typed after 0.5 turns by
        // 0.25. dragEnd then adds that to the frame angle.
        FRotateAngle = Wrap(angle - FLastOptAngle);
        FLastOptAngle = angle;
        FIsSimpleTrans = false;
        FTransformType = TRANSFORM_ROTATE;
        break;
    case TRANSFORM_ANCHOR:
        moveAnchor({dx, dy});
        FTransformType = TRANSFORM_ANCHOR;
        break;
    case TRANSFORM_DISTORTION:
        FTransPoints = next;
        FDistortionH = dx;
        FDistortionV = dy;
        FIsSimpleTrans = false;
        FTransformType = TRANSFORM_DISTORTION;
        break;
    default:
        break;
    }
    // The type must be set by now: updateViewPoints applies FRotateAngle for TRANSFORM_ROTATE
    // only.
    updateViewPoints();
    dragEnd();
    return true;
}

// A complete drag in one call: the snapshot comes first, the turn is shown about the pivot, and
// dragEnd settles it into the frame angle and drops the caches.
void TSelectTransform::rotateBy(float turn)
{
    FModify = true;
    FMoveDx = FMoveDy = 0.0f;
    saveTransStartPoints();
    calcVanishingPoints();
    FRotateAngle = turn;
    FLastOptAngle = Wrap(FLastOptAngle + turn);
    FIsSimpleTrans = false;
    FTransformType = TRANSFORM_ROTATE;
    updateViewPoints();
    dragEnd();
}

// ---------------------------------------------------------------- flips and replay corners

void TSelectTransform::flipFrame(bool horizontal)
{
    TStdTransformPoints& V = FViewPoints;
    TStdTransformPoints& T = FTransPoints;
    const sFPos c = V[kMarkerCentre];
    for (int i = 0; i < 4; ++i) {
        // Corners keep their numbers and change places, so marker 0 of an upright frame ends top
        // right and the picture comes out mirrored. With the centre at 60, x = 10 goes to 110. The
        // mean of the corners does not change, so the centre stays valid.
        if (horizontal) V[size_t(i)].x = 2.0f * c.x - V[size_t(i)].x;
        else V[size_t(i)].y = 2.0f * c.y - V[size_t(i)].y;
    }
    calcEdgeMidpoints(V);
    // T is rebuilt from V by the opposite turn about the datum, so that the next updateViewPoints
    // gives this mirrored V again.
    for (int i = 0; i < 4; ++i) T[size_t(i)] = rotateScalePoint(V[size_t(i)], FDatumPos, 1.0f, 1.0f, -FFrameAngle);
    calcEdgeMidpoints(T);
    invalidateCaches();
    FModify = true;
}

void TSelectTransform::flipHorizontal() { flipFrame(true); }

void TSelectTransform::flipVertical() { flipFrame(false); }

// Only V takes the corners; T, the datum and the frame angle stay as they are, so a later step
// that builds V from T replaces them.
void TSelectTransform::setTransformPoints(const sFPos& topLeft, const sFPos& topRight, const sFPos& bottomRight,
                                          const sFPos& bottomLeft)
{
    TStdTransformPoints& V = FViewPoints;
    V[0] = topLeft;
    V[1] = topRight;
    V[2] = bottomRight;
    V[3] = bottomLeft;
    calcEdgeMidpoints(V);
    V[kMarkerCentre] = calcFrameCentre(V);
    if (FIsMovedAnchor) V[kMarkerPivot] = V[kMarkerCentre];
    invalidateCaches();
    FQuadCache.reset();
}

void TSelectTransform::setTransformPoints(const sFPos* points, int32_t n)
{
    // Points are taken as given, in marker order, and nothing is derived from them: with n = 4 the
    // midpoints, pivot and centre keep their old values. points must hold at least the clamped
    // count.
    n = std::clamp(n, 0, 10);
    for (int32_t i = 0; i < n; ++i) FViewPoints[size_t(i)] = FTransPoints[size_t(i)] = points[i];
    invalidateCaches();
    FQuadCache.reset();
}

// ---------------------------------------------------------------- update rectangles

void TSelectTransform::getAllUpdateRect(sRect& r) const
{
    const TStdTransformPoints& V = FViewPoints;
    const TStdTransformPoints& F = FFirstPoints;
    // The first frame is upright, so its corners 0 and 2 already are its smallest and largest
    // coordinates. It stays in the union because the source was drawn there before the transform.
    float x0 = F[0].x, y0 = F[0].y, x1 = F[2].x, y1 = F[2].y;
    for (int i = 0; i < 4; ++i) {
        x0 = std::min(x0, V[size_t(i)].x);
        y0 = std::min(y0, V[size_t(i)].y);
        x1 = std::max(x1, V[size_t(i)].x);
        y1 = std::max(y1, V[size_t(i)].y);
    }
    // Outward: a pixel only partly covered by the frame is composed again too.
    r = {FloorI(x0), FloorI(y0), CeilI(x1), CeilI(y1)};
}

// Rounds outward where calcPointsBounds rounds to the nearest: a right edge at 20.2 gives 21 here
// and 20 there.
void TSelectTransform::calcTransformRect(sRect& r) const
{
    const TStdTransformPoints& V = FViewPoints;
    float x0 = V[0].x, y0 = V[0].y, x1 = V[0].x, y1 = V[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, V[size_t(i)].x);
        y0 = std::min(y0, V[size_t(i)].y);
        x1 = std::max(x1, V[size_t(i)].x);
        y1 = std::max(y1, V[size_t(i)].y);
    }
    r = {FloorI(x0), FloorI(y0), CeilI(x1), CeilI(y1)};
}

void TSelectTransform::calcFirstRect(sRect& r) const
{
    const TStdTransformPoints& F = FFirstPoints;
    r = {FloorI(F[0].x), FloorI(F[0].y), CeilI(F[2].x), CeilI(F[2].y)};
}

// The smallest box around both: {10, 10, 20, 20} and {25, 5, 10, 10} give {10, 5, 25, 25}. An
// empty box is not skipped, so {0, 0, 0, 0} stretches the result to the paper origin.
sBox TSelectTransform::getUpdateBox(const sBox& nowBox, const sBox& lastBox)
{
    const int32_t x0 = std::min(nowBox.x, lastBox.x), y0 = std::min(nowBox.y, lastBox.y);
    const int32_t x1 = std::max(nowBox.x + nowBox.w, lastBox.x + lastBox.w);
    const int32_t y1 = std::max(nowBox.y + nowBox.h, lastBox.y + lastBox.h);
    return {x0, y0, x1 - x0, y1 - y0};
}
