/*
 * Provides stateless arithmetic on rectangles, boxes, points, 16.16 fixed-point numbers, angles
 * and lines. Integer rectangles are half-open: x1 and y1 lie one past the last pixel. Many
 * functions edit their first argument in place, and the intersections return whether anything is
 * left. Box versions convert to a rectangle, work there and convert back, while the fixed-point
 * results pass through RoundToInt32, so they saturate instead of wrapping.
 */
#include "image/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Round half to even and saturate into the 32-bit range; NaN gives 0. The original converted
// through the FPU, where an out-of-range value raised; a saturated value is the sound result.
int32_t RoundToInt32(double v)
{
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v))
        return 0;
    const double r = std::nearbyint(v);
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

}  // namespace

sRect FRectToRect(const sFRect& r)
{
    // Rounds outward so that partly covered pixels count: 1.2 to 3.1 becomes 1 to 4.
    return {int32_t(std::floor(r.x0)), int32_t(std::floor(r.y0)), int32_t(std::ceil(r.x1)), int32_t(std::ceil(r.y1))};
}

void BoxNormalize(sBox& b)
{
    if (b.w < 0) {
        // The origin moves before the sign flips: x = 10, w = -4 becomes x = 6, w = 4.
        b.x += b.w;
        b.w = -b.w;
    }
    if (b.h < 0) {
        b.y += b.h;
        b.h = -b.h;
    }
}

sBox BoxFromPoints(const sPos& p0, const sPos& p1)
{
    // The far point is left out: (2, 3) and (5, 7) give a 3 x 4 box, and equal points give an
    // empty one.
    sBox b{p0.x, p0.y, p1.x - p0.x, p1.y - p0.y};
    BoxNormalize(b);
    return b;
}

sFRect FRectFromPoints(const sFPos& p, const sFPos& q)
{
    // The added 1 takes in the far point's own pixel, so (2, 3) and (5, 7) span 2 to 6 and 3 to 8.
    return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x) + 1.0f, std::max(p.y, q.y) + 1.0f};
}

sPos FPosToPoint(const sFPos& p)
{
    // The small bias keeps positions computed as 2.9999 from landing one pixel short.
    return {int32_t(std::floor(double(p.x) + 0.01)), int32_t(std::floor(double(p.y) + 0.01))};
}

bool RectIntersect(sRect& a, const sRect& b)
{
    a.x0 = std::max(a.x0, b.x0);
    a.y0 = std::max(a.y0, b.y0);
    a.x1 = std::min(a.x1, b.x1);
    a.y1 = std::min(a.y1, b.y1);
    // Rectangles that only touch share no pixel: 0 to 4 and 4 to 8 meet at x0 = x1 = 4, which is
    // false. The first argument is overwritten even then.
    return a.x0 < a.x1 && a.y0 < a.y1;
}

bool FRectIntersect(sFRect& a, const sFRect& b)
{
    a.x0 = std::max(a.x0, b.x0);
    a.y0 = std::max(a.y0, b.y0);
    a.x1 = std::min(a.x1, b.x1);
    a.y1 = std::min(a.y1, b.y1);
    return a.x0 < a.x1 && a.y0 < a.y1;
}

bool BoxIntersectRect(sBox& box, const sRect& r)
{
    sRect a = BoxToRect(box);
    const bool ok = RectIntersect(a, r);
    box = RectToBox(a);
    return ok;
}

void RectUnion(sRect& a, const sRect& b)
{
    // Empty rectangles are not skipped; one at (0, 0, 0, 0) still pulls the union to the origin.
    a.x0 = std::min(a.x0, b.x0);
    a.y0 = std::min(a.y0, b.y0);
    a.x1 = std::max(a.x1, b.x1);
    a.y1 = std::max(a.y1, b.y1);
}

void RectIncludePoint(sRect& r, const sPos& p)
{
    // The far edge is exclusive: with x from 0 to 4, p.x = 3 changes nothing and p.x = 4 moves x1
    // to 5.
    if (p.x < r.x0)
        r.x0 = p.x;
    else if (p.x >= r.x1)
        r.x1 = p.x + 1;
    if (p.y < r.y0)
        r.y0 = p.y;
    else if (p.y >= r.y1)
        r.y1 = p.y + 1;
}

void RectIncludeRect(sRect& a, const sRect& b)
{
    RectIncludePoint(a, {b.x0, b.y0});
    RectIncludePoint(a, {b.x1 - 1, b.y0});
    RectIncludePoint(a, {b.x0, b.y1 - 1});
    RectIncludePoint(a, {b.x1 - 1, b.y1 - 1});
}

