/*
 * Checks how brush coverage becomes pixels, from the falloff and power tables through the single
 * pixel puts to whole rows. A pipeline is first bound to a mask, a tone and a gradient;
 * SelectStrokePixelFuncs then combines those bindings with the stroke's flags to choose one
 * callback for single channel rows, one for colour rows and the final blend. putRow1 and putRow4
 * run coverage through that choice, so the tests select again after changing a binding or a flag
 * unless they set the callback directly. The last test installs the pipeline globally and draws
 * through the image core instead of calling the rows itself.
 */
#include "document/paper_pixel_put.h"

#include <gtest/gtest.h>

#include "brush/stroke.h"
#include "document/mask_data.h"
#include "image/block_vch.h"
#include "image/paint_primitives.h"
#include "image/pixel_put.h"
#include "image/tmtc.h"

namespace {

// Each shape must start at full strength, 0xFF0000 (255 in 16.16 fixed point), end at 0 at entry
// 2047 and never rise in between.
TEST(PaperPixelPut, FalloffShapes)
{
    TAirMapTable t{};
    for (uint8_t shape = 0; shape < ABMAP_MAX_NUM; ++shape) {
        ASSERT_TRUE(MakeAirbrushMap(t, shape));
        EXPECT_EQ(t[0], 0xFF0000) << int(shape);
        EXPECT_EQ(t[2047], 0) << int(shape);
        for (size_t i = 1; i < t.size(); ++i) ASSERT_LE(t[i], t[i - 1]) << int(shape) << " at " << i;
    }
    ASSERT_TRUE(MakeAirbrushMap(t, ABMAP_FLAT90));
    EXPECT_EQ(t[1843], 0xFF0000);
    // The flat part covers about nine tenths of the table, 0.9 * 2047 = 1842.3, so entry 1843 is
    // still full and 1845 must already be falling. Entry 1844 is left unchecked.
    EXPECT_LT(t[1844 + 1], 0xFF0000);
    ASSERT_TRUE(MakeAirbrushMap(t, ABMAP_LINEAR));
    // Adding 1023, half the divisor, rounds to nearest and gives 8351758. The LL suffix is needed
    // because 0xFF0000 * 1023 does not fit in 32 bits.
    EXPECT_EQ(t[1024], (0xFF0000LL * 1023 + 1023) / 2047);
    EXPECT_FALSE(MakeAirbrushMap(t, ABMAP_MAX_NUM));
}

// A recorded stroke may carry any byte as its shape: it is taken as the linear one.
TEST(PaperPixelPut, AirbrushShapeIsValidatedAndRebuiltOnlyWhenChanged)
{
    CPaperPixelPipeline pipe;
    TStroke stroke(0);
    EXPECT_TRUE(pipe.SetAirbrushMap(&stroke, ABMAP_FLAT90, false));
    EXPECT_EQ(pipe.falloffTable()[1843], 0xFF0000);
    // False reports that the shape was not accepted, but the call still leaves usable state: the
    // stroke and the pipeline both switch to linear. Loading the flat shape first makes the table
    // comparison below prove a real rebuild.
    EXPECT_FALSE(pipe.SetAirbrushMap(&stroke, 200, false));
    EXPECT_EQ(stroke.m_abMap, ABMAP_LINEAR);
    EXPECT_EQ(pipe.currentAirMap(), ABMAP_LINEAR);
    TAirMapTable linear{};
    MakeAirbrushMap(linear, ABMAP_LINEAR);
    EXPECT_EQ(pipe.falloffTable(), linear);
}

// The input is 16.16 fixed point from 0 to 255. Shifting right by 13 maps 255 to 2040, which is
// then stretched to index 2047; 128 becomes 1024 and lands on entry 1027. Inputs beyond either end
// are clamped, as 0x7FFFFFFF would otherwise give a raw index of 262143. The result is the entry
// times 255.
TEST(PaperPixelPut, PowerLookupStaysInsideItsTable)
{
    TAirMapTable t{};
    MakeAirbrushPowerTable(t, 2.0f);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[2047], 65536);
    EXPECT_EQ(PowerLookup(t, 255 << 16), 65536 * 255);
    EXPECT_EQ(PowerLookup(t, 0x7FFFFFFF), 65536 * 255);
    EXPECT_EQ(PowerLookup(t, -5), 0);
    EXPECT_EQ(PowerLookup(t, 128 << 16), t[(((128 << 16) >> 13) * 2047) / 2040] * 255);
}

