// Overlay drawing of a perspective ruler in window pixels: horizon, guide lines, the floor and
// wall grids constructed in perspective from the width point, and the control-point markers.
#include <algorithm>
#include <cmath>
#include <vector>

#include "aids/ruler_math.h"
#include "aids/ruler_pers.h"
#include "image/tmtc.h"

using namespace ruler_math;

namespace {

constexpr uint32_t kOverlayClear = 0x00FFFFFFu;
constexpr uint32_t kMarkerOutline = 0xFF000000u;
constexpr uint32_t kMarkerActive = 0xFFFF0000u;
constexpr uint32_t kMarkerWhite = 0xFFFFFFFFu;
constexpr uint32_t kMarkerFloor = 0xFF0000FFu;
constexpr uint32_t kMarkerHeight = 0xFFFCA23Cu;
constexpr uint32_t kMarkerLevel = 0xFF888888u;
// The same radius places the rotation handles in drawMarkers, so ring and handles stay together
// when it changes; drawPers also uses it as the probe length of its test for a vertical horizon.
constexpr float kRingRadius = 37.0f;
constexpr float kLevelHandleDist = 17.0f;
// A wall base holds at most this many points from the rows, plus its far end.
constexpr size_t kMaxBaseRows = 1023;
// Grid rows and columns end long before this; it only guards a construction gone degenerate.
constexpr int kMaxWalk = 1 << 16;

// NaN, infinity and anything beyond 1e9 are rejected before the cast, because converting a float
// outside the int32_t range is undefined. Coordinates are cut towards zero: c.x = 12.9 with r = 3
// gives x = 12 and a box from 9 that is 6 wide.
void Marker(TMTC& dst, const sFPos& c, int32_t r, uint32_t fill)
{
    const float lim = 1e9f;
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || std::fabs(c.x) > lim || std::fabs(c.y) > lim)
        return;
    const int32_t x = int32_t(std::trunc(c.x)), y = int32_t(std::trunc(c.y));
    const sBox box{x - r, y - r, 2 * r, 2 * r};
    dst.drawCircle(&box, fill, true);
    dst.drawCircle(&box, kMarkerOutline, false);
}

void HandleMarker(TMTC& dst, const sFPos& c, int32_t r, bool active)
{
    Marker(dst, c, active ? r + 2 : r, active ? kMarkerActive : kMarkerWhite);
}

void Ring(TMTC& dst, const sFPos& c, uint32_t col, bool active)
{
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || std::fabs(c.x) > 1e9f || std::fabs(c.y) > 1e9f)
        return;
    // An idle ring is drawn at half opacity: shifting right by 25 keeps the upper seven bits of
    // the top byte, which halves it, so 0xFF becomes 0x7F while the colour bits stay as they are.
    if (!active)
        col = (col & 0xFFFFFFu) | ((col >> 25) << 24);
    const int32_t r = int32_t(kRingRadius);
    const sBox box{int32_t(std::trunc(c.x)) - r, int32_t(std::trunc(c.y)) - r, 2 * r, 2 * r};
    dst.drawCircle(&box, col, false);
}

sFPos TruncPos(const sFPos& p) { return {std::trunc(p.x), std::trunc(p.y)}; }

}  // namespace

