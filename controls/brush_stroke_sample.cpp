/*
 * Renders a brush preview by painting one wave-shaped stroke with the program's paint engines on a
 * private document and copying layer 0 out. SetPaintParam stores a mapped copy of the brush;
 * Render then makes sure the document is large enough, fills the background, paints the stroke and
 * reads the rows back. The nib limit depends on the track height, so paintStroke derives a second,
 * limited copy for each picture and leaves the stored one alone. The document and the stroke
 * object live on between pictures, and the stroke is detached from the old document's pipeline
 * before that document is destroyed.
 */
#include "controls/brush_stroke_sample.h"

#include <algorithm>
#include <cmath>

#include "brush/paint_param.h"
#include "brush/pen_shape.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "document/paper_brush.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
// The pressure curve's exponent: a little fuller than linear, so the middle of the wave is wide.
constexpr float kPressureExponent = 0.85f;
constexpr uint32_t kOpaque = 0xFF000000u;
// The effect kinds' background, and the checkerboard an eraser's transparent track shows.
constexpr int32_t kEffectCell = 12;
constexpr uint32_t kEffectCheck1 = 0x050505, kEffectCheck2 = 0xEFEFEF;
constexpr int32_t kEraseCell = 8;
constexpr uint32_t kEraseCheck1 = 0xC8C8C8, kEraseCheck2 = 0xE0E0E0;

// The range tests rely on the enumerators from blur to dodge standing together within a
// generation: a mode inserted into either range counts as an effect kind too.
bool IsEffectKind(uint8_t m)
{
    return m == pmBlur1 || (m >= pmBlur3 && m <= pmDodge3) || (m >= pmBlur4 && m <= pmDodge4);
}

bool IsEraserKind(uint8_t m) { return m == pmEraser3 || m == pmEraser4 || m == pmEraser5; }

uint8_t AirBrushOf(uint8_t m) { return m >= pmBlur4 ? pmAirBrush4 : pmAirBrush3; }

// Delphi's Round: halves go to the even neighbour (the default rounding mode).
int32_t RoundEven(float v) { return int32_t(std::nearbyint(v)); }

// With a cell of 8, (7, 0) sums to 0 and gives c1, (8, 0) sums to 1 and gives c2, and (8, 8) sums
// to 2 and gives c1 again.
uint32_t CheckColour(int32_t x, int32_t y, int32_t cell, uint32_t c1, uint32_t c2)
{
    return ((x / cell + y / cell) & 1) ? c2 : c1;
}

ePaintLevel LevelOfEngine(int32_t engine)
{
    return engine == 5 ? PAINT_LEVEL_kV5 : engine == 4 ? PAINT_LEVEL_kV4 : PAINT_LEVEL_kV2;
}

}  // namespace

// Depends on the numeric order of the modes: from pmPencil5 up is 5, below pmPencil4 is 2, and
// what lies between is 4.
int32_t SampleStrokeEngine(uint8_t mode)
{
    if (mode >= pmPencil5) return 5;
    if (mode < pmPencil4) return 2;
    return 4;
}

std::vector<SSampleStrokePoint> SampleStrokePoints(int32_t w, int32_t h, float r, int32_t engine)
{
    std::vector<SSampleStrokePoint> pts;
    if (w <= 0 || h <= 0) return pts;
    // A radius that is not finite counts as 0, and the cap of 1e6 keeps large values within the
    // integer conversion.
    const int32_t s = std::max(0, std::min(h / 2, RoundEven(std::isfinite(r) ? std::min(r, 1e6f) : 0.0f)));
    const int32_t mid = h / 2, amp = h / 8, half = w / 2;
    const int32_t d = engine == 5 ? 4 : 5;
    // The spans the pressure is measured over; a track too short for a half leaves it at least 1.
    const float wave = float(std::max(w - 2 * s, 1));
    const float rise = float(std::max(half - s, 1));
    // The falling half starts at most one pixel past the middle at full pressure. For w 200, h 40,
    // r 5: s is 5, half is 100, rise is 95 and fall is 94. With engine 5 the rising loop ends at x
    // 97 with 92/95, and the next point, x 101, gets (195 - 101) / 94 = 1.
    const float fall = float(std::max((w - s) - half - 1, 1));
    auto y = [&](int32_t x) { return float(mid) - float(amp) * std::sin(kTwoPi * float(x - s) / wave); };
    auto press = [](float t) { return std::pow(std::clamp(t, 0.0f, 1.0f), kPressureExponent); };
    // The first point is added whatever the width, so a track of positive size yields at least one
    // point; paintStroke takes front() without a check.
    pts.push_back({float(s), float(mid), 0.0f});
    int32_t x = s + d;
    for (; x <= half; x += d) pts.push_back({float(x), y(x), press(float(x - s) / rise)});
    for (; x < w - s; x += d) pts.push_back({float(x), y(x), press(float(w - s - x) / fall)});
    return pts;
}