void BoxUnion(sBox& a, const sBox& b)
{
    sRect r = BoxToRect(a);
    RectIncludeRect(r, BoxToRect(b));
    a = RectToBox(r);
}

int RectSubtract(const sRect& a, const sRect& b, sRect out[4])
{
    // Returns the parts of b outside a, and expects a to lie within b. The top and bottom strips
    // take b's full width, the side strips only a's height, so none overlap: a = (2, 3, 6, 7) in b
    // = (0, 0, 10, 10) gives areas 30, 8, 16 and 30, which is 100 - 16.
    int n = 0;
    if (b.y0 < a.y0)
        out[n++] = {b.x0, b.y0, b.x1, a.y0};
    if (b.x0 < a.x0)
        out[n++] = {b.x0, a.y0, a.x0, a.y1};
    if (a.x1 < b.x1)
        out[n++] = {a.x1, a.y0, b.x1, a.y1};
    if (a.y1 < b.y1)
        out[n++] = {b.x0, a.y1, b.x1, b.y1};
    return n;
}

namespace {

int32_t ClampAxisToExtent(int32_t v, int32_t origin, int32_t extent)
{
    if (extent <= 0)
        return origin;
    if (v < origin)
        return origin;
    if (v >= origin + extent)
        return origin + extent - 1;
    return v;
}

}  // namespace

void ClampPointToBox(sPos& p, const sBox& box)
{
    p.x = ClampAxisToExtent(p.x, box.x, box.w);
    p.y = ClampAxisToExtent(p.y, box.y, box.h);
}

void ClampPointToSize(sPos& p, const sSize& s)
{
    // The outer max wins, so an empty size gives 0 rather than -1.
    p.x = std::max(0, std::min(p.x, s.x - 1));
    p.y = std::max(0, std::min(p.y, s.y - 1));
}

void ClampPointToExtent(sPos& p, const sSize& s)
{
    // Unlike ClampPointToSize, this admits the position one past the last pixel.
    p.x = std::max(0, std::min(p.x, s.x));
    p.y = std::max(0, std::min(p.y, s.y));
}

bool ClampBoxIntoBox(sBox& box, const sBox& container)
{
    // A box too large for the container is left unchanged.
    if (container.w < box.w || container.h < box.h)
        return false;
    sPos origin = box.pos();
    ClampPointToBox(origin, {container.x, container.y, container.w - box.w, container.h - box.h});
    box.x = origin.x;
    box.y = origin.y;
    return true;
}

bool FitBox(sBox& box, const sBox& area, const sSize& image)
{
    // An empty image or area has no aspect ratio; fill the area rather than divide by zero.
    if (image.x <= 0 || image.y <= 0 || area.w <= 0 || area.h <= 0) {
        box = {0, 0, area.w, area.h};
        return true;
    }
    const float imageAspect = float(image.x) / float(image.y);
    const float areaAspect = float(area.w) / float(area.h);
    if (imageAspect == areaAspect) {
        box = {0, 0, area.w, area.h};
    } else if (imageAspect > areaAspect) {
        box.w = area.w;
        // The wider side fills the area and the other follows: 200 x 100 in 100 x 100 gives 100 x
        // 50 at y = 25, measured from the area's own corner. The product is taken in 64 bits
        // against overflow, and the minimum of 1 keeps very thin images visible.
        box.h = std::max<int32_t>(1, int32_t(int64_t(image.y) * area.w / image.x));
        box.x = 0;
        box.y = (area.h - box.h) / 2;
    } else {
        box.h = area.h;
        box.w = std::max<int32_t>(1, int32_t(int64_t(image.x) * area.h / image.y));
        box.y = 0;
        box.x = (area.w - box.w) / 2;
    }
    return true;
}

bool CenterOrFitBox(sBox& box, const sBox& area, const sSize& image)
{
    // An image that fits is centred at its own size, never enlarged: 50 x 20 in 100 x 100 lands at
    // (25, 40).
    if (image.x <= area.w && image.y <= area.h) {
        box = {(area.w - image.x) / 2, (area.h - image.y) / 2, image.x, image.y};
        return true;
    }
    return FitBox(box, area, image);
}

int32_t FixDiv(int32_t a, int32_t b)
{
    // Division by zero saturates by the sign of a, and 0 / 0 counts as 0. Otherwise the scales
    // cancel: 1 over 2 gives 32768, which is 0.5.
    if (b == 0)
        return a == 0 ? 0 : (a > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min());
    return RoundToInt32(double(a) / double(b) * 65536.0);
}

