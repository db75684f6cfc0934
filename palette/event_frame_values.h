// What the event frame of the palette shows of the brush being played: the name of its mode, the
// rows of values the mode has (radius, minimum radius, opacity, spacing and its effects), its
// switches and its falloff, all in the frame's units; and the frame's caption. Headless.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TPaintParam;

struct SEventFrameRow {
    std::string caption;
    std::string value;
    std::string unit;  // "" for none
};

struct SEventFrameValues {
    std::string brushHint;
    bool radiusShown = false;
    SEventFrameRow radius;
    bool minRadiusShown = false, densityShown = false, spaceShown = false;
    SEventFrameRow minRadius, density, space;
    std::vector<SEventFrameRow> effects;  // the effect rows of the mode, in order
    bool antiAliasShown = false, antiAlias = false;
    bool gammaShown = false;
    float gamma = 1.0f;
    bool prsDensityShown = false, prsDensity = false;
    bool prsSizeShown = false, prsSize = false;
    bool airMapEnabled = false;
    // The density distribution drawn: the brush's own where it has a choice of them, else the
    // smooth or hard edge of the nib.
    uint8_t airMap = 2;  // pamFlat
    uint8_t airMapType = 0;  // pamtNo
    std::string flat, add;
    float flatValue = 0, addValue = 0;  // as the brush holds them
};

// "鉛筆", "ぼかし - 3互換", "透明水彩 - 4互換": the mode's name, with the engine it is compatible
// with for the older modes.
std::string PlayBrushHint(uint8_t mode);
SEventFrameValues EventFrameValues(const TPaintParam& param);
// The option view's caption while a window plays: "イベント - 再生" or "イベント - 一時停止".
std::string EventViewCaption(bool paused);
