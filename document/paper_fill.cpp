// Fills of the document: shapes and whole layers in the stroke's colour or gradient, the alpha
// commands of a layer, erasing, cutting and splitting off the selected part of a layer, and the
// fills and cuts of the older event format. Shapes are painted into the flow image through the
// stroke's pixel pipeline (opacity, tone, gradient, selection and transparency lock apply as for
// a brush stroke) and copied back into the layer.
#include <algorithm>
#include <functional>
#include <new>
#include <vector>

#include "brush/fill_mngr.h"
#include "brush/stroke.h"
#include "document/layer_blend_table.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_select_steps.h"
#include "document/paper_stroke.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "image/paint_primitives.h"
#include "image/pixel_tables.h"
#include "image/utils_cursor.h"

namespace {

// Works on its own copy of r, so the caller's rectangle stays as it is.
sRect Moved(sRect r, int32_t dx, int32_t dy)
{
    RectOffset(r, dx, dy);
    return r;
}

// A filler made for a shape, with the call that draws it.
struct SShapeFill {
    // Owns the object that draw calls through a raw pointer, so draw may run only while filler is
    // alive. A null filler means that nothing of the shape is left to paint.
    std::unique_ptr<CFillMngr> filler;
    std::function<int32_t(CDibCore&)> draw;
};

// The alpha bytes of a layer image while a split keeps them for its undo step.
class CSplitAlphaAttachment : public CUndoAttachment {
public:
    void release(bool) override {}
    // The record counts the plane with the layer it names.
    uint64_t memSize(bool) const override { return 0; }
    // One byte per pixel, row after row without padding. size holds the image's dimensions at the
    // time of reading, and SplitStep compares them with the layer before it exchanges anything.
    std::vector<uint8_t> plane;
    sSize size{0, 0};
};

// Goes through whole rows and keeps the top byte of each 32-bit pixel; the byte for (x, y) lands
// at y * w + x, the order WriteAlpha expects.
bool ReadAlpha(const CBlockVMTC& img, std::vector<uint8_t>& out)
{
    const int32_t w = img.Width(), h = img.Height();
    out.resize(size_t(w) * size_t(h));
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
        img.readRow(0, y, row.data(), w);
        for (int32_t x = 0; x < w; ++x) out[size_t(y) * size_t(w) + size_t(x)] = uint8_t(row[size_t(x)] >> 24);
    }
    return true;
}

// Replaces only the top byte of each pixel and leaves the colour bits alone. A plane whose length
// does not fit the image is refused before a pixel is written.
bool WriteAlpha(CBlockVMTC& img, const std::vector<uint8_t>& in)
{
    const int32_t w = img.Width(), h = img.Height();
    if (in.size() != size_t(w) * size_t(h)) return false;
    std::vector<uint32_t> row(static_cast<size_t>(w));
    bool ok = true;
    for (int32_t y = 0; y < h; ++y) {
        img.readRow(0, y, row.data(), w);
        for (int32_t x = 0; x < w; ++x)
            row[size_t(x)] = (row[size_t(x)] & 0x00FFFFFFu) | uint32_t(in[size_t(y) * size_t(w) + size_t(x)]) << 24;
        // writeRow stands first in the condition so that the remaining rows are still written
        // after one has failed; the other order would skip them.
        ok = img.writeRow(0, y, row.data(), w) && ok;
    }
    img.shrinkMemory(false);
    return ok;
}

// Undo and redo of a split: the new layer leaves the stack or comes back, and the source
// layer's alpha is exchanged with the bytes the step keeps.
bool SplitStep(CUndoMngrEx& m, bool redo, int32_t& idx, std::unique_ptr<CUndoData>& rec, sBox& box)
{
    CLayerMngr* layers = m.ownerObj();
    auto* att = dynamic_cast<CSplitAlphaAttachment*>(rec->attachment.get());
    if (layers == nullptr || att == nullptr || rec->dataLayer == nullptr) return false;
    int32_t si = -1;
    CLayerData* src = nullptr;
    if (!layers->findLayer(rec->getLayerID(), si, src) || src->Image() == nullptr) return false;
    // The kept plane must fit the source layer. This is tested before the layer stack is touched,
    // so a refused step changes nothing.
    if (att->size != *src->Image()->PSZ()) return false;
    if (redo) {
        // The smart pointer only borrows the record's layer for the insertion. When insertLayer
        // fails it is released, since otherwise its destructor would delete a layer the record
        // still points to.
        CLayerDataPtr p(rec->dataLayer);
        const int32_t at = layers->insertLayer(rec->getValue0().all, p);
        if (at < 0) {
            (void)p.release();
            return false;
        }
        idx = at;
    } else {
        // Undo finds the new layer by its unique ID, because its index may have changed since the
        // split. The pointer that removeAt gives back is released and not destroyed:
        // rec->dataLayer still names the layer, and a redo inserts it again.
        int32_t ni = -1;
        CLayerData* made = nullptr;
        if (!layers->findLayer(rec->dataLayer->getUniqueID(), ni, made)) return false;
        (void)layers->removeAt(ni).release();
        // Taking a layer out can shift the indexes, so the source is looked up once more before
        // its index is reported.
        layers->findLayer(rec->getLayerID(), si, src);
        idx = si;
    }
    // A swap serves both directions: after an undo the plane holds the erased alpha, after a redo
    // the alpha from before the split. The current bytes must be read before the kept ones
    // overwrite them.
    std::vector<uint8_t> now;
    ReadAlpha(*src->Image(), now);
    WriteAlpha(*src->Image(), att->plane);
    att->plane = std::move(now);
    src->updateMipmapCaches();
    src->updatePreview();
    box = rec->getBox();
    rec->flipNowRedo();
    return true;
}

