// The anti-aliased shapes of the offscreen surface: circles, rings, ellipses, triangles and lines.
// Each clips its bounding box once and walks only the clipped box; coverage comes from an edge
// function evaluated at each pixel's integer coordinates.
#include <algorithm>
#include <cmath>

#include "controls/memory_graphic.h"

namespace {

float Dist(float dx, float dy) { return std::sqrt(dx * dx + dy * dy); }

// 16.16 fixed point of the line stepper.
constexpr int32_t kFix16Shift = 16;
// A coordinate times this is its 16.16 form: 3.25 becomes 212992, whose high part is 3 and whose
// low 16 bits hold 16384, a quarter.
constexpr float kFix16One = 65536.0f;
// Serves both as the mask of the fraction and as the full weight, so the two weights of a step add
// up to 65535 and kLineWeightScale divides by the same number.
constexpr int32_t kFix16Frac = 0xFFFF;
// A weight of 0..65535 times an alpha byte, back to 0..1.
constexpr float kLineWeightScale = 255.0f * 65535.0f;

}  // namespace

// Takes the centre and radius in image coordinates with fractions. The distance is measured from x
// + i and y + j, not from the corner of the box, so a box cut at the image's edge shows part of
// the same circle and does not move or shrink it.
bool TMemoryGraphic::FillCircle(TPointSingle center, float radius, TColor32 c, TBlendProc blendRGB,
                                TBlendProc blendA)
{
    const int32_t left = int32_t(std::floor(center.x - radius - 0.5f));
    const int32_t top = int32_t(std::floor(center.y - radius - 0.5f));
    const int32_t side = int32_t(std::ceil(2.0f * radius)) + 2;
    int32_t x, y, w, h;
    if (!CalcDrawRect(x, y, w, h, left, top, side, side)) return false;
    for (int32_t j = 0; j < h; ++j) {
        TColor32* d = Seek(x, y + j);
        const float dy = float(y + j) - center.y;
        for (int32_t i = 0; i < w; ++i) {
            // Coverage is 1 at the radius and runs out one pixel beyond it: with radius 3, a pixel
            // at distance 3 gets 1, at 3.5 gets 0.5, and at 4 gets 0 and is left alone. Further
            // in, the value exceeds 1 and is passed on uncapped.
            const float cov = radius - Dist(float(x + i) - center.x, dy) + 1.0f;
            if (cov > 0.0f) BlendPixel(d + i, c, cov, blendRGB, blendA);
        }
    }
    return true;
}

// Fits the circle into the box that CalcDrawRect returns, unlike the overload that takes a centre:
// where that box is smaller than the diameter, the circle shrinks to its shorter side and stays at
// its top left corner.
bool TMemoryGraphic::FillCircle(sPos pos, int32_t diameter, TColor32 c, TBlendProc blendRGB, TBlendProc blendA)
{
    int32_t x, y, w, h;
    if (!CalcDrawRect(x, y, w, h, pos.x, pos.y, diameter, diameter)) return false;
    const int32_t m = std::min(w, h);
    // The radius counts from pixel to pixel, so the outermost pixels of the middle row still get
    // full coverage. A side of 5 gives r = 2, centred on pixel 2; a side of 4 gives 1.5, centred
    // between pixels 1 and 2; a side of 1 gives 0 and one full pixel.
    const float r = float(m - 1) / 2.0f;
    for (int32_t j = 0; j < m; ++j) {
        TColor32* d = Seek(x, y + j);
        for (int32_t i = 0; i < m; ++i) {
            const float cov = r - Dist(float(i) - r, float(j) - r) + 1.0f;
            if (cov > 0.0f) BlendPixel(d + i, c, cov, blendRGB, blendA);
        }
    }
    return true;
}

float RingCoverage(float dist, float r, float ri)
{
    const float e = dist - ri, g = r - dist + 1.0f;
    if (e > 1.0f) return g;
    if (g >= 0.0f && g <= 1.0f) return e * g;
    if (g > 1.0f) return e;
    return 0.0f;
}

