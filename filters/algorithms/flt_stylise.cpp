// Stylise and noise: noise, colour halftone, mosaic, diffuse (two generations), emboss, solarize
// and find edges. Noise and diffuse draw their random numbers from the recorded seed in a fixed
// order over the selection box, so a preview of part of the box shows the final run's pixels.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "filters/algorithms/filter_algorithms.h"
#include "filters/core/filter_helpers.h"
#include "image/tmtc.h"

namespace {

// Holding the value to the 32-bit range before the cast keeps infinite and huge inputs defined.
// Ties go to the even integer in the default rounding mode, so 2.5 gives 2.
int32_t Nearest(double v) { return int32_t(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0))); }
uint32_t ClampByte(int32_t v) { return uint32_t(std::clamp(v, 0, 255)); }

// The walk of the seeded filters: every pixel of the selection box draws its random values, row
// by row up to the last row of dstRect, whether or not it lies in dstRect, so that a preview of
// part of the box shows the final run's pattern. draw(values) draws for one pixel; apply(x, y,
// pixel, values, coverage) changes a pixel of dstRect with non-zero coverage.
template <class Values, class Draw, class Apply>
bool SeededRows(const sFlt4Params& p, Draw&& draw, Apply&& apply)
{
    sRect d;
    if (!DstRectOf(p, d)) return false;
    const sRect& m = p.maskRect;
    const int32_t n = d.x1 - d.x0;
    std::vector<uint32_t> px(static_cast<size_t>(n));
    std::vector<uint8_t> cover(static_cast<size_t>(n));
    for (int32_t y = m.y0; y < d.y1; ++y) {
        const bool inRow = y >= d.y0;
        bool any = false;
        if (inRow) {
            MaskRow(p, y, d.x0, n, cover.data());
            // The whole row is read because writeRow later puts back all n pixels, and the
            // untouched ones must keep their values.
            p.layerTC->readRow(d.x0, y, px.data(), n);
        }
        for (int32_t x = m.x0; x < m.x1; ++x) {
            Values v;
            draw(v);
            // This test has to stand after draw(v): skipping a pixel before its draw would shift
            // the random values of the pixels after it.
            if (!inRow || x < d.x0 || x >= d.x1) continue;
            const uint8_t cv = cover[size_t(x - d.x0)];
            if (!cv) continue;
            apply(x, y, reinterpret_cast<sBGRA*>(px.data())[x - d.x0], v, cv);
            any = true;
        }
        if (any) p.layerTC->writeRow(d.x0, y, px.data(), n);
    }
    return true;
}

}  // namespace

// Adds a random amount to each colour channel and takes a off again, so a draw equal to a changes
// nothing. With a = 20 the range is 40, and a blue of 250 with a draw of 35 becomes 265, which
// ClampByte holds to 255.
bool NoiseFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj4Size || !obj) return false;
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    const int32_t a = WordInt(r.data[0]);
    const bool mono = r.data[1] != 0;
    // A negative amount, or one whose range does not fit, has no meaning: nothing changes.
    if (a < 0 || a > (1 << 29)) return true;
    const int32_t range = 2 * a;
    // Between here and the walk nothing else may draw a random number, or the pattern for this
    // seed changes.
    RandomSetSeed(r.data[2]);
    struct SNoise {
        int32_t r, g, b;
    };
    return SeededRows<SNoise>(
        *p,
        [&](SNoise& v) {
            if (mono) NoiseRandomGray(v.r, v.g, v.b, range);
            else NoiseRandomColor(v.r, v.g, v.b, range);
        },
        [&](int32_t, int32_t, sBGRA& c, const SNoise& v, uint8_t cv) {
            PutNormal(&c, PackBGRA(ClampByte(c.B + v.b - a), ClampByte(c.G + v.g - a), ClampByte(c.R + v.r - a), 0), cv);
        });
}

