// The nib control of the brush options: a preview of the nib that its owner paints, with handles
// on the outline for the maximum radius (or an image nib's scale), the minimum radius, and the
// aspect and rotation of the elliptical nib. A double click on the preview resets aspect and
// rotation.
#pragma once

#include <QImage>

#include <functional>

#include "controls/ui/graphic_control.h"

class TAspectRotation : public TGraphicControl {
public:
    enum ePart { arNone, arPreview, arRadius, arShapeScale, arMinRadius, arAspectRotation, arDrop };

    explicit TAspectRotation(QWidget* parent = nullptr);

    // Radius clamped to [0.1, MaxRadius], minimum radius to [1, 100] %, aspect to [0, 99] %,
    // rotation brought into [-180, 180); a change raises OnChange and repaints the preview.
    void SetParams(float radius, float minRadius, float aspect, float rotation, bool antiAlias);
    void SetShapeImage(bool use, int32_t width, int32_t height, float scale);
    void setShapeScale(float scale);
    void setMaxRadius(float r);
    void setSupportAspect(bool v);
    // The drop arrow at the lower right, which asks the owner to open its nib list.
    bool SupportDrop() const { return FSupportDrop; }
    void setSupportDrop(bool v);
    QRect DropRect() const { return QRect(width() - 13, height() - 28, 11, 11); }
    // A press on the drop arrow, with the screen point under the control's lower left corner.
    std::function<void(QPoint globalPos)> OnShowPopupForm;

    float Radius() const { return FRadius; }
    float MinRadius() const { return FMinRadius; }
    float Aspect() const { return FAspect; }
    float Rotation() const { return FRotation; }
    float ShapeScale() const { return FShapeScale; }
    bool AntiAlias() const { return FAntiAlias; }
    bool UseShapeImage() const { return FUseShapeImage; }
    float MaxRadius() const { return FMaxRadius; }
    // The view's zoom (1 at 100 %): the preview shows the nib as large as it paints in the view.
    float DisplayScale() const { return FDisplayScale; }
    void setDisplayScale(float scale);

    ePart GetAreaType(QPoint p) const;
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

private:
    QPointF centre() const;
    float outlineRadius() const;
    QPointF outlinePoint(float r, float angleDeg) const;

    QImage FPreview;
    float FRadius = 1.0f, FMinRadius = 50.0f, FAspect = 0.0f, FRotation = 0.0f;
    float FShapeScale = 100.0f, FMaxRadius = 500.0f, FDisplayScale = 1.0f;
    int32_t FShapeW = 0, FShapeH = 0;
    bool FUseShapeImage = false, FAntiAlias = true, FSupportAspect = true, FSupportDrop = false;
    bool FShapeStale = false;
    ePart FDragPart = arNone;
    QPoint FLastPos;
};