// The selected part of a layer: the mask's non-empty rectangle clipped side by side to the
// layer's content (paper coordinates).
sRect SelectedPart(const TPaper& paper, int32_t idx, const CMaskData& md)
{
    sRect r{0, 0, 0, 0};
    sRect content;
    if (md.getMaskEnbRect(r) && paper.calcLayerRect(idx, content)) {
        // Each side is clipped by itself, so rectangles that do not meet give an inverted result:
        // a mask from 0 to 10 and content from 20 to 30 give x0 = 20 and x1 = 10.
        r = {std::max(r.x0, content.x0), std::max(r.y0, content.y0), std::min(r.x1, content.x1),
             std::min(r.y1, content.y1)};
    }
    return r;
}

void RegisterSplitUndo()
{
    // The static's initialiser runs once, at the first split registered for undo; the comma
    // expression installs the handler and then yields true. Later calls do nothing.
    static const bool installed = (SetUndoStepHandler(udcnComplexSplitWithMask, SplitStep), true);
    (void)installed;
}

}  // namespace

// ---------------------------------------------------------------- alpha commands

bool TPaper::eventLayerMaskFill(TFlowImage& flow, int32_t idx, uint8_t cc, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    if (ld == nullptr || ld->Image() == nullptr) return false;
    sRect r = SizeToRect(m_paperSize);
    // Setting alpha to 0 can only change pixels that have content, so the content's rectangle is
    // enough to report. It has to be measured before fillAlpha, while the content is still there.
    if (cc == 0 && !calcLayerRect(idx, r)) r = {0, 0, 0, 0};
    SetFlow(flow, idx, false);
    if (undo) {
        if (eventMngr) eventMngr->pushEventLayerCmd(int16_t(idx), int16_t(cc), 24);
        // The step is pushed while the layer still has its old pixels. If it cannot be kept, the
        // whole history goes, because older steps would otherwise be undone across a change that
        // none of them knows.
        if (undoMngrEx && !undoMngrEx->pushUndo(ld, SizeToBox(*ld->Image()->PSZ()), udcnAlphaFill)) disposeUndoAll();
    }
    ld->fillAlpha(cc);
    ld->updatePreview();
    SetFlow(flow, idx, true);
    SetLastUpdateRect(r);
    return true;
}

bool TPaper::eventLayerMaskNega(TFlowImage& flow, int32_t idx, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    if (ld == nullptr || ld->Image() == nullptr) return false;
    if (undo) {
        if (eventMngr) eventMngr->pushEventLayerCmd(int16_t(idx), 0, 25);
        if (undoMngrEx && !undoMngrEx->pushUndo(ld, SizeToBox(*ld->Image()->PSZ()), udcnCmdNotAlpha)) disposeUndoAll();
    }
    ld->notAlpha();
    ld->updateMipmapCaches();
    ld->updatePreview();
    SetFlow(flow, idx, true);
    SetLastUpdateRect(SizeToRect(m_paperSize));
    return true;
}