// Draws the halftone on a white plane as large as the source and copies it to the layer through
// the mask at the end. For each colour channel a square spiral of dot centres winds outwards from
// the middle of the selection box, and each dot takes ink off that channel according to the
// source's average around it.
bool ColorHalftoneFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj4Size || !obj) return false;
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    const int32_t dot = WordInt(r.data[0]);
    // A dot of no size draws nothing sensible (the grid would not advance): nothing changes.
    if (dot <= 0 || dot > 4096) return true;
    const SPixView src = FlowView(*p);
    sRect d;
    if (!DstRectOf(*p, d)) return false;
    const sRect& m = p->maskRect;
    std::unique_ptr<TMTC> dots;
    try {
        dots = std::make_unique<TMTC>(src.w, src.h);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!dots->isEnable()) return false;
    dots->fillAll(0xFFFFFFFFu);
    const SPixViewMut dv = MakeView(*dots, src.w, src.h);
    const double dd = dot;
    const double mw = m.x1 - m.x0, mh = m.y1 - m.y0;
    // Number of the spiral's last leg. A box of 300 by 400 with a dot of 10 gives ceil(70.71) + 1
    // = 72; that leg has 37 steps of 14.14 pixels, about 523, which exceeds the diagonal of 500,
    // so the spiral covers the box at any angle.
    const int32_t N = int32_t(std::ceil(std::sqrt(mw * mw + mh * mh) * std::numbers::sqrt2 / dd)) + 1;
    // Blue, green, red (bytes 0, 1, 2) with the angles of words 3, 2, 1.
    for (int k = 0; k < 3; ++k) {
        int32_t deg = WordInt(r.data[3 - k]) % 360;
        // The remainder keeps its sign. A quarter turn maps the square grid onto itself, so adding
        // 90 changes only the direction in which the spiral sets out: -30 becomes 60.
        if (deg < 0) deg += 90;
        double vx[4], vy[4];
        for (int q = 0; q < 4; ++q) {
            const double a = (deg + 90.0 * q) * std::numbers::pi / 180.0;
            // Neighbouring centres lie dot * sqrt(2) apart, so the point farthest from four of
            // them is exactly dot away, which is the radius of a dot with full ink.
            vx[q] = std::cos(a) * dd * std::numbers::sqrt2;
            vy[q] = std::sin(a) * dd * std::numbers::sqrt2;
        }
        double cx = m.x0 + mw / 2, cy = m.y0 + mh / 2;
        for (int32_t F = 0; F <= N; ++F) {
            for (int32_t s = 0; s < F / 2 + 1; ++s) {
                sRect box{int32_t(std::trunc(cx - dd)), int32_t(std::trunc(cy - dd)), int32_t(std::ceil(cx + dd)),
                          int32_t(std::ceil(cy + dd))};
                // The average is taken over the dot's square cut to the selection box, and only
                // then is the square cut to dstRect. The other way round, a dot at the edge of a
                // preview would get a different size.
                if (RectIntersect(box, m)) {
                    const uint32_t g = (AverageRectColor(src, box) >> (8 * k)) & 0xFF;
                    const int32_t ink = dot * int32_t(255 - g);
                    if (RectIntersect(box, d)) {
                        for (int32_t j = box.y0; j < box.y1; ++j) {
                            sBGRA* row = dv.rowMut(j);
                            const double ey = std::abs(j - cy) - 0.5;
                            for (int32_t i = box.x0; i < box.x1; ++i) {
                                const double ex = std::abs(i - cx) - 0.5;
                                // Ink is the dot's radius in units of 1/255 pixel, and the rim
                                // fades over one pixel. With dot = 10 and g = 128 the ink is 1270;
                                // a distance of 4.5 leaves 1270 - 1148 = 122, and from 5 pixels on
                                // nothing is left.
                                const int32_t v = std::clamp(ink - Nearest(std::sqrt(ex * ex + ey * ey) * 255.0), 0, 255);
                                uint8_t* ch = reinterpret_cast<uint8_t*>(&row[i]) + k;
                                *ch = uint8_t(std::max(int32_t(*ch) - v, 0));
                            }
                        }
                    }
                }
                // The centre moves on even when the dot was outside the box, because later dots
                // are placed from this running position.
                cx += vx[F % 4];
                cy += vy[F % 4];
            }
        }
    }
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        const sBGRA* s = dv.row(y) + x0;
        for (int32_t i = 0; i < n; ++i)
            if (cover[i]) PutNormal(&px[i], s[i].all, cover[i]);
    });
}

