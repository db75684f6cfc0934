// The older render filters: clouds and rock veins from a tiled noise, the lighting of a list of
// lamps, and the infinite textured plane seen by a camera.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "document/paper_pixel_put.h"
#include "filters/algorithms/gauss_kernels.h"
#include "filters/core/filter_helpers.h"
#include "filters/legacy/legacy_filters.h"
#include "filters/legacy/legacy_math.h"
#include "image/block_vmtc.h"
#include "image/pixel_tables.h"
#include "image/tmtc.h"
#include "image/utils_random.h"

namespace {

// Rounds toward zero and saturates: 3e9 gives 2147483647 and NaN gives 0. The clamp must come
// before the cast, because converting an out-of-range double to int32_t is undefined.
int32_t TruncInt(double v)
{
    if (std::isnan(v)) return 0;
    return int32_t(std::trunc(std::clamp(v, -2147483648.0, 2147483647.0)));
}

// Trunc into 32 bits the way a wider result is cut when stored: the low 32 bits.
int32_t TruncWrap(double v)
{
    // Unlike TruncInt this wraps: 3000000000.0 becomes -1294967296. The clamp to 9.0e18 only keeps
    // the int64_t cast defined; the low 32 bits are then taken through unsigned types.
    if (std::isnan(v)) return 0;
    return int32_t(uint32_t(uint64_t(int64_t(std::trunc(std::clamp(v, -9.0e18, 9.0e18))))));
}

// The way out for values that give no picture: the layer takes the backup's content and the filter
// reports success, whereas false is left for real failures such as lack of memory.
bool KeepBackup(const SLegacyTarget& t)
{
    t.layer->simpleCopy(*t.backup);
    return true;
}

// ---- clouds ----

struct STile {
    // One byte per cell, row by row. at() checks no bounds, so callers wrap or limit the
    // coordinates first.
    int32_t w = 0, h = 0;
    std::vector<uint8_t> v;
    uint8_t& at(int32_t x, int32_t y) { return v[size_t(y) * size_t(w) + size_t(x)]; }
    uint8_t at(int32_t x, int32_t y) const { return v[size_t(y) * size_t(w) + size_t(x)]; }
};

// A random grid spread over the tile with cosine easing, wrapping at the grid's edges.
void UpsampleNoise(const STile& grid, STile& out)
{
    // Built once: maps a fraction 0..255 to a blend weight along half a cosine wave. 64 gives 37,
    // 128 gives 128 and 255 gives 255, so the slope is flat near the grid points and no cell edges
    // show.
    static const std::vector<uint32_t> ease = [] {
        std::vector<uint32_t> e(256);
        for (int i = 0; i < 256; ++i) e[size_t(i)] = uint32_t(std::trunc((1.0 - std::cos(i / 256.0 * 3.1415927)) * 0.5 * 256.0));
        return e;
    }();
    // Grid cells per output pixel in 16.16 fixed point. A grid 4 wide over a tile 256 wide steps
    // by 1024, one cell every 64 pixels. A grid as large as the tile steps by 65536, so the
    // fraction stays 0.
    const int32_t stepX = TruncInt(double(grid.w) / out.w * 65536.0), stepY = TruncInt(double(grid.h) / out.h * 65536.0);
    for (int32_t y = 0; y < out.h; ++y) {
        const int32_t gy = y * stepY;
        // Bits 8 to 15 are the upper half of the fraction. With a step of 1024, pixel 32 is at
        // 32768, which gives index 128: halfway between two cells.
        const uint32_t fy = ease[size_t((gy >> 8) & 255)];
        // The last cell blends towards the first, which lets copies of the tile join without a
        // seam. A grid of one cell uses it for both ends.
        const int32_t r0 = (gy / 65536) % grid.h, r1 = (r0 + 1) % grid.h;
        for (int32_t x = 0; x < out.w; ++x) {
            const int32_t gx = x * stepX;
            const uint32_t fx = ease[size_t((gx >> 8) & 255)];
            const int32_t c0 = (gx / 65536) % grid.w, c1 = (c0 + 1) % grid.w;
            // Two blends along x, one on each grid row, then one along y between their results.
            uint8_t top = grid.at(c0, r0), bottom = grid.at(c0, r1);
            PutBlend1(&top, grid.at(c1, r0), fx);
            PutBlend1(&bottom, grid.at(c1, r1), fx);
            PutBlend1(&top, bottom, fy);
            out.at(x, y) = top;
        }
    }
}

// The tile blurred with a wrap-around Gaussian, each value weighted by itself; a window without
// weight keeps what the target held.
void GaussBlurChannel(const STile& in, STile& tmp, STile& out, double sigma)
{
    // Written as a negation so that a NaN sigma also takes the plain copy.
    if (!(sigma > 0)) {
        out.v = in.v;
        return;
    }
    std::vector<float> kh, kv;
    int32_t rh = 0, rv = 0;
    MakeGaussKernels(kh, in.w, kv, in.h, sigma, rh, rv);
    auto pass = [](const STile& src, STile& dst, bool vertical, const std::vector<float>& k, int32_t r) {
        // Index c is the kernel's centre. Offsets that fall outside the kernel are skipped, while
        // sample positions wrap around the tile.
        const int32_t n = vertical ? src.h : src.w, c = n / 2;
        for (int32_t y = 0; y < src.h; ++y)
            for (int32_t x = 0; x < src.w; ++x) {
                // The result is svv / sv, a mean in which bright values count more. Samples 100
                // and 200 at weight 0.5 each give sv = 150 and svv = 25000, hence 166 instead of
                // 150.
                double sw = 0, sv = 0, svv = 0;
                int32_t count = 0;
                for (int32_t j = -r; j <= r; ++j) {
                    if (c + j < 0 || c + j >= n) continue;
                    const double w = k[size_t(c + j)];
                    const double v = vertical ? src.at(x, ModPositive(y + j, n)) : src.at(ModPositive(x + j, n), y);
                    sw += w, sv += w * v, svv += w * v * v, ++count;
                }
                // An all-black window has sv = 0 and must not divide. The target then keeps its
                // old byte, so what dst holds before the pass is part of the result.
                if (sw != 0 && sv != 0 && count != 0) dst.at(x, y) = uint8_t(std::clamp(TruncInt(svv / sv), 0, 255));
            }
    };
    // Columns first, then rows. tmp has to be a plane of its own, since the second pass reads it
    // while writing out.
    pass(in, tmp, true, kv, rv);
    pass(tmp, out, false, kh, rh);
}

// Pixels per grid cell for the five coarse octaves, paired by index with the divisors of their
// weight: the finer the cells, the weaker the octave.
constexpr int32_t kCloudCells[5] = {64, 32, 16, 8, 3};
constexpr double kCloudDivisors[5] = {2, 3, 4, 8, 12};

}  // namespace

