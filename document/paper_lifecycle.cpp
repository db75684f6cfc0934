// How a document gets its size and first layer, how the size changes while the merge thread may
// run, the small layer building blocks, and the undo and redo entry points that keep the drawing
// event stream in step with the undo history.

#include <algorithm>

#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_stroke.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "base/resource_strings.h"
#include "image/utils_cursor.h"
#include "platform/sync.h"
#include "base/profile.h"
#include "base/warning.h"

namespace {

constexpr int32_t kMergeWaitStepMs = 50;

}  // namespace

// ---- new document and size ----

bool TPaper::eventEditCreate(const std::string& name, TFlowImage& flow, int32_t x, int32_t y, int32_t dpi, bool ctp,
                             bool ltp)
{
    return eventEditCreate(name, flow, x, y, x, y, dpi, ctp, ltp);
}

bool TPaper::eventEditCreate(const std::string& name, TFlowImage& flow, int32_t pw, int32_t ph, int32_t lw,
                             int32_t lh, int32_t dpi, bool ctp, bool ltp)
{
    // A recorded creation event can ask for anything; the program never makes a larger paper.
    auto sizeOk = [](int32_t w, int32_t h) { return w > 0 && h > 0 && w <= kMaxPaperEdge && h <= kMaxPaperEdge; };
    if (!sizeOk(pw, ph) || !sizeOk(lw, lh)) return false;
    CWaitCursorScope cursor;
    struct LastRect {
        TPaper& p;
        ~LastRect() { p.SetLastUpdateRect(SizeToRect(p.PaperSize())); }
    } lastRect{*this};
    strokeState();  // the recorder reads the document through it
    m_filename = name;
    m_paperDPI = dpi;
    bVisCanvasCol = !ctp;
    if (!changePaperSize(flow, pw, ph)) return false;
    const bool kv1 = isPaintLevelkV1();
    const int32_t idx = kv1 ? CreateLayer(0, pw, ph, LM_MUL, 255, true) : CreateLayer(0, lw, lh, LM_STD, 255, true);
    if (idx < 0) return false;
    // Named as every later layer is, so the first is "レイヤー1" and the next "レイヤー2".
    layerMngr->setDefaultCaption(idx, 1);
    CLayerData* ld = getLayerData(idx);
    ld->clearImage();
    const bool transparent = !kv1 && ltp;
    ld->fillAlpha(transparent ? 0 : 255);
    ld->updateMipmapCaches();
    ld->initPreview(transparent);
    EventLayerActive(&flow, idx);
    setGradation(sPos{0, 0}, sPos{pw, 0});
    if (eventMngr) {
        eventMngr->pushEventCreatePaperEx(pw, ph, lw, lh, dpi, ctp, ltp);
        eventBeginRecording();
    }
    setReady(true);
    return true;
}

bool TPaper::changePaperSize(TFlowImage& flow, int32_t w, int32_t h)
{
    if (w <= 0 || h <= 0) return false;
    // Nothing is resized while a merge pass may be composing into the merged images.
    if (FThreadUpdateEvent != nullptr) {
        while (!FThreadUpdateEvent->wait(kMergeWaitStepMs)) {
        }
    }
    if (FMainThreadUpdateEvent != nullptr) FMainThreadUpdateEvent->reset();
    struct SetAgain {
        platform::TManualResetEvent* e;
        ~SetAgain()
        {
            if (e != nullptr) e->set();
        }
    } setAgain{FMainThreadUpdateEvent};
    if (!setPaperSize(w, h)) return false;
    if (maskMngr) maskMngr->updatePreviewAll();
    flow.changeSize(false);
    return true;
}

bool TPaper::eventBeginRecording() { return eventMngr && eventMngr->pushEventBegin(); }

// ---- layer building blocks ----

int32_t TPaper::CreateLayer(int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans, bool vis)
{
    const int32_t n = layerMngr->insertLayer(idx, w, h, lm, isPaintLevelkV1(), trans, vis);
    if (n < 0) return n;
    int32_t level = 0;
    if (idx != 0) {
        const CLayerData* below = layerMngr->getLayer(idx - 1);
        if (below == nullptr) below = layerMngr->getLayer(layerMngr->getMaxIndex());
        if (below != nullptr && below != layerMngr->getLayer(n)) level = below->getGroupLevel();
    }
    layerMngr->getLayer(n)->setGroupLevel(level);
    chkOldMaskMode(n, lm);
    return n;
}

int32_t TPaper::CreateLayer(int32_t idx, TLayerMode lm, uint8_t trans, bool vis)
{
    return CreateLayer(idx, m_paperSize.x, m_paperSize.y, lm, trans, vis);
}

bool TPaper::EventLayerActive(TFlowImage* flow, int32_t index)
{
    CLayerData* ld = layerMngr->getLayer(index);
    if (ld == nullptr) return false;
    layerMngr->setCurIndex(index);
    if (m_activeStroke != nullptr) m_activeStroke->switchMaskProtection(ld->MaskProtected(), true);
    if (flow != nullptr) flow->SetFlow(index, true);
    return true;
}