// Replaces each covered pixel by the mean of its square cell. Cells are counted from the layer's
// origin, so moving the selection does not shift the grid; a cell may reach beyond the selection
// on the left and top but is cut at its right and bottom edges.
bool MosaicFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj2Size || !obj) return false;
    const sFltObj2& r = *static_cast<const sFltObj2*>(obj);
    const int32_t c = WordInt(r.data[0]);
    // Cells of no size have no mean: nothing changes.
    if (c <= 0) return true;
    const fptrPixelPut4core put = PutFor(r.data[1] != 0 || p->layerPrt);
    const SPixView src = FlowView(*p);
    const sRect& m = p->maskRect;
    sRect d;
    if (!DstRectOf(*p, d)) return false;
    std::vector<uint32_t> cells;
    int32_t cellRow = -1;
    // With c = 10 and dstRect from x = 23 to 57 the columns are 2 to 5, so cells holds four means,
    // and x = 34 reads cells[3 - 2].
    const int32_t col0 = d.x0 / c, col1 = (d.x1 - 1) / c;
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        if (y / c != cellRow) {
            cellRow = y / c;
            cells.assign(size_t(col1 - col0 + 1), 0);
            for (int32_t col = col0; col <= col1; ++col) {
                const sRect cell{c * col, c * cellRow, std::min(c * col + c, m.x1), std::min(c * cellRow + c, m.y1)};
                cells[size_t(col - col0)] = AverageRectColor(src, cell);
            }
        }
        for (int32_t i = 0; i < n; ++i)
            if (cover[i]) put(&px[i], cells[size_t((x0 + i) / c - col0)], cover[i]);
    });
}

namespace {

using fptrDiffuseMode = uint32_t (*)(uint32_t sample, uint32_t current);

uint32_t DiffuseNormal(uint32_t s, uint32_t) { return s; }
// Each channel, alpha included, is chosen on its own, so the result can mix channels of both
// pixels.
uint32_t DiffuseDarken(uint32_t s, uint32_t c)
{
    return PackBGRA(std::min(ColB(s), ColB(c)), std::min(ColG(s), ColG(c)), std::min(ColR(s), ColR(c)),
                    std::min(ColA(s), ColA(c)));
}
uint32_t DiffuseLighten(uint32_t s, uint32_t c)
{
    return PackBGRA(std::max(ColB(s), ColB(c)), std::max(ColG(s), ColG(c)), std::max(ColR(s), ColR(c)),
                    std::max(ColA(s), ColA(c)));
}

}  // namespace

bool DiffuseFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj4Size || !obj) return false;
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    static const fptrDiffuseMode kModes[3] = {DiffuseNormal, DiffuseDarken, DiffuseLighten};
    const uint32_t mode = r.data[1];
    if (mode > 2) return false;
    // Byte 2 of word 3 has to agree with the layer's layerPrt; a record that disagrees is refused
    // before anything is drawn.
    if (p->layerPrt != (WordByte(r.data[3], 2) != 0)) return false;
    const int32_t rad = WordInt(r.data[0]);
    // Distances beyond the dialog's have a range that does not fit: nothing changes.
    if (rad < 0 || rad > 255) return true;
    const bool radial = WordByte(r.data[3], 0) != 0;
    const fptrDiffuseMode combine = kModes[mode];
    const fptrPixelPut4core put = PutFor(p->layerPrt);
    const SPixView src = FlowView(*p);
    const int32_t W = src.w, H = src.h;
    CScaleImageTMTC scaler(p->flowTC, nullptr);
    const sRect bounds{0, 0, (W - 1) << 16, (H - 1) << 16};
    RandomSetSeed(r.data[2]);
    struct SOffset {
        int32_t v1, v2;
    };
    return SeededRows<SOffset>(
        *p,
        [&](SOffset& v) {
            if (radial) {
                // A distance in 1/65536 pixel, then a direction in whole degrees. At the largest
                // rad, 255, the argument is 16711681 and fits easily.
                v.v1 = RandomInt((rad << 16) + 1);
                v.v2 = RandomInt(360);
            } else {
                v.v1 = RandomInt(2 * rad + 1) - rad;
                v.v2 = RandomInt(2 * rad + 1) - rad;
            }
        },
        [&](int32_t x, int32_t y, sBGRA& c, const SOffset& v, uint8_t cv) {
            uint32_t sample;
            if (radial) {
                const double phi = v.v2 * std::numbers::pi / 180.0;
                sample = 0;
                SamplePointFadeEdge(sample, scaler, BlendColorRGB, bounds,
                                    {x * 65536 + 32768 + int32_t(std::trunc(std::cos(phi) * v.v1)),
                                     y * 65536 + 32768 + int32_t(std::trunc(std::sin(phi) * v.v1))});
            } else {
                // An offset that leads out of the image takes the nearest border pixel.
                sample = src.at(std::clamp(x + v.v1, 0, W - 1), std::clamp(y + v.v2, 0, H - 1));
            }
            put(&c, combine(sample, c.all), cv);
        });
}