bool TMemoryGraphic::DrawCircle(sPos pos, int32_t diameter, int32_t edge, TColor32 c, TBlendProc blendRGB,
                                TBlendProc blendA)
{
    int32_t x, y, w, h;
    if (!CalcDrawRect(x, y, w, h, pos.x, pos.y, diameter, diameter)) return false;
    const int32_t m = std::min(w, h);
    const float r = float(m - 1) / 2.0f;
    const float ri = r - float(edge);
    // An edge as wide as the radius or wider leaves no hole, and the ring becomes a disc: a side
    // of 5 has r = 2, so edge 2 already ends here.
    if (ri <= 0.0f) return FillCircle(pos, diameter, c, blendRGB, blendA);
    for (int32_t j = 0; j < m; ++j) {
        TColor32* d = Seek(x, y + j);
        for (int32_t i = 0; i < m; ++i) {
            const float dist = Dist(float(i) - r, float(j) - r);
            if (dist < ri) {
                // The hole is symmetric: carry on at the mirror image of this column.
                i = std::max(i, m - i - 1);
                // The loop's increment steps past the mirror column. With m = 11 and edge 1, the
                // middle row meets the hole at column 2, jumps to 8 and goes on at 9. The max
                // above matters in the right half, where the mirror lies behind: without it the
                // loop would go back and never end.
                continue;
            }
            const float cov = RingCoverage(dist, r, ri);
            if (cov > 0.0f) BlendPixel(d + i, c, cov, blendRGB, blendA);
        }
    }
    return true;
}

namespace {

// An ellipse as its two foci see it: the larger radius lies along the angle.
struct SEllipse {
    // a is the larger radius and b the smaller, cx and cy are the centre, and fx and fy lead from
    // the centre to one focus; the other focus lies at the opposite offset.
    float a, b, cx, cy, fx, fy;

    SEllipse(TPointSingle center, float ra, float rb, float radian)
    {
        // Sorting the radii drops the order in which they were given: 3 by 5 and 5 by 3 at the
        // same angle are the same ellipse.
        a = std::max(ra, rb);
        b = std::min(ra, rb);
        cx = center.x;
        cy = center.y;
        // The foci lie sqrt(a² - b²) from the centre: 4 for radii 5 and 3, and 0 for a circle,
        // where both fall on the centre. The max keeps the root from a negative argument.
        const float f = std::sqrt(std::max(0.0f, a * a - b * b));
        fx = f * std::cos(radian);
        fy = f * std::sin(radian);
    }
    // Positive inside, 1 a pixel in from the edge.
    float coverage(float px, float py, float scale = 1.0f) const
    {
        // The distances to the two foci add up to 2a on the ellipse, less inside and more outside.
        // scale shrinks the foci offsets and that sum together, which gives a smaller ellipse of
        // the same shape around the same centre.
        const float d1 = Dist(px - (cx + fx * scale), py - (cy + fy * scale));
        const float d2 = Dist(px - (cx - fx * scale), py - (cy - fy * scale));
        // On the ellipse the value is exactly 1. The factor a / 2b makes it fall by about 1 per
        // pixel beyond the ends of the short axis; beyond the ends of the long axis it falls
        // faster, by a / b per pixel. For radii 5 and 3 the centre gives (10 - 8) * 5 / 6 + 1,
        // about 2.67. b must not be 0.
        return (2.0f * a * scale - d1 - d2) * (a / (2.0f * b)) + 1.0f;
    }
};

}  // namespace

