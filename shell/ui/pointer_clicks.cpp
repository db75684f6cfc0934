#include "shell/ui/pointer_clicks.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStyleHints>
#include <QWindow>

#include <cmath>

bool TPointerClicks::isDoubleClick(const QMouseEvent& e) const
{
    const auto it = m_presses.constFind(e.device());
    if (it == m_presses.constEnd()) return false;
    const SPress& before = it->before;
    const QStyleHints* hints = QGuiApplication::styleHints();
    const qreal reach = hints->mouseDoubleClickDistance();
    return before.button == e.button() && e.timestamp() - before.time < ulong(hints->mouseDoubleClickInterval()) &&
           std::abs(e.globalPosition().x() - before.global.x()) <= reach &&
           std::abs(e.globalPosition().y() - before.global.y()) <= reach;
}

bool TPointerClicks::eventFilter(QObject* o, QEvent* e)
{
    // The window is where a press turns into a widget's press or double click; what a widget gets
    // is decided there, once.
    if (m_resending || (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick))
        return false;
    auto* window = qobject_cast<QWindow*>(o);
    if (!window) return false;
    const auto& m = *static_cast<QMouseEvent*>(e);
    SPresses& presses = m_presses[m.device()];
    if (e->type() == QEvent::MouseButtonPress) {
        presses.before = presses.last;
        presses.last = {m.timestamp(), m.button(), m.globalPosition()};
        return false;
    }
    if (isDoubleClick(m)) {
        // A third click begins a new pair.
        presses.last = {};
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
