/*
 * Keeps one colour in three models at once and converts between them, packed colours and picker
 * records. A component setter stores its own model unchanged, derives the other two through RGB
 * and then raises the change callback. Writing values equal to the stored ones does nothing, which
 * stops pickers that echo a colour back from looping.
 */
#include "controls/color_model.h"

#include <algorithm>
#include <cmath>

#include "controls/color_convert.h"

namespace {

uint8_t ToByte(float x) { return uint8_t(std::clamp(int32_t(std::trunc(x * 255.0f + 0.5f)), 0, 255)); }

// Without the second test a stored NaN would differ from itself, and each repeated write of it
// would count as a change.
bool Same(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

TColorModel SpaceModel(TColorPickerSpace s)
{
    // Relies on the enumerators standing in three groups in the order RGB, HSV, HSL.
    if (s <= cpBRG) return TColorModel::cmRGB;
    if (s <= cpVHS) return TColorModel::cmHSV;
    return TColorModel::cmHSL;
}

TColor32 PickerValueToColor32(const TColorPickerValue& v, uint8_t alpha)
{
    return MakeColor32(ToByte(v.rgb.b), ToByte(v.rgb.g), ToByte(v.rgb.r), alpha);
}

void RGBToPickerValue(const TRGBSingle& rgb, TColorPickerValue& v)
{
    v.space = cpRGB;
    v.rgb = rgb;
    RGBToHSV(rgb.r, rgb.g, rgb.b, v.hsv.h, v.hsv.s, v.hsv.v);
    RGBToHSL(rgb.r, rgb.g, rgb.b, v.hsl.h, v.hsl.s, v.hsl.l);
}

void Color32ToPickerValue(TColor32 c, TColorPickerValue& v)
{
    RGBToPickerValue({float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f}, v);
}

uint8_t IsEqualPickerColor(const TColorPickerValue& a, const TColorPickerValue& b)
{
    const bool numbers = Same(a.rgb.r, b.rgb.r) && Same(a.rgb.g, b.rgb.g) && Same(a.rgb.b, b.rgb.b) &&
                         Same(a.hsv.h, b.hsv.h) && Same(a.hsv.s, b.hsv.s) && Same(a.hsv.v, b.hsv.v) &&
                         Same(a.hsl.h, b.hsl.h) && Same(a.hsl.s, b.hsl.s) && Same(a.hsl.l, b.hsl.l);
    if (!numbers) return 2;
    return a.space != b.space ? 1 : 0;
}

void TColorManager::setRGB(const TRGBSingle& v)
{
    if (Same(v.r, FRGB.r) && Same(v.g, FRGB.g) && Same(v.b, FRGB.b)) return;
    FRGB = v;
    // Both hues are recomputed here, so writing a grey as RGB resets them to 0; the HSV and HSL
    // setters keep the hue.
    RGBToHSV(v.r, v.g, v.b, FHSV.h, FHSV.s, FHSV.v);
    RGBToHSL(v.r, v.g, v.b, FHSL.h, FHSL.s, FHSL.l);
    DoChange();
}

void TColorManager::setHSV(const THSVSingle& v)
{
    if (Same(v.h, FHSV.h) && Same(v.s, FHSV.s) && Same(v.v, FHSV.v)) return;
    FHSV = v;
    HSVToRGB(FRGB.r, FRGB.g, FRGB.b, v.h, v.s, v.v);
    RGBToHSL(FRGB.r, FRGB.g, FRGB.b, FHSL.h, FHSL.s, FHSL.l);
    // RGBToHSL returns hue 0 for a grey. Setting HSV (2, 0, 0.5) would lose the hue 2 in the HSL
    // copy without this line.
    FHSL.h = v.h;
    DoChange();
}

void TColorManager::setHSL(const THSLSingle& v)
{
    if (Same(v.h, FHSL.h) && Same(v.s, FHSL.s) && Same(v.l, FHSL.l)) return;
    FHSL = v;
    HSLToRGB(FRGB.r, FRGB.g, FRGB.b, v.h, v.s, v.l);
    RGBToHSV(FRGB.r, FRGB.g, FRGB.b, FHSV.h, FHSV.s, FHSV.v);
    // Puts the given hue back for the same reason, after the conversion from RGB.
    FHSV.h = v.h;
    DoChange();
}

void TColorManager::SetValues(float c0, float c1, float c2, TColorPickerSpace space)
{
    switch (SpaceModel(space)) {
        case TColorModel::cmRGB: setRGB({c0, c1, c2}); break;
        case TColorModel::cmHSV: setHSV({c0, c1, c2}); break;
        case TColorModel::cmHSL: setHSL({c0, c1, c2}); break;
    }
}

TColorPickerValue TColorManager::Colors() const { return {FSpace, FRGB, FHSV, FHSL}; }

void TColorManager::setColors(const TColorPickerValue& v)
{
    // The record is stored without conversion, so a hue it carries for a grey survives.
    switch (IsEqualPickerColor(v, Colors())) {
        case 1: FSpace = v.space; break;
        case 2:
            FSpace = v.space;
            FRGB = v.rgb;
            FHSV = v.hsv;
            FHSL = v.hsl;
            break;
        default: break;
    }
}

TColor32 TColorManager::Color32() const { return PickerValueToColor32(Colors(), 0); }

void TColorManager::setColor32(TColor32 c)
{
    // The alpha byte is ignored and the selected space stays as it was. Bytes survive the round
    // trip: 128 / 255 comes back from Color32 as trunc(128.5) = 128.
    SetValues(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, cpRGB);
}