// Sums six octaves of random noise around a mid level of 128 and blurs the sum. tw and th must be
// positive, as they serve as divisors. If the planes can't be allocated it returns false and
// leaves tile untouched.
bool MakeLegacyCloudTile(std::vector<uint8_t>& tile, int32_t tw, int32_t th, uint32_t seed, float x)
{
    SRand rnd;
    // One generator runs through all the octaves, so the picture depends on the number and order
    // of draws. Changing one grid's size would shift the numbers of every later octave.
    RandInit(rnd, seed, 0, 255);
    STile noise, scratch, tmp;
    try {
        noise = {tw, th, std::vector<uint8_t>(size_t(tw) * size_t(th), 128)};
        scratch = {tw, th, std::vector<uint8_t>(noise.v.size(), 0)};
        tmp = {tw, th, std::vector<uint8_t>(noise.v.size(), 0)};
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int oct = 0; oct < 6; ++oct) {
        STile grid;
        // A tile smaller than a cell still gets one cell; a count of 0 would break the modulo in
        // UpsampleNoise. The sixth octave has one cell per pixel.
        grid.w = oct < 5 ? std::max(tw / kCloudCells[oct], 1) : tw;
        grid.h = oct < 5 ? std::max(th / kCloudCells[oct], 1) : th;
        grid.v.resize(size_t(grid.w) * size_t(grid.h));
        for (uint8_t& g : grid.v) g = uint8_t(RandNext(rnd));
        UpsampleNoise(grid, scratch);
        // Only the first five octaves follow x; the finest keeps a fixed eighth.
        const double weight = oct < 5 ? double(x) / kCloudDivisors[oct] : 0.125;
        const int32_t m = TruncInt(weight * 255.0);
        // Adds the octave's deviation from 128. With x = 1 the first octave has m = 127, so a
        // sample of 228 lifts 128 to 177. Clamping after each octave makes their order matter once
        // a value reaches 0 or 255.
        for (size_t i = 0; i < noise.v.size(); ++i)
            noise.v[i] = uint8_t(std::clamp(TruncInt(noise.v[i] - 128.0 + double(m) * (scratch.v[i] - 128.0) / 255.0 + 128.0), 0, 255));
    }
    // The blur ends in the scratch plane, which still holds the last octave where no window has
    // weight.
    GaussBlurChannel(noise, tmp, scratch, 1.5);
    tile = std::move(scratch.v);
    return true;
}

