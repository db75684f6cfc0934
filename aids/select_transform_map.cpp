// The frame turned into pixels. For every destination pixel corner the source position in the
// starting frame is found by the projective mapping of the four corners (a homography), by the
// inverse of the bilinear quad mapping, or by a blend of both weighted by the perspective ratio,
// and cached per mip level. The resamplers read the caches: nearest sample for the preview at any
// level, area integration over 1/64-pixel boxes at full size.
//
// Positions are in the starting frame's coordinates at level k (paper / 2^k); a missing one is
// the quiet NaN $FFC00000. The source pixels are captured once per source and level: the layers
// do not change while a transform is shown.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>
#include <optional>

#include "aids/select_transform.h"
#include "base/worker_pool.h"
#include "image/area_average.h"
#include "image/blend_kernels.h"
#include "image/blend_kernels_shapes.h"
#include "image/block_vch.h"
#include "image/block_vmtc.h"

namespace {

constexpr uint32_t kNoPositionBits = 0xFFC00000u;
// Side of the square a resampler draws at a time.
constexpr int32_t kResampleTile = 64;
// Rows of positions filled as one task.
constexpr int32_t kFillBandRows = 16;
// A first look maps every this many points of a row and lays the ones between on a line.
constexpr int32_t kFirstLookStep = 8;
// How far beyond the source a first look's points must lie to take the ones between as beyond it.
constexpr float kFirstLookMargin = 2.0f;
// Larger position grids than this are not made: no paper needs them.
constexpr int64_t kMaxCacheEntries = int64_t(1) << 28;

float NoPosition() { return std::bit_cast<float>(kNoPositionBits); }
bool Missing(const sFPos& p) { return std::isnan(p.x) || std::isnan(p.y); }

struct SLevelFrame {
    sFPos P[4];
    sFPos O;
    float FW = 0, FH = 0;
    sFPos e, f, g, d21, d23;
};

SLevelFrame LevelFrame(const TStdTransformPoints& V, const TStdTransformPoints& F, int32_t k, int32_t firstW,
                       int32_t firstH)
{
    const float s = float(1 << k);
    SLevelFrame L;
    for (int i = 0; i < 4; ++i) L.P[i] = {V[size_t(i)].x / s, V[size_t(i)].y / s};
    L.O = {F[0].x / s, F[0].y / s};
    L.FW = k == 0 ? float(firstW) : std::trunc((F[1].x - F[0].x) / s);
    L.FH = k == 0 ? float(firstH) : std::trunc((F[2].y - F[1].y) / s);
    L.e = {L.P[1].x - L.P[0].x, L.P[1].y - L.P[0].y};
    L.f = {L.P[3].x - L.P[0].x, L.P[3].y - L.P[0].y};
    L.g = {L.P[2].x - L.P[1].x - L.P[3].x + L.P[0].x, L.P[2].y - L.P[1].y - L.P[3].y + L.P[0].y};
    L.d21 = {L.P[2].x - L.P[1].x, L.P[2].y - L.P[1].y};
    L.d23 = {L.P[2].x - L.P[3].x, L.P[2].y - L.P[3].y};
    return L;
}

// Both roots of a u^2 + b u + c = 0; false without a real one.
bool SolveQuadratic(float a, float b, float c, float& r1, float& r2)
{
    if (a != 0.0f) {
        r1 = r2 = 0.0f;
        const float d = b * b - 4.0f * a * c;
        if (!(d >= 0.0f)) return false;
        const float sd = std::sqrt(d);
        r1 = (sd - b) / (2.0f * a);
        r2 = (-b - sd) / (2.0f * a);
        return true;
    }
    if (b == 0.0f) return false;
    r1 = r2 = -c / b;
    return true;
}

// v of the root u, from the x relation, else from the y relation.
bool RootV(float u, const sFPos& q, const sFPos& e, const sFPos& f, const sFPos& g, float& v)
{
    const float dx = f.x + g.x * u;
    if (dx != 0.0f) {
        v = (q.x - e.x * u) / dx;
        return true;
    }
    const float dy = f.y + g.y * u;
    if (dy != 0.0f) {
        v = (q.y - e.y * u) / dy;
        return true;
    }
    return false;
}

// The inverse of the bilinear map of the frame for the point q (offset from P0). roundCoeff
// rounds the quadratic's coefficients to whole numbers first (the float form).
SBilinearRoots SolveBilinear(const sFPos& e, const sFPos& f, const sFPos& g, const sFPos& d21, const sFPos& d23,
                             const sFPos& q, bool roundCoeff)
{
    SBilinearRoots r;
    float a = g.x * e.y - g.y * e.x;
    float b = g.y * q.x - e.x * f.y + e.y * f.x - g.x * q.y;
    float c = q.x * f.y - f.x * q.y;
    if (roundCoeff) {
        a = std::nearbyint(a);
        b = std::nearbyint(b);
        c = std::nearbyint(c);
    }
    if (a != 0.0f) {
        float u1, u2;
        if (!SolveQuadratic(a, b, c, u1, u2)) {
            r.ua = r.ub = 0.0f;
            return r;
        }
        r.ua = u1;
        r.ub = u2;
        const bool h1 = RootV(u1, q, e, f, g, r.va);
        const bool h2 = RootV(u2, q, e, f, g, r.vb);
        if (!h1) r.va = -1.0f;
        if (!h2) r.vb = -1.0f;
        r.count = (h1 ? 1 : 0) | (h2 ? 2 : 0);
        return r;
    }
    if (b == 0.0f) return r;
    if (f.x == 0.0f && d21.x == 0.0f) c = q.y * e.x - q.x * e.y;
    float u = -c / b, v;
    const float den = f.x + g.x * u;
    if (den != 0.0f) {
        v = (q.x - e.x * u) / den;
    } else if (e.y != 0.0f) {
        v = u;
        u = (q.y - d21.y * v) / e.y;
    } else {
        u = e.x != 0.0f ? q.x / e.x : q.x / d23.x;
        v = f.y != 0.0f ? q.y / f.y : q.y / d23.y;
    }
    r.ua = u;
    r.va = v;
    r.count = 1;
    return r;
}

bool InUnit(float u, float v) { return u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f; }

// The solution the mapping takes; false when there is none.
bool ChooseRoot(const SBilinearRoots& r, float& u, float& v)
{
    const bool h1 = (r.count & 1) != 0 && std::isfinite(r.ua) && std::isfinite(r.va);
    const bool h2 = (r.count & 2) != 0 && std::isfinite(r.ub) && std::isfinite(r.vb);
    if (h1 && h2) {
        if (InUnit(r.ua, r.va)) {
            u = r.ua, v = r.va;
        } else if (InUnit(r.ub, r.vb)) {
            u = r.ub, v = r.vb;
        } else if (std::max(std::fabs(r.ua), std::fabs(r.va)) < std::max(std::fabs(r.ub), std::fabs(r.vb))) {
            u = r.ua, v = r.va;
        } else {
            u = r.ub, v = r.vb;
        }
        return true;
    }
    if (h1) {
        u = r.ua, v = r.va;
        return true;
    }
    if (h2) {
        u = r.ub, v = r.vb;
        return true;
    }
    return false;
}

bool BilinearPos(const SLevelFrame& L, float x, float y, sFPos& out)
{
    const sFPos q{x - L.P[0].x, y - L.P[0].y};
    float u, v;
    if (!ChooseRoot(SolveBilinear(L.e, L.f, L.g, L.d21, L.d23, q, true), u, v)) return false;
    out = {L.O.x + u * L.FW, L.O.y + v * L.FH};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

float Orient(const sFPos& A, const sFPos& B, const sFPos& C)
{
    return ((B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x)) / 2.0f;
}

int32_t FloorI(float v) { return int32_t(std::floor(v)); }
int32_t CeilI(float v) { return int32_t(std::ceil(v)); }

// The area of the four corner positions clipped to the source, in 1/64 pixel units relative to
// the source's corner, and the fraction of the pixel the source covers. False when the pixel
// takes nothing from the source.
struct SIntegration {
    sRect box64;
    float area = 0, covered = 0;
};

bool Integrate(const sFPos* q, const sFRect& R, SIntegration& out)
{
    bool inside = false;
    for (int i = 0; i < 4; ++i) {
        if (Missing(q[i])) return false;
        if (q[i].x >= R.x0 && q[i].x < R.x1 && q[i].y >= R.y0 && q[i].y < R.y1) inside = true;
    }
    if (!inside) return false;
    sFRect bb{q[0].x, q[0].y, q[0].x, q[0].y};
    for (int i = 1; i < 4; ++i) {
        bb.x0 = std::min(bb.x0, q[i].x);
        bb.y0 = std::min(bb.y0, q[i].y);
        bb.x1 = std::max(bb.x1, q[i].x);
        bb.y1 = std::max(bb.y1, q[i].y);
    }
    out.area = (bb.x1 - bb.x0) * (bb.y1 - bb.y0);
    bb.x0 = std::max(bb.x0, R.x0);
    bb.y0 = std::max(bb.y0, R.y0);
    bb.x1 = std::min(bb.x1, R.x1);
    bb.y1 = std::min(bb.y1, R.y1);
    if (!(bb.x0 < bb.x1 && bb.y0 < bb.y1)) return false;
    out.covered = (bb.x1 - bb.x0) * (bb.y1 - bb.y0);
    out.box64 = {FloorI((bb.x0 - R.x0) * 64.0f), FloorI((bb.y0 - R.y0) * 64.0f), FloorI((bb.x1 - R.x0) * 64.0f),
                 FloorI((bb.y1 - R.y0) * 64.0f)};
    return true;
}

// A pixel only partly over the source fades by the share it covers.
uint8_t Fade(uint8_t a, const SIntegration& in)
{
    if (!(in.covered < in.area)) return a;
    return uint8_t(std::clamp(TSelectTransform::roundHalfAway(in.covered * float(a) / in.area), 0, 255));
}

sBGRA* PixelOf(CDibCore& dst, int32_t x, int32_t y) { return reinterpret_cast<sBGRA*>(dst.seek(x, y)); }

// A source pixel laid onto the destination through the layer's put at the layer's opacity. The
// usual layer's put is inline: a call for every pixel was a sixth of a first look's time.
struct SPutRow {
    fptrPixelPut4core put;
    bool normal;
    explicit SPutRow(fptrPixelPut4core p) : put(p), normal(p == BltPixelStd || p == PutNormal || p == PutNormalSSE2) {}
    void pixel(sBGRA* d, sBGRA c, uint32_t opacity) const
    {
        const uint32_t cover = uint32_t(c.A) * opacity / 255;
        if (normal) d->all = blend::LerpKeepAlpha(d->all, c.all, cover);
        else put(d, c.all, cover);
    }
    // n pixels of src onto dst, those that have alpha.
    void operator()(sBGRA* dst, const sBGRA* src, int32_t n, uint32_t opacity) const
    {
        for (int32_t i = 0; i < n; ++i)
            if (src[i].A != 0) pixel(dst + i, src[i], opacity);
    }
};

// fn(x0, y, x1) for the rows of b square by square: a turned frame reads its source along slanted
// lines, which a whole row of the box spreads over as many lines of memory as it has pixels. Each
// pixel is drawn on its own, so the order changes nothing drawn.
template <class Fn>
void ForEachResampleTile(const sRect& b, Fn&& fn)
{
    for (int32_t ty = b.y0; ty < b.y1; ty += kResampleTile)
        for (int32_t tx = b.x0; tx < b.x1; tx += kResampleTile)
            for (int32_t y = ty, ey = std::min(ty + kResampleTile, b.y1); y < ey; ++y)
                fn(tx, y, std::min(tx + kResampleTile, b.x1));
}

}  // namespace

// ---------------------------------------------------------------- caches

namespace {

// Pixel bounds of the frame at level k: the corner range, clamped to the paper when asked.
sRect QuadBounds(const TStdTransformPoints& V, int32_t k, const sSize* paper)
{
    const float s = float(1 << k);
    float x0 = V[0].x, y0 = V[0].y, x1 = V[0].x, y1 = V[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, V[size_t(i)].x);
        y0 = std::min(y0, V[size_t(i)].y);
        x1 = std::max(x1, V[size_t(i)].x);
        y1 = std::max(y1, V[size_t(i)].y);
    }
    if (paper) {
        x0 = std::max(0.0f, x0);
        y0 = std::max(0.0f, y0);
        x1 = std::min(float(paper->x), x1);
        y1 = std::min(float(paper->y), y1);
    }
    return {FloorI(x0 / s), FloorI(y0 / s), CeilI(x1 / s), CeilI(y1 / s)};
}

}  // namespace

