// The gradient bar of the gradient editor: the gradient as a strip over a checkerboard with a
// diamond marker per stop. A press on a marker selects its stop, a press elsewhere adds one there,
// a drag moves the selected stop and a release outside the bar deletes it. Everything else (the
// stop's colour source, colour, opacity and exact place, unions, splits, flips, colour copies)
// the dialog does on Stops(), which redraws the bar and raises OnChange.
#pragma once

#include <functional>

#include "controls/gradient_stops.h"
#include "controls/memory_graphic.h"
#include "controls/ui/graphic_control.h"

enum TGradientEditCommand : uint8_t { gecSelect, gecAdd };

class TGradientEdit : public TGraphicControl {
public:
    explicit TGradientEdit(QWidget* parent = nullptr);

    TGradientStops& Stops() { return FStops; }
    const TGradientStops& Stops() const { return FStops; }
    int32_t Count() const { return FStops.Count(); }
    int32_t SelectIndex() const { return FStops.SelectIndex(); }
    void setSelectIndex(int32_t i) { FStops.setSelectIndex(i); }
    // The stops of a group read from a file or a recording, checked first; false: refused.
    bool setColorSlotGroup(const CColorSlotGroup& group) { return FStops.SetColorSlotGroup(group); }
    bool GetColorSlotGroup(CColorSlotGroup& group) const { return FStops.GetColorSlotGroup(group); }

    // Hit testing in control columns.
    TGradientEditCommand GetCommandType(int x) const;
    int32_t GetNearestIndex(int x) const;
    // The track length and a stop's marker column.
    int32_t TrackLength() const { return FInnerRect.Right - FInnerRect.Left - 2; }
    int32_t MarkerLeft(float p) const;
    const TRect& InnerRect() const { return FInnerRect; }
    const TMemoryGraphic& Image() const { return FImage; }
    const TMemoryGraphic& Work() const { return FWork; }
    int32_t MarkerTop() const;
    bool Invalid() const { return FInvalid; }

    std::function<void()> OnChange;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void UpdateWork();
    void UpdateImage();
    float PositionAt(int x) const;

    TGradientStops FStops;
    TMemoryGraphic FImage, FWork;
    TRect FInnerRect{6, 0, 25, 17};
    TColor32 FCheckColor1 = kCheckColor1, FCheckColor2 = kCheckColor2;
    sSize FCheckSize = kCheckSize;
    int FLastX = 0;
    bool FDragging = false;
    bool FInvalid = false;
};
