/*
 * Runs image filters and the colour range selection on the active layer of a document window. A
 * filter command loads that layer into the paper's active flow under the document lock, passes the
 * filter code the paper, the window's services and the flow, then redraws and tells the shell that
 * layers changed. The services object forwards the filter code's requests back to the window.
 * Colour range shares the loading step, but makes its change through runEvent and finishes by
 * refreshing the ants.
 */
#include "window/ui/draw_window_filters.h"

#include <QApplication>

#include "aids/ui/color_range_dialog.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "palette/tool_form_model.h"
#include "window/ui/canvas_cursors.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/draw_window.h"

// With playOK false the guard refuses during event playback even when it is paused, so needPause
// has no effect here.
bool TDrawWindowFilters::canAcceptFilterCmd() { return m_w.canAcceptEditCmd(true, false, true); }

void TDrawWindowFilters::startMergeThread(const sRect& rect) { m_w.StartMergeThread(rect, true); }

void TDrawWindowFilters::setModified(bool modified) { m_w.setModified(modified); }

void TDrawWindowFilters::updatePaperView()
{
    m_w.UpdatePaperView(nullptr, true);
    m_w.canvas()->update();
}

std::recursive_mutex* TDrawWindowFilters::documentMutex() { return &m_w.documentLock(); }

bool TDrawWindowFilters::smoothZoom() const { return m_w.enbSmoothZoom(); }

// ---- the window's commands ----

IFilterWindow& TDrawWindow::filterServices()
{
    // Created on first use and kept for later calls; it works on this window, so it must not
    // outlive it.
    if (!m_filterServices) m_filterServices = std::make_unique<TDrawWindowFilters>(*this);
    return *m_filterServices;
}

SFilterTarget TDrawWindow::filterTarget()
{
    // Without a paper the flow is null too, as there is nothing to take it from.
    return {paper.get(), &filterServices(), paper ? &paper->getActiveFlow() : nullptr};
}

void TDrawWindow::prepareFilterFlow(int32_t layer)
{
    // The run loads the layer into the working image; the merge thread must not read it meanwhile.
    std::lock_guard lk(m_docMutex);
    // Dereferences paper unchecked: callers test it first.
    paper->SetFlow(paper->getActiveFlow(), layer, false);
}

bool TDrawWindow::execFilter(EFilterCommand cmd, bool useLastParams)
{
    if (!paper) return false;
    const int32_t layer = paper->ActiveLayer();
    prepareFilterFlow(layer);
    const bool ok = ExecFilter(cmd, filterTarget(), layer, useLastParams);
    // Runs whether or not the filter succeeded, since the working image was reloaded either way.
    filterFinish();
    return ok;
}

bool TDrawWindow::repeatFilter(bool useLastParams)
{
    if (!paper || !HasLastFilter()) return false;
    const int32_t layer = paper->ActiveLayer();
    prepareFilterFlow(layer);
    const bool ok = RepeatLastFilter(filterTarget(), layer, useLastParams);
    filterFinish();
    return ok;
}

void TDrawWindow::filterFinish()
{
    UpdatePaperView(nullptr, true);
    m_canvas->update();
    m_shell.layersChanged();
}

bool TDrawWindow::doColorRange()
{
    if (!paper || !canAcceptEditCmd(true, false, true)) return false;
    const int32_t idx = paper->ActiveLayer();
    const CLayerData* ld = paper->getLayerData(idx);
    if (!ld) return false;
    sRect r;
    const CMaskData* mask = paper->__getMaskMngr() ? paper->__getMaskMngr()->getActiveMask() : nullptr;
    // Tested before the flow is loaded and the dialog shown, so this early return has nothing to
    // redraw.
    if (!GetFilterRect(*ld, mask, r)) {
        ShowWarningMessage(LoadResString(rsNoValidSelection));
        return false;
    }
    prepareFilterFlow(idx);
    SColorMask param;
    std::vector<SPicCol> colors;
    bool ok = false;
    try {
        // A cancelled dialog or a caught exception leaves ok false, which leads to the plain
        // redraw below.
        if (ShowColorRangeDialog(*paper, paper->getActiveFlow(), idx, m_shell.tool().stroke().DrawColor(), this, param,
                                 colors, [](int32_t number) { return CanvasCursor(number); }))
            ok = runEvent([&](TPaper& p, TFlowImage&) {
                return p.ExecColorRange(idx, true, colors.data(), param, -1);
            });
    } catch (const std::bad_alloc&) {
        paper->err_memHandler();
    } catch (const std::exception& e) {
        paper->err_stdHandler(e.what());
    }
    // The marching ants follow whatever the selection now is.
    if (ok) {
        antsFinish(true);
    } else {
        updateAnts(nullptr);
        m_canvas->update();
    }
    return ok;
}
