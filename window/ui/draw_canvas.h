// The viewport of a document window: shows the window's composition buffer and hands mouse,
// wheel and pen input to the window.
#pragma once

#include <QWidget>

#include "window/input_dispatch.h"

class QInputDevice;
class TDrawWindow;

// The pen's events, and the mouse input the toolkit makes of them, come from a tablet's device.
bool IsPenDevice(const QInputDevice* d);

// What the window system last reported of the two pointing devices, once its event was delivered:
// the buttons each holds and where each was (screen coordinates), and a move with a button held
// that no widget got (the toolkit drops the moves of a press it has lost track of).
struct SPointerReport {
    Qt::MouseButtons mouse, pen;
    QPoint mouseAt, penAt;
    bool lostMove = false;
    bool lostMoveByPen = false;
    QPoint lostMoveAt;
    Qt::MouseButtons lostMoveButtons;
    Qt::KeyboardModifiers lostMoveModifiers;
};

class TDrawCanvas : public QWidget {
public:
    explicit TDrawCanvas(TDrawWindow& w);
    // A release of the button, whether the window system delivered it or it was lost on the way
    // (held: the buttons still down).
    void release(eMouseButton b, QPoint p, Qt::KeyboardModifiers mods, Qt::MouseButtons held);
    void move(QPoint p, Qt::KeyboardModifiers mods, Qt::MouseButtons held);
    // A modal window is up over the canvas's window: what the pointing devices do is that
    // window's, not the canvas's.
    bool blocked() const;
    // A wheel turn of delta eighths of a degree with the pointer at p (canvas coordinates), the
    // mouse buttons given held: a zoom step about p when p lies on the view.
    void wheelAt(QPoint p, int delta, Qt::MouseButtons buttons);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void tabletEvent(QTabletEvent* e) override;
    // Keys, characters and the input method go to the text edited on the canvas.
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;

private:
    void press(const QMouseEvent& e, bool dbl);

    TDrawWindow& m_w;
};
