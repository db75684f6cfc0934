#include "controls/ui/pressure_gamma.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "controls/appearance.h"
#include "controls/nib_math.h"
#include "controls/num_mngr.h"

namespace {
QColor ColorOf(TColor32 c, int alpha = 255) { return QColor(c.r, c.g, c.b, alpha); }
}  // namespace

TPressureGamma::TPressureGamma(QWidget* parent) : TGraphicControl(parent)
{
    setToolTip(QString::fromUtf8("筆圧補正\n左・上へドラッグ: 補正を弱く, 右・下へドラッグ: 補正を強く, "
                                 "Shift + ドラッグ: アジャスト, ダブルクリック: リセット"));
}

void TPressureGamma::setGamma(float g)
{
    if (g < 0.0f) g = 0.0f;
    if (g == FGamma) return;
    FGamma = g;
    if (OnChange) OnChange();
    update();
}

void TPressureGamma::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect all = rect();
    p.fillRect(all, ColorOf(SysColor32GrayText));
    p.fillRect(all.adjusted(1, 1, -1, -1), ColorOf(SysColor32Window));
    const QRect in = all.adjusted(2, 2, -2, -2);
    p.fillRect(in, ColorOf(SysColor32BtnFace));
    // The area under the curve, anti-aliased.
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath area;
    area.moveTo(in.left(), in.bottom() + 1);
    const int n = std::max(2, in.width() * 2);
    for (int i = 0; i <= n; ++i) {
        const double b = double(i) / n;
        area.lineTo(in.left() + b * in.width(), in.bottom() + 1 - std::pow(b, double(FGamma)) * in.height());
    }
    area.lineTo(in.right() + 1, in.bottom() + 1);
    area.closeSubpath();
    p.fillPath(area, ColorOf(SysColor32Highlight, 128));
    p.setRenderHint(QPainter::Antialiasing, false);
    // Dotted centre lines.
    const QColor dots = ColorOf(SysColor32WindowText, 51);
    const int cy = in.top() + (in.height() - 1) / 2, cx = in.left() + (in.width() - 1) / 2;
    for (int x = in.left(); x < in.left() + in.width(); x += 2) p.fillRect(x, cy, 1, 1, dots);
    for (int y = in.top(); y < in.top() + in.height(); y += 2) p.fillRect(cx, y, 1, 1, dots);
    p.setPen(ColorOf(SysColor32WindowFrame));
    p.drawText(all.adjusted(2, 2, -2, -2), Qt::AlignRight | Qt::AlignBottom,
               QString::fromStdString(FormatNumber("%0.2f", FGamma)));
}

void TPressureGamma::mousePressEvent(QMouseEvent* e)
{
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
    const int d = (p.x() - FLastPos.x()) + (p.y() - FLastPos.y());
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
    if (!ReadOnly()) setGamma(1.0f);
    e->accept();
}
