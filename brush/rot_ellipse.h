// An ellipse given by three points: a0 and b0 end one diameter, c0 a second half diameter from
// the centre. The longer of the two is a principal axis; the ellipse passes through all three
// points. The record holds the row equation (x of the ellipse's edge on any row) that the
// ellipse filler and the ellipse tools of the document window walk, in single precision as
// recorded fills were computed.
#pragma once

#include <cstdint>
#include <vector>

#include "image/geometry.h"

struct SRotEllipse {
    bool enable = false;
    float det = 0.0f;
    sFPos a0{0, 0}, b0{0, 0}, c0{0, 0};  // the defining points
    sFPos a1{0, 0}, b1{0, 0}, c1{0, 0};  // the same relative to the centre
    sFPos o1{0, 0};                      // the centre
    float A2 = 0, B2 = 0, L = 0, M = 0, N = 0, P = 0, Q = 0;
    float k1 = 0;  // half height
    sFRange rngFY{0, 0};
    sRange rngY{0, 0};

    // Builds the record; false (enable clear) for coincident diameter ends or collinear points.
    bool setup(const sFPos& a, const sFPos& b, const sFPos& c);
    // The 0, 1 or 2 edge points of integer row y, in increasing x; returns how many.
    int rowPoints(int32_t y, float xs[2]) const;
};

// Mode 0: the edge points of every row of the ellipse, row by row. Mode 1: a closed outline
// polygon that follows the ellipse, rotated or not. False for a degenerate ellipse, an unknown
// mode or a failed allocation; count is the number of points.
bool MakeRotEllipsePoints(std::vector<sFPos>& points, const sFPos& a0, const sFPos& b0, const sFPos& c0,
                          int32_t& count, int32_t mode, SRotEllipse* ellipse = nullptr);
