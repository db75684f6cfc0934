/*
 * Checks the pixel and row kernels behind the layer blend modes from several independent sides.
 * Pinned outputs and hand-worked numbers fix absolute values. The reference rows then serve as the
 * yardstick for the fast rows, which must reproduce them byte for byte on random pixels at both
 * vector widths. Further tests cover what callers rely on at the ends of the range: transparent,
 * opaque and zero-coverage input. Random data comes from fixed seeds, and tests that switch the
 * vector width read the setting first and put it back at their end.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "image/blend_kernels.h"
#include "image/blend_kernels_formulas.h"
#include "image/merge_pixel.h"
#include "image/pixel_tables.h"
#include "platform/simd_paths.h"
#include "tests/image/put_routine_helpers.h"

namespace {

// Destinations: opaque, half transparent, transparent; colours: opaque, partly transparent.
constexpr uint32_t kDsts[3] = {0xFF3C78B4u, 0x80C86432u, 0x00FFFFFFu};
// The second colour has alpha 0x90 = 144, which separates the routines that weigh coverage by
// colour alpha from those that ignore it: 144 * 200 / 255 gives an effective coverage of 112
// (0x70), against the plain 200 (0xC8).
constexpr uint32_t kCols[2] = {0xFF80C020u, 0x9020E0F0u};
// A partial coverage, so that the pinned results hold a blend with the destination and not just
// the bare formula.
constexpr uint32_t kCoverage = 200;

// The second index of out runs over the colours fastest: destination index * 2 + colour index. So
// out[3][2] is fnMix of the first colour onto the half transparent destination.
struct SGolden {
    int mode;
    // fnPut, fnPutA, fnBlt, fnMix, merge; each over destinations x colours.
    uint32_t out[5][6];
};

// Worked example, mode 3, fnPut, first case: red goes from 60 towards 128 at coverage 200, 60 + 68
// * 200 / 255 = 113 = 0x71. The first three routines keep the destination alpha, while fnMix
// raises it: 128 + 127 * 200 / 255 = 227.6, pinned as 0xE4. Some modes differ by one between fnPut
// and fnBlt because the two round differently, so the rows must not be merged.
const SGolden kGolden[] = {
    {0, {{0xFF246039,0xFF136CAC,0x807A500F,0x803F5A2F,0x009CCE51,0x0051E7F4,}, {0xFF246039,0xFF2571AF,0x807A500F,0x807B5E30,0x009CCE51,0x009EF2F9,}, {0xFF246039,0xFF136CAC,0x807A500F,0x803F5A2F,0x009CCE51,0x0051E7F4,}, {0xFF246039,0xFF136CAC,0xE47C8116,0xE4319484,0xC880C020,0xC820E0F0,}, {0xFF246038,0xFF2471AF,0xE47C8116,0xB85F856A,0xC880C020,0x7020E0F0,}}},
    {1, {{0xFFA0FFCD,0xFF55FFFF,0x80FFFA4B,0x80E1FFEE,0x00FFFFFF,0x00FFFFFF,}, {0xFFA0FFCD,0xFF4ADAFF,0x80FFFA4B,0x80D6C69B,0x00FFFFFF,0x00FFFFFF,}, {0xFFA0FFCD,0xFF55FFFF,0x80FFFA4B,0x80E1FFEE,0x00FFFFFF,0x00FFFFFF,}, {0xFFA0FFCD,0xFF55FFFF,0xE4E0E038,0xE48CFCEE,0xC880C020,0xC820E0F0,}, {0xFFA0FFCD,0xFF4ADAFF,0xFFC8C832,0xFF729482,0xC880C020,0x7020E0F0,}}},
    {2, {{0xFF00009B,0xFF230000,0x80640019,0x80AF0000,0x009B69E6,0x00E65043,}, {0xFF00009B,0xFF2E164B,0x80640019,0x80BA0200,0x009B69E6,0x00F19D96,}, {0xFF00009B,0xFF230000,0x80640019,0x80AF0000,0x009B69E6,0x00E65043,}, {0xFF00009B,0xFF230000,0xE46E5F1B,0xE46F6D6E,0xC880C020,0xC820E0F0,}, {0xFFA0FFCD,0xFF4ADAFF,0xFFC8C832,0xFF729482,0xC880C020,0x7020E0F0,}}},
    {3, {{0xFF71B03F,0xFF26C9E3,0x808FAC23,0x8044C5C7,0x009BCD50,0x0050E6F3,}, {0xFF71B03F,0xFF2FA5CE,0x808FAC23,0x807E9A85,0x009BCD50,0x009DF1F8,}, {0xFF71B03F,0xFF26C9E3,0x808FAC23,0x8044C5C7,0x009BCD50,0x0050E6F3,}, {0xFF71B03F,0xFF26C9E3,0xE487B421,0xE433D0D8,0xC880C020,0xC820E0F0,}, {0xFF71B03F,0xFF2FA5CE,0xE388B422,0xB761AFA6,0xC880C020,0x7020E0F0,}}},
    {4, {{0xFF88C8BB,0xFF4FD5EB,0x80DDBF46,0x80CDCFC9,0x00FFFFFF,0x00FFFFFF,}, {0xFF88C8BB,0xFF46ACD3,0x80DDBF46,0x80CBA086,0x00FFFFFF,0x00FFFFFF,}, {0xFF88C7BB,0xFF4ED4EA,0x80DDBE45,0x80CCCEC8,0x00FFFFFF,0x00FFFFFF,}, {0xFF88C7BB,0xFF4ED4EA,0xE4B3BF34,0xE480D5D9,0xC880C020,0xC820E0F0,}, {0xFF88C8BB,0xFF46ACD3,0xE4B4BF35,0xB897B3A6,0xC880C020,0x7020E0F0,}}},
    {5, {{0xFF3CA787,0xFF18BEE7,0x80C88B14,0x80A79E54,0x00FFFFFF,0x00FFFFFF,}, {0xFF3CA787,0xFF289FD0,0x80C88B14,0x80B58445,0x00FFFFFF,0x00FFFFFF,}, {0xFF3CA787,0xFF18BEE7,0x80C88B14,0x80A79E54,0x00FFFFFF,0x00FFFFFF,}, {0xFF3CA787,0xFF18BEE7,0xE4A7A118,0xE46BBA97,0xC880C020,0xC820E0F0,}, {0xFF3CA787,0xFF289FD0,0xE4A8A219,0xB8879F78,0xC880C020,0x7020E0F0,}}},
    {6, {{0xFF3CAD4A,0xFF18C8E7,0x80C8A114,0x8052BFBF,0x00FFFF69,0x0069FFFF,}, {0xFF3CAD4A,0xFF28A4D0,0x80C8A114,0x80869781,0x00FFFF69,0x00ABFFFF,}, {0xFF3CAE4A,0xFF18C8E8,0x80C8A114,0x8052C0BF,0x00FFFF69,0x0069FFFF,}, {0xFF3CAE4A,0xFF18C8E8,0xE4A7AE18,0xE43CCDD4,0xC880C020,0xC820E0F0,}, {0xFF3CAD4A,0xFF28A4D0,0xE4A8AE19,0xB867ADA2,0xC880C020,0x7020E0F0,}}},
    {7, {{0xFF3C8D95,0xFF2197CB,0x80C87A1A,0x80AE865D,0x00FFFFFF,0x00FFFFFF,}, {0xFF3C8D95,0xFF2D89C1,0x80C87A1A,0x80B9774A,0x00FFFFFF,0x00FFFFFF,}, {0xFF3C9293,0xFF1D9CCD,0x80C88116,0x80AE8A5E,0x00FFFFFF,0x00FFFFFF,}, {0xFF3C9293,0xFF1D9CCD,0xE4A79B1A,0xE46EAF9D,0xC880C020,0xC820E0F0,}, {0xFF3C8D95,0xFF2D89C1,0xE4A8981C,0xB88A967C,0xC880C020,0x7020E0F0,}}},
    {8, {{0xFF42529A,0xFF226B55,0x80635D18,0x80AE769F,0x009A68E5,0x00E54F42,}, {0xFF42529A,0xFF2D707F,0x80635D18,0x80B96E6F,0x009A68E5,0x00F09C95,}, {0xFF42529A,0xFF226B55,0x80635D18,0x80AE769F,0x009A68E5,0x00E54F42,}, {0xFF42529A,0xFF226B55,0xE46E871B,0xE46FA3C1,0xC880C020,0xC820E0F0,}, {0xFF42529A,0xFF2D707F,0xE430880C,0xB8779096,0xC880C020,0x7020E0F0,}}},
    {9, {{0xFF7181AA,0xFF4A8267,0x808F8441,0x80B98BA4,0x009A68E5,0x00E54F42,}, {0xFF7181AA,0xFF437E88,0x808F8441,0x80C07972,0x009A68E5,0x00F09C95,}, {0xFF7181A9,0xFF498267,0x808F8441,0x80B98AA4,0x009A68E5,0x00E54F42,}, {0xFF7181A9,0xFF498267,0xE4889D32,0xE475AFC4,0xC880C020,0xC820E0F0,}, {0xFF7181AA,0xFF437E88,0xE4889E32,0xB88F9898,0xC880C020,0x7020E0F0,}}},
    {10, {{0xFF3C783F,0xFF2678B4,0x808F6423,0x80446432,0x009BCD50,0x0050E6F3,}, {0xFF3C783F,0xFF2F78B4,0x808F6423,0x807E6432,0x009BCD50,0x009DF1F8,}, {0xFF3C783F,0xFF2678B4,0x808F6423,0x80446432,0x009BCD50,0x0050E6F3,}, {0xFF3C783F,0xFF2678B4,0xE4888B22,0xE4349984,0xC880C020,0xC820E0F0,}, {0xFF3C783F,0xFF2F78B4,0xE4888C22,0xB861896B,0xC880C020,0x7020E0F0,}}},
    {11, {{0xFF71B0B4,0xFF3CC9E3,0x80C8AC32,0x80C8C5C7,0x00FFFFFF,0x00FFFFFF,}, {0xFF71B0B4,0xFF3CA5CE,0x80C8AC32,0x80C89A85,0x00FFFFFF,0x00FFFFFF,}, {0xFF71B0B4,0xFF3CC9E3,0x80C8AC32,0x80C8C5C7,0x00FFFFFF,0x00FFFFFF,}, {0xFF71B0B4,0xFF3CC9E3,0xE4A7B429,0xE47DD0D8,0xC880C020,0xC820E0F0,}, {0xFF71B0B4,0xFF3CA5CE,0xE4A8B42A,0xB895AFA5,0xC880C020,0x7020E0F0,}}},
    {12, {{0xFF0C5526,0xFF0C69B0,0x809D3C0A,0x802B5328,0x00FFFFFF,0x00FFFFFF,}, {0xFF0C5526,0xFF2170B2,0x809D3C0A,0x80705A2C,0x00FFFFFF,0x00FFFFFF,}, {0xFF0C5526,0xFF0C69B0,0x809D3C0A,0x802B5328,0x00FFFFFF,0x00FFFFFF,}, {0xFF0C5526,0xFF0C69B0,0xE4907513,0xE425907F,0xC880C020,0xC820E0F0,}, {0xFF0C5526,0xFF2170B2,0xE4907513,0xB8578267,0xC880C020,0x7020E0F0,}}},
    {13, {{0xFF6BE1C7,0xFF42E1EE,0x80F3DD37,0x80DDDDD2,0x00FFFFFF,0x00FFFFFF,}, {0xFF6BE1C7,0xFF3FB3D4,0x80F3DD37,0x80D4A88C,0x00FFFFFF,0x00FFFFFF,}, {0xFF6BE1C7,0xFF42E1EE,0x80F3DD37,0x80DDDDD2,0x00FFFFFF,0x00FFFFFF,}, {0xFF6BE1C7,0xFF42E1EE,0xE4BFCF2C,0xE48ADDDE,0xC880C020,0xC820E0F0,}, {0xFF6BE1C7,0xFF3FB3D4,0xE4C0D02C,0xB89DB8AA,0xC880C020,0x7020E0F0,}}},
    {14, {{0xFF528534,0xFF298599,0x80799312,0x80459391,0x00FFFFFF,0x00FFFFFF,}, {0xFF528534,0xFF317FA5,0x80799312,0x807E7E67,0x00FFFFFF,0x00FFFFFF,}, {0xFF518433,0xFF24879C,0x80789211,0x803F9694,0x00FFFFFF,0x00FFFFFF,}, {0xFF518433,0xFF24879C,0xE47BA517,0xE430B5BB,0xC880C020,0xC820E0F0,}, {0xFF528534,0xFF317FA5,0xE47CA618,0xB8619B90,0xC880C020,0x7020E0F0,}}},
    {15, {{0xFF2E7AC6,0xFF1F7EDC,0x80CC632E,0x80DF5C1C,0x00FFFFFF,0x00FFFFFF,}, {0xFF2E7AC6,0xFF2C7BCA,0x80CC632E,0x80D56025,0x00FFFFFF,0x00FFFFFF,}, {0xFF2E7AC6,0xFF1E7DDC,0x80CB622E,0x80DE5C1B,0x00FFFFFF,0x00FFFFFF,}, {0xFF2E7AC6,0xFF1E7DDC,0xE4A98A27,0xE48A9478,0xC880C020,0xC820E0F0,}, {0xFF2E7AC6,0xFF2C7BCA,0xE4AA8B27,0xB89E8662,0xC880C020,0x7020E0F0,}}},
    {16, {{0xFF4E8826,0xFF0C91A8,0x8078940C,0x802B9E9F,0x00FFFFFF,0x00FFFFFF,}, {0xFF4E8826,0xFF2186AD,0x8078940C,0x8070846F,0x00FFFFFF,0x00FFFFFF,}, {0xFF4F8826,0xFF0C91A9,0x8077930B,0x802B9E9F,0x00FFFFFF,0x00FFFFFF,}, {0xFF4F8826,0xFF0C91A9,0xE47AA614,0xE425B9C1,0xC880C020,0xC820E0F0,}, {0xFF4E8826,0xFF2186AD,0xE47BA714,0xB8579F96,0xC880C020,0x7020E0F0,}}},
    {17, {{0xFF6899CA,0xFF77A3D0,0x80D37E54,0x80D88C65,0x00AFAFAF,0x00BABABA,}, {0xFF6899CA,0xFF5D90C3,0x80D37E54,0x80D17A4E,0x00AFAFAF,0x00D8D8D8,}, {0xFF5F9BD7,0xFF6AA6E2,0x80DF7B49,0x80EA8654,0x00AFAFAF,0x00BABABA,}, {0xFF5F9BD7,0xFF6AA6E2,0xE4B59837,0xE491AC97,0xC880C020,0xC820E0F0,}, {0xFF6899CA,0xFF5D90C3,0xE4AE9A3D,0xB89B987F,0xC880C020,0x7020E0F0,}}},
    {18, {{0xFF004706,0xFF0060A9,0x80653300,0x801A4C27,0x009CCE51,0x0051E7F4,}, {0xFF004706,0xFF006BAE,0x80653300,0x8067572C,0x009CCE51,0x009EF2F9,}, {0xFF004706,0xFF0060A9,0x80653300,0x801A4C27,0x009CCE51,0x0051E7F4,}, {0xFF004706,0xFF0060A9,0xE46F7013,0xE4258C7E,0xC880C020,0xC820E0F0,}, {0xFF004706,0xFF006BAE,0xE470700E,0xB8518067,0xC880C020,0x7020E0F0,}}},
    {19, {{0xFF3CDC26,0xFF0CE1EE,0x80C8C80A,0x8031DDD2,0x00FFFF68,0x0068FFFF,}, {0xFF3CDC26,0xFF21B3D4,0x80C8C80A,0x8073A88C,0x00FFFF68,0x00AAFFFF,}, {0xFF3CDC26,0xFF0CE1EE,0x80C8C80A,0x8031DDD2,0x00FFFF68,0x0068FFFF,}, {0xFF3CDC26,0xFF0CE1EE,0xE4A7C413,0xE428DDDE,0xC880C020,0xC820E0F0,}, {0xFF3CDC26,0xFF21B3D4,0xE4A8C413,0xB859B8AA,0xC880C020,0x7020E0F0,}}},
    {20, {{0xFF3CD726,0xFF0CE1EE,0x80C8B40A,0x8047DDD2,0x00FFFFFF,0x00FFFFFF,}, {0xFF3CD726,0xFF21B3D4,0x80C8B40A,0x807FA88C,0x00FFFFFF,0x00FFFFFF,}, {0xFF3CD726,0xFF0CE1EE,0x80C8B40A,0x8047DDD2,0x00FFFFFF,0x00FFFFFF,}, {0xFF3CD726,0xFF0CE1EE,0xE4A7B813,0xE435DDDE,0xC880C020,0xC820E0F0,}, {0xFF3CD726,0xFF21B3D4,0xE4A8B913,0xB862B8AA,0xC880C020,0x7020E0F0,}}},
    {21, {{0xFF3C7F59,0xFF3CB1D7,0x80C87A32,0x805DACBB,0x00FFFF69,0x0069FFFF,}, {0xFF3C7F59,0xFF3C98C7,0x80C87A32,0x808C8C7E,0x00FFFF69,0x00ABFFFF,}, {0xFF3C7F59,0xFF3CB1D7,0x80C87A32,0x805DACBB,0x00FFFF69,0x0069FFFF,}, {0xFF3C7F59,0xFF3CB1D7,0xE4A79829,0xE442C2D1,0xC880C020,0xC820E0F0,}, {0xFF3C7F59,0xFF3C98C7,0xE4A8982A,0xB86BA5A0,0xC880C020,0x7020E0F0,}}},
};

TEST(BlendKernels, EveryModeMatchesPinnedValues)
{
    for (const SGolden& g : kGolden) {
        const SBlendKernels* bk = GetBlendKernels(uint32_t(g.mode));
        ASSERT_NE(bk, nullptr);
        // The order must match the first index of SGolden::out. The merge routine is not a member
        // of SBlendKernels but comes from its own table, indexed by the mode number.
        const fptrPixelPut4core fns[5] = {bk->fnPut, bk->fnPutA, bk->fnBlt, bk->fnMix, LayerMergeKernels[g.mode]};
        for (int f = 0; f < 5; ++f) {
            int i = 0;
            // This nesting, destinations outside and colours inside, defines the case number i.
            // Swapping the loops would pair results with the wrong pinned values.
            for (uint32_t d : kDsts)
                for (uint32_t c : kCols) {
                    EXPECT_EQ(Apply(fns[f], d, c, kCoverage), g.out[f][i])
                        << "mode " << g.mode << " routine " << f << " case " << i;
                    ++i;
                }
        }
    }
}

TEST(BlendKernels, PassThroughUsesTheNormalRoutinesAndOtherModesAreRefused)
{
    // Comparing function pointers proves that both modes share the same routines, which is
    // stronger than finding equal output for a few pixels.
    const SBlendKernels* std = GetBlendKernels(LM_STD);
    const SBlendKernels* pass = GetBlendKernels(LM_PASSTHROUGH);
    EXPECT_EQ(pass->fnPut, std->fnPut);
    EXPECT_EQ(pass->fnPutA, std->fnPutA);
    EXPECT_EQ(pass->fnBlt, std->fnBlt);
    EXPECT_EQ(pass->fnMix, std->fnMix);
    EXPECT_EQ(LayerMergeKernels[LM_PASSTHROUGH], MergePixelStd);
    // LM_MAX_NUM is the first value past the modes that the loops below run through, so it checks
    // the exact bound. The all-ones value below is what a mode of -1 becomes when converted to
    // unsigned. Both must give null, not an entry beyond the table.
    EXPECT_EQ(GetBlendKernels(LM_MAX_NUM), nullptr);
    EXPECT_EQ(GetBlendKernels(0xFFFFFFFFu), nullptr);
}

// Values worked out by hand from the per-channel formulas; d and s are put in all three channels.
TEST(BlendKernels, ChannelFormulasGiveHandWorkedValues)
{
    // Row and put results have separate cases because their rounding may differ: screening 128
    // with 128 is 256 - 64.25 = 191.75, which the row kernel gives as 191 and the put routine as
    // 192.
    struct Case {
        TLayerMode mode;
        bool row;  // row kernel (fnBlt at full coverage) or put (fnPut at full coverage)
        uint32_t d, s, want;
    };
    // Many pairs sit where a formula divides by zero or changes branch. Burn of 100 by 200 is 255
    // - 155 * 255 / 200 = 58 with the quotient cut to 197, while a source of 0 must give 255 for a
    // destination of 255 and 0 for 254. Vivid light of 100 by 200 dodges with 2 * 200 - 255 = 145,
    // giving 100 * 255 / 110 = 231.
    const Case cases[] = {
        {LM_SCR, true, 128, 128, 191},         {LM_SCR, false, 128, 128, 192},
        {LM_LINEARLIGHT, true, 0, 128, 0},     {LM_LINEARLIGHT, true, 100, 128, 100},
        {LM_BURN, true, 255, 0, 255},          {LM_BURN, true, 254, 0, 0},
        {LM_BURN, true, 100, 200, 58},         {LM_DODGE, true, 0, 255, 0},
        {LM_DODGE, true, 1, 255, 255},         {LM_DODGE, true, 100, 100, 164},
        {LM_VIVIDLIGHT, true, 0, 0, 0},        {LM_VIVIDLIGHT, true, 255, 0, 0},
        {LM_VIVIDLIGHT, true, 0, 255, 255},    {LM_VIVIDLIGHT, true, 100, 200, 231},
        {LM_VIVIDLIGHT, true, 100, 64, 0},     {LM_PINLIGHT, true, 100, 200, 145},
        {LM_PINLIGHT, true, 200, 50, 100},     {LM_OVLY, true, 100, 200, 156},
        {LM_OVLY, false, 100, 200, 156},       {LM_OVLY, true, 200, 100, 188},
        {LM_HARDLIGHT, true, 100, 200, 189},   {LM_HARDLIGHT, false, 100, 200, 188},
        {LM_HARDLIGHT, true, 255, 255, 255},   {LM_EXCLUSION, true, 255, 255, 0},
        {LM_EXCLUSION, false, 100, 200, 144},  {LM_EXCLUSION, true, 100, 200, 144},
        {LM_DIF, true, 100, 200, 100},         {LM_DARK, true, 100, 200, 100},
        {LM_LIGHT, true, 100, 200, 200},       {LM_SUBNEG, true, 100, 200, 45},
        {LM_SUBNEG, false, 100, 200, 45},      {LM_SOFTLIGHT, true, 77, 128, 77},
    };
    for (const Case& c : cases) {
        const SBlendKernels* bk = GetBlendKernels(c.mode);
        // With destination alpha, source alpha and coverage at 255, nothing of the old destination
        // is blended back in, so the output is the channel formula's own value.
        uint32_t out = Apply(c.row ? bk->fnBlt : bk->fnPut, Grey(c.d, 255), Grey(c.s, 255), 255);
        EXPECT_EQ(out, Grey(c.want, 255)) << "mode " << int(c.mode) << (c.row ? " row" : " put") << " d " << c.d
                                          << " s " << c.s;
    }
}

// A formula that left 0..255 would carry into the neighbouring channel.
TEST(BlendKernels, EveryChannelFormulaStaysInsideAByte)
{
    // Tries the full 256 x 256 table of byte pairs. Because both inputs are grey, the three
    // channels must come out equal, and a carry or borrow shows up as a difference between them.
    auto check = [](auto formula, const char* name) {
        for (uint32_t d = 0; d < 256; ++d)
            for (uint32_t s = 0; s < 256; ++s) {
                // The top byte is masked off because only the colour channels are judged. If each
                // channel came to 256, the masked sum would be 0x010100, whose low byte 0 rebuilds
                // to Grey(0), and the comparison below fails.
                uint32_t r = formula(Grey(d, 0), Grey(s, 0)) & 0x00FFFFFF;
                ASSERT_EQ(r, Grey(r & 0xFF, 0)) << name << " d " << d << " s " << s;
            }
    };
// A macro is needed because the formula's name serves both as a scope and as text in the failure
// message. The lambdas wrap each static call so that check can take it as an object.
#define CHECK_MODE(F)                                                          \
    check([](uint32_t d, uint32_t s) { return blend::F::row(d, s); }, #F " row"); \
    check([](uint32_t d, uint32_t s) { return blend::F::scalar(d, s); }, #F " scalar")
    CHECK_MODE(Screen);
    CHECK_MODE(Overlay);
    CHECK_MODE(HardLight);
    CHECK_MODE(SoftLight);
    CHECK_MODE(Difference);
    CHECK_MODE(Exclusion);
    CHECK_MODE(Darken);
    CHECK_MODE(Lighten);
    CHECK_MODE(Burn);
    CHECK_MODE(Dodge);
    CHECK_MODE(LinearLight);
    CHECK_MODE(VividLight);
    CHECK_MODE(PinLight);
    CHECK_MODE(SubNeg);
#undef CHECK_MODE
}

TEST(BlendKernels, ReciprocalDivisionIsExact)
{
    // The range ends at 131071, just beyond 2 * 255 * 255 = 130050, the largest doubled product of
    // two bytes. Zero is left out as a divisor because n / x is undefined there.
    for (uint32_t x = 1; x < 256; ++x)
        for (uint32_t n = 0; n < (1u << 17); ++n)
            ASSERT_EQ(blend::DivByByte(n, x), n / x) << n << " / " << x;
}

TEST(BlendKernels, SoftLightTableAndCurve)
{
    // The first index is the source value and the second the destination. A source of 128 is
    // neutral: its exponent is 1, so that row maps each destination to itself.
    const SoftLightRows& t = SoftLightTable();
    for (int d = 0; d < 256; ++d)
        EXPECT_EQ(t[128][d], d);
    // The ends of the range stay fixed under a power curve, since 1 and 0 raised to a positive
    // exponent are unchanged. These two cases check that at the extreme sources.
    EXPECT_EQ(t[0][255], 255);
    EXPECT_EQ(t[255][0], 0);
    EXPECT_EQ(t[0][128], 65);   // (128 / 255)^(255 / 128) * 255 = 64.6
    EXPECT_EQ(t[255][64], 127);  // (64 / 255)^(128 / 255) * 255 = 127.4
    // Equal addresses show that a second call returns the same table and not a new copy.
    EXPECT_EQ(&SoftLightTable(), &t);
    EXPECT_EQ(SoftLightCurve(0), 0u);
    EXPECT_EQ(SoftLightCurve(255), 255u);
    // sqrt(64 / 255) * 255 = 127.7, cut to 127. For 32 in the next line v is 0.1255 and the
    // polynomial gives 0.3446, times 255 = 87.9, cut to 87.
    EXPECT_EQ(SoftLightCurve(64), 127u);  // above a quarter: the square root
    EXPECT_EQ(SoftLightCurve(32), 87u);   // below: ((16 v - 12) v + 4) v
}

TEST(BlendKernels, HueOfAGreyColourIsTheGreyOfTheDestinationLuma)
{
    const uint32_t dst = 0xFF3C78B4u;  // luma (60 * 19595 + 120 * 38469 + 180 * 7472) >> 16 = 108
    // Black, a dark grey and white must give the same result: a grey source has no hue to pass on,
    // so its brightness must not leak into the output. The put, row and mix routines are each held
    // to this.
    for (uint32_t v : {0u, 77u, 255u}) {
        EXPECT_EQ(Apply(BltPixelHue, dst, Grey(v, 255), 255), Grey(108, 255)) << v;
        EXPECT_EQ(Apply(MixPixelHue, dst, Grey(v, 255), 255), Grey(108, 255)) << v;
        EXPECT_EQ(Apply(PutHue, dst, Grey(v, 255), 255), Grey(108, 255)) << v;
    }
    // A coloured source gives its hue: pure red onto a grey of 109 has no chroma to keep.
    EXPECT_EQ(Apply(BltPixelHue, Grey(109, 255), 0xFFFF0000u, 255), Grey(109, 255));
}

TEST(BlendKernels, SaturationOntoAGreyDestinationTakesHueZero)
{
    // Hue 0 is red: R largest, G and B equal and smallest.
    sBGRA p;
    // The source is blue, so a red result shows that the hue was not taken from it. The chroma of
    // 128 survives whole because nothing clips: red 128 has luma 38, and lifting it by 90 to reach
    // 128 gives 218, 90, 90.
    p.all = Apply(BltPixelSaturation, Grey(128, 255), 0xFF2060A0u, 255);
    EXPECT_GT(p.R, p.G);
    EXPECT_EQ(p.G, p.B);
    EXPECT_EQ(int(p.R) - int(p.B), 0xA0 - 0x20);  // the colour's chroma
}

TEST(BlendKernels, SetChromaLumaCases)
{
    // The arguments are the hue colour, the wanted chroma and the wanted luma. The alpha byte of
    // the hue colour passes through unchanged, which the odd alphas 0x11 and 0x22 make visible.
    EXPECT_EQ(SetChromaLuma(Grey(50, 0x11), 100, 80), Grey(80, 0x11));      // grey hue colour
    EXPECT_EQ(SetChromaLuma(0x22FF0000u, 0, 80), Grey(80, 0x22));           // no chroma
    // With a hue colour whose maximum is 255 every lift takes the overflow branch.
    EXPECT_EQ(SetChromaLuma(0x00FF0000u, 100, 40), PackBGRA(12, 12, 107, 0));
    // Red at full chroma has luma 76. Reaching 200 by adding would push red past 255, so the
    // distances from white shrink by 55 / 179 instead: 255 - 255 * 55 / 179 = 176.6, giving 177,
    // while red stays at 255.
    EXPECT_EQ(SetChromaLuma(0x00FF0000u, 255, 200), PackBGRA(177, 177, 255, 0));
    // Chroma 100 in pure red has luma 29, so luma 40 adds 11 to each channel: 111, 11, 11.
    EXPECT_EQ(SetChromaLuma(0x00C80000u, 100, 40), PackBGRA(11, 11, 111, 0));  // lifted by delta 11
    // Luma 20 lies below 29, and subtracting would take green and blue under zero. Scaling keeps
    // them at 0 and turns red into 100 * 20 / 29 = 68.
    EXPECT_EQ(SetChromaLuma(0x00C80000u, 100, 20), PackBGRA(0, 0, 68, 0));    // scaled by 20 / 29
    EXPECT_EQ(PixelHueDegrees(0xFF00FF00u), 120u);
    EXPECT_EQ(PixelHueDegrees(0xFF0000FFu), 240u);
    // Magenta lies 60 degrees before red, so this checks that a negative angle wraps round to 300.
    EXPECT_EQ(PixelHueDegrees(0xFFFF00FFu), 300u);
    EXPECT_EQ(PixelHueDegrees(0xFF808080u), 0u);
    EXPECT_EQ(PixelHueDegrees(PackBGRA(0, 1, 8, 0)), 8u);   // 7.5 rounds to even
    EXPECT_EQ(PixelHueDegrees(PackBGRA(0, 3, 8, 0)), 22u);  // and so does 22.5
}

// Returns n pixels with random colours, and an empty vector for n = 0, which the row tests do ask
// for. Transparent pixels keep random colour bits, so a kernel that lets hidden colour through
// gives itself away.
std::vector<uint32_t> RandomPixels(std::mt19937& rng, size_t n)
{
    // Plenty of the alpha values that take the special branches, often in runs as along the
    // inside and outside of a painted shape.
    const uint32_t alphas[] = {0, 1, 127, 128, 254, 255};
    std::vector<uint32_t> v(n);
    size_t i = 0;
    while (i < n) {
        // A run is 1 to 9 pixels long and has a single kind, so a group of neighbouring pixels can
        // be wholly transparent or wholly opaque, as well as mixed where runs meet.
        size_t run = 1 + rng() % 9;
        int kind = int(rng() % 4);  // 0: random alphas, 1: special alphas, 2: transparent, 3: opaque
        // The second condition cuts the last run at the end of the row.
        for (size_t j = 0; j < run && i < n; ++j, ++i) {
            uint32_t p = rng();
            // Kind 1 draws a new alpha for each pixel, so special values also stand side by side
            // within one run. The shift binds tighter than the or.
            if (kind == 1)
                p = (p & 0x00FFFFFF) | alphas[rng() % 6] << 24;
            else if (kind == 2)
                p &= 0x00FFFFFF;
            else if (kind == 3)
                p |= 0xFF000000u;
            v[i] = p;
        }
    }
    return v;
}

// Both vector widths; turning the wide one on leaves it off where the processor lacks it.
TEST(BlendKernels, FastRowsEqualReferenceRows)
{
    // The width setting outlives the test, so the value found here is restored after the loops.
    const bool wideBefore = WideVectorsEnabled();
    std::mt19937 rng(1234);
    for (bool wide : {false, true}) {
        SetWideVectorsEnabled(wide);
        for (uint32_t mode = 0; mode < LM_MAX_NUM; ++mode) {
            const SBlendKernels* bk = GetBlendKernels(mode);
            for (int round = 0; round < 200; ++round) {
                // Widths from 0 to 66 cover the empty row, rows shorter than one vector and the
                // leftover pixels after the last full one.
                int32_t w = int32_t(rng() % 67);
                // Every third round uses full opacity, which a random draw would hit once in 256.
                // The other rounds may also draw 0.
                uint32_t alpha = round % 3 == 0 ? 255 : rng() % 256;
                std::vector<uint32_t> src = RandomPixels(rng, size_t(w));
                std::vector<uint32_t> dst = RandomPixels(rng, size_t(w));
                for (bool mix : {false, true}) {
                    // Both copies start from the same destination, because the kernels write in
                    // place.
                    std::vector<uint32_t> fast = dst, ref = dst;
                    auto* s = reinterpret_cast<const sBGRA*>(src.data());
                    (mix ? bk->mixRow : bk->bltRow)(reinterpret_cast<psBGRA>(fast.data()), s, w, alpha);
                    (mix ? bk->mixRowRef : bk->bltRowRef)(reinterpret_cast<psBGRA>(ref.data()), s, w, alpha);
                    ASSERT_EQ(fast, ref) << "mode " << mode << (mix ? " mix" : " blt") << " width " << w
                                         << (wide ? " wide" : " baseline");
                }
            }
        }
    }
    SetWideVectorsEnabled(wideBefore);
}

// The fast rows are judged against the reference rows, so this test ties a reference row to
// absolute values: white at alpha 128 over black gives 255 * 128 / 255 = 128 = 0x80 in each
// channel, and the destination stays opaque.
TEST(BlendKernels, ReferenceRowUsesSourceAlphaTimesOpacity)
{
    const SBlendKernels* bk = GetBlendKernels(LM_STD);
    sBGRA src[2], dst[2];
    src[0].all = 0x80FFFFFFu;  // half alpha
    src[1].all = 0x00FFFFFFu;  // transparent: untouched
    dst[0].all = dst[1].all = 0xFF000000u;
    bk->bltRowRef(dst, src, 2, 255);
    EXPECT_EQ(dst[0].all, 0xFF808080u);
    EXPECT_EQ(dst[1].all, 0xFF000000u);
}

// The ends of every composition kernel: onto a transparent pixel the colour with the coverage as
// alpha, onto an opaque one the opaque kernel.
TEST(BlendKernels, MixEndsAreCopyAndBlt)
{
    std::mt19937 rng(77);
    for (uint32_t mode = 0; mode < LM_MAX_NUM; ++mode) {
        const SBlendKernels* bk = GetBlendKernels(mode);
        for (int i = 0; i < 300; ++i) {
            // The coverage runs from 1 to 255. Zero is excluded because it leaves the destination
            // as it was, which the last check of the loop covers separately. The destination
            // starts with alpha 0 and gets its other alphas below.
            uint32_t col = rng(), d = rng() & 0x00FFFFFF, k = 1 + rng() % 255;
            // The colour's own random alpha must not matter: its byte is replaced by the coverage.
            EXPECT_EQ(Apply(bk->fnMix, d, col, k), (col & 0x00FFFFFF) | k << 24) << mode;
            EXPECT_EQ(Apply(bk->fnMix, d | 0xFF000000u, col, k), Apply(bk->fnBlt, d | 0xFF000000u, col, k)) << mode;
            EXPECT_EQ(Apply(bk->fnMix, d | 0x40000000u, col, 0), d | 0x40000000u) << mode;
        }
    }
}

TEST(BlendKernels, SubNegMixRunsSmoothlyFromATransparentDestination)
{
    const uint32_t col = 0xFF204080u;
    // Black, white and grey under alpha 0 are hidden colours that must not influence the result.
    for (uint32_t d : {0x00000000u, 0x00FFFFFFu, 0x00808080u}) {
        sBGRA at0, at1;
        at0.all = Apply(MixPixelSubNeg, d, col, 255);
        // At alpha 1 the destination should weigh about 1 / 255, so each channel may move by at
        // most one step from the alpha 0 result. A larger jump would show as speckles where a
        // layer fades out.
        at1.all = Apply(MixPixelSubNeg, d | 0x01000000u, col, 255);
        EXPECT_EQ(at0.all, col);
        // The casts to int come before the subtraction, so that the difference can be negative.
        EXPECT_LE(std::abs(int(at0.B) - int(at1.B)), 1) << std::hex << d;
        EXPECT_LE(std::abs(int(at0.G) - int(at1.G)), 1) << std::hex << d;
        EXPECT_LE(std::abs(int(at0.R) - int(at1.R)), 1) << std::hex << d;
    }
    // Opaque: the subtraction of the inverted colour.
    EXPECT_EQ(Apply(MixPixelSubNeg, Grey(100, 255), Grey(200, 255), 255), Grey(45, 255));
}

TEST(BlendKernels, PutAWeighsCoverageByColourAlpha)
{
    // Coverage 255 and colour alpha 128 act as coverage 128.
    for (uint32_t mode = LM_SCR; mode <= LM_PINLIGHT; ++mode) {
        const SBlendKernels* bk = GetBlendKernels(mode);
        // fnPut ignores the alpha of the colour, so the same colour can be passed to both sides
        // and only the coverage differs: 255 * 128 / 255 = 128.
        EXPECT_EQ(Apply(bk->fnPutA, 0x7F3C78B4u, 0x8080C020u, 255), Apply(bk->fnPut, 0x7F3C78B4u, 0x8080C020u, 128))
            << mode;
        // Colour alpha 0 brings the effective coverage to 0, so even full coverage must leave the
        // destination bytes alone.
        EXPECT_EQ(Apply(bk->fnPutA, 0x7F3C78B4u, 0x0080C020u, 255), 0x7F3C78B4u) << mode;
    }
}

}  // namespace

// The mixes in lanes divide through a reciprocal per pixel: every coverage against every
// destination alpha, with random colours, gives the pixel kernel's bytes, for the modes of each
// numerator (normal, multiply, a packed blend, a blend taken in scalar code).
TEST(BlendKernels, MixRowsEveryAlphaPair)
{
    const bool wideBefore = WideVectorsEnabled();
    for (bool wide : {false, true}) {
        SetWideVectorsEnabled(wide);
        for (uint32_t mode : {uint32_t(LM_STD), uint32_t(LM_MUL), uint32_t(LM_SCR), uint32_t(LM_SOFTLIGHT)}) {
            const SBlendKernels* bk = GetBlendKernels(mode);
            // Seeding by mode inside the width loop gives both vector widths the same pixels.
            std::mt19937 rng(77 + mode);
            // 2048 pixels hold eight for each of the 256 source alphas, since i / 8 runs from 0 to
            // 255.
            std::vector<uint32_t> src(256 * 8), dst(src.size());
            for (uint32_t dA = 0; dA < 256; ++dA) {
                for (size_t i = 0; i < src.size(); ++i) {
                    src[i] = (rng() & 0xFFFFFFu) | uint32_t(i / 8) << 24;
                    // Every fifth pixel gets a random alpha in place of dA, so that neighbours
                    // divide by different values. As 5 does not divide 4 or 8, the odd one keeps
                    // changing its position within a group.
                    dst[i] = (rng() & 0xFFFFFFu) | (i % 5 == 0 ? rng() & 0xFF000000u : dA << 24);
                }
                // At opacity 255 the coverage equals the source alpha, which yields the complete
                // set of alpha pairs. Opacity 200 adds the scaling step before the division.
                for (uint32_t alpha : {255u, 200u}) {
                    std::vector<uint32_t> fast = dst, ref = dst;
                    auto* s = reinterpret_cast<const sBGRA*>(src.data());
                    bk->mixRow(reinterpret_cast<psBGRA>(fast.data()), s, int32_t(src.size()), alpha);
                    bk->mixRowRef(reinterpret_cast<psBGRA>(ref.data()), s, int32_t(src.size()), alpha);
                    ASSERT_EQ(fast, ref) << "mode " << mode << " destination alpha " << dA << " opacity " << alpha
                                         << (wide ? " wide" : " baseline");
                }
            }
        }
    }
    SetWideVectorsEnabled(wideBefore);
}

// Laying a layer onto new memory of a blank block: every mode's mix onto pixels that all hold the
// clear colour, without the destination ever being read.
TEST(BlendKernels, MixOntoClearIsEveryModesMixOntoAClearRow)
{
    std::mt19937 rng(4321);
    for (uint32_t mode = 0; mode < LM_MAX_NUM; ++mode) {
        const SBlendKernels* bk = GetBlendKernels(mode);
        // IsModeMix must tell a mode's composition routine from its plain blend, as
        // MixRowOntoClear stands in for the former alone.
        EXPECT_TRUE(IsModeMix(bk->fnMix)) << mode;
        EXPECT_FALSE(IsModeMix(bk->fnBlt)) << mode;
        for (int round = 0; round < 60; ++round) {
            const int32_t w = int32_t(rng() % 67);
            // The clear colour has alpha 0 but random colour bits, which must survive wherever the
            // source is transparent.
            const uint32_t alpha = round % 3 == 0 ? 255 : rng() % 256, clear = rng() & 0x00FFFFFFu;
            const std::vector<uint32_t> src = RandomPixels(rng, size_t(w));
            // The expected row starts as clear pixels and the tested one as random pixels. If
            // MixRowOntoClear read its destination or skipped a pixel, the random content would
            // show in the comparison.
            std::vector<uint32_t> want(size_t(w), clear), got = RandomPixels(rng, size_t(w));
            auto* s = reinterpret_cast<const sBGRA*>(src.data());
            bk->mixRowRef(reinterpret_cast<psBGRA>(want.data()), s, w, alpha);
            // One function without a mode argument can match all modes because a mix onto alpha 0
            // gives the source colour with its coverage as alpha, and no blend formula has a say.
            MixRowOntoClear(reinterpret_cast<psBGRA>(got.data()), s, w, alpha, clear);
            ASSERT_EQ(got, want) << "mode " << mode << " width " << w << " opacity " << alpha;
        }
    }
}

// A layer set is laid only where its layers wrote: that rests on a transparent source pixel,
// whatever its colour, leaving the destination as it is in every mode, opacity and row form.
TEST(BlendKernels, TransparentSourceLeavesTheDestinationInEveryMode)
{
    const bool wideBefore = WideVectorsEnabled();
    std::mt19937 rng(99);
    for (bool wide : {false, true}) {
        SetWideVectorsEnabled(wide);
        for (uint32_t mode = 0; mode < LM_MAX_NUM; ++mode) {
            const SBlendKernels* bk = GetBlendKernels(mode);
            for (int round = 0; round < 2000; ++round) {
                int32_t w = int32_t(rng() % 67);
                uint32_t alpha = round % 3 == 0 ? 255 : rng() % 256;
                // Odd rounds use white and even rounds a random colour, one colour for the whole
                // row. White is a useful extreme, as several modes would change the destination
                // most with it if alpha 0 were ignored.
                std::vector<uint32_t> src(size_t(w), round % 2 ? 0x00FFFFFFu : (rng() & 0x00FFFFFFu));
                std::vector<uint32_t> dst = RandomPixels(rng, size_t(w));
                for (int f = 0; f < 4; ++f) {
                    std::vector<uint32_t> out = dst;
                    // Fast and reference forms are tested alike, for the plain blend and for the
                    // mix.
                    fptrBlendRow fn = f == 0 ? bk->bltRow : f == 1 ? bk->mixRow : f == 2 ? bk->bltRowRef : bk->mixRowRef;
                    fn(reinterpret_cast<psBGRA>(out.data()), reinterpret_cast<const sBGRA*>(src.data()), w, alpha);
                    // The comparison covers whole pixels, so the hidden colour of transparent
                    // destination pixels must be preserved too.
                    ASSERT_EQ(out, dst) << "mode " << mode << " f " << f;
                }
            }
        }
    }
    SetWideVectorsEnabled(wideBefore);
}
