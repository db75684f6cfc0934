// The nib control of the brush options: a preview of the nib that its owner paints, with handles
// on the outline for the maximum radius (or an image nib's scale), the minimum radius, and the
// aspect and rotation of the elliptical nib; under it the aspect and the rotation as figures that a
// click turns into an edit, a switch between the radius view and the mapping view of the preview,
// and an optional arrow that asks the owner for its nib list. A double click on the preview resets
// aspect and rotation.
#pragma once

#include <QImage>

#include <functional>
#include <string>

#include "controls/num_mngr.h"
#include "controls/ui/graphic_control.h"

class TAspectRotation : public TGraphicControl {
public:
    enum ePart {
        arNone, arPreview, arRadius, arShapeScale, arMinRadius, arAspectRotation, arGradient, arDrop, arAspectLabel,
        arRotationLabel
    };

    explicit TAspectRotation(QWidget* parent = nullptr);
    ~TAspectRotation() override;

    // Radius clamped to [0.1, MaxRadius], minimum radius to [1, 100] %, aspect to [0, 99] %,
    // rotation brought into [-180, 180), flat and add to [0, 100] %; a change raises OnChange and
    // repaints the preview.
    void SetParams(float radius, float minRadius, float aspect, float rotation, float flat, float add, bool antiAlias);
    void SetAspectRotation(float aspect, float rotation);
    void SetShapeImage(bool use, int32_t width, int32_t height, float scale);
    void setShapeScale(float scale);
    void setMaxRadius(float r);
    void setSupportAspect(bool v);
    // The drop arrow at the lower right, which asks the owner to open its nib list.
    bool SupportDrop() const { return FSupportDrop; }
    void setSupportDrop(bool v);
    // The mapping view (the nib's density falloff) instead of the radius view; the owner paints
    // the preview for the one shown.
    bool Gradient() const { return FGradient; }
    void setGradient(bool v);
    // A press on the drop arrow, with the screen point under the control's lower left corner.
    std::function<void(QPoint globalPos)> OnShowPopupForm;

    float Radius() const { return FRadius; }
    float MinRadius() const { return FMinRadius; }
    float Aspect() const { return FAspect.Value(); }
    float Rotation() const { return FRotation.Value(); }
    float Flat() const { return FFlat; }
    float Add() const { return FAdd; }
    float ShapeScale() const { return FShapeScale; }
    bool AntiAlias() const { return FAntiAlias; }
    bool UseShapeImage() const { return FUseShapeImage; }
    float MaxRadius() const { return FMaxRadius; }
    bool SupportAspect() const { return FSupportAspect; }
    // The view's zoom (1 at 100 %): the preview shows the nib as large as it paints in the view.
    float DisplayScale() const { return FDisplayScale; }
    void setDisplayScale(float scale);
    // The value models of the two figures (the in-place edit works on them).
    TNumMngr& AspectMngr() { return FAspect; }
    TNumMngr& RotationMngr() { return FRotation; }

    // Where the parts sit in the control.
    QRect PreviewRect() const { return QRect(2, 2, width() - 4, height() - 19); }
    QRect DropRect() const { return QRect(width() - 13, height() - 28, 11, 11); }
    QRect GradientRect() const { return QRect(2, height() - 28, 11, 11); }
    QRect AspectRect() const { return FAspectRect; }
    QRect RotationRect() const { return FRotationRect; }
    // The centre of the handle of a part (radius, minimum radius, aspect and rotation).
    QPointF HandlePos(ePart part) const;

    ePart GetAreaType(QPoint p) const;
    // The hint of a part, "short|long".
    static const char* PartHint(ePart part);
    // The owner paints the nib into the image (preview size, cleared white).
    std::function<void(QImage&)> OnDrawPreview;
    std::function<void()> OnChange;
    // Paints the preview again (the brush changed).
    void DrawShape();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QPointF centre() const;
    float outlineRadius() const;
    QPointF outlinePoint(float r, float angleDeg) const;
    void placeLabels();
    // The hint, the cursor and the arrows' looks for the pointer over part.
    void refreshPointer(ePart part);
    void valueChanged();
    void startLabelEdit(TNumMngr& m);

    QImage FPreview;
    float FRadius = 1.0f, FMinRadius = 50.0f, FFlat = 0.0f, FAdd = 0.0f;
    TNumMngr FAspect, FRotation;
    float FShapeScale = 100.0f, FMaxRadius = 500.0f, FDisplayScale = 1.0f;
    int32_t FShapeW = 0, FShapeH = 0;
    bool FUseShapeImage = false, FAntiAlias = true, FSupportAspect = true, FSupportDrop = false, FGradient = false;
    bool FShapeStale = false;
    // SetParams stores aspect and rotation itself and reports the change once.
    bool FParamUpdate = false;
    ePart FDragPart = arNone, FHintArea = arNone, FHover = arNone;
    QPoint FLastPos;
    QRect FAspectRect, FRotationRect;
    int FAspectUnitWidth = 0, FRotationUnitWidth = 0;
    std::string FAspectUnit = "%", FRotationUnit;
    float FOldValue = 0.0f;
    TNumMngr* FEditing = nullptr;
};
