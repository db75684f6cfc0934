// The playback progress bar: the fraction played as a bar with its text; each press steps the
// text from the percentage to the position, the time played and back (the owner steps it).
#pragma once

#include <memory>

#include "controls/graphic_progress.h"
#include "controls/ui/graphic_control.h"

class TMemoryGraphic;

class TGraphicProgressBar : public TGraphicControl {
public:
    explicit TGraphicProgressBar(QWidget* parent = nullptr);
    ~TGraphicProgressBar() override;

    int32_t Position() const { return FPosition; }
    int32_t PositionMax() const { return FPositionMax; }
    uint32_t StartTime() const { return FStartTime; }
    void setPosition(int32_t v);
    void setPositionMax(int32_t v);
    void setStartTime(uint32_t t) { FStartTime = t; }
    TGraphicProgressBarType TextType() const { return FTextType; }
    void setTextType(TGraphicProgressBarType t);
    void SetPositions(int32_t position, int32_t max, uint32_t startTime);
    uint32_t PastTime() const;
    uint32_t RestTime() const { return ProgressRestTime(FPosition, FPositionMax, PastTime()); }
    // The text shown now.
    std::string Text() const { return ProgressText(FTextType, FPosition, FPositionMax, PastTime()); }
    const TMemoryGraphic& Image() const { return *FImage; }
    std::function<void()> OnMouseDown;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void Redraw();

    std::unique_ptr<TMemoryGraphic> FImage;
    int32_t FPosition = 0;
    int32_t FPositionMax = 100;
    uint32_t FStartTime = 0;
    TGraphicProgressBarType FTextType = gpbPercent;
};
