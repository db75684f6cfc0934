// Vector drawing into the 32-bit image: lines, frames, circles, anti-aliased discs.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "image/tmtc.h"

namespace {

fptrTCPixelPut g_tcPixelPut = nullptr;

// Float to integer, truncated, held inside lo..hi first so that no absurd coordinate overflows.
int32_t TruncClamped(float v, int32_t lo, int32_t hi)
{
    if (!(v > float(lo))) return lo;  // also catches NaN
    if (v >= float(hi)) return hi;
    return int32_t(v);
}

void KvPixelPut(TMTC& target, int32_t x, int32_t y, uint32_t color, uint8_t alpha)
{
    target.kv11_PixelPut(x, y, color, alpha);
}

// Coverage of the pixels of a disc sampled on a 4 x 4 grid per pixel (quarter-pixel units),
// handed to put(x, y, coverage).
template <class Put>
void DrawDisc4(const TMTC& img, float mx, float my, float r, float alpha, bool antialias, bool doSmooth, Put put)
{
    if (!(r > 0) || !std::isfinite(mx) || !std::isfinite(my)) return;
    // Beyond these no disc touches an image differently; within them the squared distances
    // below, times 255, stay inside 64 bits.
    r = std::min(r, float(1 << 24));
    mx = std::clamp(mx, -float(1 << 26), float(1 << 26));
    my = std::clamp(my, -float(1 << 26), float(1 << 26));
    const int32_t W = img.Width(), H = img.Height();
    // Pixels outside the image are ignored by every put, so the walk starts and ends inside it.
    const int32_t x0 = std::max(0, TruncClamped(mx - r, -1, W)), x1 = std::min(W - 1, TruncClamped(mx + r, -1, W));
    const int32_t y0 = std::max(0, TruncClamped(my - r, -1, H)), y1 = std::min(H - 1, TruncClamped(my + r, -1, H));
    const int64_t R = int64_t(4 * r), X = int64_t(4 * mx), Y = int64_t(4 * my);
    const int64_t g = R * R;
    const int64_t a = TruncClamped(alpha * 255.0f, -(1 << 20), 1 << 20);
    const bool smooth = doSmooth && r >= 3;
    auto in = [g](int64_t u, int64_t v) { return u * u + v * v < g; };
    for (int32_t y = y0; y <= y1; ++y) {
        const int64_t v = 4 * int64_t(y) - Y;
        for (int32_t x = x0; x <= x1; ++x) {
            const int64_t u = 4 * int64_t(x) - X;
            const int corners = in(u, v) + in(u + 4, v) + in(u, v + 4) + in(u + 4, v + 4);
            if (corners == 0) continue;
            const int64_t o = smooth ? std::max<int64_t>(0, 255 - (u * u + v * v) * 255 / g) : 0;
            int64_t cov;
            if (corners == 4) {
                cov = smooth ? (a * o) >> 8 : a;
            } else if (antialias) {
                int64_t n = 0;
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i) n += in(u + i, v + j);
                cov = smooth ? (a * o * n) >> 12 : a * n / 16;
            } else {
                cov = a;
            }
            put(x, y, uint8_t(cov));
        }
    }
}

// Liang-Barsky clipping of the segment sp-ep to the rectangle (0, 0)-(w, h), border included;
// false when the segment misses it.
bool ClipSegment(sFPos& sp, sFPos& ep, float w, float h)
{
    const double dx = double(ep.x) - sp.x, dy = double(ep.y) - sp.y;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {double(sp.x), w - double(sp.x), double(sp.y), h - double(sp.y)};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    const sFPos s = sp;
    if (t1 < 1) ep = {float(s.x + t1 * dx), float(s.y + t1 * dy)};
    if (t0 > 0) sp = {float(s.x + t0 * dx), float(s.y + t0 * dy)};
    return true;
}

// e x d div n, truncated toward zero, for steps and differences of any two 32-bit coordinates.
int64_t StepPart(int64_t e, int64_t d, int64_t n) { return int64_t(__int128(e) * d / n); }

}  // namespace

void SetTCPixelPut(fptrTCPixelPut put) { g_tcPixelPut = put; }

fptrTCPixelPut GetTCPixelPut() { return g_tcPixelPut; }