int32_t FixSqrt(int32_t a)
{
    if (a <= 0)
        return 0;
    return RoundToInt32(std::sqrt(double(a) / 65536.0) * 65536.0);
}

int32_t FixHypot(int32_t a, int32_t b)
{
    const double x = double(a) / 65536.0;
    const double y = double(b) / 65536.0;
    return RoundToInt32(std::sqrt(x * x + y * y) * 65536.0);
}

int32_t FloatToFix(float f) { return RoundToInt32(double(f) * 65536.0); }

int32_t RoundF(float f) { return RoundToInt32(double(f)); }

float FractionToFloat(const TFraction& f)
{
    if (f.Denominator == 0)
        return 32767.0f;
    return float(f.Numerator) / float(f.Denominator);
}

float HypotF(float x, float y) { return std::sqrt(x * x + y * y); }

void RotatePoint(sFPos& p, const sFPos& centre, float angle)
{
    const float c = float(std::cos(double(angle)));
    const float s = float(std::sin(double(angle)));
    // Both offsets are taken before p is written, because each new coordinate needs both old ones.
    const float dx = p.x - centre.x;
    const float dy = p.y - centre.y;
    p.x = centre.x + (dx * c - dy * s);
    p.y = centre.y + (dx * s + dy * c);
}

float AngleBetween(const sFPos& p, const sFPos& centre, const sFPos& q)
{
    const float ax = p.x - centre.x, ay = p.y - centre.y;
    const float bx = q.x - centre.x, by = q.y - centre.y;
    float la = HypotF(ax, ay);
    float lb = HypotF(bx, by);
    // A zero-length arm has a zero dot product; length 1 avoids 0 / 0 and the angle comes out as a
    // right angle.
    if (la == 0.0f)
        la = 1.0f;
    if (lb == 0.0f)
        lb = 1.0f;
    float cosine = (ax * bx + ay * by) / (la * lb);
    // Rounding can push the quotient slightly past 1, where acos would return NaN.
    cosine = std::max(-1.0f, std::min(1.0f, cosine));
    return float(std::acos(double(cosine)));
}

float PointAngle(const sFPos& p0, const sFPos& p1)
{
    const float dx = p1.x - p0.x;
    const float dy = p1.y - p0.y;
    if (dx != 0.0f)
        return float(std::atan2(double(dy), double(dx)));
    // Straight up gives 3/2 pi here, while atan2 gives values near -pi/2 just beside it, so
    // compare angles modulo a full turn.
    if (dy == 0.0f)
        return 0.0f;
    return dy > 0.0f ? 1.5707964f : 4.712389f;
}

float PointAngleI(const sPos& p0, const sPos& p1) { return PointAngle(PointToFPos(p0), PointToFPos(p1)); }

bool LineIntersect(sFPos& out, const sFPos& P0, const sFPos& P1, const sFPos& Q0, const sFPos& Q1)
{
    const float dqx = Q1.x - Q0.x;
    const float dqy = Q1.y - Q0.y;
    // s1 and s2 are signed triangle areas of P0 and P1 against line Q, with opposite sign
    // conventions, so s1 / sum is the crossing's place along P. For (0, 0)-(4, 4) and (0, 4)-(4,
    // 0) both are -8, t is 0.5 and the result (2, 2). t is not limited to 0..1, so the lines count
    // as endless.
    const float s1 = ((P0.y - Q0.y) * dqx - (P0.x - Q0.x) * dqy) / 2.0f;
    const float s2 = (dqx * (Q0.y - P1.y) - dqy * (Q0.x - P1.x)) / 2.0f;
    const float sum = s1 + s2;
    if (sum == 0.0f) {
        out = {0.0f, 0.0f};
        return false;
    }
    const float t = s1 / sum;
    out.x = P0.x + (P1.x - P0.x) * t;
    out.y = P0.y + (P1.y - P0.y) * t;
    return true;
}

bool LineIntersectClamped(sFPos& out, sFPos P0, sFPos P1, sFPos Q0, sFPos Q1, float limit)
{
    auto clamp = [limit](sFPos& p) {
        p.x = std::max(-limit, std::min(limit, p.x));
        p.y = std::max(-limit, std::min(limit, p.y));
    };
    clamp(P0);
    clamp(P1);
    clamp(Q0);
    clamp(Q1);
    const bool ok = LineIntersect(out, P0, P1, Q0, Q1);
    // Nearly parallel lines can meet far beyond the limit even with clamped ends, so the result is
    // clamped as well.
    clamp(out);
    return ok;
}