bool TMemoryGraphic::FillEllipse(TPointSingle center, TPointSingle radius, float radian, TColor32 c,
                                 TBlendProc blendRGB, TBlendProc blendA)
{
    // Raising both radii to at least 1 keeps the division by b in coverage() valid, so a radius of
    // 0 still draws a small ellipse.
    const SEllipse el(center, std::max(radius.x, 1.0f), std::max(radius.y, 1.0f), radian);
    // The box is a square built on the larger radius, because the angle can point the long axis in
    // any direction.
    const int32_t left = int32_t(std::floor(center.x - el.a - 0.5f));
    const int32_t top = int32_t(std::floor(center.y - el.a - 0.5f));
    const int32_t side = int32_t(std::ceil(2.0f * el.a + 2.0f));
    int32_t x, y, w, h;
    if (!CalcDrawRect(x, y, w, h, left, top, side, side)) return false;
    for (int32_t j = 0; j < h; ++j) {
        TColor32* d = Seek(x, y + j);
        for (int32_t i = 0; i < w; ++i) {
            const float cov = el.coverage(float(x + i), float(y + j));
            if (cov > 0.0f) BlendPixel(d + i, c, cov, blendRGB, blendA);
        }
    }
    return true;
}

// Two colours: c1 fills an inner ellipse of minRad times the size, c2 the rest out to the edge.
// minRad at 1 or above leaves only c1.
bool TMemoryGraphic::FillEllipse(TPointSingle center, TPointSingle radius, float minRad, float radian, TColor32 c1,
                                 TColor32 c2, TBlendProc blendRGB, TBlendProc blendA)
{
    if (minRad >= 1.0f) return FillEllipse(center, radius, radian, c1, blendRGB, blendA);
    const SEllipse el(center, radius.x, radius.y, radian);
    // An inner ellipse too thin to matter leaves only c2: b = 10 with minRad = 0.0003 gives 0.003,
    // under 1/255. A radius of 0 also ends here, before coverage() could divide by it, and the
    // plain overload then raises it to 1.
    if (el.b * minRad < 1.0f / 255.0f) return FillEllipse(center, radius, radian, c2, blendRGB, blendA);
    const int32_t left = int32_t(std::floor(center.x - el.a - 0.5f));
    const int32_t top = int32_t(std::floor(center.y - el.a - 0.5f));
    const int32_t side = int32_t(std::ceil(2.0f * el.a + 2.0f));
    int32_t x, y, w, h;
    if (!CalcDrawRect(x, y, w, h, left, top, side, side)) return false;
    for (int32_t j = 0; j < h; ++j) {
        TColor32* d = Seek(x, y + j);
        for (int32_t i = 0; i < w; ++i) {
            const float px = float(x + i), py = float(y + j);
            const float cov = el.coverage(px, py);
            if (cov <= 0.0f) continue;
            // The inner ellipse has the same centre and angle at minRad of the size; its own edge
            // term (a / 2b is the same ratio) runs from the outer to the inner colour.
            const float k = el.coverage(px, py, minRad);
            // k is 1 on the inner ellipse itself, so the mix lies just outside it. The mix uses
            // the caller's own blend procedures with c2 as the background, and its result is then
            // blended onto the surface with the coverage of the outer edge.
            TColor32 col;
            if (k >= 1.0f)
                col = c1;
            else if (k <= 0.0f)
                col = c2;
            else
                col = MakeColor32(blendRGB(c2.b, c1.b, k), blendRGB(c2.g, c1.g, k), blendRGB(c2.r, c1.r, k),
                                  blendA(c2.a, c1.a, k));
            BlendPixel(d + i, col, cov, blendRGB, blendA);
        }
    }
    return true;
}

