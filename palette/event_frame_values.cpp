/*
 * Turns a TPaintParam into the texts and flags that describe a brush being played.
 * EventFrameValues reads the supported parameters and the mode, then fills a fresh
 * SEventFrameValues: the hint through PlayBrushHint, the rows through Whole and OneDecimal, the
 * switches straight from the brush. Nothing is kept between calls, and the brush is not changed.
 */
#include "palette/event_frame_values.h"

#include <cmath>
#include <cstdio>

#include "brush/paint_mode_tables.h"
#include "brush/paint_param.h"
#include "controls/num_mngr.h"

namespace {

const char* ModeName(uint8_t mode)
{
    switch (mode) {
        case pmBlur1: case pmBlur3: case pmBlur4: return "ぼかし";
        case pmPencil3: case pmPencil4: case pmPencil5: return "鉛筆";
        case pmEraser3: case pmEraser4: case pmEraser5: return "消しゴム";
        case pmWaterColor3: case pmWaterColor4: case pmWaterColor5: return "透明水彩";
        case pmAirBrush3: case pmAirBrush4: case pmAirBrush5: return "エアーブラシ";
        case pmFingerTip3: case pmFingerTip4: return "指先";
        case pmSpread4: return "のばし";
        case pmBurn3: case pmBurn4: return "焼き込み";
        case pmDodge3: case pmDodge4: return "覆い焼き";
        default: return "";
    }
}

// Values shown as whole numbers are cut, not rounded, as the frame always showed them.
std::string Whole(float v) { return std::to_string(int32_t(std::trunc(v))); }

std::string OneDecimal(float v) { return FormatNumber("%1.1f", v); }

}  // namespace

std::string PlayBrushHint(uint8_t mode)
{
    const std::string name = ModeName(mode);
    // Both tests are ranges over the mode numbers, so the enumerator order decides the suffix; a
    // mode in neither range keeps its bare name.
    if (mode >= pmBlur1 && mode <= pmDodge3) return name + " - 3互換";
    if (mode >= pmPencil4 && mode <= pmAirBrush4) return name + " - 4互換";
    return name;
}

SEventFrameValues EventFrameValues(const TPaintParam& p)
{
    SEventFrameValues v;
    const TPaintParamTypes s = p.SupportParams();
    const uint8_t mode = p.Mode();
    v.brushHint = PlayBrushHint(mode);
    // An image nib is sized by its scale in per cent, ahead of the radius in pixels. When neither
    // branch applies, radiusShown stays false and the row stays empty.
    if (HasParam(s, ppShapeImage) && p.UseShapeImage()) {
        v.radiusShown = true;
        v.radius = {"最大半径", OneDecimal(p.FShapeImageScale * 100.0f), "%"};
    } else if (HasParam(s, ppRadius)) {
        v.radiusShown = true;
        v.radius = {"最大半径", OneDecimal(p.FRadius), "px"};
    }
    v.minRadiusShown = HasParam(s, ppMinRadius);
    // Filled in whatever the flag says, so a reader must test minRadiusShown first; density and
    // space work the same way. A fraction of 0.457 reads 45.
    v.minRadius = {"最小半径", Whole(p.FMinRadius * 100.0f), "%"};
    v.densityShown = HasParam(s, ppDensity);
    v.density = {"不透明度", Whole(p.FDensity * 100.0f), "%"};
    v.spaceShown = HasParam(s, ppSpace);
    v.space = {"ブラシ間隔", Whole(p.Space() * 100.0f), "%"};
    // The caption depends on the mode because FEffect1 serves as blur strength, spreading or
    // exposure. Unsupported effects are left out, so an index into effects does not identify one.
    switch (mode) {
        case pmBlur1: case pmBlur3: case pmBlur4:
            if (HasParam(s, ppEffect1)) v.effects.push_back({"ぼかし強度", Whole(p.FEffect1), ""});
            break;
        case pmWaterColor3: case pmWaterColor4: case pmWaterColor5:
            if (HasParam(s, ppEffect1)) v.effects.push_back({"のばし効果", Whole(p.FEffect1), ""});
            if (HasParam(s, ppEffect2)) v.effects.push_back({"ぼかし効果", Whole(p.FEffect2), ""});
            if (HasParam(s, ppEffect3)) v.effects.push_back({"影響距離", Whole(p.FEffect3), ""});
            break;
        case pmBurn3: case pmDodge3: case pmBurn4: case pmDodge4:
            if (HasParam(s, ppEffect1)) v.effects.push_back({"露出量", Whole(p.FEffect1), ""});
            break;
        default: break;
    }
    v.antiAliasShown = HasParam(s, ppDigitize);
    v.antiAlias = !p.FDigitize;
    v.gammaShown = HasParam(s, ppPrsGamma);
    v.gamma = p.FPrsGamma;
    v.prsDensityShown = HasParam(s, ppPrsDensity);
    v.prsDensity = p.FPrsDensity;
    v.prsSizeShown = HasParam(s, ppPrsRadius);
    v.prsSize = p.FPrsRadius;
    v.airMapEnabled = HasParam(s, ppAirMap) || HasParam(s, ppSmoothEdge);
    v.airMapType = p.SupportAirMaps();
    // Only the types pamt2 and pamt4 take the brush's own FAirMap. Otherwise the smooth-edge
    // switch picks circle or flat, and without that parameter the result is flat.
    if (p.SupportAirMaps() == pamt2 || p.SupportAirMaps() == pamt4) v.airMap = p.FAirMap;
    else if (HasParam(s, ppSmoothEdge)) v.airMap = p.FSmoothEdge ? pamCircle : pamFlat;
    else v.airMap = pamFlat;
    v.flatValue = p.FFlat;
    v.addValue = p.FAdd;
    // Rounded to the nearest whole number, unlike the cut in Whole: 0.457 gives 46, not 45.
    // flatValue and addValue keep the unrounded fractions.
    v.flat = std::to_string(int32_t(std::nearbyint(p.FFlat * 100.0f)));
    v.add = std::to_string(int32_t(std::nearbyint(p.FAdd * 100.0f)));
    return v;
}

std::string EventViewCaption(bool paused) { return std::string("イベント - ") + (paused ? "一時停止" : "再生"); }
