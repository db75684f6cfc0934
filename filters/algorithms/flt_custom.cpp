// The filters with records of their own: the user's 5 x 5 kernel, density to alpha, lighting and
// the floor (a textured ceiling and floor in perspective fading into a far colour).
#include <algorithm>
#include <cmath>

#include "filters/algorithms/filter_algorithms.h"
#include "filters/algorithms/filter_samplers.h"
#include "filters/algorithms/light_models.h"
#include "document/paper_pixel_put.h"
#include "filters/core/filter_helpers.h"
#include "image/color_space.h"
#include "image/pixel_tables.h"
#include "image/tmtc.h"

// Accepts a record only when it holds exactly one item of the fixed size that also decodes;
// anything else returns false before a pixel is touched.
bool CustomFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObjComplexSize || !obj) return false;
    const sFltObjComplex& r = *static_cast<const sFltObjComplex*>(obj);
    SFltCustom c;
    if (r.count != 1 || r.eachLen != kFltCustomSize || !DecodeFltCustom(r.block.data(), r.block.size(), c)) return false;
    // The box starts two pixels left of and above the target, so the 25 weights cover offsets -2
    // to 2 on both axes and stay centred.
    return ConvolveRect(p, c.matrix.data(), {-2, -2, 5, 5}, c.offset, c.scale);
}

// Turns darkness into opacity: the new alpha is 255 minus the pixel's luminance, scaled by the
// alpha it already had, while the colour comes from the record.
bool DensityToAlphaFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj2Size || !obj) return false;
    // A locked layer cannot gain transparency.
    if (p->layerPrt) return true;
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    const uint32_t col = r.data[0];
    const bool mix = WordByte(r.data[1], 0) != 0;
    const SPixView src = FlowView(*p);
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t m = cover[i];
            if (!m) continue;
            sBGRA s;
            s.all = src.at(x0 + i, y);
            const uint32_t Y = PixelLuminance(s);
            uint32_t c = col;
            // With mix on, the colour is blended between the record's and the pixel's, weighted by
            // coverage. Pure white keeps its own colour, as its new alpha is 0 anyway.
            if (mix)
                c = Y == 255 ? s.all
                             : PackBGRA(Lerp255(ColB(col), s.B, m), Lerp255(ColG(col), s.G, m), Lerp255(ColR(col), s.R, m), 0);
            // An opaque pixel of luminance 55 gets alpha 200; black keeps its alpha in full.
            PixelPutLerpAlpha(&px[i], (c & 0x00FFFFFFu) | (Mul255(255 - Y, s.A) << 24), m);
        }
    });
}

// Adds to every channel the light that the model computes for the position and a constant ambient
// term, then clamps the sum to a byte.
bool LightingFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObjComplexSize || !obj) return false;
    const sFltObjComplex& r = *static_cast<const sFltObjComplex*>(obj);
    SFltLight light;
    if (r.count != 1 || r.eachLen != kFltLightSize || !DecodeFltLight(r.block.data(), r.block.size(), light))
        return false;
    // Held in 64 bits because a channel byte times a large brightness can exceed 32 bits; the
    // clamp to 1024 comes before the narrowing.
    const int64_t bright = WordInt(r.data[1]);
    // Ambient offsets in the order blue, green, red. A byte of 255 at brightness 100 gives 0 and
    // changes nothing; at brightness 200 it gives 255, and a byte of 0 gives -255.
    const int32_t amb[3] = {int32_t(std::clamp<int64_t>(WordByte(r.data[0], 0) * bright / 100 - 255, -1024, 1024)),
                            int32_t(std::clamp<int64_t>(WordByte(r.data[0], 1) * bright / 100 - 255, -1024, 1024)),
                            int32_t(std::clamp<int64_t>(WordByte(r.data[0], 2) * bright / 100 - 255, -1024, 1024))};
    const sRect& m = p->maskRect;
    const std::unique_ptr<TLight4> model = CreateLightModel(light, m.x1 - m.x0, m.y1 - m.y0);
    if (!model) return false;
    // Subtracting this origin gives the model box coordinates shifted by the layer's position: x -
    // m.x0 + layerPos.x.
    const int32_t ox = m.x0 - p->layerPos.x, oy = m.y0 - p->layerPos.y;
    const SPixView src = FlowView(*p);
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            int32_t lr, lg, lb;
            model->CalcPixel(lr, lg, lb, x0 + i - ox, y - oy);
            const uint32_t s = src.at(x0 + i, y);
            // The sum is signed, since both light and ambient may darken; it must be clamped
            // before it becomes unsigned.
            auto ch = [](uint32_t c, int32_t l, int32_t a) { return uint32_t(std::clamp(int32_t(c) + l + a, 0, 255)); };
            PutNormal(&px[i], PackBGRA(ch(ColB(s), lb, amb[0]), ch(ColG(s), lg, amb[1]), ch(ColR(s), lr, amb[2]), 0),
                      cover[i]);
        }
    });
}

