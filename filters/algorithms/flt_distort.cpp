// Filters that move pixels: flips, rotate 180, rotate, scale, polar coordinates, wave and twirl.
// Each works on the selection box: its content is mirrored, turned or scaled about its centre, or
// warped inside it. Every pixel of dstRect finds where its colour comes from in the working image,
// fetches it with a sampler and takes it with its selection coverage.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "document/layer_blend_table.h"
#include "filters/algorithms/filter_algorithms.h"
#include "filters/algorithms/filter_samplers.h"
#include "filters/core/filter_helpers.h"
#include "image/tmtc.h"

namespace {

constexpr double kPi = std::numbers::pi;

// The clamp keeps the conversion to int32 defined for large values; halves round to even in the
// default mode.
int32_t Nearest(double v) { return int32_t(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0))); }

// The three mirrors share one walk: a copy of the working image whose alpha is scaled by the
// selection inside dstRect, read at the mirrored place.
template <class Mirror>
bool MirrorFilter(const sFlt4Params* p, int32_t len, Mirror&& mirror)
{
    // The mirrors take no record, so len must be 0. Rotate and Scale rely on this when they hand
    // over with nullptr and 0.
    if (!CheckFlt4Params(p) || len != 0) return false;
    const SPixView flow = FlowView(*p);
    sRect d;
    if (!DstRectOf(*p, d)) return false;
    // The alpha is changed in this private copy, so the working image stays as it was and a
    // pixel's source is not disturbed by earlier writes.
    std::vector<uint32_t> temp;
    try {
        temp.assign(size_t(flow.w) * size_t(flow.h), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t y = 0; y < flow.h; ++y) std::copy(flow.row(y), flow.row(y) + flow.w, reinterpret_cast<sBGRA*>(&temp[size_t(y) * size_t(flow.w)]));
    std::vector<uint8_t> cover(static_cast<size_t>(d.x1 - d.x0));
    for (int32_t y = d.y0; y < d.y1; ++y) {
        MaskRow(*p, y, d.x0, d.x1 - d.x0, cover.data());
        for (int32_t x = d.x0; x < d.x1; ++x) {
            uint32_t& c = temp[size_t(y) * size_t(flow.w) + size_t(x)];
            // Partly selected pixels carry proportionally less alpha to their mirrored place:
            // alpha 200 at coverage 128 becomes 100, and unselected ones arrive transparent.
            c = (c & 0x00FFFFFFu) | ((uint32_t(cover[size_t(x - d.x0)]) * ColA(c) / 255) << 24);
        }
    }
    const fptrPixelPut4core put = PutFor(p->layerPrt);
    const sRect& m = p->maskRect;
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            int32_t sx = x0 + i, sy = y;
            // Mirrors about the whole selection box, not the rectangle being drawn. The result
            // indexes temp directly, so it has to fall inside the working image.
            mirror(m, sx, sy);
            put(&px[i], temp[size_t(sy) * size_t(flow.w) + size_t(sx)], cover[i]);
        }
    });
}

// x1 is exclusive, hence the -1: in a box from 10 to 20, x = 10 reads 19 and x = 19 reads 10.
void MirrorX(const sRect& m, int32_t& x, int32_t&) { x = m.x1 + m.x0 - 1 - x; }
void MirrorY(const sRect& m, int32_t&, int32_t& y) { y = m.y1 + m.y0 - 1 - y; }
void MirrorXY(const sRect& m, int32_t& x, int32_t& y) { MirrorX(m, x, y), MirrorY(m, x, y); }

// The neutral colour of the layer's mode: opaque on a locked layer, transparent otherwise.
uint32_t NeutralColor(const sFlt4Params& p, bool opaque)
{
    return (GetLayerModeBgColor(p.layerMode) & 0x00FFFFFFu) | (opaque ? 0xFF000000u : 0u);
}

// Whole pixels to 16.16; coordinates must stay within 16 signed bits to fit.
sRect FixRectOf(const sRect& r) { return {r.x0 << 16, r.y0 << 16, r.x1 << 16, r.y1 << 16}; }

}  // namespace

