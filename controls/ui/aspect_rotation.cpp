#include "controls/ui/aspect_rotation.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "brush/shape_image_param.h"
#include "controls/appearance.h"
#include "controls/nib_math.h"
#include "controls/ui/qt_graphic.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// The strip under the preview that holds the aspect and rotation figures.
constexpr int kLabelStrip = 17;

QColor ColorOf(TColor32 c, int alpha = 255) { return QColor(c.r, c.g, c.b, alpha); }

}  // namespace

TAspectRotation::TAspectRotation(QWidget* parent) : TGraphicControl(parent)
{
    setMouseTracking(true);
    setToolTip(QString::fromUtf8("ペン先|ドラッグ: 最大半径・最小半径・扁平率と回転角を変更, ダブルクリック: "
                                 "扁平率と回転角をリセット"));
}

void TAspectRotation::SetParams(float radius, float minRadius, float aspect, float rotation, bool antiAlias)
{
    radius = std::clamp(radius, std::min(0.1f, FMaxRadius), std::max(FMaxRadius, 0.0f));
    minRadius = std::clamp(minRadius, 1.0f, 100.0f);
    aspect = std::clamp(aspect, 0.0f, 99.0f);
    rotation = WrapNibRotation(rotation);
    const bool changed = radius != FRadius || minRadius != FMinRadius || aspect != FAspect || rotation != FRotation ||
                         antiAlias != FAntiAlias;
    FRadius = radius;
    FMinRadius = minRadius;
    FAspect = aspect;
    FRotation = rotation;
    FAntiAlias = antiAlias;
    if (changed || FUseShapeImage) {
        if (OnChange) OnChange();
        DrawShape();
    }
}

void TAspectRotation::SetShapeImage(bool use, int32_t width, int32_t height, float scale)
{
    FUseShapeImage = use;
    FShapeW = use ? width : 0;
    FShapeH = use ? height : 0;
    FShapeScale = use ? scale : 100.0f;
    if (OnChange) OnChange();
    DrawShape();
}

void TAspectRotation::setShapeScale(float scale)
{
    float lo = 0.01f, hi = 5.0f;
    if (FShapeW > 0 && FShapeH > 0) GetShapeImageScaleRange(FShapeW, FShapeH, lo, hi);
    scale = std::clamp(scale, lo * 100.0f, hi * 100.0f);
    if (scale == FShapeScale) return;
    FShapeScale = scale;
    if (OnChange) OnChange();
    DrawShape();
}

void TAspectRotation::setMaxRadius(float r) { FMaxRadius = std::clamp(r, 0.1f, 500.0f); }

void TAspectRotation::setSupportAspect(bool v)
{
    if (v == FSupportAspect) return;
    FSupportAspect = v;
    update();
}

QPointF TAspectRotation::centre() const
{
    return {(width() - 2) / 2.0 + 0.5, (height() - kLabelStrip) / 2.0 + 0.5};
}

float TAspectRotation::outlineRadius() const
{
    const QPointF c = centre();
    return float(std::max(1.0, std::min(c.x(), c.y()) - 4.0));
}

QPointF TAspectRotation::outlinePoint(float r, float angleDeg) const
{
    const double a = angleDeg * kDegToRad, rot = FRotation * kDegToRad;
    const double x = r * std::cos(a), y = r * (100.0 - FAspect) / 100.0 * std::sin(a);
    const QPointF c = centre();
    return {c.x() + x * std::cos(rot) - y * std::sin(rot), c.y() + x * std::sin(rot) + y * std::cos(rot)};
}

void TAspectRotation::setSupportDrop(bool v)
{
    if (v == FSupportDrop) return;
    FSupportDrop = v;
    update();
}

TAspectRotation::ePart TAspectRotation::GetAreaType(QPoint p) const
{
    if (FSupportDrop && DropRect().contains(p)) return arDrop;
    const float R = outlineRadius();
    auto hit = [&](QPointF h) {
        const QPoint q(int(std::trunc(h.x() + 0.5)), int(std::trunc(h.y() + 0.5)));
        return QRect(q.x() - 4, q.y() - 4, 12, 12).contains(p);
    };
    if (hit(outlinePoint(R, 0.0f))) return FUseShapeImage ? arShapeScale : arRadius;
    if (hit(outlinePoint(R / 2.0f, 0.0f))) return arMinRadius;
    if (FSupportAspect && hit(outlinePoint(R, 90.0f))) return arAspectRotation;
    if (QRect(2, 2, width() - 4, height() - kLabelStrip - 2).contains(p)) return arPreview;
    return arNone;
}

void TAspectRotation::DrawShape()
{
    const QSize s(std::max(1, width() - 4), std::max(1, height() - kLabelStrip - 2));
    if (FPreview.size() != s) FPreview = QImage(s, QImage::Format_ARGB32_Premultiplied);
    FPreview.fill(Qt::white);
    FShapeStale = false;
    if (OnDrawPreview) OnDrawPreview(FPreview);
    update();
}