TEST(PaperPixelPut, Puts)
{
    struct Case {
        fptrStrokeBlend put;
        uint32_t dst, col, c, expect;
    };
    // The erase and scale puts change alpha alone and leave the colour bits as they were. Scaling
    // by coverage 51 takes 255 down to 255 - 51 = 204, which is 0xCC.
    const Case cases[] = {
        {PixelPutOver, 0x00000000u, 0xFF0000FFu, 128, 0x800000FFu},   // transparent: full colour
        {PixelPutLerpAlpha, 0x00102030u, 0xFF0000FFu, 255, 0xFF0000FFu},
        {PixelPutLerpAlpha, 0x00102030u, 0x000000FFu, 255, 0x00102030u},  // alpha stays 0: colour kept
        {AlphaErasePut, 0xFF102030u, 0, 255, 0x00102030u},
        {AlphaErasePut, 0x80102030u, 0, 0, 0x80102030u},
        {AlphaScalePut, 0xFF102030u, 0xFF000000u, 51, 0xCC102030u},
    };
    for (const Case& c : cases) {
        sBGRA px;
        px.all = c.dst;
        c.put(&px, c.col, c.c);
        EXPECT_EQ(px.all, c.expect) << std::hex << c.dst << " " << c.col << " " << c.c;
    }
    uint8_t b = 200;
    // Full value at coverage 100 amounts to 100, which is below the 200 already there.
    ChannelPutMax(&b, 255, 100);
    EXPECT_EQ(b, 200);  // never lowers
    ChannelPutMax(&b, 255, 255);
    EXPECT_EQ(b, 255);
}

// Keeps coverage at even x and drops it at odd x, so a row shows at once whether the tone was
// applied.
struct HalfTone : CStrokeTone {
    uint32_t effectScreenTone(int32_t x, int32_t, uint32_t a) const override { return (x & 1) ? 0 : a; }
};
// Red sits in the low byte here but in bits 16 to 23 of an image pixel, so the pipeline has to
// swap the channels before it puts this colour.
struct RedGradient : CStrokeGradient {
    uint32_t calcGradColor(int32_t, int32_t) const override { return 0x800000FFu; }  // sRGBA red, half opaque
};

// Tone and gradient are bound in all eight cases and switched by the stroke's flags, whereas the
// mask counts as soon as it is bound. A single channel has no colour to replace, so its callback
// ignores the gradient flag.
TEST(PaperPixelPut, CallbackSelection)
{
    CMaskData withContent(0, 8, 8);
    ASSERT_TRUE(withContent.hasMask());
    HalfTone tone;
    RedGradient grad;
    struct Case {
        bool tone, grad, mask;
        EChannelCallback cb1;
        EImageCallback cb4;
    };
    const Case cases[] = {
        {true, true, true, EChannelCallback::ToneMask, EImageCallback::ToneGradMask},
        {true, true, false, EChannelCallback::Tone, EImageCallback::ToneGrad},
        {true, false, true, EChannelCallback::ToneMask, EImageCallback::ToneMask},
        {true, false, false, EChannelCallback::Tone, EImageCallback::Tone},
        {false, true, true, EChannelCallback::Mask, EImageCallback::GradMask},
        {false, true, false, EChannelCallback::Plain, EImageCallback::Grad},
        {false, false, true, EChannelCallback::Mask, EImageCallback::Mask},
        {false, false, false, EChannelCallback::Plain, EImageCallback::Plain},
    };
    for (const Case& c : cases) {
        CPaperPixelPipeline pipe;
        pipe.bindTone(&tone);
        pipe.bindGradient(&grad);
        pipe.bindMask(c.mask ? &withContent : nullptr, 0, 0);
        TStroke stroke(0);
        stroke.m_bUseTone = c.tone;
        stroke.m_bUseGradation = c.grad;
        pipe.SelectStrokePixelFuncs(stroke);
        EXPECT_EQ(pipe.channelCallback(), c.cb1);
        EXPECT_EQ(pipe.imageCallback(), c.cb4);
        EXPECT_EQ(pipe.finalBlend(), PixelPutOver);
        // Mask protection changes only the blend that is checked here, from composing over to a
        // plain put.
        stroke.m_bProtectMask = true;
        pipe.SelectStrokePixelFuncs(stroke);
        EXPECT_EQ(pipe.finalBlend(), PutNormal);
    }
    // Nothing bound (no document): plain, whatever the stroke asks for.
    CPaperPixelPipeline unbound;
    TStroke stroke(0);
    stroke.m_bUseTone = stroke.m_bUseGradation = true;
    unbound.SelectStrokePixelFuncs(stroke);
    EXPECT_EQ(unbound.imageCallback(), EImageCallback::Plain);
}