// ---- undo dispatch ----

bool TPaper::isUsingNewUndo() const { return undoMngrEx != nullptr; }

bool TPaper::isUndoEnable() const { return undoMngrEx && undoMngrEx->isUndoEnable(); }

bool TPaper::CanLayerUndo(int32_t index) const
{
    if (undoMngrEx) return !FNowUndoOrRedo && undoMngrEx->canUndo();
    const CLayerData* ld = layerMngr->getLayer(index);
    return ld != nullptr && ld->canUndo();
}

bool TPaper::canLayerRedo(int32_t idx) const
{
    if (undoMngrEx) return !FNowUndoOrRedo && undoMngrEx->canRedo();
    const CLayerData* ld = layerMngr->getLayer(idx);
    return ld != nullptr && ld->canRedo();
}

bool TPaper::undoStockPart(int32_t index, const sBox& box, udCmdName udcn)
{
    CLayerData* ld = layerMngr->getLayer(index);
    if (ld == nullptr) return false;
    if (undoMngrEx) return undoMngrEx->pushUndo(ld, box, udcn);
    return ld->pushImagePart(box);
}

bool TPaper::UndoStock(int32_t index, udCmdName udcn)
{
    CLayerData* ld = layerMngr->getLayer(index);
    if (ld == nullptr || ld->Image() == nullptr) return false;
    return undoStockPart(index, SizeToBox(*ld->Image()->PSZ()), udcn);
}

void TPaper::disposeRedo()
{
    if (!undoMngrEx) return;
    undoMngrEx->cleanRedoAll();
    if (eventMngr && eventMngr->isRecording()) eventMngr->clearRedo();
}

void TPaper::disposeUndoAll()
{
    if (!undoMngrEx) return;
    undoMngrEx->cleanAll();
    if (eventMngr && eventMngr->isRecording()) {
        eventMngr->clearUndo();
        eventMngr->clearRedo();
    }
}

bool TPaper::dispatchUndoCount()
{
    if (!undoMngrEx) return false;
    const int32_t undoMax = AppProfile().undoMax;
    const uint32_t n = uint32_t(std::max(undoMax + 34, 8));
    const bool ok = eventMngr && eventMngr->changeBufSize(n, n);
    if (ok)
        undoMngrEx->changeLimit(undoMax, undoMax);
    else
        ShowWarningMessage(LoadResString(rsUndoCountChangeFailed));
    return ok;
}

bool TPaper::stepUndoRedo(TFlowImage& flow, int32_t index, sRect& rect, udUpdateType& AUpdateType, bool redo)
{
    if (redo ? !canLayerRedo(index) : !CanLayerUndo(index)) return false;
    if (!undoMngrEx) return false;  // the oldest level's own lists go through orgEventLayerUndo
    FNowUndoOrRedo = true;
    CWaitCursorScope cursor;
    struct Finally {
        TPaper& p;
        sRect& rect;
        ~Finally()
        {
            p.SetLastUpdateRect(rect);
            p.FNowUndoOrRedo = false;
        }
    } finally{*this, rect};

    const bool recording = eventMngr && eventMngr->isRecording();
    if (recording) {
        if (!redo && int64_t(eventMngr->getUndoCnt()) < undoMngrEx->getUndoCnt()) {
            ShowWarningMessage(LoadResString(rsEventStateRepaired));
            undoMngrEx->cleanUndoLimit();
        }
        const bool fewer = redo ? int64_t(eventMngr->getRedoCnt()) < undoMngrEx->getRedoCnt()
                                : int64_t(eventMngr->getUndoCnt()) < undoMngrEx->getUndoCnt();
        if (fewer) ShowWarningMessage(LoadResString(rsEventRecordProblem));
    }

    // The step of a new text layer refreshes as the canvas steps do, yet its redo brings a layer
    // back as the other new layers' redo does. Which step it is can be read only before it moves.
    CUndoData* top = nullptr;
    const bool textLayerBack =
        redo && undoMngrEx->getTopRedo(top) && top->getCmdName() == udcnComplexAddTextLayer;
    int32_t idx = index;
    sBox box{0, 0, 0, 0};
    udUpdateType updt = 0;
    const bool applied = redo ? LayerStackDoRedo(*layerMngr, *undoMngrEx, idx, box, updt)
                              : LayerStackDoUndo(*layerMngr, *undoMngrEx, idx, box, updt);
    AUpdateType = updt;
    rect = sRect{box.x, box.y, box.x + box.w, box.y + box.h};
    if (!applied) {
        // Nothing was undone or redone, so the stream keeps every event that is in the picture.
        // Its redo side follows the undo manager's; while recording, a redo step that failed takes
        // the later ones with it, since the stream restores events only in their order.
        if (recording) {
            if (redo) undoMngrEx->cleanRedoAll();
            if (!undoMngrEx->canRedo()) eventMngr->clearRedo();
        }
        return false;
    }
    bool result = true;
    if (recording && !(redo ? eventMngr->redoEvent() : eventMngr->undoEvent())) {
        ShowWarningMessage(redo ? "failed to redo event!" : "failed to undo event!");
        // The stream did not move: the step is applied back, so that the picture matches the
        // stream again and the step stays where it was.
        int32_t back = idx;
        sBox backBox{0, 0, 0, 0};
        udUpdateType backUpdt = 0;
        const bool restored = redo ? LayerStackDoUndo(*layerMngr, *undoMngrEx, back, backBox, backUpdt)
                                   : LayerStackDoRedo(*layerMngr, *undoMngrEx, back, backBox, backUpdt);
        if (!restored) eventMngr->clearRedo();
        result = false;
    }

    if (!UdutHas(updt, udutCanvas)) {
        // The handler names the layer the step is about: a layer brought back by a redo (a new or
        // duplicated one) is the one worked on, as it was when the step was first done.
        if (idx != layerMngr->getCurIndex()) EventLayerActive(&flow, idx);
        CLayerData* act = getActiveLayerData();
        if (UdutHas(updt, udutActSize) && act != nullptr && act->Image() != nullptr)
            rect = SizeToRect(*act->Image()->PSZ());
        if (redo || idx == layerMngr->getCurIndex()) RefreshFlow(flow, idx, rect, false);
        if (redo || idx == layerMngr->getCurIndex()) {
            flow.updateMipmap(rect);
        }
        if (!UdutHas(updt, udutMask)) {
            const sPos v = getLayerOfs(idx);
            rect = sRect{rect.x0 - v.x, rect.y0 - v.y, rect.x1 - v.x, rect.y1 - v.y};
            if (UdutHas(updt, udutAll)) AUpdateType = udUpdateType(AUpdateType | UdutBit(udutLayer));
        }
    } else {
        if (textLayerBack && idx != layerMngr->getCurIndex()) EventLayerActive(&flow, idx);
        dispatchCanvasSize(flow, idx, UdutHas(updt, udutRepos));
        rect = SizeToRect(m_paperSize);
    }
    return result;
}

