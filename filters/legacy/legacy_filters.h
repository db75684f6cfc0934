// The pixel algorithms of the filters that older versions of the program recorded. They run only
// when such recordings play back and reproduce the older results, quirks included. Each reads
// the untouched copy of the layer and writes the layer's image; where a recorded value gives no
// sound result (a zero divisor, a table the values leave unfilled) the layer stays as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "filters/core/filter_records.h"
#include "image/geometry.h"

class CBlockVMTC;
class CLayerData;
class CMaskData;

struct SLegacyTarget {
    CBlockVMTC* layer = nullptr;         // written
    const CBlockVMTC* backup = nullptr;  // read
    const CMaskData* mask = nullptr;     // nullptr: no selection
    sPos layerPos{0, 0};                 // the layer's view position
    bool lock = false;                   // the transparency lock the filter runs with
    sRect rect{0, 0, 0, 0};              // the effective rectangle (layer coordinates)

    int32_t width() const;
    int32_t height() const;
    // Coverage 0..255 of layer pixel (x, y).
    uint32_t coverage(int32_t x, int32_t y) const;
};

// False when the effective rectangle is empty; otherwise fills t for layer, backup and mask.
bool MakeLegacyTarget(SLegacyTarget& t, CLayerData& layer, const CBlockVMTC& backup, const CMaskData* mask,
                      bool lock);

bool LegacyMotionBlurFilter(const SLegacyTarget& t, int32_t distance, float angle);
bool LegacyRadialBlurFilter(const SLegacyTarget& t, float amount, int32_t cx, int32_t cy);
bool LegacySharpenFilter(const SLegacyTarget& t);
bool LegacySharpenMoreFilter(const SLegacyTarget& t);
bool LegacySharpenCustomFilter(const SLegacyTarget& t, float amount);
bool LegacyLevelsFilter(const SLegacyTarget& t, int32_t inLow, int32_t inMid, int32_t inHigh, int32_t outLow,
                        int32_t outHigh);
bool LegacyBrightnessContrastFilter(const SLegacyTarget& t, int32_t contrast, int32_t brightness);
bool LegacyHueSaturationFilter(const SLegacyTarget& t, int32_t hue, int32_t saturation, int32_t lightness);
bool LegacyGrayscaleFilter(const SLegacyTarget& t);
bool LegacyPosterizeFilter(const SLegacyTarget& t, int32_t levels);
bool LegacyNoiseFilter(const SLegacyTarget& t, uint8_t mono, int32_t range);
bool LegacyMosaicFilter(const SLegacyTarget& t, int32_t size);
bool LegacyGaussianBlurFilter(const SLegacyTarget& t, float sigma);
bool LegacyTwistFilter(const SLegacyTarget& t, float turns, uint8_t square, float u, float v);
bool LegacyEmbossFilter(const SLegacyTarget& t, float angle, float height);
bool LegacyWaveFilter(const SLegacyTarget& t, float ax, float ay, float fx, float fy, float phase);
// count: colours in the cycle; kind 0 squares, 1 triangles; size of a tile; three colours.
bool LegacyTilesFilter(const SLegacyTarget& t, int32_t count, int32_t kind, int32_t size, const uint32_t colors[3]);
// band < 0 for the clouds of code 37; code 38 draws veins of that width.
bool LegacyCloudsRocksFilter(const SLegacyTarget& t, uint32_t fg, uint32_t bg, uint32_t seed, int32_t strength,
                             int32_t tileW, int32_t tileH, int32_t band);

// ---- lighting and floor renderers ----
bool LegacyLightingFilter(const SLegacyTarget& t, int32_t bright, uint32_t ambient, const SFltLight& light);
bool LegacyFloorFilter(const SLegacyTarget& t, const SFltFloor& floor);

// The shared noise tile of the older clouds, before it is drawn (tests compare it).
bool MakeLegacyCloudTile(std::vector<uint8_t>& tile, int32_t tw, int32_t th, uint32_t seed, float x);
