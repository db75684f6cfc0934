/*
 * Answers lookups between brush modes and the engine, stroke, layer and caption values tied to
 * them, using constant tables indexed directly by enumeration value. A mode leads to its kModes
 * row; the way back uses smaller tables, a search or a switch, and often folds several inputs into
 * one, so a round trip can end on another mode. Indexing is preceded by a range check because the
 * numbers may come from files. The order of the table entries is therefore part of the contract
 * with the enumerations.
 */
#include "brush/paint_mode_tables.h"

#include <cmath>

#include "base/resource_strings.h"

namespace {

constexpr TPaintParamTypes kCommon = PP(ppItemName) | PP(ppDensity) | PP(ppPrsGamma) | PP(ppPrsRadius) |
                                     PP(ppRadius) | PP(ppMinRadius);
constexpr TPaintParamTypes kIcon = PP(ppUserIcon);
constexpr TPaintParamTypes kEffects3 = PP(ppEffect1) | PP(ppEffect2) | PP(ppEffect3);
// Holds ppAirMap but not ppSmoothEdge, which settles the branch TPaintParam takes when it reads or
// writes the air map of a pl4 or pl5 brush.
constexpr TPaintParamTypes kLevel4 = kCommon | kIcon | PP(ppSpace) | PP(ppPrsDensity) | PP(ppUseGradient) |
                                     PP(ppUseTone) | PP(ppAspect) | PP(ppRotation) | PP(ppAirMap) | PP(ppFlat) |
                                     PP(ppAdd) | PP(ppShapeImage) | PP(ppDigitize);
constexpr TPaintParamTypes kLevel5 = kLevel4 | PP(ppInterpolateType) | PP(ppSmoothLevel);

// Rows may share drawMode and renderMode, so further fields tell them apart: burn and dodge both
// use PRMODE_GammaL and differ in subRenderMode 0 and 1, while airbrush and pencil both use
// PRMODE_Std and differ in renderType 0 and 1.
struct SModeRow {
    TPaintLevel level;
    TPaintAirMapType family;
    uint8_t drawMode;
    uint8_t renderMode;
    uint8_t subRenderMode;
    uint8_t renderType;
    // Equals the row index minus 1, except in row 0, which shares pmtBlur with pmBlur3.
    // PenMethodTypeToPaintMode relies on this offset.
    uint8_t preset;
    TPaintParamTypes params;
    TResString name;
};

// Position is the key, so a row out of step with TPaintMode gives wrong answers without any error.
// Row 0 is the lone pl1 mode, rows 1 to 8 are pl2, 9 to 17 pl4 and 18 to 21 pl5; the version
// comparisons in PaintModeToRenderAttr depend on this grouping.
constexpr SModeRow kModes[kPaintModeCount] = {
    {pl1, pamtNo, DM_BLUR2, PRMODE_Blur, 0, 0, pmtBlur, kCommon | PP(ppEffect1), rsToolBlur},
    {pl2, pamtNo, DM_PEN, PRMODE_Std, 0, 1, pmtPencil,
     kCommon | kIcon | PP(ppPrsDensity) | PP(ppUseGradient) | PP(ppUseTone), rsToolPencil},
    {pl2, pamtNo, DM_ERASE, PRMODE_Erase, 0, 0, pmtEraser,
     kCommon | kIcon | PP(ppPrsDensity) | PP(ppAirMap) | PP(ppSmoothEdge), rsToolEraser},
    {pl2, pamtNo, DM_WC, PRMODE_WC, 0, 0, pmtWaterColor,
     kCommon | kIcon | kEffects3 | PP(ppPrsDensity) | PP(ppUseGradient) | PP(ppUseTone) | PP(ppAirMap) |
         PP(ppSmoothEdge),
     rsToolWaterColor},
    {pl2, pamt2, DM_AIRBRUSH, PRMODE_Std, 0, 0, pmtAirBrush,
     kCommon | kIcon | PP(ppSpace) | PP(ppPrsDensity) | PP(ppUseGradient) | PP(ppUseTone) | PP(ppAirMap),
     rsToolAirBrush},
    {pl2, pamtNo, DM_BLUR, PRMODE_Blur, 0, 0, pmtBlur, kCommon | kIcon | PP(ppEffect1) | PP(ppUseTone), rsToolBlur},
    {pl2, pamt2, DM_RUBPEN, PRMODE_RubDouble, 0, 0, pmtFingerTip,
     kCommon | kIcon | PP(ppSpace) | PP(ppPrsDensity) | PP(ppUseTone) | PP(ppAirMap), rsToolFingerTip},
    {pl2, pamt2, DM_DARKEN, PRMODE_GammaL, 0, 0, pmtBurn,
     kCommon | kIcon | PP(ppSpace) | PP(ppEffect1) | PP(ppPrsDensity) | PP(ppUseTone) | PP(ppAirMap), rsBlendBurn},
    {pl2, pamt2, DM_LIGHTEN, PRMODE_GammaL, 1, 0, pmtDodge,
     kCommon | kIcon | PP(ppSpace) | PP(ppEffect1) | PP(ppPrsDensity) | PP(ppUseTone) | PP(ppAirMap), rsBlendDodge},
    {pl4, pamt4, DM_PEN, PRMODE_Std, 0, 1, pmtPencil4, kLevel4, rsToolPencil},
    {pl4, pamt4, DM_ERASE, PRMODE_Erase, 0, 0, pmtEraser4, kLevel4, rsToolEraser},
    {pl4, pamt4, DM_WC, PRMODE_WC, 0, 0, pmtWaterColor4, kLevel4 | kEffects3, rsToolWaterColor},
    {pl4, pamt4, DM_AIRBRUSH, PRMODE_Std, 0, 0, pmtAirBrush4, kLevel4, rsToolAirBrush},
    {pl4, pamt4, DM_BLUR, PRMODE_Blur, 0, 0, pmtBlur4, kLevel4 | PP(ppEffect1), rsToolBlur},
    {pl4, pamt4, DM_RUBPEN, PRMODE_RubDouble, 0, 0, pmtFingerTip4, kLevel4, rsToolFingerTip},
    {pl4, pamt4, DM_RUBPEN, PRMODE_RubSingle, 0, 0, pmtSpread4, kLevel4, rsToolSpread},
    {pl4, pamt4, DM_DARKEN, PRMODE_GammaL, 0, 0, pmtBurn4, kLevel4 | PP(ppEffect1), rsBlendBurn},
    {pl4, pamt4, DM_LIGHTEN, PRMODE_GammaL, 1, 0, pmtDodge4, kLevel4 | PP(ppEffect1), rsBlendDodge},
    {pl5, pamt4, DM_PEN, PRMODE_Std, 0, 1, pmtPencil5, kLevel5, rsToolPencil},
    {pl5, pamt4, DM_ERASE, PRMODE_Erase, 0, 0, pmtEraser5, kLevel5, rsToolEraser},
    {pl5, pamt4, DM_WC, PRMODE_WC, 0, 0, pmtWaterColor5, kLevel5 | kEffects3, rsToolWaterColor},
    {pl5, pamt4, DM_AIRBRUSH, PRMODE_Std, 0, 0, pmtAirBrush5, kLevel5, rsToolAirBrush},
};

// Indexed by draw mode. The results are pl1 and pl2 modes alone, so pmPencil5 written out as
// DM_PEN cannot come back as pmPencil5.
constexpr uint8_t kDrawModeToPaintMode[DM_MAX_NUM] = {
    pmPencil3, pmWaterColor3, pmBlur3, pmEraser3, pmBlur1, pmAirBrush3, pmFingerTip3, pmBurn3, pmDodge3,
};

// Indexed by TBlendMode. No layer mode is listed twice, which lets LayerModeToBlendMode search
// this same table for the inverse.
constexpr TLayerMode kBlendToLayer[kBlendModeCount] = {
    LM_PASSTHROUGH, LM_STD, LM_LIGHT, LM_SCR, LM_DODGE, LM_ADD, LM_DARK, LM_MUL, LM_BURN, LM_SUBNEG, LM_SUB,
    LM_OVLY, LM_SOFTLIGHT, LM_HARDLIGHT, LM_VIVIDLIGHT, LM_LINEARLIGHT, LM_PINLIGHT, LM_DIF, LM_EXCLUSION, LM_HUE,
    LM_SATURATION, LM_COLOR, LM_LUMINOSITY,
};

// Lossy: pamGamma, pamFlat and pamSquare share ABMAP_FLAT90, and pamNo shares ABMAP_LINEAR with
// pamLinear, so the way back cannot tell them apart.
constexpr uint8_t kPamToAirMap[kPaintAirMapCount] = {ABMAP_LINEAR, ABMAP_FLAT90, ABMAP_FLAT90, ABMAP_CIRCLE,
                                                     ABMAP_FLAT90, ABMAP_ROUNDTOP, ABMAP_PINTOP, ABMAP_LINEAR};
// pamFlat has no grade map of its own and shares GMAP_CIRCLE here; TPaintParam::Write deals with
// pamFlat and pamNo before it looks in this table.
constexpr uint8_t kPamToGradeMap[kPaintAirMapCount] = {GMAP_LINEAR, GMAP_GAMMA,    GMAP_CIRCLE, GMAP_CIRCLE,
                                                       GMAP_SQUARE, GMAP_ROUNDTOP, GMAP_PINTOP, 255};
constexpr uint8_t kAirMapToPam[ABMAP_MAX_NUM + 1] = {pamFlat, pamCircle, pamRoundTop, pamLinear, pamPinTop, pamNo};
constexpr uint8_t kGradeMapToPam[GMAP_MAX_NUM + 1] = {pamCircle, pamSquare, pamRoundTop, pamLinear,
                                                      pamGamma,  pamPinTop, pamNo};

// The curves expect x from 0 to 1 and, apart from CurveFlat, fall from 1 at x = 0 to 0 at x = 1.
// Beyond 1, CurveGamma and CurveCircle yield NaN, from a fractional power or a root of a negative
// number.
float CurveLinear(float x) { return 1.0f - x; }
float CurveGamma(float x) {
    // The exponent, about 1.74, makes the curve pass through 0.3 at x = 0.5, where CurveLinear
    // gives 0.5.
    static const float k = static_cast<float>(std::log(0.3) / std::log(0.5));
    return std::pow(1.0f - x, k);
}
float CurveFlat(float) { return 1.0f; }
float CurveCircle(float x) { return std::sqrt(1.0f - x * x); }
float CurveSquare(float x) { return 1.0f - x * x; }
float CurveRoundTop(float x) { return 2.0f * x * x * x - 3.0f * x * x + 1.0f; }
float CurvePinTop(float x) {
    const float w = 1.0f - x;
    return 1.0f - std::sqrt(1.0f - w * w);
}

}  // namespace