// ---- floor ----

namespace {

// Clamps first because converting a double outside the int32 range is undefined. Halves go to the
// even neighbour in the default rounding mode, so 2.5 gives 2. NaN passes the clamp and must not
// reach this.
int32_t Nearest(double v) { return int32_t(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0))); }

// fmod keeps the sign of v, so a negative remainder is moved up by one period: -3 with period 256
// gives 253.
double PosMod(double v, double period)
{
    const double r = std::fmod(v, period);
    return r < 0 ? r + period : r;
}

// v & (v - 1) drops the lowest set bit: 64 leaves 0, 96 leaves 64. Zero is excluded separately.
bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

constexpr uint32_t kClearWhite = 0x00FFFFFFu;

// The colour over transparent white by its own alpha.
uint32_t OverClear(uint32_t c)
{
    sBGRA v;
    v.all = kClearWhite;
    PixelPutOver(&v, c, ColA(c));
    return v.all;
}

// Entry 0 serves rows whose ray has positive RY, entry 1 those with negative RY. The view points
// into the record's texture, and is set only when drawn is true.
struct SFloorPlane {
    bool drawn = false;
    SPixView tex;
    double sx = 0, sy = 0;  // texture pixels per world unit
    int32_t dist = 0;       // distance of the plane from the eye, 16.16
};

