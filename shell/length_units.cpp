/*
 * Converts lengths through a table of functions indexed by source and target unit, and derives
 * from it the limits of the size and resolution fields. Only the entries between pixels and a
 * physical unit use the resolution d. Nothing is stored here: callers pass the resolution with
 * each call and round the result themselves.
 */
#include "shell/length_units.h"

#include <cmath>

namespace {

constexpr float kCmPerInch = 2.54f, kMmPerInch = 25.4f;

const char* const kLongNames[kUnitCount] = {"pixel", "inch", "cm", "mm", "%"};
const char* const kShortNames[kUnitCount] = {"px", "in", "cm", "mm", "%"};

using Conv = float (*)(float v, float d);

// Row: source unit, column: target unit (pixel, inch, cm, mm). Each step is evaluated in single
// precision as the dialogs keep their values.
const Conv kTable[4][4] = {
    {[](float v, float) { return v; }, [](float v, float d) { return v / d; },
     [](float v, float d) { return v * kCmPerInch / d; }, [](float v, float d) { return v * kMmPerInch / d; }},
    {[](float v, float d) { return v * d; }, [](float v, float) { return v; },
     [](float v, float) { return v * kCmPerInch; }, [](float v, float) { return v * kMmPerInch; }},
    {[](float v, float d) { return v * d / kCmPerInch; }, [](float v, float) { return v / kCmPerInch; },
     [](float v, float) { return v; }, [](float v, float) { return v * 10.0f; }},
    {[](float v, float d) { return v * d / kMmPerInch; }, [](float v, float) { return v / kMmPerInch; },
     [](float v, float) { return v / 10.0f; }, [](float v, float) { return v; }},
};

}  // namespace

const char* UnitLongName(TUnitType u) { return u < kUnitCount ? kLongNames[u] : ""; }

const char* UnitShortName(TUnitType u) { return u < kUnitCount ? kShortNames[u] : ""; }

float EffectiveDpi(float dpi) { return dpi > 0.0f ? dpi : kMinResolution; }

float ConvertUnitValue(TUnitType fromUnit, TUnitType toUnit, float value, float dpi)
{
    // The test for percent also keeps both indexes inside the 4 x 4 table.
    if (fromUnit >= utpercent || toUnit >= utpercent) return value;
    return kTable[fromUnit][toUnit](value, EffectiveDpi(dpi));
}

void GetPixelRangeInUnit(float& min, float& max, TUnitType unit, float dpi)
{
    min = ConvertUnitValue(utpixel, unit, kMinPixels, dpi);
    max = ConvertUnitValue(utpixel, unit, kMaxPixels, dpi);
}

void GetResolutionRange(float& min, float& max, bool constrained, float inches)
{
    min = kMinResolution;
    max = kMaxResolution;
    if (!constrained || !(inches > 0.0f)) return;
    // At 20 inches hi is 500 and lowers max; at 5 inches it is 2000 and 600 stays. Above about 139
    // inches max falls below min, which the caller has to settle.
    const float lo = kMinPixels / inches, hi = kMaxPixels / inches;
    if (lo >= kMinResolution) min = lo;
    if (hi <= kMaxResolution) max = hi;
}

int32_t RoundField(double value) { return int32_t(std::trunc(value + 0.5)); }

// -2.7 becomes -3.2 and then -3, where RoundField would give -2.
int32_t RoundPosition(double value) { return int32_t(std::trunc(value < 0 ? value - 0.5 : value + 0.5)); }
