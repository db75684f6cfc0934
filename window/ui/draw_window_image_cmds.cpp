// The document commands' common frame (guards, the run of one document event, the finishes) and
// the commands on the whole image: canvas colour, canvas size, resolution, flips, rotations and
// the negative, and discarding the undo history.
#include "window/ui/draw_window.h"

#include <QApplication>
#include <QScrollBar>

#include "base/message_boxes.h"
#include "base/profile.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "controls/ui/modal_record.h"
#include "document/layer_data.h"
#include "image/utils_cursor.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/view_scroll_bar.h"

// ---- guards ----

TDrawWindow::CMergeHold::CMergeHold(TDrawWindow& w, bool takeEvents) : m_mainUpdate(w.FMergeThread->mainUpdateEvent())
{
    m_mainUpdate.reset();
    w.paper->setStopMergeFlag(true);
    if (takeEvents) {
        // The wait takes events while this window is held: nothing that could free it runs inside.
        const CModalLoop held;
        while (!w.FMergeThread->threadUpdateEvent().wait(kMergeWaitStepMs))
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } else {
        w.FMergeThread->threadUpdateEvent().wait(-1);
    }
    w.paper->setStopMergeFlag(false);
}

TDrawWindow::CMergeHold::~CMergeHold() { m_mainUpdate.set(); }

bool TDrawWindow::canEditDocument(bool netOK) const
{
    // A command waits for an editing tool's operation under a held button (the menus ask the same
    // of their actions): the keys that fill, clear or add a layer too.
    return canAcceptEditCmd(netOK, false, true) && paper->FreeTransformer() == nullptr &&
           !paper->hasCustomTextEditor() && !editingOperationRuns();
}

bool TDrawWindow::canEditActiveLayerAlpha() const
{
    const CLayerData* ld = paper ? paper->getActiveLayerData() : nullptr;
    return ld && ld->LayerType() == ltRaster && !ld->MaskProtected();
}

bool TDrawWindow::ActiveLayerIsLayerset() const
{
    const CLayerData* ld = paper ? paper->getActiveLayerData() : nullptr;
    return ld && ld->LayerType() == ltSetEnd;
}

bool TDrawWindow::ActiveLayerIsRasterLayer() const
{
    const CLayerData* ld = paper ? paper->getActiveLayerData() : nullptr;
    return ld && ld->LayerType() == ltRaster;
}

bool TDrawWindow::ActiveLayerIsTextLayer() const
{
    const CLayerData* ld = paper ? paper->getActiveLayerData() : nullptr;
    return ld && ld->LayerType() == ltText;
}

IDocumentDialogs* TDrawWindow::dialogs() const { return m_shell.documentDialogs(); }

// ---- running an event ----

bool TDrawWindow::runEvent(const std::function<bool(TPaper&, TFlowImage&)>& event)
{
    if (!paper) return false;
    const CMergeHold hold(*this, true);
    try {
        std::lock_guard lk(m_docMutex);
        return event(*paper, paper->getActiveFlow());
    } catch (const std::bad_alloc&) {
        ShowWarningMessage(LoadResString(rsOutOfMemoryNotRun));
        return false;
    }
}

// ---- finishes ----

void TDrawWindow::fullFinish(bool layersChanged)
{
    setModified(true);
    UpdatePaperView(nullptr, true);
    m_canvas->update();
    StartMergeThread(paper->LastUpdateRect(), true);
    if (layersChanged) {
        updateControls(nullptr);
        m_shell.layersChanged();
    }
}

void TDrawWindow::boxFinish()
{
    setModified(true);
    const sRect last = paper->LastUpdateRect();
    refreshLevel();
    const sBox vb = m_view.PaperBox2ViewBox(RectToBox(last), 0);
    UpdatePaperView(&vb, true);
    m_canvas->update();
    StartMergeThread(last, true);
    m_shell.layersChanged();
}

void TDrawWindow::antsFinish(bool wholeView)
{
    // A selection is part of the document and its recording: its change is one too.
    setModified(true);
    if (wholeView) {
        updateAnts(nullptr);
    } else {
        refreshLevel();
        const sBox vb = m_view.PaperBox2ViewBox(RectToBox(paper->LastUpdateRect()), 0);
        updateAnts(&vb);
    }
    m_canvas->update();
    m_shell.layersChanged();
}

// After the canvas changed its size: the view is laid out again around the same middle.
void TDrawWindow::canvasChangedFinish()
{
    // A smaller paper may no longer reach the point the view was centred on.
    refreshLevel();
    m_view.KeepCenterOnPaper();
    if (CheckZoomAuto())
        ZoomAuto(false, (AppProfile().EnbAutoSize & 4) == 0, false);
    else if (!isMaximized() && !isMinimized())
        formSizeCorrect(false, false);
    layoutViewport();
    SetThreadViewRect();
    setModified(true);
    updateCaption(false);
    UpdatePaperView(nullptr, true);
    m_canvas->update();
    FMergeThread->SetResizePaperFlag();
    StartMergeThread(paper->LastUpdateRect(), true);
    updateControls(nullptr);
    m_shell.layersChanged();
}

