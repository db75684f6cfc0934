// Entry points of the oldest document generation. Nothing records them any more: the player of
// older event streams calls them, with the per-layer undo lists of the oldest paint level.
#include <new>

#include "base/warning.h"
#include "document/layer_blend_table.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/paper_play_start.h"
#include "document/paper_stroke.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "brush/stroke.h"
#include "image/block_vmtc.h"

namespace {

// The starter sits in a function-local static, built on first use, so it can be installed from
// another static initialiser. Until then it is an empty std::function, which StartEventPlaying
// tests for.
PaperPlayStarter& PlayStarter()
{
    static PaperPlayStarter starter;
    return starter;
}

}  // namespace

void SetPaperPlayStarter(PaperPlayStarter starter) { PlayStarter() = std::move(starter); }

bool TPaper::LayerCreate(const std::string& name, TFlowImage& flow, int32_t w, int32_t h)
{
    // Both edges must lie in 1..kMaxPaperEdge, limits included; anything else is refused before
    // the document is touched.
    if (w < 1 || h < 1 || w > kMaxPaperEdge || h > kMaxPaperEdge) return false;
    try {
        // make_unique throws before the assignment happens, so running out of memory leaves the
        // previous selection in place.
        m_select = std::make_unique<TSelectMng>(w, h);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const bool ok = eventEditCreate(name, flow, w, h, 0, false, true);
    SetLastUpdateRect(sRect{0, 0, m_paperSize.x, m_paperSize.y});
    return ok;
}

bool TPaper::orgEventLayerFill(TFlowImage& flow, int32_t index, uint32_t color)
{
    CLayerData* ld = getLayerData(index);
    if (ld == nullptr || !ld->isDrawable() || ld->Image() == nullptr) return false;
    SetFlow(flow, index, false);
    // The oldest paint level takes the opaque branch whatever the stroke says; later levels keep
    // alpha only while an active stroke is mask protected.
    const bool keepAlpha = !isPaintLevelkV1() && m_activeStroke != nullptr && m_activeStroke->isMaskProtected();
    // The caller's alpha byte never counts: 0x80123456 becomes 0x00123456 here, and 0xFF123456 on
    // the opaque branch.
    const uint32_t rgb = color & 0x00FFFFFF;
    if (keepAlpha)
        ld->Image()->fillImageAll(rgb);
    else
        ld->Image()->PixelFill(rgb | 0xFF000000u);
    RefreshFlow(flow, index, false);
    // The caches and the preview derive from the layer's pixels, so they are rebuilt only after
    // the fill.
    ld->updateMipmapCaches();
    ld->updatePreview();
    SetLastUpdateRect(sRect{0, 0, m_paperSize.x, m_paperSize.y});
    return true;
}

bool TPaper::orgEventLayerUndo(TFlowImage& flow, int32_t index, sRect& rect)
{
    if (!CanLayerUndo(index)) return false;
    CLayerData* ld = getLayerData(index);
    if (ld == nullptr) return false;
    SetFlow(flow, index, false);
    // A failed undo returns before the update rectangle is set, although the flow has already been
    // pointed at this layer.
    if (!ld->doUndo(&flow.Image(), rect)) return false;
    SetLastUpdateRect(rect);
    RefreshFlow(flow, index, false);
    return true;
}

bool TPaper::orgUndoStock(int32_t index) { return UndoStock(index, udcnImageBox); }

bool TPaper::orgUndoStockPart(int32_t index, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Sizes come from the stream: a negative one would make an undo box that reaches backwards.
    if (w < 0 || h < 0) return false;
    // Zero width or height passes the test above and is handed on as an empty box.
    return undoStockPart(index, sBox{x, y, w, h}, udcnImageBox);
}

bool TPaper::EventLayerLine(TFlowImage& flow, TStroke& stroke, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (stroke.DrawLayer() < 0 || stroke.DrawLayer() > MaxLayer()) return false;
    const float fx1 = float(x1), fy1 = float(y1), fx2 = float(x2), fy2 = float(y2);
    // A line is a complete stroke of one segment at full pressure: begin, draw, paint step, end.
    // If the begin fails, nothing is drawn and no end is sent.
    if (!EventStrokeBegin(flow, stroke, fx1, fy1, 1.0f, true)) return false;
    stroke.setStrokePos(fx1, fy1, 1.0f, fx2, fy2, 1.0f);
    stroke.DrawLine(fx1, fy1, 1.0f, fx2, fy2, 1.0f, &flow.Image(), &flow.Alpha(), stroke.DrawLayer());
    sBox b;
    stroke.GetMinimumStrokeRange(b);
    // The paint step wants the box relative to the flow's view: a range starting at x 120 with
    // viewPos.x 100 becomes 20. The unshifted b is kept for the mipmap update below.
    const sBox box{b.x - flow.viewPos.x, b.y - flow.viewPos.y, b.w, b.h};
    alphaPaintStep(flow, stroke, box);
    sBox endBox;
    const bool ok = EventStrokeEnd(flow, stroke, endBox, true);
    // Caches are refreshed even when the stroke end reports failure, since the paint step may
    // already have changed pixels.
    if (CLayerData* ld = getLayerData(flow.LayerIndex())) {
        ld->updateMipmapCaches(b);
        ld->updatePreview();
    }
    return ok;
}

void TPaper::EventEditUndoDispose()
{
    for (int32_t i = 0; i < getLayerCount(); ++i)
        if (CLayerData* ld = getLayerData(i)) ld->disposeUndo();
    // The per-layer lists and the document's undo manager are separate stores, so both have to be
    // emptied; the manager may not exist.
    if (undoMngrEx) disposeUndoAll();
}

bool TPaper::DeleteLayer(int32_t index) { return layerMngr->deleteLayer(index); }

bool TPaper::CopyLayer(int32_t src, int32_t dst)
{
    // The layer manager takes the destination first, the reverse of this method's order. The
    // caption is copied separately, and only after success.
    if (!layerMngr->copyLayer(dst, src)) return false;
    getLayerData(dst)->setCaption(getLayerData(src)->Caption());
    return true;
}

void TPaper::ResizePreview(int32_t index)
{
    if (CLayerData* ld = getLayerData(index)) ld->resizePreview();
}

void TPaper::ClearLayer(int32_t index, const sBox& box)
{
    CLayerData* ld = getLayerData(index);
    // Cleared pixels take the background colour of the layer's blend mode, not a fixed value for
    // every layer.
    if (ld && ld->Image()) ld->Image()->fillImage(box, GetLayerModeBgColor(ld->Mode()));
}

uint32_t TPaper::UndoBufferSize(int32_t index) const
{
    const CLayerData* ld = getLayerData(index);
    return ld ? ld->calcUndoMemSize() : 0;
}

eEvStartStat TPaper::StartEventPlaying(const std::string& path)
{
    if (!eventMngr) return ersErrOther;
    const int err = LoadEventFile(path, eventMngr.get());
    // Only a file from a newer version gets its own status; every other load failure is reported
    // as ersErrFile.
    if (err != kEvFileOk) return err == kEvFileVersionNewer ? ersErrVersion : ersErrFile;
    const PaperPlayStarter& starter = PlayStarter();
    const eEvStartStat r = starter ? starter(*this) : ersErrOther;
    // The file's protection is taken over only once playback has started, so a failed start leaves
    // the document's lock as it was.
    if (r == ersOK) m_lockedMode = eventMngr->fileProtected;
    return r;
}

bool TPaper::changePaintModeKV1toKV2()
{
    switchPaintLevel(PAINT_LEVEL_kV2);
    // A failure here does not stop the conversion: the remaining steps still run and the result is
    // only returned at the end. False therefore does not mean that the document stayed at the old
    // level.
    const bool undoMade = createUndoMngr();
    m_select.reset();
    for (int32_t i = 0; i < getLayerCount(); ++i) {
        CLayerData* ld = getLayerData(i);
        if (ld == nullptr || !ld->isDrawable() || ld->Image() == nullptr) continue;
        ld->Image()->setAlphaAll(255);
        ld->updateMipmapCaches();
    }
    // The flow image gets the same full alpha as the layers, so both enter the new level opaque.
    FFlowImage->Image().setAlphaAll(255);
    maxPaintLevel = actPaintLevel = PAINT_LEVEL_kV2;
    startPaintModeKV5();
    return undoMade;
}
