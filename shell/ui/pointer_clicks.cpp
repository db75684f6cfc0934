#include "shell/ui/pointer_clicks.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QStyleHints>
#include <QWindow>

#include <algorithm>
#include <cmath>

#include "window/ui/draw_canvas.h"

namespace {

// Presses whose double click from the toolkit is still to come: one for each box that a press
// opened and that holds its double click back, which is never many.
constexpr size_t kAwaitedKept = 8;

// A press or its double click as the program decides them. A window takes a press marked as
// a double click's for the widget the button went down on without handing it over: that widget
// gets the double click that follows instead.
class TDecidedClick : public QMouseEvent {
public:
    TDecidedClick(QEvent::Type type, const QMouseEvent& m, bool pairs)
        : QMouseEvent(type, m.position(), m.scenePosition(), m.globalPosition(), m.button(), m.buttons(),
                      m.modifiers(), m.source(), m.pointingDevice())
    {
        m_doubleClick = type == QEvent::MouseButtonPress && pairs;
        setTimestamp(m.timestamp());
    }
};

}  // namespace

bool TPointerClicks::pairs(const QMouseEvent& e) const
{
    const auto it = m_last.constFind(e.device());
    if (it == m_last.constEnd()) return false;
    const SPress& last = *it;
    const QStyleHints* hints = QGuiApplication::styleHints();
    const qreal reach = hints->mouseDoubleClickDistance();
    return last.button == e.button() && e.timestamp() - last.time < ulong(hints->mouseDoubleClickInterval()) &&
           std::abs(e.globalPosition().x() - last.global.x()) <= reach &&
           std::abs(e.globalPosition().y() - last.global.y()) <= reach;
}

void TPointerClicks::deliver(QWindow* window, QEvent& e)
{
    const QEvent* outer = m_delivering;
    m_delivering = &e;
    QCoreApplication::sendEvent(window, &e);
    m_delivering = outer;
}

bool TPointerClicks::onPress(QWindow* window, QMouseEvent& e)
{
    const bool toolkitPaired = e.flags().testFlag(Qt::MouseEventCreatedDoubleClick);
    // The pen's pairs are the record's alone. The mouse's stay the toolkit's, less those the
    // mouse's own record does not bear out: the toolkit does not pair two clicks between which
    // the mouse went away and back, and a desktop user expects that.
    const bool paired = pairs(e) && (toolkitPaired || IsPenDevice(e.device()));
    const SPress press{e.device(), e.timestamp(), e.button(), e.globalPosition()};
    m_last[e.device()] = paired ? SPress{} : press;
    if (toolkitPaired) {
        // One that never came (its window went with the press) is not waited for long.
        if (m_awaited.size() >= kAwaitedKept) m_awaited.erase(m_awaited.begin());
        m_awaited.push_back({press, paired});
    }
    if (paired == toolkitPaired) return false;
    // The window gets the press as decided here; the toolkit's double click that follows a press
    // it paired is dropped when it comes, and one it did not pair gets its double click now.
    TDecidedClick decided(QEvent::MouseButtonPress, e, paired);
    const QPointer<QWindow> alive(window);
    deliver(window, decided);
    e.setAccepted(decided.isAccepted());
    if (paired && alive) {
        TDecidedClick dbl(QEvent::MouseButtonDblClick, e, true);
        deliver(window, dbl);
    }
    return true;
}

bool TPointerClicks::onDoubleClick(const QMouseEvent& e)
{
    const auto it = std::find_if(m_awaited.begin(), m_awaited.end(), [&](const SAwaited& a) {
        return a.press.device == e.device() && a.press.time == e.timestamp() && a.press.button == e.button();
    });
    if (it == m_awaited.end()) return false;
    const bool keep = it->pairs;
    m_awaited.erase(it);
    return !keep;
}

bool TPointerClicks::eventFilter(QObject* o, QEvent* e)
{
    // The window is where a press turns into a widget's press or double click; what a widget gets
    // is decided there, once.
    if (e == m_delivering || (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick))
        return false;
    auto* window = qobject_cast<QWindow*>(o);
    auto& m = *static_cast<QMouseEvent*>(e);
    if (!window) return false;
    return e->type() == QEvent::MouseButtonPress ? onPress(window, m) : onDoubleClick(m);
}