// ---- undo memory ----

bool TDrawWindow::disposeUndoAll()
{
    if (!paper || isStrokingNow() || m_eventPlaying) return false;
    if (ConfirmMessage(LoadResString(rsDisposeUndoAsk), eConfirmButtons::cbYesNoCancel) == mrYes) {
        std::lock_guard lk(m_docMutex);
        paper->disposeUndoAll();
    }
    return true;
}

// ---- whole-image commands ----

bool TDrawWindow::changePaperColor(uint32_t cc)
{
    if (!canEditDocument(false)) return false;
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.EventEditPC(cc, true); })) return false;
    fullFinish(false);
    return true;
}

bool TDrawWindow::resizePaper()
{
    if (!canEditDocument(false)) return false;
    IDocumentDialogs* d = dialogs();
    TImageSizeValue v;
    v.width = paper->PaperSize().x;
    v.height = paper->PaperSize().y;
    v.anchor = ispCenterMiddle;
    if (!d || !d->ShowImageSizeDialog(v, paper->PaperDPI())) return false;
    if (v.width == paper->PaperSize().x && v.height == paper->PaperSize().y) return false;
    // The scroll positions keep their distance from the middle of their ranges.
    const int hOffset = (m_hbar->value() - m_hbar->maximum() / 2), vOffset = (m_vbar->value() - m_vbar->maximum() / 2);
    CWaitCursorScope wait;
    const pgType place = pgType(LegacyAnchorToAnchor(pgType(v.anchor)));
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventEditResize(f, v.width, v.height, place, 1, true); }))
        return false;
    canvasChangedFinish();
    m_hbar->setValue(m_hbar->maximum() / 2 + hOffset);
    m_vbar->setValue(m_vbar->maximum() / 2 + vOffset);
    return true;
}

bool TDrawWindow::changeReso()
{
    if (!canEditDocument(false)) return false;
    IDocumentDialogs* d = dialogs();
    TResolutionValue v;
    v.width = paper->PaperSize().x;
    v.height = paper->PaperSize().y;
    v.dpi = paper->PaperDPI();
    if (!d || !d->ShowResolutionDialog(v, kResolutionMode)) return false;
    bool changed = false;
    if (v.width != paper->PaperSize().x || v.height != paper->PaperSize().y) {
        CWaitCursorScope wait;
        const sSize before = paper->PaperSize();
        if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventEditResolutionHQ2(f, v.width, v.height, 1, true); }))
            return false;
        // The picture point in the middle of the view stays there at the new size.
        refreshLevel();
        m_view.ScaleCenter(before);
        changed = true;
    }
    if (v.dpi != paper->PaperDPI()) {
        // The resolution alone is no edit of pixels: no event, no undo step; but the document
        // saved afterwards differs, so it counts as a change.
        paper->setPaperDPI(v.dpi);
        setModified(true);
    }
    if (changed) canvasChangedFinish();
    return true;
}

bool TDrawWindow::doPaperCmd(ePaperCmd cmd)
{
    if (!canEditDocument(false)) return false;
    CWaitCursorScope wait;
    const bool turns = cmd == cmdRot90 || cmd == cmdRot270;
    const sSize before = paper->PaperSize();
    const bool ok = runEvent([&](TPaper& p, TFlowImage& f) {
        bool r = false;
        switch (cmd) {
            case cmdFlipTB: r = p.EventEditUpsideDown(f, true); break;
            case cmdFlipLR: r = p.EventEditMirror(f, true); break;
            case cmdRot90: r = p.EventEditRotate(f, true, true); break;
            case cmdRot180: r = p.EventEdit180(f, true); break;
            case cmdRot270: r = p.EventEditRotate(f, false, true); break;
            case cmdNeg: r = p.EventEditNegaPosi(f, true); break;
            default: return false;
        }
        if (r && !p.isUsingNewUndo()) p.EventEditUndoDispose();
        return r;
    });
    if (!ok) return false;
    if (turns) {
        // The picture point in the middle of the view stays there, turned with the picture.
        refreshLevel();
        m_view.TurnCenter(cmd == cmdRot90, before);
        canvasChangedFinish();
    } else {
        fullFinish(false);
    }
    return true;
}

// ---- what the view shows ----

bool TDrawWindow::switchVisCanvasColor()
{
    if (!paper) return false;
    bool changed = false;
    {
        std::lock_guard lk(m_docMutex);
        changed = paper->switchVisCanvasColor(!paper->isVisCanvasColor(), true, false);
    }
    if (!changed) return false;
    UpdatePaperView(nullptr, true);
    m_canvas->update();
    StartMergeThread(paper->LastUpdateRect(), true);
    return true;
}
