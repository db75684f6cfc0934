#include "shell/ui/pointer_buttons.h"

#include <QMouseEvent>
#include <QTabletEvent>
#include <QTimer>
#include <QWindow>

TPointerButtons::TPointerButtons(QObject* parent, ReportFn report) : QObject(parent), m_report(std::move(report)) {}

void TPointerButtons::tell()
{
    if (!m_pending) return;
    m_pending = false;
    const SPointerReport r = m_state;
    m_state.lostMove = false;
    m_report(r);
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
        case QEvent::TabletLeaveProximity:
            // A pen out of the tablet's reach holds nothing, and no window hears of it otherwise.
            tell();
            m_state.pen = {};
            m_pending = true;
            tell();
            return false;
        default: return false;
    }
}
