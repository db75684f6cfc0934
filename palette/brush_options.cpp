/*
 * Converts brush options between a TPaintParam and the units its controls show, and picks the rows
 * and frames to display. BrushFrameLayout chooses rows from the mode and the brush.
 * BrushControlValue reads a parameter in shown units, and ApplyBrushControl goes the other way,
 * writing a parameter only when the brush supports it and the value differs. The nib filters come
 * in pairs that undo each other over 0 .. 1: In goes from the linear position to the slider
 * position, Out goes back. No state is kept here; the brush passed to ApplyBrushControl is the
 * only object changed.
 */
#include "palette/brush_options.h"

#include <algorithm>
#include <cmath>

#include "brush/paint_mode_tables.h"
#include "brush/paint_param.h"
#include "brush/tool_model.h"

namespace {

bool InModes(uint8_t pm, std::initializer_list<TPaintMode> modes)
{
    return std::find(modes.begin(), modes.end(), TPaintMode(pm)) != modes.end();
}

// Asking for p > 0 first makes a NaN come out as 0 too.
float Clamp01(float p) { return p > 0.0f ? std::min(p, 1.0f) : 0.0f; }

// whole compares integer parts: 50.2 and 50.9 count as equal, 50.9 and 51.0 do not.
bool Differs(float current, float value, eBrushCompare compare)
{
    return compare == eBrushCompare::whole ? std::trunc(current) != std::trunc(value) : current != value;
}

}  // namespace

SBrushFrameLayout BrushFrameLayout(uint8_t pm, const TPaintParam& param)
{
    SBrushFrameLayout l;
    l.imageScale = param.UseShapeImage();
    l.maxRadius = !l.imageScale;
    l.extendRows = InModes(pm, {pmWaterColor3, pmWaterColor4, pmWaterColor5});
    l.blurStrength = InModes(pm, {pmBlur1, pmBlur3, pmBlur4});
    l.exposure = InModes(pm, {pmBurn3, pmDodge3, pmBurn4, pmDodge4});
    l.spacing = !InModes(pm, {pmWaterColor3, pmBlur3, pmPencil3, pmEraser3});
    // The range tests rest on the order of the TPaintMode enumerators: a mode inserted between the
    // bounds gets these rows as well.
    l.strokePanel = pm >= pmPencil4 && pm < kPaintModeCount;
    l.smoothRow = pm >= pmPencil5 && pm <= pmAirBrush5;
    l.antiAlias = pm == pmBlur1 || (pm >= pmPencil4 && pm <= pmAirBrush5);
    l.distributeFrame = l.strokePanel && !InModes(pm, {pmPencil3, pmBlur3});
    l.distributeRows = param.SupportAirMaps() == pamt4;
    return l;
}

float BrushControlValue(const TPaintParam& p, eBrushControl c)
{
    switch (c) {
        case eBrushControl::maxRadius: return p.FRadius;
        case eBrushControl::imageScale: return p.FShapeImageScale * 100.0f;
        case eBrushControl::minRadius: return p.FMinRadius * 100.0f;
        case eBrushControl::density: return p.FDensity * 100.0f;
        case eBrushControl::spacing: return p.Space() * 100.0f;
        // Three controls share FEffect1; the mode decides in BrushFrameLayout which of them is on
        // show.
        case eBrushControl::extend:
        case eBrushControl::blurStrength:
        case eBrushControl::exposure: return p.FEffect1;
        case eBrushControl::blur: return p.FEffect2;
        case eBrushControl::effectDistance: return p.FEffect3;
        case eBrushControl::smoothLevel: return float(p.FSmoothLevel);
        case eBrushControl::antiAlias: return p.FDigitize ? 0.0f : 1.0f;
        case eBrushControl::gamma: return p.FPrsGamma;
        case eBrushControl::prsDensity: return p.FPrsDensity ? 1.0f : 0.0f;
        case eBrushControl::prsSize: return p.FPrsRadius ? 1.0f : 0.0f;
        case eBrushControl::flat: return p.FFlat * 100.0f;
        case eBrushControl::add: return p.FAdd * 100.0f;
        case eBrushControl::nibAspect: return 100.0f - p.FAspect * 100.0f;
        case eBrushControl::nibRotation: return p.FRotation;
    }
    return 0.0f;
}