// The output is replaced only on success; on failure the caller's pointer keeps what it held.
bool SampleStrokeBrush(const TPaintParam& brush, int32_t h, std::unique_ptr<TPaintParam>& out)
{
    bool ok = false;
    auto p = std::make_unique<TPaintParam>(brush, ok);
    if (!ok) return false;
    if (IsEffectKind(brush.Mode())) {
        // The airbrush is built from its mode alone, so a setting of the effect brush that is not
        // copied below does not reach the sample. The nib travels through a temporary shape
        // object, written by one brush and read by the other.
        auto air = std::make_unique<TPaintParam>(AirBrushOf(brush.Mode()));
        CPenShapeObj nib;
        brush.Write(&nib);
        air->Read(&nib);
        air->FDensity = brush.FDensity;
        air->FPrsDensity = brush.FPrsDensity;
        air->FPrsRadius = brush.FPrsRadius;
        air->FPrsGamma = brush.FPrsGamma;
        air->setSpace(brush.Space());
        p = std::move(air);
    }
    const float quarter = float(std::max(h, 0) / 4);
    if (p->UseShapeImage() && SampleStrokeEngine(p->Mode()) != 2) {
        const float imageRadius = float(std::max(p->ShapeImageWidth(), p->ShapeImageHeight())) * 0.5f;
        if (imageRadius > 0.0f) {
            // The scale is rounded to whole percents. A 100 x 60 image has radius 50; at height 40
            // the zoom is 4000 / 50 = 80, so the scale is held to 0.8 and the scaled radius is 40.
            // A smaller scale set in the brush stays.
            const float zoom = float(RoundEven(float(std::max(h, 0)) * 100.0f / imageRadius));
            p->FShapeImageScale = std::min(p->FShapeImageScale, zoom / 100.0f);
        }
    } else {
        // Engine 2 brushes come here even when they use a shape image. The quarter is a whole
        // number, so height 42 allows a radius of 10.
        p->FRadius = std::max(std::min(p->FRadius, quarter), 0.5f);
    }
    out = std::move(p);
    return true;
}

TBrushStrokeSample::TBrushStrokeSample() : FPenShape(std::make_unique<CPenShapeObj>()), FBrushType(pmPencil5)
{
    FStroke.SetDrawLayer(0);
}

TBrushStrokeSample::~TBrushStrokeSample()
{
    // The stroke must not keep the private document's pipeline past the document.
    FStroke.setPixelPipeline(nullptr);
}

bool TBrushStrokeSample::SetPaintParam(const TPaintParam& brush)
{
    std::unique_ptr<TPaintParam> p;
    // The height limit is applied when rendering: here only the copy and the effect mapping.
    if (!SampleStrokeBrush(brush, 1 << 20, p)) return false;
    // This is the mode after mapping, so an effect brush is recorded as its airbrush and gets the
    // plain background; a checkerboard needs setBrushType called afterwards.
    FBrushType = p->Mode();
    FParam = std::move(p);
    return true;
}

void TBrushStrokeSample::SetColor(uint32_t colour) { FColor = colour & 0x00FFFFFFu; }

bool TBrushStrokeSample::ensurePaper(int32_t w, int32_t h)
{
    // The document only grows, so a preview that shrinks and grows again reuses it.
    if (FPaper && w <= FPaperSize.x && h <= FPaperSize.y) return true;
    FStroke.setPixelPipeline(nullptr);
    FPaper.reset();
    // Each side keeps its largest extent: after 200 x 40, a request for 100 x 60 makes a 200 x 60
    // document. If creation fails, FPaper stays null and the next call tries again.
    const int32_t pw = std::max(w, FPaperSize.x), ph = std::max(h, FPaperSize.y);
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    if (!paper) return false;
    paper->startPaintModeKV5();
    if (!paper->eventEditCreate("", paper->FlowImage(), pw, ph, 72, false, false)) return false;
    paper->setActiveStroke(&FStroke);
    FPaper = std::move(paper);
    FPaperSize = {pw, ph};
    return true;
}

void TBrushStrokeSample::fillBackground(int32_t w, int32_t h)
{
    CBlockVMTC& img = *FPaper->getLayerData(0)->Image();
    const uint8_t t = FBrushType;
    const uint32_t plain = IsEraserKind(t) ? kOpaque : (kOpaque | 0xFFFFFFu);
    // The whole layer is cleared, also beyond w x h, because the document may be larger than the
    // picture and still hold an earlier stroke there.
    img.PixelFill(plain);
    const uint32_t frame = kOpaque | (FrameColor & 0xFFFFFFu);
    std::vector<uint32_t> row(size_t(std::max(w, 1)));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint32_t c = plain;
            if (IsEffectKind(t)) c = kOpaque | CheckColour(x, y, kEffectCell, kEffectCheck1, kEffectCheck2);
            // The frame is tested last so that it wins over the checkerboard on the border pixels.
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) c = frame;
            row[size_t(x)] = c;
        }
        img.writeRow(0, y, row.data(), w);
    }
    FPaper->FlowImage().SetFlow(0, true);
}