bool FlipHorizontalFilter4(const sFlt4Params* p, const void*, int32_t len) { return MirrorFilter(p, len, MirrorX); }
bool FlipVerticalFilter4(const sFlt4Params* p, const void*, int32_t len) { return MirrorFilter(p, len, MirrorY); }
bool Rotate180Filter4(const sFlt4Params* p, const void*, int32_t len) { return MirrorFilter(p, len, MirrorXY); }

// ---- rotate ----

namespace {

// Each destination pixel is turned back about the box centre to find its source. Whole and half
// turns leave early for plain copies, which need no sampling; the other angles go to the resampler
// or the area sampler, as the record says.
bool Rotate(const sFlt4Params* p, const void* obj, int32_t len, bool current)
{
    if (!CheckFlt4Params(p) || len != kFltObj2Size || !obj) return false;
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    const float angle = WordFloat(r.data[0]);
    if (!std::isfinite(angle)) return true;
    // Drops whole turns but keeps the sign: 450 becomes 90 and -370 becomes -10. This is why the
    // half turn is tested on the absolute value.
    const float a = angle - std::trunc(angle / 360.0f) * 360.0f;
    // A whole turn is not skipped; it still goes through the masked copy of the working image.
    if (a == 0.0f) return CopyFlowUnderMask(p, nullptr, 0);
    if (std::abs(a) == 180.0f) return Rotate180Filter4(p, nullptr, 0);
    // The record's lock flag must match the layer. The test follows the shortcuts, so whole and
    // half turns are accepted with either flag.
    if ((WordByte(r.data[1], 0) != 0) != p->layerPrt) return false;
    const bool resampler = WordByte(r.data[1], 1) != 0;
    // Negated because the mapping runs from destination to source. At 90 degrees a pixel 10 to the
    // right of the centre reads the place 10 rows above it.
    const double theta = -double(a) * kPi / 180.0;
    const int32_t C = Nearest(std::cos(theta) * 65536.0), S = Nearest(std::sin(theta) * 65536.0);
    const sRect& m = p->maskRect;
    // Centre in edge coordinates: a box from 0 to 100 gives 50.0. Pixels therefore add 32768 to
    // reach their own centres before the turn.
    const int32_t cx = Nearest((m.x0 + (m.x1 - m.x0) / 2.0) * 65536.0);
    const int32_t cy = Nearest((m.y0 + (m.y1 - m.y0) / 2.0) * 65536.0);
    CScaleImageFilter filter(p, p->layerPrt ? UndefOutside : NoOutside, false);
    CScaleImageTMTC area(p->flowTC, nullptr);
    const uint32_t fallback = NeutralColor(*p, true);
    const fptrFadeColor fade = p->layerPrt ? BlendColorRGB : ScaleColorAlpha;
    const sRect bounds = FixRectOf(m);
    const fptrPixelPut4core put = PutFor(p->layerPrt);
    const bool ok = ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        const int32_t v = y * 65536 - cy + 32768;
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            const int32_t u = (x0 + i) * 65536 - cx + 32768;
            const sFXPos src{FixMul(u, C) + cx - FixMul(v, S), FixMul(u, S) + FixMul(v, C) + cy};
            uint32_t c;
            // Only this branch tells the two generations apart; the area sampler below serves both
            // alike.
            if (resampler) {
                c = current ? filter.GetColorAA2(src) : filter.GetColorAA(src);
            } else {
                c = 0;
                SamplePointFadeTo(c, fallback, area, fade, bounds, src);
            }
            PutByRule(put, &px[i], c, cover[i]);
        }
    });
    return resampler ? ok : true;
}

}  // namespace

bool RotateFilter4(const sFlt4Params* p, const void* obj, int32_t len) { return Rotate(p, obj, len, true); }
bool RotateFilter4Old(const sFlt4Params* p, const void* obj, int32_t len) { return Rotate(p, obj, len, false); }

// ---- scale ----

