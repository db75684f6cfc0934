/*
 * Shared groundwork for the filter algorithms: pixel sampling, convolution, lookup tables, random
 * numbers, area averages with faded edges, and the adapter that lets the scaler average filter
 * sources. An algorithm checks its parameter block, takes a view of the unfiltered working image,
 * then walks the rows of the destination rectangle with a coverage byte per pixel and blends its
 * result through a put function. Loops that look at neighbouring pixels read them from the working
 * image, so pixels already written do not feed later ones. The scaler adapter composes source
 * pixels over an undefined colour by selection coverage and keeps finished rows for reuse.
 * Positions and areas for sampling are 16.16 fixed point, while row loops count whole pixels. The
 * random generator is the one piece of state outside the objects, and it belongs to the thread.
 */
#include "filters/core/filter_helpers.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

#include "document/layer_blend_table.h"
#include "document/mask_data.h"
#include "document/paper_pixel_put.h"
#include "image/block_vch.h"
#include "image/block_vmtc.h"
#include "image/color_space.h"
#include "image/tmtc.h"

// ---- integers ----

bool InBlockImage(const CBlockVMTC& img, int32_t x, int32_t y) { return InImageRect(img.Width(), img.Height(), x, y); }
bool InFlatImage(const TMTC& img, int32_t x, int32_t y) { return InImageRect(img.Width(), img.Height(), x, y); }

namespace {

void Accum(uint32_t c, int32_t weight, int32_t& b, int32_t& g, int32_t& r, int32_t& a)
{
    b += weight * int32_t(ColB(c));
    g += weight * int32_t(ColG(c));
    r += weight * int32_t(ColR(c));
    a += weight * int32_t(ColA(c));
}

}  // namespace

// Adds to the caller's running sums without clearing them. Outside the image it returns false and
// leaves the sums alone, so a caller can leave that weight out of its divisor too.
bool AccumBlockPixel(const CBlockVMTC& img, int32_t x, int32_t y, int32_t weight, int32_t& b, int32_t& g, int32_t& r,
                     int32_t& a)
{
    if (!InBlockImage(img, x, y)) return false;
    Accum(img.getColor(x, y), weight, b, g, r, a);
    return true;
}

bool AccumFlatPixel(const TMTC& img, int32_t x, int32_t y, int32_t weight, int32_t& b, int32_t& g, int32_t& r,
                    int32_t& a)
{
    if (!InFlatImage(img, x, y)) return false;
    Accum(img.getColor(x, y), weight, b, g, r, a);
    return true;
}

// ---- views ----

