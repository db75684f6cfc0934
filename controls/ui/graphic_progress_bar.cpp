/*
 * Keeps a progress bar ready drawn in FImage, which paintEvent copies to the screen. The setters
 * store a value and call Redraw, which takes the text from the current state and clock. Time texts
 * therefore move on when something redraws, not by themselves.
 */
#include "controls/ui/graphic_progress_bar.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "controls/appearance.h"
#include "controls/memory_graphic.h"
#include "controls/ui/qt_graphic.h"
#include "platform/clock.h"

TGraphicProgressBar::TGraphicProgressBar(QWidget* parent)
    : TGraphicControl(parent), FImage(std::make_unique<TMemoryGraphic>(SysColor32BtnFace))
{
    EnsureControlLibrary();
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TGraphicProgressBar::~TGraphicProgressBar() = default;

void TGraphicProgressBar::setPosition(int32_t v)
{
    if (v == FPosition) return;
    FPosition = v;
    Redraw();
}

void TGraphicProgressBar::setPositionMax(int32_t v)
{
    if (v == FPositionMax) return;
    FPositionMax = v;
    Redraw();
}

void TGraphicProgressBar::setTextType(TGraphicProgressBarType t)
{
    if (t == FTextType) return;
    FTextType = t;
    Redraw();
}

void TGraphicProgressBar::SetPositions(int32_t position, int32_t max, uint32_t startTime)
{
    FStartTime = startTime;
    FPosition = position;
    FPositionMax = max;
    // One redraw serves all three values, and it also happens when none changed, which refreshes a
    // time text.
    Redraw();
}

// Unsigned subtraction survives a wrap of the 32-bit clock: from 0xFFFFFF00 to 0x100 gives 0x200.
uint32_t TGraphicProgressBar::PastTime() const { return platform::TimeGetTime() - FStartTime; }

void TGraphicProgressBar::Redraw()
{
    TUIFont f;
    // Qt reports a pixel size of -1 for a font set in points; 12 is then used.
    f.pixelHeight = std::max(8, font().pixelSize() > 0 ? font().pixelSize() : 12);
    DrawProgressBar(*FImage, FPosition, FPositionMax, Text(), f);
    update();
}

void TGraphicProgressBar::resizeEvent(QResizeEvent*)
{
    if (width() != FImage->Width() || height() != FImage->Height()) {
        FImage->SetSize(std::max(width(), 4), std::max(height(), 4));
        Redraw();
    }
}

void TGraphicProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (FImage->GetPrepared()) DrawGraphic(p, *FImage);
}

void TGraphicProgressBar::mousePressEvent(QMouseEvent* e)
{
    TGraphicControl::mousePressEvent(e);
    if (e->button() == Qt::LeftButton && OnMouseDown) OnMouseDown();
}
