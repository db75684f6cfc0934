/*
 * Compares the previews of brushes, colours, gradients and tones pixel by pixel with references
 * worked out separately. For brush strokes, Wave gives the sample points, DirectRun paints them on
 * a document of its own through the engine matching the brush mode, and Preview takes the picture
 * the control makes of the same brush. Both come out as plain rows of pixels, so a test can
 * compare the two vectors directly. This works while both sides agree on the size, ink,
 * background, frame and point spacing. Where there is no stroke to repeat, single pixels or the
 * tone maker's own values serve as reference.
 */
#include "controls/ui/preset_previews.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brush/paint_param.h"
#include "brush/pattern.h"
#include "brush/pen_shape.h"
#include "brush/tone_maker.h"
#include "controls/appearance.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "document/paper_brush.h"
#include "tests/qt_app.h"

namespace {

// The default size of the preview and the size of the direct painting. Comparisons index both
// pictures with kW as the row length, so the two must stay the same.
constexpr int kW = 120, kH = 40;
constexpr uint32_t kInk = 0x00305090;

// The sample wave written out afresh: one sine period between the start offsets, pressure rising
// to the middle and falling again.
std::vector<SSampleStrokePoint> Wave(int w, int h, int s, int step)
{
    // For w = 120, h = 40, s = 6 and step 4, the wave swings 5 pixels about y = 20. The sine is
    // subtracted, so it first goes up on the screen: at x = 33, a quarter of the way, y is 15.
    std::vector<SSampleStrokePoint> pts{{float(s), float(h / 2), 0.0f}};
    auto y = [&](int x) { return float(h / 2) - float(h / 8) * std::sin(2.0f * 3.14159265358979f * float(x - s) / float(w - 2 * s)); };
    int x = s + step;
    // Pressure rises from 0 at the start offset to 1 at the middle. At x = 10 it is (4 / 54) to
    // the power 0.85, about 0.11.
    for (; x <= w / 2; x += step) pts.push_back({float(x), y(x), std::pow(float(x - s) / float(w / 2 - s), 0.85f)});
    // x runs on from the first loop, which keeps the spacing even across the middle. The divisor
    // is one less than half the span, so the first x that can fall here, w / 2 + 1, gets exactly 1
    // and no point goes above it.
    for (; x < w - s; x += step)
        pts.push_back({float(x), y(x), std::pow(float(w - s - x) / float((w - s) - w / 2 - 1), 0.85f)});
    return pts;
}

// The brush painted along the wave on a document of its own, as the canvas paints it: background
// white (black for an eraser) with the grey frame, the brush handed to the engines by the same
// routine the palette uses.
std::vector<uint32_t> DirectRun(const TPaintParam& brush, int s)
{
    auto paper = TPaper::Create(nullptr);
    paper->startPaintModeKV5();
    EXPECT_TRUE(paper->eventEditCreate("", paper->FlowImage(), kW, kH, 72, false, false));
    TStroke stroke(5);
    stroke.SetDrawLayer(0);
    paper->setActiveStroke(&stroke);
    const uint8_t m = brush.Mode();
    const bool eraser = m == pmEraser3 || m == pmEraser4 || m == pmEraser5;
    CBlockVMTC& layer = *paper->getLayerData(0)->Image();
    layer.PixelFill(eraser ? 0xFF000000u : 0xFFFFFFFFu);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1) layer.setPixel(x, y, 0xFFA0A0A0u);
    paper->FlowImage().SetFlow(0, true);
    // Relies on the mode values being ordered by generation. Modes below the fourth generation are
    // painted by engine 2.
    const int engine = m >= pmPencil5 ? 5 : m >= pmPencil4 ? 4 : 2;
    paper->switchPaintLevel(engine == 5 ? PAINT_LEVEL_kV5 : engine == 4 ? PAINT_LEVEL_kV4 : PAINT_LEVEL_kV2);
    EXPECT_TRUE(brush.Write(&stroke));
    stroke.SetDrawColor(kInk);
    stroke.setFgCol(kInk);
    CPenShapeObj nib;
    // Engine 2 takes its brush from the stroke alone; the two newer ones also need the nib and the
    // settings put on the paper.
    if (engine != 2) {
        EXPECT_TRUE(WriteBrushToPaper(brush, *paper, &nib));
    }
    // The newest engine is fed a point every 4 pixels, the older ones every 5. With another
    // spacing the dabs would fall elsewhere and the pictures would differ.
    const auto pts = Wave(kW, kH, s, engine == 5 ? 4 : 5);
    TFlowImage& flow = paper->FlowImage();
    sBox box;
    // The first point begins the stroke and the later ones extend it, through the calls of the
    // chosen engine.
    for (size_t i = 0; i < pts.size(); ++i) {
        const auto& q = pts[i];
        if (engine == 5) {
            if (i == 0) paper->eventStrokeBegin5(flow, stroke, q.x, q.y, q.p, false);
            else paper->eventStrokeAdd5(flow, stroke, q.x, q.y, q.p, false);
        } else if (engine == 4) {
            if (i == 0) {
                paper->SetInfluenceOpaqueStroke4(true);
                paper->eventStrokeBegin4(flow, stroke, q.x, q.y, q.p, false);
            } else
                paper->eventStrokeAdd4(flow, stroke, q.x, q.y, q.p, false);
        } else {
            if (i == 0) paper->eventStrokeBegin2(flow, stroke, q.x, q.y, q.p, false);
            else paper->EventStrokeAdd2(flow, stroke, q.x, q.y, q.p, false, nullptr);
        }
    }
    if (engine == 5) paper->eventStrokeEnd5(flow, stroke, box, false);
    else if (engine == 4) paper->eventStrokeEnd4(flow, stroke, box, false);
    else paper->EventStrokeEnd(flow, stroke, box, false);
    std::vector<uint32_t> out(size_t(kW) * kH);
    for (int y = 0; y < kH; ++y) layer.readRow(0, y, out.data() + size_t(y) * kW, kW);
    stroke.setPixelPipeline(nullptr);
    return out;
}