TPaintLevel PaintModeToPaintLevel(uint8_t mode) { return mode < kPaintModeCount ? kModes[mode].level : pl1; }
TPaintParamTypes PaintModeSupportParams(uint8_t mode) { return mode < kPaintModeCount ? kModes[mode].params : 0; }
TPaintAirMapType PaintModeAirMapType(uint8_t mode) { return mode < kPaintModeCount ? kModes[mode].family : pamtNo; }
uint8_t PaintModeToDrawMode(uint8_t mode) { return mode < kPaintModeCount ? kModes[mode].drawMode : uint8_t{DM_MAX_NUM}; }
bool IsFormerPaintLevel(uint8_t level) { return level == pl1 || level == pl2; }

// Adds 1 because mode 0, pmBlur1, has no preset of its own: pmtPencil5 is 17 and becomes mode 18,
// pmPencil5. The level is checked but does not select the mode; pl1, an unknown level or a type of
// 21 and above returns fallback.
uint8_t PenMethodTypeToPaintMode(uint8_t level, uint8_t type, uint8_t fallback) {
    if (level != pl2 && level != pl4 && level != pl5) return fallback;
    if (type >= kPenMethodTypeCount) return fallback;
    return static_cast<uint8_t>(type + 1);
}

uint8_t PaintModeToPenMethodType(uint8_t mode) { return mode < kPaintModeCount ? kModes[mode].preset : 255; }

