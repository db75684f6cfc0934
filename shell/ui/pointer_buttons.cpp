#include "shell/ui/pointer_buttons.h"

#include <QMouseEvent>
#include <QTabletEvent>
#include <QTimer>
#include <QWindow>

#include "window/ui/draw_canvas.h"

TPointerButtons::TPointerButtons(QObject* parent, HeldFn held) : QObject(parent), m_held(std::move(held)) {}

void TPointerButtons::tell()
{
    if (!m_pending) return;
    m_pending = false;
    m_held(m_mouse, m_pen, m_mouseAt, m_penAt);
}

bool TPointerButtons::eventFilter(QObject* o, QEvent* e)
{
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease: {
            // What the window system reports reaches a window first, and a widget gets it, or not,
            // after: the devices are told of an event once a window has had it. A widget's event
            // that came some other way counts too.
            const bool atWindow = qobject_cast<QWindow*>(o) != nullptr;
            if (!atWindow && !o->isWidgetType()) return false;
            if (atWindow) tell();
            const auto& p = *static_cast<QSinglePointEvent*>(e);
            const QPoint at = p.globalPosition().toPoint();
            if (IsPenDevice(p.device())) {
                m_pen = p.buttons();
                m_penAt = at;
            } else {
                m_mouse = p.buttons();
                m_mouseAt = at;
            }
            if (atWindow && !m_pending) {
                m_pending = true;
                QTimer::singleShot(0, this, [this] { tell(); });
            }
            return false;
        }
        case QEvent::TabletLeaveProximity:
            // A pen out of the tablet's reach holds nothing, and no window hears of it otherwise.
            tell();
            m_pen = {};
            m_pending = true;
            tell();
            return false;
        default: return false;
    }
}