void TMTC::drawAALine(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, uint32_t AColor, uint32_t Alpha,
                      fptrPixelPut4core fnPut)
{
    const int32_t W = Width(), H = Height();
    if (W <= 0 || H <= 0) return;
    auto put = [&](int32_t x, int32_t y, uint32_t a) {
        if (IsInsideSize(x, y, W, H)) fnPut(pixelAt(x, y), AColor, a);
    };
    if (X0 == X1 || Y0 == Y1) {
        // Straight runs, end points included, clipped to the image.
        const bool vertical = X0 == X1;
        const int32_t fixed = vertical ? X0 : Y0, limit = vertical ? H : W;
        if (fixed < 0 || fixed >= (vertical ? W : H)) return;
        int32_t a = vertical ? Y0 : X0, b = vertical ? Y1 : X1;
        if (a > b) std::swap(a, b);
        a = std::max(a, 0);
        b = std::min(b, limit - 1);
        for (int32_t m = a; m <= b; ++m) vertical ? put(fixed, m, Alpha) : put(m, fixed, Alpha);
        return;
    }

    // Work in (major, minor) coordinates; the major coordinate increases from start to end.
    const bool yMajor = std::abs(int64_t(X1) - X0) < std::abs(int64_t(Y1) - Y0);
    int64_t m0 = yMajor ? Y0 : X0, n0 = yMajor ? X0 : Y0, m1 = yMajor ? Y1 : X1, n1 = yMajor ? X1 : Y1;
    if (m0 > m1) {
        std::swap(m0, m1);
        std::swap(n0, n1);
    }
    const int64_t dM = m1 - m0, dm = std::abs(n1 - n0), sn = n1 > n0 ? 1 : -1;
    const int64_t sizeM = yMajor ? H : W, sizeN = yMajor ? W : H;
    auto plot = [&](int64_t m, int64_t n, uint32_t a) {
        if (m < 0 || n < 0 || m >= sizeM || n >= sizeN) return;
        yMajor ? put(int32_t(n), int32_t(m), a) : put(int32_t(m), int32_t(n), a);
    };

    plot(m0, n0, Alpha);
    int64_t m = m0, n = n0, l = 0;
    auto step = [&] {
        ++m;
        l += dm;
        if (l >= dM) {
            n += sn;
            l -= dM;
        }
    };
    if (m < 0) {
        // The steps before the image, at once: dm <= dM, so each step carries at most once.
        const int64_t k = -m, total = k * dm;
        m = 0;
        n += sn * (total / dM);
        l = total % dM;
    }
    while (m < std::min(m1, sizeM) && ((sn > 0 && n < 0) || (sn < 0 && n >= sizeN))) step();
    const int64_t stop = std::min(m1, sizeM - 1) - 1;
    while (m < stop) {
        step();
        const uint32_t far = uint32_t(uint64_t(Alpha) * uint64_t(l) / uint64_t(dM));
        if (n >= 0 && n < sizeN) plot(m, n, Alpha - far);
        if (n + sn >= 0 && n + sn < sizeN) plot(m, n + sn, far);
    }
    plot(m1, n1, Alpha);
}

void TMTC::drawLine(int32_t x0, int32_t y0, int32_t a0, int32_t x1, int32_t y1, int32_t a1, uint32_t col,
                    fptrPixelPut4core fnPut)
{
    const int32_t W = Width(), H = Height();
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0, da = int64_t(a1) - a0;
    const int64_t n = std::max(std::abs(dx), std::abs(dy));
    if (n == 0) {
        if (IsInsideSize(x0, y0, W, H)) fnPut(pixelAt(x0, y0), col, uint32_t(a0));
        return;
    }
    // Each coordinate moves monotonically with e, so the steps inside the image form one run;
    // finding its ends first keeps a line from far outside from walking all of its length.
    int64_t lo = 0, hi = n;
    auto narrow = [&](int64_t v0, int64_t d, int64_t limit) {
        auto at = [&](int64_t e) { return v0 + StepPart(e, d, n); };
        auto inside = [&](int64_t e) { return at(e) >= 0 && at(e) < limit; };
        // The first step at or after lo that is inside, then the last one before hi.
        auto firstInside = [&](int64_t a, int64_t b) {
            // Outside below the run, inside within it: for d >= 0 "at < 0" holds on a prefix,
            // for d < 0 "at >= limit" does.
            while (a < b) {
                const int64_t mid = a + (b - a) / 2;
                const bool before = d >= 0 ? at(mid) < 0 : at(mid) >= limit;
                if (before) a = mid + 1; else b = mid;
            }
            return a;
        };
        auto lastInside = [&](int64_t a, int64_t b) {
            while (a < b) {
                const int64_t mid = b - (b - a) / 2;
                const bool after = d >= 0 ? at(mid) >= limit : at(mid) < 0;
                if (after) b = mid - 1; else a = mid;
            }
            return b;
        };
        lo = firstInside(lo, hi);
        hi = lastInside(lo, hi);
        if (lo <= hi && !inside(lo)) hi = lo - 1;
    };
    narrow(x0, dx, W);
    if (lo <= hi) narrow(y0, dy, H);
    for (int64_t e = lo; e <= hi; ++e) {
        const int64_t x = x0 + StepPart(e, dx, n), y = y0 + StepPart(e, dy, n);
        if (x >= 0 && y >= 0 && x < W && y < H) fnPut(pixelAt(int32_t(x), int32_t(y)), col, uint32_t(a0 + StepPart(e, da, n)));
    }
}