namespace {

// Maps each destination pixel back to a span of the source, scaled about the box centre. Negative
// sizes mirror, a zero size clears the selection, and unchanged or purely mirrored sizes take the
// exact filters instead of resampling.
bool Scale(const sFlt4Params* p, const void* obj, int32_t len, bool current)
{
    if (!CheckFlt4Params(p) || len != kFltObj4Size || !obj) return false;
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    // Unlike in Rotate, the lock is compared before every shortcut, so a record for the other lock
    // state is refused even when the size is unchanged.
    if ((WordByte(r.data[2], 0) != 0) != p->layerPrt) return false;
    const int32_t cw = WordInt(r.data[0]), ch = WordInt(r.data[1]);
    // Leaving here also protects the divisions by cw and ch below.
    if (cw == 0 || ch == 0) return ClearRectUnderMask(p, nullptr, 0);
    const bool resampler = WordByte(r.data[2], 1) != 0;
    const sRect& m = p->maskRect;
    const int32_t w = m.x1 - m.x0, h = m.y1 - m.y0;
    // The older area sampling compared with the layer's size and scaled by the box's far edge.
    const int32_t refW = resampler ? w : p->layerTC->Width(), refH = resampler ? h : p->layerTC->Height();
    if (cw == refW && ch == refH) return CopyFlowUnderMask(p, nullptr, 0);
    if (cw == -refW && ch == refH) return FlipHorizontalFilter4(p, nullptr, 0);
    if (cw == refW && ch == -refH) return FlipVerticalFilter4(p, nullptr, 0);
    if (cw == -refW && ch == -refH) return Rotate180Filter4(p, nullptr, 0);
    const double numX = resampler ? w : m.x1, numY = resampler ? h : m.y1;
    // Source pixels per destination pixel in 16.16. Resampling a 100 pixel box to 50 gives 131072;
    // to -200 it gives -32768, and the sign does the mirroring.
    const int32_t sx = Nearest(numX / cw * 65536.0), sy = Nearest(numY / ch * 65536.0);
    const int32_t cx = Nearest((m.x0 + w / 2.0) * 65536.0), cy = Nearest((m.y0 + h / 2.0) * 65536.0);
    // Half the scaled size plus half a pixel: a width of 50 reaches 25.5 pixels from the centre.
    // Held in 64 bits because Nearest may already return the int32 maximum.
    const int64_t bx = int64_t(Nearest(std::abs(cw / 2.0) * 65536.0)) + 32768;
    const int64_t by = int64_t(Nearest(std::abs(ch / 2.0) * 65536.0)) + 32768;
    CScaleImageFilter filter(p, p->layerPrt ? UndefOutside : NoOutside, false);
    CScaleImageTMTC area(p->flowTC, nullptr);
    const uint32_t fallback = NeutralColor(*p, true);
    const fptrFadeColor fade = p->layerPrt ? BlendColorRGB : ScaleColorAlpha;
    const sRect bounds = FixRectOf(m);
    const uint32_t undef = filter.UndefCol();
    const fptrPixelPut4core put = PutFor(p->layerPrt);
    // The source span of one destination coordinate: the area it covers when reducing, a
    // one-pixel box around the mapped centre when enlarging.
    auto span = [](int32_t X, int32_t s, int32_t c, int32_t& a, int32_t& b) {
        // True from a factor of exactly 1.0 upwards. At factor 2, X = 10 covers 20 to 22 relative
        // to the centre. At factor 0.5 its middle maps to 5.25, so the box is 4.75 to 5.75.
        if (std::abs(s) > 65535) {
            a = FixMul(X, s) + c;
            b = FixMul(X + 65536, s) + c;
        } else {
            a = FixMul(X + 32768, s) + c - 32768;
            b = a + 65536;
        }
        // A negative factor yields the ends in reverse order, and a box needs the lower one first.
        if (a > b) std::swap(a, b);
    };
    const bool ok = ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        // Edge of the pixel, without the half pixel that Rotate adds, because span works out the
        // far edge or the middle itself.
        const int32_t Y = y * 65536 - cy;
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            const int32_t X = (x0 + i) * 65536 - cx;
            uint32_t c;
            if (X >= -bx && X < bx && Y >= -by && Y < by) {
                sRect box;
                span(X, sx, cx, box.x0, box.x1);
                span(Y, sy, cy, box.y0, box.y1);
                if (resampler) {
                    c = current ? filter.GetColorAA2(box) : filter.GetColorAA(box);
                } else {
                    c = 0;
                    SampleAreaFadeTo(c, fallback, area, fade, bounds, box);
                }
            } else {
                // Where the scaled content no longer reaches: the neutral colour, or transparent.
                c = p->layerPrt ? (undef & 0x00FFFFFFu) | (px[i].all & 0xFF000000u) : px[i].all & 0x00FFFFFFu;
            }
            PutByRule(put, &px[i], c, cover[i]);
        }
    });
    return resampler ? ok : true;
}

}  // namespace

