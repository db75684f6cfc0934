/*
 * Decodes PNG bytes into a TPicture, lays blocks of it onto an offscreen surface, blended or
 * copied, and draws a two-colour hatch there. Both picture calls first cut their block with
 * ClipPicture, so their pixel loops index without further checks. A failed decode gives an empty
 * picture, which ClipPicture turns down, so a caller that draws it gets nothing.
 */
#include "controls/picture_draw.h"

#include <algorithm>

#include "base/resource_data.h"
#include "platform/sablewick_image.h"

namespace {

// Clips a picture block against the destination and the picture; false when nothing is left.
bool ClipPicture(const TMemoryGraphic& dest, const TPicture& png, int32_t& dx, int32_t& dy, int32_t& sx, int32_t& sy,
                 int32_t& w, int32_t& h)
{
    if (!dest.GetPrepared() || png.empty()) return false;
    // Cutting a negative start moves the other side by the same amount to keep the pixels paired:
    // dx = -3, sx = 0, w = 10 becomes dx = 0, sx = 3, w = 7.
    if (dx < 0) sx -= dx, w += dx, dx = 0;
    if (dy < 0) sy -= dy, h += dy, dy = 0;
    if (sx < 0) dx -= sx, w += sx, sx = 0;
    if (sy < 0) dy -= sy, h += sy, sy = 0;
    w = std::min({w, dest.Width() - dx, png.width - sx});
    h = std::min({h, dest.Height() - dy, png.height - sy});
    return w >= 1 && h >= 1;
}

}  // namespace

TPicture DecodePicture(const uint8_t* png, size_t size)
{
    TPicture out;
    sablewick::DecodedImage img;
    // DecodePNGMemory returns 0 on success; on failure the size stays 0 x 0, which empty()
    // reports.
    if (!png || size == 0 || sablewick::DecodePNGMemory(png, size, img) != 0) return out;
    out.width = img.width;
    out.height = img.height;
    out.hasAlpha = img.hasAlpha;
    out.pixels.resize(img.pixels.size());
    for (size_t i = 0; i < img.pixels.size(); ++i) out.pixels[i].bgra = img.pixels[i];
    return out;
}

TPicture LoadPictureResource(std::string_view name)
{
    const SResourceData res = FindResourceData(name);
    return DecodePicture(res.data, res.size);
}

void BlendPngImage(TMemoryGraphic& dest, int32_t dx, int32_t dy, const TPicture& png, int32_t sx, int32_t sy,
                   int32_t w, int32_t h)
{
    if (!ClipPicture(dest, png, dx, dy, sx, sy, w, h)) return;
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) {
            const TColor32 s = png.at(sx + i, sy + j);
            TColor32* d = dest.Seek(dx + i, dy + j);
            if (!png.hasAlpha) {
                d->b = s.b, d->g = s.g, d->r = s.r;
                continue;
            }
            const uint32_t a = s.a;
            // Multiplying by 32897 and shifting by 23 divides by 255 in integers; the largest
            // product, 65025 * 32897, still fits 32 bits. For a = 128, d = 0, s = 255 it gives
            // 128.
            d->b = uint8_t(((255 - a) * d->b + a * s.b) * 32897u >> 23);
            d->g = uint8_t(((255 - a) * d->g + a * s.g) * 32897u >> 23);
            d->r = uint8_t(((255 - a) * d->r + a * s.r) * 32897u >> 23);
        }
}

void CopyPngImage(TMemoryGraphic& dest, int32_t dx, int32_t dy, const TPicture& png, int32_t sx, int32_t sy, int32_t w,
                  int32_t h)
{
    if (!ClipPicture(dest, png, dx, dy, sx, sy, w, h)) return;
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) {
            const TColor32 s = png.at(sx + i, sy + j);
            TColor32* d = dest.Seek(dx + i, dy + j);
            d->b = s.b, d->g = s.g, d->r = s.r;
            if (png.hasAlpha) d->a = s.a;
        }
}

void DrawCheckerPattern(TMemoryGraphic& dest, const TRect& r, sPos cell, TColor32 c1, TColor32 c2, TBlendProc blendRGB,
                        TBlendProc blendA)
{
    int32_t x, y, w, h;
    if (cell.x < 1 || cell.y < 1 || !dest.CalcDrawRect(x, y, w, h, r)) return;
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            const bool row = i % (2 * cell.y) < cell.y;
            // Adding h - 1 keeps the left operand of % from going negative, as i stops at h - 1;
            // each next row lowers it by one, which slants the columns.
            const bool col = (h - i + j - 1) % (2 * cell.x) < cell.x;
            const TColor32 c = row == col ? c1 : c2;
            BlendPixelFactor(dest.Seek(x + j, y + i), c, float(c.a) / 255.0f, 1.0f, blendRGB, blendA);
        }
}
