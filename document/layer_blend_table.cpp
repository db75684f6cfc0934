/*
 * Looks up, by layer mode, the name, colours, mix flags and pixel routines used to paint and
 * compose in that mode. One table, filled on first use from the colour rows, the string table and
 * the blend kernels, serves the lookups by mode. Separate from it stand the older area blits and a
 * short list of mode pairs that the older arithmetic merges directly. A caller of that arithmetic
 * can ask FindLegacyMixPair first and build a two-step record with MakeLegacyMixParam when it gets
 * nullptr.
 */
#include "document/layer_blend_table.h"

#include <algorithm>
#include <array>

#include "image/blend_kernels.h"
#include "image/merge_pixel.h"
#include "base/resource_strings.h"

namespace {

// A row's position is its mode number, so the rows must stay in the order of TLayerMode.
struct SModeColours {
    uint32_t bg;
    uint32_t c0;
    bsMixTypeFlag flags;
};

constexpr bsMixTypeFlag kCN = mtfComplex | mtfNeutral;
constexpr bsMixTypeFlag kCGN = mtfComplex | mtfInitGray | mtfNeutral;
constexpr bsMixTypeFlag kCSH = mtfComplex | mtfInitSrc | mtfHLS;

// Neutral colour, start colour of the older mix and traits, by mode (colours RRGGBB, alpha 0).
constexpr SModeColours kModeColours[LM_MAX_NUM] = {
    {0xFFFFFF, 0xFFFFFF, mtfNeutral},           // multiply
    {0x000000, 0x000000, mtfNeutral},           // add
    {0x000000, 0xFFFFFF, mtfNega | mtfNeutral}, // subtract
    {0xFFFFFF, 0x000000, 0},                    // normal
    {0x000000, 0x000000, kCN},                  // screen
    {0x7F7F7F, 0x7F7F7F, kCGN},                 // overlay
    {0x7F7F7F, 0x7F7F7F, kCGN},                 // hard light
    {0x7F7F7F, 0x7F7F7F, kCGN},                 // soft light
    {0x000000, 0x000000, kCN},                  // difference
    {0x000000, 0x000000, kCN},                  // exclusion
    {0xFFFFFF, 0xFFFFFF, kCN},                  // darken
    {0x000000, 0x000000, kCN},                  // lighten
    {0xFFFFFF, 0xFFFFFF, kCN},                  // burn
    {0x000000, 0x000000, kCN},                  // dodge
    {0x000000, 0xFFFFFF, kCSH},                 // hue
    {0x000000, 0xFFFFFF, kCSH},                 // saturation
    {0x000000, 0xFFFFFF, kCSH},                 // colour
    {0x000000, 0xFFFFFF, kCSH},                 // luminosity
    {0xFFFFFF, 0xFFFFFF, mtfNeutral},           // subtract (negative)
    {0x7F7F7F, 0x7F7F7F, kCGN},                 // linear light
    {0xFFFFFF, 0xFFFFFF, mtfComplex},           // vivid light
    {0x7F7F7F, 0x7F7F7F, kCGN},                 // pin light
    {0xFFFFFF, 0x000000, 0},                    // pass-through
};

// Built once on first use; the names come from the string table, the routines from the kernels
// (pass-through has the normal mode's, a pass-through set is never composed as a unit).
const std::array<SLayerParam, LM_MAX_NUM>& Table()
{
    // The static is filled under the language's one-time initialisation, so concurrent first
    // callers wait for a complete table. The string numbers from rsBlendMul on must run in mode
    // order, and GetBlendKernels must give a record for every mode below LM_MAX_NUM.
    static const std::array<SLayerParam, LM_MAX_NUM> table = [] {
        std::array<SLayerParam, LM_MAX_NUM> t{};
        for (uint32_t i = 0; i < LM_MAX_NUM; ++i) {
            const SBlendKernels* k = GetBlendKernels(i);
            SLayerParam& p = t[i];
            p.mode = TLayerMode(i);
            p.name = LoadResString(TResString(rsBlendMul + i));
            p.bg.all = kModeColours[i].bg;
            p.c0.all = kModeColours[i].c0;
            p.flags = kModeColours[i].flags;
            p.fnPut = k->fnPut;
            p.fnPutA = k->fnPutA;
            p.fnBlt = k->fnBlt;
            p.fnMix = k->fnMix;
        }
        return t;
    }();
    return table;
}

struct SLegacyMixPair {
    TLayerMode dst;
    TLayerMode src;
    fptrPixelPut4core fn;
};

// Searched in this order; the version decides how many of them apply.
constexpr SLegacyMixPair kLegacyMixPairs[] = {
    {LM_MUL, LM_MUL, MergePixelMul},  {LM_SUB, LM_SUB, MergePixelAddSub}, {LM_STD, LM_MUL, MergePixelMul},
    {LM_MUL, LM_STD, MergePixelStd},  {LM_STD, LM_STD, MergePixelStd},    {LM_ADD, LM_ADD, MergePixelAddSub},
};

}  // namespace

