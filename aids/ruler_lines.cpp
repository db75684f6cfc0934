/*
 * Stores, draws and snaps to the parallel and the radiating ruler. Drawing reads the working
 * record during an edit and the committed one otherwise, while snapping goes by the committed
 * record alone. Both draw methods clear the overlay, work out where their lines cross its edges
 * and pass the ends to DrawRulerLine. Angles turn between view and canvas in ViewDragToCanvasAngle
 * and, the other way, in the draw methods, so these must stay each other's inverse.
 */
#include "aids/ruler_lines.h"

#include <cmath>
#include <cstring>

#include "aids/ruler_math.h"
#include "image/tmtc.h"

using namespace ruler_math;

namespace {

constexpr uint32_t kOverlayClear = 0x00FFFFFFu;
// No overlay is wider than this many steps; a walk that would need more has a broken step.
constexpr int kMaxWalkSteps = 1 << 20;

void StorePut(psBGRA dst, uint32_t col, uint32_t /*a*/) { dst->all = col; }


}  // namespace

// out needs kParallelRecordSize bytes. Fields are written one by one at fixed offsets that
// ReadParallelRecord repeats, so struct padding and the host's byte order stay out of the record.
void WriteParallelRecord(const SParallelData& d, uint8_t* out)
{
    PutF32(out, d.angle);
    PutU32(out + 4, d.color);
    PutU16(out + 8, d.space);
}

bool ReadParallelRecord(const uint8_t* in, size_t n, SParallelData& d)
{
    // The length test has to come first, as GetU16 reads bytes 8 and 9. A refusal here leaves d
    // alone, but a non-finite angle is found after d is filled, so d may be used on true only.
    if (n < kParallelRecordSize || GetU16(in + 8) == 0)
        return false;
    d.angle = GetF32(in);
    d.color = GetU32(in + 4);
    d.space = GetU16(in + 8);
    return std::isfinite(d.angle);
}

void WriteRadiantRecord(const SRadiantData& d, uint8_t* out)
{
    PutF32(out, d.pos.x);
    PutF32(out + 4, d.pos.y);
    PutU32(out + 8, d.color);
    PutU16(out + 12, d.space);
}

bool ReadRadiantRecord(const uint8_t* in, size_t n, SRadiantData& d)
{
    if (n < kRadiantRecordSize || GetU16(in + 12) == 0)
        return false;
    d.pos = {GetF32(in), GetF32(in + 4)};
    d.color = GetU32(in + 8);
    d.space = GetU16(in + 12);
    return std::isfinite(d.pos.x) && std::isfinite(d.pos.y);
}

void DrawRulerLine(TMTC& dst, const sFPos& p, const sFPos& q, uint32_t col)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y))
        return;
    // The bounding box is tested in floating point: a far end must not wrap when made integer.
    const float x0 = std::trunc(std::fmin(p.x, q.x)), y0 = std::trunc(std::fmin(p.y, q.y));
    // The + 1 makes the far side exclusive: a line ending at x -0.5 gives x1 = 1 and is kept, one
    // ending at -1.2 gives 0 and is dropped.
    const float x1 = std::trunc(std::fmax(p.x, q.x)) + 1.0f, y1 = std::trunc(std::fmax(p.y, q.y)) + 1.0f;
    if (x1 <= 0.0f || y1 <= 0.0f || x0 >= float(dst.Width()) || y0 >= float(dst.Height()))
        return;
    dst.drawLine(&p, &q, 255, 255, col, StorePut, true);
}

float ViewDragToCanvasAngle(const sFPos& sp, const sFPos& ep, float viewRad, bool viewFlip)
{
    const float d = PointAngle(sp, ep);
    // Mirroring turns an angle x into pi - x. In degrees, a drag at 170 in a view turned by 30
    // gives 200, wrapped to -160; flipped it gives 180 - 140 = 40.
    float b = viewFlip ? kPi - (d - viewRad) : d + viewRad;
    if (b > kPi)
        b -= kTwoPi;
    else if (b < -kPi)
        b += kTwoPi;
    return b;
}

// ---- parallel ruler ----

TParallelData::TParallelData(bool initialRuler) : TRulerData(typeRulerParallel, initialRuler) {}

void TParallelData::rotRuler(const sPos& sp, const sPos& ep, float viewRad, bool viewFlip, bool correct)
{
    const sFPos a = PointToFPos(sp), b = PointToFPos(ep);
    rotRuler(a, b, viewRad, viewFlip, correct);
}

void TParallelData::rotRuler(const sFPos& sp, const sFPos& ep, float viewRad, bool viewFlip, bool correct)
{
    float b = ViewDragToCanvasAngle(sp, ep, viewRad, viewFlip);
    if (correct)
        b = float(std::nearbyint(double(b) * 180.0 / double(kPi)) * double(kPi) / 180.0);
    FTmpRulerData.angle = b;
}

