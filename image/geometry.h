// Geometry records shared by every subsystem: sizes, rectangles, boxes, ranges and points in
// integer, single precision and 16.16 fixed point, and the small algebra that converts, clips and
// joins them. Records are plain data with the field order of the stored formats; nothing here
// allocates or fails other than by returning false.
#pragma once

#include <cstdint>
#include <vector>

// Integer point (the layout of a platform point: x then y).
struct sPos {
    int32_t x, y;

    bool operator==(const sPos&) const = default;
};

struct sSize {
    int32_t x, y;  // width, height

    bool operator==(const sSize&) const = default;
};

// Corners; x1 and y1 are exclusive. Same memory layout as a platform rectangle.
struct sRect {
    int32_t x0, y0, x1, y1;

    sPos p0() const { return {x0, y0}; }
    sPos p1() const { return {x1, y1}; }

    bool operator==(const sRect&) const = default;
};

// Platform rectangle (left, top, right, bottom), used only where a routine hands one over.
struct TRect {
    int32_t Left, Top, Right, Bottom;

    bool operator==(const TRect&) const = default;
};

// Origin and size.
struct sBox {
    int32_t x, y, w, h;

    sPos pos() const { return {x, y}; }
    sSize size() const { return {w, h}; }

    bool operator==(const sBox&) const = default;
};

struct sRange {
    int32_t min, max;  // closed

    bool operator==(const sRange&) const = default;
};

struct sFRange {
    float min, max;

    bool operator==(const sFRange&) const = default;
};

struct sFPos {
    float x, y;

    bool operator==(const sFPos&) const = default;
};

struct sFSize {
    float x, y;

    bool operator==(const sFSize&) const = default;
};

// Float rectangle, ends exclusive.
struct sFRect {
    float x0, y0, x1, y1;

    sFPos p0() const { return {x0, y0}; }
    sFPos p1() const { return {x1, y1}; }

    bool operator==(const sFRect&) const = default;
};

// 16.16 fixed point position and size.
struct sFXPos {
    int32_t x, y;

    bool operator==(const sFXPos&) const = default;
};

struct sFXSize {
    int32_t x, y;

    bool operator==(const sFXSize&) const = default;
};

struct TFraction {
    int32_t Numerator, Denominator;

    bool operator==(const TFraction&) const = default;
};

// One untyped parameter word of recorded events and filter parameters: the same four bytes read
// as one integer, two halves, four bytes or a float.
union LDATA {
    int32_t all;
    struct {
        uint16_t w0, w1;
    };
    struct {
        int16_t s0, s1;
    };
    struct {
        uint8_t b0, b1, b2, b3;
    };
    float _float;
};
static_assert(sizeof(LDATA) == 4);
static_assert(sizeof(sRect) == 16 && sizeof(sBox) == 16);

// Pointer aliases for foreign buffers. The original declared them as huge arrays purely for
// indexing; a plain pointer indexes the same way.
using paInt = int32_t*;
using paBYTE = uint8_t*;
using PAfixp = int32_t*;
using pasPos = sPos*;
using pasFPos = sFPos*;
using psPos = sPos*;
using psSize = sSize*;
using psRect = sRect*;
using psBox = sBox*;
using psRange = sRange*;
using psFPos = sFPos*;
using psFXPos = sFXPos*;
using psFXSize = sFXSize*;
using TBoolArray = std::vector<bool>;

// 16.16 fixed point.
inline constexpr int32_t kFixShift = 16;
inline constexpr int32_t kFixOne = 1 << kFixShift;
inline constexpr int32_t kFixFracMask = kFixOne - 1;

// ---- conversions ----

inline sRect SizeToRect(const sSize& s) { return {0, 0, s.x, s.y}; }
inline TRect SizeToTRect(const sSize& s) { return {0, 0, s.x, s.y}; }
inline sBox SizeToBox(const sSize& s) { return {0, 0, s.x, s.y}; }
inline sBox MakeBox(const sPos& p, const sSize& s) { return {p.x, p.y, s.x, s.y}; }
inline sRect MakeRect(const sPos& p, const sSize& s) { return {p.x, p.y, p.x + s.x, p.y + s.y}; }
inline sRect BoxToRect(const sBox& b) { return {b.x, b.y, b.x + b.w, b.y + b.h}; }
inline TRect BoxToTRect(const sBox& b) { return {b.x, b.y, b.x + b.w, b.y + b.h}; }
inline sBox RectToBox(const sRect& r) { return {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}; }
inline sBox TRectToBox(const TRect& r) { return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top}; }
inline sSize RectToSize(const sRect& r) { return {r.x1 - r.x0, r.y1 - r.y0}; }
inline sFRect RectToFRect(const sRect& r) { return {float(r.x0), float(r.y0), float(r.x1), float(r.y1)}; }
inline sFRect BoxToFRect(const sBox& b)
{
    return {float(b.x), float(b.y), float(b.x + b.w), float(b.y + b.h)};
}
sRect FRectToRect(const sFRect& r);
inline sBox FRectToBox(const sFRect& r) { return RectToBox(FRectToRect(r)); }
void BoxNormalize(sBox& b);
sBox BoxFromPoints(const sPos& p0, const sPos& p1);
sFRect FRectFromPoints(const sFPos& p, const sFPos& q);
inline sFPos PointToFPos(const sPos& p) { return {float(p.x), float(p.y)}; }
sPos FPosToPoint(const sFPos& p);
inline void RectClear(sRect& r) { r = {0, 0, 0, 0}; }

// ---- clipping and joining (in place on the first argument) ----