// Repeats one noise tile over the layer and uses its values as the strength of fg over bg.
// Coverage only decides whether a pixel is painted; a partial value doesn't weaken the paint.
bool LegacyCloudsRocksFilter(const SLegacyTarget& t, uint32_t fg, uint32_t bg, uint32_t seed, int32_t strength,
                             int32_t tileW, int32_t tileH, int32_t band)
{
    if (strength <= 0) return KeepBackup(t);
    const int32_t W = t.width(), H = t.height();
    const int32_t TW = std::min(tileW, W), TH = std::min(tileH, H);
    // A tile of no size repeats nothing: the layer stays.
    if (TW <= 0 || TH <= 0) return KeepBackup(t);
    std::vector<uint8_t> tile;
    // The same strength acts ten times harder on clouds: 50 gives 5.0 for them and 0.5 for veins.
    const float x = band < 0 ? float(strength) / 10.0f : float(strength) / 100.0f;
    // Made before any pixel is written, so a failure here leaves the layer as it was.
    if (!MakeLegacyCloudTile(tile, TW, TH, seed, x)) return false;
    const fptrPixelPut4core put = t.lock ? PutNormal : PixelPutOver;
    const sRect& r = t.rect;
    // Rounds up so that a partly visible tile is still drawn: x1 = 100 with a tile of 64 gives 2
    // columns.
    const int32_t cols = (r.x1 + TW - 1) / TW, rows = (r.y1 + TH - 1) / TH;
    for (int32_t ty = 0; ty < rows; ++ty)
        for (int32_t tx = 0; tx < cols; ++tx)
            for (int32_t j = 0; j < TH; ++j) {
                const int32_t yy = r.y0 + ty * TH + j;
                // A position equal to H passes and lands on the last row, which the next tile row
                // then paints again. Columns do the same at W. Recorded results depend on this.
                if (yy < 0 || yy > H) continue;
                const int32_t y = std::min(yy, H - 1);
                for (int32_t i = 0; i < TW; ++i) {
                    const int32_t xx = tx * TW + i;
                    if (xx < 0 || xx > W) continue;
                    const int32_t xc = std::min(xx, W - 1);
                    if (!t.coverage(xc, y)) continue;
                    int32_t o = tile[size_t(j) * size_t(TW) + size_t(i)];
                    // Noise near 128 becomes a vein of bg. With band 20, g is 10 and a value of
                    // 133 gives 5 * 255 / 10 = 127; from a distance of 10 on it is full fg. Bands
                    // 0 and 1 give g = 0, where the test fails before the division.
                    if (band >= 0) {
                        const int32_t g = band / 2, d = o - 128;
                        o = (-g < d && d < g) ? TruncInt(std::abs(d) * 255.0 / g) : 255;
                    }
                    sBGRA* px = t.layer->seekPixel(xc, y);
                    if (!px) continue;
                    // The background goes down first at full strength, so o mixes the two colours:
                    // 0 leaves bg and 255 puts fg at full strength.
                    put(px, bg, 255);
                    put(px, fg, uint32_t(std::clamp(o, 0, 255)));
                }
            }
    return true;
}

