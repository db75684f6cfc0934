// Playback entries of the filter codes that only older recordings contain. Each backs up the
// layer, runs the older algorithm, refreshes the layer and, when asked to record (a recording
// being recorded again), writes the event again and leaves the undo step. Some codes forward to
// the current replay commands instead.
#pragma once

#include <cstdint>

#include "filters/core/filter_replay.h"

// Codes 0 and 1: the blur kernels of the older generation.
bool ReplayLegacyBlur(const SFilterTarget& t, int32_t layer, bool push);
bool ReplayLegacyBlurMore(const SFilterTarget& t, int32_t layer, bool push);
bool ReplayLegacyMotionBlur(const SFilterTarget& t, int32_t layer, bool lock, int32_t distance, uint32_t angle, bool push);
bool ReplayLegacyRadialBlur(const SFilterTarget& t, int32_t layer, bool lock, int32_t amount, int32_t cx, int32_t cy,
                            bool push);
bool ReplayLegacySharpen(const SFilterTarget& t, int32_t layer, bool push);
bool ReplayLegacySharpenMore(const SFilterTarget& t, int32_t layer, bool push);
bool ReplayLegacySharpenCustom(const SFilterTarget& t, int32_t layer, uint32_t amount, bool push);
bool ReplayLegacyLevels(const SFilterTarget& t, int32_t layer, const int32_t values[5], bool push);
// Codes 17 and 24 replay and record as colour balance 24.
bool ReplayLegacyColorBalance(const SFilterTarget& t, int32_t layer, uint32_t r, uint32_t g, uint32_t b, bool push);
bool ReplayLegacyBrightnessContrast(const SFilterTarget& t, int32_t layer, int32_t contrast, int32_t brightness,
                                    bool push);
bool ReplayLegacyHueSaturation(const SFilterTarget& t, int32_t layer, int32_t hue, int32_t saturation,
                               int32_t lightness, bool push);
bool ReplayLegacyGrayscale(const SFilterTarget& t, int32_t layer, bool push);
bool ReplayLegacyPosterize(const SFilterTarget& t, int32_t layer, int32_t levels, bool push);
bool ReplayLegacyNoise(const SFilterTarget& t, int32_t layer, uint32_t mono, int32_t range, bool push);
bool ReplayLegacyMosaic(const SFilterTarget& t, int32_t layer, bool lock, int32_t size, bool push);
bool ReplayLegacyGaussianBlur(const SFilterTarget& t, int32_t layer, uint32_t sigma, bool push);
bool ReplayLegacyTwist(const SFilterTarget& t, int32_t layer, uint32_t turns, uint32_t square, uint32_t u, uint32_t v,
                       bool push);
bool ReplayLegacyEmboss(const SFilterTarget& t, int32_t layer, uint32_t angle, uint32_t height, bool push);
bool ReplayLegacyWave(const SFilterTarget& t, int32_t layer, const uint32_t words[5], bool push);
// words: count (bits 0-7), kind (8-15), size (16-31); then the three colours.
bool ReplayLegacyTiles(const SFilterTarget& t, int32_t layer, const uint32_t words[4], bool push);
// Codes 37 and 38 (band from the high half of words[4] for 38).
bool ReplayLegacyCloudsRocks(const SFilterTarget& t, int32_t layer, const uint32_t words[5], bool push);
bool ReplayLegacyCloudsRocks2(const SFilterTarget& t, int32_t layer, const uint32_t words[5], bool push);
bool ReplayLegacyLighting(const SFilterTarget& t, int32_t layer, uint32_t ambient, int32_t bright, uint16_t count,
                          const SFltLight& light, bool push);
// Code 52: the current density to alpha with the playing stroke's colour and no mixing.
bool ReplayLegacyDensityToAlpha(const SFilterTarget& t, int32_t layer, uint32_t strokeColor, bool push);
// Codes 40 and 99, by the record's version: 0 the oldest plane, 1 and 2 the older floor, 3 on
// the current one.
bool ReplayFilterFloor(const SFilterTarget& t, int32_t layer, const SFltFloor& floor, bool push);
