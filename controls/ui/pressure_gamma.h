// The pen-pressure curve of a brush, output = input ^ Gamma: drawn as the area under the curve,
// edited by dragging (right or down raises the correction, left or up lowers it; Shift steps by
// 5 %) and reset to 1 by a double click.
#pragma once

#include <functional>

#include "controls/memory_graphic.h"
#include "controls/ui/graphic_control.h"

// The control's picture without its number: the framed box, the area under the curve drawn at four
// times the box's resolution and averaged down, and the dotted centre lines. Nothing for a picture
// smaller than 5 x 5.
void DrawPressureCurve(TMemoryGraphic& image, float gamma);

class TPressureGamma : public TGraphicControl {
public:
    explicit TPressureGamma(QWidget* parent = nullptr);

    float Gamma() const { return FGamma; }
    // A negative value becomes 0; a new value raises OnChange and redraws.
    void setGamma(float g);
    std::function<void()> OnChange;
    const TMemoryGraphic& Image() const { return FImage; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void Redraw();
    TMemoryGraphic FImage;
    float FGamma = 1.0f;
    QPoint FLastPos;
    bool FDragging = false;
};
