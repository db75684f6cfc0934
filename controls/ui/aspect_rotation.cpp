/*
 * Lets the user shape a nib by dragging handles on a preview or by typing its aspect and rotation.
 * Pointer drags go to SetParams, SetAspectRotation or setShapeScale, which limit the values, call
 * OnChange and then DrawShape; that has the owner fill FPreview through OnDrawPreview, and
 * paintEvent adds figures, glyphs and handles. Typed figures reach the same end through
 * valueChanged, which FParamUpdate silences while SetParams stores both. FDragPart names the part
 * held since the press, FHover the one under the pointer.
 */
#include "controls/ui/aspect_rotation.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "brush/shape_image_param.h"
#include "controls/appearance.h"
#include "controls/nib_math.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/qt_graphic.h"

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// The strip under the preview that holds the aspect and rotation figures.
constexpr int kLabelStrip = 17;
// The format the figures are shown and edited in.
const std::string kFigureFormat = "%1.0f";

QColor ColorOf(TColor32 c, int alpha = 255) { return QColor(c.r, c.g, c.b, alpha); }

}  // namespace

TAspectRotation::TAspectRotation(QWidget* parent) : TGraphicControl(parent)
{
    setMouseTracking(true);
    setFont(DefaultUIQFont());
    FRotationUnit = "°";
    // Limits and defaults are set before the handlers are attached, so filling them in here does
    // not reach valueChanged.
    FAspect.SetValues(nullptr, 0.0f, 0.0f, 99.0f);
    FAspect.setValueDefault(0.0f);
    FRotation.SetValues(nullptr, 0.0f, -999.0f, 999.0f);
    FRotation.SetWraps(nullptr, true, -180.0f, 180.0f);
    FRotation.setValueDefault(0.0f);
    FAspect.setOnChange([this] { valueChanged(); });
    FRotation.setOnChange([this] { valueChanged(); });
    // The figures' boxes are as wide as their widest values.
    const QFontMetrics fm(font());
    FAspectUnitWidth = fm.horizontalAdvance(QString::fromStdString(FAspectUnit));
    FRotationUnitWidth = fm.horizontalAdvance(QString::fromStdString(FRotationUnit));
    FAspectRect = QRect(0, 0, fm.horizontalAdvance(QStringLiteral("999")), std::min(fm.height(), 14));
    FRotationRect = QRect(0, 0, fm.horizontalAdvance(QStringLiteral("-999")), std::min(fm.height(), 14));
    placeLabels();
}

TAspectRotation::~TAspectRotation()
{
    // An edit still open on a figure lets go of its model before the model goes.
    if (FEditing != nullptr) FinishInPlaceNumEdit(nullptr, 0.0f);
}

void TAspectRotation::placeLabels()
{
    FAspectRect.moveTo(6, height() - 15);
    // The rotation's figure keeps its unit inside a narrow control, closer to the aspect's.
    const int after = FAspectRect.right() + 1 + FAspectUnitWidth;
    // The rotation prefers a gap of 8 pixels, gives way to stay inside the control, but keeps at
    // least 2. With after = 37 and fits = 41 it starts at 41; with fits = 25 it starts at 39.
    const int fits = width() - 3 - FRotationUnitWidth - FRotationRect.width();
    FRotationRect.moveTo(std::max(after + 2, std::min(after + 8, fits)), height() - 15);
}

void TAspectRotation::valueChanged()
{
    if (FParamUpdate) return;
    // OnChange comes first so the owner can take over the new figure before OnDrawPreview asks it
    // for the shape.
    if (OnChange) OnChange();
    DrawShape();
}