bool ApplyBrushControl(TPaintParam& p, eBrushControl c, float v, eBrushCompare compare)
{
    const TPaintParamTypes s = p.SupportParams();
    // Assigns only a different value and tells whether it did. It stands last in the && chains
    // below, so a parameter the brush does not support is left untouched.
    auto set = [](auto& field, auto value) {
        if (field == value) return false;
        field = value;
        return true;
    };
    switch (c) {
        case eBrushControl::maxRadius:
            return HasParam(s, ppRadius) && !p.UseShapeImage() && set(p.FRadius, v);
        case eBrushControl::imageScale:
            // Shape scale, minimum radius and aspect honour compare; the other controls ignore it.
            // With whole, a scale of 0.504 and v = 50 is no change, so the hidden fraction
            // survives.
            if (!HasParam(s, ppShapeImage) || !p.UseShapeImage() || !Differs(p.FShapeImageScale * 100.0f, v, compare))
                return false;
            p.FShapeImageScale = v / 100.0f;
            return true;
        case eBrushControl::minRadius:
            if (!HasParam(s, ppMinRadius) || !Differs(p.FMinRadius * 100.0f, v, compare)) return false;
            p.FMinRadius = v / 100.0f;
            return true;
        case eBrushControl::density:
            // Compared in per cent first, computed as BrushControlValue does it, so that writing a
            // shown value back is no change even where v / 100 rounds to a neighbouring float.
            return HasParam(s, ppDensity) && p.FDensity * 100.0f != v && set(p.FDensity, v / 100.0f);
        case eBrushControl::spacing:
            if (!HasParam(s, ppSpace) || p.Space() * 100.0f == v) return false;
            p.setSpace(v / 100.0f);
            return true;
        case eBrushControl::extend:
        case eBrushControl::blurStrength:
        case eBrushControl::exposure: return HasParam(s, ppEffect1) && set(p.FEffect1, v);
        case eBrushControl::blur: return HasParam(s, ppEffect2) && set(p.FEffect2, v);
        case eBrushControl::effectDistance: return HasParam(s, ppEffect3) && set(p.FEffect3, v);
        // The cast drops the fraction before the comparison: 3.7 on a brush at level 3 changes
        // nothing.
        case eBrushControl::smoothLevel: return HasParam(s, ppSmoothLevel) && set(p.FSmoothLevel, int32_t(v));
        case eBrushControl::antiAlias: return HasParam(s, ppDigitize) && set(p.FDigitize, v == 0.0f);
        case eBrushControl::gamma: return HasParam(s, ppPrsGamma) && set(p.FPrsGamma, v);
        case eBrushControl::prsDensity: return HasParam(s, ppPrsDensity) && set(p.FPrsDensity, v != 0.0f);
        case eBrushControl::prsSize: return HasParam(s, ppPrsRadius) && set(p.FPrsRadius, v != 0.0f);
        case eBrushControl::flat:
            return HasParam(s, ppFlat) && p.FFlat * 100.0f != v && set(p.FFlat, v / 100.0f);
        case eBrushControl::add: return HasParam(s, ppAdd) && p.FAdd * 100.0f != v && set(p.FAdd, v / 100.0f);
        case eBrushControl::nibAspect:
            if (!HasParam(s, ppAspect) || !Differs(100.0f - p.FAspect * 100.0f, v, compare)) return false;
            // Undoes the shown 100 - aspect x 100: v = 75 stores 0.25.
            p.FAspect = (100.0f - v) / 100.0f;
            return true;
        case eBrushControl::nibRotation: return HasParam(s, ppRotation) && set(p.FRotation, v);
    }
    return false;
}

// The radius curve: r = p x 199.9 + 0.1 on the linear side, and the slider side bends it so that
// 20 px sits at the middle of a 0.1 .. 200 range.
float NibRadiusInFilter(float position)
{
    const float r = Clamp01(position) * 199.9f + 0.1f;
    // 0.1 px gives 0, 20 px gives 35820 / 71640 = 0.5, and 200 px gives 1.
    return (1800.0f * r - 180.0f) / (1601.0f * r + 39620.0f);
}

float NibRadiusOutFilter(float position)
{
    const float p = Clamp01(position);
    // The curve of NibRadiusInFilter solved for r: p = 0.5 gives 19990 / 999.5 = 20 px. The clamp
    // keeps the divisor at about 199 or more.
    const float r = (39620.0f * p + 180.0f) / (1800.0f - 1601.0f * p);
    return (r - 0.1f) / 199.9f;
}

float ShapeScaleInFilter(float position, float lo, float hi)
{
    const float p = Clamp01(position);
    // This also keeps 1 - lo, the divisor on the next line, from being zero.
    if (!(lo < 1.0f && hi > 1.0f)) return p;
    // f is the ratio of the span above 100 % to the span below it. With lo = 0.5 and hi = 2, f is
    // 2 and g is 1, so e = 1 gives (2 - 1) / (1 + 1) = 0.5.
    const float f = (hi - 1.0f) / (1.0f - lo), g = lo * f;
    const float e = lo + (hi - lo) * p;
    return (e * f - g) / (e * (f - 1.0f) + (hi - g));
}

float ShapeScaleOutFilter(float position, float lo, float hi)
{
    const float p = Clamp01(position);
    if (!(lo < 1.0f && hi > 1.0f)) return p;
    const float f = (hi - 1.0f) / (1.0f - lo), g = lo * f;
    // ShapeScaleInFilter solved for e. Over 0.5 .. 2 the position 0.5 gives 1.5 / 1.5 = 1, which
    // is the linear position 1/3. The divisor runs from f at p = 0 to 1 at p = 1.
    const float e = (g + (hi - g) * p) / (f - p * (f - 1.0f));
    return (e - lo) / (hi - lo);
}

eOptionFrame OptionFrameForSubKind(uint8_t sk)
{
    // Most tests are ranges, so the order of the sub-kind enumerators matters. Everything up to
    // tskChangePenSize takes the brush frame, and a value that no test matches gives none.
    if (sk <= tskChangePenSize) return eOptionFrame::brush;
    if (sk == tskGradient) return eOptionFrame::gradation;
    if (sk >= tskFillRectangle && sk <= tskFillLasso) return eOptionFrame::fillFigure;
    if (sk == tskSeedFill || sk == tskSeedErase || sk == tskMagicWand) return eOptionFrame::seedFill;
    if (sk >= tskSelectRectangle && sk <= tskSelectKeyMove) return eOptionFrame::select;
    if (sk >= tskTransformSelection && sk <= tskTransformSelectionWithLayer) return eOptionFrame::freeTransform;
    if (sk >= tskLayerDragMove && sk <= tskLayerKeyMoveWithSelection) return eOptionFrame::layerMove;
    if (sk == tskGrabberPosition || sk == tskGrabberRotation) return eOptionFrame::grabber;
    if (sk == tskRuler) return eOptionFrame::ruler;
    return eOptionFrame::none;
}