// Stores the view rotation, scale and flip in members first, because drawFloorAndWall, cellSize
// and drawMarkers read them from there. Painting order decides what covers what: the horizon, then
// for each vanishing point its grid followed by its guide lines, and the markers last so that the
// handles stay on top.
bool TPerspectiveData::drawPers(TMTC& dst, float viewRad, float viewScale, bool viewFlip, bool isShowCp)
{
    dst.fillAll(kOverlayClear);
    FCanvasViewRad = viewRad;
    FCanvasViewScale = viewScale;
    FCanvasFlipHorizon = viewFlip;
    const float W = float(dst.Width()), H = float(dst.Height());
    auto viewDir = [&](float x) {
        const float v = x - viewRad;
        return viewFlip ? kPi - v : v;
    };
    const float k = viewDir(FViewEyeLevel.angle);
    const sFPos E = FViewEyeLevel.movePoint.pos;

    if (FViewEyeLevel.visible) {
        const uint32_t col = FViewEyeLevel.color;
        if (viewRad == 0.0f && FViewEyeLevel.angle == 0.0f) {
            DrawRulerLine(dst, {0.0f, E.y}, {W, E.y}, col);
        } else if (E.x != E.x + kRingRadius * std::cos(k)) {
            const float s = std::tan(k);
            if (s == 0.0f) {
                DrawRulerLine(dst, {0.0f, E.y}, {W, E.y}, col);
            } else {
                // y0 is the height at the left edge, x0 the crossing with the top edge. For E =
                // (100, 50), slope 1 and an 800 by 600 window, y0 = -50 and the line starts at
                // (50, 0); at the right edge it would be at 750, so it ends on the bottom at (650,
                // 600).
                const float y0 = E.y - E.x * s;
                const float x0 = -y0 / s;
                const sFPos start = y0 <= 0.0f ? sFPos{x0, 0.0f} : sFPos{0.0f, y0};
                const float yW = W * s + y0;
                const sFPos end = H - 1.0f >= yW ? sFPos{W, yW} : sFPos{(H - y0) / s, H};
                DrawRulerLine(dst, start, end, col);
            }
        } else {
            DrawRulerLine(dst, {E.x, 0.0f}, {E.x, H}, col);
        }
    }

    for (size_t i = 0; i < FViewVanishings.size(); ++i) {
        if (i <= 1)
            drawFloorAndWall(dst, int(i));
        const SVanishingPoint& vp = FViewVanishings[i];
        const sFPos V = vp.vanishingPoint.pos;
        for (const SPersLineData* l : {&vp.persLine1, &vp.persLine2}) {
            if (!l->visible)
                continue;
            const sFPos Q = l->movePoint.pos;
            sFPos end;
            // The ray from V through Q is carried on to the bottom or top edge. A level ray is
            // handled first because the other two divide by Q.y - V.y. With V = (100, 50), Q =
            // (200, 150) and H = 600 the end is (650, 600).
            if (Q.y == V.y)
                end = {Q.x >= V.x ? W : 0.0f, Q.y};
            else if (Q.y > V.y)
                end = {V.x + (H - V.y) * (Q.x - V.x) / (Q.y - V.y), H};
            else
                end = {V.x - V.y * (Q.x - V.x) / (Q.y - V.y), 0.0f};
            DrawRulerLine(dst, V, end, l->color);
        }
    }
    if (isShowCp)
        drawMarkers(dst);
    return true;
}

