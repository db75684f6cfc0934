// The sample stroke a brush preview shows: one sine wave across the track, pressure swelling to the
// middle and fading again, painted by the brush's own engine generation on a private document, so
// that the sample looks exactly as the brush paints on the canvas. Headless: the preview control
// (controls/ui/preset_previews.h) only shows the picture.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "brush/stroke.h"
#include "image/geometry.h"

class CPenShapeObj;
class TMTC;
class TPaintParam;
class TPaper;

// One sample of the stroke: position and pressure 0..1.
struct SSampleStrokePoint {
    float x, y, p;
};

// The engine generation a brush mode paints with: 5 (the current one), 4 or 2 (the oldest).
int32_t SampleStrokeEngine(uint8_t mode);
// The points of the sample stroke in a w x h track for a nib of radius r (the start offset is r,
// at most half the height), the step between points by engine generation. A track too narrow for
// its rising or falling half still gets pressures within 0..1: no span ever divides by zero or by
// a negative width.
std::vector<SSampleStrokePoint> SampleStrokePoints(int32_t w, int32_t h, float r, int32_t engine);
// The brush the sample paints with: effect brushes (blur, smudge, burn, dodge) become the airbrush
// of their generation with the same nib and density; a nib too large for a track of height h is
// limited (a round nib to a quarter of the height, at least 0.5; an image nib to a scale that
// gives it the height as radius).
bool SampleStrokeBrush(const TPaintParam& brush, int32_t h, std::unique_ptr<TPaintParam>& out);

class TBrushStrokeSample {
public:
    // The frame drawn around the track.
    static constexpr uint32_t kDefaultFrameColor = 0xA0A0A0;

    TBrushStrokeSample();
    ~TBrushStrokeSample();
    TBrushStrokeSample(const TBrushStrokeSample&) = delete;
    TBrushStrokeSample& operator=(const TBrushStrokeSample&) = delete;

    // Takes a copy of the brush (as SampleStrokeBrush makes it) and its mode as the brush type;
    // false when the brush cannot be copied.
    bool SetPaintParam(const TPaintParam& brush);
    bool HasParam() const { return FParam != nullptr; }
    // The paint colour (0x00RRGGBB); used from the next Render.
    void SetColor(uint32_t colour);
    uint8_t BrushType() const { return FBrushType; }
    // Sets the kind directly: the background follows it; effect kinds show on a checkerboard.
    void setBrushType(uint8_t mode) { FBrushType = mode; }
    uint32_t FrameColor = kDefaultFrameColor;

    // Draws the background of the brush type, the frame and (once a brush was given) the sample
    // stroke into the whole of image, which must hold at least 1 x 1 pixels. False when the private
    // document cannot be made; the image then holds the background only.
    bool Render(TMTC& image);

private:
    bool ensurePaper(int32_t w, int32_t h);
    void fillBackground(int32_t w, int32_t h);
    bool paintStroke(int32_t w, int32_t h);

    std::unique_ptr<TPaper> FPaper;
    sSize FPaperSize{0, 0};
    // The palette's stroke record version, so the oldest engine sizes its dabs as the canvas does.
    TStroke FStroke{5};
    std::unique_ptr<CPenShapeObj> FPenShape;
    std::unique_ptr<TPaintParam> FParam;
    uint8_t FBrushType;
    uint32_t FColor = 0;
};