TEST(PaperPixelPut, RowsGoThroughMaskToneAndGradient)
{
    CMaskData m(0, 8, 8);
    m.maskTC()->setPixel(5, 3, 255);  // selected at mask (5, 3) = layer (3, 2) with offset (2, 1)
    HalfTone tone;
    RedGradient grad;
    CPaperPixelPipeline pipe;
    pipe.bindMask(&m, 2, 1);
    pipe.bindTone(&tone);
    pipe.bindGradient(&grad);
    TStroke stroke(0);
    stroke.m_bUseGradation = true;
    pipe.SelectStrokePixelFuncs(stroke);
    ASSERT_EQ(pipe.imageCallback(), EImageCallback::GradMask);
    sBGRA row[4];
    for (sBGRA& p : row) p.all = 0xFF000000u;
    const uint8_t cov[4] = {255, 255, 255, 255};
    // The row starts at layer x 2, so row[1] is layer (3, 2), the one selected pixel. The green
    // passed in must not show up, since the gradient supplies the colour.
    pipe.putRow4(row, 2, 2, cov, 4, 0xFF00FF00u);
    EXPECT_EQ(row[0].all, 0xFF000000u);
    EXPECT_EQ(row[1].all, 0xFF800000u);  // red at half opacity (the gradient's alpha), not green
    EXPECT_EQ(row[2].all, 0xFF000000u);

    // The erasing fill: colour put through the mask, then the alpha lowered by the mask's coverage.
    pipe.bindMask(&m, 2, 1);
    // Set by hand after the selection, overriding what the stroke's flags chose.
    pipe.setImageCallback(EImageCallback::MaskErase);
    pipe.setFinalBlend(PutNormal);
    for (sBGRA& p : row) p.all = 0xC8000000u;
    pipe.putRow4(row, 2, 2, cov, 4, 0xFF00FF00u);
    EXPECT_EQ(row[0].all, 0xC8000000u);
    // Full mask coverage first replaces the colour with green and then takes alpha from 0xC8 down
    // to 0; the unselected neighbour keeps both.
    EXPECT_EQ(row[1].all, 0x0000FF00u);

    uint8_t plane[4] = {0, 0, 0, 0};
    stroke.m_bUseTone = true;
    // With the mask unbound, the new selection leaves only the tone acting on the channel row, so
    // just the odd pixel is dropped.
    pipe.bindMask(nullptr, 0, 0);
    pipe.SelectStrokePixelFuncs(stroke);
    pipe.putRow1(plane, 0, 0, cov, 4, 255);
    EXPECT_EQ(plane[0], 255);
    EXPECT_EQ(plane[1], 0);
    EXPECT_EQ(plane[2], 255);
}

// The image core's drawing reaches the installed pipeline, with bounds checked, and is back to
// its defaults once the pipeline is gone.
TEST(PaperPixelPut, InstalledGlobalsRouteDrawingThroughThePipeline)
{
    TMTC t(8, 8);
    t.fillAll(0x00FFFFFFu);
    {
        // The inner scope matters: its end destroys the pipeline, and the checks after it rely on
        // that having cleared the globals.
        CPaperPixelPipeline pipe;
        TStroke stroke(0);
        pipe.SelectStrokePixelFuncs(stroke);
        pipe.installGlobals();
        EXPECT_EQ(CPaperPixelPipeline::installed(), &pipe);
        DrawDiscTC(t, 0xFF0000FFu, 4.0f, 4.0f, 2.0f, 1.0f);
        EXPECT_GT(t.getColor(3, 3) >> 24, 0u);  // composed over: alpha raised
    }
    EXPECT_EQ(CPaperPixelPipeline::installed(), nullptr);
    EXPECT_EQ(GetTCPixelPut(), nullptr);
}

}  // namespace