// Draws the rows that recede towards vanishing point i and the wall that goes with them. The near
// edge runs from corner 1 to X, and Y marks how deep the rows may go. The width point fixes the
// first cell and each further row follows from diagonals. The wall base is collected on the way,
// so the row loop runs even when the floor is hidden.
void TPerspectiveData::drawFloorAndWall(TMTC& dst, int i)
{
    const SPersGridData& g = FViewGridPoint;
    const bool one = FRulerType == typeRulerPersOne;
    const bool three = FRulerType == typeRulerPersThree;
    if (!one && FViewVanishings.size() < 2)
        return;
    if (three && FViewVanishings.size() < 3)
        return;
    const float viewRad = FCanvasViewRad;
    const bool flip = FCanvasFlipHorizon;
    const float k = flip ? kPi - (FViewEyeLevel.angle - viewRad) : FViewEyeLevel.angle - viewRad;
    const sFPos hz = Dir(k);
    // The view vertical: (sin(viewRad - angle), cos(viewRad - angle)), the difference mirrored.
    const float vd = flip ? kPi - (viewRad - FViewEyeLevel.angle) : viewRad - FViewEyeLevel.angle;
    const sFPos vert{std::sin(vd), std::cos(vd)};
    const sFPos V = FViewVanishings[size_t(i)].vanishingPoint.pos;
    const sFPos O = one ? sFPos{0, 0} : FViewVanishings[size_t(1 - i)].vanishingPoint.pos;
    const sFPos F1 = g.floorPoint1.pos, F2 = g.floorPoint2.pos, F3 = g.floorPoint3.pos, F4 = g.floorPoint4.pos;
    const sFPos Wp = g.widthPoint.pos;
    const sFPos X = (one || i == 0) ? F2 : F3;
    const sFPos Y = i == 0 ? F3 : F2;
    const bool floorVis = g.floorVisible;
    const uint32_t fcol = g.floorColor;

    // The first row passes through the width point: towards the other vanishing point, or parallel
    // to the horizon in the one-point case. u and t are its ends on the depth lines through F1 and
    // X.
    sFPos u, t;
    if (one) {
        const sFPos W2 = Add(Wp, Scale(hz, 10.0f));
        if (!Meet(u, Wp, W2, F1, V) || !Meet(t, Wp, W2, X, V))
            return;
    } else if (!Meet(u, O, Wp, F1, V) || !Meet(t, O, Wp, X, V)) {
        return;
    }
    // D-A is the near edge of the current cell and B-w its far edge. C, the crossing of the
    // diagonals, is the cell's centre in perspective, so the line V-C halves the later rows too
    // and C is not recomputed.
    sFPos D = F1, A = X, B = u, w = t, C;
    if (!Meet(C, D, w, A, B))
        return;
    if (one && floorVis)
        DrawRulerLine(dst, D, A, fcol);
    if (floorVis)
        DrawRulerLine(dst, B, w, fcol);

    const sFPos Hh = i == 0 ? g.heightPoint1.pos : g.heightPoint2.pos;
    sFPos G0;
    if (three) {
        const sFPos V2 = FViewVanishings[2].vanishingPoint.pos;
        const sFPos towards = Hh == V2 ? F2 : V2;
        if (!Meet(G0, F1, X, Hh, towards))
            return;
    } else if (!MeetAlong(G0, F1, Sub(X, F1), Hh, vert)) {
        return;
    }
    std::vector<sFPos> base{G0};

    const float sc = std::max(FCanvasViewScale, 1.5f);
    // Squared gap at which rows end: a scale of 1 is raised to 1.5, giving 2.25 pixels, or 5.0625
    // squared.
    const float m = std::max((1.5f * sc) * (1.5f * sc), 1.0f);
    const float depth2 = Dist2(F1, Y);
    for (int n = 0; n < kMaxWalk; ++n) {
        // M halves the far edge, and the diagonal from D through M hits the depth line of A
        // exactly one cell further on. The row through that hit E closes the next cell at N.
        sFPos M, E, N;
        if (!Meet(M, B, w, V, C) || !Meet(E, D, M, A, V))
            break;
        const sFPos R = one ? Add(E, Scale(hz, 10.0f)) : O;
        if (!Meet(N, E, R, V, F1))
            break;
        D = B;
        A = w;
        B = N;
        w = E;
        if (!(Dist2(B, D) > m && Dist2(w, A) > m))
            break;
        if (base.size() < kMaxBaseRows) {
            sFPos bp;
            // After the shift A-D is the previous row, so the base gains its crossing with the
            // wall's ground line only once the following gap has proved wide enough.
            if (!Meet(bp, G0, V, A, D))
                return;
            base.push_back(bp);
        }
        if (!(Dist2(F1, B) < depth2))
            break;
        if (floorVis)
            DrawRulerLine(dst, B, w, fcol);
    }
    if (one && floorVis)
        DrawRulerLine(dst, F3, F4, fcol);
    {
        sFPos last;
        const sFPos e0 = i == 0 ? F3 : F2;
        // The far edge of the floor closes the base, which therefore runs from near to far.
        // cellSize relies on that order and reads entry 1, so it is called only after this push.
        if (!Meet(last, G0, V, e0, F4))
            return;
        base.push_back(last);
    }

    const float c = cellSize(i, base);

    if (one && floorVis && std::isfinite(c) && c > 0.0f) {
        const sFPos M0 = Scale(Add(F1, F2), 0.5f);
        const float z = std::max(FCanvasViewScale, 1.0f);
        sFPos fc;
        if (Meet(fc, V, M0, F3, F4)) {
            DrawRulerLine(dst, M0, fc, fcol);
            // Left towards F1, then right towards F2; a failed left side ends all columns.
            bool stopAll = false;
            for (int side = 0; side < 2 && !stopAll; ++side) {
                const sFPos dir = side == 0 ? Scale(hz, -1.0f) : hz;
                const float limit = Dist(M0, side == 0 ? F1 : F2);
                sFPos fLast = fc;
                float walked = c;
                for (int n = 0; walked < limit && n < kMaxWalk; ++n, walked += c) {
                    const sFPos S = Add(M0, Scale(dir, walked));
                    sFPos nn, ff;
                    if (!Meet(nn, V, S, F1, F2) || !Meet(ff, V, S, F3, F4)) {
                        stopAll = side == 0;
                        break;
                    }
                    // Columns crowd at the far edge, so the gap is measured from the last one
                    // drawn, not the last one computed. With z = 1 and far ends 0.4 apart, every
                    // third column is drawn.
                    if (Dist2(ff, fLast) > z * z) {
                        DrawRulerLine(dst, nn, ff, fcol);
                        fLast = ff;
                    }
                }
            }
        }
    }

    const bool wallVis = i == 0 ? g.wall1Visible : g.wall2Visible;
    if (!wallVis || base.size() < 2)
        return;
    const uint32_t wcol = i == 0 ? g.wall1Color : g.wall2Color;
    const sFPos P0 = base.front(), Pn = base.back();
    const float heightLen = Dist(Hh, P0);
    if (!three) {
        float step = c;
        const sFPos hzP0 = Rotated(P0, FViewEyeLevel.movePoint.pos, -k), hzHh = Rotated(Hh, FViewEyeLevel.movePoint.pos, -k);
        if (hzHh.y < hzP0.y)
            step = -step;
        for (const sFPos& Pj : base) {
            sFPos T;
            if (MeetAlong(T, Pj, vert, V, Sub(Hh, V)))
                DrawRulerLine(dst, Pj, T, wcol);
        }
        DrawRulerLine(dst, P0, Pn, wcol);
        if (std::isfinite(step) && step != 0.0f) {
            float walked = std::fabs(step);
            for (int n = 0; walked < heightLen && n < kMaxWalk; ++n, walked += std::fabs(step)) {
                // For a step of -12 and a wall 40 long, levels come at 12, 24 and 36 from P0; each
                // runs towards V and ends on the vertical of the far base point.
                const sFPos S = Add(P0, Scale(vert, step * float(n + 1)));
                sFPos S2;
                if (!MeetAlong(S2, Pn, vert, S, Sub(V, S)))
                    return;
                DrawRulerLine(dst, S, S2, wcol);
            }
        }
        sFPos T;
        if (MeetAlong(T, Pn, vert, V, Sub(Hh, V)))
            DrawRulerLine(dst, T, Hh, wcol);
        return;
    }
    const sFPos V2 = FViewVanishings[2].vanishingPoint.pos;
    for (const sFPos& Pj : base) {
        sFPos T;
        if (Meet(T, V, Hh, V2, Pj))
            DrawRulerLine(dst, Pj, T, wcol);
    }
    DrawRulerLine(dst, P0, Pn, wcol);
    // Inside a lambda, a failed construction or a finished wall ends only the level lines; the
    // closing top edge after it is still drawn.
    [&] {
        const float len = Dist(P0, V2);
        if (len == 0.0f || !std::isfinite(c))
            return;
        // The first cell edge lies c along the line to the third vanishing point, a negative c
        // pointing away from it. From there the levels are built with diagonals as the floor rows
        // are, until they pass the height point's distance from P0.
        const sFPos nearEnd = Add(P0, Scale(Sub(V2, P0), c / len));
        sFPos farEnd, Cc;
        if (!Meet(farEnd, nearEnd, V, V2, Pn) || !Meet(Cc, P0, farEnd, Pn, nearEnd))
            return;
        const float hLen2 = heightLen * heightLen;
        if (!(Dist2(nearEnd, P0) < hLen2))
            return;
        DrawRulerLine(dst, nearEnd, farEnd, wcol);
        sFPos d = P0, a = Pn, b = nearEnd, ww = farEnd;
        for (int n = 0; n < kMaxWalk; ++n) {
            sFPos M, Ee, N;
            if (!Meet(M, b, ww, V2, Cc) || !Meet(Ee, d, M, a, V2) || !Meet(N, Ee, V, V2, P0))
                return;
            d = b;
            a = ww;
            b = N;
            ww = Ee;
            if (!(Dist2(b, d) > m && Dist2(ww, a) > m) || !(Dist2(b, P0) < hLen2))
                return;
            DrawRulerLine(dst, b, ww, wcol);
        }
    }();
    sFPos T;
    if (Meet(T, V, Hh, V2, Pn))
        DrawRulerLine(dst, T, Hh, wcol);
}

