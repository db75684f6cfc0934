// A picture that drags a value: pressed and moved sideways, every pixel changes the value by 0.01
// from where the drag began (the owner supplies that start and applies the limits). Disabled, it
// shows its picture as grey ink.
#pragma once

#include <functional>
#include <memory>

#include "controls/ui/graphic_control.h"

class TMemoryGraphic;
struct TPicture;

class TGraphicLabel : public TGraphicControl {
public:
    explicit TGraphicLabel(QWidget* parent = nullptr);
    ~TGraphicLabel() override;

    // Takes the picture and makes its disabled look; nothing is repainted.
    void SetImage(const TPicture& png);
    const TMemoryGraphic* Image() const { return FImage.get(); }
    const TMemoryGraphic* ImageDisabled() const { return FImageDisabled.get(); }
    bool Dragging() const { return FDragging; }
    // Read-only, the label takes no presses, so no drag starts.
    void setReadOnly(bool v) override;

    std::function<void(float& position)> OnBeginDrag;
    std::function<void(float position)> OnDrag;
    std::function<void(float position)> OnEndDrag;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    float PositionAt(int x) const;

    std::unique_ptr<TMemoryGraphic> FImage, FImageDisabled;
    bool FDragging = false;
    int FLastX = 0;
    float FStartPosition = 0, FPosition = 0;
};