const SLayerParam* GetLayerParam(uint32_t mode)
{
    // Drops bit 7 and everything above it before the range check: 0x83 finds the row of mode 3.
    mode &= 0x7F;
    return mode < LM_MAX_NUM ? &Table()[mode] : nullptr;
}

const SLayerParam& LayerParamOf(uint32_t mode)
{
    return Table()[LayerModeFromStored(mode)];
}

std::string GetLayerModeName(uint32_t mode)
{
    // Unlike GetLayerParam this does not mask the value, so 0x83 gives an empty name.
    return mode < LM_MAX_NUM ? Table()[mode].name : std::string();
}

void GetLayerModeName(uint32_t mode, std::string& name)
{
    name = GetLayerModeName(mode);
}

uint32_t GetLayerModeBgColor(uint32_t mode)
{
    return LayerParamOf(mode).bg.all;
}

SLayerModePutPair GetLayerModePutFuncs(uint32_t mode)
{
    switch (mode) {
    case LM_MUL: return {LayerBltMul, PutMul};
    case LM_ADD: return {LayerBltAdd, PutAdd};
    case LM_SUB: return {LayerBltSub, PutSub};
    default: return {LayerBltNormal, PixelPutBySrcAlpha};
    }
}

fptrPixelPut4core GetLayerMergeKernel(uint32_t mode)
{
    return LayerMergeKernels[LayerModeFromStored(mode)];
}

int32_t LegacyMixPairCount(uint32_t version)
{
    // Only the low 16 bits count, and the result is the length of a prefix of kLegacyMixPairs.
    // Version 0x30003 has low half 3 and gets all 6 pairs, 0x20002 gets the first 4. Reordering
    // the list would therefore change which pairs a version knows.
    switch (version & 0xFFFF) {
    case 0:
    case 1: return 2;
    case 2: return 4;
    default: return 6;
    }
}

fptrPixelPut4core FindLegacyMixPair(uint32_t dstMode, uint32_t srcMode, uint32_t version)
{
    const int32_t n = LegacyMixPairCount(version);
    for (int32_t i = 0; i < n; ++i)
        if (kLegacyMixPairs[i].dst == dstMode && kLegacyMixPairs[i].src == srcMode) return kLegacyMixPairs[i].fn;
    return nullptr;
}

sTCMixParam MakeLegacyMixParam(uint32_t dstMode, uint32_t srcMode, uint32_t version, bool withNopSrcTP)
{
    const SLayerParam& d = LayerParamOf(dstMode);
    const SLayerParam& s = LayerParamOf(srcMode);
    sTCMixParam m{};
    // The colours have alpha 0 and equal channels, so the larger number is the lighter colour:
    // multiply (0xFFFFFF) with add (0x000000) starts from 0xFFFFFF.
    m.c0.all = std::max(d.c0.all, s.c0.all);
    m.flags = s.flags;
    // Bit 16 of the version also asks for the skip: 0x30003 has 3 in its high half, so the bit is
    // set; 0x20002 has 2, so it is not.
    if (withNopSrcTP || ((version >> 16) & 1)) m.flags |= mtfNopSrcTP;
    m.fnPut1 = d.fnPut;
    m.fnPut2 = s.fnPut;
    return m;
}

void SetImageColorToModeBg(TMTC& image, uint32_t mode)
{
    image.fillImageAll(GetLayerModeBgColor(mode));
}