void TAspectRotation::SetParams(float radius, float minRadius, float aspect, float rotation, float flat, float add,
                                bool antiAlias)
{
    radius = std::clamp(radius, std::min(0.1f, FMaxRadius), std::max(FMaxRadius, 0.0f));
    minRadius = std::clamp(minRadius, 1.0f, 100.0f);
    aspect = std::clamp(aspect, 0.0f, 99.0f);
    rotation = WrapNibRotation(rotation);
    flat = std::clamp(flat, 0.0f, 100.0f);
    add = std::clamp(add, 0.0f, 100.0f);
    // Compared after clamping and before anything is stored, so without a shape image a drag
    // pushed past a limit does not keep notifying. With a shape image in use, even equal
    // parameters notify and redraw.
    const bool changed = radius != FRadius || minRadius != FMinRadius || aspect != FAspect.Value() ||
                         rotation != FRotation.Value() || flat != FFlat || add != FAdd || antiAlias != FAntiAlias;
    FRadius = radius;
    FMinRadius = minRadius;
    FFlat = flat;
    FAdd = add;
    FAntiAlias = antiAlias;
    // Either setValue can run valueChanged; the flag holds both back so that OnChange is called
    // once, with aspect and rotation both in place.
    FParamUpdate = true;
    FAspect.setValue(aspect);
    FRotation.setValue(rotation);
    FParamUpdate = false;
    if (changed || FUseShapeImage) {
        if (OnChange) OnChange();
        DrawShape();
    }
}

void TAspectRotation::SetAspectRotation(float aspect, float rotation)
{
    SetParams(FRadius, FMinRadius, aspect, rotation, FFlat, FAdd, FAntiAlias);
}

void TAspectRotation::SetShapeImage(bool use, int32_t width, int32_t height, float scale)
{
    FUseShapeImage = use;
    FShapeW = use ? width : 0;
    FShapeH = use ? height : 0;
    FShapeScale = use ? scale : 100.0f;
    // The same handle means arRadius or arShapeScale depending on FUseShapeImage, so the part
    // under a resting pointer, with its hint and cursor, is looked up again.
    refreshPointer(underMouse() ? GetAreaType(mapFromGlobal(QCursor::pos())) : arNone);
    if (OnChange) OnChange();
    DrawShape();
}

void TAspectRotation::setShapeScale(float scale)
{
    float lo = 0.01f, hi = 5.0f;
    if (FShapeW > 0 && FShapeH > 0) GetShapeImageScaleRange(FShapeW, FShapeH, lo, hi);
    // The range is in factors and the scale in percent: the fallback of 0.01 to 5.0 allows 1 to
    // 500.
    scale = std::clamp(scale, lo * 100.0f, hi * 100.0f);
    if (scale == FShapeScale) return;
    FShapeScale = scale;
    if (OnChange) OnChange();
    DrawShape();
}

// A radius already above the new limit stays until the next SetParams clamps it.
void TAspectRotation::setMaxRadius(float r) { FMaxRadius = std::clamp(r, 0.1f, 500.0f); }

void TAspectRotation::setSupportAspect(bool v)
{
    if (v == FSupportAspect) return;
    FSupportAspect = v;
    update();
}

void TAspectRotation::setSupportDrop(bool v)
{
    if (v == FSupportDrop) return;
    FSupportDrop = v;
    update();
}

void TAspectRotation::setGradient(bool v)
{
    if (v == FGradient) return;
    FGradient = v;
    DrawShape();
}

QPointF TAspectRotation::centre() const
{
    // The centre of the area above the label strip: a 102 x 117 control gives (50.5, 50.5).
    return {(width() - 2) / 2.0 + 0.5, (height() - kLabelStrip) / 2.0 + 0.5};
}

float TAspectRotation::outlineRadius() const
{
    // The outline is sized to the control, not to FRadius, so the radius handles stay put while
    // their values change. It is at least 1 because mouseMoveEvent divides by it.
    const QPointF c = centre();
    return float(std::max(1.0, std::min(c.x(), c.y()) - 4.0));
}

QPointF TAspectRotation::outlinePoint(float r, float angleDeg) const
{
    // The aspect squeezes y before the turn. With r = 40, aspect 50 and rotation 90, angle 90
    // gives x = 0, y = 20, which turns to a point 20 pixels left of the centre.
    const double a = angleDeg * kDegToRad, rot = FRotation.Value() * kDegToRad;
    const double x = r * std::cos(a), y = r * (100.0 - FAspect.Value()) / 100.0 * std::sin(a);
    const QPointF c = centre();
    return {c.x() + x * std::cos(rot) - y * std::sin(rot), c.y() + x * std::sin(rot) + y * std::cos(rot)};
}

