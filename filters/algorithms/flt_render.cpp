// Render filters: patterns painted over the layer. Clouds and plasma are anchored to the
// selection box, clouds and rocks to the layer origin, tiles to the selection box, so a preview
// of part of the selection shows exactly the final run's pixels.
#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "brush/paint_mode_tables.h"
#include "document/layer_blend_table.h"
#include "filters/algorithms/filter_algorithms.h"
#include "filters/algorithms/gauss_kernels.h"
#include "filters/algorithms/plasma.h"
#include "filters/core/filter_helpers.h"
#include "image/pixel_tables.h"
#include "image/utils_random.h"

namespace {

// The blend routines of clouds and plasma by [transparency locked][blend mode as the user sees
// it]: the layer modes' paint routines, with the normal modes composited over (unlocked) or put
// with the alpha kept (locked), and the plain add, multiply and subtract routines.
void PutOverByAlpha(psBGRA dst, uint32_t col, uint32_t a) { PixelPutOver(dst, col, Mul255(a & 0xFF, ColA(col))); }

// The mode may come straight from a filter record, so the range check has to come before the cast
// to uint8_t and the lookup. For a mode outside the range the result is null, which both callers
// turn into a successful run that paints nothing.
fptrPixelPut4core BlendRoutine(bool locked, uint32_t mode)
{
    if (mode >= uint32_t(kBlendModeCount)) return nullptr;
    switch (mode) {
        case bmPassThrough:
        case bmStandard: return locked ? PutNormal : PutOverByAlpha;
        case bmDodgeLinear: return PutAdd;
        case bmMultiple: return PutMul;
        case bmBurnLinear: return PutSub;
        default: return LayerParamOf(BlendModeToLayerMode(uint8_t(mode))).fnPut;
    }
}

// The first colour's B, G, R blended toward the second by v; the first colour's alpha kept.
uint32_t Mix(uint32_t first, uint32_t second, uint32_t v)
{
    sBGRA c;
    c.all = first;
    PutNormal(&c, second, v);
    return c.all;
}

// PlasmaFilter4 also uses this for its single-channel form, passing a block it has already
// narrowed with WithinMaskRect. False is returned when the noise cannot be generated or when
// ForDstRows reports it; an unknown mode or a false WithinMaskRect counts as success.
bool Clouds(const sFlt4Params* block, uint32_t first, uint32_t second, uint32_t seed, uint16_t rough, uint32_t mode,
            uint32_t opacity)
{
    const fptrPixelPut4core put = BlendRoutine(block->layerPrt, mode);
    if (!put) return true;
    sFlt4Params q;
    if (!WithinMaskRect(*block, q)) return true;
    const sFlt4Params* p = &q;
    // The noise is sized by the mask rectangle and not by the rows being written, so lookups
    // subtract its corner: with m.x0 = 10, x0 = 30 and i = 2 the column read is 22.
    const sRect& m = p->maskRect;
    TPlasma plasma;
    // The roughness carries eight fraction bits, so a stored 384 becomes 1.5.
    if (!plasma.Generate(m.x1 - m.x0, m.y1 - m.y0, int32_t(seed), float(rough) / 256.0f)) return false;
    const SPlasmaChannel& ch = plasma.Channel1();
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t l = Mul255(cover[i], opacity);
            if (l == 0) continue;
            put(&px[i], Mix(first, second, ch.at(x0 + i - m.x0, y - m.y0)), l);
        }
    });
}

}  // namespace

bool CloudsFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj4Size || !obj) return false;
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    // Only the low seven bits of byte 2 select the mode, so 0x85 selects mode 5. PlasmaFilter4
    // passes its mode byte on unmasked.
    return Clouds(p, r.data[0], r.data[1], r.data[2], WordHalf(r.data[3], 0), WordByte(r.data[3], 2) & 0x7F,
                  WordByte(r.data[3], 3));
}

