// Small plane-geometry helpers shared by the ruler sources (not part of any public interface).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "aids/ruler_lines.h"
#include "image/geometry.h"

namespace ruler_math {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 6.28318530717959f;
inline constexpr float kHalfPi = 1.57079632679490f;

inline sFPos Add(const sFPos& a, const sFPos& b) { return {a.x + b.x, a.y + b.y}; }
inline sFPos Sub(const sFPos& a, const sFPos& b) { return {a.x - b.x, a.y - b.y}; }
inline sFPos Scale(const sFPos& a, float k) { return {a.x * k, a.y * k}; }
inline sFPos Dir(float a) { return {std::cos(a), std::sin(a)}; }
inline float Dist2(const sFPos& a, const sFPos& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}
inline float Dist(const sFPos& a, const sFPos& b) { return std::sqrt(Dist2(a, b)); }

// Intersection of the infinite lines a1-a2 and b1-b2, all coordinates held within +-2^31.
inline bool Meet(sFPos& out, const sFPos& a1, const sFPos& a2, const sFPos& b1, const sFPos& b2)
{
    return LineIntersectClamped(out, a1, a2, b1, b2, kRulerLimit);
}
// Intersection of the line through p along direction d with the line through q along e.
inline bool MeetAlong(sFPos& out, const sFPos& p, const sFPos& d, const sFPos& q, const sFPos& e)
{
    return Meet(out, p, Add(p, Scale(d, 10.0f)), q, Add(q, Scale(e, 10.0f)));
}
// Intersection with out left untouched when the lines do not meet.
inline bool MeetKeep(sFPos& out, const sFPos& a1, const sFPos& a2, const sFPos& b1, const sFPos& b2)
{
    sFPos r;
    if (!Meet(r, a1, a2, b1, b2))
        return false;
    out = r;
    return true;
}
inline sFPos Rotated(sFPos p, const sFPos& c, float a)
{
    RotatePoint(p, c, a);
    return p;
}
// One step of +-2 pi towards [-pi, pi].
inline float Wrap(float x)
{
    if (x > kPi)
        return x - kTwoPi;
    if (x < -kPi)
        return x + kTwoPi;
    return x;
}
// Every coordinate held within +-2^31.
inline sFPos Clamp31(sFPos p)
{
    auto c = [](float v) {
        if (v >= 2147483647.0f)
            return 2147483648.0f;
        if (v < -2147483647.0f)
            return -2147483648.0f;
        return v;
    };
    return {c(p.x), c(p.y)};
}
// Foot of the perpendicular from p on the line a-b.
inline bool Foot(sFPos& out, const sFPos& p, const sFPos& a, const sFPos& b)
{
    const sFPos d = Sub(b, a);
    return Meet(out, a, b, p, {p.x - d.y, p.y + d.x});
}

// Little-endian fields of the stored ruler records.
inline void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void PutF32(uint8_t* p, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(p, v);
}
inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline float GetF32(const uint8_t* p)
{
    const uint32_t v = GetU32(p);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

}  // namespace ruler_math