void TMTC::drawLine(const sFPos* sp, const sFPos* ep, int32_t a0, int32_t a1, uint32_t col, fptrPixelPut4core fnPut,
                    bool clipping)
{
    sFPos s{std::trunc(sp->x), std::trunc(sp->y)}, e{std::trunc(ep->x), std::trunc(ep->y)};
    if (clipping && !ClipSegment(s, e, float(Width()), float(Height()))) return;
    const float lim = float(INT32_MAX / 2);
    drawLine(TruncClamped(s.x, -lim, lim), TruncClamped(s.y, -lim, lim), a0, TruncClamped(e.x, -lim, lim),
             TruncClamped(e.y, -lim, lim), a1, col, fnPut);
}

void TMTC::clippingLine(sFPos* sp, sFPos* ep) const
{
    // A segment that misses the image keeps its ends: nothing of it can be drawn anyway.
    sFPos s = *sp, e = *ep;
    if (ClipSegment(s, e, float(Width()), float(Height()))) {
        *sp = s;
        *ep = e;
    }
}

namespace {

// The 16.16 two-pixel line shared by DrawLine and DrawALine: put(x, y, coverage 0..255) for the
// pixel at the minor position and, anti-aliased, its neighbour.
template <class Put>
void DrawFixLine(int32_t W, int32_t H, float x1, float y1, float a1, float x2, float y2, float a2, bool antialias,
                 bool withOpacity, Put put)
{
    const bool yMajor = std::fabs(x2 - x1) < std::fabs(y2 - y1);
    float m1 = yMajor ? y1 : x1, n1 = yMajor ? x1 : y1, m2 = yMajor ? y2 : x2, n2 = yMajor ? x2 : y2;
    if (m1 > m2) {
        std::swap(m1, m2);
        std::swap(n1, n2);
        std::swap(a1, a2);
    }
    const float dM = m2 - m1, dn = n2 - n1;
    if (!std::isfinite(dM) || !std::isfinite(dn)) return;  // no end point, or no line between them
    const int32_t sizeM = yMajor ? H : W;
    const float lim = 32767.0f;  // the range of a 16.16 minor position
    const int32_t mStart = TruncClamped(m1, -1, sizeM), mEnd = TruncClamped(m2, -1, sizeM);
    const int32_t step = dM == 0 ? 0 : int32_t(dn / (dM + 1.0f) * float(kFixOne));
    int64_t p = int64_t(std::clamp(n1, -lim, lim) * float(kFixOne));
    const float oStep = (a2 - a1) / (dM + 1.0f);
    float o = a1;
    const int32_t first = TruncClamped(m1, INT32_MIN / 2, INT32_MAX / 2);
    // Positions before the image still advance the minor coordinate and the opacity, one
    // addition at a time as the opacity accumulates; a start absurdly far out jumps instead.
    const int64_t before = std::max<int64_t>(0, int64_t(std::min(std::max(mStart, 0), mEnd + 1)) - first);
    if (before > (1 << 24)) {
        p += before * step;
        o += float(before) * oStep;
    } else {
        for (int64_t k = 0; k < before; ++k) {
            p += step;
            o += oStep;
        }
    }
    for (int32_t m = std::max(mStart, 0); m <= mEnd && m < sizeM; ++m, p += step, o += oStep) {
        const int32_t i = int32_t(uint32_t(p) >> kFixShift);  // a logical shift: negative positions fall outside
        const uint32_t f = (uint32_t(p) >> 8) & 255;
        uint32_t c0, c1;
        if (withOpacity) {
            // Trunc to an Integer, handed on as a coverage word like any other.
            c0 = uint32_t(TruncClamped(antialias ? o * float(255 - f) : o * 255.0f, INT32_MIN / 2, INT32_MAX / 2));
            c1 = uint32_t(TruncClamped(o * float(f), INT32_MIN / 2, INT32_MAX / 2));
        } else {
            c0 = antialias ? 255 - f : 255;
            c1 = f;
        }
        yMajor ? put(i, m, c0) : put(m, i, c0);
        if (antialias) yMajor ? put(i + 1, m, c1) : put(m, i + 1, c1);
    }
}

}  // namespace