bool PlasmaFilter4(const sFlt4Params* block, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(block) || len != kFltObj4Size || !obj) return false;
    sFlt4Params q;
    if (!WithinMaskRect(*block, q)) return true;
    const sFlt4Params* p = &q;
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    const uint32_t mode = WordByte(r.data[2], 0), opacity = WordByte(r.data[2], 1);
    // A nonzero first byte asks for one channel blended from opaque black to opaque white.
    // Otherwise three channels are generated and used directly as blue, green and red.
    if (WordByte(r.data[1], 0) != 0)
        return Clouds(p, 0xFF000000u, 0xFFFFFFFFu, r.data[0], WordHalf(r.data[1], 1), mode, opacity);
    const fptrPixelPut4core put = BlendRoutine(p->layerPrt, mode);
    if (!put) return true;
    const sRect& m = p->maskRect;
    TPlasma3 plasma;
    if (!plasma.Generate(m.x1 - m.x0, m.y1 - m.y0, int32_t(r.data[0]), float(WordHalf(r.data[1], 1)) / 256.0f))
        return false;
    const SPlasmaChannel &c1 = plasma.Channel1(), &c2 = plasma.Channel2(), &c3 = plasma.Channel3();
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t l = Mul255(cover[i], opacity);
            if (l == 0) continue;
            const int32_t u = x0 + i - m.x0, v = y - m.y0;
            put(&px[i], PackBGRA(c1.at(u, v), c2.at(u, v), c3.at(u, v), 255), l);
        }
    });
}

// ---- clouds and rocks ----

namespace {

// (1 - cos(i pi / 256)) / 2: the cosine easing of the noise grid.
const std::array<float, 256>& CosineTable()
{
    // Built once, on the first call. Entry 0 is 0 and entry 128 is 0.5; the value 1 would fall at
    // index 256, which is the start of the next grid cell.
    static const std::array<float, 256> t = [] {
        std::array<float, 256> a{};
        for (int i = 0; i < 256; ++i) a[size_t(i)] = float((1.0 - std::cos(i * std::numbers::pi / 256.0)) / 2.0);
        return a;
    }();
    return t;
}

struct SOctave {
    int32_t cell, divisor;
};
// The tile size divided by cell gives the number of grid values along an axis, and divisor reduces
// the strength. For a 256 pixel tile, cell 64 gives 4 values and cell 3 gives 85.
constexpr SOctave kOctaves[6] = {{64, 2}, {32, 3}, {16, 4}, {8, 8}, {3, 12}, {1, 8}};

// One pass of the wrap-around Gaussian over an 8-bit tile, each value weighted by itself.
void WrapBlur(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int32_t tw, int32_t th, bool vertical,
              const std::vector<int32_t>& w, int32_t r)
{
    // Neighbours are read from the input after earlier outputs are written, so in and out must be
    // different buffers.
    const int32_t n = vertical ? th : tw;
    for (int32_t y = 0; y < th; ++y)
        for (int32_t x = 0; x < tw; ++x) {
            // The result is the sum of v * v * wt over the sum of v * wt, which pulls it toward
            // bright values: 100 and 200 at equal weight give 50000 / 300 = 166, not 150. An
            // all-zero neighbourhood would divide by zero, so it yields 0.
            uint64_t ws = 0, vs = 0;
            const int32_t at = vertical ? y : x;
            for (int32_t k = 0; k <= 2 * r; ++k) {
                // Samples past one edge come from the opposite edge, which keeps the repeated tile
                // seamless. The middle tap, k = r, pairs the pixel itself with the weight at n /
                // 2.
                const int32_t s = ModPositive(at - r + k, n);
                const uint64_t wt = uint64_t(uint32_t(w[size_t(ModPositive(n / 2 - r + k, n))]));
                const uint64_t v = vertical ? in[size_t(s) * size_t(tw) + size_t(x)] : in[size_t(y) * size_t(tw) + size_t(s)];
                ws += v * wt;
                vs += v * v * wt;
            }
            out[size_t(y) * size_t(tw) + size_t(x)] = uint8_t(ws == 0 ? 0 : vs / ws);
        }
}

}  // namespace