uint32_t SPixView::clamped(int32_t x, int32_t y) const
{
    // The view must hold at least one pixel: with a zero width or height the upper limit would be
    // -1, below the lower one, which std::clamp does not allow.
    return at(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
}

SPixViewMut MakeView(const TMTC& img, int32_t w, int32_t h)
{
    // The view has no pixels of its own and writes through to the image, although the image comes
    // in as const. It must not outlive the image.
    SPixViewMut v;
    w = std::min(w, img.Width());
    h = std::min(h, img.Height());
    // An empty size returns before pixelAt is asked for a first pixel that does not exist.
    if (w <= 0 || h <= 0) return v;
    v.base = img.pixelAt(0, 0);
    // The step between rows is measured from two row starts, so padding or a bottom-up layout
    // needs no special case. A single row has no second start to measure.
    v.stride = h > 1 ? img.pixelAt(0, 1) - img.pixelAt(0, 0) : img.Width();
    v.w = w;
    v.h = h;
    return v;
}

// Limited to the smaller of working image and layer, because the working image may be larger than
// the layer being filtered.
SPixViewMut FlowView(const sFlt4Params& p) { return MakeView(*p.flowTC, p.layerTC->Width(), p.layerTC->Height()); }

// ---- bilinear sampling with 8-bit weights ----

namespace {

// Blends the four pixels around a 16.16 position. Example: x = 98304 is 1.5, so ix is 1 and fx is
// 128; with fy = 0 column 1 weighs 127 * 255 = 32385 and column 2 weighs 128 * 255 = 32640,
// together 65025.
template <class Get>
uint32_t Bilinear(int32_t w, int32_t h, int32_t x, int32_t y, bool wrap, Get&& get)
{
    int32_t ix = x / kFixOne, iy = y / kFixOne;
    const uint32_t fx = (uint32_t(x) >> 8) & 0xFF, fy = (uint32_t(y) >> 8) & 0xFF;
    int32_t ix1 = ix + 1, iy1 = iy + 1;
    // In wrap mode the right neighbour of the last column is column 0, and likewise for rows, so
    // the four positions end up inside the image and a tiled pattern has no seam.
    if (wrap) {
        ix = ModPositive(ix, w);
        iy = ModPositive(iy, h);
        ix1 = ix + 1 == w ? 0 : ix + 1;
        iy1 = iy + 1 == h ? 0 : iy + 1;
    }
    const int32_t xs[4] = {ix, ix1, ix, ix1};
    const int32_t ys[4] = {iy, iy, iy1, iy1};
    const uint32_t ws[4] = {(255 - fx) * (255 - fy), fx * (255 - fy), (255 - fx) * fy, fx * fy};
    uint32_t sum[4] = {0, 0, 0, 0}, total = 0;
    for (int i = 0; i < 4; ++i) {
        // A neighbour outside the image adds neither colour nor weight. Dividing by the weight
        // actually gathered keeps border pixels from fading towards black.
        if (!InImageRect(w, h, xs[i], ys[i])) continue;
        const uint32_t c = get(xs[i], ys[i]);
        sum[0] += ws[i] * ColB(c);
        sum[1] += ws[i] * ColG(c);
        sum[2] += ws[i] * ColR(c);
        sum[3] += ws[i] * ColA(c);
        total += ws[i];
    }
    // No neighbour inside (or only ones without weight) gives transparent black.
    if (total == 0) return 0;
    return PackBGRA(sum[0] / total, sum[1] / total, sum[2] / total, sum[3] / total);
}

}  // namespace

uint32_t SampleFlatBilinear(const SPixView& img, int32_t x, int32_t y, bool wrap)
{
    // The empty test has to come first: wrapping would otherwise take a remainder by a width or
    // height of zero.
    if (img.w <= 0 || img.h <= 0) return 0;
    return Bilinear(img.w, img.h, x, y, wrap, [&](int32_t px, int32_t py) { return img.at(px, py); });
}

uint32_t SampleBlockBilinear(const CBlockVMTC& img, int32_t x, int32_t y, bool wrap)
{
    if (img.Width() <= 0 || img.Height() <= 0) return 0;
    return Bilinear(img.Width(), img.Height(), x, y, wrap,
                    [&](int32_t px, int32_t py) { return img.getColor(px, py); });
}

void CopyBlockBilinearWrap(const CBlockVMTC& src, CBlockVMTC& dst, int32_t dx, int32_t dy, int32_t sx, int32_t sy)
{
    // dx and dy are whole pixels, sx and sy fixed point. The sample replaces the destination pixel
    // without regard to selection coverage.
    dst.setPixel(dx, dy, SampleBlockBilinear(src, sx, sy, true));
}

// ---- 3 x 3 matrices ----

void ClearMatrix3(TMatrix3 m)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = 0.0;
}

void NormalizeMatrix3(TMatrix3 out, const TMatrix3 in)
{
    double sum = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum += in[i][j];
    // A kernel whose weights cancel out, such as an edge detector, is divided by 1 and keeps its
    // weights. The sum is complete before the first write, so in and out may be the same matrix.
    if (sum == 0.0) sum = 1.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = in[i][j] / sum;
}

// The nine pixels are in row order, matching m[i][j]. There is no divisor, so a smoothing matrix
// should be normalised beforehand. Alpha is filtered like a colour channel and does not weight the
// others.
uint32_t ApplyMatrix3(const TMatrix3 m, const uint32_t pixels[9])
{
    double s[4] = {0, 0, 0, 0};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const uint32_t c = pixels[i * 3 + j];
            s[0] += m[i][j] * double(ColB(c));
            s[1] += m[i][j] * double(ColG(c));
            s[2] += m[i][j] * double(ColR(c));
            s[3] += m[i][j] * double(ColA(c));
        }
    uint32_t out[4];
    // Clamping comes before the cast because a negative double has no defined conversion to
    // unsigned. The cast drops the fraction: 127.9 becomes 127.
    for (int k = 0; k < 4; ++k) out[k] = uint32_t(std::clamp(s[k], 0.0, 255.0));
    return PackBGRA(out[0], out[1], out[2], out[3]);
}

// ---- rows ----

