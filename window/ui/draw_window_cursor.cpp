// The cursor and the grabber control of a document window follow the tool in force.
#include <QCursor>

#include "window/ui/draw_canvas.h"
#include "window/ui/draw_window.h"

void TDrawWindow::UpdateControls()
{
    const sPos at = cursorClientPos();
    updateControls(&at);
}

void TDrawWindow::updateControls(const sPos* pos)
{
    const sPos at = pos ? *pos : cursorClientPos();
    const uint8_t sub = effectiveSubKind();
    m_canvas->setCursor(canUseTools() ? Qt::CrossCursor : Qt::ForbiddenCursor);
    updateGrabberVisibility(sub, at);
}

void TDrawWindow::setSpaceDown(bool down)
{
    if (down == m_spaceDown) return;
    m_spaceDown = down;
    if (!m_dispatch.drawState.has(stLBtn) && !m_dispatch.drawState.has(stRBtn) && !m_dispatch.drawState.has(stMBtn))
        UpdateControls();
}