bool TPaper::eventSelectCopyLayerMask(TFlowImage& flow, int32_t idx, int32_t midx, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    // The resolved index serves only to find the mask. The event further down records midx as the
    // caller passed it, so that a replay resolves it again.
    const int32_t mi = ResolveMaskIndex(*this, midx);
    const CMaskData* md = getMaskData(mi);
    if (ld == nullptr || ld->Image() == nullptr || md == nullptr) return false;
    sRect r = SizeToRect(m_paperSize);
    // Without a mask image the whole paper is reported; a mask image with nothing set starts from
    // an empty rectangle.
    if (md->hasMask() && !md->getMaskEnbRect(r)) r = {0, 0, 0, 0};
    sRect content;
    // The layer's content before the copy is added to the mask's rectangle, so the report also
    // covers pixels that were visible outside the mask. It must be measured before copyTo changes
    // the alpha.
    if (calcLayerRect(idx, content)) RectIncludeRect(r, content);
    if (undo) {
        if (eventMngr) eventMngr->pushEventSelectCmd(uint16_t(idx), uint16_t(midx), 21);
        if (undoMngrEx && !undoMngrEx->pushUndo(ld, SizeToBox(*ld->Image()->PSZ()), udcnAlphaFill)) disposeUndoAll();
    }
    md->copyTo(*ld);
    ld->Image()->shrinkMemory(false);
    ld->updateMipmapCaches();
    ld->updatePreview();
    SetFlow(flow, idx, true);
    SetLastUpdateRect(r);
    return true;
}

// ---------------------------------------------------------------- shape fills

namespace {

// A filler of type F made for a shape (init answered whether anything of it is left) and the call
// that draws it.
template <class F>
SShapeFill Shape(std::unique_ptr<F> f, bool init, int32_t (F::*draw)(CDibCore&))
{
    // When init failed, f is destroyed on return and the empty result tells fillShape to stop.
    if (!init) return {};
    // The plain pointer is taken before f is moved into the result; the lambda captures p because
    // f is null afterwards.
    F* p = f.get();
    return {std::move(f), [p, draw](CDibCore& tc) { return (p->*draw)(tc); }};
}

}  // namespace

// Common path of the shape fills. make receives the pixel pipeline, the active stroke and the clip
// rectangle and answers with a prepared SShapeFill. The shape is drawn into the flow image, and
// undo, event and copying back follow only if something was painted. An empty record function
// means that no event is wanted. Only raster layers are accepted, and standard exceptions end in
// the error handlers and a false result.
template <class Make>
bool TPaper::fillShape(TFlowImage& flow, int32_t idx, bool undo, const std::function<void()>& record, Make&& make)
{
    TStroke* stroke = getActiveStroke();
    CLayerData* ld = getLayerData(idx);
    if (stroke == nullptr || ld == nullptr || ld->Image() == nullptr || ld->LayerType() != ltRaster) return false;
    try {
        // The pipeline is set up for this stroke before make passes its address to the filler.
        SetupStrokePixelFuncs(*stroke);
        SShapeFill shape = make(&strokeState().pipeline, *stroke, getFillClipRect(idx, true));
        if (!shape.filler) return false;
        sBox box{0, 0, 0, 0};
        shape.filler->getUpdateBox(box);
        SetFlow(flow, idx, false);
        // SetFlow's outcome is read from the flow itself: if it does not hold the wanted layer,
        // drawing would put the shape over another layer's pixels.
        if (flow.LayerIndex() != idx) return false;
        shape.filler->dispatchMode();
        // The layer keeps its pixels until the flow image is copied back, so the undo image
        // taken after drawing into the flow is the image before the fill.
        if (shape.draw(flow.Image()) <= 0) return false;
        if (undo && !undoStockPart(idx, box, udcnImageBox)) disposeUndoAll();
        if (record) record();
        RefreshFlow(flow, idx, BoxToRect(box), true);
        ld->updateMipmapCaches(box);
        ld->updatePreview();
        // The box is in layer coordinates and the reported area in paper coordinates, hence the
        // subtraction. With viewPos.x = 30, a box from 50 to 80 is reported as 20 to 50.
        SetLastUpdateRect(Moved(BoxToRect(box), -ld->viewPos.x, -ld->viewPos.y));
        return true;
    } catch (const std::bad_alloc&) {
        err_memHandler();
    } catch (const std::exception& e) {
        err_stdHandler(e.what());
    }
    return false;
}

bool TPaper::eventFillRect(TFlowImage& flow, int32_t idx, const sFPos& p0, const sFPos& p1, bool undo, bool rec)
{
    // The lambda uses eventMngr unchecked; the conditional below hands it on only when there is a
    // manager, and otherwise passes an empty function. Here rec decides about recording,
    // separately from undo, so that eventFillAll can reuse the fill and record its own event.
    auto record = [&] { eventMngr->pushEventFillCmd(uint16_t(idx), 0, p0, p1, 1); };
    return fillShape(flow, idx, undo, rec && eventMngr ? record : std::function<void()>(),
                     [&](CStrokePixelPipeline* pipe, const TStroke& s, const sRect& clip) {
                         auto f = std::make_unique<CFillMngr>(pipe, s, clip);
                         const bool init = f->initBoxFill(p0, p1);
                         return Shape(std::move(f), init, &CFillMngr::boxFill);
                     });
}

