/*
 * Attaches small event filters to a widget that run a callback on a left press or a resize and let
 * the event continue. Each filter is a child of the widget it watches and is destroyed with it.
 * The check box here refuses Space.
 */
#include "controls/ui/frame_focus.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

class TPressFocusMover final : public QObject {
public:
    TPressFocusMover(QWidget* w, std::function<void()> fn) : QObject(w), FFn(std::move(fn)) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton && FFn)
            FFn();
        // Returning false keeps the press on its normal way to the widget.
        return false;
    }

private:
    std::function<void()> FFn;
};

class TResizeFollower final : public QObject {
public:
    TResizeFollower(QWidget* w, std::function<void()> fn) : QObject(w), FFn(std::move(fn)) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Resize && FFn) FFn();
        return false;
    }

private:
    std::function<void()> FFn;
};

}  // namespace

void TOptCheckBox::keyPressEvent(QKeyEvent* e)
{
    // An ignored key event is passed on to the parent widget; the release below is refused too, so
    // both halves of the keystroke travel together.
    if (e->key() == Qt::Key_Space) return e->ignore();
    TAreaCheckBox::keyPressEvent(e);
}

void TOptCheckBox::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Space) return e->ignore();
    TAreaCheckBox::keyReleaseEvent(e);
}

void MoveFocusOnPress(QWidget* w, std::function<void()> moveFocus) { new TPressFocusMover(w, std::move(moveFocus)); }

QObject* FollowResize(QWidget* w, std::function<void()> fn) { return new TResizeFollower(w, std::move(fn)); }