bool TMemoryGraphic::GradientEllipse(TPointSingle center, TPointSingle radius, float radian, TColor32 c,
                                     TMapProc map, float flat, float add, TBlendProc blendRGB, TBlendProc blendA)
{
    // Written as a negated test so that NaN radii fail too. Past it b is above 0, as the divisions
    // below need.
    if (!(radius.x > 0.0f && radius.y > 0.0f)) return false;
    const SEllipse el(center, radius.x, radius.y, radian);
    const int32_t left = int32_t(std::floor(center.x - el.a - 0.5f));
    const int32_t top = int32_t(std::floor(center.y - el.a - 0.5f));
    const int32_t side = int32_t(std::ceil(2.0f * el.a + 2.0f));
    int32_t x, y, w, h;
    if (!CalcDrawRect(x, y, w, h, left, top, side, side)) return false;
    // Turning a pixel's offset back by the angle gives u along the long axis and v across it, so
    // the rest can treat the ellipse as upright.
    const float cs = std::cos(-radian), sn = std::sin(-radian);
    // Stretching v turns an ellipse two pixels larger on each radius into a circle of radius a +
    // 2. With radii 18 and 8 the stretch is 2: the end of the short axis lies at 16 / 20 = 0.8 and
    // that of the long axis at 0.9, so the map sees a position below 1 on the whole ellipse.
    const float stretch = (el.a + 2.0f) / (el.b + 2.0f);
    // With flat or add at 1 or more the map is not consulted, and the ellipse is filled evenly
    // with its smooth edge.
    const bool plain = flat >= 1.0f || add >= 1.0f;
    for (int32_t j = 0; j < h; ++j) {
        TColor32* d = Seek(x, y + j);
        for (int32_t i = 0; i < w; ++i) {
            const float px = float(x + i), py = float(y + j);
            // The cap is needed because e multiplies the map's value: deep inside, coverage is
            // well above 1 and would swamp the gradient.
            const float e = std::min(1.0f, el.coverage(px, py));
            if (e <= 0.0f) continue;
            float cov = e;
            if (!plain) {
                const float ox = px - center.x, oy = py - center.y;
                const float u = ox * cs - oy * sn, v = (ox * sn + oy * cs) * stretch;
                cov = e * AirMapValue(map, Dist(u, v) / (el.a + 2.0f), flat, add);
            }
            if (cov > 0.0f) BlendPixel(d + i, c, cov, blendRGB, blendA);
        }
    }
    return true;
}

// Without a map the opacity falls in a straight line from 1 at the centre to 0 on the ellipse. It
// needs no edge term, since the colour has already faded out there.
bool TMemoryGraphic::GradientEllipse(TPointSingle center, TPointSingle radius, float radian, TColor32 c,
                                     TBlendProc blendRGB, TBlendProc blendA)
{
    if (!(radius.x > 0.0f && radius.y > 0.0f)) return false;
    const SEllipse el(center, radius.x, radius.y, radian);
    const int32_t left = int32_t(std::floor(center.x - el.a - 0.5f));
    const int32_t top = int32_t(std::floor(center.y - el.a - 0.5f));
    const int32_t side = int32_t(std::ceil(2.0f * el.a + 2.0f));
    int32_t x, y, w, h;
    if (!CalcDrawRect(x, y, w, h, left, top, side, side)) return false;
    const float cs = std::cos(-radian), sn = std::sin(-radian);
    // Makes the ellipse a circle of radius a: with radii 10 and 5, a point 2.5 across the long
    // axis counts as 5 away and gets 0.5.
    const float stretch = el.a / el.b;
    for (int32_t j = 0; j < h; ++j) {
        TColor32* d = Seek(x, y + j);
        for (int32_t i = 0; i < w; ++i) {
            const float ox = float(x + i) - center.x, oy = float(y + j) - center.y;
            const float u = ox * cs - oy * sn, v = (ox * sn + oy * cs) * stretch;
            const float cov = 1.0f - Dist(u, v) / el.a;
            if (cov > 0.0f) BlendPixel(d + i, c, cov, blendRGB, blendA);
        }
    }
    return true;
}

namespace {

// The edge-function constants of a triangle whose sides span `along` pixels beside a base of
// `across` pixels, as the isosceles and right triangles use them.
struct STriangleEdge {
    // t weighs the index j, o the index n, and m shifts the zero line. One step in n adds o / 2 to
    // the value and one in j adds t / 2. The odd numbers 2n + 1 and 2j + 1 are twice the position
    // of a pixel's middle, so the edge is measured there.
    float t, o, m;
    float value(int32_t n, int32_t j) const { return (o * float(2 * n + 1) + t * float(2 * j + 1) + m) / 4.0f; }
};

}  // namespace