bool TPaper::eventFillPolygon(TFlowImage& flow, int32_t idx, const sFPos* plist, int32_t n, bool undo)
{
    // A recording carries at most 65535 points.
    if (plist == nullptr || n < 3 || n > 0xFFFF) return false;
    // The points are copied into a vector for the event, and only when fillShape calls this after
    // a successful drawing. Unlike eventFillRect, this fill has no separate recording flag: undo
    // governs both the step and the event.
    auto record = [&] { eventMngr->pushEventFillPoly(uint16_t(idx), std::vector<sFPos>(plist, plist + n)); };
    return fillShape(flow, idx, undo, undo && eventMngr ? record : std::function<void()>(),
                     [&](CStrokePixelPipeline* pipe, const TStroke& s, const sRect& clip) {
                         auto f = std::make_unique<CPolygonFiller>(pipe, s, clip);
                         const bool init = f->initPolygonFill(plist, n);
                         return Shape(std::move(f), init, &CPolygonFiller::polygonFill);
                     });
}

bool TPaper::eventFillEllipse(TFlowImage& flow, int32_t idx, int32_t ver, const sFPos& p0, const sFPos& p1, bool undo)
{
    // Only the two corner points go into the event, as for a rectangle; the command number 6
    // instead of 1 tells the two apart.
    auto record = [&] { eventMngr->pushEventFillCmd(uint16_t(idx), 0, p0, p1, 6); };
    return fillShape(flow, idx, undo, undo && eventMngr ? record : std::function<void()>(),
                     [&](CStrokePixelPipeline* pipe, const TStroke& s, const sRect& clip) {
                         auto f = std::make_unique<CEllipseFiller>(pipe, s, clip, ver);
                         const bool init = f->initEllipseFill(p0, p1);
                         return Shape(std::move(f), init, &CEllipseFiller::ellipseFill);
                     });
}

bool TPaper::eventFillAll(TFlowImage& flow, int32_t idx, uint32_t color, bool undo, bool rec)
{
    TStroke* stroke = getActiveStroke();
    CLayerData* ld = getLayerData(idx);
    if (stroke == nullptr || ld == nullptr || ld->Image() == nullptr) return false;
    CWaitCursorScope wait;
    const uint32_t old = stroke->m_drawColor;
    // Puts the stroke's colour back on every way out of the function, so the fill colour never
    // stays behind in the active stroke.
    struct Restore {
        TStroke& s;
        uint32_t c;
        ~Restore() { s.m_drawColor = c; }
    } restore{*stroke, old};
    stroke->SetDrawColor(color);
    const sSize& sz = *ld->Image()->PSZ();
    // Recording is switched off for the inner rectangle fill, since otherwise one action would
    // leave two events. The event pushed below carries the colour in place of corner points.
    const bool ok = eventFillRect(flow, idx, {0, 0}, {float(sz.x), float(sz.y)}, undo, false);
    if (ok && rec && eventMngr) eventMngr->pushEventFillCmd(uint16_t(idx), color, {0, 0}, {0, 0}, 0);
    return ok;
}

bool TPaper::eventLayerGradation(TFlowImage& flow, int32_t idx, const sFPos& p0, const sFPos& p1, bool setonly,
                                 bool undo)
{
    // The end points are stored even when nothing is to be filled; with setonly that is the whole
    // effect, and neither an undo step nor an event results.
    setGradation(p0, p1);
    if (setonly) return true;
    TStroke* stroke = getActiveStroke();
    if (stroke == nullptr) return false;
    const bool was = stroke->m_bUseGradation;
    // The gradient is switched on just for this fill, and the flag's former value returns below
    // whether or not the fill succeeded. The stroke's own colour is passed, so eventFillAll
    // changes nothing there.
    stroke->m_bUseGradation = true;
    const bool ok = eventFillAll(flow, idx, stroke->m_drawColor, undo, false);
    // eventFillAll was told not to record, so the gradient's own event is pushed here, with the
    // end points that a replay needs.
    if (ok && undo && eventMngr) eventMngr->pushEventFillCmd(uint16_t(idx), 0, p0, p1, 2);
    stroke->m_bUseGradation = was;
    // What was filled: the whole paper, or the selection's part of it while the selection is in
    // effect.
    sRect r = SizeToRect(m_paperSize);
    const CMaskData* md = getActiveMaskData();
    if (bEnbMask && md != nullptr && md->hasMask() && !md->getMaskEnbRect(r)) r = {0, 0, 0, 0};
    SetLastUpdateRect(r);
    return ok;
}

