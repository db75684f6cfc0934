// The buttons each pointing device holds, as the window system reports them to the windows. The
// toolkit keeps one record of buttons for the pen and the mouse together: it hands a widget no
// release it finds nothing pressed for, and no move with a button held once it has lost the press
// (a dialog that came and went takes it). So a document window can miss the moves and the release
// of its operation; once the events of a device have been delivered, the windows hear what the
// devices did and follow what the toolkit dropped.
//
// The toolkit also keeps the widget a pen pressed, and the pen's buttons as held, until the pen
// lets go of every button, which a pen that leaves the tablet's reach holding its tip never does:
// the widget it pressed (a scroll bar) would take every later pen event, the next stroke on the
// canvas among them, and the mouse's wheel would turn as with the left button held. Once such a
// pen has left, the toolkit is handed the release it never got.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

#include "window/ui/draw_canvas.h"

class QPointingDevice;
class QWindow;

class TPointerButtons : public QObject {
public:
    using ReportFn = std::function<void(const SPointerReport&)>;
    TPointerButtons(QObject* parent, ReportFn report);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void tell();
    void letPenGo(ulong timestamp);

    ReportFn m_report;
    SPointerReport m_state;
    // The last event's devices are told once it has been delivered: at the next event of any
    // device, or when the event loop comes round, whichever is first.
    bool m_pending = false;
    QPointF m_moveAt;
    // Where the pen's last event came in, for the release the toolkit never got.
    QPointer<QWindow> m_penWindow;
    QPointer<const QPointingDevice> m_penDevice;
    QPointF m_penGlobal;
};