// Row by row from the top, the same order in which DirectRun reads its layer.
std::vector<uint32_t> Pixels(const TMTC& tc)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < tc.Height(); ++y)
        for (int x = 0; x < tc.Width(); ++x) out.push_back(tc.getColor(x, y));
    return out;
}

// The control is never shown, so its picture has to be made without a paint event. The pixels are
// copied out because the control ends with this function.
std::vector<uint32_t> Preview(const TPaintParam& brush, int w = kW, int h = kH)
{
    TestApp();
    TBrushStrokePreview pv;
    pv.resize(w, h);
    pv.SetColor(kInk);
    pv.SetPaintParam(brush);
    return Pixels(pv.PreviewImage());
}

TEST(BrushStrokePreview, PaintsAsTheEngineOfEachGenerationDoes)
{
    // Pencils paint coverage, erasers lower alpha, water colours pick up the paper: one of each
    // family in all three generations.
    const uint8_t modes[] = {pmPencil5, pmAirBrush5, pmWaterColor5, pmPencil4, pmWaterColor4,
                             pmAirBrush4, pmPencil3, pmWaterColor3, pmAirBrush3};
    for (uint8_t m : modes) {
        TPaintParam b(m);
        b.FRadius = 6.0f;
        b.FPrsRadius = true;
        const std::vector<uint32_t> got = Preview(b);
        // The start offset of the wave equals the radius, 6 for this brush.
        EXPECT_EQ(got, DirectRun(b, 6)) << "mode " << int(m);
        // Something was painted in the brush colour's direction.
        int inked = 0;
        // Counts pixels that are neither white nor frame grey. Without this, two equally empty
        // pictures would pass the comparison.
        for (uint32_t c : got) inked += (c & 0xFFFFFFu) != 0xFFFFFFu && (c & 0xFFFFFFu) != 0xA0A0A0u;
        EXPECT_GT(inked, 50) << "mode " << int(m);
    }
}