bool TPaper::eventLayerDeleteWithMask(int32_t AIndex, uint32_t AFillColor, bool AUndo, bool AEventRecording)
{
    TStroke* stroke = getActiveStroke();
    if (stroke == nullptr || getLayerData(AIndex) == nullptr) return false;
    CPaperPixelPipeline& pipe = strokeState().pipeline;
    // The pipeline is set up before its image callback is read, so the callback put back at the
    // end is the one this setup left.
    SetupStrokePixelFuncs(*stroke);
    const bool tone = stroke->m_bUseTone;
    const EImageCallback cb = pipe.imageCallback();
    struct Restore {
        TStroke& s;
        CPaperPixelPipeline& p;
        bool tone;
        EImageCallback cb;
        // Runs on each return after this point and takes the pipeline out of erasing mode; without
        // it, the next brush stroke would go on erasing.
        ~Restore()
        {
            p.setDeleteFlag(false);
            p.setImageCallback(cb);
            s.m_bUseTone = tone;
        }
    } restore{*stroke, pipe, tone, cb};
    stroke->m_bUseTone = false;
    pipe.setImageCallback(EImageCallback::MaskErase);
    pipe.setDeleteFlag(true);
    // The erasing is an ordinary fill of the whole layer: the callback and delete flag set above
    // change what the pipeline does with each pixel. The flow is the document's active one, as the
    // caller passes none.
    const bool ok = eventFillAll(getActiveFlow(), AIndex, AFillColor, AUndo, false);
    if (ok && AEventRecording && eventMngr) {
        // eventFillAll has already restored the stroke's colour, so the fill colour is set again
        // for as long as the event is being pushed.
        const uint32_t old = stroke->m_drawColor;
        stroke->SetDrawColor(AFillColor);
        eventMngr->pushEventFillCmd(uint16_t(AIndex), AFillColor, {0, 0}, {0, 0}, 5);
        stroke->SetDrawColor(old);
    }
    return ok;
}

// ---------------------------------------------------------------- erase, cut and split

bool TPaper::EraseLayerByMask(CLayerData& layer, const CMaskData& mask, int32_t mode)
{
    if (!mask.hasMask() || layer.Image() == nullptr || (mode != 0 && mode != 1)) return false;
    sRect r;
    // Called with a row of layer pixels and the mask values over it; the answer says whether the
    // row was altered. Pixels with mask value 0 are skipped, and r receives the area that the
    // caches are refreshed for.
    const bool any = ForLayerRowsUnderMask(layer, mask, r, [mode](uint32_t* px, const uint8_t* mv, int32_t w) {
        bool changed = false;
        for (int32_t i = 0; i < w; ++i) {
            const uint32_t v = mv[i];
            if (v == 0) continue;
            const uint32_t a = px[i] >> 24;
            // Mode 1 scales alpha by the unselected share: a = 200 and v = 128 give 200 * 127 /
            // 255 = 99. Mode 0 picks the rest so that the cut part laid over it gives about the
            // old alpha again: 127 * 200 * 255 / (65025 - 25600) = 164, and a cut part of 100 over
            // 164 makes about 200.
            uint32_t na;
            // Full selection is handled first, which also keeps the divisor of mode 0 from
            // becoming 0 at a = v = 255. Opaque pixels need their own case too: for a = 255 the
            // formula cancels down to 255 and would erase nothing, so they take 255 - v.
            if (v == 255) na = 0;
            else if (mode == 1) na = a * (255 - v) / 255;
            else if (a == 255) na = 255 - v;
            else na = (255 - v) * a * 255 / (65025 - a * v);
            px[i] = (px[i] & 0x00FFFFFFu) | na << 24;
            changed = true;
        }
        return changed;
    });
    if (!any) return false;
    layer.updateMipmapCaches(r);
    layer.updatePreview();
    return true;
}