bool TSelectTransform::transformPointsIsConvex() const
{
    const TStdTransformPoints& V = FViewPoints;
    const float o[4] = {Orient(V[3], V[0], V[1]), Orient(V[3], V[1], V[2]), Orient(V[0], V[1], V[2]),
                        Orient(V[3], V[0], V[2])};
    int positive = 0;
    for (float v : o) positive += v > 0.0f ? 1 : 0;
    return positive == 4 || positive == 0;
}

bool TSelectTransform::invertMatrix8(double a[8][8])
{
    int swapped[8];
    double scale = 0.0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) scale = std::max(scale, std::fabs(a[i][j]));
    // A pivot this small against the matrix is a zero that rounding hid.
    const double tiny = scale * 1e-12;
    for (int i = 0; i < 8; ++i) {
        int p = i;
        for (int j = i + 1; j < 8; ++j)
            if (std::fabs(a[j][i]) > std::fabs(a[p][i])) p = j;
        if (!(std::fabs(a[p][i]) > tiny)) return false;
        if (p != i)
            for (int c = 0; c < 8; ++c) std::swap(a[i][c], a[p][c]);
        swapped[i] = p;
        const double piv = a[i][i];
        a[i][i] = 1.0;
        for (int c = 0; c < 8; ++c) a[i][c] /= piv;
        for (int j = 0; j < 8; ++j) {
            if (j == i) continue;
            const double t = a[j][i];
            a[j][i] = 0.0;
            for (int c = 0; c < 8; ++c) a[j][c] -= t * a[i][c];
        }
    }
    for (int i = 7; i >= 0; --i)
        if (swapped[i] != i)
            for (int r = 0; r < 8; ++r) std::swap(a[r][i], a[r][swapped[i]]);
    return true;
}