void TMTC::DrawLine(float x1, float y1, float x2, float y2, uint32_t color, bool antialias)
{
    DrawFixLine(Width(), Height(), x1, y1, 1, x2, y2, 1, antialias, false,
                [&](int32_t x, int32_t y, uint32_t a) { setColor(x, y, color, a); });
}

void TMTC::DrawALine(float x1, float y1, float a1, float x2, float y2, float a2, uint32_t color, bool antialias)
{
    DrawFixLine(Width(), Height(), x1, y1, a1, x2, y2, a2, antialias, true,
                [&](int32_t x, int32_t y, uint32_t a) { setColor(x, y, color, a); });
}

void TMTC::frameBox(const sBox* box, uint32_t colTL, uint32_t colBR, uint32_t a, fptrPixelPut4core fnPut)
{
    const int64_t x = box->x, y = box->y, w = box->w, h = box->h;
    const int32_t ia = int32_t(a);
    if (w <= 0 || h <= 0) return;
    // Ends beyond the coordinate range lie outside every image; held at its edge they draw the
    // same pixels.
    auto c = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const int32_t x0 = c(x), y0 = c(y), xr = c(x + w - 1), yb = c(y + h - 1);
    if (w == 1) {
        drawLine(x0, y0, ia, x0, yb, ia, colTL, fnPut);
    } else if (h == 1) {
        drawLine(x0, y0, ia, xr, y0, ia, colTL, fnPut);
    } else {
        // Each side stops one short of the next corner, so every pixel is drawn once.
        drawLine(x0, y0, ia, c(x + w - 2), y0, ia, colTL, fnPut);
        drawLine(xr, y0, ia, xr, c(y + h - 2), ia, colBR, fnPut);
        drawLine(xr, yb, ia, c(x + 1), yb, ia, colBR, fnPut);
        drawLine(x0, yb, ia, x0, c(y + 1), ia, colTL, fnPut);
    }
}

void TMTC::frameBox(const sBox* box, uint32_t col, uint32_t a, fptrPixelPut4core fnPut)
{
    frameBox(box, col, col, a, fnPut);
}

void TMTC::drawBox(const sBox* box, uint32_t col, uint32_t a) { frameBox(box, col, col, a, PutNormal); }

void TMTC::drawBox(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t col, uint32_t a)
{
    const sBox box{x, y, w, h};
    frameBox(&box, col, col, a, PutNormal);
}

void TMTC::drawBox(const sBox* box, uint32_t colTL, uint32_t colBR, uint32_t a)
{
    frameBox(box, colTL, colBR, a, PutNormal);
}

void TMTC::drawEdge(uint32_t colTL, uint32_t colBR, uint32_t a)
{
    const sBox box{0, 0, Width(), Height()};
    frameBox(&box, colTL, colBR, a, PutNormal);
}

void TMTC::drawTextBox(const sBox* box, uint32_t bg, uint32_t edge, uint32_t a)
{
    // The fill clips a copy, so the frame still follows the whole box.
    fillBoxC(box, bg);
    drawBox(box, edge, a);
}