bool ScaleFilter4(const sFlt4Params* p, const void* obj, int32_t len) { return Scale(p, obj, len, true); }
bool ScaleFilter4Old(const sFlt4Params* p, const void* obj, int32_t len) { return Scale(p, obj, len, false); }

// ---- polar coordinates ----

namespace {

// With dir 0 the angle of a destination pixel picks the source column and its radius the source
// row, which bends the box into a disc. With dir 1 column and row become angle and radius, which
// unrolls a disc.
bool Polar(const sFlt4Params* p, const void* obj, int32_t len, bool current)
{
    if (!CheckFlt4Params(p) || len != kFltObj2Size || !obj) return false;
    const uint32_t w0 = static_cast<const sFltObj2*>(obj)->data[0];
    const uint8_t dir = WordByte(w0, 0);
    if (dir > 1) return false;
    // A record made for another transparency lock is refused; the command says nothing.
    if ((WordByte(w0, 1) != 0) != p->layerPrt) return false;
    const sRect& m = p->maskRect;
    const double h = m.y1 - m.y0, hw = (m.x1 - m.x0) / 2.0, hh = h / 2.0;
    const double x0 = m.x0, y0 = m.y0;
    CScaleImageTMTC area(p->flowTC, nullptr);
    const sRect bounds = FixRectOf(m);
    const fptrPixelPut4core put = PutFor(p->layerPrt);
    const int32_t cxFix = Nearest((x0 + hw) * 65536.0), cyFix = Nearest((y0 + hh) * 65536.0);
    return ForDstRows(*p, [&](int32_t y, int32_t xs, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            const double x = xs + i;
            sFXPos src;
            if (dir == 0) {
                // Pixel centres scaled so that the box runs from -1 to 1: in a box from 0 to 100,
                // x = 0 gives -0.99.
                const double nx = (x - (x0 + hw - 0.5)) / hw, ny = (y - (y0 + hh - 0.5)) / hh;
                // With nx first, angle 0 points down and reads the middle column, while straight
                // up reaches the left or right edge. Radius 1 is the bottom edge, so the corners
                // of the box map beyond it and are left to the edge handling of the sampler.
                const double phi = std::atan2(nx, ny), rho = std::sqrt(nx * nx + ny * ny);
                src = {Nearest(phi * hw / kPi * 65536.0) + cxFix, Nearest(rho * h * 65536.0) + int32_t(y0) * 65536};
            } else {
                // d counts rows from the top edge to the pixel's centre, and phi runs from nearly
                // -pi to nearly pi across the box.
                const double d = y - (y0 - 0.5), phi = (x - (x0 - 0.5 + hw)) * kPi / hw;
                // Dividing by h makes the radius grow from the centre on the first row to almost
                // the half width and half height on the last.
                src = {Nearest(std::sin(phi) * d * hw / h * 65536.0) + cxFix,
                       Nearest(std::cos(phi) * d * hh / h * 65536.0) + cyFix};
            }
            uint32_t c = 0;
            if (current) SamplePointFadeEdgeAlpha(c, area, BlendColorRGB, bounds, src);
            else SamplePointFadeEdge(c, area, BlendColorRGB, bounds, src);
            put(&px[i], c, cover[i]);
        }
    });
}

}  // namespace