TEST(BrushStrokePreview, EraserShowsATransparentGrooveThroughBlack)
{
    TPaintParam b(pmEraser5);
    b.FRadius = 5.0f;
    const std::vector<uint32_t> got = Preview(b);
    std::vector<uint32_t> direct = DirectRun(b, 5);
    int groove = 0;
    for (size_t i = 0; i < direct.size(); ++i) {
        const uint32_t a = direct[i] >> 24;
        const int x = int(i % kW), y = int(i / kW);
        // Transparency is shown over squares of 8 pixels in two greys. The layer holds greys, so
        // its low byte stands for all three channels. A fully erased pixel at (0, 0) gives 0xC8.
        // With alpha 128 over black at (8, 0), 224 * 127 / 255 gives 111. Each term is cut to a
        // whole number by itself, and the match has to be exact.
        const uint32_t check = ((x / 8 + y / 8) & 1) ? 0xE0 : 0xC8;
        const uint32_t grey = (direct[i] & 0xFF) * a / 255 + check * (255 - a) / 255;
        EXPECT_EQ(got[i], 0xFF000000u | grey * 0x010101u) << x << "," << y;
        groove += a < 255;
    }
    EXPECT_GT(groove, 100);
    EXPECT_EQ(got[size_t(5) * kW + 3], 0xFF000000u);  // untouched background stays black
}

TEST(BrushStrokePreview, EffectBrushesShowTheAirbrushOfTheirNib)
{
    for (auto [effect, air] : {std::pair{pmBlur4, pmAirBrush4}, {pmFingerTip3, pmAirBrush3}, {pmDodge4, pmAirBrush4}}) {
        TPaintParam e(effect);
        e.FRadius = 7.0f;
        e.FDensity = 0.6f;
        TPaintParam a(air);
        CPenShapeObj nib;
        // The nib carries the shape from the effect brush to the airbrush. Density, the pressure
        // settings and spacing are assigned after Read, so they hold whatever it has set.
        e.Write(&nib);
        a.Read(&nib);
        a.FDensity = 0.6f;
        a.FPrsDensity = e.FPrsDensity;
        a.FPrsRadius = e.FPrsRadius;
        a.FPrsGamma = e.FPrsGamma;
        a.setSpace(e.Space());
        EXPECT_EQ(Preview(e), Preview(a)) << int(effect);
    }
}

// A quarter of the height of 40 is 10, so radii of 400 and 300 must paint exactly like 10. One
// brush of the newest generation and one of the oldest are tried.
TEST(BrushStrokePreview, LargeNibIsLimitedToAQuarterOfTheHeight)
{
    TPaintParam big(pmPencil5), quarter(pmPencil5);
    big.FRadius = 400.0f;
    quarter.FRadius = float(kH / 4);
    EXPECT_EQ(Preview(big), Preview(quarter));
    TPaintParam oldBig(pmAirBrush3), oldQuarter(pmAirBrush3);
    oldBig.FRadius = 300.0f;
    oldQuarter.FRadius = float(kH / 4);
    EXPECT_EQ(Preview(oldBig), Preview(oldQuarter));
}

TEST(BrushStrokePreview, NarrowAndTinyTracksStayWithinTheirSpans)
{
    // Water colours sample the paper around each dab: on a short track with a wide nib those
    // samples reach past every edge and must be taken inside the image.
    for (int w : {1, 2, 3, 5, 8, 11, 16})
        for (int h : {1, 2, 5, 9, 24}) {
            for (int engine : {2, 4, 5})
                for (float r : {0.5f, 3.0f, 40.0f})
                    for (const auto& p : SampleStrokePoints(w, h, r, engine)) {
                        ASSERT_TRUE(p.p >= 0.0f && p.p <= 1.0f) << w << "x" << h;
                        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
                    }
            for (uint8_t m : {pmWaterColor3, pmWaterColor4, pmWaterColor5, pmPencil3}) {
                TPaintParam b(m);
                b.FRadius = 30.0f;
                EXPECT_EQ(Preview(b, w, h).size(), size_t(w) * size_t(h));
            }
        }
    // The spans of a track just wide enough for one falling point.
    const auto pts = SampleStrokePoints(14, 8, 3.0f, 5);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[1].x, 7.0f);
    EXPECT_FLOAT_EQ(pts[1].p, 1.0f);
}

