#include "brush/rot_ellipse.h"

#include <cmath>
#include <new>

namespace {

// The outline's quarter arc is split until its chord lies this close to the arc, or until the
// angle step reaches kMinArcStep of the quarter.
constexpr float kOutlineTolerance = 0.25f;
constexpr float kMinArcStep = 1.0f / 1024.0f;
constexpr float kQuarter = 1.57079632679489661923f;
// No paper is near this tall: an ellipse with more rows comes from a damaged or absurd input and
// is refused before its row points are allocated.
constexpr int64_t kMaxEllipseRows = int64_t{1} << 20;

float Sq(float v) { return v * v; }

// The ellipse's principal half axes: the longer of the two given half diameters is one axis, the
// other axis is perpendicular to it with the length the row equation gives (sqrt A2 or sqrt B2).
// Signs follow b1 and c1, so that an axis-aligned ellipse gets (b1, c1) itself.
struct SArcAxes {
    sFPos ua, uc;
};

SArcAxes ArcAxes(const SRotEllipse& e)
{
    auto perp = [](const sFPos& v, float len, const sFPos& toward) {
        const float n = std::hypot(v.x, v.y);
        sFPos w{-v.y / n * len, v.x / n * len};
        if (w.x * toward.x + w.y * toward.y < 0.0f)
            w = {-w.x, -w.y};
        return w;
    };
    const float H = Sq(e.a1.x) + Sq(e.a1.y), G = Sq(e.c1.x) + Sq(e.c1.y);
    if (G >= H)
        return {perp(e.c1, std::sqrt(e.A2), e.b1), e.c1};
    return {e.b1, perp(e.b1, std::sqrt(e.B2), e.c1)};
}

// Point of the parameter (u, v) = (cos, sin) on the ellipse, relative to the centre.
sFPos ArcPoint(const SArcAxes& ax, float u, float v)
{
    return {u * ax.ua.x + v * ax.uc.x, u * ax.ua.y + v * ax.uc.y};
}

// Distance of the arc's middle from its chord in the farthest of the four quarters; one
// subdivision serves all four, so the outline keeps its four mirrored runs.
float QuarterSag(const SArcAxes& e, float t0, float t1)
{
    const float tm = (t0 + t1) * 0.5f;
    float worst = 0.0f;
    for (int q = 0; q < 4; ++q) {
        const float su = (q == 1 || q == 2) ? -1.0f : 1.0f;
        const float sv = q >= 2 ? -1.0f : 1.0f;
        const sFPos p0 = ArcPoint(e, su * std::cos(t0), sv * std::sin(t0));
        const sFPos p1 = ArcPoint(e, su * std::cos(t1), sv * std::sin(t1));
        const sFPos pm = ArcPoint(e, su * std::cos(tm), sv * std::sin(tm));
        const float d = std::hypot(pm.x - (p0.x + p1.x) * 0.5f, pm.y - (p0.y + p1.y) * 0.5f);
        if (d > worst) worst = d;
    }
    return worst;
}

void SubdivideQuarter(const SArcAxes& e, float t0, float t1, std::vector<float>& angles)
{
    if (t1 - t0 >= kMinArcStep * kQuarter && QuarterSag(e, t0, t1) >= kOutlineTolerance) {
        const float tm = (t0 + t1) * 0.5f;
        SubdivideQuarter(e, t0, tm, angles);
        angles.push_back(tm);
        SubdivideQuarter(e, tm, t1, angles);
    }
}

bool BuildOutline(const SRotEllipse& e, std::vector<sFPos>& out)
{
    const SArcAxes ax = ArcAxes(e);
    std::vector<float> angles{0.0f};
    SubdivideQuarter(ax, 0.0f, kQuarter, angles);
    angles.push_back(kQuarter);
    const size_t n = angles.size();
    out.clear();
    out.reserve(4 * (n - 1));
    auto put = [&](float su, float sv, size_t i) {
        const sFPos p = ArcPoint(ax, su * std::cos(angles[i]), sv * std::sin(angles[i]));
        out.push_back({p.x + e.o1.x, p.y + e.o1.y});
    };
    // The quarter forward without its last point, its mirror backward without its first point,
    // then both runs once more with both signs negated: 4 (n - 1) points, none repeated.
    for (size_t i = 0; i + 1 < n; ++i) put(1, 1, i);
    for (size_t i = n - 1; i > 0; --i) put(-1, 1, i);
    for (size_t i = 0; i + 1 < n; ++i) put(-1, -1, i);
    for (size_t i = n - 1; i > 0; --i) put(1, -1, i);
    return true;
}

}  // namespace