bool CloudsRocksFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj6Size || !obj) return false;
    const sFltObj6& r = *static_cast<const sFltObj6*>(obj);
    const int32_t b = WordHalf(r.data[4], 0), a = WordHalf(r.data[4], 1);
    if (b <= 0) return true;
    const int32_t tw = std::min<int32_t>(WordHalf(r.data[3], 0), p->layerTC->Width());
    const int32_t th = std::min<int32_t>(WordHalf(r.data[3], 1), p->layerTC->Height());
    // A tile of no size repeats nothing: nothing changes.
    if (tw <= 0 || th <= 0) return true;
    // A nonzero second half selects rocks and also halves the noise strength: b = 100 gives k =
    // 0.5 instead of 1.0.
    const bool rocks = a > 0;
    const float k = rocks ? float(b) * 0.005f : float(b) * 0.01f;
    SRand rnd;
    // All octaves draw from this one generator, so the order of the octaves and of the grid fill
    // is part of the pattern: changing either changes the picture a given seed produces.
    RandInit(rnd, r.data[2], 0, 255);
    const std::array<float, 256>& T = CosineTable();
    std::vector<uint8_t> noise, tmp;
    try {
        // The noise starts at mid-grey because each octave adds a signed offset, V - 128, to it.
        noise.assign(size_t(tw) * size_t(th), 128);
        tmp.assign(noise.size(), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::vector<int32_t> grid;
    for (int oct = 0; oct < 6; ++oct) {
        // A tile smaller than the cell still gets one grid value. Both neighbours then wrap to
        // that value, so the octave shifts the tile evenly along that axis.
        const int32_t cw = std::max(tw / kOctaves[oct].cell, 1), ch = std::max(th / kOctaves[oct].cell, 1);
        grid.assign(size_t(cw) * size_t(ch), 0);
        for (int32_t& g : grid) g = RandNext(rnd);
        // The last octave ignores k and stays at 1/8, so some fine grain remains at low strengths.
        const float amp = (oct < 5 ? k : 1.0f) / float(kOctaves[oct].divisor);
        // Grid steps per pixel in 16.16 fixed point: 4 values over 256 pixels give 1024, so 64
        // pixels cross one cell. The shift is done in 64 bits because a large count would overflow
        // 32.
        const int32_t sx = int32_t((int64_t(cw) << 16) / tw), sy = int32_t((int64_t(ch) << 16) / th);
        auto G = [&](int32_t j, int32_t i) { return float(grid[size_t(i) * size_t(cw) + size_t(j)]); };
        int32_t py = 0;
        for (int32_t y = 0; y < th; ++y, py += sy) {
            // The neighbour after the last grid row is row 0, so the bottom of the tile runs on
            // into its top.
            const int32_t i = (py >> 16) % ch, i1 = (i + 1) % ch;
            const float f = T[size_t((py >> 8) & 0xFF)];
            int32_t px = 0;
            for (int32_t x = 0; x < tw; ++x, px += sx) {
                const int32_t j = (px >> 16) % cw, j1 = (j + 1) % cw;
                const float l = T[size_t((px >> 8) & 0xFF)];
                const float o = G(j, i), rr = G(j1, i), t = G(j, i1), u = G(j1, i1);
                // Bilinear interpolation with eased fractions: l = f = 0 gives o, l = 1 alone
                // gives rr, f = 1 alone gives t, and both at 1 give u.
                const float V = (u + o - t - rr) * l * f + f * (t - o) + l * (rr - o) + o;
                uint8_t& cell = noise[size_t(y) * size_t(tw) + size_t(x)];
                // Rounding and clamping happen in each octave, so a value cut at 0 or 255 is not
                // recovered later. With cell = 128, amp = 0.5 and V = 255 the result is 192.
                cell = uint8_t(std::clamp(std::trunc(double(amp * (V - 128.0f)) + double(cell) + 0.5), 0.0, 255.0));
            }
        }
    }
    std::vector<int32_t> kw, kh;
    int32_t rw = 0, rh = 0;
    MakeGaussKernelsFixed(kw, tw, kh, th, 1.5, rw, rh);
    // The vertical pass fills tmp and the horizontal one writes back, so noise holds the finished
    // tile.
    WrapBlur(noise, tmp, tw, th, true, kh, rh);
    WrapBlur(tmp, noise, tw, th, false, kw, rw);

    // The blend starts from data[1], whose alpha Mix keeps; data[0] supplies only its colour.
    const uint32_t c2 = r.data[0], c1 = r.data[1];
    const fptrPixelPut4core put = p->layerPrt ? PutNormal : PixelPutOver;
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        const uint8_t* trow = &noise[size_t(y % th) * size_t(tw)];
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            const int32_t v = trow[(x0 + i) % tw];
            uint32_t o = uint32_t(v);
            if (rocks) {
                const int32_t dd = std::abs(v - 128);
                // Rocks use the distance from mid-grey, so values near 128 form the seams between
                // stones. With a = 60 a distance of 15 gives 128, and 30 or more gives 255. Here a
                // is above zero, so the division is defined.
                o = 2 * dd >= a ? 255u : uint32_t(std::trunc(double(dd) * 510.0 / a + 0.5));
            }
            put(&px[i], Mix(c1, c2, o), cover[i]);
        }
    });
}