QPointF TAspectRotation::HandlePos(ePart part) const
{
    const float R = outlineRadius();
    switch (part) {
        case arRadius:
        case arShapeScale: return outlinePoint(R, 0.0f);
        case arMinRadius: return outlinePoint(R / 2.0f, 0.0f);
        // On the minor axis: below the centre at rotation 0.
        case arAspectRotation: return outlinePoint(R, 90.0f);
        default: return centre();
    }
}

TAspectRotation::ePart TAspectRotation::GetAreaType(QPoint p) const
{
    auto hit = [&](QPointF h) {
        const QPoint q(int(std::trunc(h.x() + 0.5)), int(std::trunc(h.y() + 0.5)));
        return QRect(q.x() - 4, q.y() - 4, 12, 12).contains(p);
    };
    // The order decides between overlapping parts: handles come before the glyphs and figures, and
    // the preview they lie on comes last.
    if (hit(HandlePos(arRadius))) return FUseShapeImage ? arShapeScale : arRadius;
    if (hit(HandlePos(arMinRadius))) return arMinRadius;
    if (FSupportAspect && hit(HandlePos(arAspectRotation))) return arAspectRotation;
    if (FSupportDrop && DropRect().contains(p)) return arDrop;
    // An image nib has no mapping view.
    if (!FUseShapeImage && GradientRect().contains(p)) return arGradient;
    if (FSupportAspect) {
        if (FAspectRect.contains(p)) return arAspectLabel;
        if (FRotationRect.contains(p)) return arRotationLabel;
    }
    if (PreviewRect().contains(p)) return arPreview;
    return arNone;
}

// The text has a short and a long part split by a bar. The modifier keys named here are the ones
// mouseMoveEvent reads, so both must change together.
const char* TAspectRotation::PartHint(ePart part)
{
    switch (part) {
        case arPreview: return "|ダブルクリック: 扁平率と回転角をリセット";
        case arRadius: return "最大半径|左方向にドラッグ: 最大半径を減少, 右方向にドラッグ: 最大半径を増加";
        case arShapeScale: return "拡大縮小率|左方向にドラッグ: 拡大縮小率を減少, 右方向にドラッグ: 拡大縮小率を増加";
        case arMinRadius:
            return "最小半径|左方向にドラッグ: 最小半径を減少, 右方向にドラッグ: 最小半径を増加, Shift + ドラッグ: アジャスト";
        case arAspectRotation:
            return "扁平率と回転角|ドラッグ: 扁平率と回転角を変更, Ctrl + ドラッグ: 扁平率のみ変更, Alt + ドラッグ: "
                   "回転角のみ変更, Shift + ドラッグ: アジャスト";
        case arGradient: return "表示切替|クリック: 最大・最小半径表示とマッピング表示を切り替え";
        case arDrop: return "ペン先リスト|クリック: ペン先リストを表示";
        case arAspectLabel: return "扁平率|扁平率を変更";
        case arRotationLabel: return "回転角|回転角を変更";
        default: return "";
    }
}