// dir points from the base to the tip: adLeftRight has its base on the left. Coverage is worked
// out once for each pair of mirrored lines and used for both.
bool TMemoryGraphic::FillIsoscelesTriangle(const TRect& r, TColor32 c, TAppearanceDirection dir,
                                           TBlendProc blendRGB, TBlendProc blendA)
{
    int32_t x, y, w, h;
    if (!CalcDrawRect(x, y, w, h, r)) return false;
    if (dir == adLeftRight || dir == adRightLeft) {
        const int32_t half = h / 2;
        const float hf = float(h) / 2.0f;
        const STriangleEdge e = half < w ? STriangleEdge{1.0f, hf / float(w), float(2 - h)}
                                         : STriangleEdge{float(w) / hf, 1.0f, float(2 - 2 * w)};
        auto column = [&](int32_t k) { return dir == adLeftRight ? x + k : x + w - 1 - k; };
        // j counts rows from the outer edge, and n = w - 1 - k counts columns from the tip. In a 4
        // by 4 box the outermost row gets 0.625, 0.375 and 0.125 from the base on, then a negative
        // value.
        auto scanRow = [&](int32_t row, int32_t j) {
            TColor32* d = Seek(0, y + row);
            for (int32_t k = 0; k < w; ++k) {
                const float v = e.value(w - 1 - k, j);
                // The value only falls on the way to the tip, so the first pixel without coverage
                // ends the row.
                if (v <= 0.0f) break;
                BlendPixel(d + column(k), c, v, blendRGB, blendA);
            }
        };
        for (int32_t j = 0; j < half; ++j) {
            scanRow(j, j);
            scanRow(h - 1 - j, j);
        }
        // The middle row of an odd height has no partner; drawn as a pair it would be blended
        // twice.
        if (h % 2 == 1) scanRow(half, half);
    } else {
        const int32_t half = w / 2;
        const float wf = float(w) / 2.0f;
        const STriangleEdge e = h < half ? STriangleEdge{1.0f, float(h) / wf, float(2 - 2 * h)}
                                         : STriangleEdge{wf / float(h), 1.0f, float(2 - w)};
        // With an odd width the right half starts after the middle column, which is drawn on its
        // own: width 5 gives left columns 1, 0 and right columns 3, 4.
        const int32_t right0 = w % 2 == 1 ? half + 1 : half;
        for (int32_t j = 0; j < h; ++j) {
            // j counts from the tip, so for adBottomTop, whose tip is at the top, it runs down the
            // image, and otherwise up.
            TColor32* d = Seek(x, dir == adBottomTop ? y + j : y + h - 1 - j);
            if (w % 2 == 1) {
                const float v = e.value(half, j);
                if (v > 0.0f) BlendPixel(d + half, c, v, blendRGB, blendA);
            }
            for (int32_t i = 0; i < half; ++i) {
                const float v = e.value(half - 1 - i, j);
                // Both halves are walked outward from the middle, where the value falls, so one
                // break ends both sides.
                if (v <= 0.0f) break;
                BlendPixel(d + half - 1 - i, c, v, blendRGB, blendA);
                BlendPixel(d + right0 + i, c, v, blendRGB, blendA);
            }
        }
    }
    return true;
}

