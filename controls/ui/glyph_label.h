// A tool glyph that drags a value: pressed and moved sideways, every 100 pixels change the value
// by 1.0 from where the drag began (the owner supplies that and applies the limits).
#pragma once

#include <functional>

#include "controls/glyph_manager.h"
#include "controls/ui/graphic_control.h"

class TkVGlyphLabel : public TGraphicControl {
public:
    explicit TkVGlyphLabel(QWidget* parent = nullptr);

    TkVGlyphType GlyphType() const { return FType; }
    void setGlyphType(TkVGlyphType g);
    bool Dragging() const { return FDragging; }

    std::function<void(float& position)> OnBeginDrag;
    std::function<void(float position)> OnDrag;
    std::function<void(float position)> OnEndDrag;

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    TkVGlyphType FType = kgPencil4;
    const TMemoryGraphic* FImageRef = nullptr;
    bool FDragging = false;
    int FLastX = 0;
    float FStartPosition = 0, FPosition = 0;
};