bool PolarCoordinatesFilter4(const sFlt4Params* p, const void* obj, int32_t len) { return Polar(p, obj, len, true); }
bool PolarCoordinatesFilter4Old(const sFlt4Params* p, const void* obj, int32_t len)
{
    return Polar(p, obj, len, false);
}

// ---- wave ----

namespace {

// A negative remainder moves up by one period, so -3 with period 200 gives 197.
double PosMod(double v, double period)
{
    const double r = std::fmod(v, period);
    return r < 0 ? r + period : r;
}

// Precomputes one displacement per column and one per row of the box, then adds both to each
// pixel's position. Positions wrap around the whole working image, not the box, so content from
// outside the selection can be drawn in.
bool Wave(const sFlt4Params* p, const void* obj, int32_t len, int generation)
{
    if (!CheckFlt4Params(p) || len != kFltObj2Size || !obj) return false;
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    const int32_t nx = WordByte(r.data[0], 0), ny = WordByte(r.data[0], 1);
    const int32_t ax = WordByte(r.data[0], 2), ay = WordByte(r.data[0], 3);
    const float phase = WordFloat(r.data[1]);
    // Needs one axis with both a count and an amplitude. The other axis may then have count 0 and
    // still contribute, as a constant shift set by the phase.
    if (!((nx && ax) || (ny && ay)) || !std::isfinite(phase)) return true;
    const sRect& m = p->maskRect;
    const int32_t w = m.x1 - m.x0, h = m.y1 - m.y0;
    // A box one pixel wide or high has no wave length: nothing changes.
    if (w < 2 || h < 2) return true;
    const SPixView src = FlowView(*p);
    const int32_t W = src.w, H = src.h;
    // Generation 0 wraps by the other side of the image. With W = 200 and H = 100, a row's x shift
    // of -3 becomes 97 instead of 197, so its results differ on images that are not square.
    const double Px = W, Py = generation == 0 ? W : H, Qx = generation == 0 ? H : W, Qy = H;
    const fptrSampler sampler = generation == 2 ? SampleBilinearWrapSat : SampleBilinearWrap;
    std::vector<int32_t> DXx, DXy, DYx, DYy;
    try {
        DXx.resize(size_t(w)), DXy.resize(size_t(w)), DYx.resize(size_t(h)), DYy.resize(size_t(h));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const double twoPi = 2.0 * kPi;
    for (int32_t k = 0; k < w; ++k) {
        // Dividing by w - 1 makes the last column end exactly nx full waves after the first; the
        // early return for narrow boxes keeps the divisor above 0.
        const double phi = PosMod(double(phase) + k * twoPi / (w - 1) * nx, twoPi);
        // Sine for x and cosine for y move the sample around a circle of radius ax, not just along
        // one axis. The row tables swap the two.
        DXx[size_t(k)] = Nearest(PosMod(std::sin(phi) * ax, Px) * 65536.0);
        DXy[size_t(k)] = Nearest(PosMod(std::cos(phi) * ax, Py) * 65536.0);
    }
    for (int32_t k = 0; k < h; ++k) {
        const double phi = PosMod(k * twoPi / (h - 1) * ny + double(phase), twoPi);
        DYx[size_t(k)] = Nearest(PosMod(std::cos(phi) * ay, Qx) * 65536.0);
        DYy[size_t(k)] = Nearest(PosMod(std::sin(phi) * ay, Qy) * 65536.0);
    }
    sFlt4Params q;
    // The tables are indexed by position inside the box, so the walk is first limited to it. No
    // overlap means nothing to do and counts as success.
    if (!WithinMaskRect(*p, q)) return true;
    const fptrPixelPut4core put = PutFor(p->layerPrt);
    // 64 bits, because a position plus two wrapped shifts can reach nearly three image sides, more
    // than 16.16 holds in 32 bits for large images.
    const int64_t spanX = int64_t(W) << 16, spanY = int64_t(H) << 16;
    return ForDstRows(q, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        const int32_t j = y - m.y0;
        for (int32_t c = 0; c < n; ++c) {
            if (!cover[c]) continue;
            const int32_t x = x0 + c, i = x - m.x0;
            int64_t sx = ((int64_t(x) << 16) + DYx[size_t(j)] + DXx[size_t(i)]) % spanX;
            int64_t sy = ((int64_t(y) << 16) + DYy[size_t(j)] + DXy[size_t(i)]) % spanY;
            if (sx < 0) sx += spanX;
            if (sy < 0) sy += spanY;
            put(&px[c], sampler(src, int32_t(sx), int32_t(sy)), cover[c]);
        }
    });
}

}  // namespace