// ---- lighting ----

namespace {

// A lamp converted to layer pixels. dir is a unit vector from the lamp into the scene, by default
// straight onto the layer at z = 0; r, g and b are the amounts added at full light; wide is the
// smallest cosine inside the cone.
struct SLegacyLight {
    int32_t kind = 0;
    TVector3 pos, dir{0, 0, -1};
    double r = 0, g = 0, b = 0, range = 0, wide = 0;
};

SLegacyLight SetLight(const SFltLight& p, int32_t w, int32_t h)
{
    SLegacyLight l;
    // Range and height are percentages of the longer side, while posx and posy are fractions of
    // their own side. On a 400 x 200 layer, range 50 reaches 200 pixels and posx 0.5 lies at 200.
    const double M = std::max(w, h);
    l.kind = p.kind;
    // The colour is lifted into the upper half: at power 100 a channel of 0 adds 128 and one of
    // 255 adds 255.5, so even a black lamp brightens.
    l.r = (((p.color >> 16) & 0xFF) / 2.0 + 128.0) * p.power / 100.0;
    l.g = (((p.color >> 8) & 0xFF) / 2.0 + 128.0) * p.power / 100.0;
    l.b = ((p.color & 0xFF) / 2.0 + 128.0) * p.power / 100.0;
    // Wide 50 gives 0.5, a cone of 60 degrees to each side of the axis; wide 0 gives 1.0, which
    // the lighting loop treats as no cone.
    l.wide = 1.0 - p.wide / 100.0;
    l.range = M * p.range / 100.0;
    l.pos.Sets(float(w * double(p.posx)), float(h * double(p.posy)), float(M * p.posz / 100.0));
    if (p.kind == flkWarm || p.kind == flkSpot) {
        // A negative phi would tilt the lamp the opposite way; the half turn in theta cancels
        // that, so phi and -phi give the same direction. The tilt about Y must precede the turn
        // about Z, which has no effect on the untilted axis.
        const double a = p.phi < 0 ? double(p.theta) - 3.141592653589793 : double(p.theta);
        l.dir.RotateArroundY(p.phi);
        l.dir.RotateArroundZ(a);
        l.dir.SetSize(1.0);
    }
    return l;
}

}  // namespace

