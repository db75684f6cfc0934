// The resamplers of the older recorded transforms, which stored only the four corners of the
// frame and whether it was only moved: the captured selection and layer pixels are mapped into
// the frame by the integer inverse of its bilinear map (or copied by a whole-pixel offset), as
// those recordings were made.
#include <algorithm>
#include <cmath>
#include <vector>

#include "aids/select_transform.h"
#include "image/area_average.h"
#include "image/block_vmtc.h"

namespace {

// The rows and columns of b that a resampler writes into a destination of size: the last row
// and column of b are not written, and a frame one pixel wide or tall writes nothing.
bool WriteBounds(const sRect& b, const sSize& size, sRect& out)
{
    if (size.x <= 0 || size.y <= 0) return false;
    out.x0 = std::clamp(b.x0, 0, size.x - 1);
    out.x1 = std::clamp(b.x1 < 2 ? 0 : b.x1 - 1, 0, size.x - 1);
    out.y0 = std::clamp(b.y0, 0, size.y - 1);
    out.y1 = std::clamp(b.y1 < 2 ? 0 : b.y1 - 1, 0, size.y - 1);
    return out.x0 < out.x1 && out.y0 < out.y1;
}

struct SIntFrame {
    sPos e, f, g, d21, d23;
    sPos origin;
};

SIntFrame IntFrame(const TStdTransformPoints& V, const sPos& ofs)
{
    auto rd = [](float x, float y) {
        return sPos{TSelectTransform::roundHalfAway(x), TSelectTransform::roundHalfAway(y)};
    };
    SIntFrame f;
    f.e = rd(V[1].x - V[0].x, V[1].y - V[0].y);
    f.f = rd(V[3].x - V[0].x, V[3].y - V[0].y);
    f.g = rd(V[2].x - V[1].x - V[3].x + V[0].x, V[2].y - V[1].y - V[3].y + V[0].y);
    f.d21 = rd(V[2].x - V[1].x, V[2].y - V[1].y);
    f.d23 = rd(V[2].x - V[3].x, V[2].y - V[3].y);
    f.origin = {ofs.x, ofs.y};
    return f;
}

bool Unit(float u, float v) { return u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f; }

// The solution inside the frame for destination pixel (x, y); false when there is none.
bool InverseAt(const SIntFrame& fr, const TStdTransformPoints& V, int32_t x, int32_t y, float& u, float& v)
{
    const sPos q{TSelectTransform::roundHalfAway(float(x - fr.origin.x) - V[0].x),
                 TSelectTransform::roundHalfAway(float(y - fr.origin.y) - V[0].y)};
    const SBilinearRoots r = TSelectTransform::solveBilinearInt(fr.e, fr.f, fr.g, fr.d21, fr.d23, q);
    if (Unit(r.ua, r.va)) {
        u = r.ua, v = r.va;
        return true;
    }
    if (Unit(r.ub, r.vb)) {
        u = r.ub, v = r.vb;
        return true;
    }
    return false;
}

// src composited over dst: a transparent destination takes the source as it is.
uint32_t BlendPixelOver(uint32_t d, uint32_t s)
{
    sBGRA D, S;
    D.all = d;
    S.all = s;
    if (D.A == 0) return s;
    const uint32_t a = S.A;
    auto ch = [a](uint32_t dc, uint32_t sc) {
        return uint8_t(std::min<uint32_t>(dc * (255 - a) / 255 + a * sc / 255, 255));
    };
    sBGRA r;
    r.B = ch(D.B, S.B);
    r.G = ch(D.G, S.G);
    r.R = ch(D.R, S.R);
    r.A = uint8_t(std::min<uint32_t>(a + uint32_t(D.A) * (255 - a) / 255, 255));
    return r.all;
}

}  // namespace

