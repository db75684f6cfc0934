// One painting colour held at once in RGB, HSV and HSL as single-precision numbers, so that
// switching model or picker never loses the hue of a grey or the saturation of black. The value
// record travels between pickers, colour cells, the palette and the filters; the manager keeps one
// and tells its owner when it changes. Headless.
#pragma once

#include <cstdint>
#include <functional>

#include "controls/color32.h"

// A model and the component a picker puts on its bar or slider axis (the first letter).
enum TColorPickerSpace : uint8_t { cpRGB, cpGRB, cpBRG, cpHSV, cpSHV, cpVHS, cpHSL, cpSHL, cpLHS };
inline constexpr int kColorPickerSpaceCount = 9;
using TColorPickerSpaces = uint16_t;  // bit per space
inline constexpr TColorPickerSpaces SpaceBit(TColorPickerSpace s) { return TColorPickerSpaces(1u << s); }

enum class TColorModel : uint8_t { cmRGB, cmHSV, cmHSL };
TColorModel SpaceModel(TColorPickerSpace s);

struct TRGBSingle {
    float r = 0, g = 0, b = 0;
};
struct THSVSingle {
    float h = 0, s = 0, v = 0;
};
struct THSLSingle {
    float h = 0, s = 0, l = 0;
};

struct TColorPickerValue {
    TColorPickerSpace space = cpRGB;
    TRGBSingle rgb;
    THSVSingle hsv;
    THSLSingle hsl;
};

// Each of r, g, b as Trunc(x * 255 + 0.5); the alpha byte given.
TColor32 PickerValueToColor32(const TColorPickerValue& v, uint8_t alpha);
void Color32ToPickerValue(TColor32 c, TColorPickerValue& v);
// Space cpRGB, the colour in all three models.
void RGBToPickerValue(const TRGBSingle& rgb, TColorPickerValue& v);
// 2 when any of the nine numbers differs, else 1 when only the space does, else 0. Two numbers
// that are both not a number count as equal.
uint8_t IsEqualPickerColor(const TColorPickerValue& a, const TColorPickerValue& b);

class TColorManager {
public:
    TColorPickerSpace ColorSpace() const { return FSpace; }
    TRGBSingle RGB() const { return FRGB; }
    THSVSingle HSV() const { return FHSV; }
    THSLSingle HSL() const { return FHSL; }
    // A write that changes a component recomputes the other models (keeping its own hue in the
    // third) and raises OnChange.
    void setRGB(const TRGBSingle& v);
    void setHSV(const THSVSingle& v);
    void setHSL(const THSLSingle& v);
    // The three components in the model of the space, in the model's own order.
    void SetValues(float c0, float c1, float c2, TColorPickerSpace space);
    TColorPickerValue Colors() const;
    // Copied unconverted (only the space when that is all that differs); no OnChange.
    void setColors(const TColorPickerValue& v);
    TColor32 Color32() const;
    void setColor32(TColor32 c);
    void setSpace(TColorPickerSpace s) { FSpace = s; }
    void setOnChange(std::function<void()> fn) { FOnChange = std::move(fn); }

private:
    void DoChange()
    {
        if (FOnChange) FOnChange();
    }

    TColorPickerSpace FSpace = cpRGB;
    TRGBSingle FRGB;
    THSVSingle FHSV;
    THSLSingle FHSL;
    std::function<void()> FOnChange;
};