void MaskRow(const sFlt4Params& p, int32_t y, int32_t x0, int32_t n, uint8_t* cover)
{
    // The two known coverage functions are recognised by address and handled a row at a time;
    // another function is asked pixel by pixel. The shortcuts must give the same bytes as the
    // functions they stand in for.
    if (p.fnEffectMask == EffectMaskNone) {
        std::memset(cover, 255, size_t(n));
        return;
    }
    if (p.fnEffectMask == EffectMaskOnLayer) {
        // The row starts as unselected, so the early returns and the parts beyond the mask image
        // leave a coverage of 0 rather than stale bytes.
        std::memset(cover, 0, size_t(n));
        const CBlockVCH* m = p.maskData->maskTC();
        if (!m) return;
        // Layer position to mask position: the layer's view position out, the mask's in.
        const int32_t mx = x0 - p.layerPos.x + p.maskData->viewPos.x;
        const int32_t my = y - p.layerPos.y + p.maskData->viewPos.y;
        if (my < 0 || my >= m->Height()) return;
        // Only the overlap with the mask image is read. Example: mx = -3 and n = 8 on a mask 100
        // wide give a = 0 and b = 5, so five bytes go to cover + 3 and the first three stay 0.
        const int32_t a = std::max(mx, 0), b = std::min(mx + n, m->Width());
        if (a < b) m->readPixels(a, my, cover + (a - mx), b - a);
        return;
    }
    for (int32_t i = 0; i < n; ++i) cover[i] = uint8_t(p.coverage(x0 + i, y));
}

bool DstRectOf(const sFlt4Params& p, sRect& r)
{
    r = p.dstRect;
    return RectClipToSize(r, *p.layerTC->PSZ());
}

bool WithinMaskRect(const sFlt4Params& p, sFlt4Params& q)
{
    // The narrowed rectangle goes into a copy, so the caller's block keeps its own dstRect. When
    // the result is false, q should not be run.
    q = p;
    return RectIntersect(q.dstRect, p.maskRect);
}

fptrPixelPut4core PutFor(bool protect) { return protect ? PutNormal : PixelPutLerpAlpha; }

// ---- table loops ----

namespace {

// Maps pixels from their present value in the layer, not from the working image. Running it twice
// therefore applies the table twice, unless the layer is put back in between. Unselected pixels
// are skipped before the map is called.
template <class Map>
bool TableLoop(const sFlt4Params* p, bool protect, Map&& map)
{
    if (!CheckFlt4Params(p)) return false;
    const fptrPixelPut4core put = PutFor(protect);
    return ForDstRows(*p, [&](int32_t, int32_t, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i)
            if (cover[i]) put(&px[i], map(px[i]), cover[i]);
    });
}

}  // namespace

bool ApplyChannelTable(const sFlt4Params* p, const TColorTable t, bool protect)
{
    // Four independent curves share one table: a pixel with B = 10 and R = 200 takes B from entry
    // 10 and R from entry 200.
    return TableLoop(p, protect, [&](sBGRA c) { return PackBGRA(t[c.B].B, t[c.G].G, t[c.R].R, t[c.A].A); });
}

bool ApplyLumaColorTable(const sFlt4Params* p, const TColorTable t, bool protect)
{
    // The whole entry is used, its alpha included; the pixel's own alpha does not choose anything
    // here.
    return TableLoop(p, protect, [&](sBGRA c) { return t[PixelLuminance(c)].all; });
}

bool ApplyLumaColorAlphaTable(const sFlt4Params* p, const TColorTable t, bool protect)
{
    return TableLoop(p, protect, [&](sBGRA c) {
        // Two lookups into one table: luminance picks the colour, while the pixel's own alpha
        // picks the entry whose A becomes the new alpha.
        const sBGRA e = t[PixelLuminance(c)];
        return PackBGRA(e.B, e.G, e.R, t[c.A].A);
    });
}

// ---- random numbers ----

namespace {
// Each thread has its own state, starting at 0. A seed set on one thread does not reach another,
// so seeding and drawing must happen on the same thread for a repeatable result.
thread_local uint32_t g_randSeed = 0;
}

void RandomSetSeed(uint32_t seed) { g_randSeed = seed; }
uint32_t RandomSeed() { return g_randSeed; }

int32_t RandomInt(int32_t n)
{
    // The state relies on unsigned wrap-around modulo 2^32. The high half of the product scales it
    // to 0..n-1: from seed 0 with n = 100 the first state is 1 and gives 0, the second is
    // 134775814 and gives 3. With n = 0 the result is 0, yet the state still advances.
    g_randSeed = g_randSeed * 134775813u + 1u;
    return int32_t((uint64_t(g_randSeed) * uint32_t(n)) >> 32);
}

