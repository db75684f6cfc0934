// What the option frames share about the keyboard and their width: a press on a frame's background
// or on one of its unit labels takes the focus away from the frame's fields, their check boxes
// toggle by the mouse only, since Space belongs to the canvas's hand tool, and controls held to the
// right edge follow the frame's width.
#pragma once

#include <functional>

#include "controls/ui/area_check_box.h"

class TOptCheckBox : public TAreaCheckBox {
public:
    using TAreaCheckBox::TAreaCheckBox;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
};

// Runs fn after every resize of w, for controls that keep their distance from w's right edge. The
// returned watcher belongs to w; deleting it ends the following.
QObject* FollowResize(QWidget* w, std::function<void()> fn);

// Runs moveFocus on every left press on w or on a child of w that lets the press pass on to it
// (a plain label); the press itself goes on as it would.
void MoveFocusOnPress(QWidget* w, std::function<void()> moveFocus);
