// Length units of the dialogs that show sizes and positions: pixels, inches, centimetres,
// millimetres and percent, one conversion between the first four at a resolution, and the ranges
// the program's limits give (8 to 10000 pixels, 72 to 600 pixels per inch).
#pragma once

#include <cstdint>

enum TUnitType : uint8_t { utpixel, utinch, utcm, utmm, utpercent };

inline constexpr int32_t kUnitCount = 5;
inline constexpr float kMinPixels = 8.0f, kMaxPixels = 10000.0f;
inline constexpr float kMinResolution = 72.0f, kMaxResolution = 600.0f;

const char* UnitLongName(TUnitType u);
const char* UnitShortName(TUnitType u);

// The resolution a size is converted at: a resolution of 0 (a picture that states none, as the
// clipboard, a scanner or a BMP without density give) is taken as 72 pixels per inch rather than
// divided by.
float EffectiveDpi(float dpi);

// value from one unit to another at dpi, rounded to single precision. Percent has no entry:
// callers convert it against their own reference size, and get the value back unchanged here.
float ConvertUnitValue(TUnitType fromUnit, TUnitType toUnit, float value, float dpi);

// The pixel limits (8 and 10000) expressed in a unit.
void GetPixelRangeInUnit(float& min, float& max, TUnitType unit, float dpi);

// 72 to 600; constrained (the physical size stays, inches is the longer side): the range keeps the
// longer side between 8 and 10000 pixels as well.
void GetResolutionRange(float& min, float& max, bool constrained, float inches);

// Dialog fields come back as whole numbers by truncating value + 0.5.
int32_t RoundField(double value);
// Positions round half away from zero (value - 0.5 for negative values, then truncated).
int32_t RoundPosition(double value);