void TAspectRotation::setDisplayScale(float scale)
{
    if (scale == FDisplayScale) return;
    FDisplayScale = scale;
    // A hidden control paints when it shows again.
    if (isVisible())
        DrawShape();
    else
        FShapeStale = true;
}

void TAspectRotation::showEvent(QShowEvent*)
{
    if (FShapeStale) DrawShape();
}

void TAspectRotation::resizeEvent(QResizeEvent*) { DrawShape(); }

void TAspectRotation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColorOf(SysColor32GrayText));
    p.fillRect(rect().adjusted(1, 1, -1, -1), ColorOf(SysColor32Window));
    p.fillRect(QRect(2, height() - 16, width() - 4, 14), ColorOf(SysColor32BtnFace));
    p.drawImage(2, 2, FPreview);
    p.setPen(ColorOf(FSupportAspect ? SysColor32WindowText : SysColor32GrayText));
    p.drawText(QRect(4, height() - 16, width() - 8, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QString::asprintf("%1.0f%%", double(FAspect)));
    p.drawText(QRect(4, height() - 16, width() - 8, 14), Qt::AlignRight | Qt::AlignVCenter,
               QString::asprintf("%1.0f", double(FRotation)) + QString::fromUtf8("°"));
    if (FSupportDrop) {
        const bool over = underMouse() && DropRect().contains(mapFromGlobal(QCursor::pos()));
        p.drawImage(DropRect().topLeft(), WrapGraphic(AppearanceManager().GetArrowImage(1, over ? gsActive : gsNone)));
    }
    if (!underMouse() && FDragPart == arNone) return;
    p.setRenderHint(QPainter::Antialiasing);
    const float R = outlineRadius();
    QPolygonF outline;
    for (int f = 0; f <= 32; ++f) outline << outlinePoint(R, 360.0f / 32.0f * float(f));
    p.setPen(ColorOf(SysColor32Highlight, 128));
    p.drawPolyline(outline);
    p.drawLine(outlinePoint(R / 2.0f, 0.0f), outlinePoint(R, 0.0f));
    auto handle = [&](QPointF h) {
        p.setPen(Qt::NoPen);
        p.setBrush(ColorOf(SysColor32Highlight));
        p.drawEllipse(h, 2.25, 2.25);
        p.setBrush(ColorOf(SysColor32HighlightText));
        p.drawEllipse(h, 1.25, 1.25);
    };
    handle(outlinePoint(R, 0.0f));
    handle(outlinePoint(R / 2.0f, 0.0f));
    if (FSupportAspect) handle(outlinePoint(R, 90.0f));
}

void TAspectRotation::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || ReadOnly()) return;
    FLastPos = e->position().toPoint();
    FDragPart = GetAreaType(FLastPos);
    e->accept();
    if (FDragPart == arDrop) {
        FDragPart = arNone;
        if (OnShowPopupForm) OnShowPopupForm(mapToGlobal(QPoint(0, height() - 16)));
    }
}

void TAspectRotation::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    const int dx = p.x() - FLastPos.x();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (FDragPart) {
        case arRadius:
            if (dx != 0) SetParams(NibRadiusDragStep(FRadius, dx), FMinRadius, FAspect, FRotation, FAntiAlias);
            break;
        case arShapeScale:
            if (dx != 0) setShapeScale(NibShapeScaleDragStep(FShapeScale, dx));
            break;
        case arMinRadius:
            if (dx != 0) {
                const float m = shift ? float(5 * (int(std::trunc(FMinRadius + 0.5f)) / 5 + dx)) : FMinRadius + float(dx);
                SetParams(FRadius, m, FAspect, FRotation, FAntiAlias);
            }
            break;
        case arAspectRotation: {
            const QPointF c = centre();
            const double ddx = p.x() - c.x(), ddy = p.y() - c.y();
            float a = float(std::clamp(100.0 - std::hypot(ddx, ddy) / outlineRadius() * 100.0, 0.0, 99.0));
            if (shift) a = float(int(std::trunc(a + 0.5f)) / 5 * 5);
            const float deg = float(std::atan2(ddy, ddx) / kDegToRad);
            float r = deg > -90.0f ? deg - 90.0f : deg + 270.0f;
            if (shift) r = float(int(std::trunc(r + 0.5f)) / 15 * 15);
            const bool ctrl = e->modifiers() & Qt::ControlModifier, alt = e->modifiers() & Qt::AltModifier;
            SetParams(FRadius, FMinRadius, alt ? FAspect : a, ctrl ? FRotation : r, FAntiAlias);
            break;
        }
        default: update(); break;
    }
    FLastPos = p;
}

void TAspectRotation::mouseReleaseEvent(QMouseEvent* e)
{
    FDragPart = arNone;
    update();
    e->accept();
}

void TAspectRotation::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!ReadOnly() && GetAreaType(e->position().toPoint()) == arPreview)
        SetParams(FRadius, FMinRadius, 0.0f, 0.0f, FAntiAlias);
    e->accept();
}