// Derives the wall's vertical step from the depth of the first floor row so that cells look
// square; in the one-point case it is the column width too. Failed constructions fall back to 10
// or 1, and only the three-point result can be negative.
float TPerspectiveData::cellSize(int i, const std::vector<sFPos>& base) const
{
    const SPersGridData& g = FViewGridPoint;
    const float viewRad = FCanvasViewRad;
    const bool flip = FCanvasFlipHorizon;
    const float k = flip ? kPi - (FViewEyeLevel.angle - viewRad) : FViewEyeLevel.angle - viewRad;
    const sFPos E = FViewEyeLevel.movePoint.pos;
    if (FRulerType == typeRulerPersOne) {
        const sFPos we = FTmpEyeLevel.movePoint.pos;
        const sFPos wf1 = Rotated(FTmpGridPoint.floorPoint1.pos, we, -FTmpEyeLevel.angle);
        const float q = ((wf1.y - we.y) / 2.0f) / FTmpGridPoint.screenDistance;
        if (q == 0.0f || !std::isfinite(q))
            return 10.0f;
        const sFPos f1 = Rotated(g.floorPoint1.pos, E, -k), wp = Rotated(g.widthPoint.pos, E, -k);
        // Scales the working copy's screenDistance to the view: a working floor depth of 200 and a
        // distance of 500 make q = 0.2, so a view depth of 100 gives 250. The vertical at E.x - Dv
        // acts as the diagonal of square cells; for a width row 80 deep T.x is E.x - 312.5 and the
        // cell is 62.5.
        const float Dv = ((f1.y - E.y) / 2.0f) / q;
        const sFPos Z{E.x - Dv, wp.y};
        sFPos T;
        if (!Meet(T, E, Z, {0.0f, f1.y}, {10.0f, f1.y}))
            return 10.0f;
        return std::fabs((E.x - Dv) - T.x);
    }
    const sFPos V0 = FViewVanishings[0].vanishingPoint.pos, V1 = FViewVanishings[1].vanishingPoint.pos;
    const sFPos Vi = i == 0 ? V0 : V1;
    const sFPos Hh = i == 0 ? g.heightPoint1.pos : g.heightPoint2.pos;
    if (FRulerType == typeRulerPersTwo) {
        const float vd = flip ? kPi - (viewRad - FViewEyeLevel.angle) : viewRad - FViewEyeLevel.angle;
        const sFPos vert{std::sin(vd), std::cos(vd)};
        sFPos P, X;
        if (base.size() < 2 || !MeetAlong(P, g.floorPoint1.pos, vert, V0, Sub(V1, V0)))
            return 1.0f;
        const float d0 = Dist(V0, P), d1 = Dist(V1, P);
        // The horizon between V0 and V1 is the hypotenuse of a right triangle whose height stands
        // at P, so this is the leg at Vi: d0 = 100 and d1 = 300 give 200 for i = 0. Set off along
        // the vertical, it gives the point that transfers ground depth to wall height.
        const float gg = std::sqrt((i == 0 ? d0 : d1) * (d0 + d1));
        const sFPos Mp = Add(Vi, Scale(vert, gg));
        if (!Meet(X, Mp, base[1], Hh, base[0]))
            return 1.0f;
        return Dist(base[0], X);
    }
    const sFPos O = i == 0 ? V1 : V0;
    const sFPos V2 = FViewVanishings[2].vanishingPoint.pos;
    auto in = [&](const sFPos& p) { return Rotated(p, E, -k); };
    const sFPos f1 = in(g.floorPoint1.pos), v0 = in(V0), v1 = in(V1), vi = in(Vi), o = in(O), wp = in(g.widthPoint.pos);
    sFPos P, Xp, Yp;
    if (!Meet(P, v0, v1, f1, {f1.x, f1.y + 10.0f}))
        return 1.0f;
    const float d0 = std::fabs(v0.x - P.x), d1 = std::fabs(P.x - v1.x);
    const float gg = std::sqrt((i == 0 ? d0 : d1) * (d0 + d1));
    const sFPos Mp{vi.x, vi.y + gg};
    if (!Meet(Xp, f1, vi, o, wp) || !Meet(Yp, Mp, Xp, f1, {f1.x, f1.y + 10.0f}))
        return 1.0f;
    float c = std::fabs(Yp.y - f1.y);
    sFPos G;
    if (!Meet(G, V2, Hh, g.floorPoint1.pos, O))
        return c;
    const sFPos v2 = in(V2), gi = in(G), hh = in(Hh);
    // The caller steps from the foot towards the third vanishing point. When the height point lies
    // on the other side of the foot, the sign is reversed so that the steps still go towards it.
    if ((v2.y < f1.y && gi.y < hh.y) || (v2.y > f1.y && gi.y > hh.y))
        c = -c;
    return c;
}

