#pragma once
// Elliptic dab rasteriser of the float renderer. A dab arrives decomposed into a half width rx, a
// half height ry and a shear s: in the row form each pixel row carries a horizontal chord of the
// axis-aligned ellipse (rx, ry) shifted sideways by s times the row's offset; the column form is the
// same with x and y exchanged. The result is a coverage map of the dab's clipped box (0 = the pixel
// is left alone), which the renderer hands to the stroke pixel pipeline row by row.

#include <climits>
#include <cstdint>
#include <vector>

#include "brush/grade_map5.h"

// Coverage of one dab over its box (x0, y0, w, h) in target coordinates. Row r < h touches the
// columns lo[r] <= c < hi[r] (relative to x0); outside that span the bytes are undefined. The
// buffers are reused from dab to dab and may hold more rows than h.
struct SDabCoverage {
    int x0 = 0;
    int y0 = 0;
    int w = 0;
    int h = 0;
    std::vector<uint8_t> cov;
    std::vector<int32_t> lo;
    std::vector<int32_t> hi;

    bool empty() const { return w <= 0 || h <= 0; }
    const uint8_t* row(int r) const { return cov.data() + static_cast<size_t>(r) * static_cast<size_t>(w); }
    uint8_t at(int x, int y) const;  // coverage at target (x, y); 0 outside the touched spans
    uint64_t total() const;          // sum of all coverage, for area checks
};

struct SDabInput {
    int targetW = 0;
    int targetH = 0;
    float x = 0.0f;  // dab position; the dab is centred on (x + 0.5, y + 0.5)
    float y = 0.0f;
    float p = 0.0f;  // strength 0..1
    float rx = 0.0f;
    float ry = 0.0f;
    float s = 0.0f;
    const CGradeMapObj5* map = nullptr;
    bool antiOff = false;
    // Only target rows rowLo <= y < rowHi are worked out, each exactly as in the whole dab, so
    // that bands of rows can be laid apart. The column form works out the whole dab; its caller
    // keeps to the rows it wants.
    int rowLo = INT32_MIN;
    int rowHi = INT32_MAX;
};

// Each answers false (and an empty result) when the dab lays nothing.
bool RasterSmallDab(const SDabInput& in, SDabCoverage& out);   // 6 x 6 supersampling, row form
bool RasterRowDab(const SDabInput& in, SDabCoverage& out);     // rim supersampled, interior from tables
bool RasterColumnDab(const SDabInput& in, SDabCoverage& out);  // the row dab with x and y exchanged

// Plain versions: every column of a line is supersampled and every interior pixel looked up,
// without the run fill; every sample of a small dab tested on its own. They define what the fast
// versions must produce.
bool RasterRowDabReference(const SDabInput& in, SDabCoverage& out);
bool RasterSmallDabReference(const SDabInput& in, SDabCoverage& out);
bool RasterColumnDabReference(const SDabInput& in, SDabCoverage& out);
