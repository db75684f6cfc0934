// The brush parameter set to and from brush presets (the brush set's entries).

#include "brush/paint_param.h"

#include "brush/pen_method.h"
#include "image/tmtc.h"

// Delegating to the pencil's defaults first leaves every field set even when the preset is null or
// gives no mode. The mode is tested before Read is called.
TPaintParam::TPaintParam(const CPenMethodObj* preset, bool& result) : TPaintParam(uint8_t{pmPencil5})
{
    uint8_t mode;
    result = preset != nullptr && PenMethodObjToPaintMode(*preset, mode) && Read(preset);
}

bool TPaintParam::Read(const CPenMethodObj* preset)
{
    uint8_t mode;
    if (preset == nullptr || !PenMethodObjToPaintMode(*preset, mode)) return false;
    // The mode's defaults go in before the preset's values, because a later reset would overwrite
    // them.
    SetDefaultParam(mode);
    FItemName = preset->Name();
    const SPenRenderOpt& opt = preset->getRenderOpt();
    const SStrokeParam& sp = preset->getStrokeParam();
    const SPenRenderAttr& attr = preset->getRenderAttr();
    FUseGradient = opt.enbGrad;
    FUseTone = opt.enbTone;
    FPrsRadius = sp.enbPrsRadius;
    FPrsDensity = sp.enbPrsOpaque;
    FWholeDrawRadius = static_cast<float>(sp.everyFreqR);
    FHiDensityRadius = static_cast<float>(sp.highDensityR);
    FSmoothLevel = sp.smooth;
    FInterpolateType = sp.interpolateType;
    // Opacity and spacing come in thousandths, gamma in hundredths: an opaque of 250 becomes 0.25,
    // a prsGamma of 150 becomes 1.5.
    FDensity = static_cast<float>(sp.opaque) / 1000.0f;
    setSpace(static_cast<float>(sp.spacing) / 1000.0f);
    FPrsGamma = static_cast<float>(sp.prsGamma) / 100.0f;
    FEffect1 = attr.param1.w0();
    FEffect2 = attr.param1.w1();
    FEffect3 = attr.param2.w0();
    SetIconImage(preset->getOrgIconTC());
    // The nib comes last and decides the result; on false the fields above already hold the
    // preset's values.
    return Read(preset->getShapeObj());
}

bool TPaintParam::Write(CPenMethodObj* preset) const
{
    if (preset == nullptr) return false;
    SPenRenderAttr attr;
    SStrokeParam param;
    if (!Write(preset->getShapeObj()) || !Write(attr) || !Write(param)) return false;
    const SPenRenderOpt opt{FUseGradient, FUseTone};
    if (!preset->setData(&attr, &opt, &param)) return false;
    // Icon and name change only once setData has accepted the records.
    preset->setIcon(IconImage());
    preset->setName(FItemName);
    return true;
}
