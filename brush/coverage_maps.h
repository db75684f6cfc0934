#pragma once
// Fixed-point rasterisers that sample a disc or a rotated ellipse into a caller's integer map: the
// area map holds the covered fraction of each pixel, the radius map each pixel's distance from the
// centre as a fraction of the radius. Everything is 16.16 (kFix16One = one pixel, or 1.0).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/geometry.h"

inline constexpr int32_t kFix16One = 65536;
inline constexpr int32_t kFix16Half = 32768;

inline int32_t Fix16Floor(int32_t v) { return v >> 16; }
inline int32_t Fix16Ceil(int32_t v) { return static_cast<int32_t>((static_cast<int64_t>(v) + 65535) >> 16); }
inline int32_t Fix16Mul(int32_t a, int32_t b) { return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16); }

// A width x height map of 32-bit cells, row-major; the owner sizes and zeroes it.
struct SCoverageMap {
    int32_t W = 0;
    int32_t H = 0;
    std::vector<int32_t> cells;

    // False (map left empty) when the size is refused or memory cannot be had.
    bool alloc(int32_t w, int32_t h);
    void fill(int32_t v) { std::fill(cells.begin(), cells.end(), v); }
    int32_t* row(int32_t y) { return cells.data() + static_cast<size_t>(y) * static_cast<size_t>(W); }
    const int32_t* row(int32_t y) const { return cells.data() + static_cast<size_t>(y) * static_cast<size_t>(W); }
    int32_t at(int32_t x, int32_t y) const { return row(y)[x]; }
};

// A rotated ellipse: AA x^2 + BB xy + CC y^2 = DD around its centre; w, h the half box.
struct SEllipseParam {
    float a = 0, b = 0;
    float rad = 0, sn = 0, cn = 1;
    float AA = 0, BB = 0, CC = 0, DD = 0, det = 0;
    float w = 0, h = 0;
    float IR = 0;
    float Flat = 1, IFlat = 1;
};
// Semi-axis a (pixels), flatness b / a (0 < flat), rotation in radians.
void MakeEllipseParam(SEllipseParam& e, float a, float flat, float rad);

// Pixel box of a shape of half extents (rx, ry) at (cx, cy), all 16.16; max edges inclusive.
struct SShapeBounds {
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};
SShapeBounds ShapeBounds(int32_t cx, int32_t cy, int32_t rx, int32_t ry);

// Coverage of the span x0..x1 over the pixels floor(x0) .. ceil(x1) - 1, `step` entries apart, at
// most `room` entries; answers the number written.
int SpanCoverage(int32_t x0, int32_t x1, int32_t weight, int32_t* out, ptrdiff_t step, int room);

// Each routine answers the centre pixel's place in the map.
sPos DiscAreaMapRows(SCoverageMap& map, int32_t cx, int32_t cy, int32_t r);
sPos DiscAreaMapColumns(SCoverageMap& map, int32_t cx, int32_t cy, int32_t r);
sPos DiscRadiusMap(SCoverageMap& map, int32_t cx, int32_t cy, bool rows, int32_t r);
sPos EllipseAreaMapRows(SCoverageMap& map, int32_t cx, int32_t cy, const SEllipseParam& e);
sPos EllipseAreaMapColumns(SCoverageMap& map, int32_t cx, int32_t cy, const SEllipseParam& e);
sPos EllipseRadiusMap(SCoverageMap& map, int32_t cx, int32_t cy, bool rows, const SEllipseParam& e);
