// One step of a corner or edge drag: how the dragged marker and the markers linked to it move for
// each combination of Shift, Ctrl and Alt. Corner drags keep a perspective frame in perspective
// (its edges keep running to the vanishing points of the drag start), Shift keeps proportions,
// Ctrl distorts or shears, Alt scales about the pivot.
#include <cmath>

#include "aids/select_transform.h"

namespace {

// For a corner: first the corner sharing its left or right edge, then the one sharing its top or
// bottom edge. For an edge: its two corners.
constexpr int32_t kLinked[8][2] = {{3, 1}, {2, 0}, {1, 3}, {0, 2}, {0, 1}, {1, 2}, {3, 2}, {0, 3}};
// For a corner: first the one sharing its top or bottom edge. For an edge: its two corners.
constexpr int32_t kNeighbours[8][2] = {{1, 3}, {0, 2}, {3, 1}, {2, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 0}};

bool IsCorner(int32_t m) { return m >= 0 && m < 4; }
bool IsEdge(int32_t m) { return m >= 4 && m < 8; }

sFPos Add(const sFPos& p, float dx, float dy) { return {p.x + dx, p.y + dy}; }

}  // namespace

sFPos TSelectTransform::dragPivot() const
{
    const TStdTransformPoints& D = FDragStartTransPoints;
    if (FFrameAngle != 0.0f && FIsMovedAnchor)
        return rotateScalePoint(D[kMarkerPivot], D[kMarkerCentre], 1.0f, 1.0f, -FFrameAngle);
    return D[kMarkerPivot];
}

bool TSelectTransform::moveCorner(int32_t k, int32_t o, bool ctrl, float dx, float dy)
{
    TStdTransformPoints& T = FTransPoints;
    const int32_t a = kLinked[k][0], b = kLinked[k][1];
    T[size_t(k)] = Add(T[size_t(k)], dx, dy);
    if (ctrl) return true;
    sFPos na, nb;
    if (FHasVanishingPoint1 && FHasVanishingPoint2) {
        if (!lineIntersection(T[size_t(o)], FVanishingPoint1, FVanishingPoint2, T[size_t(k)], na)) return false;
        T[size_t(a)] = na;
        if (!lineIntersection(T[size_t(k)], FVanishingPoint1, FVanishingPoint2, T[size_t(o)], nb)) return false;
        T[size_t(b)] = nb;
        return true;
    }
    if (!lineIntersection(T[size_t(k)], Add(T[size_t(a)], dx, dy), T[size_t(o)], T[size_t(a)], na)) return false;
    T[size_t(a)] = na;
    if (!lineIntersection(T[size_t(b)], T[size_t(o)], Add(T[size_t(b)], dx, dy), T[size_t(k)], nb)) return false;
    T[size_t(b)] = nb;
    return true;
}

bool TSelectTransform::moveEdge(int32_t k, int32_t o, bool ctrl, float dx, float dy)
{
    (void)o;
    TStdTransformPoints& T = FTransPoints;
    const TStdTransformPoints& D = FDragStartTransPoints;
    const int32_t a = kLinked[k][0], b = kLinked[k][1];
    T[size_t(k)] = Add(T[size_t(k)], dx, dy);
    if (ctrl) {
        T[size_t(a)] = Add(T[size_t(a)], dx, dy);
        T[size_t(b)] = Add(T[size_t(b)], dx, dy);
        return true;
    }
    sFPos na, nb;
    if (FHasVanishingPoint1 && FHasVanishingPoint2) {
        const bool horizontal = k == kMarkerTop || k == kMarkerBottom;
        const bool okA = horizontal ? lineIntersection(T[size_t(k)], FVanishingPoint1, FVanishingPoint2, D[size_t(a)], na)
                                    : lineIntersection(D[size_t(a)], FVanishingPoint1, FVanishingPoint2, T[size_t(k)], na);
        if (!okA) return false;
        T[size_t(a)] = na;
        const bool okB = horizontal ? lineIntersection(T[size_t(k)], FVanishingPoint1, FVanishingPoint2, D[size_t(b)], nb)
                                    : lineIntersection(D[size_t(b)], FVanishingPoint1, FVanishingPoint2, T[size_t(k)], nb);
        if (!okB) return false;
        T[size_t(b)] = nb;
        return true;
    }
    T[size_t(a)] = Add(T[size_t(a)], dx, dy);
    T[size_t(b)] = Add(T[size_t(b)], dx, dy);
    // The moved edge is cut back to the two side edges of the drag start.
    if (!lineIntersection(T[size_t(a)], T[size_t(b)], D[size_t(getSymmetricMarker(b))], D[size_t(a)], na))
        return false;
    T[size_t(a)] = na;
    if (!lineIntersection(T[size_t(b)], T[size_t(a)], D[size_t(getSymmetricMarker(a))], D[size_t(b)], nb))
        return false;
    T[size_t(b)] = nb;
    return true;
}

bool TSelectTransform::keepProportion(float& dx, float& dy, bool alt) const
{
    const int32_t m = FMarkerTypeNow;
    if (!IsCorner(m)) return false;
    const TStdTransformPoints& D = FDragStartTransPoints;
    const sFPos S = D[size_t(m)];
    const sFPos O = D[size_t(getSymmetricMarker(m))];
    const sFPos R = alt ? dragPivot() : O;
    const sFPos W = Add(S, dx, dy);
    // W mirrored across a line through the origin parallel to the corner diagonal: W-W' is
    // perpendicular to the diagonal.
    const float a = 2.0f * std::atan2(S.y - O.y, S.x - O.x);
    const float cs = std::cos(a), sn = std::sin(a);
    const sFPos W2{cs * W.x + sn * W.y, sn * W.x - cs * W.y};
    sFPos N;
    if (!lineIntersection(S, R, W, W2, N)) return false;
    dx = N.x - S.x;
    dy = N.y - S.y;
    return true;
}