// Takes two source samples, each half of height away from the pixel in opposite directions along
// the angle, and shows their scaled difference as a deviation from mid-grey.
bool EmbossFilter4(const sFlt4Params* p, const void* obj, int32_t len)
{
    if (!CheckFlt4Params(p) || len != kFltObj4Size || !obj) return false;
    const sFltObj4& r = *static_cast<const sFltObj4*>(obj);
    const int32_t angle = WordInt(r.data[0]);
    const float height = WordFloat(r.data[1]);
    if (!std::isfinite(height)) return true;
    const double k = WordInt(r.data[2]) / 100.0;
    int32_t ox[2], oy[2];
    for (int i = 0; i < 2; ++i) {
        const double t = double((angle + 180 * i) % 360) * std::numbers::pi / 180.0;
        // Offsets are 16.16 numbers from the pixel's corner, with 32768 for its centre. Angle 0
        // and height 3 give ox = 131072 and -65536, which is 1.5 pixels to either side of the
        // centre.
        ox[i] = Nearest(std::cos(t) * double(height) / 2 * 65536.0) + 32768;
        oy[i] = Nearest(std::sin(t) * double(height) / 2 * 65536.0) + 32768;
    }
    const SPixView src = FlowView(*p);
    CScaleImageTMTC scaler(p->flowTC, nullptr);
    const sRect bounds{0, 0, src.w << 16, src.h << 16};
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            const int32_t x = x0 + i;
            uint32_t s0 = 0, s1 = 0;
            SamplePointFadeEdge(s0, scaler, BlendColorRGB, bounds, {(x << 16) + ox[0], (y << 16) + oy[0]});
            SamplePointFadeEdge(s1, scaler, BlendColorRGB, bounds, {(x << 16) + ox[1], (y << 16) + oy[1]});
            auto ch = [&](int sh) {
                // Equal samples give 127.5, cut to 127. Samples of 200 and 180 with k = 1.5 give
                // 30 + 127.5, cut to 157.
                const double v = (double((s0 >> sh) & 0xFF) - double((s1 >> sh) & 0xFF)) * k + 127.5;
                return uint32_t(std::clamp(std::trunc(v), 0.0, 255.0));
            };
            PutNormal(&px[i], PackBGRA(ch(0), ch(8), ch(16), 0), cover[i]);
        }
    });
}

bool SolarizeFilter4(const sFlt4Params* p, const void*, int32_t len)
{
    if (!CheckFlt4Params(p) || len != 0) return false;
    TColorTable t;
    for (int i = 0; i < 256; ++i) {
        // Levels up to 127 stay and higher ones are inverted, so 200 becomes 55.
        const uint32_t v = uint32_t(std::min(i, 255 - i));
        t[i].all = PackBGRA(v, v, v, uint32_t(i));
    }
    return ApplyChannelTable(p, t, true);
}

// Starts from white and darkens each channel by its weighted differences to the eight neighbours.
// Beside a straight vertical edge with a step of 100, the three neighbours across it weigh 2 + 3 +
// 2, so the sum is 700 and the result 255 - 140 = 115.
bool FindEdgesFilter4(const sFlt4Params* p, const void*, int32_t len)
{
    if (!CheckFlt4Params(p) || len != 0) return false;
    const SPixView src = FlowView(*p);
    static const int32_t kW[9] = {2, 3, 2, 3, 0, 3, 2, 3, 2};
    return ForDstRows(*p, [&](int32_t y, int32_t x0, int32_t n, sBGRA* px, const uint8_t* cover) {
        for (int32_t i = 0; i < n; ++i) {
            if (!cover[i]) continue;
            const int32_t x = x0 + i;
            const uint32_t c = src.at(x, y);
            int32_t s[3] = {0, 0, 0};
            for (int32_t j = 0; j < 9; ++j) {
                if (j == 4) continue;
                // j walks the 3 by 3 block row by row: j = 0 is the upper left neighbour, j = 5
                // the right one.
                const uint32_t nb = src.clamped(x + j % 3 - 1, y + j / 3 - 1);
                for (int q = 0; q < 3; ++q)
                    s[q] += kW[j] * std::abs(int32_t((c >> (8 * q)) & 0xFF) - int32_t((nb >> (8 * q)) & 0xFF));
            }
            PutNormal(&px[i], PackBGRA(ClampByte(255 - s[0] / 5), ClampByte(255 - s[1] / 5), ClampByte(255 - s[2] / 5), 0),
                      cover[i]);
        }
    });
}
