// Sliders drawn into an offscreen image: TGraphicTrackbar (horizontal, vertical or a dial) and the
// captioned bar TLabeledGraphicTrackbar of the brush options. The position is a fraction 0..1; a
// form may pass it through filters on the way in and out (a radius slider that is not linear).
#pragma once

#include <QImage>

#include <functional>
#include <memory>

#include "controls/memory_graphic.h"
#include "controls/num_mngr.h"
#include "controls/ui/graphic_control.h"

enum TGraphicTrackbarOrientation : uint8_t { gtHorizontal, gtVertical, gtClockWise, gtCounterClockWise };
enum TGraphicTrackbarAlignRot : uint8_t { gtTop, gtRight, gtBottom, gtLeft };
enum TkVTrackbarType : uint8_t { Type1, Type2, Type3 };
enum TGradationType : uint8_t { GradHorizontal, GradVertical };
enum TLabelAlign : uint8_t { laLeft, laRight };

using TPositionFilterEvent = std::function<void(float& position)>;

class TGraphicTrackbar : public TGraphicControl {
public:
    explicit TGraphicTrackbar(QWidget* parent = nullptr);

    TGraphicTrackbarOrientation Orientation() const { return FOrientation; }
    void setOrientation(TGraphicTrackbarOrientation o);
    TGraphicTrackbarAlignRot AlignRot() const { return FAlignRot; }
    void setAlignRot(TGraphicTrackbarAlignRot a);
    bool CenterLine() const { return FCenterLine; }
    void setCenterLine(bool v);
    // The internal position through the out-filter.
    float Position() const;
    // Clamped to 0..1, through the in-filter; a change redraws and raises OnChange.
    void setPosition(float p);
    QWidget* FocusControl = nullptr;
    std::function<void()> OnChange;
    TPositionFilterEvent OnInFilter;
    TPositionFilterEvent OnOutFilter;
    bool Pressed() const { return FDown; }
    // Presses the slider at a point of it, as a mouse press there does.
    void PressAt(QPoint p);

    const TMemoryGraphic& Image() const { return FImage; }
    const TRect& InnerRect() const { return FInnerRect; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

    virtual void computeGeometry();
    virtual float positionFromPoint(QPoint p) const;
    virtual void rebuildImage();
    // Stores a position set by the mouse: clamped, no filter.
    void setInternal(float p);
    void drawGrooveEdges();

    TGraphicTrackbarOrientation FOrientation = gtHorizontal;
    TGraphicTrackbarAlignRot FAlignRot = gtTop;
    float FPosition = 0.0f;
    bool FDown = false;
    TRect FInnerRect{0, 0, 0, 0};
    TMemoryGraphic FImage;
    bool FCenterLine = false;
};

class TLabeledGraphicTrackbar : public TGraphicTrackbar {
public:
    explicit TLabeledGraphicTrackbar(QWidget* parent = nullptr);

    const QString& Caption() const { return FCaption; }
    void setCaption(const QString& c);
    TkVTrackbarType DrawType() const { return FType; }
    void setDrawType(TkVTrackbarType t);
    TGradationType GradationType() const { return FGradationType; }
    void setGradationType(TGradationType t);
    void setLabelAlign(TLabelAlign a);
    int MinimumWidth() const { return FMinimumWidth; }
    void setMinimumWidth(int w);
    void setBarColor1(TColor32 c);
    void setBarColor2(TColor32 c);
    // An icon drawn at the left (its middle 16 x 16).
    void setIconImage(const QImage& png);
    bool HasIconImage() const { return FIcon.w > 0 && FIcon.h > 0; }

protected:
    void MouseEnterNotify() override;
    void MouseLeaveNotify() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void computeGeometry() override;
    float positionFromPoint(QPoint p) const override;
    void rebuildImage() override;

private:
    struct SIcon {
        int32_t w = 0, h = 0;
        std::vector<TColor32> pixels;
    };
    QString FCaption;
    uint32_t FLabelFormat;
    TColor32 FInnerRectBgColor;
    TColor32 FBarColor1, FBarColor2;
    TGradationType FGradationType = GradVertical;
    TColor32 FTopLeftColor, FTopRightColor, FBottomLeftColor, FBottomRightColor;
    TkVTrackbarType FType = Type1;
    bool FIsCursorEnter = false;
    int FMinimumWidth = 0;
    SIcon FIcon;
};

// Keeps a slider and a value model at one position: a change of either moves the other, and
// changed (when set) runs once, for the change that started it, never for the copy. The slider
// takes the model's position at once. guard must outlive both hooks.
void LinkTrackbarToModel(TGraphicTrackbar* bar, TNumMngr& num, bool& guard, std::function<void()> changed);