// c0 and c2 are the colours at the ends of the base (top and bottom, or left and right for a
// vertical triangle), and c1 is the colour at the tip.
bool TMemoryGraphic::FillIsoscelesTriangle(const TRect& r, TColor32 c0, TColor32 c1, TColor32 c2,
                                           TAppearanceDirection dir, TBlendProc blendRGB, TBlendProc blendA)
{
    int32_t x, y, w, h;
    // Both sides must be at least 2, since the colour positions divide by along - 1 and across -
    // 1.
    if (!CalcDrawRect(x, y, w, h, r) || w < 2 || h < 2) return false;
    const bool horizontal = dir == adLeftRight || dir == adRightLeft;
    // In the scheme below "rows" run across the direction of the tip and "columns" along it: for a
    // horizontal triangle they are the image's rows and columns, for a vertical one swapped.
    const int32_t across = horizontal ? h : w, along = horizontal ? w : h;
    const int32_t half = across / 2;
    const float hf = float(across) / 2.0f;
    STriangleEdge e;
    if (horizontal)
        e = half < along ? STriangleEdge{1.0f, hf / float(along), float(2 - across)}
                         : STriangleEdge{float(along) / hf, 1.0f, float(2 - 2 * along)};
    else
        e = along < half ? STriangleEdge{1.0f, float(along) / hf, float(2 - 2 * along)}
                         : STriangleEdge{hf / float(along), 1.0f, float(2 - across)};
    // Pixel k steps from the base along the tip's direction, in row (or column) `line` across it.
    auto pixel = [&](int32_t line, int32_t k) -> TColor32* {
        if (horizontal) return Seek(dir == adLeftRight ? x + k : x + w - 1 - k, y + line);
        return Seek(x + line, dir == adBottomTop ? y + h - 1 - k : y + k);
    };
    // Coverage of step k in line pair j, as the one-colour triangle gives it.
    auto cover = [&](int32_t j, int32_t k) {
        if (horizontal) return e.value(along - 1 - k, j);
        // For a vertical triangle the constants above weigh the index across the tip's direction
        // as n, so the arguments change places.
        return e.value(j, along - 1 - k);
    };
    // Draws one line from the base towards the tip, fading from base to edge, the colour the line
    // has at the slanted side.
    auto scan = [&](int32_t line, int32_t j, TColor32 base, TColor32 edge, bool middle) {
        for (int32_t k = 0; k < along; ++k) {
            const float v = middle ? (horizontal ? e.value(along - 1 - k, half) : e.value(half, along - 1 - k))
                                   : cover(j, k);
            if (v <= 0.0f) break;
            float p;
            if (middle)
                p = float(k) / float(along - 1);
            else
                p = j == 0 ? 0.0f : float(k) * hf / (float(along - 1) * float(j));
            const TColor32 col = p >= 1.0f ? edge : p <= 0.0f ? base : BlendColor32(base, edge, p);
            BlendPixel(pixel(line, k), col, v, blendRGB, blendA);
        }
    };
    for (int32_t j = 0; j < half; ++j) {
        const float s = float(j) * 2.0f / float(across - 1);
        const TColor32 du = BlendColor32(c0, c1, s), dl = BlendColor32(c2, c1, s);
        const TColor32 fu = BlendColor32(c0, c2, s / 2.0f), fl = BlendColor32(c2, c0, s / 2.0f);
        scan(j, j, fu, du, false);
        scan(across - 1 - j, j, fl, dl, false);
    }
    if (across % 2 == 1) scan(half, half, BlendColor32(c0, c2, 0.5f), c1, true);
    return true;
}

