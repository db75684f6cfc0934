#pragma once
// Fixed tables between the brush modes (TPaintMode) and everything they map to: engine generation,
// offered parameters, air-map family, stroke draw mode, render attributes, preset kind, effect
// captions and default names; plus the blend modes as the user sees them and the air-map curves.

#include <cstdint>
#include <string>

#include "brush/engine_records.h"
#include "brush/tool_model.h"
#include "base/modedef.h"

enum TPaintLevel : uint8_t { pl1, pl2, pl4, pl5 };

enum TPenMethodType : uint8_t {
    pmtPencil, pmtEraser, pmtWaterColor, pmtAirBrush, pmtBlur, pmtFingerTip, pmtBurn, pmtDodge, pmtPencil4,
    pmtEraser4, pmtWaterColor4, pmtAirBrush4, pmtBlur4, pmtFingerTip4, pmtSpread4, pmtBurn4, pmtDodge4,
    pmtPencil5, pmtEraser5, pmtWaterColor5, pmtAirBrush5,
};
constexpr int kPenMethodTypeCount = 21;

enum TPaintParamType : uint8_t {
    ppItemName, ppUserIcon, ppDensity, ppSpace, ppEffect1, ppEffect2, ppEffect3, ppPrsGamma, ppPrsDensity,
    ppPrsRadius, ppUseGradient, ppUseTone, ppInterpolateType, ppSmoothLevel, ppRadius, ppMinRadius, ppAspect,
    ppRotation, ppAirMap, ppFlat, ppAdd, ppShapeImage, ppSmoothEdge, ppDigitize,
};
// Set of TPaintParamType, bit n = value n.
using TPaintParamTypes = uint32_t;
constexpr TPaintParamTypes PP(TPaintParamType t) { return TPaintParamTypes{1} << t; }
constexpr bool HasParam(TPaintParamTypes set, TPaintParamType t) { return (set & PP(t)) != 0; }

enum TPaintAirMap : uint8_t { pamLinear, pamGamma, pamFlat, pamCircle, pamSquare, pamRoundTop, pamPinTop, pamNo };
constexpr int kPaintAirMapCount = 8;
enum TPaintAirMapType : uint8_t { pamtNo, pamt2, pamt4 };

enum TBlendMode : uint8_t {
    bmPassThrough, bmStandard, bmLighten, bmScreen, bmDodge, bmDodgeLinear, bmDarken, bmMultiple, bmBurn,
    bmBurnLinear, bmBurnLinearNega, bmOverlay, bmSoftlight, bmHardlight, bmVividlight, bmLinearlight, bmPinlight,
    bmDifference, bmExclusion, bmHue, bmSaturation, bmColor, bmLuminosity,
};
constexpr int kBlendModeCount = 23;

enum TInterpolateType : uint8_t { itLinear, itBSpline };

// Out-of-range modes (from files and events) answer the "none" value of each table: level pl1,
// no parameters, family pamtNo, draw mode DM_MAX_NUM.
TPaintLevel PaintModeToPaintLevel(uint8_t mode);
TPaintParamTypes PaintModeSupportParams(uint8_t mode);
TPaintAirMapType PaintModeAirMapType(uint8_t mode);
uint8_t PaintModeToDrawMode(uint8_t mode);
bool IsFormerPaintLevel(uint8_t level);
uint8_t PenMethodTypeToPaintMode(uint8_t level, uint8_t type, uint8_t fallback);
uint8_t PaintModeToPenMethodType(uint8_t mode);
bool RenderAttrToPaintMode(uint8_t& mode, const SPenRenderAttr& attr);
bool PaintModeToRenderAttr(SPenRenderAttr& attr, uint8_t mode);
bool DrawModeToPaintMode(uint8_t& mode, uint8_t drawMode);
TLayerMode BlendModeToLayerMode(uint8_t bm);
TBlendMode LayerModeToBlendMode(uint8_t lm);
uint8_t PaintAirMapToAirMap(uint8_t pam);
uint8_t PaintAirMapToGradeMap(uint8_t pam);  // 255: no map
uint8_t AirMapToPaintAirMap(uint8_t airMap);
uint8_t GradeMapToPaintAirMap(uint8_t gradeMap);

using fptrAirMapFunc = float (*)(float x);
fptrAirMapFunc GetAirMapFunc(uint8_t airMap);
void GetPaintEffectCaption(uint8_t mode, int index, std::string& caption);
// The name of a mode's default brush ("鉛筆", "消しゴム", ...); empty beyond the enumeration.
std::string PaintModeDefaultName(uint8_t mode);