void TParallelData::copyData(const TParallelData& obj)
{
    FRulerData = obj.FRulerData;
    FTmpRulerData = obj.FTmpRulerData;
    FDens = obj.FDens;
    FTmpDens = obj.FTmpDens;
}

void TParallelData::copyDataTmpToOrg()
{
    FRulerData = FTmpRulerData;
    FDens = FTmpDens;
}

void TParallelData::snapPaint(const sFPos* pos1, sFPos* pos2) const
{
    const float a = FRulerData.angle;
    // The second line stands at right angles to the guide, so the crossing is pos2's foot on it:
    // at angle 0, pos1 (10, 20) and pos2 (50, 27) give (50, 20). Without a crossing pos2 stays.
    const float b = a + kPi / 2;
    sFPos r;
    if (Meet(r, *pos1, {pos1->x + std::cos(a), pos1->y + std::sin(a)}, *pos2,
             {pos2->x + std::cos(b), pos2->y + std::sin(b)}))
        *pos2 = r;
}

void TParallelData::drawRuler(TMTC& dst, float viewRad, float /*viewScale*/, bool viewFlip, bool isEditing) const
{
    dst.fillAll(kOverlayClear);
    if (!FVisible)
        return;
    const SParallelData& d = isEditing ? FTmpRulerData : FRulerData;
    const int32_t W = dst.Width(), H = dst.Height();
    const int32_t s = d.space;
    const uint32_t col = d.color;
    if (s < 1 || W <= 0 || H <= 0)
        return;

    if (viewRad == 0.0f) {
        // In an unturned view, level and upright lines are placed on exact pixels. The cut drops
        // the fraction, so 0.9 degrees counts as 0, while 89.5 counts as 89 and takes the general
        // path.
        const int32_t t = int32_t(std::trunc(double(d.angle) * 180.0 / double(kPi)));
        const bool horizontal = t == 0 || t == 180 || t == -180;
        const bool vertical = t == 90 || t == -90;
        if (horizontal || vertical) {
            const int32_t len = horizontal ? H : W;
            // The phase puts a line on the middle: height 200 and spacing 30 start at 10 and pass
            // 100. A remainder of 0 starts one step in, which keeps the border row free.
            int32_t e = (len / 2) % s;
            if (e == 0)
                e = s;
            for (int32_t v = e; v < len - 1; v += s) {
                if (horizontal)
                    DrawRulerLine(dst, {0.0f, float(v)}, {float(W - 1), float(v)}, col);
                else
                    DrawRulerLine(dst, {float(v), 0.0f}, {float(v), float(H - 1)}, col);
            }
            return;
        }
    }

    // Undoes ViewDragToCanvasAngle, turning the canvas angle back into a view direction.
    float a = d.angle - viewRad;
    if (viewFlip)
        a = kPi - a;
    const sFPos C{float(W) / 2.0f, float(H) / 2.0f};
    const float ca = std::cos(a), sa = std::sin(a);
    const float right = float(W - 1), bottom = float(H - 1);
    const sFPos L0{0, 0}, L1{0, 1}, T0{0, 0}, T1{1, 0}, R0{right, 0}, R1{right, 1}, B0{0, bottom}, B1{1, bottom};

    auto startOf = [&](const sFPos& c, sFPos& out) {
        const sFPos c2{c.x + ca, c.y + sa};
        if (Meet(out, c, c2, L0, L1) && out.y >= 0.0f && out.y <= bottom)
            return true;
        return Meet(out, c, c2, T0, T1);
    };
    sFPos S, E;
    if (!startOf(C, S))
        return;
    const sFPos C2{C.x + ca, C.y + sa};
    if (!(Meet(E, C, C2, R0, R1) && E.y >= 0.0f && E.y <= bottom) && !Meet(E, C, C2, B0, B1))
        return;
    DrawRulerLine(dst, S, E, col);

    // N lies one spacing off the centre line, along its normal. The gap between both crossings of
    // the start edge is the step K to walk there, wider than the spacing on a slant: spacing 50 at
    // 45 degrees gives K = 70.7.
    const sFPos N{C.x + float(s) * sa, C.y - float(s) * ca};
    const sFPos N2{N.x + ca, N.y + sa};
    const bool topBottom = S.x != 0.0f;
    sFPos S2;
    if (!(topBottom ? Meet(S2, N, N2, T0, T1) : Meet(S2, N, N2, L0, L1)))
        return;
    const float K = topBottom ? std::fabs(S2.x - S.x) : std::fabs(S2.y - S.y);
    // A step below one pixel (a damaged spacing or a degenerate angle) would never leave the overlay.
    if (!(K >= 1.0f) || !std::isfinite(K))
        return;
    const float far = topBottom ? right : bottom;
    auto seg = [&](float m, float o) {
        if (topBottom)
            DrawRulerLine(dst, {m, 0.0f}, {o, bottom}, col);
        else
            DrawRulerLine(dst, {0.0f, m}, {right, o}, col);
    };
    // Parallel lines shift by the same K at both ends. The walks go on while either end is still
    // inside, since a slanted line can cross a corner with one end already outside.
    const float sm = topBottom ? S.x : S.y, em = topBottom ? E.x : E.y;
    float m = sm - K, o = em - K;
    for (int n = 0; (m > 0.0f || o > 0.0f) && n < kMaxWalkSteps; ++n, m -= K, o -= K)
        seg(m, o);
    m = sm + K;
    o = em + K;
    for (int n = 0; (m < far || o < far) && n < kMaxWalkSteps; ++n, m += K, o += K)
        seg(m, o);
}

