/*
 * Shows a power curve and lets the user change its exponent with the mouse. The mouse handlers
 * turn pointer movement into a new value and pass it to setGamma, which limits it, drops repeats,
 * notifies the owner and redraws. Redraw renders the curve into FImage through DrawPressureCurve;
 * paintEvent copies that image and writes the number over it. A resize renders again at the new
 * size without touching the value.
 */
#include "controls/ui/pressure_gamma.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "controls/appearance.h"
#include "controls/nib_math.h"
#include "controls/num_mngr.h"
#include "controls/ui/qt_graphic.h"
#include "image/scale_image.h"
#include "image/tmtc.h"

namespace {

// The curve is drawn at this many times the box's resolution each way before it is averaged down.
constexpr int32_t kCurveOversample = 4;

TColor32 Blended(TColor32 under, TColor32 ink, uint8_t alpha)
{
    TColor32 c = under;
    BlendPixel(&c, MakeColor32(ink.b, ink.g, ink.r, alpha), 1.0f, BlendNormal, BlendKeep);
    return c;
}

}  // namespace

void DrawPressureCurve(TMemoryGraphic& image, float gamma)
{
    const int32_t W = image.Width(), H = image.Height();
    // The two rings take 4 pixels each way, so 5 is the least size that leaves any content.
    if (!image.GetPrepared() || W < 5 || H < 5) return;
    image.DrawRectangle({0, 0, W, H}, 1, SysColor32GrayText, BlendReplace, BlendReplace);
    image.DrawRectangle({1, 1, W - 1, H - 1}, 1, SysColor32Window, BlendReplace, BlendReplace);
    const int32_t left = 2, top = 2, w = W - 4, h = H - 4;

    // Each column b of the work image is filled from the curve's height at b / ww down.
    const int32_t ww = kCurveOversample * w, wh = kCurveOversample * h;
    TMTC work(ww, wh), box(w, h);
    if (!work.isEnable() || !box.isEnable()) return;
    const TColor32 face = SysColor32BtnFace, under = Blended(face, SysColor32Highlight, 128);
    work.fillAll(face.bgra);
    for (int32_t b = 0; b < ww; ++b) {
        // With a box of 100 x 100, ww and wh are 400: for gamma 2, column 200 has the level 0.25 *
        // 400 = 100, so y0 is 300 and the lowest quarter is filled. Gamma 0 fills every column, as
        // pow(0, 0) is 1.
        const double level = std::pow(double(b) / double(ww), double(gamma)) * double(wh);
        const int32_t y0 = std::max(0, int32_t(std::trunc(double(wh) - level + 0.5)));
        for (int32_t y = y0; y < wh; ++y) work.pixelAt(b, y)->all = under.bgra;
    }
    CScaleImageTMTC scaler(&work, &box);
    const sBox from{0, 0, ww, wh}, to{0, 0, w, h};
    scaler.scale(&from, &to);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) image.GetScanLine(top + y)[left + x].bgra = box.pixelAt(x, y)->all;

    // Dotted centre lines, stepping in from both ends so that they end alike.
    const TColor32 dot = MakeColor32(SysColor32WindowText.b, SysColor32WindowText.g, SysColor32WindowText.r, 51);
    const auto put = [&image](int32_t x, int32_t y, TColor32 c) {
        BlendPixel(&image.GetScanLine(y)[x], c, 1.0f, BlendNormal, BlendKeep);
    };
    // For an even size this is the first of the two middle pixels: w = 10 gives left + 4.
    const int32_t row = top + (h - 1) / 2, column = left + (w - 1) / 2;
    // For w = 10, n runs from 2 to 0: dots at 4, 2, 0 from the left end and at 5, 7, 9 from the
    // right.
    for (int32_t n = (w - 1) / 4; n >= 0; --n) {
        put(left + 2 * n, row, dot);
        put(left + w - 2 * n - 1, row, dot);
    }
    for (int32_t n = (h - 1) / 4; n >= 0; --n) {
        put(column, top + 2 * n, dot);
        put(column, top + h - 2 * n - 1, dot);
    }
}

TPressureGamma::TPressureGamma(QWidget* parent) : TGraphicControl(parent), FImage(SysColor32BtnFace)
{
    // The line break matters: when no status tip is set, LongHintOf takes the text after it as the
    // long hint.
    setToolTip(QString::fromUtf8("筆圧補正\n左・上へドラッグ: 補正を弱く, 右・下へドラッグ: 補正を強く, "
                                 "Shift + ドラッグ: アジャスト, ダブルクリック: リセット"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPressureGamma::setGamma(float g)
{
    // Limited before the comparison, so dragging on at 0 does not raise OnChange again and again.
    if (g < 0.0f) g = 0.0f;
    if (g == FGamma) return;
    FGamma = g;
    // The handler already sees the new Gamma(), but Image() still shows the old curve until Redraw
    // has run.
    if (OnChange) OnChange();
    Redraw();
}

void TPressureGamma::Redraw()
{
    DrawPressureCurve(FImage, FGamma);
    update();
}

void TPressureGamma::resizeEvent(QResizeEvent* e)
{
    TGraphicControl::resizeEvent(e);
    if (width() == FImage.Width() && height() == FImage.Height()) return;
    // At least 1 x 1 is kept for an empty control; DrawPressureCurve then draws nothing.
    FImage.SetSize(std::max(1, width()), std::max(1, height()));
    Redraw();
}

void TPressureGamma::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!FImage.GetPrepared()) return;
    DrawGraphic(p, FImage);
    p.setPen(ToQColor(SysColor32WindowFrame));
    p.drawText(rect().adjusted(2, 2, -2, -2), Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
               QString::fromStdString(FormatNumber("%0.2f", FGamma)));
}

void TPressureGamma::mousePressEvent(QMouseEvent* e)
{
    // The read-only and enabled states are tested here alone; a drag once begun is not checked
    // again.
    if (e->button() == Qt::LeftButton && isEnabled() && !ReadOnly()) {
        FLastPos = e->position().toPoint();
        FDragging = true;
    }
    e->accept();
}

void TPressureGamma::mouseMoveEvent(QMouseEvent* e)
{
    if (!FDragging) return;
    const QPoint p = e->position().toPoint();
    // Both axes add up: 5 right and 3 up make +2, and equal steps right and up cancel out.
    const int d = (p.x() - FLastPos.x()) + (p.y() - FLastPos.y());
    // Moved on before the zero test, so each step counts from the last event and not from the
    // press.
    FLastPos = p;
    if (d == 0) return;
    setGamma(PressureGammaDragStep(FGamma, d, e->modifiers() & Qt::ShiftModifier));
}

void TPressureGamma::mouseReleaseEvent(QMouseEvent* e)
{
    FDragging = false;
    e->accept();
}

void TPressureGamma::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt delivers the second press of a double click here instead of to mousePressEvent, so no
    // drag begins with it.
    if (!ReadOnly()) setGamma(1.0f);
    e->accept();
}
