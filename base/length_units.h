// Lengths in the units the size dialogs offer: pixels, inches, centimetres and millimetres at a
// resolution in pixels per inch, and the ranges the program's limits allow (8 to 10000 pixels a
// side, 72 to 600 pixels per inch). Percent is named here for the unit lists but never converted:
// its callers measure it against a size of their own.
#pragma once

#include <cstdint>

enum TUnitType : uint8_t { utpixel = 0, utinch = 1, utcm = 2, utmm = 3, utpercent = 4 };
inline constexpr int kUnitTypeCount = 5;

inline constexpr int32_t kMinPixelSize = 8;
inline constexpr int32_t kMaxPixelSize = 10000;
inline constexpr int32_t kMinResolution = 72;
inline constexpr int32_t kMaxResolution = 600;

// The resolutions a document holds: 0 (none stated) up to what the native file's 16-bit field
// keeps. One read from a file or a recording beyond them is pulled in to the nearer end, so that
// every file written from the document can state it.
inline constexpr int32_t kMaxDocumentDpi = 65535;
inline int32_t ClampDocumentDpi(int64_t dpi) { return int32_t(dpi < 0 ? 0 : dpi > kMaxDocumentDpi ? kMaxDocumentDpi : dpi); }

// "pixel", "inch", "cm", "mm", "%" and "px", "in", "cm", "mm", "%"; empty past the table.
const char* UnitLongName(TUnitType u);
const char* UnitShortName(TUnitType u);

// value in fromUnit as toUnit at dpi pixels per inch, rounded to single precision. A resolution
// that is not a positive number (a file or a scanner that gave none) counts as 72, so nothing is
// ever divided by it; a pair that involves percent returns the value unchanged.
float ConvertUnitValue(TUnitType fromUnit, TUnitType toUnit, float value, float dpi);

// 8 and 10000 pixels expressed in unit at dpi.
void GetPixelRangeInUnit(float& min, float& max, TUnitType unit, float dpi);

// The resolutions allowed: 72 to 600, or, constrained to a physical size whose longer side is
// inches long, those that keep that side between 8 and 10000 pixels as well.
void GetResolutionRange(float& min, float& max, bool constrained, float inches);
