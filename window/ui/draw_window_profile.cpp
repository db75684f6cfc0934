// What a document window takes from the settings profile when they change: the undo depth of its
// document and whether its scroll bars show.
#include <QGridLayout>
#include <QScrollBar>

#include "base/profile.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/draw_window.h"
#include "window/ui/view_scroll_bar.h"

void TDrawWindow::dispatchProfile(bool)
{
    if (!paper) return;
    const bool before = m_hbar->isVisibleTo(this);
    {
        std::lock_guard lk(m_docMutex);
        paper->dispatchUndoCount();
    }
    const bool show = AppProfile().showScrollBar;
    showScrollBars(show);
    // The canvas takes its new size now, so that the viewport is laid out for it.
    if (m_client->layout()) m_client->layout()->activate();
    layoutViewport();
    if (show == before) return;
    BltPaperView(nullptr);
    m_canvas->update();
    SetThreadViewRect();
}
