/*
 * Keeps the settings of one brush and converts them to and from strokes, nibs, render attributes
 * and pen records. SetDefaultParam is the base: it fixes the mode and, from it, the level, the
 * offered parameters and the air map family, which later decide how records are interpreted. Some
 * Reads begin with it and so start from the mode's defaults, while those from a nib or a
 * TkV2PenAttr build on the mode already set. Integer records hold scaled values, so a Read and its
 * Write must use matching factors.
 */
#include "brush/paint_param.h"
#include "brush/float_convert.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "image/channel.h"
#include "base/resource_strings.h"
#include "image/tmtc.h"

namespace {

// The per-mode columns of the default brushes; every other field has one value for all modes.
struct SDefaultRow {
    float density;
    float effect1, effect2, effect3;
    bool prsDensity, prsRadius;
    uint8_t interpolate;
    int32_t smooth;
    // minRadius is a fraction, not a length like radius: 0.1 goes to a stroke as 10 and to a nib
    // as 100.
    float radius, minRadius;
    uint8_t airMap;
    float flat;
};

// Indexed by mode, in the same order as kModes. itBSpline with smoothing 2 appears in the pl5 rows
// alone, the one level that offers ppInterpolateType and ppSmoothLevel.
constexpr SDefaultRow kDefaults[kPaintModeCount] = {
    {1.0f, 0, 0, 0, false, false, itLinear, 0, 1.0f, 0.0f, pamNo, 0},            // pmBlur1
    {1.0f, 0, 0, 0, false, true, itLinear, 0, 1.0f, 0.0f, pamNo, 0},             // pmPencil3
    {1.0f, 0, 0, 0, true, true, itLinear, 0, 5.0f, 0.5f, pamNo, 0},              // pmEraser3
    {1.0f, 50, 20, 30, true, true, itLinear, 0, 15.0f, 0.1f, pamNo, 0},          // pmWaterColor3
    {1.0f, 0, 0, 0, true, true, itLinear, 0, 10.0f, 0.1f, pamGamma, 0},          // pmAirBrush3
    {1.0f, 20, 0, 0, false, false, itLinear, 0, 10.0f, 0.0f, pamLinear, 0},      // pmBlur3
    {1.0f, 0, 0, 0, false, false, itLinear, 0, 10.0f, 0.0f, pamRoundTop, 0},     // pmFingerTip3
    {0.5f, 0, 0, 0, false, false, itLinear, 0, 10.0f, 0.0f, pamRoundTop, 0},     // pmBurn3
    {0.5f, 0, 0, 0, false, false, itLinear, 0, 10.0f, 0.0f, pamRoundTop, 0},     // pmDodge3
    {1.0f, 0, 0, 0, false, true, itLinear, 0, 1.0f, 0.1f, pamRoundTop, 1.0f},    // pmPencil4
    {1.0f, 0, 0, 0, true, true, itLinear, 0, 10.0f, 0.25f, pamRoundTop, 1.0f},   // pmEraser4
    {0.2f, 60, 40, 40, true, true, itLinear, 0, 10.0f, 0.1f, pamRoundTop, 0},    // pmWaterColor4
    {0.1f, 0, 0, 0, true, true, itLinear, 0, 15.0f, 0.1f, pamRoundTop, 0},       // pmAirBrush4
    {1.0f, 20, 0, 0, false, false, itLinear, 0, 10.0f, 0.0f, pamRoundTop, 1.0f}, // pmBlur4
    {1.0f, 0, 0, 0, false, false, itLinear, 0, 10.0f, 0.1f, pamRoundTop, 0},     // pmFingerTip4
    {1.0f, 0, 0, 0, false, false, itLinear, 0, 10.0f, 0.1f, pamRoundTop, 0},     // pmSpread4
    {1.0f, 20, 0, 0, false, false, itLinear, 0, 10.0f, 0.1f, pamRoundTop, 1.0f}, // pmBurn4
    {1.0f, 20, 0, 0, false, false, itLinear, 0, 10.0f, 0.1f, pamRoundTop, 1.0f}, // pmDodge4
    {1.0f, 0, 0, 0, true, true, itBSpline, 2, 1.0f, 0.1f, pamRoundTop, 1.0f},    // pmPencil5
    {1.0f, 0, 0, 0, true, true, itBSpline, 2, 10.0f, 0.1f, pamRoundTop, 1.0f},   // pmEraser5
    {0.5f, 60, 30, 40, true, true, itBSpline, 2, 15.0f, 0.1f, pamRoundTop, 1.0f},// pmWaterColor5
    {0.2f, 0, 0, 0, true, true, itBSpline, 2, 15.0f, 0.1f, pamRoundTop, 0},      // pmAirBrush5
};

// Dialog-style rounding: half away from zero (Trunc(v + 0.5) for positive values).
int32_t RoundAway(float v) {
    // NaN is unequal to itself and becomes 0 here; it would pass through the clamp and make the
    // cast undefined.
    if (!(v == v)) return 0;
    // The bound is the largest float below 2^31. INT32_MAX as a float would round up to 2^31 and
    // overflow the cast.
    v = std::clamp(v, -2147483520.0f, 2147483520.0f);
    if (v >= 0.0f) return static_cast<int32_t>(v + 0.5f);
    // Negates first because the cast truncates towards zero: -2.5 becomes 2.5, then 3, then -3.
    return -static_cast<int32_t>(-v + 0.5f);
}


// Saturates at the limits of a 16-bit word instead of wrapping: -3 gives 0, 49.5 gives 50 and
// 70000 gives 65535.
uint16_t EffectWord(float v) { return static_cast<uint16_t>(std::clamp(RoundAway(v), 0, 65535)); }

}  // namespace

