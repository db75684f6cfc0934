// What the palette's lists and panes ask of a document window: its document and guards, the
// commands of the eye column and the layer list run the way the window runs its own, and the
// view the navigator shows and steers; and what the window's merge thread tells the panes after
// a pass.
#include "window/ui/draw_window.h"

#include <QCursor>

#include "document/layer_mngr.h"
#include "window/ui/canvas_tools.h"
#include "window/ui/draw_canvas.h"

bool TDrawWindow::paneCanEdit(bool netOK, bool playOK, bool needPause) const
{
    return paper && canAcceptEditCmd(netOK, playOK, needPause);
}

void TDrawWindow::paneReadDocument(const std::function<void(TPaper&)>& read)
{
    if (!paper) return;
    std::lock_guard lk(m_docMutex);
    read(*paper);
}

void TDrawWindow::paneEndKeyOnly()
{
    if (isInKeyOnly()) m_dispatch.updateEventProcs(true);
}

void TDrawWindow::paneViewChanged()
{
    if (!paper) return;
    UpdatePaperView(nullptr, true);
    m_canvas->update();
    StartMergeThread(paper->LastUpdateRect(), true);
    m_shell.layersChanged();
}

bool TDrawWindow::paneVisibleOnlyOne(int32_t index)
{
    if (!canEditDocument(false)) return false;
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.eventLayerVisOnly(index, true); })) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::panePreviewVisible(int32_t index, bool visible)
{
    if (!paper) return false;
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.EventLayerVisible(index, visible, false); })) return false;
    UpdatePaperView(nullptr, true);
    m_canvas->update();
    StartMergeThread(paper->LastUpdateRect(), false);
    return true;
}

bool TDrawWindow::paneLayersVisible(bool visible, const std::vector<uint8_t>& target, std::vector<uint8_t>& backup)
{
    // No edit guard: the previews of the eye drag already changed the layers, and this records
    // them whatever happened to the window meanwhile.
    if (!paper) return false;
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.EventLayersVisible(visible, target, backup, true); }))
        return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::paneRotating() const { return m_dispatch.drawState.has(stRotate); }

int32_t TDrawWindow::paneZoomTableStep(int32_t scale, bool up) const
{
    if (up)
        ZoomScaleUp(scale);
    else
        ZoomScaleDown(scale);
    return scale;
}

void TDrawWindow::paneSetViewCenter(int32_t x, int32_t y)
{
    if (!paper || !canChangeView()) return;
    const sFPos at = m_view.PaperPos2ViewPos({float(x), float(y)}, 0);
    const int32_t dx = int32_t(std::lround(at.x)) - m_view.FViewportSize.x / 2;
    const int32_t dy = int32_t(std::lround(at.y)) - m_view.FViewportSize.y / 2;
    if (dx == 0 && dy == 0) return;
    ShiftPaperView(dx, dy);
    SetThreadViewRect();
    syncScrollBars();
    m_canvas->update();
}

bool TDrawWindow::panePickUpColor(sPos view, uint32_t& rgb) { return m_canvasTools->pickUpColor(view, false, rgb); }

sFPos TDrawWindow::panePointerPos() const
{
    const QPoint p = m_canvas->mapFromGlobal(QCursor::pos());
    return m_view.ViewPos2PaperPos({float(p.x()), float(p.y())}, 0);
}

bool TDrawWindow::paneFollowPointer(sPos& view)
{
    const QPoint p = m_canvas->mapFromGlobal(QCursor::pos());
    if (!paper || !m_canvas->isVisible() || !m_canvas->rect().contains(p)) return false;
    view = {p.x(), p.y()};
    m_viewCursorPos = view;
    m_paperCursorPos = m_view.ViewPos2PaperPos({float(p.x()), float(p.y())}, 0);
    return true;
}

void TDrawWindow::updateMousePos(sPos view)
{
    if (!paper || !paper->Ready()) return;
    m_viewCursorPos = view;
    m_paperCursorPos = m_view.ViewPos2PaperPos({float(view.x), float(view.y)}, 0);
    m_shell.updateInfomationView(*this, iuoStandard, float(view.x), float(view.y));
}

void TDrawWindow::pointerLeft() { m_shell.updateInfomationView(*this, iuoNone, 0.0f, 0.0f); }

void TDrawWindow::showInformation(TInfomationUpdateOption o, sFPos at) { m_shell.updateInfomationView(*this, o, at.x, at.y); }

bool TDrawWindow::paneSnapRuler() const { return m_rulers->isSnap() && m_rulers->isSnapRuler(); }

void TDrawWindow::paneChangeSnapRuler()
{
    if (!canChangeView()) return;
    m_rulers->changeSnapRuler();
    // The dispatch's snapping state follows the switch, as the menu's snap entry keeps it.
    if (m_rulers->isSnap())
        m_dispatch.drawState.add(stSnap);
    else
        m_dispatch.drawState.remove(stSnap);
}

// ---- after a merge pass (posted by the merge thread, run on this thread) ----

void TDrawWindow::navigatorSize() { m_shell.refreshPanes(this, IDrawWindowShell::panePaperSize); }

void TDrawWindow::navigatorRefresh() { m_shell.refreshPanes(this, IDrawWindowShell::paneNavigator); }

void TDrawWindow::refreshLists() { m_shell.refreshPanes(this, IDrawWindowShell::paneLayers | IDrawWindowShell::paneMasks); }