bool RectIntersect(sRect& a, const sRect& b);
inline bool RectClipToSize(sRect& r, const sSize& s) { return RectIntersect(r, SizeToRect(s)); }
bool FRectIntersect(sFRect& a, const sFRect& b);
bool BoxIntersectRect(sBox& box, const sRect& r);
inline bool BoxClipToSize(sBox& box, const sSize& s) { return BoxIntersectRect(box, SizeToRect(s)); }
inline bool BoxIntersect(sBox& box, const sBox& box2) { return BoxIntersectRect(box, BoxToRect(box2)); }
void RectUnion(sRect& a, const sRect& b);
// A rectangle of no area: nothing to draw, merge or update.
inline bool RectIsEmpty(const sRect& r) { return r.x1 <= r.x0 || r.y1 <= r.y0; }
// a := the smallest rectangle holding both; a rectangle of no area adds nothing.
inline void RectUnite(sRect& a, const sRect& b)
{
    if (RectIsEmpty(b)) return;
    if (RectIsEmpty(a))
        a = b;
    else
        RectUnion(a, b);
}
void RectIncludePoint(sRect& r, const sPos& p);
void RectIncludeRect(sRect& a, const sRect& b);
void BoxUnion(sBox& a, const sBox& b);
inline void BoxInset(sBox& b, int32_t n) { b.x += n; b.y += n; b.w -= 2 * n; b.h -= 2 * n; }
inline void RectInset(sRect& r, int32_t n) { r.x0 += n; r.y0 += n; r.x1 -= n; r.y1 -= n; }
inline void RectInflate(sRect& r, int32_t n) { r.x0 -= n; r.y0 -= n; r.x1 += n; r.y1 += n; }
inline void RectOffset(sRect& r, int32_t dx, int32_t dy) { r.x0 += dx; r.y0 += dy; r.x1 += dx; r.y1 += dy; }
inline void BoxOffset(sBox& b, int32_t dx, int32_t dy) { b.x += dx; b.y += dy; }
// The parts of b outside a (at most 4 bands, top, left, right, bottom); exact when a lies in b.
int RectSubtract(const sRect& a, const sRect& b, sRect out[4]);
inline int32_t RectArea(const sRect& r) { return (r.x1 - r.x0) * (r.y1 - r.y0); }

// ---- tests ----

inline bool RectContainsPoint(const sRect& r, const sPos& p)
{
    return r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1;
}
inline bool FRectContainsPoint(const sFRect& r, float x, float y)
{
    return r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1;
}
inline bool BoxContainsPoint(const sBox& b, const sPos& p)
{
    return b.x <= p.x && p.x < b.x + b.w && b.y <= p.y && p.y < b.y + b.h;
}
inline bool SizeContainsPoint(const sPos& p, const sSize& s)
{
    return 0 <= p.x && p.x <= s.x - 1 && 0 <= p.y && p.y <= s.y - 1;
}
// Unsigned comparison, so a negative coordinate is never inside.
inline bool IsInsideSize(int32_t x, int32_t y, int32_t w, int32_t h)
{
    return uint32_t(x) < uint32_t(w) && uint32_t(y) < uint32_t(h);
}
inline bool SizeCovers(const sSize& a, const sSize& b) { return a.x >= b.x && a.y >= b.y; }
inline bool SizeCoversWH(int32_t w1, int32_t h1, int32_t w2, int32_t h2)
{
    return uint32_t(w2) >= uint32_t(w1) && uint32_t(h2) >= uint32_t(h1);
}
inline bool BoxInsideSize(const sBox& b, const sSize& s)
{
    return b.x >= 0 && b.y >= 0 && b.x + b.w <= s.x && b.y + b.h <= s.y;
}

// ---- placement ----

void ClampPointToBox(sPos& p, const sBox& box);
void ClampPointToSize(sPos& p, const sSize& s);
void ClampPointToExtent(sPos& p, const sSize& s);
bool ClampBoxIntoBox(sBox& box, const sBox& container);
bool FitBox(sBox& box, const sBox& area, const sSize& image);
bool CenterOrFitBox(sBox& box, const sBox& area, const sSize& image);

// ---- 16.16 fixed point ----

inline int32_t FixMul(int32_t a, int32_t b) { return int32_t(uint64_t(int64_t(a) * b) >> 16); }
int32_t FixDiv(int32_t a, int32_t b);
int32_t FixSqrt(int32_t a);
int32_t FixHypot(int32_t a, int32_t b);
inline float FixToFloat(int32_t a) { return float(a) / 65536.0f; }
int32_t FloatToFix(float f);
inline sFPos FixPointToFPos(const sFXPos& p) { return {FixToFloat(p.x), FixToFloat(p.y)}; }
int32_t RoundF(float f);
inline int32_t FixToInt(int32_t a) { return a >> kFixShift; }
inline int32_t FixFloor(int32_t a) { return a >> kFixShift; }
inline int32_t FixCeil(int32_t a) { return int32_t((int64_t(a) + kFixFracMask) >> kFixShift); }
inline int32_t FixCeilFix(int32_t a) { return int32_t((uint32_t(a) + kFixFracMask) & ~uint32_t(kFixFracMask)); }
inline int32_t FixFrac(int32_t a) { return a & kFixFracMask; }
float FractionToFloat(const TFraction& f);

// ---- plane geometry (Single precision, angles in radians) ----

float HypotF(float x, float y);
void RotatePoint(sFPos& p, const sFPos& centre, float angle);
float AngleBetween(const sFPos& p, const sFPos& centre, const sFPos& q);
float PointAngle(const sFPos& p0, const sFPos& p1);
float PointAngleI(const sPos& p0, const sPos& p1);
bool LineIntersect(sFPos& out, const sFPos& P0, const sFPos& P1, const sFPos& Q0, const sFPos& Q1);
bool LineIntersectClamped(sFPos& out, sFPos P0, sFPos P1, sFPos Q0, sFPos Q1, float limit);