bool TPaper::LimitLayerAlphaToMask(CLayerData& layer, const CMaskData& mask)
{
    // Without a mask the layer stays untouched. The other false result, further down, comes after
    // the layer has been made fully transparent, so false alone does not mean unchanged.
    if (!mask.hasMask() || layer.Image() == nullptr) return false;
    CBlockVMTC& img = *layer.Image();
    const sRect whole = SizeToRect(*img.PSZ());
    sRect r;
    bool any = mask.getMaskEnbBlkRect(r);
    if (any) {
        // From paper to layer coordinates, then clipped to the image, so that the row loop below
        // stays within the layer.
        RectOffset(r, layer.viewPos.x, layer.viewPos.y);
        any = RectIntersect(r, whole);
    }
    if (!any) {
        // The mask selects nothing of this layer, so no alpha may remain.
        img.setAlphaAll(0);
        layer.updatePreview();
        return false;
    }
    // The bands are the parts of the layer outside R: RectSubtract gives those of its second
    // rectangle outside its first.
    sRect bands[4];
    const int n = RectSubtract(r, whole, bands);
    // The row loop visits only r, so the bands around it are cleared here. The bit mask covers the
    // alpha byte alone, and the colours stay.
    for (int k = 0; k < n; ++k) img.maskImage(RectToBox(bands[k]), 0xFF000000u, 0);
    const CBlockVCH& m = *mask.maskTC();
    // Offset from layer to mask coordinates. With the layer's viewPos.x at 30 and the mask's at
    // 10, dx is -20: layer column 50 is paper column 20 and mask column 30.
    const int32_t dx = mask.viewPos.x - layer.viewPos.x, dy = mask.viewPos.y - layer.viewPos.y;
    const int32_t w = r.x1 - r.x0;
    std::vector<uint8_t> mv(static_cast<size_t>(w));
    std::vector<uint32_t> px(static_cast<size_t>(w));
    for (int32_t y = r.y0; y < r.y1; ++y) {
        // Values outside the mask's image read as 0.
        for (int32_t i = 0; i < w; ++i) mv[size_t(i)] = uint8_t(m.pixelGet2(r.x0 + i + dx, y + dy));
        img.readRow(r.x0, y, px.data(), w);
        for (int32_t i = 0; i < w; ++i) {
            const uint32_t a = MulTable[mv[size_t(i)]][px[size_t(i)] >> 24];
            px[size_t(i)] = (px[size_t(i)] & 0x00FFFFFFu) | a << 24;
        }
        img.writeRow(r.x0, y, px.data(), w);
    }
    // The mipmap caches are left to the caller; CreateMaskedLayerCopy updates them after shrinking
    // the image.
    layer.updatePreview();
    return true;
}

std::unique_ptr<CLayerData> TPaper::CreateMaskedLayerCopy(const CLayerData& layer, const CMaskData& mask)
{
    try {
        auto ld = std::make_unique<CLayerData>(layer.getIndex(), layer.hasUndoMngr());
        if (!ld->createLayer(layer)) return nullptr;
        // The answer is ignored on purpose of the result: a copy with nothing left under the mask
        // is still returned, as a fully transparent layer.
        LimitLayerAlphaToMask(*ld, mask);
        ld->Image()->shrinkMemory(false);
        ld->updateMipmapCaches();
        ld->updatePreview();
        return ld;
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as null, so eventSelectSplitLayer can stop before it
        // has changed the source layer.
        return nullptr;
    }
}

bool TPaper::eventEditCutLayer(TFlowImage& flow, int32_t idx, int32_t midx, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    const int32_t mi = ResolveMaskIndex(*this, midx);
    const CMaskData* md = getMaskData(mi);
    if (ld == nullptr || ld->Image() == nullptr || md == nullptr || !md->hasMask() || !bEnbMask) return false;
    // Measured before the erasing, which can shrink the layer's content and with it this
    // rectangle.
    SetLastUpdateRect(SelectedPart(*this, idx, *md));
    CWaitCursorScope wait;
    try {
        if (undo) {
            // The part goes to the clipboard before it is erased, and if that fails the cut is
            // given up with the layer intact. With undo off the clipboard keeps what it had.
            if (FLayerClipboard == nullptr || !FLayerClipboard->copyLayerToClipboardWithMask(*this, idx, midx))
                return false;
            if (eventMngr) eventMngr->pushEventLayerCmd(int16_t(idx), int16_t(midx), 9);
            sRect mr;
            sBox box{0, 0, 0, 0};
            // The mask's rectangle is in paper coordinates while the undo box is in the layer's,
            // so viewPos is added here, the reverse of the subtraction in fillShape. An empty mask
            // leaves an empty box.
            if (md->getMaskEnbRect(mr)) box = RectToBox(Moved(mr, ld->viewPos.x, ld->viewPos.y));
            if (undoMngrEx && !undoMngrEx->pushUndo(ld, box, udcnAlphaFill)) disposeUndoAll();
        }
        EraseLayerByMask(*ld, *md, 0);
        EventLayerActive(&flow, idx);
        return true;
    } catch (const std::bad_alloc&) {
        err_memHandler();
    } catch (const std::exception& e) {
        err_stdHandler(e.what());
    }
    return false;
}