SBilinearRoots TSelectTransform::solveBilinearInt(const sPos& e, const sPos& f, const sPos& g, const sPos& d21,
                                                  const sPos& d23, const sPos& q)
{
    // The float form on whole-number inputs, its coefficients left as they come.
    SBilinearRoots r;
    const float ex = float(e.x), ey = float(e.y), fx = float(f.x), fy = float(f.y), gx = float(g.x), gy = float(g.y);
    const float qx = float(q.x), qy = float(q.y);
    const float a = gx * ey - gy * ex;
    const float b = gy * qx - ex * fy + ey * fx - gx * qy;
    float c = qx * fy - fx * qy;
    auto rootV = [&](float u, float& v) {
        const float dx = fx + gx * u;
        if (dx != 0.0f) {
            v = (qx - ex * u) / dx;
            return true;
        }
        const float dy = fy + gy * u;
        if (dy != 0.0f) {
            v = (qy - ey * u) / dy;
            return true;
        }
        v = -1.0f;
        return false;
    };
    if (a != 0.0f) {
        const float d = b * b - 4.0f * a * c;
        if (!(d >= 0.0f)) {
            r.ua = r.ub = 0.0f;
            r.va = r.vb = -1.0f;
            return r;
        }
        const float sd = std::sqrt(d);
        r.ua = (sd - b) / (2.0f * a);
        r.ub = (-b - sd) / (2.0f * a);
        const bool h1 = rootV(r.ua, r.va), h2 = rootV(r.ub, r.vb);
        r.count = (h1 ? 1 : 0) | (h2 ? 2 : 0);
        return r;
    }
    if (b == 0.0f) return r;
    if (fx == 0.0f && d21.x == 0) c = qy * ex - qx * ey;
    float u = -c / b, v;
    const float den = fx + gx * u;
    if (den != 0.0f) {
        v = (qx - ex * u) / den;
    } else if (ey != 0.0f) {
        v = u;
        u = (qy - float(d21.y) * v) / ey;
    } else {
        u = ex != 0.0f ? qx / ex : (d23.x != 0 ? qx / float(d23.x) : -1.0f);
        v = fy != 0.0f ? qy / fy : (d23.y != 0 ? qy / float(d23.y) : -1.0f);
    }
    r.ua = u;
    r.va = v;
    r.count = 1;
    return r;
}

void TSelectTransform::simpleMoveMask(const TChannel& src, TChannel& dst, const sRect& b) const
{
    sRect w;
    if (!src.isEnable() || !WriteBounds(b, *dst.PSZ(), w)) return;
    const int32_t sx = b.x0 < 0 ? -b.x0 : 0, sy = b.y0 < 0 ? -b.y0 : 0;
    for (int32_t y = w.y0; y <= w.y1; ++y) {
        const int32_t ry = sy + (y - w.y0);
        // Only what the captured selection holds is copied.
        if (ry < 0 || ry >= src.Height()) continue;
        const int32_t n = std::min(w.x1 - w.x0 + 1, src.Width() - sx);
        for (int32_t i = 0; i < n; ++i) *dst.seek(w.x0 + i, y) = *src.seek(sx + i, ry);
    }
}

void TSelectTransform::transformMaskChannel(const TChannel& src, TChannel& dst, const sRect& b) const
{
    sRect w;
    if (!src.isEnable() || src.Width() <= 0 || src.Height() <= 0 || !WriteBounds(b, *dst.PSZ(), w)) return;
    const SIntFrame fr = IntFrame(FViewPoints, sPos{0, 0});
    const float mw = float(src.Width()), mh = float(src.Height());
    for (int32_t y = w.y0; y <= w.y1; ++y) {
        for (int32_t x = w.x0; x <= w.x1; ++x) {
            float u, v;
            if (!InverseAt(fr, FViewPoints, x, y, u, v)) continue;
            const int32_t sx = std::clamp(int32_t(std::trunc(u * mw + 0.5f)), 0, src.Width() - 1);
            const int32_t sy = std::clamp(int32_t(std::trunc(v * mh + 0.5f)), 0, src.Height() - 1);
            *dst.seek(x, y) = *src.seek(sx, sy);
        }
    }
}