bool TSelectTransform::calcHomographyParam(int32_t k, SHomography& h) const
{
    const double s = double(1 << k);
    double m[8][8] = {};
    double rhs[8];
    for (int i = 0; i < 4; ++i) {
        const double x = FViewPoints[size_t(i)].x / s, y = FViewPoints[size_t(i)].y / s;
        const double u = FFirstPoints[size_t(i)].x / s, v = FFirstPoints[size_t(i)].y / s;
        double* r0 = m[2 * i];
        double* r1 = m[2 * i + 1];
        r0[0] = x, r0[1] = y, r0[2] = 1, r0[6] = -u * x, r0[7] = -u * y;
        r1[3] = x, r1[4] = y, r1[5] = 1, r1[6] = -v * x, r1[7] = -v * y;
        rhs[2 * i] = u;
        rhs[2 * i + 1] = v;
    }
    if (!invertMatrix8(m)) return false;
    float c[8];
    for (int i = 0; i < 8; ++i) {
        double sum = 0.0;
        for (int j = 0; j < 8; ++j) sum += m[i][j] * rhs[j];
        c[i] = float(sum);
        if (!std::isfinite(c[i])) return false;
    }
    h = {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
    return true;
}

namespace {

// How the positions of one level are found. A parallelogram frame (the usual move, scale and
// turn) maps affinely, where projective and bilinear maps agree; its inverse is evaluated
// directly, so that an unmoved frame gives every point back exactly and a whole-pixel move is an
// exact shift.
struct SMapper {
    SLevelFrame L;
    bool affine = false, affineOk = false;
    double m00 = 0, m01 = 0, m10 = 0, m11 = 0;
    bool hom = false;
    SHomography H;
    float ratio = 1.0f;
    bool pureHom = false;

    sFPos affinePos(float x, float y) const
    {
        const double qx = double(x) - L.P[0].x, qy = double(y) - L.P[0].y;
        return {float(double(L.O.x) + (m00 * qx + m01 * qy)), float(double(L.O.y) + (m10 * qx + m11 * qy))};
    }
    // The position of a point whose projective position h is known (or not, hv).
    sFPos blend(float x, float y, const sFPos& h, bool hv) const
    {
        const float nan = NoPosition();
        if (pureHom) return hv ? h : sFPos{nan, nan};
        sFPos b;
        if (BilinearPos(L, x, y, b)) {
            if (!hom || !hv) return b;
            return {h.x * ratio + b.x * (1.0f - ratio), h.y * ratio + b.y * (1.0f - ratio)};
        }
        return hom && hv ? h : sFPos{nan, nan};
    }
};

}  // namespace

static SMapper MakeMapper(const TSelectTransform& t, const TStdTransformPoints& V, const TStdTransformPoints& F,
                          int32_t k, int32_t firstW, int32_t firstH, uint16_t ratio)
{
    SMapper m;
    m.L = LevelFrame(V, F, k, firstW, firstH);
    m.affine = m.L.g.x == 0.0f && m.L.g.y == 0.0f;
    if (m.affine) {
        const double det = double(m.L.e.x) * m.L.f.y - double(m.L.f.x) * m.L.e.y;
        m.affineOk = det != 0.0 && std::isfinite(det);
        if (m.affineOk) {
            m.m00 = m.L.f.y * double(m.L.FW) / det;
            m.m01 = -m.L.f.x * double(m.L.FW) / det;
            m.m10 = -m.L.e.y * double(m.L.FH) / det;
            m.m11 = m.L.e.x * double(m.L.FH) / det;
        }
        return m;
    }
    // A singular system (a frame of no area) has no projective mapping; the bilinear one stands in.
    m.hom = ratio > 0 && t.transformPointsIsConvex() && t.calcHomographyParam(k, m.H);
    m.pureHom = m.hom && ratio >= 100;
    m.ratio = float(ratio) / 100.0f;
    return m;
}

sFPos TSelectTransform::mapPoint(int32_t k, float x, float y) const
{
    const SMapper m = MakeMapper(*this, FViewPoints, FFirstPoints, k, FFirstWidth, FFirstHeight, FPerspectiveRatio);
    const float nan = NoPosition();
    if (m.affine) return m.affineOk ? m.affinePos(x, y) : sFPos{nan, nan};
    sFPos h{nan, nan};
    bool hv = false;
    if (m.hom) {
        const float dn = m.H.G * x + m.H.H * y + 1.0f;
        h = {(m.H.A * x + m.H.B * y + m.H.C) / dn, (m.H.D * x + m.H.E * y + m.H.F) / dn};
        hv = std::isfinite(h.x) && std::isfinite(h.y);
    }
    return m.blend(x, y, h, hv);
}

namespace {

// The positions of row y of box, written from out on. rowStart: where the integration's rows
// begin; convex: a first look may lay points on lines between mapped ones.
void FillRow(const SMapper& m, int32_t y, const sRect& box, int32_t rowStart, bool exact, bool convex, sFPos* out)
{
    const float nan = NoPosition();
    const float fy = float(y);
    if (m.affine) {
        for (int32_t x = box.x0; x <= box.x1; ++x, ++out) *out = m.affineOk ? m.affinePos(float(x), fy) : sFPos{nan, nan};
        return;
    }
    if (!exact) {
        // A first look takes each point on its own, so that any part of the frame costs only its
        // own points; inside a convex frame every kFirstLookStep-th point is mapped and the ones
        // between lie on the line between them, where the map is smooth.
        auto point = [&](int32_t x) {
            const float fx = float(x);
            sFPos h{nan, nan};
            bool hv = false;
            if (m.hom) {
                const float dn = m.H.G * fx + m.H.H * fy + 1.0f;
                h = {(m.H.A * fx + m.H.B * fy + m.H.C) / dn, (m.H.D * fx + m.H.E * fy + m.H.F) / dn};
                hv = std::isfinite(h.x) && std::isfinite(h.y);
            }
            return m.blend(fx, fy, h, hv);
        };
        const sFRect in{m.L.O.x, m.L.O.y, m.L.O.x + m.L.FW, m.L.O.y + m.L.FH};
        auto inside = [&](const sFPos& p) { return p.x >= in.x0 && p.x <= in.x1 && p.y >= in.y0 && p.y <= in.y1; };
        // Two points beyond the same edge of the source by more than kFirstLookMargin (a level's
        // capture may reach a pixel past the frame) have the ones between beyond it too: where the
        // frame covers only part of the view, mapping each of them cost most of a step. A missing
        // point (NaN) is beyond nothing.
        auto beyond = [&](const sFPos& a, const sFPos& b) {
            constexpr float M = kFirstLookMargin;
            return (a.x < in.x0 - M && b.x < in.x0 - M) || (a.x > in.x1 + M && b.x > in.x1 + M) ||
                   (a.y < in.y0 - M && b.y < in.y0 - M) || (a.y > in.y1 + M && b.y > in.y1 + M);
        };
        sFPos a = point(box.x0);
        for (int32_t x0 = box.x0; x0 <= box.x1;) {
            *out++ = a;
            const int32_t x1 = std::min(x0 + kFirstLookStep, box.x1);
            if (x1 == x0) break;
            const sFPos b = point(x1);
            if (convex && ((inside(a) && inside(b)) || beyond(a, b))) {
                const float n = float(x1 - x0), dx = (b.x - a.x) / n, dy = (b.y - a.y) / n;
                for (int32_t i = 1; i < x1 - x0; ++i) *out++ = {a.x + dx * float(i), a.y + dy * float(i)};
            } else {
                for (int32_t x = x0 + 1; x < x1; ++x) *out++ = point(x);
            }
            a = b;
            x0 = x1;
        }
        return;
    }
    // Along a row the numerators and the denominator grow by A, D and G per pixel, from the row's
    // start at rowStart: a point's position depends on where its row began.
    float nx = 0, ny = 0, dn = 0;
    if (m.hom) {
        const float fx = float(rowStart);
        nx = m.H.A * fx + m.H.B * fy + m.H.C;
        ny = m.H.D * fx + m.H.E * fy + m.H.F;
        dn = m.H.G * fx + m.H.H * fy + 1.0f;
        for (int32_t x = rowStart; x < box.x0; ++x) {
            nx += m.H.A;
            ny += m.H.D;
            dn += m.H.G;
        }
    }
    for (int32_t x = box.x0; x <= box.x1; ++x, ++out) {
        sFPos h{nan, nan};
        bool hv = false;
        if (m.hom) {
            h = {nx / dn, ny / dn};
            hv = std::isfinite(h.x) && std::isfinite(h.y);
            nx += m.H.A;
            ny += m.H.D;
            dn += m.H.G;
        }
        *out = m.blend(float(x), fy, h, hv);
    }
}

}  // namespace

namespace {

// Side of a square of level-0 pixels that the integration makes and keeps for the apply.
constexpr int32_t kMadeSquare = 128;
// Rows one task of the integration or of the apply makes.
constexpr int32_t kIntegrateRows = 8;
// What a pixel of the frame that takes nothing from the source holds, and a square before it is made.
constexpr uint32_t kNothing = 0x00FFFFFFu;
// The most pixels of made squares a transform keeps, all its layers together: those of a layer of
// 8000 x 8000. Beyond them (several large layers moving together) a square is made for its drawing
// alone and the apply works it out again.
constexpr int64_t kMadeBudget = int64_t(8000) * 8000;

int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int64_t SquareKey(int32_t sx, int32_t sy) { return int64_t(uint64_t(uint32_t(sy)) << 32 | uint32_t(sx)); }

// The source positions of the corners of the level-0 pixels r, the integration's rows grown from
// rowStart; corner (x, y) at [(y - r.y0) * cols + x - r.x0]. The memory is the calling thread's
// and stays for its next rectangle.
const sFPos* CornerPositions(const SMapper& m, int32_t rowStart, const sRect& r, size_t& cols)
{
    thread_local std::vector<sFPos> pos;
    cols = size_t(r.x1 - r.x0) + 1;
    pos.resize(cols * (size_t(r.y1 - r.y0) + 1));
    for (int32_t y = r.y0; y <= r.y1; ++y)
        FillRow(m, y, {r.x0, y, r.x1, y}, rowStart, true, false, pos.data() + size_t(y - r.y0) * cols);
    return pos.data();
}

// n pixels of a row whose corners are top[0..n] and bottom[0..n]: each the area of the source
// (base over its bounds R) its corners span, or kNothing where it takes nothing.
void IntegrateSpan(const sFPos* top, const sFPos* bottom, int32_t n, const TMTC& base, const sFRect& R, sBGRA* out)
{
    for (int32_t i = 0; i < n; ++i) {
        const sFPos q[4] = {top[i], top[i + 1], bottom[i], bottom[i + 1]};
        SIntegration in;
        sBGRA c;
        c.all = kNothing;
        if (Integrate(q, R, in)) {
            AreaAverageTC64(&c, base, in.box64);
            c.A = Fade(c.A, in);
        }
        out[i] = c;
    }
}

// The selection's mask over the frame's first rectangle F, as the integration reads it; false
// where there is no memory for it.
bool MaskOverRect(const STransformMaskSrc& mask, const sRect& F, TChannel& base)
{
    if (!base.Resize(F.x1 - F.x0, F.y1 - F.y0) || !base.isEnable()) return false;
    mask.image->copyTo(base, sPos{0, 0}, sBox{F.x0 + mask.origin.x, F.y0 + mask.origin.y, F.x1 - F.x0, F.y1 - F.y0},
                       false);
    return true;
}

// A pixel of the selection's mask: the area of the mask under the frame (base over R) its corners
// qs[0..3] span, faded at the frame's edge; out stays as it is where the pixel takes nothing.
void IntegrateMaskPixel(const sFPos* qs, const TChannel& base, const sFRect& R, uint8_t& out)
{
    SIntegration in;
    if (!Integrate(qs, R, in)) return;
    uint8_t v = 0;
    AreaAverageCH64(&v, base, in.box64);
    out = Fade(v, in);
}

// A pixel of a layer moved with the selection: what the selection left of the layer at (x, y)
// (base and the selection's split over R, RF as floats), with the moved part whose corners are
// qs[0..3] laid over it, if qs is given.
sBGRA MaskedLayerPixel(const TMTC& base, const TChannel& split, const sRect& R, const sFRect& RF, int32_t x,
                       int32_t y, const sFPos* qs)
{
    sBGRA U;
    U.all = kNothing;
    if (x >= R.x0 && x < R.x1 && y >= R.y0 && y < R.y1) {
        U = *base.pixelAt(x - R.x0, y - R.y0);
        U.A = uint8_t((255 - uint32_t(*split.seek(x - R.x0, y - R.y0))) * U.A / 255);
    }
    SIntegration in;
    if (qs && Integrate(qs, RF, in)) {
        sBGRA X;
        X.all = 0;
        AreaAverageTCMask64(&X, base, split, in.box64);
        X.A = Fade(X.A, in);
        MixPixelStd(&U, X.all, X.A);
    }
    return U;
}

}  // namespace

void TSelectTransform::fillCache(SPosCache& c, int32_t k, const sRect& box, int32_t rowStart, bool exact)
{
    c.k = k;
    c.box = box;
    c.exact = exact;
    c.stride = size_t(box.x1 - box.x0 + 1);
    // Every entry is written below.
    c.pos.resize(c.stride * size_t(box.y1 - box.y0 + 1));
    const SMapper m = MakeMapper(*this, FViewPoints, FFirstPoints, k, FFirstWidth, FFirstHeight, FPerspectiveRatio);
    const bool convex = !exact && !m.affine && transformPointsIsConvex();
    // Each row is its own: bands of them are filled on several threads with the same result.
    worker_pool::ParallelBands(box.y0, box.y1 + 1, kFillBandRows, [&](int32_t y0, int32_t y1) {
        for (int32_t y = y0; y < y1; ++y)
            FillRow(m, y, box, rowStart, exact, convex, c.pos.data() + size_t(y - box.y0) * c.stride);
    });
}

bool TSelectTransform::rowsAccumulate(int32_t k) const
{
    const SLevelFrame L = LevelFrame(FViewPoints, FFirstPoints, k, FFirstWidth, FFirstHeight);
    return !(L.g.x == 0.0f && L.g.y == 0.0f);
}

TSelectTransform::SPosCache& TSelectTransform::ensureCache(bool grid, int32_t k, const sRect* pixels, bool exact)
{
    std::unique_ptr<SPosCache>& slot = grid ? FGridCache[size_t(k)] : FQuadCache;
    const sRect q = QuadBounds(FViewPoints, k, grid ? &FPaperSize : nullptr);
    // The corners the pixels need, within the frame's.
    sRect need = q;
    if (pixels) {
        need = {std::max(q.x0, pixels->x0), std::max(q.y0, pixels->y0), std::min(q.x1, pixels->x1),
                std::min(q.y1, pixels->y1)};
        // The integration's positions grow along whole rows of the frame: a part of a row is
        // computed from the frame's left edge, as the whole row would be.
        if (exact && rowsAccumulate(k)) need.x0 = q.x0, need.x1 = q.x1;
    }
    if (slot && slot->k == k && (slot->exact || !exact) &&
        (need.x1 < need.x0 || need.y1 < need.y0 ||
         (slot->holds(need.x0, need.y0) && slot->holds(need.x1, need.y1))))
        return *slot;
    // The memory of the positions before stays for the next ones: a drag fills a cache at every
    // step, and fresh pages cost more than the filling.
    if (!slot) slot = std::make_unique<SPosCache>();
    SPosCache& c = *slot;
    c.k = -1;
    if (need.x1 >= need.x0 && need.y1 >= need.y0) {
        const int64_t n = (int64_t(need.x1) - need.x0 + 1) * (int64_t(need.y1) - need.y0 + 1);
        if (n > kMaxCacheEntries) throw std::bad_alloc();
        // The integration's rows grow from the frame's own left edge also where the paper cuts
        // the frame, as the apply's do: the finer picture is the applied one.
        fillCache(c, k, need, exact ? QuadBounds(FViewPoints, k, nullptr).x0 : q.x0, exact);
    } else {
        c.box = {0, 0, -1, -1};
        c.stride = 0;
        c.exact = exact;
        c.pos.clear();
    }
    c.k = k;
    return c;
}

void TSelectTransform::releaseCaptures()
{
    FCaptures.clear();
    FMadePixels = 0;
}

// ---------------------------------------------------------------- captured sources

TSelectTransform::SCapture* TSelectTransform::captureLayer(const STransformLayerSrc& src, int32_t k, bool withMask,
                                                           const STransformMaskSrc* mask)
{
    if (!src.image) return nullptr;
    for (auto it = FCaptures.begin(); it != FCaptures.end();) {
        SCapture& c = **it;
        if (c.key == src.key && c.revision != src.revision) {
            // The source was painted on since (the pen's other end can paint while a transform
            // waits): what was taken of it, and what was made of that, is read and made again.
            FMadePixels -= int64_t(c.made.size()) * kMadeSquare * kMadeSquare;
            it = FCaptures.erase(it);
            continue;
        }
        if (c.key == src.key && c.k == k && c.image == src.image && c.origin == src.origin &&
            c.withMask == withMask && (!withMask || (c.mask == mask->image && c.maskOrigin == mask->origin)))
            return &c;
        ++it;
    }
    auto c = std::make_unique<SCapture>();
    c->key = src.key;
    c->revision = src.revision;
    c->k = k;
    c->image = src.image;
    c->origin = src.origin;
    c->withMask = withMask;
    if (withMask) {
        c->mask = mask->image;
        c->maskOrigin = mask->origin;
    }
    sRect b;
    if (src.image->findRect(&b)) {
        c->R = {b.x0 - src.origin.x, b.y0 - src.origin.y, b.x1 - src.origin.x, b.y1 - src.origin.y};
        const int32_t w = b.x1 - b.x0, h = b.y1 - b.y0;
        if (!c->base.Resize(w, h)) throw std::bad_alloc();
        src.image->CopyToEx(c->base, sPos{0, 0}, sBox{b.x0, b.y0, w, h});
        if (withMask) {
            if (!c->split.Resize(w, h)) throw std::bad_alloc();
            if (mask->image)
                mask->image->copyTo(c->split, sPos{0, 0},
                                    sBox{c->R.x0 + mask->origin.x, c->R.y0 + mask->origin.y, w, h}, false);
        }
    }
    FCaptures.push_back(std::move(c));
    return FCaptures.back().get();
}

void TSelectTransform::makeSquares(SCapture& cap, const sRect& want)
{
    sRect r = want;
    const sRect q = QuadBounds(FViewPoints, 0, nullptr);
    if (cap.k != 0 || cap.withMask || cap.R.x1 <= cap.R.x0 || !RectIntersect(r, q)) return;
    // A run of squares not made yet along a row of squares, made together in bands of rows, each
    // band with the positions of its own rows: the rows grow from the frame's left edge, which
    // a run pays once a row where a square alone would pay it again.
    struct SRun {
        int32_t sx0 = 0, sy = 0;
        std::vector<std::unique_ptr<sBGRA[]>> squares;
    };
    struct SJob {
        size_t run;
        sRect px;  // level-0 pixels of the run within the frame, kIntegrateRows rows at most
    };
    std::vector<SRun> runs;
    std::vector<SJob> jobs;
    const int32_t S = kMadeSquare;
    for (int32_t sy = FloorDiv(r.y0, S); sy <= FloorDiv(r.y1 - 1, S); ++sy) {
        for (int32_t sx = FloorDiv(r.x0, S), last = FloorDiv(r.x1 - 1, S); sx <= last;) {
            if (cap.made.count(SquareKey(sx, sy))) {
                ++sx;
                continue;
            }
            SRun run;
            run.sx0 = sx;
            run.sy = sy;
            for (; sx <= last && !cap.made.count(SquareKey(sx, sy)); ++sx) run.squares.emplace_back(new sBGRA[size_t(S) * S]);
            const sRect px{std::max(run.sx0 * S, q.x0), std::max(sy * S, q.y0), std::min(sx * S, q.x1),
                           std::min((sy + 1) * S, q.y1)};
            runs.push_back(std::move(run));
            for (int32_t y = px.y0; y < px.y1; y += kIntegrateRows)
                jobs.push_back({runs.size() - 1, {px.x0, y, px.x1, std::min(y + kIntegrateRows, px.y1)}});
        }
    }
    if (jobs.empty()) return;
    int64_t squares = 0;
    for (const SRun& run : runs) squares += int64_t(run.squares.size());
    if (FMadePixels + squares * S * S > kMadeBudget) return;
    // Every pixel of the frame is written below; a square reaching past the frame is cleared first.
    worker_pool::ParallelFor(int32_t(runs.size()), [&](int32_t i) {
        const SRun& run = runs[size_t(i)];
        for (size_t n = 0; n < run.squares.size(); ++n) {
            const int32_t sx = run.sx0 + int32_t(n);
            if (sx * S < q.x0 || (sx + 1) * S > q.x1 || run.sy * S < q.y0 || (run.sy + 1) * S > q.y1)
                std::fill_n(reinterpret_cast<uint32_t*>(run.squares[n].get()), size_t(S) * S, kNothing);
        }
    });
    const SMapper m = MakeMapper(*this, FViewPoints, FFirstPoints, 0, FFirstWidth, FFirstHeight, FPerspectiveRatio);
    const sFRect RF = RectToFRect(cap.R);
    worker_pool::ParallelFor(int32_t(jobs.size()), [&](int32_t i) {
        const SJob& job = jobs[size_t(i)];
        const SRun& run = runs[job.run];
        size_t cols = 0;
        const sFPos* pos = CornerPositions(m, q.x0, job.px, cols);
        for (int32_t y = job.px.y0; y < job.px.y1; ++y) {
            const sFPos* top = pos + size_t(y - job.px.y0) * cols;
            for (int32_t x = job.px.x0; x < job.px.x1;) {
                const int32_t n = std::min(job.px.x1, (FloorDiv(x, S) + 1) * S) - x;
                sBGRA* sq = run.squares[size_t(FloorDiv(x, S) - run.sx0)].get();
                const size_t at = size_t(y - run.sy * S) * S + size_t(x - FloorDiv(x, S) * S);
                IntegrateSpan(top + (x - job.px.x0), top + cols + (x - job.px.x0), n, cap.base, RF, sq + at);
                x += n;
            }
        }
        FIntegrated.fetch_add(int64_t(job.px.x1 - job.px.x0) * (job.px.y1 - job.px.y0), std::memory_order_relaxed);
    });
    // Kept only once made: a square given up half way is made again by its next reader.
    for (SRun& run : runs)
        for (size_t i = 0; i < run.squares.size(); ++i)
            cap.made.emplace(SquareKey(run.sx0 + int32_t(i), run.sy), std::move(run.squares[i]));
    FMadePixels += squares * S * S;
}

int64_t TSelectTransform::integratedPixels() const { return FIntegrated.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------- preview resamplers

void TSelectTransform::drawNearest(CDibCore& dst, sPos dstOrg, const SCapture& cap, const SPosCache& cache,
                                   const sRect& b, uint32_t opacity, fptrPixelPut4core put)
{
    const sRect& R = cap.R;
    const sFRect RF = RectToFRect(R);
    const SPutRow putRow(put);
    // Tile by tile, as the integration goes.
    ForEachResampleTile(b, [&](int32_t tx, int32_t y, int32_t ex) {
        if (!cache.holds(tx, y) || !cache.holds(tx, y + 1)) return;
        // The cache holds the corners of the box's pixels within the frame's bounds.
        const int32_t n = std::min(ex, cache.box.x1) - tx;
        sBGRA* row = PixelOf(dst, tx - dstOrg.x, y - dstOrg.y);
        const sFPos* pos = &cache.at(tx, y);
        // The samples of the row are found and asked of memory first, then blended: a turned
        // frame reads them from as many lines of memory as the row is long, which one after the
        // other would wait for each in turn.
        const sBGRA* sample[kResampleTile];
        // The positions of a row two below are asked for too: they were written by other threads
        // and stream in no faster than the samples.
        if (cache.holds(tx, y + 2)) {
            const sFPos* ahead = pos + 2 * cache.stride;
            for (int32_t i = 0; i < n; i += int32_t(64 / sizeof(sFPos))) __builtin_prefetch(ahead + i);
        }
        for (int32_t i = 0; i < n; ++i) {
            const sFPos p = pos[i];
            sample[i] = nullptr;
            // A missing position (NaN) fails every comparison.
            if (!(p.x >= RF.x0 && p.x < RF.x1 && p.y >= RF.y0 && p.y < RF.y1)) continue;
            // p.x >= R.x0 keeps the sample at R.x0 or beyond.
            const int32_t sx = FloorI(p.x + 0.5f), sy = FloorI(p.y + 0.5f);
            if (sx >= R.x1 || sy >= R.y1) continue;
            sample[i] = cap.base.pixelAt(sx - R.x0, sy - R.y0);
            __builtin_prefetch(sample[i]);
        }
        for (int32_t i = 0; i < n; ++i)
            if (sample[i]) putRow.pixel(row + i, *sample[i], opacity);
    });
}

void TSelectTransform::drawMade(CDibCore& dst, sPos dstOrg, const SCapture& cap, const sRect& b, uint32_t opacity,
                                fptrPixelPut4core put) const
{
    const SPutRow putRow(put);
    const int32_t S = kMadeSquare;
    // Squares the finer picture has not kept yet (prepare makes them before bands draw) are made
    // here for this drawing alone: bands drawn at the same time only read what is kept.
    std::unique_ptr<sBGRA[]> own;
    std::optional<SMapper> m;
    const sRect q = QuadBounds(FViewPoints, 0, nullptr);
    const sFRect RF = RectToFRect(cap.R);
    for (int32_t sy = FloorDiv(b.y0, S); sy <= FloorDiv(b.y1 - 1, S); ++sy) {
        for (int32_t sx = FloorDiv(b.x0, S); sx <= FloorDiv(b.x1 - 1, S); ++sx) {
            const sRect sq{sx * S, sy * S, (sx + 1) * S, (sy + 1) * S};
            sRect part = sq;
            if (!RectIntersect(part, b)) continue;
            const auto kept = cap.made.find(SquareKey(sx, sy));
            const sBGRA* px = nullptr;
            if (kept != cap.made.end()) {
                px = kept->second.get();
            } else {
                if (!m) m.emplace(MakeMapper(*this, FViewPoints, FFirstPoints, 0, FFirstWidth, FFirstHeight,
                                             FPerspectiveRatio));
                if (!own) own.reset(new sBGRA[size_t(S) * S]);
                std::fill_n(reinterpret_cast<uint32_t*>(own.get()), size_t(S) * S, kNothing);
                sRect in = part;
                if (RectIntersect(in, q)) {
                    size_t cols = 0;
                    const sFPos* pos = CornerPositions(*m, q.x0, in, cols);
                    for (int32_t y = in.y0; y < in.y1; ++y)
                        IntegrateSpan(pos + size_t(y - in.y0) * cols, pos + size_t(y - in.y0 + 1) * cols,
                                      in.x1 - in.x0, cap.base, RF,
                                      own.get() + size_t(y - sq.y0) * S + size_t(in.x0 - sq.x0));
                }
                px = own.get();
            }
            for (int32_t y = part.y0; y < part.y1; ++y)
                putRow(PixelOf(dst, part.x0 - dstOrg.x, y - dstOrg.y), px + size_t(y - sq.y0) * S + (part.x0 - sq.x0),
                       part.x1 - part.x0, opacity);
        }
    }
}

void TSelectTransform::TransformLayer(CDibCore& dst, sPos dstOrg, const STransformLayerSrc& src, const sBox& box,
                                      int32_t k, fptrPixelPut4core put, bool quick)
{
    if (FTransformTarget == transTargetSelection || k < 0 || k > 4 || !put || !dst.isEnable()) return;
    const bool nearest = FAntiAliasType == aatNone || (quick && FAntiAliasType == aatIntegration);
    if (!nearest && !(FAntiAliasType == aatIntegration && k == 0)) return;
    try {
        sRect b = BoxToRect(box);
        if (!RectIntersect(b, MakeRect(dstOrg, *dst.PSZ()))) return;
        if (!RectIntersect(b, QuadBounds(FViewPoints, k, &FPaperSize))) return;
        SCapture* cap = captureLayer(src, k, false, nullptr);
        if (!cap || cap->R.x1 <= cap->R.x0) return;
        const uint32_t opacity = std::min<uint32_t>(src.opacity, 255);
        if (nearest) {
            drawNearest(dst, dstOrg, *cap, ensureCache(true, k, &b, false), b, opacity, put);
            return;
        }
        drawMade(dst, dstOrg, *cap, b, opacity, put);
    } catch (const std::bad_alloc&) {
        // The preview of this pass stays incomplete; the apply step reports its own shortage.
    }
}

bool TSelectTransform::prepareLayer(const STransformLayerSrc& src, const STransformMaskSrc* mask, const sBox& box,
                                    int32_t k, bool quick)
{
    if (FTransformTarget == transTargetSelection || k < 0 || k > 4 || !src.image) return true;
    const bool nearest = FAntiAliasType == aatNone || (quick && FAntiAliasType == aatIntegration);
    if (!nearest && !(FAntiAliasType == aatIntegration && k == 0)) return true;
    try {
        sRect b = BoxToRect(box);
        const bool inQuad = RectIntersect(b, QuadBounds(FViewPoints, k, &FPaperSize));
        // Without the selection nothing of a box beyond the frame is read; with it the part left
        // in place is.
        if (!inQuad && !mask) return true;
        SCapture* cap = captureLayer(src, k, mask != nullptr, mask);
        if (!inQuad || !cap || cap->R.x1 <= cap->R.x0) return true;
        // Level 0's finer picture without the selection is the apply's own pixels, kept.
        if (!nearest && !mask) makeSquares(*cap, b);
        else ensureCache(true, k, &b, !nearest);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void TSelectTransform::TransformLayerWithMask(CDibCore& dst, sPos dstOrg, const STransformLayerSrc& src,
                                              const STransformMaskSrc& mask, const sBox& box, int32_t k,
                                              fptrPixelPut4core put, bool quick)
{
    if (FTransformTarget == transTargetSelection || k < 0 || k > 4 || !put || !dst.isEnable()) return;
    const bool nearest = FAntiAliasType == aatNone || (quick && FAntiAliasType == aatIntegration);
    if (!nearest && !(FAntiAliasType == aatIntegration && k == 0)) return;
    try {
        sRect b = BoxToRect(box);
        if (!RectIntersect(b, MakeRect(dstOrg, *dst.PSZ()))) return;
        const SCapture* cap = captureLayer(src, k, true, &mask);
        if (!cap) return;
        // The quad's rows and columns are only rendered inside the box (the part left in place
        // is drawn over the whole box).
        sRect quad = QuadBounds(FViewPoints, k, &FPaperSize);
        const bool anyQuad = RectIntersect(quad, b) && cap->R.x1 > cap->R.x0;
        const SPosCache* cache = anyQuad ? &ensureCache(true, k, &quad, !nearest) : nullptr;
        const sRect& R = cap->R;
        const sFRect RF = RectToFRect(R);
        const uint32_t opacity = std::min<uint32_t>(src.opacity, 255);
        auto leftInPlace = [&](int32_t x, int32_t y) {
            sBGRA u;
            u.all = 0x00FFFFFFu;
            if (x < R.x0 || x >= R.x1 || y < R.y0 || y >= R.y1) return u;
            u = *cap->base.pixelAt(x - R.x0, y - R.y0);
            const uint32_t m = *cap->split.seek(x - R.x0, y - R.y0);
            u.A = uint8_t((255 - m) * u.A / 255);
            return u;
        };
        for (int32_t y = b.y0; y < b.y1; ++y) {
            sBGRA* row = PixelOf(dst, b.x0 - dstOrg.x, y - dstOrg.y);
            for (int32_t x = b.x0; x < b.x1; ++x, ++row) {
                sBGRA U = leftInPlace(x, y);
                const bool inQuad = anyQuad && x >= quad.x0 && x < quad.x1 && y >= quad.y0 && y < quad.y1 &&
                                    cache->holds(x, y) && cache->holds(x + 1, y + 1);
                if (!inQuad) {
                    if (U.A != 0) put(row, U.all, opacity * U.A / 255);
                    continue;
                }
                if (!nearest) {
                    const sFPos q[4] = {cache->at(x, y), cache->at(x + 1, y), cache->at(x, y + 1),
                                        cache->at(x + 1, y + 1)};
                    SIntegration in;
                    bool any = true;
                    for (const sFPos& p : q) any = any && !Missing(p);
                    if (any && Integrate(q, RF, in)) {
                        sBGRA X;
                        X.all = 0;
                        AreaAverageTCMask64(&X, cap->base, cap->split, in.box64);
                        X.A = Fade(X.A, in);
                        MixPixelStd(&U, X.all, X.A);
                        put(row, U.all, opacity * U.A / 255);
                    } else {
                        put(row, U.all, uint32_t(U.A) * opacity / 255);
                    }
                    continue;
                }
                const sFPos p = cache->at(x, y);
                if (!Missing(p) && p.x >= RF.x0 && p.x < RF.x1 && p.y >= RF.y0 && p.y < RF.y1) {
                    const int32_t sx = FloorI(p.x + 0.5f), sy = FloorI(p.y + 0.5f);
                    if (sx >= R.x0 && sx < R.x1 && sy >= R.y0 && sy < R.y1) {
                        sBGRA X = *cap->base.pixelAt(sx - R.x0, sy - R.y0);
                        X.A = uint8_t(uint32_t(*cap->split.seek(sx - R.x0, sy - R.y0)) * X.A / 255);
                        if (X.A != 0) MixPixelStd(&U, X.all, X.A);
                    }
                    if (U.A == 0) continue;
                }
                put(row, U.all, uint32_t(U.A) * opacity / 255);
            }
        }
    } catch (const std::bad_alloc&) {
    }
}

void TSelectTransform::CopyTransformMask(TChannel& dst, const sBox* box, int32_t k, const STransformMaskSrc& mask)
{
    if (k < 0 || k > 4 || !dst.isEnable()) return;
    // Only the box is written: the outline asks for a strip at every scroll step, where clearing
    // the whole channel would cost a document's bytes each time.
    sRect b = box ? BoxToRect(*box) : SizeToRect(*dst.PSZ());
    if (!RectClipToSize(b, *dst.PSZ())) return;
    const sBox cleared = RectToBox(b);
    dst.fillBox(&cleared, 0);
    if (!mask.image) return;
    try {
        if (!RectIntersect(b, QuadBounds(FViewPoints, k, &FPaperSize))) return;
        const float s = float(1 << k);
        const sPos v = mask.origin;
        const sRect a{FloorI(float(v.x) + FFirstPoints[0].x / s), FloorI(float(v.y) + FFirstPoints[0].y / s),
                      CeilI(float(v.x) + FFirstPoints[2].x / s), CeilI(float(v.y) + FFirstPoints[2].y / s)};
        if (a.x1 <= a.x0 || a.y1 <= a.y0) return;
        TChannel base(a.x1 - a.x0, a.y1 - a.y0);
        if (!base.isEnable()) return;
        mask.image->copyTo(base, sPos{0, 0}, RectToBox(a), false);
        const SPosCache& cache = ensureCache(true, k, &b, false);
        for (int32_t y = b.y0; y < b.y1; ++y) {
            for (int32_t x = b.x0; x < b.x1; ++x) {
                if (!cache.holds(x, y)) continue;
                const sFPos p = cache.at(x, y);
                // Positions beyond any channel come from a frame pulled to infinity: nothing there.
                if (Missing(p) || std::fabs(p.x) > kMaxTransformCoord || std::fabs(p.y) > kMaxTransformCoord) continue;
                const int32_t sx = roundHalfAway(p.x) + v.x - a.x0, sy = roundHalfAway(p.y) + v.y - a.y0;
                if (sx < 0 || sy < 0 || sx >= a.x1 - a.x0 || sy >= a.y1 - a.y0) continue;
                *dst.seek(x, y) = *base.seek(sx, sy);
            }
        }
    } catch (const std::bad_alloc&) {
    }
}

// ---------------------------------------------------------------- apply-step resamplers

bool TSelectTransform::CopyTransformImage(TMTC& dst, const sBox& box, int32_t shiftX, int32_t shiftY,
                                          const STransformLayerSrc& src)
{
    if (!dst.isEnable()) return false;
    if (FAntiAliasType != aatIntegration) return true;
    try {
        sRect b = BoxToRect(box);
        if (!RectClipToSize(b, *dst.PSZ())) return true;
        const sRect q = QuadBounds(FViewPoints, 0, nullptr);
        // The level-0 pixels of the frame that the box holds.
        sRect r = b;
        RectOffset(r, shiftX, shiftY);
        if (!RectIntersect(r, q)) return true;
        SCapture* cap = captureLayer(src, 0, false, nullptr);
        if (!cap || cap->R.x1 <= cap->R.x0) return true;
        const sFRect RF = RectToFRect(cap->R);
        auto out = [&](int32_t x, int32_t y) { return dst.pixelAt(x - shiftX, y - shiftY); };
        // The squares the finer picture made are copied; the pixels between them are made in runs
        // along each row of squares, a task a few rows of a run, as makeSquares makes them.
        const int32_t S = kMadeSquare;
        struct SJob {
            sRect px;
            const sBGRA* made;  // the square of px, or nullptr: px is worked out
        };
        std::vector<SJob> jobs;
        for (int32_t sy = FloorDiv(r.y0, S); sy <= FloorDiv(r.y1 - 1, S); ++sy) {
            const int32_t y0 = std::max(sy * S, r.y0), y1 = std::min((sy + 1) * S, r.y1);
            for (int32_t sx = FloorDiv(r.x0, S), last = FloorDiv(r.x1 - 1, S); sx <= last;) {
                const auto kept = cap->made.find(SquareKey(sx, sy));
                if (kept != cap->made.end()) {
                    jobs.push_back({{std::max(sx * S, r.x0), y0, std::min((sx + 1) * S, r.x1), y1}, kept->second.get()});
                    ++sx;
                    continue;
                }
                const int32_t x0 = std::max(sx * S, r.x0);
                while (sx <= last && !cap->made.count(SquareKey(sx, sy))) ++sx;
                const int32_t x1 = std::min(sx * S, r.x1);
                for (int32_t y = y0; y < y1; y += kIntegrateRows)
                    jobs.push_back({{x0, y, x1, std::min(y + kIntegrateRows, y1)}, nullptr});
            }
        }
        const SMapper m = MakeMapper(*this, FViewPoints, FFirstPoints, 0, FFirstWidth, FFirstHeight, FPerspectiveRatio);
        worker_pool::ParallelFor(int32_t(jobs.size()), [&](int32_t i) {
            const SJob& job = jobs[size_t(i)];
            const int32_t n = job.px.x1 - job.px.x0;
            if (job.made) {
                const int32_t ox = FloorDiv(job.px.x0, S) * S, oy = FloorDiv(job.px.y0, S) * S;
                for (int32_t y = job.px.y0; y < job.px.y1; ++y)
                    std::copy_n(job.made + size_t(y - oy) * S + size_t(job.px.x0 - ox), n, out(job.px.x0, y));
                return;
            }
            size_t cols = 0;
            const sFPos* pos = CornerPositions(m, q.x0, job.px, cols);
            for (int32_t y = job.px.y0; y < job.px.y1; ++y) {
                const sFPos* top = pos + size_t(y - job.px.y0) * cols;
                IntegrateSpan(top, top + cols, n, cap->base, RF, out(job.px.x0, y));
            }
            FIntegrated.fetch_add(int64_t(n) * (job.px.y1 - job.px.y0), std::memory_order_relaxed);
        });
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TSelectTransform::CopyTransformImageWithMask(TMTC& dst, const sBox& box, int32_t shiftX, int32_t shiftY,
                                                  const STransformLayerSrc& src, const STransformMaskSrc& mask)
{
    if (!dst.isEnable()) return false;
    if (FAntiAliasType != aatIntegration) return true;
    try {
        sRect b = BoxToRect(box);
        if (!RectClipToSize(b, *dst.PSZ())) return true;
        const SCapture* cap = captureLayer(src, 0, true, &mask);
        if (!cap) return true;
        const sRect q0 = QuadBounds(FViewPoints, 0, nullptr);
        sRect quad = q0;
        RectOffset(quad, -shiftX, -shiftY);
        const bool anyQuad = RectIntersect(quad, b) && cap->R.x1 > cap->R.x0;
        const sRect& R = cap->R;
        const sFRect RF = RectToFRect(R);
        const SMapper m = MakeMapper(*this, FViewPoints, FFirstPoints, 0, FFirstWidth, FFirstHeight, FPerspectiveRatio);
        worker_pool::ParallelBands(b.y0, b.y1, kIntegrateRows, [&](int32_t j0, int32_t j1) {
            // The positions of the quad's rows and columns this band holds.
            const sFPos* pos = nullptr;
            size_t cols = 0;
            sRect pr{quad.x0 + shiftX, std::max(j0, quad.y0) + shiftY, quad.x1 + shiftX, std::min(j1, quad.y1) + shiftY};
            if (anyQuad && pr.y0 < pr.y1) pos = CornerPositions(m, q0.x0, pr, cols);
            for (int32_t j = j0; j < j1; ++j) {
                sBGRA* row = dst.pixelAt(b.x0, j);
                for (int32_t i = b.x0; i < b.x1; ++i, ++row) {
                    const int32_t x = i + shiftX, y = j + shiftY;
                    sFPos qs[4];
                    const bool inQuad = pos && i >= quad.x0 && i < quad.x1 && j >= quad.y0 && j < quad.y1;
                    if (inQuad) {
                        const sFPos* top = pos + size_t(y - pr.y0) * cols + size_t(x - pr.x0);
                        qs[0] = top[0], qs[1] = top[1], qs[2] = top[cols], qs[3] = top[cols + 1];
                    }
                    *row = MaskedLayerPixel(cap->base, cap->split, R, RF, x, y, inQuad ? qs : nullptr);
                }
            }
        });
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TSelectTransform::CopyTransformMask(TChannel& dst, const sBox& box, int32_t shiftX, int32_t shiftY,
                                         const STransformMaskSrc& mask)
{
    if (!dst.isEnable()) return false;
    dst.PixelFill(0);
    if (FAntiAliasType != aatIntegration || !mask.image) return true;
    try {
        sRect b = BoxToRect(box);
        if (!RectClipToSize(b, *dst.PSZ())) return true;
        const sRect q0 = QuadBounds(FViewPoints, 0, nullptr);
        sRect q = q0;
        RectOffset(q, -shiftX, -shiftY);
        if (!RectIntersect(b, q)) return true;
        sRect F;
        calcFirstRect(F);
        if (F.x1 <= F.x0 || F.y1 <= F.y0) return true;
        TChannel base;
        if (!MaskOverRect(mask, F, base)) return false;
        const sFRect RF = RectToFRect(F);
        const SMapper m = MakeMapper(*this, FViewPoints, FFirstPoints, 0, FFirstWidth, FFirstHeight, FPerspectiveRatio);
        worker_pool::ParallelBands(b.y0, b.y1, kIntegrateRows, [&](int32_t j0, int32_t j1) {
            size_t cols = 0;
            const sRect pr{b.x0 + shiftX, j0 + shiftY, b.x1 + shiftX, j1 + shiftY};
            const sFPos* pos = CornerPositions(m, q0.x0, pr, cols);
            for (int32_t j = j0; j < j1; ++j) {
                const sFPos* top = pos + size_t(j - j0) * cols;
                for (int32_t i = b.x0; i < b.x1; ++i, ++top) {
                    const sFPos qs[4] = {top[0], top[1], top[cols], top[cols + 1]};
                    IntegrateMaskPixel(qs, base, RF, *dst.seek(i, j));
                }
            }
        });
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---------------------------------------------------------------- the apply in one pass

bool TSelectTransform::CopyTransformMaskReference(TChannel& dst, const sBox& box, int32_t shiftX, int32_t shiftY,
                                                  const STransformMaskSrc& mask)
{
    if (!dst.isEnable()) return false;
    dst.PixelFill(0);
    struct Release {
        std::unique_ptr<SPosCache>& c;
        ~Release() { c.reset(); }
    } release{FQuadCache};
    if (FAntiAliasType != aatIntegration || !mask.image) return true;
    try {
        sRect b = BoxToRect(box);
        if (!RectClipToSize(b, *dst.PSZ())) return true;
        sRect q = QuadBounds(FViewPoints, 0, nullptr);
        RectOffset(q, -shiftX, -shiftY);
        if (!RectIntersect(b, q)) return true;
        sRect F;
        calcFirstRect(F);
        if (F.x1 <= F.x0 || F.y1 <= F.y0) return true;
        TChannel base;
        if (!MaskOverRect(mask, F, base)) return false;
        const SPosCache& cache = ensureCache(false, 0);
        const sFRect RF = RectToFRect(F);
        for (int32_t j = b.y0; j < b.y1; ++j) {
            for (int32_t i = b.x0; i < b.x1; ++i) {
                const int32_t x = i + shiftX, y = j + shiftY;
                sFPos qs[4];
                if (!cache.corners(x, y, qs)) continue;
                IntegrateMaskPixel(qs, base, RF, *dst.seek(i, j));
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TSelectTransform::CopyTransformImageReference(TMTC& dst, const sBox& box, int32_t shiftX, int32_t shiftY,
                                                   const STransformLayerSrc& src)
{
    if (!dst.isEnable()) return false;
    if (FAntiAliasType != aatIntegration) return true;
    try {
        sRect b = BoxToRect(box);
        if (!RectClipToSize(b, *dst.PSZ())) return true;
        sRect q = QuadBounds(FViewPoints, 0, nullptr);
        RectOffset(q, -shiftX, -shiftY);
        if (!RectIntersect(b, q)) return true;
        const SCapture* cap = captureLayer(src, 0, false, nullptr);
        if (!cap || cap->R.x1 <= cap->R.x0) return true;
        const SPosCache& cache = ensureCache(false, 0);
        const sRect& R = cap->R;
        const sFRect RF = RectToFRect(R);
        for (int32_t j = b.y0; j < b.y1; ++j) {
            sBGRA* row = dst.pixelAt(b.x0, j);
            for (int32_t i = b.x0; i < b.x1; ++i, ++row) {
                const int32_t x = i + shiftX, y = j + shiftY;
                sFPos qs[4];
                if (!cache.corners(x, y, qs)) continue;
                SIntegration in;
                if (!Integrate(qs, RF, in)) continue;
                sBGRA c = *row;
                AreaAverageTC64(&c, cap->base, in.box64);
                c.A = Fade(c.A, in);
                *row = c;
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TSelectTransform::CopyTransformImageWithMaskReference(TMTC& dst, const sBox& box, int32_t shiftX,
                                                           int32_t shiftY, const STransformLayerSrc& src,
                                                           const STransformMaskSrc& mask)
{
    if (!dst.isEnable()) return false;
    if (FAntiAliasType != aatIntegration) return true;
    try {
        sRect b = BoxToRect(box);
        if (!RectClipToSize(b, *dst.PSZ())) return true;
        const SCapture* cap = captureLayer(src, 0, true, &mask);
        if (!cap) return true;
        sRect quad = QuadBounds(FViewPoints, 0, nullptr);
        RectOffset(quad, -shiftX, -shiftY);
        const bool anyQuad = RectIntersect(quad, b) && cap->R.x1 > cap->R.x0;
        const SPosCache* cache = anyQuad ? &ensureCache(false, 0) : nullptr;
        const sRect& R = cap->R;
        const sFRect RF = RectToFRect(R);
        for (int32_t j = b.y0; j < b.y1; ++j) {
            sBGRA* row = dst.pixelAt(b.x0, j);
            for (int32_t i = b.x0; i < b.x1; ++i, ++row) {
                const int32_t x = i + shiftX, y = j + shiftY;
                sFPos qs[4];
                const bool inQuad = anyQuad && i >= quad.x0 && i < quad.x1 && j >= quad.y0 && j < quad.y1 &&
                                    cache->corners(x, y, qs);
                *row = MaskedLayerPixel(cap->base, cap->split, R, RF, x, y, inQuad ? qs : nullptr);
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