bool TPaper::eventLayerUndo(TFlowImage& flow, int32_t index, sRect& rect, udUpdateType& AUpdateType)
{
    return stepUndoRedo(flow, index, rect, AUpdateType, false);
}

bool TPaper::eventLayerRedo(TFlowImage& flow, int32_t index, sRect& rect, udUpdateType& AUpdateType)
{
    return stepUndoRedo(flow, index, rect, AUpdateType, true);
}

void TPaper::dispatchCanvasSize(TFlowImage& flow, int32_t idx, bool)
{
    flow.changeSize(false);
    flow.SetFlow(idx, true);
    RefreshFlow(flow, idx, false);
}

// ---- paper colour, clear, caption ----

bool TPaper::EventEditPC(uint32_t color, bool undo)
{
    if (undo) {
        if (eventMngr) eventMngr->pushEventPaperColor(color);
        LDATA v1, v2;
        v1.all = int32_t(color);
        v2.all = 0;
        // A recorded event without its undo step would put the two histories out of step.
        if (undoMngrEx && !undoMngrEx->pushUndo(this, v1, v2, udcnValuePaperColor)) disposeUndoAll();
    }
    changePaperColor(color);
    SetLastUpdateRect(SizeToRect(m_paperSize));
    return true;
}

bool TPaper::EventLayerClear(TFlowImage& flow, int32_t index, bool undo)
{
    CLayerData* ld = layerMngr->getLayer(index);
    if (ld == nullptr || ld->LayerType() != ltRaster || ld->Image() == nullptr) return false;
    sRect r;
    if (!ld->findRect(&r)) return false;
    const sPos v = ld->viewPos;
    SetLastUpdateRect(sRect{r.x0 - v.x, r.y0 - v.y, r.x1 - v.x, r.y1 - v.y});
    if (undo) {
        if (eventMngr) eventMngr->pushEventLayerCmd(int16_t(index), int16_t(index), 2);
        if (isUsingNewUndo() ? !UndoStock(index, udcnImageAll) : !ld->pushImageAll()) disposeUndoAll();
    }
    SetFlow(flow, index, false);
    ld->clearImage();
    ld->fillAlpha(isPaintLevelkV1() ? 255 : 0);
    RefreshFlow(flow, index, false);
    ld->updateMipmapCaches();
    ld->updatePreview();
    return true;
}

void TPaper::GetCaption(std::string& result) const
{
    std::string prefix;
    if (m_paperMode == PM_NETWORK) prefix = std::string(LoadResString(rsNetwork)) + " ";
    if (m_lockedMode) prefix += LoadResString(rsProtected);
    std::string name = m_filename;
    if (!AppProfile().titleFullpath) {
        const size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name = name.substr(slash + 1);
    }
    result = prefix.empty() ? name : name + "( " + prefix + " )";
}
