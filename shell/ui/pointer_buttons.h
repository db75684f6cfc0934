// The buttons each pointing device holds, as the window system reports them to the windows. The
// toolkit keeps one record of buttons for the pen and the mouse together and hands a widget no
// release it finds nothing pressed for, so a document window can miss the release that ends its
// operation; once the events of a device have been delivered, the windows hear which buttons each
// device still holds and end what the toolkit left running.
#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class TPointerButtons : public QObject {
public:
    // held(mouse buttons, pen buttons, where the mouse last was, where the pen last was), screen
    // coordinates.
    using HeldFn = std::function<void(Qt::MouseButtons, Qt::MouseButtons, QPoint, QPoint)>;
    TPointerButtons(QObject* parent, HeldFn held);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void tell();

    HeldFn m_held;
    Qt::MouseButtons m_mouse, m_pen;
    QPoint m_mouseAt, m_penAt;
    // The last event's devices are told once it has been delivered: at the next event of any
    // device, or when the event loop comes round, whichever is first.
    bool m_pending = false;
};
