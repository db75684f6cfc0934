/*
 * Keeps a small framed picture of a rotated, scaled part of a source image around one point. A new
 * size, magnification or grid setting wipes it to the idle colour, and DrawImages has to be called
 * again to bring the content back. DrawImages fills only the area inside the two-pixel edge and
 * relies on ClearImage for the edge itself. Changing the background wipes nothing and takes effect
 * at the next DrawImages.
 */
#include "controls/loupe_image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "controls/appearance.h"

TLoupeImage::TLoupeImage() { setSize(4, 4); }

void TLoupeImage::setMagnification(float m)
{
    // The negated comparison rejects NaN as well as zero and negative values.
    if (m == FMagnification || !(m > 0.0f) || !std::isfinite(m)) return;
    FMagnification = m;
    ClearImage();
}

void TLoupeImage::setGrid(bool g)
{
    if (g == FGrid) return;
    FGrid = g;
    ClearImage();
}

void TLoupeImage::SetBGStatus(bool visCanvasColor, bool visCheckerboard)
{
    FBackground = visCanvasColor ? lbCanvas : visCheckerboard ? lbTransparent : lbNone;
}

bool TLoupeImage::setSize(int32_t w, int32_t h)
{
    // Four pixels is the least that holds the two-pixel edge on both sides.
    w = w < 5 ? 4 : w;
    h = h < 5 ? 4 : h;
    if (FImage.isEnable() && FImage.Width() == w && FImage.Height() == h) return true;
    if (!FImage.Resize(w, h)) return false;
    ClearImage();
    return true;
}

void TLoupeImage::drawEdge()
{
    const int32_t W = FImage.Width(), H = FImage.Height();
    const uint32_t shadow = SysColor32BtnShadow.bgra | 0xFF000000u;
    const uint32_t light = SysColor32BtnHighlight.bgra | 0xFF000000u;
    const uint32_t frame = SysColor32WindowFrame.bgra | 0xFF000000u;
    FImage.fillBox(0, 0, W, 1, shadow);
    FImage.fillBox(0, 0, 1, H, shadow);
    // The light sides come after the shadow ones and so take the two corners they share.
    FImage.fillBox(0, H - 1, W, 1, light);
    FImage.fillBox(W - 1, 0, 1, H, light);
    FImage.fillBox(1, 1, W - 2, 1, frame);
    FImage.fillBox(1, 1, 1, H - 2, frame);
    FImage.fillBox(1, H - 2, W - 2, 1, frame);
    FImage.fillBox(W - 2, 1, 1, H - 2, frame);
}

void TLoupeImage::drawCross()
{
    const int32_t W = FImage.Width(), H = FImage.Height();
    const int32_t cx = W / 2, cy = H / 2;
    // Each arm fades from half strength at the edge to nothing at the centre.
    auto arm = [this](int32_t x0, int32_t y0, uint32_t a0, int32_t x1, int32_t y1, uint32_t a1) {
        const int32_t len = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int32_t k = 0; k <= len; ++k) {
            const int32_t x = len ? x0 + (x1 - x0) * k / len : x0;
            const int32_t y = len ? y0 + (y1 - y0) * k / len : y0;
            // An arm may have no length, hence the guard on the division. With H = 100 the top arm
            // has len 48 and strength 64 halfway.
            const int32_t a = len ? int32_t(a0) + (int32_t(a1) - int32_t(a0)) * k / len : int32_t(a0);
            FImage.setColor(x, y, 0xFF000000u, uint32_t(a));
        }
    };
    arm(cx, 2, 128, cx, cy, 0);
    arm(2, cy, 128, cx, cy, 0);
    arm(cx, cy, 0, cx, H - 4, 128);
    arm(cx, cy, 0, W - 4, cy, 128);
}

void TLoupeImage::ClearImage()
{
    if (!FImage.isEnable()) return;
    FImage.PixelFill(kLoupeIdleColor);
    drawEdge();
    if (FGrid) drawCross();
}

sBox TLoupeImage::sourceBox(int32_t x, int32_t y) const
{
    // Half the diagonal of the inner box, in source pixels, reaches every corner at any turn.
    const double half = std::hypot(double(FImage.Width()), double(FImage.Height())) * 0.5 * FMagnification + 2.0;
    // FMagnification is source pixels per loupe pixel: 100 x 100 at 0.5 gives about 35.4 + 2, so r
    // = 38 and a box 77 wide.
    const int32_t r = int32_t(std::ceil(std::min(half, 1.0e6)));
    return {x - r, y - r, 2 * r + 1, 2 * r + 1};
}

void TLoupeImage::DrawImages(const TMTC& src, int32_t x, int32_t y, float rot)
{
    if (!FImage.isEnable()) return;
    const int32_t W = FImage.Width(), H = FImage.Height();
    const sPos cp{x, y};
    const sBox box{2, 2, W - 4, H - 4};
    // When the copy reports failure the inside goes idle, so no earlier picture stays.
    if (!src.BltRotationPart(FImage, &cp, &box, rot, FMagnification)) FImage.fillBox(2, 2, W - 4, H - 4, kLoupeIdleColor);
    sRect r{2, 2, W - 2, H - 2};
    if (FBackground == lbTransparent) {
        const sPos origin{0, 0};
        const sSize cell{kLoupeCheckCell, kLoupeCheckCell};
        FImage.mixInvCheckBoard(&r, &origin, &cell, kLoupeCheck1, kLoupeCheck2);
    } else if (FBackground == lbNone) {
        FImage.mixInvFill(&r, 0xFFFFFFFFu);
    }
    // The inside has just been overwritten, so the cross is drawn again, after the background
    // pass.
    if (FGrid) drawCross();
}
