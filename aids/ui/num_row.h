// One numeric row of the ruler frames: a value model with its trackbar and its numeric edit. The
// trackbar and the model follow each other without echoing back; every change raises OnChange
// with the control that made it. Enter in the edit takes the keyboard to the frame's parent and goes
// no further: it ends the typing without pressing the dialog's default button.
#pragma once

#include <QMouseEvent>
#include <QObject>

#include <functional>

#include "controls/num_mngr.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"

// A trackbar that tells its owner when the button goes down on it and comes up again.
template <class Base>
class TPressableTrackbar : public Base {
public:
    using Base::Base;
    std::function<void()> OnMouseDown;
    std::function<void()> OnMouseUp;

protected:
    // The press begins the edit before the pressed position takes effect, so that what the edit
    // previews follows from the first value on.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && OnMouseDown) OnMouseDown();
        Base::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        Base::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && OnMouseUp) OnMouseUp();
    }
};
using TPressTrackbar = TPressableTrackbar<TGraphicTrackbar>;

class TNumRow {
public:
    // The edit shows "%1.0f"; the model runs from min to max.
    TNumRow(QWidget* parent, float min, float max, float def);
    TNumRow(const TNumRow&) = delete;
    TNumRow& operator=(const TNumRow&) = delete;
    ~TNumRow();

    float value() const { return Mngr.Value(); }
    // Shown without raising OnChange.
    void show(float v);

    TNumMngr Mngr;
    TPressTrackbar* Bar;
    TNumEdit* Edit;
    std::function<void(QObject* sender)> OnChange;

private:
    bool FValueUpdate = false;
    QObject* FSender = nullptr;
};
