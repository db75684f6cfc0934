#include "shell/ui/pen_clicks.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStyleHints>
#include <QWindow>

#include <cmath>

#include "window/ui/draw_canvas.h"

bool TPenClicks::isDoubleClick(const QMouseEvent& e) const
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    const qreal reach = hints->mouseDoubleClickDistance();
    return m_before.device == e.device() && m_before.button == e.button() &&
           e.timestamp() - m_before.time < ulong(hints->mouseDoubleClickInterval()) &&
           std::abs(e.globalPosition().x() - m_before.global.x()) <= reach &&
           std::abs(e.globalPosition().y() - m_before.global.y()) <= reach;
}

bool TPenClicks::eventFilter(QObject* o, QEvent* e)
{
    // The window is where a press turns into a widget's press or double click; what a widget gets
    // is decided there, once.
    if (m_resending || (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick))
        return false;
    auto* window = qobject_cast<QWindow*>(o);
    const auto& m = *static_cast<QMouseEvent*>(e);
    if (!window || !IsPenDevice(m.device())) return false;
    if (e->type() == QEvent::MouseButtonPress) {
        m_before = m_last;
        m_last = {m.device(), m.timestamp(), m.button(), m.globalPosition()};
        return false;
    }
    if (isDoubleClick(m)) {
        // A third tap begins a new pair.
        m_last = {};
        return false;
    }
    // The window has held the press back for the double click: it gets the press after all.
    QMouseEvent press(QEvent::MouseButtonPress, m.position(), m.scenePosition(), m.globalPosition(), m.button(),
                      m.buttons(), m.modifiers(), m.pointingDevice());
    press.setTimestamp(m.timestamp());
    m_resending = true;
    QCoreApplication::sendEvent(window, &press);
    m_resending = false;
    e->setAccepted(press.isAccepted());
    return true;
}
