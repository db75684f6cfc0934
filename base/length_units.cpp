/*
 * Converts lengths between pixels and physical units and works out limits from the same pixel
 * bounds, which one range function passes through ConvertUnitValue and the other divides by a
 * length in inches.
 */
#include "base/length_units.h"

#include <cmath>

namespace {

constexpr double kCmPerInch = 2.54;
constexpr double kMmPerInch = 25.4;

}  // namespace

const char* UnitLongName(TUnitType u)
{
    static const char* const names[kUnitTypeCount] = {"pixel", "inch", "cm", "mm", "%"};
    return u < kUnitTypeCount ? names[u] : "";
}

const char* UnitShortName(TUnitType u)
{
    static const char* const names[kUnitTypeCount] = {"px", "in", "cm", "mm", "%"};
    return u < kUnitTypeCount ? names[u] : "";
}

float ConvertUnitValue(TUnitType fromUnit, TUnitType toUnit, float value, float dpi)
{
    // Percent has the highest ordinal, so this one comparison also catches a value past the table.
    if (fromUnit > utmm || toUnit > utmm) return value;
    const double d = std::isfinite(dpi) && dpi > 0 ? double(dpi) : double(kMinResolution);
    // The work is done in double and rounded to float once, at the end: 600 pixels at 300 per inch
    // in cm is 600 * 2.54 / 300 = 5.08.
    const double v = value;
    if (fromUnit == toUnit) return value;
    // The pairs with pixels keep the written order of their products (v * 25.4 / d, v * d / 25.4)
    // so that results round as the dialogs have always shown them.
    double r;
    switch (fromUnit) {
        case utpixel:
            r = toUnit == utinch ? v / d : toUnit == utcm ? v * kCmPerInch / d : v * kMmPerInch / d;
            break;
        case utinch:
            r = toUnit == utpixel ? v * d : toUnit == utcm ? v * kCmPerInch : v * kMmPerInch;
            break;
        case utcm:
            r = toUnit == utpixel ? v * d / kCmPerInch : toUnit == utinch ? v / kCmPerInch : v * 10.0;
            break;
        default:  // utmm
            r = toUnit == utpixel ? v * d / kMmPerInch : toUnit == utinch ? v / kMmPerInch : v / 10.0;
            break;
    }
    return float(r);
}

void GetPixelRangeInUnit(float& min, float& max, TUnitType unit, float dpi)
{
    min = ConvertUnitValue(utpixel, unit, float(kMinPixelSize), dpi);
    max = ConvertUnitValue(utpixel, unit, float(kMaxPixelSize), dpi);
}

void GetResolutionRange(float& min, float& max, bool constrained, float inches)
{
    min = float(kMinResolution);
    max = float(kMaxResolution);
    // The negated test also turns away NaN. A side of 20 inches gives 8 / 20 = 0.4, below 72, so
    // min stays, and 10000 / 20 = 500, below 600, so max drops to 500.
    if (!constrained || !(inches > 0)) return;
    const double lo = double(kMinPixelSize) / inches;
    const double hi = double(kMaxPixelSize) / inches;
    if (lo >= kMinResolution) min = float(lo);
    if (hi <= kMaxResolution) max = float(hi);
}