bool TPaper::canSplitLayerWithMask() const
{
    // Tests the active layer and mask for the conditions that eventSelectSplitLayer also demands,
    // and in addition that the layer is a raster layer.
    const CLayerData* ld = getActiveLayerData();
    const CMaskData* md = getActiveMaskData();
    return bEnbMask && ld != nullptr && ld->Visible() && ld->LayerType() == ltRaster && md != nullptr && md->hasMask();
}

bool TPaper::eventSelectSplitLayer(TFlowImage& flow, int32_t idx, int32_t midx, int32_t ver, bool copy, bool undo)
{
    CLayerData* ld = getLayerData(idx);
    const int32_t mi = ResolveMaskIndex(*this, midx);
    const CMaskData* md = getMaskData(mi);
    if (ld == nullptr || ld->Image() == nullptr || md == nullptr || !md->hasMask() || !bEnbMask || !ld->Visible())
        return false;
    // ver is handed to EraseLayerByMask as its mode, which knows only these two values.
    if (ver != 0 && ver != 1) return false;
    SetLastUpdateRect(SelectedPart(*this, idx, *md));
    CWaitCursorScope wait;
    try {
        // The source's alpha is kept whole before anything changes. It serves twice: to put the
        // layer back if the insertion fails, and as the plane of the undo step. Alpha is enough
        // because the erasing leaves the colour bits alone.
        auto att = std::make_unique<CSplitAlphaAttachment>();
        att->size = *ld->Image()->PSZ();
        ReadAlpha(*ld->Image(), att->plane);
        // The copy has to be taken before the source is erased, or the selected part would be
        // missing from it.
        CLayerDataPtr made = CreateMaskedLayerCopy(*ld, *md);
        if (!made) return false;
        // insertLayer receives made by reference and may empty it, so the plain pointer is taken
        // beforehand for the undo record and the activation.
        CLayerData* newLayer = made.get();
        if (!copy) EraseLayerByMask(*ld, *md, ver);
        if (layerMngr->insertLayer(idx + 1, made) < 0) {
            // The source keeps what it had.
            if (!copy) {
                WriteAlpha(*ld->Image(), att->plane);
                ld->updateMipmapCaches();
                ld->updatePreview();
            }
            return false;
        }
        if (undo) {
            if (eventMngr) {
                // In the longer event the copy flag sits in bit 16 above the version: version 1
                // with copy is 1 + 65536 = 65537.
                if (ver == 0) eventMngr->pushEventSelectCmd(uint16_t(idx), uint16_t(midx), 11);
                else eventMngr->pushEventSelectCmdData2(uint16_t(idx), uint16_t(midx), ver | (copy ? 1 << 16 : 0), 0, 24);
            }
            RegisterSplitUndo();
            auto rec = std::make_unique<CUndoData>(ld->getUniqueID());
            LDATA v0, v1, z;
            // The index at which the new layer ended up; SplitStep inserts it there again on redo.
            v0.all = newLayer->getIndex();
            v1.all = midx;
            z.all = 0;
            rec->setAttr(true, ld->getUniqueID(), uddtComplex, udcnComplexSplitWithMask, v0, v1, z, z);
            rec->setIndex(idx);
            rec->setBox(SizeToBox(*ld->Image()->PSZ()));
            // The layer itself is in the stack at this moment. SplitStep uses this pointer to find
            // it by its ID on undo and to put it back on redo.
            rec->dataLayer = newLayer;
            rec->attachment = std::move(att);
            // Without an undo manager, or if it refuses the record, the split cannot be taken
            // back, and the history is dropped like in the other commands.
            if (!undoMngrEx || !undoMngrEx->pushRecord(std::move(rec))) disposeUndoAll();
        }
        EventLayerActive(&flow, newLayer->getIndex());
        return true;
    } catch (const std::bad_alloc&) {
        err_memHandler();
    } catch (const std::exception& e) {
        err_stdHandler(e.what());
    }
    return false;
}

// ---------------------------------------------------------------- the older event format