void NoiseRandomColor(int32_t& r, int32_t& g, int32_t& b, int32_t range)
{
    // The draw order red, green, blue is part of the result: swapping these lines would change the
    // noise for a given seed.
    r = RandomInt(range);
    g = RandomInt(range);
    b = RandomInt(range);
}

// One draw serves the three channels, so grey noise advances the generator by one step per call
// where coloured noise takes three.
void NoiseRandomGray(int32_t& r, int32_t& g, int32_t& b, int32_t range) { r = g = b = RandomInt(range); }

// ---- areas ----

uint32_t AverageRectColor(const SPixView& img, const sRect& rect)
{
    sRect r = rect;
    const int32_t rows = r.y1 - r.y0, area = RectArea(r);
    // Empty or reversed rectangles give transparent black and keep the divisions at the end away
    // from zero.
    if (rows <= 0 || area <= 0) return 0;
    uint64_t sumB = 0, sumG = 0, sumR = 0, alphaTotal = 0;
    for (int32_t y = r.y0; y < r.y1; ++y) {
        uint64_t a = 0, cb = 0, cg = 0, cr = 0;
        for (int32_t x = r.x0; x < r.x1; ++x) {
            // Positions beyond the image repeat its border pixel and still count in the area.
            const uint32_t c = img.clamped(x, y);
            const uint32_t ca = ColA(c);
            a += ca;
            // Colour is weighted by alpha within the row: B 200 at alpha 255 beside a fully
            // transparent pixel gives 51000 / 255 = 200, not 100.
            cb += uint64_t(ColB(c)) * ca;
            cg += uint64_t(ColG(c)) * ca;
            cr += uint64_t(ColR(c)) * ca;
        }
        alphaTotal += a;
        // A fully transparent row has no colour to average and would divide by zero.
        if (a == 0) continue;
        sumB += cb / a;
        sumG += cg / a;
        sumR += cr / a;
    }
    if (alphaTotal == 0) return 0;
    return PackBGRA(uint32_t(sumB / uint64_t(rows)), uint32_t(sumG / uint64_t(rows)), uint32_t(sumR / uint64_t(rows)),
                    uint32_t(alphaTotal / uint64_t(area)));
}

// ---- kernels ----

uint32_t ConvolvePixelClamp(const SPixView& img, int32_t x, int32_t y, const int32_t* weights, const SKernelBox& box,
                            int32_t offset, int32_t divisor)
{
    int64_t s[3] = {0, 0, 0};
    for (int32_t j = 0; j < box.h; ++j)
        for (int32_t i = 0; i < box.w; ++i) {
            const int64_t w = weights[j * box.w + i];
            if (w == 0) continue;
            // box.x and box.y place the kernel's top left corner relative to the pixel; a centred
            // 3 x 3 kernel has both at -1.
            const uint32_t c = img.clamped(x + box.x + i, y + box.y + j);
            s[0] += w * ColB(c);
            s[1] += w * ColG(c);
            s[2] += w * ColR(c);
        }
    uint32_t out[3];
    // The division truncates towards zero before the offset is added: a sum of -100 with divisor 9
    // and offset 128 gives -11 + 128 = 117. The divisor must not be zero, which ConvolveRect
    // checks for its callers.
    for (int k = 0; k < 3; ++k) out[k] = uint32_t(std::clamp<int64_t>(offset + s[k] / divisor, 0, 255));
    return PackBGRA(out[0], out[1], out[2], 0);
}

bool ConvolveRect(const sFlt4Params* p, const int32_t* weights, const SKernelBox& box, int32_t offset,
                  int32_t divisor)
{
    if (!CheckFlt4Params(p) || divisor == 0) return false;
    const SPixView src = FlowView(*p);
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i)
            if (cover[i]) PutNormal(&px[i], ConvolvePixelClamp(src, x0 + i, y, weights, box, offset, divisor), cover[i]);
    });
}