TEST(BrushStrokePreview, BackgroundOnlyUntilABrushIsGiven)
{
    TestApp();
    TBrushStrokePreview pv;
    pv.resize(30, 20);
    pv.Rebuild();
    const auto px = Pixels(pv.PreviewImage());
    EXPECT_EQ(px[0], 0xFFA0A0A0u);
    EXPECT_EQ(px[size_t(10) * 30 + 10], 0xFFFFFFFFu);
    // Setting a type alone is enough to replace the plain background.
    pv.setBrushType(pmBlur3);
    const auto fx = Pixels(pv.PreviewImage());
    EXPECT_EQ(fx[size_t(1) * 30 + 1], 0xFF050505u);
    EXPECT_EQ(fx[size_t(1) * 30 + 13], 0xFFEFEFEFu);
}

TEST(PresetPreviews, SwatchGradientAndToneContent)
{
    TestApp();
    SetSysColor32();
    TSwatchPreview sw;
    sw.resize(20, 12);
    sw.show();
    // The colour is given with alpha 0, yet the swatch comes out opaque. The bytes 1E, 14 and 0A
    // are 30, 20 and 10.
    sw.SetColor(MakeColor32(10, 20, 30, 0));
    EXPECT_EQ(sw.Image().GetPixel(5, 5).bgra, 0xFF1E140Au);
    EXPECT_EQ(sw.Image().GetPixel(0, 0).bgra, SysColor32BtnShadow.bgra);

    TGradientPreview gp;
    gp.resize(20, 20);
    gp.show();
    SGradAttr attr;
    InitGradAttr(attr);
    // With a null gradient the backing pattern shows instead, white at x = 2 and grey at x = 6 of
    // the same row.
    gp.SetGradient(nullptr, attr);
    EXPECT_EQ(gp.Image().GetPixel(2, 2).bgra, 0xFFFFFFFFu);
    EXPECT_EQ(gp.Image().GetPixel(6, 2).bgra, 0xFFCCCCCCu);

    TTonePreview tp;
    tp.resize(40, 40);
    tp.show();
    EXPECT_EQ(tp.Image().GetPixel(10, 10).bgra, SysColor32Window.bgra | 0xFF000000u);

    // A line tone: the preview's ink equals the tone maker's value, inverted unless negative.
    CPat8Tone tone;
    SToneAttr a;
    InitToneAttr(a);
    a.pattern = tptLine;
    a.dpi = 320;
    a.line = 40;
    a.percent = 30;
    ASSERT_TRUE(tone.build(&a, nullptr, true, nullptr));
    tone.setOffset(sPos{3, 1});
    CToneMaker maker;
    TMTC out(36, 36);
    ASSERT_TRUE(RenderTonePreview(out, &tone, maker));
    CToneMaker ref;
    // 320 dpi at 40 lines gives a cell of 320 / 40 = 8 pixels. The reference comes from a maker of
    // its own, so nothing left in the one used for rendering can affect it.
    ASSERT_TRUE(ref.buildTone(tptLine, 8.0f, a.degree, a.percent, a.band));
    // The offset (3, 1) shifts the pattern right and down, so pixel (x, y) shows the tone at (x -
    // 3, y - 1). The first columns and row therefore ask for negative coordinates.
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 36; ++x) ASSERT_EQ(out.getColor(x, y) & 0xFF, 255 - ref.getTone(x - 3, y - 1));
    tone.setNega(true);
    ASSERT_TRUE(RenderTonePreview(out, &tone, maker));
    // Pixel (5, 7) less the offset is (2, 6). A negative tone is drawn without the inversion.
    EXPECT_EQ(out.getColor(5, 7) & 0xFF, ref.getTone(2, 6));
    tp.SetTone(&tone);
    EXPECT_EQ(tp.Tone(), &tone);
}

}  // namespace