// Computes each pixel from the backup as colour plus lamp light plus an ambient offset, then puts
// it onto the layer's own row by coverage.
bool LegacyLightingFilter(const SLegacyTarget& t, int32_t bright, uint32_t ambient, const SFltLight& light)
{
    const int32_t W = t.width(), H = t.height();
    const SLegacyLight l = SetLight(light, W, H);
    // Offsets in the order blue, green, red. Bright 100 with an ambient channel of 255 gives 0 and
    // leaves the colour alone; a channel of 0 gives -255, black wherever no lamp shines.
    const double amb[3] = {double(bright) * (ambient & 0xFF) / 100.0 - 255.0,
                           double(bright) * ((ambient >> 8) & 0xFF) / 100.0 - 255.0,
                           double(bright) * ((ambient >> 16) & 0xFF) / 100.0 - 255.0};
    constexpr double kHalfPi = 1.5707963267948966;
    // Only the fields for reading the selection are set here; the block exists for MaskRow.
    sFlt4Params p;
    p.layerTC = t.layer;
    p.layerPos = t.layerPos;
    p.maskData = t.mask;
    p.fnEffectMask = t.mask ? EffectMaskOnLayer : EffectMaskNone;
    std::vector<uint32_t> src(static_cast<size_t>(W)), px(static_cast<size_t>(W));
    std::vector<uint8_t> cover(static_cast<size_t>(W));
    for (int32_t y = 0; y < H; ++y) {
        MaskRow(p, y, 0, W, cover.data());
        t.backup->readRow(0, y, src.data(), W);
        t.layer->readRow(0, y, px.data(), W);
        bool any = false;
        for (int32_t x = 0; x < W; ++x) {
            if (!cover[size_t(x)]) continue;
            any = true;
            const TVector3 at{float(x), float(y), 0.0f};
            const double d = at.Distance(l.pos);
            double f = 0.0;
            // Squared cosine falloff: 1 at the lamp, 0.5 at half the range, 0 at its end. The case
            // d = 0 stands apart so that a range of 0 never becomes a divisor.
            if (l.kind == flkPoint) {
                if (d == 0) f = 1.0;
                else if (d < l.range) f = std::pow(std::cos(d / l.range * kHalfPi), 2.0);
            } else if ((l.kind == flkWarm || l.kind == flkSpot) && d > 0 && d < l.range && l.wide < 1.0) {
                // toLight runs from the pixel to the lamp, against dir, so a pixel on the axis has
                // dot = -1 and the cone test looks for values below -wide.
                TVector3 toLight = l.pos.Sub(at);
                toLight.SetSize(1.0);
                const double dot = l.dir.DotProduct(toLight);
                if (dot < -l.wide) {
                    // q is 0 on the axis and 1 at the cone's edge: wide 0.5 and dot -0.8 give 0.4.
                    // The condition wide < 1 above keeps the divisor positive.
                    const double q = (1.0 - std::abs(dot)) / (1.0 - l.wide);
                    const double fall = std::cos(d / l.range * kHalfPi);
                    if (l.kind == flkWarm) {
                        f = std::pow(std::max(0.0, 1.0 - q * q), 1.2) * fall;
                    } else {
                        // Three straight pieces that meet: 1 to 0.8 up to q = 0.9, a steep drop to
                        // 0.2 at 0.95, then down to 0 at the edge.
                        const double s = q < 0.9 ? 1.0 - (q / 0.9) * 0.2
                                                 : q < 0.95 ? 0.8 - ((q - 0.9) / 0.05) * 0.6 : 0.2 - ((q - 0.95) / 0.05) * 0.2;
                        f = s * fall;
                    }
                }
            }
            const uint32_t c = src[size_t(x)];
            // Clamped only after all three parts are added, so lamp light can make up for a dark
            // ambient: 100 + 127.75 - 127 gives 100.
            auto ch = [&](uint32_t v, double light, double a) {
                return uint32_t(std::trunc(std::clamp(float(v + light * f + a), 0.0f, 255.0f)));
            };
            PutNormal(reinterpret_cast<sBGRA*>(&px[size_t(x)]),
                      PackBGRA(ch(ColB(c), l.b, amb[0]), ch(ColG(c), l.g, amb[1]), ch(ColR(c), l.r, amb[2]), 255),
                      cover[size_t(x)]);
        }
        // Rows without a covered pixel are not written back.
        if (any) t.layer->writeRow(0, y, px.data(), W);
    }
    return true;
}

// ---- the infinite plane ----

