#include "shell/ui/pointer_buttons.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTimer>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

TPointerButtons::TPointerButtons(QObject* parent, ReportFn report) : QObject(parent), m_report(std::move(report)) {}

void TPointerButtons::tell()
{
    if (!m_pending) return;
    m_pending = false;
    const SPointerReport r = m_state;
    m_state.lostMove = false;
    m_report(r);
}

void TPointerButtons::letPenGo(ulong timestamp)
{
    if (!m_penWindow || !m_penDevice) return;
    // Queued behind the leave at the window system's entry, as the pen's own release would come:
    // the toolkit forgets the widget it picked, and one that took the press as mouse input gets
    // its release. Queued there, it comes before anything the pen does once back.
    QWindowSystemInterface::handleTabletEvent(m_penWindow, timestamp, m_penDevice, m_penWindow->mapFromGlobal(m_penGlobal),
                                              m_penGlobal, Qt::NoButton, 0.0, 0, 0, 0.0, 0.0, 0,
                                              QGuiApplication::keyboardModifiers());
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
            const bool pen = IsPenDevice(p.device());
            const QPoint at = p.globalPosition().toPoint();
            if (pen) {
                m_state.pen = p.buttons();
                m_state.penAt = at;
                if (atWindow) {
                    m_penWindow = static_cast<QWindow*>(o);
                    m_penDevice = p.pointingDevice();
                    m_penGlobal = p.globalPosition();
                }
            } else {
                m_state.mouse = p.buttons();
                m_state.mouseAt = at;
            }
            if (e->type() == QEvent::MouseMove) {
                if (atWindow) {
                    // Lost until a widget gets it.
                    m_state.lostMove = p.buttons() != Qt::NoButton;
                    m_state.lostMoveByPen = pen;
                    m_state.lostMoveAt = at;
                    m_state.lostMoveButtons = p.buttons();
                    m_state.lostMoveModifiers = p.modifiers();
                    m_moveAt = p.globalPosition();
                } else if (m_state.lostMove && m_state.lostMoveByPen == pen && p.globalPosition() == m_moveAt) {
                    m_state.lostMove = false;
                }
            }
            if (atWindow && !m_pending) {
                m_pending = true;
                QTimer::singleShot(0, this, [this] { tell(); });
            }
            return false;
        }
        case QEvent::TabletLeaveProximity: {
            // A pen out of the tablet's reach holds nothing, and no window hears of it otherwise.
            tell();
            const bool held = m_state.pen != Qt::NoButton;
            m_state.pen = {};
            m_pending = true;
            tell();
            if (held) letPenGo(static_cast<QInputEvent*>(e)->timestamp());
            return false;
        }
        default: return false;
    }
}