// Where two modes share version and render mode, bit 0 of renderType or a nonzero subRenderMode
// decides. The result goes through m, so a false return leaves the caller's mode as it was.
bool RenderAttrToPaintMode(uint8_t& mode, const SPenRenderAttr& attr) {
    const bool std1 = (attr.renderType & 1) != 0;
    const bool sub = attr.subRenderMode != 0;
    uint8_t m;
    switch (attr.renderVersion) {
        case prVersion2:
            switch (attr.renderMode) {
                case PRMODE_Std: m = std1 ? pmPencil3 : pmAirBrush3; break;
                case PRMODE_WC: m = pmWaterColor3; break;
                case PRMODE_Blur: m = pmBlur3; break;
                case PRMODE_Erase: m = pmEraser3; break;
                case PRMODE_RubSingle:
                case PRMODE_RubDouble: m = pmFingerTip3; break;
                case PRMODE_GammaL: m = sub ? pmDodge3 : pmBurn3; break;
                default: return false;
            }
            break;
        case prVersion4:
        case prVersion5: {
            const bool v5 = attr.renderVersion == prVersion5;
            switch (attr.renderMode) {
                case PRMODE_Std: m = std1 ? (v5 ? pmPencil5 : pmPencil4) : (v5 ? pmAirBrush5 : pmAirBrush4); break;
                case PRMODE_WC: m = v5 ? pmWaterColor5 : pmWaterColor4; break;
                // There is no pl5 blur, rub, burn or dodge, so for these a prVersion5 attribute
                // yields the pl4 mode.
                case PRMODE_Blur: m = pmBlur4; break;
                case PRMODE_Erase: m = v5 ? pmEraser5 : pmEraser4; break;
                case PRMODE_RubSingle: m = pmSpread4; break;
                case PRMODE_RubDouble: m = pmFingerTip4; break;
                case PRMODE_GammaL: m = sub ? pmDodge4 : pmBurn4; break;
                default: return false;
            }
            break;
        }
        default: return false;
    }
    mode = m;
    return true;
}

