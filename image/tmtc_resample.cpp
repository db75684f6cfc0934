// Geometric resampling of the 32-bit image: point-sampled and box-averaged reduction, nearest-
// neighbour stretching and the rotated, zoomed copy of the view.
#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "image/tmtc.h"

namespace {

// Source steps of the reductions: source pixels per destination pixel, 10-bit fixed point.
constexpr int kReduceShift = 10;

// Two colour bytes per 32-bit lane pair: B and R in the low halves of one sum, G and A of the
// other. Sixteen bytes add up to at most 4080, so the halves never carry into each other.
struct Sum16 {
    uint32_t br = 0, ga = 0;
    void add(uint32_t p)
    {
        br += p & 0x00FF00FFu;
        ga += (p >> 8) & 0x00FF00FFu;
    }
    uint32_t meanOf16() const
    {
        return ((br >> 4) & 0x000000FFu) | ((br >> 4) & 0x00FF0000u) | (((ga >> 4) & 0x000000FFu) << 8) |
               (((ga >> 4) & 0x00FF0000u) << 8);
    }
};

int32_t ClampIndex(int64_t v, int32_t n) { return int32_t(std::clamp<int64_t>(v, 0, n - 1)); }

}  // namespace

void TMTC::FilterSmallenHQ(TMTC& dest) const
{
    const int32_t sw = Width(), sh = Height(), dw = dest.Width(), dh = dest.Height();
    if (!isEnable() || !dest.isEnable() || dw <= 0 || dh <= 0) return;
    const int64_t kx = (int64_t(sw) << kReduceShift) / dw, ky = (int64_t(sh) << kReduceShift) / dh;
    std::vector<int32_t> cols;
    try {
        cols.resize(size_t(dw) * 4);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (int32_t x = 0; x < dw; ++x)
        for (int j = 0; j < 4; ++j) cols[size_t(x) * 4 + j] = ClampIndex((kx * x + (kx >> 2) * j) >> kReduceShift, sw);
    for (int32_t y = 0; y < dh; ++y) {
        const uint32_t* rows[4];
        for (int i = 0; i < 4; ++i)
            rows[i] = &pixelAt(0, ClampIndex((ky * y + (ky >> 2) * i) >> kReduceShift, sh))->all;
        sBGRA* d = dest.pixelAt(0, y);
        for (int32_t x = 0; x < dw; ++x) {
            const int32_t* c = &cols[size_t(x) * 4];
            Sum16 s;
            for (int i = 0; i < 4; ++i) {
                s.add(rows[i][c[0]]);
                s.add(rows[i][c[1]]);
                s.add(rows[i][c[2]]);
                s.add(rows[i][c[3]]);
            }
            d[x].all = s.meanOf16();
        }
    }
}

void TMTC::FilterSmallen(TMTC& dest) const { FilterSmallenPart(dest, 0, 0, dest.Width(), dest.Height()); }

bool TMTC::FilterSmallenPart(TMTC& dest, int32_t dx, int32_t dy, int32_t dw, int32_t dh) const
{
    const int32_t sw = Width(), sh = Height(), tw = dest.Width(), th = dest.Height();
    if (!isEnable() || !dest.isEnable() || tw <= 0 || th <= 0) return false;
    sRect r{dx, dy, int32_t(std::min<int64_t>(int64_t(dx) + dw, INT32_MAX)),
            int32_t(std::min<int64_t>(int64_t(dy) + dh, INT32_MAX))};
    if (!dest.clipping(&r)) return false;
    const int64_t kx = (int64_t(sw) << kReduceShift) / tw, ky = (int64_t(sh) << kReduceShift) / th;
    const int32_t nx = sw / tw + 1, ny = sh / th + 1;
    const uint64_t count = uint64_t(nx) * uint64_t(ny);
    for (int32_t y = r.y0; y < r.y1; ++y) {
        const int64_t sy = (ky * y) >> kReduceShift;
        sBGRA* d = dest.pixelAt(0, y);
        for (int32_t x = r.x0; x < r.x1; ++x) {
            const int64_t sx = (kx * x) >> kReduceShift;
            uint64_t b = 0, g = 0, rr = 0, a = 0;
            for (int32_t i = 0; i < ny; ++i) {
                const sBGRA* row = pixelAt(0, ClampIndex(sy + i, sh));
                for (int32_t j = 0; j < nx; ++j) {
                    const sBGRA p = row[ClampIndex(sx + j, sw)];
                    b += p.B;
                    g += p.G;
                    rr += p.R;
                    a += p.A;
                }
            }
            d[x] = MakeBGRA(uint8_t(b / count), uint8_t(g / count), uint8_t(rr / count), uint8_t(a / count));
        }
    }
    return true;
}

bool TMTC::stretchImage(const TMTC& srcTC, const sBox* dbx, const sBox* sbx)
{
    // The mapping is that of the whole boxes; clipping either box only limits which destination
    // pixels are written, so a box partly outside never squeezes the rest into it.
    if (!isEnable() || !srcTC.isEnable() || dbx->w <= 0 || dbx->h <= 0 || sbx->w <= 0 || sbx->h <= 0) return false;
    sBox sClip = *sbx, dClip = *dbx;
    if (!srcTC.clipping(&sClip) || !clipping(&dClip)) return false;
    const int64_t sxStep = int64_t(std::nearbyint(double(sbx->w) / dbx->w * kFixOne));
    const int64_t syStep = int64_t(std::nearbyint(double(sbx->h) / dbx->h * kFixOne));
    const int64_t colEnd = int64_t(sbx->w) << kFixShift, rowEnd = int64_t(sbx->y + int64_t(sbx->h)) << kFixShift;

    // Source column of each destination column, -1 where nothing is written.
    std::vector<int32_t> srcCol;
    try {
        srcCol.assign(size_t(dClip.w), -1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t j = dClip.x - dbx->x; j < dClip.x - dbx->x + dClip.w; ++j) {
        const int64_t pos = j * sxStep;
        if (pos >= colEnd) break;
        const int64_t sx = sbx->x + (pos >> kFixShift);
        if (sx >= sClip.x && sx < sClip.x + sClip.w) srcCol[size_t(j - (dClip.x - dbx->x))] = int32_t(sx);
    }

    // Rows past the end of the source box repeat the last row written.
    int64_t lastRow = -1;
    for (int32_t i = 0; i < dbx->h; ++i) {
        const int64_t pos = (int64_t(sbx->y) << kFixShift) + i * syStep;
        const int64_t sy = pos < rowEnd ? pos >> kFixShift : lastRow;
        lastRow = sy;
        const int64_t y = int64_t(dbx->y) + i;
        if (y < dClip.y) continue;
        if (y >= dClip.y + dClip.h) break;
        if (sy < sClip.y || sy >= sClip.y + sClip.h) continue;
        sBGRA* d = pixelAt(dClip.x, int32_t(y));
        const sBGRA* s = srcTC.pixelAt(0, int32_t(sy));
        for (int32_t j = 0; j < dClip.w; ++j)
            if (srcCol[size_t(j)] >= 0) d[j] = s[srcCol[size_t(j)]];
    }
    return true;
}

bool TMTC::BltRotationPart(TMTC& dest, const sPos* cp, const sBox* box, float rot, float zoom) const
{
    sRect r = BoxToRect(*box);
    if (!isEnable() || !dest.isEnable() || !std::isfinite(rot) || !std::isfinite(zoom) || !dest.clipping(&r)) return false;
    const double s = std::sin(double(rot)), c = std::cos(double(rot));
    const int32_t W = dest.Width(), H = dest.Height(), sw = Width(), sh = Height();
    const double ox = W / 2 - 0.5, oy = H / 2 - 0.5;
    // Steps beyond 2^31 (32768 source pixels a pixel) and starts beyond 2^60 show nothing but
    // background anyway; holding them there keeps every position within 64 bits.
    auto fix = [](double v, double limit) { return int64_t(std::clamp(v, -limit, limit)); };
    const double kStepLimit = 2147483648.0, kStartLimit = 1152921504606846976.0;
    const int64_t cStep = fix(std::nearbyint(c * zoom * kFixOne), kStepLimit);
    const int64_t sStep = fix(std::nearbyint(s * zoom * kFixOne), kStepLimit);
    for (int32_t y = r.y0; y < r.y1; ++y) {
        const double u = r.x0 - ox, v = y - oy;
        int64_t fx = fix((cp->x + zoom * (c * u - s * v) + 0.5) * kFixOne, kStartLimit);
        int64_t fy = fix((cp->y + zoom * (s * u + c * v) + 0.5) * kFixOne, kStartLimit);
        sBGRA* d = dest.pixelAt(0, y);
        for (int32_t x = r.x0; x < r.x1; ++x, fx += cStep, fy += sStep) {
            // An arithmetic shift: positions left of or above the source come out negative.
            const int64_t px = fx >> kFixShift, py = fy >> kFixShift;
            d[x].all = (px >= 0 && py >= 0 && px < sw && py < sh) ? pixelAt(int32_t(px), int32_t(py))->all
                                                                    : kRotationBackground;
        }
    }
    return true;
}

bool TMTC::BltRotation(TMTC& dest, const sPos* cp, float rot, float zoom) const
{
    const sBox box{0, 0, dest.Width(), dest.Height()};
    return BltRotationPart(dest, cp, &box, rot, zoom);
}