// Convolution with alpha as a second weight; the kernel's own sum serves as divisor. Example:
// weights 1 and 1 over an opaque pixel with B 200 and a transparent one with B 50 give W = 2, WA =
// 255 and C = 51000, so B stays 200 and alpha becomes 127.
uint32_t ConvolvePixelAlpha(const SPixView& img, int32_t x, int32_t y, const int32_t* weights, const SKernelBox& box,
                            int32_t offset)
{
    int64_t W = 0, WA = 0, C[3] = {0, 0, 0};
    for (int32_t j = 0; j < box.h; ++j)
        for (int32_t i = 0; i < box.w; ++i) {
            const int64_t w = weights[j * box.w + i];
            if (w == 0) continue;
            const uint32_t c = img.clamped(x + box.x + i, y + box.y + j);
            const int64_t wa = w * int64_t(ColA(c));
            W += w;
            WA += wa;
            C[0] += wa * ColB(c);
            C[1] += wa * ColG(c);
            C[2] += wa * ColR(c);
        }
    auto clamp = [](int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, 255)); };
    if (WA != 0 && W != 0)
        return PackBGRA(clamp(offset + C[0] / WA), clamp(offset + C[1] / WA), clamp(offset + C[2] / WA),
                        clamp(offset + WA / W));
    // Weights that cancel, or a neighbourhood without alpha, leave nothing to divide by; the
    // source pixel with the offset added takes the place of the average.
    const uint32_t c = img.clamped(x, y);
    return PackBGRA(clamp(offset + ColB(c)), clamp(offset + ColG(c)), clamp(offset + ColR(c)), clamp(offset + ColA(c)));
}

// Cuts away outer rows and columns of zeros so that the pixel loop visits fewer cells. The box
// origin moves with the cut: a 5 x 5 kernel at (-2, -2) with weights only in its middle row
// becomes 5 x 1 at (-2, 0).
bool TrimKernel(std::vector<int32_t>& outWeights, SKernelBox& outBox, const int32_t* weights, const SKernelBox& box)
{
    int32_t x0 = box.w, y0 = box.h, x1 = -1, y1 = -1;
    for (int32_t j = 0; j < box.h; ++j)
        for (int32_t i = 0; i < box.w; ++i)
            if (weights[j * box.w + i] != 0) {
                x0 = std::min(x0, i), x1 = std::max(x1, i);
                y0 = std::min(y0, j), y1 = std::max(y1, j);
            }
    // x1 is still -1 when no weight differs from zero; the outputs are then left untouched.
    if (x1 < 0) return false;
    outBox = {box.x + x0, box.y + y0, x1 - x0 + 1, y1 - y0 + 1};
    outWeights.assign(size_t(outBox.w) * size_t(outBox.h), 0);
    for (int32_t j = 0; j < outBox.h; ++j)
        for (int32_t i = 0; i < outBox.w; ++i)
            outWeights[size_t(j * outBox.w + i)] = weights[(y0 + j) * box.w + x0 + i];
    return true;
}

bool ConvolveRectAlpha(const sFlt4Params* p, const int32_t* weights, const SKernelBox& box, int32_t offset)
{
    if (!CheckFlt4Params(p)) return false;
    std::vector<int32_t> kw;
    SKernelBox kb;
    // A kernel of zeros counts as a successful run that changes nothing; the offset is not applied
    // either.
    if (!TrimKernel(kw, kb, weights, box)) return true;
    const SPixView src = FlowView(*p);
    const fptrPixelPut4core put = PutFor(p->layerPrt);
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i)
            if (cover[i]) put(&px[i], ConvolvePixelAlpha(src, x0 + i, y, kw.data(), kb, offset), cover[i]);
    });
}

// ---- fades ----

namespace {

// Under the default rounding mode halves go to the even neighbour, so 2.5 becomes 2.
uint32_t RoundByte(float v) { return uint32_t(std::clamp(std::nearbyint(v), 0.0f, 255.0f)); }

}  // namespace

// t is the share of colour that stays: t = 0.75 with 200 against 100 gives 175. Alpha is kept from
// colour, whatever alpha other has.
void BlendColorRGB(uint32_t& colour, uint32_t other, float t)
{
    const float u = 1.0f - t;
    colour = PackBGRA(RoundByte(t * float(ColB(colour)) + u * float(ColB(other))),
                      RoundByte(t * float(ColG(colour)) + u * float(ColG(other))),
                      RoundByte(t * float(ColR(colour)) + u * float(ColR(other))), ColA(colour));
}

// Shares the fade signature but ignores the second colour: the pixel fades by losing alpha, 255 at
// t = 0.5 becoming 127.
void ScaleColorAlpha(uint32_t& colour, uint32_t, float t)
{
    const uint32_t a = uint32_t(std::clamp(float(ColA(colour)) * t, 0.0f, 255.0f));
    colour = (colour & 0x00FFFFFFu) | (a << 24);
}

