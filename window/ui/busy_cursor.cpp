#include "window/ui/busy_cursor.h"

#include <QApplication>

#include <qpa/qplatformintegration.h>
#include <private/qguiapplication_p.h>

CBusyCursor::CBusyCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The cursor change waits in the connection's buffer until the event loop runs again: it is
    // sent, and the server has taken it, before the thread goes on.
    if (QPlatformIntegration* p = QGuiApplicationPrivate::platformIntegration()) p->sync();
    if (shownHook()) shownHook()();
}

CBusyCursor::~CBusyCursor() { QApplication::restoreOverrideCursor(); }

std::function<void()>& CBusyCursor::shownHook()
{
    static std::function<void()> hook;
    return hook;
}
