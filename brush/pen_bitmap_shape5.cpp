/*
 * Turns the picture of an image nib into a grid of ink strengths that can be looked up by offset
 * from the nib centre. buildImage reads zoom, flatness and angle from the nib, setupSize derives
 * the rotated extent, the centre and the cell grid, and makeShape fills the cells by mapping each
 * one back into the picture. The order matters, because makeShape reads the sine, cosine, rate and
 * sizes that the earlier steps left in the members. A failed build leaves FEnable false, so the
 * next call tries again.
 */
#include "brush/pen_bitmap_shape5.h"

#include <algorithm>
#include <cmath>

#include "brush/pen_shape.h"
#include "image/channel.h"
#include "image/scale_image.h"

namespace {

constexpr int32_t kHalf = 32768;  // 0.5 in 16.16
// Shapes beyond this many cells per side come only from damaged nib records.
constexpr int32_t kMaxShapeCells = 8192;

int32_t RoundFix(double v) { return static_cast<int32_t>(std::nearbyint(v * 65536.0)); }

// Works on raw 16.16 units, not pixels: 327680 (5.0) stays as it is and 327681 becomes 327688.
int32_t RoundUp8(int32_t v) { return static_cast<int32_t>((static_cast<uint32_t>(v) + 7u) & ~7u); }

}  // namespace

// The map is kept by pointer and read for each cell in makeShape, so it must be non-null and
// outlive the shape.
CPenBitmapShape5::CPenBitmapShape5(const CGradeMapObj5* map) : FMapObj(map) {}

bool CPenBitmapShape5::buildImage(const CPenShapeObj* nib, bool force) {
    if (nib == nullptr || !nib->isEnable() || !nib->hasImage()) return false;
    const int32_t zoom = nib->getZoomRate();
    const int32_t flat = PenParamFlatPercent(nib->getPenParam());
    const int32_t degree = PenParamDegreeInt(nib->getPenParam());
    // A zoom or flatness of 0 would divide by zero below; only a damaged record carries one.
    if (zoom <= 0 || flat <= 0) {
        FEnable = false;
        return false;
    }
    // The falloff table is not part of this comparison; after changing the table's contents the
    // caller has to pass force to see the effect.
    if (!force && isBuiltFor(nib)) return true;
    FShapeObj = nib;
    FShapeId = nib->ID();
    FRadius = zoom * 65536;
    FFlatRate = flat;
    FDegree = -degree;
    FRadian = static_cast<float>(static_cast<double>(FDegree) * M_PI / 180.0);
    FSin = RoundFix(std::sin(static_cast<double>(FRadian)));
    FCos = RoundFix(std::cos(static_cast<double>(FRadian)));
    const TChannel* img = nib->Image();
    FEnable = setupSize(img->Width() * kHalf, img->Height() * kHalf, true) && makeShape();
    return FEnable;
}

bool CPenBitmapShape5::isBuiltFor(const CPenShapeObj* nib) const {
    if (nib == nullptr || !nib->isEnable() || !nib->hasImage()) return false;
    // The id is compared as well as the address, so a nib that got a new id, or another one at the
    // same address, is built afresh.
    return FEnable && FShapeObj == nib && FShapeId == nib->ID() && FRadius == nib->getZoomRate() * 65536 &&
           FFlatRate == PenParamFlatPercent(nib->getPenParam()) && FDegree == -PenParamDegreeInt(nib->getPenParam());
}

