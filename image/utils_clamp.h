// Clamps, ranges and swaps on plain integers and singles. Everything is constexpr and inline:
// these sit inside pixel and geometry loops all over the program.
#pragma once

#include <cstdint>
#include <utility>

#include "image/geometry.h"

constexpr int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

constexpr void ClampVar(int32_t& v, int32_t lo, int32_t hi)
{
    v = Clamp(v, lo, hi);
}

// A NaN passes through unchanged, as it fails both comparisons.
constexpr float ClampF(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

constexpr bool IsInRange(int32_t v, int32_t lo, int32_t hi)
{
    return lo <= v && v <= hi;
}

constexpr bool IsInRangeF(float v, float lo, float hi)
{
    return lo <= v && v <= hi;
}

constexpr void RangeSet(sRange& r, int32_t a, int32_t b)
{
    r.min = a < b ? a : b;
    r.max = a < b ? b : a;
}

constexpr void RangeExtend(sRange& r, int32_t v)
{
    if (v < r.min)
        r.min = v;
    else if (v > r.max)
        r.max = v;
}

constexpr bool RangeContains(const sRange& r, int32_t v)
{
    return r.min <= v && v <= r.max;
}

// lo and hi come in holding two values in either order; they leave holding the smallest and the
// largest of those two and v.
constexpr void MinMax3(int32_t& lo, int32_t& hi, int32_t v)
{
    if (lo > hi)
        std::swap(lo, hi);
    if (v < lo)
        lo = v;
    else if (v > hi)
        hi = v;
}

constexpr void SwapInt(int32_t& a, int32_t& b)
{
    std::swap(a, b);
}

constexpr void SwapF(float& a, float& b)
{
    std::swap(a, b);
}

template <class T>
constexpr void SwapPointer(T*& a, T*& b)
{
    std::swap(a, b);
}

constexpr void SwapByte(uint8_t& a, uint8_t& b)
{
    std::swap(a, b);
}

constexpr void SwapWordBytes(uint16_t& w)
{
    w = uint16_t((w >> 8) | (w << 8));
}
