/*
 * Shows a brush as a picture, with its nib in an aspect and rotation control on the left and a
 * sample stroke on the right. setShapeImage keeps a pointer to the brush, loads its values into
 * the nib control and has it redraw; the control then calls OnDrawPreview, which paints the nib
 * from that pointer. A change made at the nib goes out through OnChange, and nothing here writes
 * it into the brush.
 */
#include "palette/ui/brush_image_frame.h"

#include <QImage>

#include <algorithm>

#include "base/modedef.h"
#include "brush/paint_mode_tables.h"
#include "brush/paint_param.h"
#include "controls/ui/aspect_rotation.h"
#include "controls/ui/preset_previews.h"
#include "image/tmtc.h"

void PaintNibPreview(const TPaintParam& param, QImage& img, float scale, bool gradient)
{
    TMTC work(img.width(), img.height());
    const uint32_t white = 0xFFFFFFFFu, heavy = 0xFF555555u, light = 0xFFAAAAAAu;
    // When DrawShape answers false, img keeps what it held.
    if (!param.DrawShape(work, white, heavy, light, gradient, scale)) return;
    for (int y = 0; y < img.height(); ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y));
        // Each pixel is written as 32 bits, so img needs a 32-bit format; the top byte is forced
        // to 255, fully opaque.
        for (int x = 0; x < img.width(); ++x) dst[x] = 0xFF000000u | work.pixelAt(x, y)->all;
    }
}

TFrameOptBrushImage::TFrameOptBrushImage(QWidget* parent) : QWidget(parent)
{
    resize(210, kHeight);
    FAspRot = new TAspectRotation(this);
    FAspRot->setGeometry(0, 0, kNibWidth, kHeight);
    FAspRot->OnDrawPreview = [this](QImage& img) {
        if (FPaintParam) PaintNibPreview(*FPaintParam, img, FAspRot->DisplayScale(), FAspRot->Gradient());
    };
    FAspRot->OnChange = [this] {
        if (OnChange) OnChange();
    };
    FStrokePreview = new TBrushStrokePreview(this);
    FStrokePreview->setFrameColor(0xF0F0F0);
    FStrokePreview->setGeometry(kNibWidth, 0, width() - kNibWidth, kHeight);
}

void TFrameOptBrushImage::resizeEvent(QResizeEvent*)
{
    FAspRot->setGeometry(0, 0, kNibWidth, height());
    FStrokePreview->setGeometry(kNibWidth, 0, std::max(1, width() - kNibWidth), height());
}

void TFrameOptBrushImage::setReadOnly(bool on)
{
    FAspRot->setReadOnly(on);
    FAspRot->setAttribute(Qt::WA_TransparentForMouseEvents, on);
}

void TFrameOptBrushImage::changePaintMode(uint8_t pm)
{
    // The range tests need each family's modes to stay together in the enum. Any other mode leaves
    // the last limit in force.
    if ((pm >= pmPencil3 && pm <= pmAirBrush3) || (pm >= pmPencil4 && pm <= pmAirBrush4) ||
        (pm >= pmPencil5 && pm <= pmAirBrush5))
        FAspRot->setMaxRadius(500.0f);
    else if (pm == pmDodge3 || pm == pmDodge4)
        FAspRot->setMaxRadius(200.0f);
}

void TFrameOptBrushImage::changePaintParam(const TPaintParam& param)
{
    FAspRot->setSupportAspect(HasParam(param.SupportParams(), ppAspect));
}

void TFrameOptBrushImage::setShapeImage(const TPaintParam& p, bool updatePreview)
{
    // The pointer must be set before DrawShape, because the preview callback reads it.
    FPaintParam = &p;
    FAspRot->SetShapeImage(p.UseShapeImage(), p.ShapeImageWidth(), p.ShapeImageHeight(), p.FShapeImageScale * 100.0f);
    // The aspect is turned round: an FAspect of 0.25 goes in as 75.
    FAspRot->SetParams(p.FRadius, p.FMinRadius * 100.0f, 100.0f - p.FAspect * 100.0f, p.FRotation, p.FFlat * 100.0f,
                       p.FAdd * 100.0f, !p.FDigitize);
    FAspRot->DrawShape();
    if (updatePreview) FStrokePreview->SetPaintParam(p);
}
