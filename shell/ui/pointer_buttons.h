// The buttons each pointing device holds, as the window system reports them to the windows. The
// toolkit keeps one record of buttons for the pen and the mouse together: it hands a widget no
// release it finds nothing pressed for, and no move with a button held once it has lost the press
// (a dialog that came and went takes it). So a document window can miss the moves and the release
// of its operation; once the events of a device have been delivered, the windows hear what the
// devices did and follow what the toolkit dropped.
#pragma once

#include <QObject>

#include <functional>

#include "window/ui/draw_canvas.h"

class TPointerButtons : public QObject {
public:
    using ReportFn = std::function<void(const SPointerReport&)>;
    TPointerButtons(QObject* parent, ReportFn report);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void tell();

    ReportFn m_report;
    SPointerReport m_state;
    // The last event's devices are told once it has been delivered: at the next event of any
    // device, or when the event loop comes round, whichever is first.
    bool m_pending = false;
    QPointF m_moveAt;
};