namespace {

// Edges are held in 64 bits so that the extent of a very large rectangle cannot overflow. The area
// is in whole pixels: 65536 by 65536 units is 1.0.
struct FixRect64 {
    int64_t x0, y0, x1, y1;
    double area() const { return double(x1 - x0) * double(y1 - y0) / (65536.0 * 65536.0); }
};

// Corners may arrive swapped, for instance from a mirrored mapping; the clipping that follows
// needs them in ascending order.
FixRect64 Ordered(const sRect& r)
{
    return {std::min<int64_t>(r.x0, r.x1), std::min<int64_t>(r.y0, r.y1), std::max<int64_t>(r.x0, r.x1),
            std::max<int64_t>(r.y0, r.y1)};
}

sRect ToRect(const FixRect64& r) { return {int32_t(r.x0), int32_t(r.y0), int32_t(r.x1), int32_t(r.y1)}; }

uint32_t AverageOf(CScaleImage& scaler, const sRect& r, bool alpha)
{
    sBGRA out{};
    if (alpha) scaler.calcSrcRectNC2(reinterpret_cast<uint8_t*>(&out), &r);
    else scaler.calcSrcRectNC(reinterpret_cast<uint8_t*>(&out), &r);
    return out.all;
}

// A square of one pixel centred on the position. The position must stay at least half a pixel away
// from the int32 limits, or the sums overflow.
sRect PointBox(const sFXPos& pos) { return {pos.x - 32768, pos.y - 32768, pos.x + 32768, pos.y + 32768}; }

void FadeEdge(uint32_t& colour, CScaleImage& scaler, fptrFadeColor fade, const sRect& bounds, const sRect& rect,
              bool alpha)
{
    const FixRect64 full = Ordered(rect);
    const int64_t half = kFixOne / 2;
    FixRect64 c = full;
    // Pulls the area inside the bounds but leaves at least half a pixel to sample. Example: with
    // bounds from 0 to 10 pixels, an area from 12 to 13 becomes 9.5 to 10, so an area wholly
    // outside still gets the colour of the nearest edge.
    c.x0 = std::clamp<int64_t>(c.x0, bounds.x0, int64_t(bounds.x1) - half);
    c.y0 = std::clamp<int64_t>(c.y0, bounds.y0, int64_t(bounds.y1) - half);
    c.x1 = std::clamp<int64_t>(c.x1, int64_t(bounds.x0) + half, bounds.x1);
    c.y1 = std::clamp<int64_t>(c.y1, int64_t(bounds.y0) + half, bounds.y1);
    if (c.x1 <= c.x0 || c.y1 <= c.y0) {
        // Bounds narrower than a pixel: the half-pixel limits cross; sample their middle.
        const int64_t mx = (int64_t(bounds.x0) + bounds.x1) / 2, my = (int64_t(bounds.y0) + bounds.y1) / 2;
        c = {mx - half / 2, my - half / 2, mx + half / 2, my + half / 2};
    }
    colour = AverageOf(scaler, ToRect(c), alpha);
    const double a = full.area();
    // Measured on the unmoved area, since the clamped one would hide how much lay outside. The
    // limits to 0 matter on both axes: outside on both, two negative extents would multiply to a
    // positive area.
    const double covered = std::max<int64_t>(0, std::min(full.x1, int64_t(bounds.x1)) - std::max(full.x0, int64_t(bounds.x0))) *
                           double(std::max<int64_t>(0, std::min(full.y1, int64_t(bounds.y1)) -
                                                           std::max(full.y0, int64_t(bounds.y0)))) /
                           (65536.0 * 65536.0);
    // The fade gets the share that lay inside: half outside gives 0.5. Passing colour as its own
    // partner means that a blending fade leaves it as it is, while an alpha fade thins it out.
    if (a > 0 && covered < a) fade(colour, colour, float(covered / a));
}

}  // namespace

void SampleAreaFadeTo(uint32_t& colour, uint32_t fallback, CScaleImage& scaler, fptrFadeColor fade,
                      const sRect& bounds, const sRect& rect)
{
    const FixRect64 full = Ordered(rect);
    FixRect64 c = full;
    c.x0 = std::max<int64_t>(c.x0, bounds.x0);
    c.y0 = std::max<int64_t>(c.y0, bounds.y0);
    c.x1 = std::min<int64_t>(c.x1, bounds.x1);
    c.y1 = std::min<int64_t>(c.y1, bounds.y1);
    // Both extents must be positive, because two negative ones would pass as a real area. In
    // contrast to the edge variants, the area is clipped and not pulled inside.
    const double ca = (c.x1 > c.x0 && c.y1 > c.y0) ? c.area() : 0.0;
    // Too little overlap to average takes the fallback entirely; this also keeps the scaler from
    // being given an empty area.
    if (ca < 1.0 / 65536.0) {
        colour = fallback;
        return;
    }
    colour = AverageOf(scaler, ToRect(c), false);
    const double a = full.area();
    // A quarter of the area inside gives a quarter of the sampled colour and three quarters of the
    // fallback when the fade is BlendColorRGB.
    if (ca < a) fade(colour, fallback, float(ca / a));
}