// Casts one ray per row, from the bottom row upwards, and intersects it with the plane on its side
// of the horizon. Along the row only the texture position advances, by a constant step. The flag
// current affects nothing but the choice of sampler.
bool Floor(const sFlt4Params* p, const void* obj, int32_t len, bool current)
{
    if (!CheckFlt4Params(p) || len != kFltFloorSize || !obj) return false;
    const SFltFloor& f = *static_cast<const SFltFloor*>(obj);
    const SFltFloorParam& fp = f.sfloor;
    const TMTC* tc[2] = {f.stex[0].tc.get(), f.stex[1].tc.get()};
    bool any = false;
    for (const TMTC* t : tc) any = any || (t && t->Width() > 0 && t->Height() > 0);
    if (!any) return false;
    const sRect& m = p->maskRect;
    const int32_t w = m.x1 - m.x0, h = m.y1 - m.y0;
    // Unit of the far distance: a 400 x 200 box gives 150.
    const int32_t q = (w + h) / 4;
    // A box too small for a far distance has no view: refused, as are drawn surfaces whose
    // texture or repeat has no size (positions wrap by a bit mask of the texture's sides).
    if (q <= 0) return false;
    SFloorPlane plane[2];
    const uint16_t repW[2] = {fp.tex0w, fp.tex1w}, repH[2] = {fp.tex0h, fp.tex1h};
    // Record lengths are hundredths of the box's longer side, so a 500 pixel side gives 5.
    const double k = std::max(w, h) / 100.0;
    for (int i = 0; i < 2; ++i) {
        if (!(fp.texEnbFlag & (1 << i))) continue;
        if (!tc[i] || !IsPowerOfTwo(tc[i]->Width()) || !IsPowerOfTwo(tc[i]->Height()) || repW[i] == 0 || repH[i] == 0)
            return false;
        plane[i].drawn = true;
        plane[i].tex = MakeView(*tc[i], tc[i]->Width(), tc[i]->Height());
        // A 256 pixel texture with a repeat of 128 gives 2 texture pixels per unit, so it tiles
        // every 128 units.
        plane[i].sx = double(tc[i]->Width()) / repW[i];
        plane[i].sy = (i == 0 ? 1.0 : -1.0) * double(tc[i]->Height()) / repH[i];
    }
    // Non-finite input leaves the layer unchanged and counts as success; Nearest could not convert
    // a NaN.
    if (!std::isfinite(fp.y) || !std::isfinite(fp.head) || !std::isfinite(fp.pitch)) return true;
    plane[0].dist = Nearest(double(fp.y) * k * 65536.0);
    // For an eye below skyheight this is negative. Divided by the negative RY of the upper rows,
    // it still yields a positive t.
    plane[1].dist = Nearest((double(fp.y) - fp.skyheight) * k * 65536.0);

    const double cx = (m.x0 + m.x1) / 2.0, cy = (m.y0 + m.y1) / 2.0;
    // With maxfar 0 this is 200 * q, so q = 150 puts the far limit at 30000; maxfar 100 raises it
    // to 44925.
    const int32_t L = int32_t(std::trunc(std::pow(1.5, fp.maxfar / 100.0) * 199.0 * q + q));
    const double inv = 65536.0 / L;
    const uint32_t F = fp.farcol & 0x00FFFFFFu;
    // Opacity before fog is taken off. An alpha of 50 gives 382, so fog up to 127 still leaves
    // full strength after the clamp to 255.
    const int32_t O = int32_t(std::trunc(fp.alpha * 2.55)) + 255;
    const double sh = std::sin(-double(fp.head)), ch = std::cos(-double(fp.head));
    const double sp = std::sin(-double(fp.pitch)), cp = std::cos(-double(fp.pitch));
    const double E = fp.eye2scr * k;
    // The half pixel aligns the offset with bilinear pixel centres: x = 25 gives 64 - 0.5 = 63.5
    // texture pixels.
    const int32_t ox = Nearest((fp.x * 2.56 - 0.5) * 65536.0), oz = Nearest((fp.z * 2.56 - 0.5) * 65536.0);
    const bool clear = fp.clear != 0, drawfar = fp.drawfar != 0, useOrg = fp.useOrgPic != 0;
    const fptrSampler near = clear || !current ? SampleBilinearTileSat : SampleBilinearTilePremul;

    // The near colour at a texture position with fog amount c, and the far colour.
    auto nearColor = [&](const SPixView& t, int32_t x, int32_t y, uint32_t c) {
        sBGRA s;
        s.all = near(t, x, y);
        if (!clear) PixelPutOver(&s, F, c);
        return s.all;
    };
    auto farColor = [&](const SPixView& t, int32_t x, int32_t y, uint32_t c) {
        if (drawfar) return nearColor(t, x, y, c);
        sBGRA s;
        s.all = kClearWhite;
        if (!clear) PixelPutOver(&s, F, c);
        return s.all;
    };
    // Y is the strength of the colour. Unless the layer is locked or the original picture is kept,
    // the pixel is first reset to transparent white, so nothing of the old content shows through.
    auto write = [&](sBGRA& px, uint32_t colour, uint32_t Y) {
        if (clear) {
            if (p->layerPrt) {
                PixelPutBySrcAlpha(&px, OverClear(colour), Y);
            } else if (useOrg) {
                sBGRA v;
                v.all = kClearWhite;
                PixelPutLerpAlpha(&v, colour, Y);
                PixelPutOver(&px, v.all, v.A);
            } else {
                px.all = kClearWhite;
                PixelPutLerpAlpha(&px, OverClear(colour), Y);
            }
        } else if (p->layerPrt) {
            PixelPutBySrcAlpha(&px, colour, Y);
        } else if (useOrg) {
            PixelPutOver(&px, colour, Y);
        } else {
            px.all = kClearWhite;
            PixelPutOver(&px, colour, Y);
        }
    };

    sRect d;
    if (!DstRectOf(*p, d)) return false;
    const int32_t n = d.x1 - d.x0;
    std::vector<uint32_t> px(static_cast<size_t>(n));
    std::vector<uint8_t> cover(static_cast<size_t>(n));
    const double u = d.x0 - cx + 0.5;
    // Measured upwards from the box centre to the pixel's centre: the bottom row of a box from 0
    // to 100 gives -49.5.
    const double v0 = cy - (d.y1 - 1) - 0.5;
    int32_t RX = Nearest((ch * u - (v0 * sp + E * cp) * sh) * 65536.0);
    int32_t RZ = Nearest((sh * u + (v0 * sp + E * cp) * ch) * 65536.0);
    int32_t RY = Nearest((cp * v0 - sp * E) * 65536.0);
    const int32_t stepX = Nearest(sh * sp * 65536.0), stepZ = Nearest(ch * sp * 65536.0), stepY = Nearest(cp * 65536.0);
    // The ray is stepped in the loop header so that rows left by continue still advance it.
    for (int32_t y = d.y1 - 1; y >= d.y0; --y, RX -= stepX, RZ += stepZ, RY += stepY) {
        MaskRow(*p, y, d.x0, n, cover.data());
        bool anyCover = false;
        for (int32_t i = 0; i < n && !anyCover; ++i) anyCover = cover[size_t(i)] != 0;
        if (!anyCover) continue;
        p->layerTC->readRow(d.x0, y, px.data(), n);
        sBGRA* row = reinterpret_cast<sBGRA*>(px.data());
        if (RY == 0) {
            // The horizon: both surfaces at one fixed place, far, the mean of the two.
            for (int32_t i = 0; i < n; ++i) {
                const uint32_t mv = cover[size_t(i)];
                if (!mv) continue;
                uint32_t c[2] = {0, 0};
                for (int s = 0; s < 2; ++s)
                    if (plane[s].drawn) c[s] = farColor(plane[s].tex, plane[s].tex.w << 8, plane[s].tex.h << 8, mv);
                // Averages all four bytes at once. The mask keeps a halved byte from spilling into
                // its neighbour, and the last term restores the half lost when both are odd: 255
                // and 255 give 127 + 127 + 1.
                const uint32_t mean = ((c[0] >> 1) & 0x7F7F7F7Fu) + ((c[1] >> 1) & 0x7F7F7F7Fu) +
                                      (c[0] & c[1] & 0x01010101u);
                const uint32_t Y = drawfar ? uint32_t(std::clamp(O - int32_t(mv), 0, 255)) : 0u;
                write(row[i], mean, Y);
            }
            p->layerTC->writeRow(d.x0, y, px.data(), n);
            continue;
        }
        const SFloorPlane& pl = plane[RY > 0 ? 0 : 1];
        // Multiple of the ray that meets the plane: distance -250 with RY -50 gives 5. A negative
        // t lies behind the eye.
        const double t = double(pl.dist) / RY;
        if (t == 0.0 || !pl.drawn) {
            if (!clear) continue;
            for (int32_t i = 0; i < n; ++i)
                if (cover[size_t(i)]) write(row[i], F, 0);
            p->layerTC->writeRow(d.x0, y, px.data(), n);
            continue;
        }
        // Taken at the row's first pixel, so the near or far choice and df hold for the whole row.
        const double hx = t * RX / 65536.0, hz = t * RZ / 65536.0;
        const double dist = std::sqrt(hx * hx + hz * hz);
        // Distance as a 16.16 fraction of L, capped before the conversion to an integer.
        const int64_t df = int64_t(std::trunc(std::min(dist * inv, 1e12)));
        const bool isNear = t > 0 && dist < L;
        const int32_t tw = pl.tex.w, th = pl.tex.h;
        // Shifted in 64 bits because a side of 32768 would overflow. A width of 256 gives the mask
        // 0x00FFFFFF.
        const int32_t maskX = int32_t((int64_t(tw) << 16) - 1), maskY = int32_t((int64_t(th) << 16) - 1);
        // In 64 bits: a recorded offset near the 32-bit limit must wrap, not overflow.
        int32_t tx = int32_t((int64_t(Nearest(PosMod(hx * pl.sx, tw) * 65536.0)) + ox) & maskX);
        int32_t ty = int32_t((int64_t(Nearest(PosMod(hz * pl.sy, th) * 65536.0)) + oz) & maskY);
        // Reduced to one tile so that the huge strides near the horizon still fit 16.16.
        const int32_t dtx = Nearest(PosMod(t * ch * pl.sx, tw) * 65536.0);
        const int32_t dty = Nearest(PosMod(t * sh * pl.sy, th) * 65536.0);
        // The position also advances over unselected pixels, which keeps the texture aligned.
        for (int32_t i = 0; i < n; ++i, tx = (tx + dtx) & maskX, ty = (ty + dty) & maskY) {
            const uint32_t mv = cover[size_t(i)];
            if (!mv) continue;
            if (isNear) {
                // Halfway to L, df is 32768, so full coverage gives fog 127.
                const uint32_t c = uint32_t(std::min<int64_t>((int64_t(mv) * df) >> 16, 255));
                write(row[i], nearColor(pl.tex, tx, ty, c), uint32_t(std::clamp(O - int32_t(c), 0, 255)));
            } else {
                const uint32_t Y = drawfar ? uint32_t(std::clamp(O - int32_t(mv), 0, 255)) : 0u;
                write(row[i], farColor(pl.tex, tx, ty, mv), Y);
            }
        }
        p->layerTC->writeRow(d.x0, y, px.data(), n);
    }
    return true;
}

}  // namespace

bool FloorFilter4(const sFlt4Params* p, const void* obj, int32_t len) { return Floor(p, obj, len, true); }
bool FloorFilter4Old(const sFlt4Params* p, const void* obj, int32_t len) { return Floor(p, obj, len, false); }