void TAspectRotation::refreshPointer(ePart part)
{
    if (part == arNone) {
        // Clearing the tip makes toolTip() empty, so coming back to the same part sets its hint
        // again although FHintArea has not changed.
        setToolTip(QString());
    } else if (part != FHintArea || toolTip().isEmpty()) {
        FHintArea = part;
        QToolTip::hideText();
        setToolTip(HintToolTip(PartHint(part)));
    }
    // While a drag lasts the cursor follows the part held, not the one the pointer passes over.
    const ePart shown = FDragPart != arNone ? FDragPart : part;
    if (shown == arRadius || shown == arMinRadius || shown == arAspectRotation)
        setCursor(Qt::PointingHandCursor);
    else if (shown == arAspectLabel || shown == arRotationLabel)
        setCursor(Qt::IBeamCursor);
    else
        unsetCursor();
    if (part != FHover) {
        FHover = part;
        update();
    }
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

void TAspectRotation::resizeEvent(QResizeEvent*)
{
    placeLabels();
    DrawShape();
}

void TAspectRotation::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ColorOf(SysColor32GrayText));
    p.fillRect(rect().adjusted(1, 1, -1, -1), ColorOf(SysColor32Window));
    p.fillRect(QRect(2, height() - 16, width() - 4, 14), ColorOf(SysColor32BtnFace));
    p.setFont(font());
    p.setPen(ColorOf(FSupportAspect ? SysColor32WindowText : SysColor32GrayText));
    const auto figure = [](float v, const std::string& unit) {
        return QString::fromStdString(FormatNumber(kFigureFormat, v) + unit);
    };
    // Right-aligned, the unit after the figure.
    p.drawText(FAspectRect.adjusted(0, 0, FAspectUnitWidth, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
               figure(FAspect.Value(), FAspectUnit));
    p.drawText(FRotationRect.adjusted(0, 0, FRotationUnitWidth, 0),
               Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, figure(FRotation.Value(), FRotationUnit));
    p.drawImage(2, 2, FPreview);
    const TAppearanceManager& look = AppearanceManager();
    if (FSupportDrop)
        p.drawImage(DropRect().topLeft(), WrapGraphic(look.GetArrowImage(1, FHover == arDrop ? gsActive : gsNone)));
    // Disabled for an image nib, as GetAreaType then reports no arGradient to click.
    const TGlyphState grad = FUseShapeImage ? gsDisabled : FHover == arGradient ? gsActive : gsNone;
    p.drawImage(GradientRect().topLeft(), WrapGraphic(look.GetArrowImage(5, grad)));
    if (FHover == arNone && FDragPart == arNone && !underMouse()) return;
    p.setRenderHint(QPainter::Antialiasing);
    const float R = outlineRadius();
    QPolygonF outline;
    // The 33 points lie 11.25 degrees apart; the last, at 360, closes the curve.
    for (int f = 0; f <= 32; ++f) outline << outlinePoint(R, 360.0f / 32.0f * float(f));
    p.setPen(ColorOf(SysColor32Highlight, 128));
    p.drawPolyline(outline);
    p.drawLine(HandlePos(arMinRadius), HandlePos(arRadius));
    auto handle = [&](QPointF h) {
        p.setPen(Qt::NoPen);
        p.setBrush(ColorOf(SysColor32Highlight));
        p.drawEllipse(h, 2.25, 2.25);
        p.setBrush(ColorOf(SysColor32HighlightText));
        p.drawEllipse(h, 1.25, 1.25);
    };
    handle(HandlePos(arRadius));
    handle(HandlePos(arMinRadius));
    if (FSupportAspect) handle(HandlePos(arAspectRotation));
}

void TAspectRotation::startLabelEdit(TNumMngr& m)
{
    FOldValue = m.Value();
    SInPlaceNumEdit e;
    e.associate = &m;
    e.parent = parentWidget();
    const QRect r = &m == &FAspect ? FAspectRect : FRotationRect;
    // The editor is a child of this control's parent, so the box is moved into the parent's
    // coordinates.
    e.bounds = r.translated(pos());
    e.frame = false;
    e.font = font();
    e.format = &kFigureFormat;
    e.text = QString::fromStdString(FormatNumber(kFigureFormat, FOldValue));
    // An edit that was not accepted puts the figure back.
    e.onExit = [this] {
        // The model is kept in a local and FEditing cleared before finishing, so the destructor
        // does not finish an edit that is already over.
        TNumMngr* m = FEditing;
        FEditing = nullptr;
        FinishInPlaceNumEdit(m, FOldValue);
        if (parentWidget()) parentWidget()->setFocus();
    };
    // Set before the start, as onExit reads it, and taken back when no edit opens.
    FEditing = &m;
    if (!StartInPlaceNumEdit(e)) FEditing = nullptr;
}

void TAspectRotation::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !CanTakeMouse()) return;
    FLastPos = e->position().toPoint();
    FDragPart = GetAreaType(FLastPos);
    e->accept();
    switch (FDragPart) {
        case arDrop:
            // Cleared before the callback, so no drag is left open if the popup takes the release.
            FDragPart = arNone;
            if (OnShowPopupForm) OnShowPopupForm(mapToGlobal(QPoint(0, height() - 16)));
            break;
        case arGradient:
            FDragPart = arNone;
            setGradient(!FGradient);
            break;
        case arAspectLabel:
        case arRotationLabel: {
            TNumMngr& m = FDragPart == arAspectLabel ? FAspect : FRotation;
            FDragPart = arNone;
            startLabelEdit(m);
            break;
        }
        default: break;
    }
}

