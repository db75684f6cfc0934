/*
 * Renders small brush pictures straight into an image the caller supplies. A nib's settings are
 * first converted into a TShapeImageParam, whose picture pointer borrows from a byte vector held
 * by the caller, so that vector must stay alive and unresized until drawing is done. The nib and
 * curve drawings both look up their falloff through GetAirMapFunc, while the icon path scales a
 * ready image and copies it in. Failure is reported as false, and a nib drawing can fail after it
 * has already painted part of the image.
 */
#include "brush/preset_preview.h"

#include <algorithm>
#include <cmath>

#include "brush/mode_icons.h"
#include "brush/paint_mode_tables.h"
#include "brush/paint_param.h"
#include "brush/pen_shape.h"
#include "image/channel.h"
#include "image/ellipse_draw.h"
#include "image/scale_helpers.h"
#include "image/tmtc.h"

namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr int kCurveSub = 4;  // supersampling of the falloff curve's picture

}  // namespace

void InitShapeImageParam(TShapeImageParam& p)
{
    p = TShapeImageParam{};
    p.AirMap = pamLinear;
}

// A disabled channel and a failed allocation both give an empty vector, so callers can't tell them
// apart. The inversion turns a channel value of 0 into 255, which the nib drawing treats as full
// coverage.
std::vector<uint8_t> ChannelToShapeBytes(const TChannel& ch)
{
    std::vector<uint8_t> out;
    if (!ch.isEnable()) return out;
    try {
        out.resize(size_t(ch.Width()) * size_t(ch.Height()));
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (int32_t y = 0; y < ch.Height(); ++y)
        for (int32_t x = 0; x < ch.Width(); ++x) out[size_t(y) * size_t(ch.Width()) + size_t(x)] = uint8_t(255 - ch.getColor(x, y));
    return out;
}

void ShapeImageParamFromPenShape(const CPenShapeObj* nib, TShapeImageParam& p, std::vector<uint8_t>& block)
{
    if (nib == nullptr) return;
    const SPenParam& pp = nib->getPenParam();
    const SGradeMapParam& gm = nib->getGradeMap();
    p.Radius = nib->RealRadius();
    p.MinRadius = float(pp.radiusMin) / 1000.0f;
    p.Aspect = float(pp.flatRate) / 1000.0f;
    p.Rotation = float(pp.degree) / 10.0f;
    p.AirMap = GradeMapToPaintAirMap(gm.mapType);
    p.Flat = float(gm.flatRate) / 1000.0f;
    p.Add = float(gm.addRate) / 1000.0f;
    p.UseShapeImage = nib->hasImage();
    p.Digitize = nib->isAntiOff();
    block.clear();
    if (nib->hasImage()) {
        block = ChannelToShapeBytes(*nib->Image());
        p.ShapeImageWidth = nib->Image()->Width();
        p.ShapeImageHeight = nib->Image()->Height();
        p.ShapeImageScale = nib->getImageScale();
        // With an empty block the pointer is null while UseShapeImage stays true; DrawNibPreview
        // checks for this and returns false.
        p.ShapeImage = block.empty() ? nullptr : block.data();
    } else {
        p.ShapeImageWidth = p.ShapeImageHeight = 0;
        p.ShapeImageScale = 1.0f;
        p.ShapeImage = nullptr;
    }
}

// Only the borrowed pointer is dropped; the bytes remain with the vector that owns them.
void FreeShapeImageParam(TShapeImageParam& p)
{
    p.ShapeImage = nullptr;
    p.UseShapeImage = false;
    p.ShapeImageScale = 1.0f;
    p.ShapeImageWidth = p.ShapeImageHeight = 0;
}

// Numbered variants of one tool share an icon, except that pmBlur1 has a different one from
// pmBlur3 and pmBlur4. Modes not listed give nullptr, which makes DrawIcon fail unless the brush
// has its own image.
const TMTC* PaintModeIcon(uint8_t mode)
{
    switch (mode) {
    case pmBlur1: return IconA(4);
    case pmPencil3: case pmPencil4: case pmPencil5: return IconA(0);
    case pmEraser3: case pmEraser4: case pmEraser5: return IconA(3);
    case pmWaterColor3: case pmWaterColor4: case pmWaterColor5: return IconA(1);
    case pmAirBrush3: case pmAirBrush4: case pmAirBrush5: return IconA(5);
    case pmBlur3: case pmBlur4: return IconA(2);
    case pmFingerTip3: case pmFingerTip4: return IconA(6);
    case pmBurn3: case pmBurn4: return IconA(7);
    case pmDodge3: case pmDodge4: return IconA(8);
    case pmSpread4: return IconB(0);
    default: return nullptr;
    }
}

// colour2 matters only for a standard nib drawn without gradient; an image nib ignores both
// colour2 and gradient.
bool DrawNibPreview(TMTC& image, uint32_t background, const TShapeImageParam& p, uint32_t colour, uint32_t colour2,
                    bool gradient, float scale)
{
    if (!image.isEnable()) return false;
    image.PixelFill(background);
    const TBlendProc colourBlend = p.Digitize ? BlendReplace : BlendNormal;
    const float angle = p.Rotation * kDegToRad;
    // The half pixel puts the centre between the middle pixels of an even size: a width of 32
    // gives 15.5.
    const sFPos centre{float(image.Width()) / 2.0f - 0.5f, float(image.Height()) / 2.0f - 0.5f};
    const fptrFalloffCurve curve = GetAirMapFunc(p.AirMap);
    if (!p.UseShapeImage) {
        const float rx = scale * p.Radius, ry = rx * p.Aspect;
        if (gradient) return GradientEllipse(image, centre, rx, ry, angle, colour, curve, p.Flat, p.Add, colourBlend, BlendKeep);
        return FillEllipse(image, centre, rx, ry, p.MinRadius, angle, colour, colour2, colourBlend, BlendKeep);
    }
    const float iw = float(p.ShapeImageWidth), ih = float(p.ShapeImageHeight);
    if (!p.Digitize) {
        // Half axes of sqrt(2) times the half sides make the ellipse pass through the corners of
        // the picture's rectangle, so the falloff covers the whole picture. A side of 100 at scale
        // 1 gives about 70.7.
        const float k = std::sqrt(2.0f) * scale * p.ShapeImageScale;
        if (!GradientEllipse(image, centre, k * iw / 2.0f, k * ih / 2.0f * p.Aspect, angle, colour, curve, p.Flat, p.Add,
                             BlendNormal, BlendKeep))
            return false;
    }
    if (p.ShapeImage == nullptr || p.ShapeImageWidth <= 0 || p.ShapeImageHeight <= 0) return false;
    const sSize dstSize{image.Width(), image.Height()};
    std::vector<uint8_t> resampled(size_t(dstSize.x) * size_t(dstSize.y));
    const float s = scale * p.ShapeImageScale;
    RotateScaleByteMap(resampled.data(), p.ShapeImage, dstSize, {p.ShapeImageWidth, p.ShapeImageHeight},
                       {p.ShapeImageWidth / 2, p.ShapeImageHeight / 2}, -angle, s, s * p.Aspect, 0);
    // A hard nib stamps its colour where the bytes are high. A soft nib already has its falloff
    // painted, so the background is laid back over it where the bytes are low: 255 keeps the
    // falloff, 0 restores the background.
    const uint32_t c = p.Digitize ? colour : background;
    for (int32_t y = 0; y < dstSize.y; ++y)
        for (int32_t x = 0; x < dstSize.x; ++x) {
            const uint8_t b = resampled[size_t(y) * size_t(dstSize.x) + size_t(x)];
            const float w = float(p.Digitize ? b : 255 - b) / 255.0f;
            if (!(w > 0)) continue;
            sBGRA* px = image.pixelAt(x, y);
            px->B = BlendNormal(px->B, uint8_t(c), w);
            px->G = BlendNormal(px->G, uint8_t(c >> 8), w);
            px->R = BlendNormal(px->R, uint8_t(c >> 16), w);
            px->A = 255;
        }
    return true;
}

bool DrawAirMapCurve(TMTC& image, const sRect& rect, uint8_t airMap, float flat, float add, uint32_t colour)
{
    const int32_t w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
    if (!image.isEnable() || w <= 0 || h <= 0 || rect.x0 < 0 || rect.y0 < 0 || rect.x1 > image.Width() ||
        rect.y1 > image.Height())
        return false;
    const fptrFalloffCurve curve = GetAirMapFunc(airMap);
    // How many cells of each supersampled column are filled, counted from the bottom.
    std::vector<int32_t> filled(size_t(kCurveSub) * size_t(w));
    for (int32_t i = 0; i < kCurveSub * w; ++i) {
        // g counts up to the middle and back down, making x the distance from the dab's centre.
        // For w = 10, i = 0 gives x = 1, i = 20 gives 0, i = 21 gives 0.1 and i = 39 gives 1
        // again.
        const int32_t g = i <= 2 * w ? i : std::max(0, kCurveSub * w - i - 1);
        const float x = std::max(0.0f, 1.0f - float(g) / float(2 * w));
        filled[size_t(i)] = int32_t(std::nearbyint(float(kCurveSub * h) * FalloffProfile(curve, x, flat, add)));
    }
    // Rows run upwards from the bottom of rect, matching how the filled cells are counted.
    for (int32_t r = 0; r < h; ++r) {
        sBGRA* row = image.pixelAt(rect.x0, rect.y1 - 1 - r);
        for (int32_t c = 0; c < w; ++c) {
            // Coverage is the share of the pixel's 16 cells lying under the curve. A column filled
            // to 10 cells adds 4 in rows 0 and 1, 2 in row 2 and nothing above; four such columns
            // give row 2 a coverage of 0.5.
            int32_t cells = 0;
            for (int32_t i = kCurveSub * c; i < kCurveSub * c + kCurveSub; ++i)
                cells += std::clamp(filled[size_t(i)] - kCurveSub * r, 0, kCurveSub);
            const float cov = float(cells) / float(kCurveSub * kCurveSub);
            sBGRA* px = row + c;
            px->B = BlendNormal(px->B, uint8_t(colour), cov);
            px->G = BlendNormal(px->G, uint8_t(colour >> 8), cov);
            px->R = BlendNormal(px->R, uint8_t(colour >> 16), cov);
            px->A = 255;
        }
    }
    return true;
}

// ---- the brush parameter set's pictures ----

bool TPaintParam::DrawShape(TMTC& image, uint32_t background, uint32_t heavy, uint32_t light, bool gradient,
                            float scale) const
{
    TShapeImageParam p;
    GetShapeImageParam(p);
    return DrawNibPreview(image, background, p, heavy, light, gradient, scale);
}

// The brush's own icon image takes precedence over the mode's icon. The target is untouched when
// false is returned.
bool TPaintParam::DrawIcon(TMTC& image, uint32_t background, const sRect& rect) const
{
    const int32_t w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
    if (w <= 0 || h <= 0) return false;
    const TMTC* icon = IconImage() != nullptr ? IconImage() : PaintModeIcon(FMode);
    TMTC fitted(w, h);
    if (icon == nullptr || !fitted.isEnable() || !ScaleImageTo(fitted, *icon, true, 0)) return false;
    // Only the top byte of background is used; it replaces the icon's own alpha in each copied
    // pixel.
    const uint8_t alpha = uint8_t(background >> 24);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t tx = rect.x0 + x, ty = rect.y0 + y;
            // Clipping per pixel lets rect hang over the image's edges.
            if (tx < 0 || ty < 0 || tx >= image.Width() || ty >= image.Height()) continue;
            sBGRA* px = image.pixelAt(tx, ty);
            *px = *fitted.pixelAt(x, y);
            px->A = alpha;
        }
    return true;
}