// ---- radiating ruler ----

TRadiantData::TRadiantData(const sRect& r, bool initialRuler) : TRulerData(typeRulerRadiation, initialRuler)
{
    FRulerData.pos = {float(r.x0) + float(r.x1 - r.x0) / 2.0f, float(r.y0) + float(r.y1 - r.y0) / 2.0f};
    FTmpRulerData = FRulerData;
}

void TRadiantData::copyData(const TRadiantData& obj)
{
    FRulerData = obj.FRulerData;
    FTmpRulerData = obj.FTmpRulerData;
}

void TRadiantData::copyData(const SRadiantData& data)
{
    FRulerData = data;
    FTmpRulerData = data;
}

void TRadiantData::snapPaint(const sFPos* pos1, sFPos* pos2) const
{
    const sFPos Z = FRulerData.pos;
    const float b = PointAngle(Z, *pos1) + kPi / 2;
    sFPos r;
    if (Meet(r, Z, *pos1, *pos2, {pos2->x + std::cos(b), pos2->y + std::sin(b)}))
        *pos2 = r;
}

void TRadiantData::drawRuler(TMTC& dst, const sFPos& pos, float viewRad, float /*viewScale*/, bool viewFlip,
                             bool isEditing) const
{
    dst.fillAll(kOverlayClear);
    if (!FVisible)
        return;
    const SRadiantData& d = isEditing ? FTmpRulerData : FRulerData;
    const uint32_t col = d.color;
    const float cx = pos.x, cy = pos.y;
    DrawRulerLine(dst, {cx - 5, cy}, {cx + 5, cy}, col);
    DrawRulerLine(dst, {cx, cy - 5}, {cx, cy + 5}, col);
    if (d.space < 1)
        return;
    const float W = float(dst.Width()), H = float(dst.Height());
    const float viewDeg = float(double(viewRad) * 180.0 / double(kPi));
    const sFPos Lx0{0, 0}, Lx1{0, 1}, Rx0{W, 0}, Rx1{W, 1}, Ty0{0, 0}, Ty1{1, 0}, By0{0, H}, By1{1, H};
    // Steps in canvas degrees. A spacing that does not divide 360 leaves a smaller last gap: 7
    // gives 52 rays, the last at 357, 3 degrees before the first.
    for (int32_t c = 0; c < 360; c += d.space) {
        float f = float(c) - viewDeg;
        if (viewFlip)
            f = 180.0f - f;
        // The quadrant tests below need f within -180..180: in an unturned view ray 270 becomes
        // -90.
        if (f > 180.0f)
            f -= 360.0f;
        else if (f < -180.0f)
            f += 360.0f;
        const float fr = float(double(f) * double(kPi) / 180.0);
        const sFPos Z{cx, cy};
        const sFPos P{cx + 20.0f * std::cos(fr), cy + 20.0f * std::sin(fr)};
        sFPos Q;
        bool ok;
        auto side = [&](const sFPos& a, const sFPos& b, const sFPos& c2, const sFPos& d2) {
            if (Meet(Q, Z, P, a, b) && Q.y < H)
                return true;
            return Meet(Q, Z, P, c2, d2);
        };
        if (f >= 0.0f && f < 90.0f) {
            // Past both edges that it heads for, a ray only moves further away; Meet works on
            // infinite lines and would still find a crossing behind P.
            if (P.x >= W && P.y >= H)
                continue;
            ok = side(Rx0, Rx1, By0, By1);
        } else if (f >= 90.0f && f <= 180.0f) {
            if (P.x <= 0 && P.y >= H)
                continue;
            ok = side(Lx0, Lx1, By0, By1);
        } else if (f > -90.0f && f < 0.0f) {
            if (P.x >= W && P.y <= 0)
                continue;
            ok = side(Rx0, Rx1, Ty0, Ty1);
        } else {
            if (P.x <= 0 && P.y <= 0)
                continue;
            ok = side(Lx0, Lx1, Ty0, Ty1);
        }
        if (ok)
            DrawRulerLine(dst, P, Q, col);
    }
}