void TPerspectiveData::drawMarkers(TMTC& dst)
{
    const float viewRad = FCanvasViewRad;
    const bool flip = FCanvasFlipHorizon;
    auto viewDir = [&](float x) { return flip ? kPi - (x - viewRad) : x - viewRad; };
    const sFPos E = FViewEyeLevel.movePoint.pos;
    if (FViewEyeLevel.visible) {
        const float k = viewDir(FViewEyeLevel.angle);
        HandleMarker(dst, E, 7, FViewEyeLevel.movePoint.isActive);
        Marker(dst, E, 3, kMarkerOutline);
        const bool rotActive = FViewEyeLevel.rotPoint1.isActive || FViewEyeLevel.rotPoint2.isActive;
        Ring(dst, E, FViewEyeLevel.color, rotActive);
        const sFPos off = Scale(Dir(k), kRingRadius);
        HandleMarker(dst, TruncPos(Add(E, off)), 3, rotActive);
        HandleMarker(dst, TruncPos(Sub(E, off)), 3, rotActive);
    }
    for (size_t i = 0; i < FViewVanishings.size(); ++i) {
        const SVanishingPoint& vp = FViewVanishings[i];
        HandleMarker(dst, vp.vanishingPoint.pos, 5, vp.vanishingPoint.isActive);
        if (i != 2)
            continue;
        for (const SPersLineData* l : {&vp.persLine1, &vp.persLine2}) {
            if (!l->visible)
                continue;
            const sFPos Q = l->movePoint.pos;
            HandleMarker(dst, Q, 4, l->movePoint.isActive);
            const bool rotActive = l->rotPoint1.isActive || l->rotPoint2.isActive;
            Ring(dst, Q, l->color, rotActive);
            const sFPos off = Scale(Dir(viewDir(l->angle)), kRingRadius);
            HandleMarker(dst, TruncPos(Add(Q, off)), 3, rotActive);
            HandleMarker(dst, TruncPos(Sub(Q, off)), 3, rotActive);
        }
    }
    const SPersGridData& g = FViewGridPoint;
    auto pointMarker = [&](const SControlPoint& c, uint32_t idle) {
        Marker(dst, c.pos, c.isActive ? 5 : 3, c.isActive ? kMarkerActive : idle);
    };
    for (int k = 0; k < 4; ++k)
        pointMarker((&g.floorPoint1)[k], kMarkerFloor);
    if (g.wall1Visible)
        pointMarker(g.heightPoint1, kMarkerHeight);
    if (g.wall2Visible && FRulerType != typeRulerPersOne)
        pointMarker(g.heightPoint2, kMarkerHeight);
    if (g.floorVisible)
        pointMarker(g.widthPoint, kMarkerWhite);
    // Level handles sit 17 pixels off the eye point and the floor base, away from each other.
    const sFPos ce = FEyeLevel.movePoint.pos;
    // The side is decided from the committed eye and corner 1. In an unrotated view with the eye
    // at y = 200 and the floor at 500, the handles land at 183 and 517.
    const bool below = ce.y <= Rotated(FGridPoint.floorPoint1.pos, ce, -FEyeLevel.angle).y;
    const float a = FViewEyeLevel.angle;
    const float h = viewDir(below ? a - kHalfPi : a + kHalfPi);
    const float gd = viewDir(below ? a + kHalfPi : a - kHalfPi);
    const sFPos base = FRulerType == typeRulerPersOne ? Scale(Add(g.floorPoint1.pos, g.floorPoint2.pos), 0.5f)
                                                      : g.floorPoint1.pos;
    pointMarker({Add(E, Scale(Dir(h), kLevelHandleDist)), g.horizonLevel.isActive}, kMarkerLevel);
    pointMarker({Add(base, Scale(Dir(gd), kLevelHandleDist)), g.groundLevel.isActive}, kMarkerLevel);
}
