// Small pictures of a preset beside a list or an editor: a nib, a sample brush stroke, a colour
// swatch, a gradient or a screen tone. The owner hands the preset over whenever the selection or a
// value changes; presets (gradients, tones, the nib's image bytes) stay the caller's and must
// outlive their use. Previews ignore the mouse.
#pragma once

#include <memory>

#include "brush/gradation.h"
#include "brush/shape_image_param.h"
#include "controls/brush_stroke_sample.h"
#include "controls/memory_graphic.h"
#include "controls/ui/graphic_control.h"
#include "image/tmtc.h"

class CGradObj;
class CPat8;
class CToneMaker;
class TPaintParam;

// Copies an image drawn by the engine into r of a list or preview image, made opaque or with its own
// alpha (a gradient's transparent stops, which the checkerboard the list composes its cells over
// then shows through).
enum class EPreviewAlpha { Opaque, Own };
void BlitPresetPreview(TMemoryGraphic& img, const TRect& r, const TMTC& tc, EPreviewAlpha alpha);
// Multiplies the colour of an engine image onto r of img (alpha kept): a tone's ink darkens what
// is under it.
void MultiplyPresetPreview(TMemoryGraphic& img, const TRect& r, const TMTC& tc);

// The frame and the content area: the content (the work image) sits 2 pixels inside the control,
// over a checkerboard when the preview shows transparency.
class TPresetPreview : public TGraphicControl {
public:
    explicit TPresetPreview(QWidget* parent = nullptr);
    ~TPresetPreview() override;

    // The control as it is shown, and its content area.
    const TMemoryGraphic& Image() const { return FImage; }
    const TMemoryGraphic& Work() const { return FWork; }
    TRect PreviewRect() const { return FPreviewRect; }
    bool UseCheckBoard() const { return FUseCheckBoard; }

protected:
    // The content, after the base has cleared it; then DrawImages composes the control.
    virtual void UpdateWork();
    virtual void DrawImages();
    // Content changed: rebuild and show it.
    void Changed();
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // The images take the control's size and the content is drawn again.
    virtual void syncSize();
    // The size the images were last made for.
    QSize FSyncedSize{-1, -1};

    TMemoryGraphic FImage;
    TMemoryGraphic FWork;
    TRect FPreviewRect{2, 2, 2, 2};
    bool FUseCheckBoard = false;
    TColor32 FCheckColor1 = kCheckColor1, FCheckColor2 = kCheckColor2;
    sSize FCheckSize = kCheckSize;
};

class TPenNibPreview : public TPresetPreview {
public:
    explicit TPenNibPreview(QWidget* parent = nullptr);
    // A copy of the record; the image bytes it points to stay the caller's.
    void SetShapeImageParam(const TShapeImageParam& p);
    const TShapeImageParam& ShapeImageParam() const { return FShapeImageParam; }

protected:
    void UpdateWork() override;

private:
    TShapeImageParam FShapeImageParam;
};

class TSwatchPreview : public TPresetPreview {
public:
    explicit TSwatchPreview(QWidget* parent = nullptr);
    // Shown opaque whatever alpha it carries.
    void SetColor(TColor32 c);
    TColor32 Color() const { return FColor; }

protected:
    void UpdateWork() override;

private:
    TColor32 FColor;
};

class TGradientPreview : public TPresetPreview {
public:
    explicit TGradientPreview(QWidget* parent = nullptr);
    // The gradient (nullptr: none) drawn with attr; the object stays the caller's.
    void SetGradient(const CGradObj* grad, const SGradAttr& attr);

protected:
    void UpdateWork() override;

private:
    TMTC FMTC;
    const CGradObj* FGradObj = nullptr;
    SGradAttr FGradAttr;
};

// The tone at its zoom, offset and negative flag; plain white without one.
class TTonePreview : public TPresetPreview {
public:
    explicit TTonePreview(QWidget* parent = nullptr);
    ~TTonePreview() override;
    void SetTone(const CPat8* tone);
    const CPat8* Tone() const { return FToneObj; }

protected:
    void UpdateWork() override;

private:
    TMTC FMTC;
    std::unique_ptr<CToneMaker> FToneMaker;
    const CPat8* FToneObj = nullptr;
};

// Renders the tone preview's buffer: w x h pixels of the tone's ink (255 - value, unless negative)
// as opaque grey; plain white for no tone. Shared with tests and benchmarks.
bool RenderTonePreview(TMTC& out, const CPat8* tone, CToneMaker& maker);

// The brush's sample stroke, painted by its engine on a private document over the whole control
// (no frame of the base). Shows only its background until the first brush is given.
class TBrushStrokePreview : public TPresetPreview {
public:
    explicit TBrushStrokePreview(QWidget* parent = nullptr);

    void SetPaintParam(const TPaintParam& brush);
    // The paint colour (0x00RRGGBB) of the next rebuild; no redraw of its own.
    void SetColor(uint32_t colour) { FSample.SetColor(colour); }
    uint8_t BrushType() const { return FSample.BrushType(); }
    void setBrushType(uint8_t mode);
    uint32_t FrameColor() const { return FSample.FrameColor; }
    void setFrameColor(uint32_t c);
    // The picture shown, the control's size.
    const TMTC& PreviewImage() const { return FPreviewImage; }
    TBrushStrokeSample& Sample() { return FSample; }
    void Rebuild();

protected:
    void UpdateWork() override {}
    void DrawImages() override;
    void resizeEvent(QResizeEvent* e) override;
    void syncSize() override;

private:
    TBrushStrokeSample FSample;
    TMTC FPreviewImage;
};