bool CPenBitmapShape5::setupSize(int32_t halfW, int32_t halfH, bool rotate) {
    FBitmapRect = sSize{halfW, halfH};
    if (rotate) {
        const int64_t w = static_cast<int64_t>(halfW) * (FRadius / 65536) / 100;
        const int64_t h = static_cast<int64_t>(halfH) * (FRadius / 65536) / 100;
        auto fm = [](int64_t a, int32_t b) { return (a * b) >> 16; };
        // The half extents of the rotated box are the larger of the two corner distances on each
        // axis. The test below runs in 64 bits, before the values are narrowed to 16.16 in 32
        // bits.
        const int64_t rx = std::max(std::llabs(fm(w, FCos) - fm(h, FSin)), std::llabs(fm(w, FCos) + fm(h, FSin)));
        const int64_t ry = std::max(std::llabs(fm(w, FSin) + fm(h, FCos)), std::llabs(fm(h, FCos) - fm(w, FSin)));
        if (rx > static_cast<int64_t>(kMaxShapeCells) << 16 || ry > static_cast<int64_t>(kMaxShapeCells) << 16) return false;
        FRotateRect = sSize{RoundUp8(static_cast<int32_t>(rx)), RoundUp8(static_cast<int32_t>(ry))};
    } else {
        FRotateRect = FBitmapRect;
    }
    // The centre starts in the middle of a pixel and is then shifted by whole pixels until the box
    // has no negative edge. A 10-pixel picture at 100% without rotation spans -4.5 to 5.5, so left
    // is -5, the size 11 pixels and the centre 5.5.
    FCenter = sPos{kHalf, kHalf};
    FPenRect = sRect{kHalf - FRotateRect.x, kHalf - FRotateRect.y, FRotateRect.x + kHalf, FRotateRect.y + kHalf};
    const int32_t left = FixFloor(FPenRect.x0);
    const int32_t top = FixFloor(FPenRect.y0);
    FRotateSize = sSize{FixCeil(FPenRect.x1) - left, FixCeil(FPenRect.y1) - top};
    if (left < 0) {
        FCenter.x -= left * 65536;
        FPenRect.x0 -= left * 65536;
        FPenRect.x1 -= left * 65536;
    }
    if (top < 0) {
        FCenter.y -= top * 65536;
        FPenRect.y0 -= top * 65536;
        FPenRect.y1 -= top * 65536;
    }
    FRate = calcRate();
    FShapeSize = sSize{FRotateSize.x * FRate, FRotateSize.y * FRate};
    if (FShapeSize.x <= 0 || FShapeSize.y <= 0 || FShapeSize.x > kMaxShapeCells || FShapeSize.y > kMaxShapeCells)
        return false;
    try {
        FPenShapeArray.assign(static_cast<size_t>(FShapeSize.x) * static_cast<size_t>(FShapeSize.y), 0);
    } catch (const std::bad_alloc&) {
        FPenShapeArray.clear();
        return false;
    }
    return true;
}

// Cells per pixel, by the longer side: 5 pixels give 5, 7 give 4, 11 give 2, and 16 or more give
// 1.
int32_t CPenBitmapShape5::calcRate() const {
    const int32_t m = std::max(FRotateSize.x, FRotateSize.y);
    if (m <= 2) return 2;
    if (m == 3) return 3;
    if (m <= 7) return std::min(30 / m, 5);
    if (m <= 29) return std::min(30 / m, 2);
    return 1;
}

bool CPenBitmapShape5::makeShape() {
    if (FShapeObj == nullptr || !FShapeObj->hasImage() || FPenShapeArray.empty() || FFlatRate <= 0 || FRadius <= 0)
        return false;
    CScaleImageCH_fixp scaler(FShapeObj->Image(), nullptr);
    const int32_t a = 65536 / FRate;
    const int32_t half = a / 2;
    const int32_t invFlat = RoundFix(100.0 / FFlatRate);
    const int32_t invZoom = RoundFix(100.0 / (static_cast<double>(FRadius) / 65536.0));
    // The sampled box covers one whole output pixel, not one cell: at 50% zoom it is 2 picture
    // pixels wide. With several cells per pixel, neighbouring boxes overlap.
    const int32_t hx = invZoom / 2;
    const int32_t hy = FixMul(hx, invFlat);
    const int32_t ox = FCenter.x + FBitmapRect.x - FRotateRect.x;
    const int32_t oy = FCenter.y + FBitmapRect.y - FRotateRect.y;
    const int32_t W = FShapeSize.x, H = FShapeSize.y;
    const float diag = std::sqrt(static_cast<float>(W) * static_cast<float>(W) + static_cast<float>(H) * static_cast<float>(H)) / 2.0f;
    for (int32_t i = 0; i < H; ++i) {
        const int32_t dy = half - FCenter.y + i * a;
        for (int32_t j = 0; j < W; ++j) {
            const int32_t dx = half - FCenter.x + j * a;
            const int32_t u = FixMul(dx, FCos) - FixMul(dy, FSin);
            const int32_t v = FixMul(FixMul(dx, FSin) + FixMul(dy, FCos), invFlat);
            const int32_t sx = FixMul(u, invZoom) + ox;
            const int32_t sy = FixMul(FixMul(v, invZoom), invFlat) + oy;
            const sRect r{sx - hx, sy - hy, sx + hx, sy + hy};
            int32_t avg = 0;
            int32_t cell = 0;
            // Dark picture areas are ink, so the mean is inverted: 0 gives 65536. A box the scaler
            // rejects leaves the cell without ink.
            if (scaler.calcSrcRect(reinterpret_cast<uint8_t*>(&avg), &r)) cell = 65536 - avg;
            const float fj = static_cast<float>(j) - static_cast<float>(W) / 2.0f + 0.5f;
            const float fi = static_cast<float>(i) - static_cast<float>(H) / 2.0f + 0.5f;
            const float t = std::sqrt(fj * fj + fi * fi);
            // The distance is relative to half the grid's diagonal, so the falloff runs from the
            // centre out to the corners.
            const uint8_t strength = FMapObj->getAlpha(std::min(t / diag, 1.0f));
            FPenShapeArray[static_cast<size_t>(i) * static_cast<size_t>(W) + static_cast<size_t>(j)] = cell * strength / 255;
        }
    }
    return true;
}