void SamplePointFadeTo(uint32_t& colour, uint32_t fallback, CScaleImage& scaler, fptrFadeColor fade,
                       const sRect& bounds, const sFXPos& pos)
{
    SampleAreaFadeTo(colour, fallback, scaler, fade, bounds, PointBox(pos));
}

void SampleAreaFadeEdge(uint32_t& colour, CScaleImage& scaler, fptrFadeColor fade, const sRect& bounds,
                        const sRect& rect)
{
    FadeEdge(colour, scaler, fade, bounds, rect, false);
}

void SampleAreaFadeEdgeAlpha(uint32_t& colour, CScaleImage& scaler, fptrFadeColor fade, const sRect& bounds,
                             const sRect& rect)
{
    FadeEdge(colour, scaler, fade, bounds, rect, true);
}

void SamplePointFadeEdge(uint32_t& colour, CScaleImage& scaler, fptrFadeColor fade, const sRect& bounds,
                         const sFXPos& pos)
{
    FadeEdge(colour, scaler, fade, bounds, PointBox(pos), false);
}

void SamplePointFadeEdgeAlpha(uint32_t& colour, CScaleImage& scaler, fptrFadeColor fade, const sRect& bounds,
                              const sFXPos& pos)
{
    FadeEdge(colour, scaler, fade, bounds, PointBox(pos), true);
}

// ---- algorithms without a record ----

bool ClearRectUnderMask(const sFlt4Params* p, const void*, int32_t len)
{
    if (!CheckFlt4Params(p) || len != 0) return false;
    // Blends towards transparent black by coverage, using the same put whether or not the layer's
    // transparency lock is set.
    return ForDstRows(*p, [&](int32_t, int32_t, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i)
            if (cover[i]) PixelPutLerpAlpha(&px[i], 0, cover[i]);
    });
}

bool CopyFlowUnderMask(const sFlt4Params* p, const void*, int32_t len)
{
    if (!CheckFlt4Params(p) || len != 0) return false;
    const SPixView src = FlowView(*p);
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i)
            if (cover[i]) PixelPutLerpAlpha(&px[i], src.clamped(x0 + i, y), cover[i]);
    });
}

// ---- CScaleImageFilter ----

CScaleImageFilter::CScaleImageFilter(const sFlt4Params* param, eEdgeType edge, bool useOutMask)
    : Param(*param), FUseOutMask(useOutMask), FEdgeType(edge)
{
    // The view is built from the object's own copy of the parameter block. The images and the mask
    // that the block points to must outlive this object.
    flow = FlowView(Param);
    // Source areas may reach beyond the layer on every side and read the undefined colour there;
    // the averaging kernel reads only inside its source size, so the source is seen shifted by a
    // margin that no filter position reaches.
    srcSize = {Param.layerTC->Width() + 2 * kMargin, Param.layerTC->Height() + 2 * kMargin};
    // Source and destination have equal size and the rate is one to one: the scaler serves here
    // for its area averaging, not to resize.
    dstSize = srcSize;
    rate = {kFixOne, kFixOne};
    fnPut = PutFor(Param.layerPrt);
    const uint32_t bg = GetLayerModeBgColor(Param.layerMode) & 0x00FFFFFFu;
    // What lies outside the layer or the selection reads as the layer mode's background colour,
    // opaque under the transparency lock and with alpha 0 otherwise.
    FUndefCol = Param.layerPrt ? bg | 0xFF000000u : bg;
}

// Returns the address of one member that the next call overwrites, so the bytes must be used
// before seeking again, and one object cannot serve two threads at once.
uint8_t* CScaleImageFilter::seekSrc(int32_t x, int32_t y)
{
    x -= kMargin;
    y -= kMargin;
    srcCol.all = FUndefCol;
    if (flow.inside(x, y)) fnPut(&srcCol, flow.at(x, y), Param.coverage(x, y));
    return reinterpret_cast<uint8_t*>(&srcCol);
}

