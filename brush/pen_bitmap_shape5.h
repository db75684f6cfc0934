#pragma once
// The image nib of the float renderer: the nib preset's picture resampled, rotated and flattened
// into a grid of 16.16 strengths (65536 = full ink), weighted by the renderer's falloff table.
// Small nibs are sampled on a finer grid (several cells per pixel).

#include <cstdint>
#include <vector>

#include "brush/grade_map5.h"
#include "image/geometry.h"

class CPenShapeObj;

class CPenBitmapShape5 {
public:
    explicit CPenBitmapShape5(const CGradeMapObj5* map);

    // Builds the shape for the nib's image, zoom, flatness and rotation; does nothing (true) when
    // the built shape already has them, unless forced. False when the nib has no image or a zoom or
    // flatness of 0 or below.
    bool buildImage(const CPenShapeObj* nib, bool force);
    // Whether the shape is built for the nib as it stands, so that buildImage would change nothing.
    bool isBuiltFor(const CPenShapeObj* nib) const;
    bool setupSize(int32_t halfW, int32_t halfH, bool rotate);
    int32_t calcRate() const;
    bool makeShape();
    // The strength under the 16.16 offset (dx, dy) from the nib centre; 0 outside the shape.
    int32_t getCenterValue(int32_t dx, int32_t dy) const {
        const int64_t col = ((static_cast<int64_t>(dx) + FCenter.x) * FRate) >> 16;
        const int64_t row = ((static_cast<int64_t>(dy) + FCenter.y) * FRate) >> 16;
        if (col < 0 || row < 0 || col >= FShapeSize.x || row >= FShapeSize.y) return 0;
        return FPenShapeArray[static_cast<size_t>(row) * static_cast<size_t>(FShapeSize.x) + static_cast<size_t>(col)];
    }

    bool isEnable() const { return FEnable; }
    sSize RotateRect() const { return FRotateRect; }
    sSize BitmapRect() const { return FBitmapRect; }
    sSize ShapeSize() const { return FShapeSize; }
    sSize RotateSize() const { return FRotateSize; }
    int32_t Rate() const { return FRate; }
    sPos Center() const { return FCenter; }

private:
    bool FEnable = false;
    int32_t FRadius = 0;      // zoom in percent, 16.16
    int32_t FFlatRate = 100;  // percent
    int32_t FDegree = 0;      // negated rotation, degrees
    float FRadian = 0.0f;
    int32_t FSin = 0;
    int32_t FCos = 65536;
    sSize FBitmapRect{0, 0};
    sSize FRotateRect{0, 0};
    sPos FCenter{0, 0};
    sRect FPenRect{0, 0, 0, 0};
    const CGradeMapObj5* FMapObj;
    const CPenShapeObj* FShapeObj = nullptr;
    int32_t FShapeId = -1;
    std::vector<int32_t> FPenShapeArray;
    int32_t FRate = 1;
    sSize FRotateSize{0, 0};
    sSize FShapeSize{0, 0};
};