// ---- tiles ----

bool TilesFilter4(const sFlt4Params* block, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(block) || len != kFltObj4Size || !obj) return false;
    sFlt4Params q;
    if (!WithinMaskRect(*block, q)) return true;
    const sFlt4Params* p = &q;
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    const uint8_t shape = WordByte(r.data[0], 0);
    const int32_t n = WordByte(r.data[0], 1) + 2, w = WordHalf(r.data[0], 1);
    if (shape > 1 || w < 8) return false;
    // The record holds three colours; a longer cycle would read beyond them.
    if (n > 3) return true;
    const uint32_t C[3] = {r.data[1], r.data[2], r.data[3]};
    const fptrPixelPut4core put = PutFor(p->layerPrt);
    const sRect& m = p->maskRect;
    if (shape == 1) {
        return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t cnt, sBGRA* px, const uint8_t* cover) {
            const int32_t row = (y - m.y0) / w;
            for (int32_t i = 0; i < cnt; ++i) {
                if (!cover[i]) continue;
                // The colour index grows by one per tile in both directions: two colours make a
                // checkerboard, three make diagonal stripes.
                const uint32_t c = C[(row + (x0 + i - m.x0) / w) % n];
                // The colour is put as opaque and its own alpha goes into the strength instead:
                // coverage 128 with alpha 128 gives 64.
                put(&px[i], c | 0xFF000000u, cover[i] * ColA(c) / 255);
            }
        });
    }
    // Height of an equilateral triangle of side w, rounded: w = 8 gives 7.
    const int32_t h = int32_t(std::trunc(w * 0.8660254 + 0.5));
    auto mean = [](uint32_t a, uint32_t b) {
        return PackBGRA((ColB(a) + ColB(b)) / 2, (ColG(a) + ColG(b)) / 2, (ColR(a) + ColR(b)) / 2,
                        (ColA(a) + ColA(b)) / 2);
    };
    const double half = w / 2.0;
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t cnt, sBGRA* px, const uint8_t* cover) {
        const int32_t row = (y - m.y0) / h, t = (y - m.y0) % h;
        // Odd rows are mirrored, so the middle triangle, full width at e = 0 and narrowing as e
        // grows, points down in even rows and up in odd ones.
        const int32_t e = (row & 1) == 0 ? t : h - t - 1;
        for (int32_t i = 0; i < cnt; ++i) {
            if (!cover[i]) continue;
            const int32_t col = (x0 + i - m.x0) / w, g = (x0 + i - m.x0) % w;
            // Stepping two colours per column makes the right colour of one cell equal the left
            // colour of the next, so the two halves join into one triangle.
            const int32_t kk = (row + 2 * col) % n;
            const uint32_t L = C[kk], M = C[(kk + 1) % n], R = C[(kk + 2) % n];
            // The share of the side colour, ramping from 0 to 1 across about one pixel to smooth
            // the slanted edge. For w = 8, h = 7 and e = 0, g = 4 clamps to 0 and g = 0 gives
            // about 0.79.
            const double s = std::clamp(w * ((e + 0.5) * 0.5 / h + (std::abs(half - g) + 0.5) / w - 0.5), 0.0, 1.0);
            const uint32_t S = g < half ? L : ((w & 1) && g == (w + 1) / 2 ? mean(L, R) : R);
            // Colours are weighted by alpha, so a fully transparent neighbour lends no tint at the
            // edge. The mixed alpha A goes into the put strength: an opaque M and a transparent S
            // at s = 0.5 keep M's colour, and full coverage becomes 128.
            const double aM = ColA(M) * (1.0 - s) / 255.0, aS = ColA(S) * s / 255.0;
            const double A = ColA(S) * s + ColA(M) * (1.0 - s);
            // Two transparent colours leave nothing to paint, and ch would divide by zero.
            if (A == 0.0 || aM + aS == 0.0) continue;
            auto ch = [&](uint32_t sh) {
                return uint32_t(std::trunc((((M >> sh) & 0xFF) * aM + ((S >> sh) & 0xFF) * aS) / (aM + aS) + 0.5));
            };
            put(&px[i], PackBGRA(ch(0), ch(8), ch(16), 255), uint32_t(std::trunc(cover[i] * A / 255.0 + 0.5)));
        }
    });
}