bool TMemoryGraphic::FillRightTriangle(sPos p0, sPos p1, TColor32 c, TBlendProc blendRGB, TBlendProc blendA)
{
    int32_t x, y, w, h;
    if (!CalcDrawRect(x, y, w, h, p0, p1)) return false;
    // The right angle lies on the right-hand side of the walk from p0 to p1 (y grows downward);
    // the corner it faces is the one the triangle cuts away.
    const bool rightward = p1.x > p0.x, downward = p1.y > p0.y;
    // These name the corner that is cut away; u and j below count from it, so one edge function
    // serves all four positions. Points with equal x or y count as leftward or upward.
    bool cutRight, cutBottom;
    if (rightward && downward) {
        cutRight = true;  // angle bottom-left, cut top-right
        cutBottom = false;
    } else if (rightward) {
        cutRight = false;  // angle bottom-right, cut top-left
        cutBottom = false;
    } else if (downward) {
        cutRight = true;  // angle top-left, cut bottom-right
        cutBottom = true;
    } else {
        cutRight = false;  // angle top-right, cut bottom-left
        cutBottom = true;
    }
    // In a 4 by 4 box the value comes to (u + j - 2) / 2: the pixels on the diagonal get 0.5,
    // those one step inside it 1, and those one step outside it 0.
    const STriangleEdge e = h < w ? STriangleEdge{1.0f, float(h) / float(w), float(2 - 2 * h)}
                                  : STriangleEdge{float(w) / float(h), 1.0f, float(2 - 2 * w)};
    for (int32_t row = 0; row < h; ++row) {
        const int32_t j = cutBottom ? h - 1 - row : row;
        TColor32* d = Seek(x, y + row);
        for (int32_t col = 0; col < w; ++col) {
            const int32_t u = cutRight ? w - 1 - col : col;
            const float v = e.value(u, j);
            // The row is walked to its end: when the cut is on the left, the value starts low and
            // rises, so an empty pixel does not mean the rest is empty.
            if (v > 0.0f) BlendPixel(d + col, c, v, blendRGB, blendA);
        }
    }
    return true;
}

namespace {

// Cuts the segment to [x0, x1] x [y0, y1] (Liang-Barsky); false when nothing of it lies inside.
bool ClipSegment(TPointSingle& a, TPointSingle& b, float x0, float y0, float x1, float y1)
{
    // The segment is a + t * (dx, dy) with t from 0 to 1. A negative p marks a side the line
    // enters through and raises t0, a positive one a side it leaves through and lowers t1; once t0
    // passes t1 nothing is left. From (-5, 0) to (5, 10) in a box from 0 to 10, the left side
    // gives t0 = 0.5 and the start becomes (0, 5).
    const float dx = b.x - a.x, dy = b.y - a.y;
    float t0 = 0.0f, t1 = 1.0f;
    const float p[4] = {-dx, dx, -dy, dy};
    const float q[4] = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this side: the line is either wholly beyond it or not limited by it, and
        // dividing by p would fail.
        if (p[i] == 0.0f) {
            if (q[i] < 0.0f) return false;
            continue;
        }
        const float t = q[i] / p[i];
        if (p[i] < 0.0f)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    // Both new ends are computed from the original start, which the next statement may overwrite.
    const TPointSingle s = a;
    if (t0 > 0.0f) a = {s.x + t0 * dx, s.y + t0 * dy};
    if (t1 < 1.0f) b = {s.x + t1 * dx, s.y + t1 * dy};
    // Rounding must not move an end out of the box it was cut to.
    a = {std::clamp(a.x, x0, x1), std::clamp(a.y, y0, y1)};
    b = {std::clamp(b.x, x0, x1), std::clamp(b.y, y0, y1)};
    return true;
}

}  // namespace