bool SRotEllipse::setup(const sFPos& a, const sFPos& b, const sFPos& c)
{
    a0 = a;
    b0 = b;
    c0 = c;
    o1 = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
    a1 = {a.x - o1.x, a.y - o1.y};
    b1 = {b.x - o1.x, b.y - o1.y};
    c1 = {c.x - o1.x, c.y - o1.y};
    det = a1.x * c1.y - a1.y * c1.x;
    enable = !(a1 == b1) && det != 0.0f;
    if (!enable)
        return false;
    const float H = Sq(a1.x) + Sq(a1.y);
    const float G = Sq(c1.x) + Sq(c1.y);
    const float I = a1.x * c1.x + a1.y * c1.y;
    const float X = a1.x * c1.y - a1.y * c1.x;
    if (G >= H) {
        A2 = std::fabs(G * (Sq(X) / G) / (G - Sq(I) / G));
        B2 = G;
        L = Sq(c1.y) + Sq(c1.x) * A2 / G;
        M = c1.y * (c1.x * (A2 / G - 1.0f));
        N = Sq(c1.x) + Sq(c1.y) * A2 / G;
    } else {
        A2 = H;
        B2 = std::fabs(H * (Sq(X) / H) / (H - Sq(I) / H));
        L = Sq(a1.y) + Sq(a1.x) * B2 / H;
        M = a1.y * (a1.x * (B2 / H - 1.0f));
        N = Sq(a1.x) + Sq(a1.y) * B2 / H;
    }
    P = L * A2 * B2;
    Q = L * N - Sq(M);
    if (!(Q > 0.0f) || !(L > 0.0f) || !std::isfinite(P)) {
        enable = false;
        return false;
    }
    k1 = std::sqrt(P / Q);
    rngFY = {o1.y - k1, o1.y + k1};
    // Rows far beyond any image come only from absurd input; they are refused, not walked.
    if (!(std::fabs(rngFY.min) < 1.0e8f) || !(std::fabs(rngFY.max) < 1.0e8f)) {
        enable = false;
        return false;
    }
    rngY = {int32_t(std::floor(rngFY.min)), int32_t(std::ceil(rngFY.max))};
    return true;
}

int SRotEllipse::rowPoints(int32_t y, float xs[2]) const
{
    const float dy = float(y) - o1.y;
    const float D = std::fabs(dy) == k1 ? 0.0f : P - dy * (dy * Q);
    if (D < 0.0f)
        return 0;
    if (D > 0.0f) {
        const float s = std::sqrt(D);
        xs[0] = o1.x + (-dy * M - s) / L;
        xs[1] = o1.x + (s - dy * M) / L;
        return 2;
    }
    xs[0] = o1.x - dy * M / L;
    return 1;
}

bool MakeRotEllipsePoints(std::vector<sFPos>& points, const sFPos& a0, const sFPos& b0, const sFPos& c0,
                          int32_t& count, int32_t mode, SRotEllipse* ellipse)
{
    count = 0;
    SRotEllipse local;
    SRotEllipse& e = ellipse != nullptr ? *ellipse : local;
    if (!e.setup(a0, b0, c0) || (mode != 0 && mode != 1))
        return false;
    try {
        if (mode == 1) {
            BuildOutline(e, points);
        } else {
            const int64_t rows = int64_t(e.rngY.max) - e.rngY.min + 1;
            if (rows > kMaxEllipseRows)
                return false;
            points.clear();
            points.reserve(size_t(rows) * 2);
            for (int32_t y = e.rngY.min; y <= e.rngY.max; ++y) {
                float xs[2];
                const int n = e.rowPoints(y, xs);
                for (int i = 0; i < n; ++i)
                    points.push_back({xs[i], float(y)});
            }
        }
    } catch (const std::bad_alloc&) {
        points.clear();
        return false;
    }
    count = int32_t(points.size());
    return true;
}