// Resets attr, so effect words must be set after this call. The version comes from the mode's
// position: pmBurn3 gives prVersion2 and pmBurn4 prVersion4. A mode beyond the table returns
// false, with prVersion5 already set.
bool PaintModeToRenderAttr(SPenRenderAttr& attr, uint8_t mode) {
    attr = SPenRenderAttr{};
    attr.renderVersion = mode <= pmDodge3 ? prVersion2 : mode <= pmDodge4 ? prVersion4 : prVersion5;
    attr.renderType = 0;
    if (mode >= kPaintModeCount) return false;
    attr.renderMode = kModes[mode].renderMode;
    attr.subRenderMode = kModes[mode].subRenderMode;
    attr.renderType = kModes[mode].renderType;
    return true;
}

bool DrawModeToPaintMode(uint8_t& mode, uint8_t drawMode) {
    if (drawMode >= DM_MAX_NUM) return false;
    mode = kDrawModeToPaintMode[drawMode];
    return true;
}

TLayerMode BlendModeToLayerMode(uint8_t bm) { return bm < kBlendModeCount ? kBlendToLayer[bm] : LM_STD; }

TBlendMode LayerModeToBlendMode(uint8_t lm) {
    for (uint8_t bm = 0; bm < kBlendModeCount; ++bm)
        if (kBlendToLayer[bm] == lm) return static_cast<TBlendMode>(bm);
    return bmStandard;  // LM_MAX_NUM and anything beyond
}

uint8_t PaintAirMapToAirMap(uint8_t pam) { return pam < kPaintAirMapCount ? kPamToAirMap[pam] : uint8_t{ABMAP_LINEAR}; }
uint8_t PaintAirMapToGradeMap(uint8_t pam) { return pam < kPaintAirMapCount ? kPamToGradeMap[pam] : 255; }
uint8_t AirMapToPaintAirMap(uint8_t airMap) { return airMap <= ABMAP_MAX_NUM ? kAirMapToPam[airMap] : uint8_t{pamNo}; }
uint8_t GradeMapToPaintAirMap(uint8_t gradeMap) { return gradeMap <= GMAP_MAX_NUM ? kGradeMapToPam[gradeMap] : uint8_t{pamNo}; }

// Takes TPaintAirMap values, not ABMAP_ ones. pamFlat, pamNo and unknown values get the constant
// curve, so the returned pointer is not null.
fptrAirMapFunc GetAirMapFunc(uint8_t airMap) {
    switch (airMap) {
        case pamLinear: return CurveLinear;
        case pamGamma: return CurveGamma;
        case pamCircle: return CurveCircle;
        case pamSquare: return CurveSquare;
        case pamRoundTop: return CurveRoundTop;
        case pamPinTop: return CurvePinTop;
        default: return CurveFlat;
    }
}

// An index outside 0 to 2, or a mode not listed, gets the generic rsEffect. Modes with one named
// effect show the tool's name at the other indexes: pmBurn4 gives rsEffectExposure at 0 and
// rsBlendBurn at 1.
void GetPaintEffectCaption(uint8_t mode, int index, std::string& caption) {
    TResString id = rsEffect;
    if (index >= 0 && index <= 2) {
        switch (mode) {
            case pmBlur1:
            case pmBlur3:
            case pmBlur4: id = index == 0 ? rsEffectBlurStrength : rsToolBlur; break;
            case pmWaterColor3:
            case pmWaterColor4:
            case pmWaterColor5: id = index == 0 ? rsEffectSpread : index == 1 ? rsEffectBlur : rsEffectRange; break;
            case pmBurn3:
            case pmBurn4: id = index == 0 ? rsEffectExposure : rsBlendBurn; break;
            case pmDodge3:
            case pmDodge4: id = index == 0 ? rsEffectExposure : rsBlendDodge; break;
            default: break;
        }
    }
    caption = LoadResString(id);
}

std::string PaintModeDefaultName(uint8_t mode) {
    return mode < kPaintModeCount ? LoadResString(kModes[mode].name) : std::string();
}