TPaintParam::TPaintParam(uint8_t mode) { SetDefaultParam(mode); }

TPaintParam::~TPaintParam() = default;

// The brush owns its own copy. The old icon goes first, so null or a copy that fails isEnable
// leaves the brush without one.
void TPaintParam::SetIconImage(const TMTC* image) {
    FIconImage.reset();
    FUserIcon = false;
    if (image == nullptr) return;
    auto copy = std::make_unique<TMTC>(*image);
    if (!copy->isEnable()) return;
    FIconImage = std::move(copy);
    FUserIcon = true;
}

const TMTC* TPaintParam::IconImage() const { return FUserIcon ? FIconImage.get() : nullptr; }

// Delegates to the mode constructor so that the fields hold defaults before Read runs; result
// passes on Read's answer.
TPaintParam::TPaintParam(const TPaintParam& src, bool& result) : TPaintParam(src.FMode) { result = Read(&src); }

TPaintParam::TPaintParam(const TStroke* stroke, bool& result) : TPaintParam(uint8_t{pmPencil3}) {
    result = Read(stroke);
}

TPaintParam::TPaintParam(const SPenParamKV2& param, uint8_t mode, bool& result) : TPaintParam(mode) {
    result = Read(param);
}

// Phrased so that NaN, which fails the comparison, also becomes kMinSpace.
void TPaintParam::setSpace(float v) { FSpace = v >= kMinSpace ? v : kMinSpace; }

void TPaintParam::SetDefaultParam(uint8_t mode) {
    // A mode read from a file or event beyond the enumeration becomes the current pencil.
    if (mode >= kPaintModeCount) mode = pmPencil5;
    // The next three fields are derived from the mode, so all four must change together.
    FMode = mode;
    FPaintLevel = PaintModeToPaintLevel(mode);
    FSupportParams = PaintModeSupportParams(mode);
    FSupportAirMaps = PaintModeAirMapType(mode);
    FUserIcon = false;
    FIconImage.reset();
    clearShapeImage();
    FItemName.clear();
    const SDefaultRow& d = kDefaults[mode];
    FDensity = d.density;
    FSpace = 0.1f;
    FEffect1 = d.effect1;
    FEffect2 = d.effect2;
    FEffect3 = d.effect3;
    FPrsGamma = 1.0f;
    FPrsDensity = d.prsDensity;
    FPrsRadius = d.prsRadius;
    FUseGradient = false;
    FUseTone = false;
    FInterpolateType = d.interpolate;
    FSmoothLevel = d.smooth;
    FRadius = d.radius;
    FMinRadius = d.minRadius;
    FWholeDrawRadius = 0.0f;
    FHiDensityRadius = 0.0f;
    FAspect = 1.0f;
    FRotation = 0.0f;
    FAirMap = d.airMap;
    FFlat = d.flat;
    FAdd = 0.0f;
    FShapeImageScale = 1.0f;
    FSmoothEdge = false;
    FDigitize = false;
    FItemName = PaintModeDefaultName(mode);
}