bool TSelectTransform::simpleMoveImage(CBlockVMTC& dst, const TMTC& src, const sPos& ofs) const
{
    if (!FIsSimpleTrans || !src.isEnable()) return false;
    int32_t x0r = 0, y0r = 0, x1r = 0, y1r = 0;
    for (int i = 0; i < 4; ++i) {
        const int32_t x = roundHalfAway(FViewPoints[size_t(i)].x + float(ofs.x));
        const int32_t y = roundHalfAway(FViewPoints[size_t(i)].y + float(ofs.y));
        x0r = i == 0 ? x : std::min(x0r, x);
        y0r = i == 0 ? y : std::min(y0r, y);
        x1r = i == 0 ? x : std::max(x1r, x);
        y1r = i == 0 ? y : std::max(y1r, y);
    }
    sRect w;
    if (!WriteBounds({x0r, y0r, x1r, y1r}, *dst.PSZ(), w)) return false;
    bool any = false;
    std::vector<uint32_t> row(static_cast<size_t>(w.x1 - w.x0 + 1));
    for (int32_t y = w.y0; y <= w.y1; ++y) {
        const int32_t sy = y - y0r + 1;
        if (sy < 0 || sy >= src.Height()) continue;
        const int32_t n = dst.readRow(w.x0, y, row.data(), int32_t(row.size()));
        bool changed = false;
        for (int32_t i = 0; i < n; ++i) {
            // The frame of a recording may be larger than what was captured: beyond it there is
            // nothing to move.
            const int32_t sx = w.x0 + i - x0r + 1;
            if (sx < 0 || sx >= src.Width()) continue;
            row[size_t(i)] = BlendPixelOver(row[size_t(i)], src.getColor(sx, sy));
            changed = true;
        }
        if (changed) any = dst.writeRow(w.x0, y, row.data(), n) || any;
    }
    return any;
}

bool TSelectTransform::transformImage(CBlockVMTC& dst, const TMTC& src, const sPos& ofs, bool aa) const
{
    (void)aa;
    if (!src.isEnable() || src.Width() < 3 || src.Height() < 3) return false;
    int32_t x0r = 0, y0r = 0, x1r = 0, y1r = 0;
    for (int i = 0; i < 4; ++i) {
        const int32_t x = roundHalfAway(FViewPoints[size_t(i)].x + float(ofs.x));
        const int32_t y = roundHalfAway(FViewPoints[size_t(i)].y + float(ofs.y));
        x0r = i == 0 ? x : std::min(x0r, x);
        y0r = i == 0 ? y : std::min(y0r, y);
        x1r = i == 0 ? x : std::max(x1r, x);
        y1r = i == 0 ? y : std::max(y1r, y);
    }
    sRect w;
    if (!WriteBounds({x0r, y0r, x1r, y1r}, *dst.PSZ(), w)) return false;
    // Whole source pixels per destination pixel; an enlargement still averages one.
    const int32_t kx = std::max(1, int32_t(std::floor(float(src.Width() - 2) / float(w.x1 - w.x0) + 0.5f)));
    const int32_t ky = std::max(1, int32_t(std::floor(float(src.Height() - 2) / float(w.y1 - w.y0) + 0.5f)));
    const SIntFrame fr = IntFrame(FViewPoints, ofs);
    std::vector<uint32_t> row(static_cast<size_t>(w.x1 - w.x0 + 1));
    bool any = false;
    for (int32_t y = w.y0; y <= w.y1; ++y) {
        const int32_t n = dst.readRow(w.x0, y, row.data(), int32_t(row.size()));
        bool changed = false;
        for (int32_t i = 0; i < n; ++i) {
            float u, v;
            if (!InverseAt(fr, FViewPoints, w.x0 + i, y, u, v)) continue;
            const float mx = u * float(src.Width() - 1), my = v * float(src.Height() - 1);
            sFRect r{mx, my, mx + float(kx), my + float(ky)};
            // The average is laid over what stays in place: the transparent border and the
            // unselected part of the capture do not wipe it out.
            sBGRA c;
            c.all = row[size_t(i)];
            AreaAverageTCF(&c, src, r);
            row[size_t(i)] = c.all;
            changed = true;
        }
        if (changed) any = dst.writeRow(w.x0, y, row.data(), n) || any;
    }
    return any;
}