int32_t TSelectTransform::altDragScale(float dx, float dy, bool shift, bool ctrl, float& ox, float& oy)
{
    const int32_t m = FMarkerTypeNow;
    const TStdTransformPoints& D = FDragStartTransPoints;
    const sFPos P = dragPivot();
    if (IsCorner(m)) {
        if (ctrl) return -1;
        const sFPos S = D[size_t(m)];
        const float dox = float(roundHalfAway((S.x - P.x) * 10.0f)) * 0.1f;
        const float doy = float(roundHalfAway((S.y - P.y) * 10.0f)) * 0.1f;
        FScaleW = FScaleH = 100.0f;
        const float sx = dox != 0.0f ? (S.x + dx - P.x) / dox * 100.0f : 100.0f;
        const float sy = doy != 0.0f ? (S.y + dy - P.y) / doy * 100.0f : 100.0f;
        scaleFrame(D, FTransPoints, P, sx / 100.0f, sy / 100.0f);
        FTransformType = TRANSFORM_ZOOM;
        return 1;
    }
    if (!IsEdge(m)) return -1;
    const sFPos& Sm = D[size_t(m)];
    const sFPos& So = D[size_t(getSymmetricMarker(m))];
    const float dm = std::hypot(Sm.x - P.x, Sm.y - P.y);
    const float f = dm != 0.0f ? std::hypot(So.x - P.x, So.y - P.y) / dm : 0.0f;
    if (dm == 0.0f || !std::isfinite(f)) {
        // The pivot holds the dragged edge itself: nothing to scale the other edge by, so it stays.
        ox = oy = 0.0f;
        return 0;
    }
    if (m == kMarkerTop || m == kMarkerBottom) {
        ox = ctrl ? -dx * f : 0.0f;
        oy = shift ? 0.0f : -dy * f;
    } else {
        ox = shift ? 0.0f : -dx * f;
        oy = ctrl && !shift ? -dy * f : 0.0f;
    }
    return 0;
}

bool TSelectTransform::slideAlongEdge(float& dx, float& dy) const
{
    const int32_t m = FMarkerTypeNow;
    const TStdTransformPoints& D = FDragStartTransPoints;
    if (!IsCorner(m) && !IsEdge(m)) return true;
    const sFPos S = D[size_t(m)];
    const sFPos W = Add(S, dx, dy);
    if (IsCorner(m)) {
        const int32_t e = kNeighbours[m][0], c = kNeighbours[m][1];
        sFPos A, B;
        if (!lineIntersection(S, D[size_t(e)], W, Add(W, 0.0f, -1.0f), A)) return false;
        if (!lineIntersection(S, D[size_t(c)], W, Add(W, -1.0f, 0.0f), B)) return false;
        const sFPos N = std::fabs(A.x - S.x) >= std::fabs(B.y - S.y) ? A : B;
        dx = N.x - S.x;
        dy = N.y - S.y;
        return true;
    }
    const int32_t a = kNeighbours[m][0], b = kNeighbours[m][1];
    const bool horizontal = m == kMarkerTop || m == kMarkerBottom;
    sFPos N;
    if (!lineIntersection(D[size_t(a)], D[size_t(b)], W, horizontal ? Add(W, 0.0f, -1.0f) : Add(W, -1.0f, 0.0f), N))
        return false;
    dx = N.x - S.x;
    dy = N.y - S.y;
    return true;
}

void TSelectTransform::dragMarker(float dx, float dy, STransformKeys keys)
{
    const int32_t m = FMarkerTypeNow;
    const int32_t o = getSymmetricMarker(m);
    FTransPoints = FDragStartTransPoints;
    if (keys.shift && !keys.ctrl) keepProportion(dx, dy, keys.alt);
    float ox = 0.0f, oy = 0.0f;
    if (keys.alt && altDragScale(dx, dy, keys.shift, keys.ctrl, ox, oy) == 1) return;
    if (keys.shift && keys.ctrl && !slideAlongEdge(dx, dy)) return;
    TStdTransformPoints& T = FTransPoints;
    if (IsCorner(m)) {
        FIsSimpleTrans = false;
        if (!moveCorner(m, o, keys.ctrl, dx, dy)) return;
        if (keys.alt) {
            if (keys.shift && keys.ctrl) {
                const int32_t n = std::fabs(dx) >= std::fabs(dy) ? kNeighbours[m][0] : kNeighbours[m][1];
                if (!moveCorner(n, m, keys.ctrl, -dx, -dy)) return;
            } else if (!moveCorner(o, m, keys.ctrl, -dx, -dy)) {
                return;
            }
        }
    } else if (IsEdge(m)) {
        FIsSimpleTrans = false;
        if (!moveEdge(m, o, keys.ctrl, dx, dy)) return;
        if (keys.alt && !moveEdge(o, m, keys.ctrl, ox, oy)) return;
    } else if (m == kMarkerInside || m == kMarkerNone) {
        for (int i = 0; i < 4; ++i) T[size_t(i)] = Add(T[size_t(i)], dx, dy);
    } else {
        return;
    }
    calcEdgeMidpoints(T);
    T[kMarkerCentre] = calcFrameCentre(T);
}
