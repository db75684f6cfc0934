// The replay commands: one per filter code, called by the event player with the recorded values
// (and, when a recording is recorded again, with push set). Each rebuilds its parameter record
// and performs the final run without a dialog. Playback never asks for parameters and never
// changes the last filter.
#pragma once

#include <cstdint>
#include <memory>

#include "filters/core/filter_core.h"
#include "filters/core/filter_records.h"

class TFlowImage;
class TMTC;
class TPaper;

// The document a command works on: its window (nullptr without one) and working image.
struct SFilterTarget {
    TPaper* paper = nullptr;
    IFilterWindow* window = nullptr;
    TFlowImage* flow = nullptr;
};

// Runs fn over the layer with the record and records code: the common shape of every command.
bool RunFilterFinal(const SFilterTarget& t, int32_t layer, fptrFilter4 fn, uint8_t code, bool push);
bool RunFilterFinal(const SFilterTarget& t, int32_t layer, fptrFilter4 fn, uint8_t code, const sFltObj2& r, bool push);
bool RunFilterFinal(const SFilterTarget& t, int32_t layer, fptrFilter4 fn, uint8_t code, const sFltObj4& r, bool push);
bool RunFilterFinal(const SFilterTarget& t, int32_t layer, fptrFilter4 fn, uint8_t code, const sFltObj6& r, bool push);
bool RunFilterFinal(const SFilterTarget& t, int32_t layer, fptrFilter4 fn, uint8_t code, const sFltObjComplex& r,
                    bool push);

// ---- without parameters ----
bool ReplayFilterGrayscale(const SFilterTarget& t, int32_t layer, bool push);
bool ReplayFilterInvert(const SFilterTarget& t, int32_t layer, bool push);
bool ReplayFilterSolarize(const SFilterTarget& t, int32_t layer, bool push);
bool ReplayFilterFindEdges(const SFilterTarget& t, int32_t layer, bool push);
bool ReplayFilterFlipHorizontal(const SFilterTarget& t, int32_t layer, bool push);
bool ReplayFilterFlipVertical(const SFilterTarget& t, int32_t layer, bool push);
bool ReplayFilterRotate180(const SFilterTarget& t, int32_t layer, bool push);
// current: the kernels of codes 64 and 65; otherwise the older ones of codes 0 and 1.
bool ReplayFilterBlur(const SFilterTarget& t, int32_t layer, bool current, bool push);
bool ReplayFilterBlurMore(const SFilterTarget& t, int32_t layer, bool current, bool push);
bool ReplayFilterSharpen(const SFilterTarget& t, int32_t layer, bool push);
bool ReplayFilterSharpenMore(const SFilterTarget& t, int32_t layer, bool push);

// ---- two words ----
bool ReplayFilterMotionBlur(const SFilterTarget& t, int32_t layer, uint8_t distance, uint8_t version, int16_t angle,
                            uint32_t data1, bool push);
bool ReplayFilterSharpenCustom(const SFilterTarget& t, int32_t layer, uint32_t amount, bool push);
bool ReplayFilterPosterize(const SFilterTarget& t, int32_t layer, int32_t levels, bool push);
bool ReplayFilterMosaic(const SFilterTarget& t, int32_t layer, bool protect, int32_t size, bool push);
bool ReplayFilterThreshold(const SFilterTarget& t, int32_t layer, const sFltObj2& r, bool push);
bool ReplayFilterRadialBlur(const SFilterTarget& t, int32_t layer, const sFltObj2& r, bool push);
bool ReplayFilterGaussianBlur(const SFilterTarget& t, int32_t layer, const sFltObj2& r, bool push);
bool ReplayFilterTwirl(const SFilterTarget& t, int32_t layer, const sFltObj2& r, bool push);
bool ReplayFilterMedian(const SFilterTarget& t, int32_t layer, const sFltObj2& r, bool push);
// version 0 (code 69), 1 (80) or 2 (85).
bool ReplayFilterWave(const SFilterTarget& t, int32_t layer, int version, const sFltObj2& r, bool push);
bool ReplayFilterPolarCoordinates(const SFilterTarget& t, int32_t layer, bool protect, uint8_t mode, bool push);
bool ReplayLegacyPolarCoordinates(const SFilterTarget& t, int32_t layer, bool protect, uint8_t mode, bool push);
bool ReplayFilterRotate(const SFilterTarget& t, int32_t layer, bool protect, uint32_t angle, uint8_t generation,
                        bool push);
bool ReplayLegacyRotate(const SFilterTarget& t, int32_t layer, bool protect, uint32_t angle, uint8_t generation,
                        bool push);