uint8_t* CScaleImageFilter::seekDst(int32_t, int32_t) { return reinterpret_cast<uint8_t*>(&dstScratch); }

// Moves an area into the margin coordinates of seekSrc. The sum is made in 64 bits and then
// limited, so an area far to the left collapses to 0 instead of wrapping round.
sRect CScaleImageFilter::shifted(const sRect& r)
{
    const int64_t m = int64_t(kMargin) << kFixShift;
    auto c = [m](int32_t v) { return int32_t(std::clamp<int64_t>(int64_t(v) + m, 0, INT32_MAX)); };
    return {c(r.x0), c(r.y0), c(r.x1), c(r.y1)};
}

// Composes a row on first use and returns the stored one afterwards, so the working image and
// selection must not change while this object is in use. y carries the margin and must fall on a
// row of the image; it is not checked here.
const sBGRA* CScaleImageFilter::ComposedRow(void* self, int32_t y)
{
    CScaleImageFilter& f = *static_cast<CScaleImageFilter*>(self);
    const int32_t ly = y - kMargin, w = f.flow.w;
    // Storage is sized once for the whole image, so row pointers handed out earlier stay valid as
    // more rows are filled.
    if (f.m_rows.empty()) {
        f.m_rows.resize(size_t(w) * size_t(f.flow.h));
        f.m_rowReady.assign(size_t(f.flow.h), 0);
        f.m_cover.resize(size_t(w));
    }
    uint32_t* row = &f.m_rows[size_t(ly) * size_t(w)];
    if (!f.m_rowReady[size_t(ly)]) {
        MaskRow(f.Param, ly, 0, w, f.m_cover.data());
        const sBGRA* src = f.flow.row(ly);
        const uint32_t undef = f.FUndefCol;
        // Both puts leave the undefined colour as it is where nothing is selected.
        const bool known = f.fnPut == PixelPutLerpAlpha || f.fnPut == PutNormal;
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t k = f.m_cover[size_t(x)];
            sBGRA c;
            c.all = undef;
            if (k != 0 || !known) PutByRule(f.fnPut, &c, src[x].all, k);
            row[x] = c.all;
        }
        // Set after the last pixel, so a row is not taken as finished while it is still being
        // composed.
        f.m_rowReady[size_t(ly)] = 1;
    }
    return reinterpret_cast<const sBGRA*>(row);
}

const sBGRA* CScaleImageFilter::FlowRow(void* self, int32_t y)
{
    const CScaleImageFilter& f = *static_cast<const CScaleImageFilter*>(self);
    return f.flow.row(y - kMargin);
}

uint32_t CScaleImageFilter::GetColorAA(const sRect& rect) { return AverageOf(*this, shifted(rect), false); }

uint32_t CScaleImageFilter::GetColorAA2(const sRect& rect)
{
    // The working image read row by row, as seekSrc reads it pixel by pixel.
    // Without a selection an open layer's pixels come in as they are, but for the colour of those
    // without alpha, which the alpha weighting leaves out: the working image serves unchanged.
    m_flat.row = Param.fnEffectMask == EffectMaskNone && fnPut == PixelPutLerpAlpha ? FlowRow : ComposedRow;
    // The row callbacks are plain function pointers and find their way back to this object through
    // ctx.
    m_flat.ctx = this;
    m_flat.inside = {kMargin, kMargin, flow.w, flow.h};
    m_flat.outside = FUndefCol;
    const sRect r = shifted(rect);
    sBGRA out{};
    calcSrcRectNC2(reinterpret_cast<uint8_t*>(&out), &r, m_flat);
    return out.all;
}

// Averages the same area as GetColorAA2, but fetches its pixels through seekSrc without the row
// store.
uint32_t CScaleImageFilter::GetColorAA2BySlots(const sRect& rect) { return AverageOf(*this, shifted(rect), true); }

namespace {
// Right and bottom reach one unit further than in PointBox: position 98304 covers 65536 to 131073,
// touching the next pixel by 1/65536. The two boxes are not interchangeable.
sRect AABox(const sFXPos& pos) { return {pos.x - 32768, pos.y - 32768, pos.x + 32768 + 1, pos.y + 32768 + 1}; }
}  // namespace

uint32_t CScaleImageFilter::GetColorAA(const sFXPos& pos) { return GetColorAA(AABox(pos)); }
uint32_t CScaleImageFilter::GetColorAA2(const sFXPos& pos) { return GetColorAA2(AABox(pos)); }