bool TMemoryGraphic::DrawLine(TPointSingle p0, TPointSingle p1, TColor32 c, TBlendProc blendRGB, TBlendProc blendA)
{
    if (!GetPrepared()) return false;
    // Infinities and NaN must be stopped before the conversions to int32_t below, which are
    // undefined for them.
    if (!(std::isfinite(p0.x) && std::isfinite(p0.y) && std::isfinite(p1.x) && std::isfinite(p1.y))) return false;
    const int32_t left = int32_t(std::floor(std::min(p0.x, p1.x))), top = int32_t(std::floor(std::min(p0.y, p1.y)));
    const int32_t right = int32_t(std::ceil(std::max(p0.x, p1.x))), bottom = int32_t(std::ceil(std::max(p0.y, p1.y)));
    // A box without extent in one direction (a horizontal or vertical line on whole coordinates,
    // or a single point) is one pixel thick.
    int32_t bx, by, bw, bh;
    if (!CalcDrawRect(bx, by, bw, bh, left, top, std::max(1, right - left), std::max(1, bottom - top))) return false;
    // The segment is cut to the visible box, so that a line leaving the image keeps its slope.
    if (!ClipSegment(p0, p1, float(bx), float(by), float(bx + bw), float(by + bh))) return false;
    auto plot = [&](int32_t px, int32_t py, int32_t weight) {
        // The clipped ends may lie on the far border of the box, one past its last pixel, and each
        // step also touches the neighbouring pixel, so every pixel is checked against the image
        // here.
        if (weight <= 0 || px < 0 || py < 0 || px >= FWidth || py >= FHeight) return;
        const float f = float(weight) * float(c.a) / kLineWeightScale;
        BlendPixelFactor(Seek(px, py), c, f, f, blendRGB, blendA);
    };
    const float dx = p1.x - p0.x, dy = p1.y - p0.y;
    // Steps along the longer axis, so the other coordinate moves by at most about one pixel per
    // step and the line has no gaps. Equal lengths take the second branch.
    if (std::fabs(dx) > std::fabs(dy)) {
        // The ends are ordered so that the loop can count upward whichever way the line was given.
        const TPointSingle a = dx >= 0.0f ? p0 : p1, b = dx >= 0.0f ? p1 : p0;
        const int32_t slope = int32_t(std::trunc(dy / dx * kFix16One + 0.5f));
        const int32_t first = int32_t(std::trunc(a.x + 0.5f)), last = int32_t(std::trunc(b.x + 0.5f));
        int32_t row = int32_t(std::trunc(a.y * kFix16One + 0.5f));
        for (int32_t px = first; px <= last; ++px, row += slope) {
            // The two pixels that the exact position lies between share the weight by closeness:
            // at y = 3.25, row 3 gets 49151 and row 4 gets 16384.
            const int32_t frac = row & kFix16Frac, py = row >> kFix16Shift;
            int32_t w0 = kFix16Frac - frac, w1 = frac;
            // The last column gets a quarter of its weight. It is the end with the larger x, which
            // need not be the caller's p1.
            if (px == last) {
                w0 >>= 2;
                w1 >>= 2;
            }
            plot(px, py, w0);
            if (py + 1 < FHeight) plot(px, py + 1, w1);
        }
    } else {
        const TPointSingle a = dy >= 0.0f ? p0 : p1, b = dy >= 0.0f ? p1 : p0;
        // dy can be 0 here only if dx is 0 too, a single point; the test avoids 0 / 0. Such a
        // point is also the last step, so it is drawn at a quarter of its weight.
        const int32_t slope = dy == 0.0f ? 0 : int32_t(std::trunc(dx / dy * kFix16One + 0.5f));
        const int32_t first = int32_t(std::trunc(a.y + 0.5f)), last = int32_t(std::trunc(b.y + 0.5f));
        int32_t col = int32_t(std::trunc(a.x * kFix16One + 0.5f));
        for (int32_t py = first; py <= last; ++py, col += slope) {
            const int32_t frac = col & kFix16Frac, px = col >> kFix16Shift;
            int32_t w0 = kFix16Frac - frac, w1 = frac;
            if (py == last) {
                w0 >>= 2;
                w1 >>= 2;
            }
            plot(px, py, w0);
            if (px + 1 < FWidth) plot(px + 1, py, w1);
        }
    }
    return true;
}

// Draws each pair of neighbouring points as a line of its own, so the pixels at an inner point are
// blended by both of its segments.
bool TMemoryGraphic::DrawPolyLine(const TPointSingle* pos, int32_t count, TColor32 c, TBlendProc blendRGB,
                                  TBlendProc blendA)
{
    if (!pos || count < 2) return false;
    bool result = false;
    for (int32_t i = 0; i + 1 < count; ++i) {
        result = DrawLine(pos[i], pos[i + 1], c, blendRGB, blendA);
        // The first segment that DrawLine refuses ends the chain with false; the segments before
        // it stay on the surface.
        if (!result) break;
    }
    return result;
}