bool ReplayFilterDensityToAlpha(const SFilterTarget& t, int32_t layer, uint32_t color, bool mix, bool push);

// ---- four words ----
bool ReplayFilterColorBalance(const SFilterTarget& t, int32_t layer, uint32_t red, uint32_t green, uint32_t blue,
                              bool push);
bool ReplayFilterNoise(const SFilterTarget& t, int32_t layer, int32_t amount, bool mono, uint32_t seed, bool push);
bool ReplayFilterColorHalftone(const SFilterTarget& t, int32_t layer, int32_t dot, int32_t red, int32_t green,
                               int32_t blue, bool push);
bool ReplayFilterEmboss(const SFilterTarget& t, int32_t layer, int32_t angle, uint32_t height, int32_t amount,
                        bool push);
bool ReplayFilterScale(const SFilterTarget& t, int32_t layer, bool protect, int32_t width, int32_t height,
                       uint8_t generation, bool push);
bool ReplayLegacyScale(const SFilterTarget& t, int32_t layer, bool protect, int32_t width, int32_t height,
                       uint8_t generation, bool push);
bool ReplayFilterDiffuse(const SFilterTarget& t, int32_t layer, bool protect, int32_t radius, uint32_t mode,
                         uint32_t seed, bool radial, bool flag1, bool push);
bool ReplayFilterHueSaturation(const SFilterTarget& t, int32_t layer, int32_t hue, int32_t saturation,
                               int32_t lightness, bool mono, bool linear, bool push);
bool ReplayFilterBrightnessContrast(const SFilterTarget& t, int32_t layer, int32_t brightness, int32_t contrast,
                                    bool linear, bool push);
bool ReplayFilterClouds(const SFilterTarget& t, int32_t layer, const sFltObj4& r, bool push);
bool ReplayFilterPlasma(const SFilterTarget& t, int32_t layer, const sFltObj4& r, bool push);
bool ReplayFilterTiles(const SFilterTarget& t, int32_t layer, const sFltObj4& r, bool push);

// ---- six words ----
bool ReplayFilterLevels(const SFilterTarget& t, int32_t layer, const uint32_t words[5], bool linear, bool push);
bool ReplayFilterCloudsRocks(const SFilterTarget& t, int32_t layer, const sFltObj6& r, bool push);

// ---- variable blocks ----
bool ReplayFilterCustom(const SFilterTarget& t, int32_t layer, const sFltObjComplex& r, bool push);
bool ReplayFilterLighting(const SFilterTarget& t, int32_t layer, const sFltObjComplex& r, bool push);
// The gradient comes from the recorded gradient chunk; the run writes no event of its own (the
// gradient map's event carries the chunk, which playback does not write again).
bool ReplayFilterGradientMap(const SFilterTarget& t, int32_t layer, bool protect, bool reverse,
                             const CColorSlotGroup& gradient, bool push);
// The gradient map of a recorded event: block holds one gradient chunk (tag, size, payload) as
// the gradient sets store it. False, the layer untouched, when the chunk cannot be read.
bool ReplayFilterGradientMapChunk(const SFilterTarget& t, int32_t layer, bool protect, bool reverse,
                                  const uint8_t* block, uint32_t len, bool push);
// The gradient map's event record: the gradient with its attributes as one gradient chunk, the
// number of its stops, the reverse and protect bytes. False when the gradient cannot be written
// or its chunk does not fit the event's 16-bit length.
bool MakeGradientMapEvent(const sFltObjGradientMap& g, sFltObjComplex& rec);
// The floors of record versions 1-2 and 3 on: the algorithm over the effective rectangle, then
// the layer refreshed; nothing is recorded.
bool ReplayFilterFloorOld(const SFilterTarget& t, int32_t layer, const SFltFloor& floor);
bool ReplayFilterFloorCurrent(const SFilterTarget& t, int32_t layer, const SFltFloor& floor);

// The current floors wrap texture positions by a bit mask of this side.
inline constexpr int32_t kFloorTextureSide = 256;
// box of src averaged over a new side x side image; nullptr when it cannot be made.
std::unique_ptr<TMTC> ResampleTexture(const TMTC& src, const sBox& box, int32_t side = kFloorTextureSide);
// The texture the floor takes from the layer itself: the layer's effective rectangle in the
// working image at 256 x 256.
std::unique_ptr<TMTC> FloorTextureFromLayer(const SFilterTarget& t, int32_t layer);

// Mip levels, preview and working image after a filter that ran outside a final run.
void RefreshAfterFilter(const SFilterTarget& t, int32_t layer);