void TAspectRotation::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (!CanTakeMouse()) return;
    // Radius and scale drags work on the step since the last move, which is why FLastPos is
    // updated at the end of the handler.
    const int dx = p.x() - FLastPos.x();
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    switch (FDragPart) {
        case arRadius:
            if (dx != 0) SetParams(NibRadiusDragStep(FRadius, dx), FMinRadius, Aspect(), Rotation(), FFlat, FAdd, FAntiAlias);
            break;
        case arShapeScale:
            if (dx != 0) setShapeScale(NibShapeScaleDragStep(FShapeScale, dx));
            break;
        case arMinRadius:
            if (dx != 0) {
                // With Shift each pixel is a step of 5 from the value rounded to whole: 42.6 with
                // dx = 2 gives 43 / 5 = 8, then 5 * (8 + 2) = 50. SetParams clamps the result.
                const float m = shift ? float(5 * (int(std::trunc(FMinRadius + 0.5f)) / 5 + dx)) : FMinRadius + float(dx);
                SetParams(FRadius, m, Aspect(), Rotation(), FFlat, FAdd, FAntiAlias);
            }
            break;
        case arAspectRotation: {
            const QPointF c = centre();
            const double ddx = p.x() - c.x(), ddy = p.y() - c.y();
            // The distance from the centre sets the aspect: 0 on the outline's full radius or
            // beyond, 25 at three quarters of it, 99 at the centre.
            float a = float(std::clamp(100.0 - std::hypot(ddx, ddy) / outlineRadius() * 100.0, 0.0, 99.0));
            // Rounds to whole, then down to a multiple of 5: 29 becomes 25.
            if (shift) a = float(int(std::trunc(a + 0.5f)) / 5 * 5);
            const float deg = float(std::atan2(ddy, ddx) / kDegToRad);
            // The handle sits at 90 degrees when the rotation is 0, so 90 is taken off; the second
            // branch keeps the result within -180 to 180. Straight below gives 0, straight above
            // (deg = -90) gives 180.
            float r = deg > -90.0f ? deg - 90.0f : deg + 270.0f;
            // Steps of 15 are cut toward zero: 50 becomes 45 and -50 becomes -45.
            if (shift) r = float(int(std::trunc(r + 0.5f)) / 15 * 15);
            // Ctrl changes the aspect alone, Alt the rotation alone.
            const bool ctrl = e->modifiers() & Qt::ControlModifier, alt = e->modifiers() & Qt::AltModifier;
            SetAspectRotation(alt ? Aspect() : a, ctrl ? Rotation() : r);
            break;
        }
        default: refreshPointer(GetAreaType(p)); break;
    }
    FLastPos = p;
}

void TAspectRotation::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    if (ReadOnly()) return;
    // Must be cleared before refreshPointer, which picks the cursor by the held part first.
    FDragPart = arNone;
    refreshPointer(rect().contains(e->position().toPoint()) ? GetAreaType(e->position().toPoint()) : arNone);
    update();
}

void TAspectRotation::mouseDoubleClickEvent(QMouseEvent* e)
{
    e->accept();
    if (!CanTakeMouse()) return;
    // The switch takes its second click as a click of its own, not as a reset.
    if (GetAreaType(e->position().toPoint()) == arGradient) {
        // Qt delivers the second press of a double click as this event instead of a press, so it
        // is passed on as one.
        mousePressEvent(e);
        return;
    }
    // FLastPos is where the last press or move was taken; if that lies on the switch, the pair of
    // clicks is no reset.
    if (PreviewRect().contains(e->position().toPoint()) && GetAreaType(FLastPos) != arGradient)
        SetAspectRotation(0.0f, 0.0f);
}

void TAspectRotation::leaveEvent(QEvent* e)
{
    TGraphicControl::leaveEvent(e);
    // During a drag the pointer may leave; the hint and hover stay until the release settles them.
    if (FDragPart == arNone) refreshPointer(arNone);
}