void TPaper::kvFill(TFlowImage& flow, int32_t index, const TSelect& Select, uint32_t color)
{
    CLayerData* ld = getLayerData(index);
    if (ld == nullptr || ld->Image() == nullptr) return;
    // Without a usable selection the layer's image is overwritten directly, past the flow;
    // EventLayerFill brings the flow up to date afterwards.
    if (Select.disabled || Select.image == nullptr) {
        // Every bit of every pixel, alpha included.
        ld->Image()->maskImage(SizeToBox(*ld->Image()->PSZ()), 0xFFFFFFFFu, color | 0xFF000000u);
        return;
    }
    // With a selection the colour is laid through its coverage into the flow image and then copied
    // back to the layer, so the flow must hold this layer first.
    SetFlow(flow, index, false);
    if (flow.LayerIndex() != index) return;
    const sPos at{0, 0};
    const sBox whole = SizeToBox(*ld->Image()->PSZ());
    BltCoverageToTC(flow.Image(), *Select.image, &at, &whole, color, 255, false);
    RefreshFlow(flow, index, BoxToRect(whole), true);
}

bool TPaper::EventLayerFill(TFlowImage& flow, const TSelect& Select, int32_t index, uint32_t color)
{
    CLayerData* ld = getLayerData(index);
    if (ld == nullptr || ld->Image() == nullptr) return false;
    SetFlow(flow, index, false);
    kvFill(flow, index, Select, color);
    SetFlow(flow, index, true);
    sRect r = SizeToRect(m_paperSize);
    // With a selection image only its non-empty rectangle is reported and refreshed in the caches;
    // an image with nothing set gives an empty one.
    if (Select.image != nullptr && !Select.image->findRect(&r)) r = {0, 0, 0, 0};
    SetLastUpdateRect(r);
    ld->updateMipmapCaches(r);
    AfterLayerEvent(index);
    return true;
}

namespace {

// The event functions of the older format refuse layer indexes from this value up, so 23 is the
// last one they accept.
constexpr int32_t kOldFormatLayers = 24;

}  // namespace

bool TPaper::EventLayerRectFill(TFlowImage& flow, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h,
                                uint32_t color)
{
    CLayerData* ld = index < kOldFormatLayers ? getLayerData(index) : nullptr;
    if (ld == nullptr || ld->Image() == nullptr) return false;
    // Writes straight into the layer with neither an undo step nor an event, so the flow has to be
    // loaded from the layer afterwards.
    ld->Image()->fillImage(sBox{x, y, w, h}, color);
    SetFlow(flow, index, true);
    ld->updateMipmapCaches(sRect{x, y, x + w, y + h});
    AfterLayerEvent(index);
    return true;
}

bool TPaper::EventLayerRectCut(TFlowImage& flow, int32_t index, int32_t x, int32_t y, int32_t w, int32_t h)
{
    CLayerData* ld = index < kOldFormatLayers ? getLayerData(index) : nullptr;
    if (ld == nullptr || ld->Image() == nullptr) return false;
    // Cutting here means painting over: the rectangle gets the background colour of the layer's
    // mode with alpha 255, and does not become transparent.
    ld->Image()->maskImage(sBox{x, y, w, h}, 0xFFFFFFFFu, GetLayerModeBgColor(ld->Mode()) | 0xFF000000u);
    SetFlow(flow, index, true);
    ld->updateMipmapCaches(sRect{x, y, x + w, y + h});
    AfterLayerEvent(index);
    return true;
}

bool TPaper::EventLayerPolyFill(TFlowImage& flow, int32_t index, const sPos* points, int32_t num, uint32_t color)
{
    if (index >= kOldFormatLayers || getLayerData(index) == nullptr || points == nullptr || num < 3) return false;
    TSelectMng& sm = getSelectMng();
    // The polygon is turned into a selection in the active slot, filled through EventLayerFill,
    // and the slot is disabled afterwards even if the fill failed. The fill's result is kept in ok
    // across that call.
    const int32_t slot = int32_t(sm.ActiveSelect());
    if (!sm.EventSelectPoly(slot, points, num, BM_EQL)) return false;
    const bool ok = EventLayerFill(flow, sm.Select(), index, color);
    sm.EventSelectDisabled(slot);
    return ok;
}

bool TPaper::EventLayerPolyCut(TFlowImage& flow, int32_t index, const sPos* points, int32_t num)
{
    const CLayerData* ld = getLayerData(index);
    if (ld == nullptr) return false;
    // Like the rectangle cut, this paints with the background colour of the layer's mode. The
    // index limit and the points are checked in EventLayerPolyFill.
    return EventLayerPolyFill(flow, index, points, num, GetLayerModeBgColor(ld->Mode()));
}

void TPaper::AfterLayerEvent(int32_t index) { updatePreview(index); }

void TPaper::EventEditUndoDisposeIndex(int32_t index)
{
    // An index without a layer is passed over silently.
    if (CLayerData* ld = getLayerData(index)) ld->disposeUndo();
}
