// The blend-mode table: for each of the 23 layer modes its display name, its neutral colour, the
// four pixel routines that paint and compose in it and its mix traits, plus the merge kernels,
// the older mix pairs and the older area blits. Everything that picks a routine by mode goes
// through here, so a mode value is range-checked in one place.
#pragma once

#include <cstdint>
#include <string>

#include "base/pixel.h"
#include "image/pixel_put.h"
#include "image/tmtc.h"
#include "image/tmtc_mix.h"
#include "base/modedef.h"

struct SLayerParam {
    TLayerMode mode;
    std::string name;
    sBGRA bg;                   // neutral colour: painting it changes nothing
    fptrPixelPut4core fnPutA;   // fnPut with the coverage weighted by the colour's alpha
    fptrPixelPut4core fnPut;    // paint with a coverage, destination alpha kept
    sBGRA c0;                   // start colour of the older two-step mix
    fptrPixelPut4core fnBlt;    // onto an opaque image
    fptrPixelPut4core fnMix;    // onto an image with alpha
    bsMixTypeFlag flags;
};

// The document's mix version: the current composition arithmetic, and the highest value that
// still selects the older per-pixel arithmetic (recordings of older program versions).
inline constexpr uint32_t kVramMixVersionCurrent = 0x40000;
inline constexpr uint32_t kVramMixVersionBefore55 = 0x30003;
inline constexpr bool IsMixVersionBefore55(uint32_t v) { return v <= kVramMixVersionBefore55; }

// The row of mode and 0x7F, nullptr when that is not a mode. Names come from the string table.
const SLayerParam* GetLayerParam(uint32_t mode);
// The row of a mode that was already checked; an unknown value gives the normal mode's row.
const SLayerParam& LayerParamOf(uint32_t mode);

// The display name of a mode (empty for an unknown value).
std::string GetLayerModeName(uint32_t mode);
void GetLayerModeName(uint32_t mode, std::string& name);
// Neutral colour of a mode, alpha 0 (the normal mode's for an unknown value).
uint32_t GetLayerModeBgColor(uint32_t mode);

// The older area blit of a mode and its pixel put (multiply, add and subtract have their own;
// every other mode blits normally by the source alpha).
using fptrLayerBlt = void (*)(TMTC& target, const TMTC& src, int32_t sx, int32_t sy, int32_t w, int32_t h,
                              int32_t x, int32_t y, uint32_t alpha);
struct SLayerModePutPair {
    fptrLayerBlt blt;
    fptrPixelPut4core put;
};
SLayerModePutPair GetLayerModePutFuncs(uint32_t mode);

// The kernel that merges a layer of mode into another layer's image.
fptrPixelPut4core GetLayerMergeKernel(uint32_t mode);

// The older arithmetic composes some (destination mode, source mode) pairs with a merge kernel
// instead of the two-step mix; how many pairs apply depends on the low half of the mix version.
int32_t LegacyMixPairCount(uint32_t version);
// The pair's routine, or nullptr when the pair does not apply at that version.
fptrPixelPut4core FindLegacyMixPair(uint32_t dstMode, uint32_t srcMode, uint32_t version);
// The two-step mix record of the older arithmetic for a source mode over a destination mode.
// withNopSrcTP adds the skip of transparent source pixels regardless of the version.
sTCMixParam MakeLegacyMixParam(uint32_t dstMode, uint32_t srcMode, uint32_t version, bool withNopSrcTP);

// Colour of every pixel := the mode's neutral colour, each pixel's alpha kept.
void SetImageColorToModeBg(TMTC& image, uint32_t mode);
