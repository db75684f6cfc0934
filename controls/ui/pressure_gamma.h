// The pen-pressure curve of a brush, output = input ^ Gamma: drawn as the area under the curve,
// edited by dragging (right or down raises the correction, left or up lowers it; Shift steps by
// 5 %) and reset to 1 by a double click.
#pragma once

#include <functional>

#include "controls/ui/graphic_control.h"

class TPressureGamma : public TGraphicControl {
public:
    explicit TPressureGamma(QWidget* parent = nullptr);

    float Gamma() const { return FGamma; }
    // A negative value becomes 0; a new value raises OnChange and redraws.
    void setGamma(float g);
    std::function<void()> OnChange;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    float FGamma = 1.0f;
    QPoint FLastPos;
    bool FDragging = false;
};