void TMTC::drawCircle(const sBox* box, uint32_t col, bool isFill)
{
    if (box->w <= 0 || box->h <= 0) return;
    // The circle's columns run box.x .. box.x + w and its rows box.y .. box.y + h, both ends
    // included: an even box's circle about its middle then reaches as far down and right as it
    // reaches up and left.
    const int64_t xs = box->x, xe = int64_t(box->x) + box->w, ys = box->y, ye = int64_t(box->y) + box->h;
    const int64_t cx = box->x + int64_t(box->w / 2), cy = box->y + int64_t(box->h / 2);
    const int64_t r2 = int64_t(box->w / 2) * (box->h / 2);
    const int64_t W = Width(), H = Height();
    // The inside columns a..b of row y: (x - cx)^2 + (y - cy)^2 <= r2 within the box; a > b when
    // there are none.
    auto span = [&](int64_t y, int64_t& a, int64_t& b) {
        const int64_t dy = y - cy, rem = r2 - dy * dy;
        a = 1;
        b = 0;
        if (rem < 0) return;
        int64_t q = int64_t(std::sqrt(double(rem)));
        while (q * q > rem) --q;
        while ((q + 1) * (q + 1) <= rem) ++q;
        a = std::max(xs, cx - q);
        b = std::min(xe, cx + q);
    };
    auto write = [&](int64_t x, int64_t y) { pixelAt(int32_t(x), int32_t(y))->all = col; };

    if (isFill) {
        for (int64_t y = std::max<int64_t>(ys, 0); y <= std::min(ye, H - 1); ++y) {
            int64_t a, b;
            span(y, a, b);
            for (int64_t x = std::max<int64_t>(a, 0); x <= std::min(b, W - 1); ++x) write(x, y);
        }
        return;
    }

    // The outline: each half remembers the previous row's leftmost inside column L and rightmost
    // drawn column Rt, so that steep parts are joined by vertical runs. Columns left of the image
    // only count for L; a row reaching the right edge leaves Rt at the width.
    auto half = [&](int64_t yFrom, int64_t yTo, int64_t yStep) {
        int64_t L = -1, Rt = -1;
        for (int64_t y = yFrom; yStep > 0 ? y <= yTo : y >= yTo; y += yStep) {
            int64_t a, b;
            span(y, a, b);
            if (a > b) continue;
            const int64_t v0 = std::max<int64_t>(a, 0), v1 = std::min(b, W - 1);  // columns in the image
            // A column after the first of its row, at or right of L, joins the outline at the
            // previous row's right end (where it is the row's last) or right of it.
            auto joins = [&](int64_t x) {
                return x != a && x >= L && ((x == Rt && x == b) || (x > Rt && L > 0));
            };
            int64_t last23 = -1;
            if (v0 <= v1) {
                if (y >= 0 && y < H) {
                    for (int64_t x = v0; x <= v1; ++x) {
                        if (x == a || x < L) {
                            write(x, y);
                        } else if (joins(x)) {
                            write(x, y);
                            last23 = x;
                        }
                    }
                } else if (joins(v1)) {
                    // Off the image only the state matters: the rule holds on a tail of the row.
                    last23 = v1;
                }
            }
            L = a;
            if (last23 >= 0) {
                Rt = last23;
            } else if (v0 <= v1) {
                if (y >= 0 && y < H) write(v1, y);
                Rt = v1;
            }
            if (b >= W) Rt = W;
        }
    };
    half(ys, cy - 1, 1);
    half(ye, cy, -1);
}

void TMTC::kv11_DrawCircle(float mx, float my, float r, uint32_t color, float alpha, bool antialias, bool doSmooth)
{
    DrawDisc4(*this, mx, my, r, alpha, antialias, doSmooth,
              [&](int32_t x, int32_t y, uint8_t a) { kv11_PixelPut(x, y, color, a); });
}

void TMTC::exDrawCircle(float mx, float my, float r, uint32_t color, float alpha, bool antialias, bool doSmooth)
{
    // Until the document installs its routine, discs blend with kv11_PixelPut.
    const fptrTCPixelPut put = g_tcPixelPut ? g_tcPixelPut : KvPixelPut;
    DrawDisc4(*this, mx, my, r, alpha, antialias, doSmooth, [&](int32_t x, int32_t y, uint8_t a) { put(*this, x, y, color, a); });
}

bool TMTC::findRect(sRect* r) const
{
    const int32_t W = Width(), H = Height();
    if (!isEnable()) return false;
    int32_t x0 = W, x1 = -1, y0 = -1, y1 = -1;
    for (int32_t y = 0; y < H; ++y) {
        const sBGRA* p = pixelAt(0, y);
        int32_t a = 0;
        while (a < W && p[a].A == 0) ++a;
        if (a == W) continue;
        int32_t b = W - 1;
        while (p[b].A == 0) --b;
        if (y0 < 0) y0 = y;
        y1 = y;
        x0 = std::min(x0, a);
        x1 = std::max(x1, b);
    }
    if (y0 < 0) return false;
    *r = {x0, y0, x1 + 1, y1 + 1};
    return true;
}