// Generation 2 takes the saturating sampler; 1 shares its wrap periods but keeps the older
// sampler, and 0 also has the crossed periods.
bool WaveFilter4(const sFlt4Params* p, const void* obj, int32_t len) { return Wave(p, obj, len, 2); }
bool WaveFilter4Old2(const sFlt4Params* p, const void* obj, int32_t len) { return Wave(p, obj, len, 1); }
bool WaveFilter4Old1(const sFlt4Params* p, const void* obj, int32_t len) { return Wave(p, obj, len, 0); }

// ---- twirl ----

bool TwirlFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj2Size || !obj) return false;
    const uint32_t w0 = static_cast<const sFltObj2*>(obj)->data[0];
    // Whole degrees from the record, negated because source positions are looked up, then turned
    // into radians.
    const float t = -float(WordShort(w0, 0)) * float(kPi) / 180.0f;
    if (t == 0.0f) return true;
    const fptrSampler sampler = WordByte(w0, 2) != 0 ? SampleBilinearClampSat : SampleBilinearClamp;
    const sRect& m = p->maskRect;
    // Centre in pixel index terms: a box from 0 to 100 gives 49.5. Pixels below are used without
    // the half pixel added in Rotate.
    const int32_t cx = Nearest((m.x0 + m.x1) / 2.0 * 65536.0) - 32768;
    const int32_t cy = Nearest((m.y0 + m.y1) / 2.0 * 65536.0) - 32768;
    const int32_t a = Nearest((m.x1 - m.x0) / 2.0 * 65536.0), b = Nearest((m.y1 - m.y0) / 2.0 * 65536.0);
    // Ratios of the half axes in 16.16: a 200 x 100 box gives 2.0 and 0.5. They let the turn
    // follow the ellipse inscribed in the box.
    const int32_t rab = Nearest(double(a) / b * 65536.0), rba = Nearest(double(b) / a * 65536.0);
    const SPixView src = FlowView(*p);
    const int32_t maxX = (src.w - 1) << 16, maxY = (src.h - 1) << 16;
    const fptrPixelPut4core put = PutFor(p->layerPrt);
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        const int32_t dy = y * 65536 - cy;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t dx = (x0 + i) * 65536 - cx;
            if (!(std::abs(dy) < b && std::abs(dx) < a && cover[i])) continue;
            const double rx = double(dx) / a, ry = double(dy) / b;
            const double r = std::sqrt(rx * rx + ry * ry);
            // Outside the ellipse nothing moves. The exact centre is skipped too, as it would map
            // to itself.
            if (!(r > 0.0 && r < 1.0)) continue;
            // The turn is strongest near the centre and falls with the square of the remaining
            // distance: 90 degrees becomes 22.5 at r = 0.5 and 0 at the rim, so the twirl joins
            // the untouched surroundings without a step.
            const double al = double(t) * (1.0 - r) * (1.0 - r);
            const double ca = std::cos(al), sa = std::sin(al);
            // dy is stretched to the horizontal scale before it mixes into x, and dx to the
            // vertical scale for y. The source therefore keeps the same normalised radius, apart
            // from rounding, and stays inside the ellipse.
            const float fx = float(dx * ca - sa * FixMul(dy, rab));
            const float fy = float(sa * FixMul(dx, rba) + ca * dy);
            const int32_t sx = std::clamp(Nearest(fx) + cx, 0, maxX), sy = std::clamp(Nearest(fy) + cy, 0, maxY);
            put(&px[i], sampler(src, sx, sy), cover[i]);
        }
    });
}
