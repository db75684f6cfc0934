#pragma once
// The values of a nib that its previews draw from, and the zoom range an image nib is shown in.

#include <cstdint>

struct TShapeImageParam {
    float Radius = 1.0f;
    float MinRadius = 1.0f;
    float Aspect = 1.0f;
    float Rotation = 0.0f;
    uint8_t AirMap = 0;  // TPaintAirMap
    float Flat = 0.0f;
    float Add = 0.0f;
    bool UseShapeImage = false;
    const uint8_t* ShapeImage = nullptr;  // borrowed: 255 minus the nib channel, rows one after another
    int32_t ShapeImageWidth = 0;
    int32_t ShapeImageHeight = 0;
    float ShapeImageScale = 1.0f;
    bool Digitize = false;
};

// An image nib is never shown below 4 pixels on its short side nor above 512 on its long side, and
// never outside 1 % to 500 %.
void GetShapeImageScaleRange(int32_t width, int32_t height, float& min, float& max);
