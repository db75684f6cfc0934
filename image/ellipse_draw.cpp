/*
 * Draws turned ellipses into a 32-bit image, combining colour and alpha through blend functions
 * the caller passes in. Both drawing functions take a clipped pixel range from Bounds and measure
 * points with Dist2, where 1 is the rim. The gradient version samples each pixel once and weights
 * it by FalloffProfile; the filled version weights by the share of sub-points inside.
 */
#include "image/ellipse_draw.h"

#include <algorithm>
#include <cmath>

#include "image/tmtc.h"

namespace {

// Supersampling of the filled ellipse's edges: 4 x 4 points per pixel.
constexpr int kSub = 4;

// The colour is packed with blue in the lowest byte and alpha in the highest: 0x80FF4020 is A 80,
// R FF, G 40, B 20.
void BlendPixel(sBGRA* px, uint32_t colour, float w, TBlendProc colourBlend, TBlendProc alphaBlend)
{
    px->B = colourBlend(px->B, uint8_t(colour), w);
    px->G = colourBlend(px->G, uint8_t(colour >> 8), w);
    px->R = colourBlend(px->R, uint8_t(colour >> 16), w);
    px->A = alphaBlend(px->A, uint8_t(colour >> 24), w);
}

// The pixels an ellipse of the larger radius r about centre can touch, clipped to the image.
bool Bounds(const TMTC& image, const sFPos& c, float r, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1)
{
    // Written as !(r > 0) so that NaN is refused too.
    if (!image.isEnable() || !(r > 0) || !std::isfinite(r) || !std::isfinite(c.x) || !std::isfinite(c.y)) return false;
    x0 = int32_t(std::max(0.0f, std::floor(c.x - r - 1)));
    y0 = int32_t(std::max(0.0f, std::floor(c.y - r - 1)));
    x1 = int32_t(std::min(float(image.Width()), std::ceil(c.x + r + 2)));
    y1 = int32_t(std::min(float(image.Height()), std::ceil(c.y + r + 2)));
    // The ranges are half-open. An ellipse off the left edge, c.x = -20 with r = 3, gives x0 = 0
    // and x1 = -15, hence false.
    return x0 < x1 && y0 < y1;
}

// Squared normalised distance of (dx, dy) from the centre of the turned ellipse.
float Dist2(float dx, float dy, float rx, float ry, float cs, float sn)
{
    // Turns the offset back by the angle, then scales each axis by its radius: unturned, rx = 4,
    // ry = 2 and offset (2, 1) give 0.25 + 0.25 = 0.5.
    const float u = (dx * cs + dy * sn) / rx, v = (dy * cs - dx * sn) / ry;
    return u * u + v * v;
}

}  // namespace

uint8_t BlendNormal(uint8_t bg, uint8_t fg, float a) { return uint8_t(bg + int32_t((int32_t(fg) - bg) * a)); }
uint8_t BlendReplace(uint8_t, uint8_t fg, float) { return fg; }
uint8_t BlendKeep(uint8_t bg, uint8_t, float) { return bg; }

float FalloffProfile(fptrFalloffCurve curve, float x, float flat, float add)
{
    // Leaving early for flat >= 1 also keeps the division below from meeting zero. Without a
    // curve, x = 0.6, flat = 0.2, add = 0.2 gives x = 0.5, v = 0.5, then 0.2 + 0.8 * 0.5 = 0.6.
    if (x <= 0 || flat >= 1 || add >= 1) return 1.0f;
    if (flat != 0) x = std::clamp((x - flat) / (1 - flat), 0.0f, 1.0f);
    float v = curve != nullptr ? curve(x) : 1.0f - x;
    if (add != 0) v = add + (1 - add) * v;
    return std::clamp(v, 0.0f, 1.0f);
}

bool GradientEllipse(TMTC& image, const sFPos& centre, float rx, float ry, float angle, uint32_t colour,
                     fptrFalloffCurve curve, float flat, float add, TBlendProc colourBlend, TBlendProc alphaBlend)
{
    int32_t x0, y0, x1, y1;
    if (!(rx > 0) || !(ry > 0) || !Bounds(image, centre, std::max(rx, ry), x0, y0, x1, y1)) return false;
    const float cs = std::cos(angle), sn = std::sin(angle);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const float d = std::sqrt(Dist2(float(x) - centre.x, float(y) - centre.y, rx, ry, cs, sn));
            if (d <= 1.0f) BlendPixel(image.pixelAt(x, y), colour, FalloffProfile(curve, d, flat, add), colourBlend, alphaBlend);
        }
    return true;
}

bool FillEllipse(TMTC& image, const sFPos& centre, float rx, float ry, float minRadius, float angle, uint32_t colour,
                 uint32_t colour2, TBlendProc colourBlend, TBlendProc alphaBlend)
{
    int32_t x0, y0, x1, y1;
    if (!(rx > 0) || !(ry > 0) || !Bounds(image, centre, std::max(rx, ry), x0, y0, x1, y1)) return false;
    const float cs = std::cos(angle), sn = std::sin(angle);
    const float m = std::clamp(minRadius, 0.0f, 1.0f);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            int outer = 0, inner = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    // Sub-points lie at -0.375, -0.125, 0.125 and 0.375 around the pixel's integer
                    // position.
                    const float dx = float(x) - centre.x + (float(sx) + 0.5f) / kSub - 0.5f;
                    const float dy = float(y) - centre.y + (float(sy) + 0.5f) / kSub - 0.5f;
                    const float d2 = Dist2(dx, dy, rx, ry, cs, sn);
                    outer += d2 <= 1.0f;
                    inner += d2 <= m * m;
                }
            sBGRA* px = image.pixelAt(x, y);
            // The order matters: colour goes over the result of colour2. Eight of 16 points inside
            // give weight 0.5.
            if (outer > 0) BlendPixel(px, colour2, float(outer) / (kSub * kSub), colourBlend, alphaBlend);
            if (inner > 0) BlendPixel(px, colour, float(inner) / (kSub * kSub), colourBlend, alphaBlend);
        }
    return true;
}