bool TBrushStrokeSample::paintStroke(int32_t w, int32_t h)
{
    std::unique_ptr<TPaintParam> brush;
    // FParam went through the effect mapping in SetPaintParam; this call adds the nib limit for
    // the real height.
    if (!SampleStrokeBrush(*FParam, h, brush)) return false;
    const int32_t engine = SampleStrokeEngine(brush->Mode());
    TPaper& paper = *FPaper;
    if (!paper.switchPaintLevel(LevelOfEngine(engine))) return false;
    if (!brush->Write(&FStroke)) return false;
    FStroke.SetDrawColor(FColor);
    FStroke.setFgCol(FColor);
    // The sample shows the brush's own colour: a gradient or tone would come from the document.
    FStroke.switchGradation(false, true);
    FStroke.switchScreenTone(false, true);
    // The oldest engine paints from the stroke record alone; its brushes have no engine records.
    if (engine != 2 && !WriteBrushToPaper(*brush, paper, FPenShape.get())) return false;
    // The radius comes from the limited brush, so the start offset fits the nib that is really
    // painted.
    const std::vector<SSampleStrokePoint> pts = SampleStrokePoints(w, h, brush->RealRadius(), engine);
    TFlowImage& flow = paper.FlowImage();
    const SSampleStrokePoint& a = pts.front();
    bool ok = false;
    if (engine == 5) ok = paper.eventStrokeBegin5(flow, FStroke, a.x, a.y, a.p, false);
    else if (engine == 4) {
        paper.SetInfluenceOpaqueStroke4(true);
        ok = paper.eventStrokeBegin4(flow, FStroke, a.x, a.y, a.p, false);
    } else
        ok = paper.eventStrokeBegin2(flow, FStroke, a.x, a.y, a.p, false);
    if (!ok) return false;
    for (size_t i = 1; i < pts.size(); ++i) {
        const SSampleStrokePoint& q = pts[i];
        if (engine == 5) paper.eventStrokeAdd5(flow, FStroke, q.x, q.y, q.p, false);
        else if (engine == 4) paper.eventStrokeAdd4(flow, FStroke, q.x, q.y, q.p, false);
        else paper.EventStrokeAdd2(flow, FStroke, q.x, q.y, q.p, false, nullptr);
    }
    // The end calls require a box to fill; its contents are not used, since Render copies the full
    // picture area anyway.
    sBox box;
    if (engine == 5) return paper.eventStrokeEnd5(flow, FStroke, box, false);
    if (engine == 4) return paper.eventStrokeEnd4(flow, FStroke, box, false);
    return paper.EventStrokeEnd(flow, FStroke, box, false);
}

bool TBrushStrokeSample::Render(TMTC& image)
{
    const int32_t w = image.Width(), h = image.Height();
    if (w <= 0 || h <= 0) return false;
    bool ok = ensurePaper(w, h);
    if (ok) {
        fillBackground(w, h);
        if (FParam) ok = paintStroke(w, h);
        const CBlockVMTC& img = *FPaper->getLayerData(0)->Image();
        // Runs even when paintStroke failed, so the caller still gets the background along with
        // the false result.
        for (int32_t y = 0; y < h; ++y) img.readRow(0, y, &image.pixelAt(0, y)->all, w);
    } else {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) image.pixelAt(x, y)->all = kOpaque | 0xFFFFFFu;
    }
    if (IsEraserKind(FBrushType)) {
        // The erased track shows as a transparent groove through the black.
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                sBGRA& px = *image.pixelAt(x, y);
                const uint32_t a = px.A;
                // Opaque pixels are untouched by the eraser, or belong to the white fallback
                // picture, and need no blending.
                if (a == 255) continue;
                const uint32_t c = CheckColour(x, y, kEraseCell, kEraseCheck1, kEraseCheck2);
                const uint32_t cb = c & 0xFF, cg = (c >> 8) & 0xFF, cr = (c >> 16) & 0xFF;
                // Plain alpha blending over the checkerboard: black at alpha 128 over 200 gives
                // 200 * 127 / 255 = 99, and alpha 0 gives the checker colour itself.
                px.B = uint8_t((px.B * a + cb * (255 - a)) / 255);
                px.G = uint8_t((px.G * a + cg * (255 - a)) / 255);
                px.R = uint8_t((px.R * a + cr * (255 - a)) / 255);
                px.A = 255;
            }
        }
    }
    return ok;
}