namespace {

// Casts a ray through each screen point onto a floor or sky plane, stores where it hits, then
// draws from those tables. Call Initialize, SetCamera, SetHeadingPitch and Rendering in this
// order. The textures are borrowed and must outlive Rendering.
class CInfinitePlane {
public:
    bool Initialize(int32_t width, int32_t height, int32_t maxfar)
    {
        m_bx = width + 1;
        m_by = height + 1;
        const size_t n = size_t(m_bx) * size_t(m_by);
        try {
            m_texindex.assign(n, 0);
            m_u.assign(n, 0.0);
            m_v.assign(n, 0.0);
            m_z.assign(n, 0.0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Distances are limited to near..far. maxfar bends the far limit by a power of 1.5: on a
        // 400 x 400 layer near is 200, maxfar 100 gives 40000 and 25 gives 5175. Raising maxfar to
        // at least 1 keeps far from dropping below near, which the later clamp requires.
        m_maxnear = uint32_t((width + height) / 4);
        const double mf = std::max(maxfar, 1);
        m_maxfar = uint32_t(std::trunc(std::pow(mf / 100.0, 1.5) * (200.0 * m_maxnear - m_maxnear) + m_maxnear));
        return true;
    }
    void SetCamera(double mx, double my, double mz, double H, double P, double B)
    {
        m_mx = mx, m_my = my, m_mz = mz, m_H = H, m_P = P, m_B = B;
    }
    // e is the distance from eye to screen. t is the ray's vertical part after the pitch: positive
    // rays meet the plane at skyheight, negative ones the floor at height 0. k stretches the ray
    // to that plane and the heading then turns the hit point.
    void SetHeadingPitch(double e, double skyheight, const TMTC* floor, const TMTC* sky)
    {
        m_texture[0] = floor;
        m_texture[1] = sky;
        const double sP = std::sin(m_P), cP = std::cos(m_P), sH = std::sin(m_H), cH = std::cos(m_H);
        for (int32_t y = 0; y < m_by; ++y)
            for (int32_t x = 0; x < m_bx; ++x) {
                const double dx = x - m_bx / 2.0, dy = y - m_by / 2.0;
                const double t = cP * dy - e * sP;
                // A ray parallel to the planes meets neither. The huge v puts it so far away that
                // its distance ends at the far limit.
                double u = 0, v = 1073741824.0;
                if (t != 0) {
                    const double E = sP * dy + e * cP;
                    const double k = ((t > 0 ? skyheight : 0.0) - m_my) / t;
                    v = m_mz + (sH * dx + cH * E) * k;
                    u = m_mx + k * (cH * dx - sH * E);
                }
                const size_t i = size_t(y) * size_t(m_bx) + size_t(x);
                m_u[i] = u;
                // The sky's v is mirrored; the parallel ray counts as sky here and in the texture
                // index.
                m_v[i] = t >= 0 ? -v : v;
                // The distance along the plane from the point below the camera, not the length of
                // the ray.
                m_z[i] = std::clamp(std::sqrt((u - m_mx) * (u - m_mx) + (v - m_mz) * (v - m_mz)), double(m_maxnear),
                                    double(m_maxfar));
                m_texindex[i] = t >= 0 ? 1 : 0;
            }
    }
    // Draws the stored hits, fading with distance. SetHeadingPitch must have set both textures, as
    // they are dereferenced at once.
    void Rendering(const SLegacyTarget& t, uint32_t farColor, int32_t alpha, bool clear, bool useOrgPic, bool drawfar)
    {
        // m_maxfar divides the depth below, so 0 has to stop here.
        if (m_by < 2 || m_maxfar == 0) return;
        const int32_t W = t.width(), H = t.height();
        const SPixView tex[2] = {MakeView(*m_texture[0], m_texture[0]->Width(), m_texture[0]->Height()),
                                 MakeView(*m_texture[1], m_texture[1]->Width(), m_texture[1]->Height())};
        constexpr uint32_t kClear = 0x00FFFFFFu;
        for (int32_t y = 0; y < std::min(H, m_by - 1); ++y) {
            const size_t row = size_t(y) * size_t(m_bx);
            // The first pixel decides for the whole row: if it lies at the far limit and drawfar
            // is off, the row gets the clear colour instead of texture.
            const uint32_t firstZ = uint32_t(TruncWrap(m_z[row] * 65536.0));
            const bool far = !drawfar && firstZ / 65536 >= m_maxfar;
            for (int32_t x = 0; x < std::min(W, m_bx - 1); ++x) {
                const uint32_t c = t.coverage(x, y);
                if (!c) continue;
                const size_t i = row + size_t(x);
                // Fixed point with 16 fraction bits. Wrapping lets the texture go on repeating at
                // great distances, where saturation would smear one texel.
                const int32_t U = TruncWrap(m_u[i] * 65536.0), V = TruncWrap(m_v[i] * 65536.0);
                const uint32_t Z = uint32_t(TruncWrap(m_z[i] * 65536.0));
                uint32_t J = (Z / 65536) * 255;
                int32_t L;
                sBGRA K;
                if (far) {
                    J = Z < m_maxfar ? J / m_maxfar : 255;
                    L = 255 - int32_t(J);
                    K.all = kClear;
                } else {
                    // J is the depth as 0..255: distance 1000 of 4000 gives 63. L subtracts it
                    // from alpha + 255, so at alpha 255 nothing fades, while at alpha 0 the plane
                    // thins out to nothing at the far limit.
                    J = Z / 65536 < m_maxfar ? J / m_maxfar : 255;
                    K.all = SampleFlatBilinear(tex[m_texindex[i]], U, V, true);
                    L = alpha - int32_t(J) + 255;
                }
                // Coverage caps the opacity and does not scale it: L = 192 under coverage 128
                // gives 128.
                const uint32_t o = uint32_t(std::clamp(std::min<int32_t>(L, int32_t(c)), 0, 255));
                sBGRA* dst = t.layer->seekPixel(x, y);
                if (!dst) continue;
                sBGRA value;
                // In this mode the distance shows only through o and farColor plays no part.
                // Without lock and useOrgPic the old pixel is erased first, so nothing of it shows
                // through.
                if (clear) {
                    value.all = kClear;
                    if (!t.lock && !useOrgPic) {
                        PixelPutOver(&value, K.all, K.A);
                        dst->all = kClear;
                        PixelPutLerpAlpha(dst, value.all, o);
                    } else if (!t.lock) {
                        PixelPutLerpAlpha(&value, K.all, o);
                        PixelPutOver(dst, value.all, value.A);
                    } else {
                        PixelPutOver(&value, K.all, K.A);
                        PixelPutBySrcAlpha(dst, value.all, o);
                    }
                } else {
                    value = K;
                    // The far colour covers the texture more strongly with depth: J = 63 lays it
                    // on at about a quarter.
                    if (!far) PixelPutOver(&value, farColor, std::min<uint32_t>(J, 255));
                    if (!t.lock && !useOrgPic) {
                        dst->all = kClear;
                        PixelPutOver(dst, value.all, o);
                    } else if (!t.lock) {
                        PixelPutOver(dst, value.all, o);
                    } else {
                        PixelPutBySrcAlpha(dst, value.all, o);
                    }
                }
            }
        }
    }

private:
    int32_t m_bx = 0, m_by = 0;
    // Per screen point, row by row with m_bx per row: 0 for the floor texture, 1 for the sky.
    std::vector<int32_t> m_texindex;
    std::vector<double> m_u, m_v, m_z;
    const TMTC* m_texture[2] = {nullptr, nullptr};
    uint32_t m_maxfar = 0, m_maxnear = 0;
    double m_mx = 0, m_my = 0, m_mz = 0, m_H = 0, m_P = 0, m_B = 0;
};

}  // namespace

// Converts the recorded percentages to pixels of the longer side and runs the plane through its
// steps. Missing or empty textures and non-finite angles or height keep the backup and count as
// success.
bool LegacyFloorFilter(const SLegacyTarget& t, const SFltFloor& floor)
{
    const TMTC* tf = floor.stex[0].tc.get();
    const TMTC* ts = floor.stex[1].tc.get();
    const auto usable = [](const TMTC* m) { return m && m->Width() > 0 && m->Height() > 0; };
    if (!usable(tf) || !usable(ts)) return KeepBackup(t);
    const int32_t W = t.width(), H = t.height();
    // A layer too small for a near distance has no view.
    if (W + H < 4) return false;
    const SFltFloorParam& p = floor.sfloor;
    // One such value would spread through the sines and the division into every ray.
    if (!std::isfinite(p.y) || !std::isfinite(p.head) || !std::isfinite(p.pitch) || !std::isfinite(p.bank))
        return KeepBackup(t);
    CInfinitePlane plane;
    if (!plane.Initialize(W, H, p.maxfar)) return false;
    const float M = float(std::max(W, H));
    plane.SetCamera(p.x * M / 100.0, double(p.y) * M / 100.0, p.z * M / 100.0, p.head, p.pitch, p.bank);
    plane.SetHeadingPitch(p.eye2scr * M / 100.0, p.skyheight * M / 100.0, tf, ts);
    // Alpha turns from percent into 0..255: 50 becomes 127.
    plane.Rendering(t, p.farcol, TruncInt(p.alpha * 255.0 / 100.0), p.clear != 0, p.useOrgPic != 0, p.drawfar != 0);
    return true;
}