// Keeps bytes, size and flag consistent. shrink_to_fit asks for the memory to be released, which
// clear alone does not; FShapeImageScale is left to the caller.
void TPaintParam::clearShapeImage() {
    FShapeImage.clear();
    FShapeImage.shrink_to_fit();
    FShapeImageWidth = 0;
    FShapeImageHeight = 0;
    FUseShapeImage = false;
}

// Stores the picture inverted, so a channel value of 0 becomes 255; writing to a nib inverts it
// back. A null or empty channel, or a failed allocation, leaves the brush without an image.
void TPaintParam::SetShapeImage(const TChannel* image) {
    clearShapeImage();
    if (image == nullptr || image->Width() <= 0 || image->Height() <= 0) return;
    const int32_t w = image->Width(), h = image->Height();
    try {
        // Widened before multiplying, since 50000 by 50000 pixels would overflow int32_t.
        FShapeImage.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    } catch (const std::bad_alloc&) {
        clearShapeImage();
        return;
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            FShapeImage[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(255 - image->getColor(x, y));
    FShapeImageWidth = w;
    FShapeImageHeight = h;
    FUseShapeImage = true;
}

// Expects width * height bytes without row padding and already inverted, as FShapeImage of another
// brush holds them; they are stored unchanged.
void TPaintParam::SetShapeImage(const uint8_t* bytes, int32_t width, int32_t height) {
    clearShapeImage();
    if (bytes == nullptr || width <= 0 || height <= 0) return;
    try {
        FShapeImage.assign(bytes, bytes + static_cast<size_t>(width) * static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        clearShapeImage();
        return;
    }
    FShapeImageWidth = width;
    FShapeImageHeight = height;
    FUseShapeImage = true;
}

void TPaintParam::GetShapeImageParam(TShapeImageParam& out) const {
    out.Radius = FRadius;
    out.MinRadius = FMinRadius;
    out.Aspect = FAspect;
    out.Rotation = FRotation;
    out.AirMap = FAirMap;
    out.Flat = FFlat;
    out.Add = FAdd;
    out.UseShapeImage = FUseShapeImage;
    // Lends the brush's own buffer, so the pointer is valid until the image is replaced or cleared
    // or the brush is destroyed.
    out.ShapeImage = FShapeImage.empty() ? nullptr : FShapeImage.data();
    out.ShapeImageWidth = FShapeImageWidth;
    out.ShapeImageHeight = FShapeImageHeight;
    out.ShapeImageScale = FShapeImageScale;
    out.Digitize = FDigitize;
}

void TPaintParam::GetEffectCaption(int index, std::string& caption) const {
    GetPaintEffectCaption(FMode, index, caption);
    const bool waterColor = FMode == pmWaterColor3 || FMode == pmWaterColor4 || FMode == pmWaterColor5;
    if (waterColor && index == 2) caption = LoadResString(rsEffectRangeWaterColor);
}

void TPaintParam::GetChangeCaption(int index, std::string& hint) const {
    std::string caption;
    GetEffectCaption(index, caption);
    hint = FormatResString(rsEffectChangeHintFmt, caption.c_str(), caption.c_str());
}

float TPaintParam::RealRadius() const {
    if (!FUseShapeImage) return FRadius;
    return FShapeImageScale * static_cast<float>(std::max(FShapeImageWidth, FShapeImageHeight)) * 0.5f;
}

// Fixed without an image. With one the limit is computed from the picture's size, so a value
// obtained earlier is stale once the image changes.
float TPaintParam::ScaleMin() const {
    if (!FUseShapeImage) return 0.01f;
    float mn, mx;
    GetShapeImageScaleRange(FShapeImageWidth, FShapeImageHeight, mn, mx);
    return mn;
}

float TPaintParam::ScaleMax() const {
    if (!FUseShapeImage) return 5.0f;
    float mn, mx;
    GetShapeImageScaleRange(FShapeImageWidth, FShapeImageHeight, mn, mx);
    return mx;
}

float TPaintParam::RealRadiusMin() const {
    if (!FUseShapeImage) return 0.1f;
    return ScaleMin() * static_cast<float>(std::max(FShapeImageWidth, FShapeImageHeight)) * 0.5f;
}

float TPaintParam::RealRadiusMax() const {
    if (!FUseShapeImage) return 500.0f;
    return ScaleMax() * static_cast<float>(std::max(FShapeImageWidth, FShapeImageHeight)) * 0.5f;
}

// Leaves out the mode and what derives from it, the icon, the shape image with its scale, and
// FShapeId; Read handles those itself.
void TPaintParam::copyPlainFields(const TPaintParam& src) {
    FItemName = src.FItemName;
    FDensity = src.FDensity;
    FSpace = src.FSpace;
    FEffect1 = src.FEffect1;
    FEffect2 = src.FEffect2;
    FEffect3 = src.FEffect3;
    FPrsGamma = src.FPrsGamma;
    FPrsDensity = src.FPrsDensity;
    FPrsRadius = src.FPrsRadius;
    FUseGradient = src.FUseGradient;
    FUseTone = src.FUseTone;
    FInterpolateType = src.FInterpolateType;
    FSmoothLevel = src.FSmoothLevel;
    FRadius = src.FRadius;
    FMinRadius = src.FMinRadius;
    FWholeDrawRadius = src.FWholeDrawRadius;
    FHiDensityRadius = src.FHiDensityRadius;
    FAspect = src.FAspect;
    FRotation = src.FRotation;
    FAirMap = src.FAirMap;
    FFlat = src.FFlat;
    FAdd = src.FAdd;
    FSmoothEdge = src.FSmoothEdge;
    FDigitize = src.FDigitize;
}

// --- reading ---

bool TPaintParam::Read(const TPaintParam* src) {
    if (src == nullptr) return false;
    // Without this test SetDefaultParam would wipe the source before it is copied.
    if (src == this) return true;
    SetDefaultParam(src->FMode);
    copyPlainFields(*src);
    SetIconImage(src->FUserIcon ? src->FIconImage.get() : nullptr);
    if (src->FUseShapeImage) {
        SetShapeImage(src->FShapeImage.data(), src->FShapeImageWidth, src->FShapeImageHeight);
        FShapeImageScale = src->FShapeImageScale;
    } else {
        FShapeImageScale = 1.0f;
    }
    FShapeId = src->FShapeId;
    return true;
}

bool TPaintParam::Read(const TStroke* stroke) {
    if (stroke == nullptr) return false;
    uint8_t mode = FMode;
    // The return value can be ignored: an unknown draw mode leaves mode at the current FMode.
    DrawModeToPaintMode(mode, stroke->DrawMode());
    SetDefaultParam(mode);
    FDensity = stroke->getOpaque();
    FEffect1 = stroke->PenEffect();
    FEffect2 = stroke->PenEnv();
    FEffect3 = stroke->PenSpeed();
    FPrsGamma = stroke->PenGamma();
    FSmoothEdge = stroke->PenIfEdge();
    FPrsRadius = stroke->PenIfSize();
    FPrsDensity = stroke->PenIfTrans();
    FRadius = stroke->PenWidth();
    FMinRadius = stroke->PenMin() / 100.0f;
    setSpace(stroke->getPenSpacing());
    return true;
}

bool TPaintParam::Read(const CGradeMapObj* map, const CPenShapeObj* shape, const SPenRenderAttr& attr,
                       const SStrokeParam& param) {
    uint8_t mode;
    // Resolves the mode before any field is touched, so a failure here leaves the brush unchanged.
    if (map == nullptr || shape == nullptr || !RenderAttrToPaintMode(mode, attr)) return false;
    SetDefaultParam(mode);
    FUseGradient = false;
    FPrsRadius = param.enbPrsRadius;
    FPrsDensity = param.enbPrsOpaque;
    FWholeDrawRadius = static_cast<float>(param.everyFreqR);
    FHiDensityRadius = static_cast<float>(param.highDensityR);
    // Opacity and spacing come in thousandths, gamma in hundredths: an opacity of 500 gives 0.5, a
    // gamma of 150 gives 1.5.
    FDensity = static_cast<float>(param.opaque) / 1000.0f;
    setSpace(static_cast<float>(param.spacing) / 1000.0f);
    FPrsGamma = static_cast<float>(param.prsGamma) / 100.0f;
    FEffect1 = attr.param1.w0();
    FEffect2 = attr.param1.w1();
    FEffect3 = attr.param2.w0();
    FUserIcon = false;
    // Must come before the map values: it fills FAirMap, FFlat and FAdd from the nib's own
    // gradation, and the separate map then overrides them.
    const bool ok = Read(shape);
    const SGradeMapParam& gm = map->Param();
    FAirMap = GradeMapToPaintAirMap(gm.mapType);
    FFlat = static_cast<float>(gm.flatRate) / 1000.0f;
    FAdd = static_cast<float>(gm.addRate) / 1000.0f;
    return ok;
}

// Interprets the nib by the mode already set and does not reset it, so the right mode must be in
// place before the call.
bool TPaintParam::Read(const CPenShapeObj* shape) {
    if (shape == nullptr) return false;
    const SPenParam& pp = shape->getPenParam();
    const SGradeMapParam& gm = shape->getGradeMap();
    FDigitize = shape->isAntiOff();
    FMinRadius = static_cast<float>(pp.radiusMin) / 1000.0f;
    FAspect = static_cast<float>(pp.flatRate) / 1000.0f;
    FRotation = static_cast<float>(pp.degree) / 10.0f;
    if (IsFormerPaintLevel(FPaintLevel)) {
        TkV2PenAttr v2;
        shape->getFormerData(v2);
        FAirMap = AirMapToPaintAirMap(v2.AirMapType);
    } else {
        FAirMap = GradeMapToPaintAirMap(gm.mapType);
    }
    FFlat = static_cast<float>(gm.flatRate) / 1000.0f;
    FAdd = static_cast<float>(gm.addRate) / 1000.0f;
    FSmoothEdge = false;
    // True for the pl1 and pl2 modes. They do not keep the nib's picture; it just supplies the
    // radius.
    if (FMode <= pmDodge3) {
        FAspect = 1.0f;
        FRotation = 0.0f;
        FFlat = 0.0f;
        FAdd = 0.0f;
        FDigitize = true;
        if (shape->hasImage()) {
            const TChannel* img = shape->Image();
            // Half of the longer side in whole pixels: 65 by 48 gives max(32, 24) = 32.
            FRadius = static_cast<float>(std::max(img->Width() / 2, img->Height() / 2));
        } else {
            FRadius = static_cast<float>(pp.radius) / 100.0f;
        }
        clearShapeImage();
        FShapeImageScale = 1.0f;
    } else if (shape->hasImage()) {
        // FRadius is not set in this branch, because the size of an image nib follows from picture
        // and scale, as in RealRadius.
        SetShapeImage(shape->Image());
        FShapeImageScale = shape->getImageScale();
    } else {
        FRadius = static_cast<float>(pp.radius) / 100.0f;
        clearShapeImage();
        FShapeImageScale = 1.0f;
    }
    FShapeId = shape->ID();
    return true;
}

bool TPaintParam::Read(const SPenParamKV2& p) {
    SetDefaultParam(FMode);
    FDensity = p.opaque;
    setSpace(p.spacing);
    FEffect1 = p.effect;
    FEffect2 = p.env;
    FEffect3 = p.speed;
    FPrsGamma = p.gamma;
    FPrsDensity = p.ifTrans;
    FPrsRadius = p.ifSize;
    FUseGradient = p.useGrad;
    FUseTone = p.useTone;
    FRadius = p.width;
    FMinRadius = p.min / 100.0f;
    if (HasParam(FSupportParams, ppAirMap))
        FAirMap = AirMapToPaintAirMap(p.airMap);
    else if (HasParam(FSupportParams, ppSmoothEdge))
        FSmoothEdge = p.ifEdge;
    return true;
}

bool TPaintParam::Read(const TkV2PenAttr& attr) {
    // Tested first because pmEraser3 and pmWaterColor3 offer both parameters. For them the edge
    // flag alone picks the shape, circle or flat, and AirMapType is ignored.
    if (HasParam(FSupportParams, ppSmoothEdge)) {
        FSmoothEdge = attr.SmoothEdge;
        FAirMap = attr.SmoothEdge ? pamCircle : pamFlat;
    } else if (HasParam(FSupportParams, ppAirMap)) {
        FAirMap = AirMapToPaintAirMap(attr.AirMapType);
    }
    return true;
}

// --- writing ---

bool TPaintParam::Write(TStroke* stroke) const {
    if (stroke == nullptr) return false;
    // The draw mode does not carry the level, so a pl4 or pl5 brush read back from the stroke
    // becomes an earlier mode.
    stroke->SetDrawMode(PaintModeToDrawMode(FMode));
    stroke->setOpaque(FDensity);
    stroke->SetPenEffect(FEffect1);
    stroke->SetPenEnv(FEffect2);
    stroke->SetPenGamma(FPrsGamma);
    stroke->SetPenIfEdge(FSmoothEdge);
    stroke->SetPenIfSize(FPrsRadius);
    stroke->SetPenIfTrans(FPrsDensity);
    stroke->SetPenMin(FMinRadius * 100.0f);
    stroke->setPenSpacing(FSpace);
    stroke->SetPenSpeed(FEffect3);
    stroke->SetPenWidth(FRadius);
    if (HasParam(FSupportParams, ppAirMap))
        stroke->setAirMapField(PaintAirMapToAirMap(FAirMap));
    else if (HasParam(FSupportParams, ppSmoothEdge))
        stroke->SetPenIfEdge(FSmoothEdge);
    if (stroke->isGradationSupported()) stroke->switchGradation(FUseGradient, true);
    if (stroke->isScreenToneSupported()) stroke->switchScreenTone(FUseTone, true);
    return true;
}

bool TPaintParam::Write(SStrokeParam& p) const {
    InitStrokeParam(p);
    p.enbPrsOpaque = FPrsDensity;
    p.enbPrsRadius = FPrsRadius;
    p.opaque = TruncSat(FDensity * 1000.0f);
    // Rounded to hundredths before scaling, so the result is a multiple of 10 unless the minimum
    // applies: 0.126 gives 12.6, then 13, then 130.
    p.spacing = std::max(RoundAway(FSpace * 100.0f) * 10, kMinStrokeSpacing);
    p.prsGamma = TruncSat(FPrsGamma * 100.0f);
    p.everyFreqR = RoundAway(FWholeDrawRadius);
    p.highDensityR = RoundAway(FHiDensityRadius);
    p.smooth = FSmoothLevel;
    p.interpolateType = FInterpolateType;
    return true;
}

bool TPaintParam::Write(SPenRenderAttr& attr) const {
    // Comes first because it resets attr and would erase the effect words set below.
    if (!PaintModeToRenderAttr(attr, FMode)) return false;
    attr.param1.setW0(EffectWord(FEffect1));
    attr.param1.setW1(EffectWord(FEffect2));
    attr.param2.setW0(EffectWord(FEffect3));
    return true;
}

bool TPaintParam::Write(SPenParam& p) const {
    p = SPenParam{1000, 1000, 0, 1000};
    // For an image nib the radius field carries the scale instead, as a percentage in hundredths:
    // scale 0.5 gives 50, then 5000. A plain radius of 15 gives 1500.
    const float r = FUseShapeImage ? FShapeImageScale * 100.0f : FRadius;
    p.radius = RoundAway(r * 100.0f);
    p.radiusMin = RoundAway(FMinRadius * 1000.0f);
    p.flatRate = std::clamp(RoundAway(FAspect * 1000.0f), 0, 1000);
    // Tenths of a degree, wrapped to 0 to 3599. The % operator keeps the sign, so -45 degrees
    // gives -450, and adding 3600 makes it 3150.
    int32_t d = RoundAway(FRotation * 10.0f) % 3600;
    if (d < 0) d += 3600;
    p.degree = d;
    return true;
}

// Returns true when the brush's shape has a grade map type of its own. For pamFlat and pamNo it
// returns false but still fills p with a substitute, so false does not mean that p is unset.
bool TPaintParam::Write(SGradeMapParam& p) const {
    InitGradeMapParam(p);
    p.flatRate = std::clamp(RoundAway(FFlat * 1000.0f), 0, 1000);
    p.addRate = std::clamp(RoundAway(FAdd * 1000.0f), 0, 1000);
    if (FAirMap != pamFlat && FAirMap != pamNo) {
        p.mapType = PaintAirMapToGradeMap(FAirMap);
        return true;
    }
    // The pamt2 and pamtNo families imitate a flat shape with a linear map at flat rate 900,
    // replacing the rate from FFlat; pamt4 keeps that rate.
    switch (FSupportAirMaps) {
        case pamt2:
            if (FAirMap == pamFlat) {
                p.mapType = GMAP_LINEAR;
                p.flatRate = 900;
            } else {
                p.mapType = 255;
            }
            break;
        case pamtNo:
            if (FSmoothEdge) {
                p.mapType = GMAP_CIRCLE;
            } else {
                p.mapType = GMAP_LINEAR;
                p.flatRate = 900;
            }
            break;
        default: p.mapType = GMAP_LINEAR; break;
    }
    return false;
}

bool TPaintParam::Write(SPenAttr& attr) const {
    SetAntiOff(attr, FDigitize);
    return true;
}

bool TPaintParam::Write(TkV2PenAttr& attr) const {
    attr = TkV2PenAttr{0, false};
    // Same precedence as the Read from this record: the edge flag also sets the map, ABMAP_CIRCLE
    // when on and ABMAP_FLAT90 when off.
    if (HasParam(FSupportParams, ppSmoothEdge)) {
        attr.SmoothEdge = FSmoothEdge;
        attr.AirMapType = PaintAirMapToAirMap(FSmoothEdge ? pamCircle : pamFlat);
    } else if (HasParam(FSupportParams, ppAirMap)) {
        attr.AirMapType = PaintAirMapToAirMap(FAirMap);
    }
    return true;
}

// Fills either v2 or gm, depending on the level, and leaves the other untouched. Since Write(gm)
// is false for pamFlat and pamNo, a pl4 or pl5 brush with such a shape refuses the nib; pl1 and
// pl2 brushes do not take that path.
bool TPaintParam::writeShapeRecords(SPenParam& pp, SPenAttr& pa, SGradeMapParam& gm, TkV2PenAttr& v2) const {
    if (!Write(pp) || !Write(pa)) return false;
    if (IsFormerPaintLevel(FPaintLevel)) return Write(v2);
    return Write(gm);
}

bool TPaintParam::Write(CPenShapeObj* shape) const {
    if (shape == nullptr) return false;
    // Everything that can fail is settled before the nib changes, so a refused write leaves the
    // nib, and its image, as they were.
    SPenParam pp;
    SPenAttr pa;
    SGradeMapParam gm;
    TkV2PenAttr v2;
    if (!writeShapeRecords(pp, pa, gm, v2)) return false;
    std::unique_ptr<TChannel> image;
    if (FUseShapeImage) {
        image = std::make_unique<TChannel>(FShapeImageWidth, FShapeImageHeight);
        if (!image->isEnable()) return false;
        // Undoes the inversion made by SetShapeImage: a stored 255 returns to 0.
        for (int32_t y = 0; y < FShapeImageHeight; ++y)
            for (int32_t x = 0; x < FShapeImageWidth; ++x)
                *image->seek(x, y) = static_cast<uint8_t>(255 - FShapeImage[static_cast<size_t>(y) * FShapeImageWidth + x]);
    }
    // Done whether or not the brush has an image, so a plain brush removes the nib's old picture.
    shape->clearImage();
    if (IsFormerPaintLevel(FPaintLevel))
        shape->setData(v2, pp, pa);
    else
        shape->setData(&gm, &pp, &pa);
    if (image != nullptr) {
        shape->attachImage(std::move(image), false);
        // The zoom is passed in percent, so a scale of 0.5 becomes 50.
        shape->changeZoom(RoundAway(FShapeImageScale * 100.0f));
    }
    // Puts back the ID that Read took, so reading a nib and writing it again keeps its ID.
    shape->__setID(FShapeId);
    return true;
}

// Assigns the fields one by one without clearing p, so whatever else the caller stored there
// survives.
bool TPaintParam::Write(SPenParamKV2& p) const {
    p.opaque = FDensity;
    p.spacing = FSpace;
    p.effect = FEffect1;
    p.env = FEffect2;
    p.speed = FEffect3;
    p.gamma = FPrsGamma;
    p.ifTrans = FPrsDensity;
    p.ifSize = FPrsRadius;
    p.useGrad = FUseGradient;
    p.useTone = FUseTone;
    p.width = FRadius;
    p.min = FMinRadius * 100.0f;
    if (HasParam(FSupportParams, ppAirMap))
        p.airMap = PaintAirMapToAirMap(FAirMap);
    else if (HasParam(FSupportParams, ppSmoothEdge))
        p.ifEdge = FSmoothEdge;
    return true;
}
