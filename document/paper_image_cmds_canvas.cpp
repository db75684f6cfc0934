// The paper itself: its canvas grown or cut with an anchor (nothing resampled, nothing of a layer
// lost), a crop to a box, and the image size by resampling every layer and selection. The undoable
// forms build a whole new layer stack (and for the image size a new mask stack), swap it in and
// keep the old one for undo; when that cannot be built the user may let the change run in place,
// one layer at a time, and lose the undo history.
#include <algorithm>
#include <cmath>
#include <new>

#include "base/message_boxes.h"
#include "base/progress.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "document/chunk_layer.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_image_cmds.h"
#include "document/undo_canvas.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "image/utils_cursor.h"
#include "image/utils_debug.h"

namespace {

// Takes 64 bits so that a union of rectangles or a scaled edge is tested before it is narrowed to
// int32_t.
bool EdgeAllowed(int64_t n) { return n > 0 && n <= kMaxStoredLayerEdge; }

bool PaperAllowed(int32_t w, int32_t h) { return w >= 1 && h >= 1 && w <= kMaxPaperEdge && h <= kMaxPaperEdge; }

// A record of w x h like old: its visibility, opacity, mode and (when asked) type.
CLayerDataPtr Blank(const CLayerData& old, int64_t w, int64_t h, eLayerType type)
{
    // Both edges are checked here, so the narrowing casts below cannot cut a value. Callers take
    // nullptr as a refusal and stop their build.
    if (!EdgeAllowed(w) || !EdgeAllowed(h)) return nullptr;
    auto n = std::make_unique<CLayerData>(old.getIndex(), old.hasUndoMngr());
    if (!n->createLayer(int32_t(w), int32_t(h), old.Mode(), type)) return nullptr;
    n->setVisible(old.Visible());
    n->setTrans(old.Trans());
    return n;
}

// With ver 0 the new layer takes over just the caption from here; any other value copies the
// attributes through copyAttr. The value travels with the event, so that a replay makes the same
// choice.
void Attributes(CLayerData& n, const CLayerData& old, int32_t ver)
{
    if (ver != 0) {
        n.copyAttr(old, true);
    } else {
        n.setCaption(old.Caption());
    }
}

// Runs last in a rebuild, once the pixels and the view are set: the mipmaps and the preview are
// derived from them, and the preview is sized before it is drawn.
void Finish(CLayerData& n)
{
    if (n.Image()) n.Image()->shrinkMemory(true);
    n.updateMipmapCaches();
    n.resizePreview();
    n.updatePreview();
}

// v x r rounded half up, the product exact: sizes and positions of an image-size change.
int64_t Scaled(int64_t v, float r) { return int64_t(std::floor(double(v) * double(r) + 0.5)); }

}  // namespace

// ---------------------------------------------------------------- per-layer rebuilds

CLayerDataPtr ResizeLayerToCanvas(const CLayerData& old, const sRect& P, const sSize& size, int32_t ver)
{
    // The new image is the union of the old layer and the new paper, so shrinking the paper cuts
    // no pixels. For a layer covering 0..100 both ways and a paper P of 20..80, the image stays
    // 100 x 100, the copy lands at (0, 0) and viewPos becomes (20, 20).
    sRect L;
    old.getLayerRect(L);
    sRect U = L;
    RectIncludeRect(U, P);
    CLayerDataPtr n = Blank(old, int64_t(U.x1) - U.x0, int64_t(U.y1) - U.y0, old.LayerType());
    if (!n) return nullptr;
    if (old.isTextLayer()) {
        n->copyTextImage(old);
        n->copyAttr(old, true);
        // P's corner becomes the new origin, so the text moves by its negative: with P.x0 at -50
        // the text goes 50 to the right.
        n->moveText(-P.x0, -P.y0);
    } else if (old.isSetMarker()) {
        n->copyAttr(old, true);
    } else if (old.Image()) {
        // The batch has to be open before the copy starts, since it is asked afterwards whether a
        // warning was raised; if so, the partly filled layer is dropped.
        CWarningBatch lost;
        n->Image()->copyArea(*old.Image(), sPos{L.x0 - U.x0, L.y0 - U.y0}, SizeToBox(*old.Image()->PSZ()));
        if (lost.raised()) return nullptr;
        Attributes(*n, old, ver);
    }
    n->viewPos = {P.x0 - U.x0, P.y0 - U.y0};
    n->viewSize = size;
    Finish(*n);
    return n;
}

CLayerDataPtr CropLayer(const CLayerData& old, const sBox& box, int32_t ver)
{
    // Unlike a canvas resize, the image gets exactly the size of the box, so pixels of the old
    // layer outside it are not carried over.
    CLayerDataPtr n = Blank(old, box.w, box.h, old.LayerType());
    if (!n) return nullptr;
    if (old.isTextLayer()) {
        n->copyTextImage(old);
        n->copyAttr(old, true);
        n->moveText(-box.x, -box.y);
    } else if (old.isSetMarker()) {
        n->copyAttr(old, true);
    } else if (old.Image()) {
        CWarningBatch lost;
        // Document position box.x lies at image column box.x + viewPos.x. With a box at 30 and a
        // viewPos of 10, the copy goes to -40, which puts old column 40 at new column 0.
        n->Image()->copyArea(*old.Image(), sPos{-box.x - old.viewPos.x, -box.y - old.viewPos.y},
                             SizeToBox(*old.Image()->PSZ()));
        if (lost.raised()) return nullptr;
        Attributes(*n, old, ver);
    }
    n->viewPos = {0, 0};
    n->viewSize = box.size();
    Finish(*n);
    return n;
}

CLayerDataPtr ZoomLayer(const CLayerData& old, const sSize& oldPaper, const sSize& size, int32_t mode, int32_t ver,
                        bool keepTypes)
{
    // Even a text layer or set marker needs an image here, because the new size is derived from
    // the old image's size.
    if ((mode != 1 && mode != 2) || !old.Image()) return nullptr;
    // Records without a paper of their own (set markers) are scaled with the document.
    const int32_t pw = old.viewSize.x > 0 ? old.viewSize.x : oldPaper.x;
    const int32_t ph = old.viewSize.y > 0 ? old.viewSize.y : oldPaper.y;
    if (pw <= 0 || ph <= 0) return nullptr;
    // The ratios come from the paper, not from the image, so that parts of the layer beyond the
    // paper scale by the same factor as those on it.
    const float rx = float(size.x) / float(pw), ry = float(size.y) / float(ph);
    const CBlockVMTC& src = *old.Image();
    const int64_t W = Scaled(src.Width(), rx), H = Scaled(src.Height(), ry);
    const bool own = keepTypes && (old.isTextLayer() || old.isSetMarker());
    // Without keepTypes a text layer or set marker becomes a plain raster layer, made from its
    // resampled pixels.
    CLayerDataPtr n = Blank(old, W, H, keepTypes ? old.LayerType() : ltRaster);
    if (!n) return nullptr;
    if (own) {
        if (old.isTextLayer()) n->copyTextImage(old);
        n->copyAttr(old, true);
        if (old.isTextLayer()) {
            // moveText takes a shift, so the old position is subtracted from the scaled one: a
            // text at 40 with a ratio of 1.5 belongs at 60 and moves by 20. The box is read from
            // old, which stays unchanged.
            const sBox b = old.textBox();
            n->moveText(int32_t(Scaled(b.x, rx)) - b.x, int32_t(Scaled(b.y, ry)) - b.y);
        }
    } else {
        // Mode 1 is the point sampling and reports no failure here. The area averages return false
        // when memory runs short, and the new layer is then given up.
        if (mode == 1) src.FilterSmallenHQ(*n->Image());
        else if (!(keepTypes ? ScaleLayerImageHQ2(src, *n->Image()) : ScaleLayerImageHQ(src, *n->Image())))
            return nullptr;
        Attributes(*n, old, ver);
    }
    sPos v{int32_t(Scaled(old.viewPos.x, rx)), int32_t(Scaled(old.viewPos.y, ry))};
    // The paper fits inside the image at the right and bottom.
    const int64_t ex = int64_t(v.x) + size.x - W, ey = int64_t(v.y) + size.y - H;
    // Position and image size are rounded separately and may disagree. With v.x 2, a paper 50 wide
    // and an image 51 wide, the paper would end one column outside; ex is 1 and v.x becomes 1.
    if (ex > 0) v.x -= int32_t(ex);
    if (ey > 0) v.y -= int32_t(ey);
    n->viewPos = v;
    n->viewSize = size;
    Finish(*n);
    return n;
}

std::unique_ptr<CLayerMngr> RebuildLayerStack(const CLayerMngr& old, const sSize& paper, const LayerRebuild& rebuild)
{
    // The old stack is just read, so a failure at any layer can drop the half-built one and leave
    // the document as it was. Running out of memory by exception ends the same way as a nullptr
    // from rebuild.
    try {
        auto s = std::make_unique<CLayerMngr>();
        s->setPaperSize(paper.x, paper.y);
        s->setPreviewSize(old.PreviewSize());
        s->setTotalNumber(old.TotalNumber());
        s->setTotalLayerSet(old.TotalLayerSet());
        for (int32_t i = 0; i < old.getLayerCount(); ++i) {
            CLayerDataPtr n = rebuild(*old.getLayer(i));
            // The index has to match as well: a layer placed elsewhere, or refused, would break
            // the order that the set markers and the active index rely on.
            if (!n || s->insertAt(i, n) != i) return nullptr;
        }
        s->renumberIndex();
        // Every builder pairs the set markers again; a stack whose markers do not pair is kept as it is.
        s->pairSetMarkers();
        // Set after the layers are in, since the index refers to one of them.
        s->setCurIndex(old.getCurIndex());
        return s;
    } catch (const std::bad_alloc&) {
        DebugOut("RebuildLayerStack: Exception!\\n");
        return nullptr;
    }
}

// ---------------------------------------------------------------- the document's side

sPos TPaper::AnchorOffset(const sSize& newSize, const sSize& oldSize, pgType place)
{
    // The offset is where the old paper's top left corner lands on the new paper. From 100 x 80 to
    // 160 x 100, dw is 60 and dh 20: the centre anchor gives (30, 10), the bottom right one (60,
    // 20). When the paper shrinks the values are negative, and halving rounds towards zero, so -5
    // gives -2.
    const int32_t dw = newSize.x - oldSize.x, dh = newSize.y - oldSize.y;
    switch (place) {
    case pgtTL: return {0, 0};
    case pgtL: return {0, dh / 2};
    case pgtBL: return {0, dh};
    case pgtT: return {dw / 2, 0};
    case pgtC: return {dw / 2, dh / 2};
    case pgtB: return {dw / 2, dh};
    case pgtTR: return {dw, 0};
    case pgtR: return {dw, dh / 2};
    case pgtBR: return {dw, dh};
    default: return {0, 0};
    }
}

// Shifts the selections by changing their viewPos alone; their pixels stay untouched. A positive
// pos moves them right and down on the paper. Returns whether there was a selection to move.
bool TPaper::moveMask(const sPos& pos)
{
    for (int32_t i = 0; i < maskMngr->getMaskCount(); ++i) {
        CMaskData* md = maskMngr->getMask(i);
        md->viewPos.x -= pos.x;
        md->viewPos.y -= pos.y;
    }
    return maskMngr->getMaskCount() > 0;
}

std::unique_ptr<CLayerMngr> TPaper::__replaceLayerMngr(int32_t w, int32_t h, std::unique_ptr<CLayerMngr> mngr)
{
    if (!mngr) return nullptr;
    // After the swap mngr holds the former stack, which goes back to the caller, who decides
    // whether undo keeps it or it is destroyed.
    std::swap(layerMngr, mngr);
    // The undo manager refers to the layer stack as its owner, so it must be told of the new one
    // before the old one may go away.
    if (undoMngrEx) undoMngrEx->__replaceOwner(layerMngr.get());
    layerMngr->setPaperSize(w, h);
    changePaperSize(*FFlowImage, w, h);
    return mngr;
}

std::unique_ptr<CMaskMngr> TPaper::__replaceMaskMngr(int32_t w, int32_t h, std::unique_ptr<CMaskMngr> mngr)
{
    if (!mngr) return nullptr;
    // As with the layers, the former selections are returned to the caller. A null argument is
    // turned away above, before anything is exchanged.
    std::swap(maskMngr, mngr);
    maskMngr->setPaperSize({w, h});
    maskMngr->updatePreviewAll();
    if (FOnSelectWindowUpdate) FOnSelectWindowUpdate(-1);
    return mngr;
}

// Common course of the canvas commands. It builds a new stack beside the old one, swaps it in,
// then pushes the event and the undo record. If nothing was built, a crop gives up, while the
// other commands change the document in place after asking the user when undo was wanted. The
// callbacks run during this call, so they may capture the caller's locals by reference.
bool TPaper::replaceStack(TFlowImage& flow, udCmdName cn, const sSize& size, bool undo,
                          const std::function<std::unique_ptr<CLayerMngr>()>& build,
                          const std::function<std::unique_ptr<CMaskMngr>()>& masks, const std::function<bool()>& inPlace,
                          const std::function<void()>& event, int32_t place, const sBox& crop)
{
    CWaitCursorScope cursor;
    // Taken before the swap, which changes the paper size; the anchor offset and the undo record
    // need the old one.
    const sSize oldSize = m_paperSize;
    const int32_t active = ActiveLayer();
    const bool keep = undo && isUndoEnable();
    // Brings the update area, the selection previews and the active layer's working image up to
    // date on every way out, also after a refusal or failure.
    struct Finally {
        TPaper& p;
        TFlowImage& flow;
        ~Finally()
        {
            p.SetLastUpdateRect(SizeToRect(p.m_paperSize));
            p.maskMngr->updatePreviewAll();
            p.reloadActiveFlow(flow);
        }
    } finally{*this, flow};
    std::unique_ptr<CLayerMngr> L;
    std::unique_ptr<CMaskMngr> M;
    // A second stack costs memory, so it is built just when undo will keep the old one, or for a
    // crop, which has no in-place form.
    if (keep || cn == udcnComplexCrop) {
        L = build();
        // The selections are part of the change: without them nothing is swapped.
        if (L && masks && maskMngr->getMaskCount() > 0) {
            M = masks();
            if (!M) L.reset();
        }
    }
    if (L) {
        // F holds the old layers until a record takes them over; otherwise they are freed at the
        // end of this block.
        std::unique_ptr<CLayerMngr> F = __replaceLayerMngr(size.x, size.y, std::move(L));
        std::unique_ptr<CMaskMngr> G;
        if (M) G = __replaceMaskMngr(size.x, size.y, std::move(M));
        // These two commands keep the selections and shift them along with the paper, whereas the
        // image size has swapped in scaled ones above. Anchoring by (30, 10) moves a selection by
        // that much; a crop at x 30 moves it 30 to the left.
        if (cn == udcnComplexResize) moveMask(AnchorOffset(size, oldSize, pgType(place)));
        if (cn == udcnComplexCrop) moveMask({-crop.x, -crop.y});
        // The event follows the change it stands for.
        if (undo) {
            if (eventMngr) event();
            std::unique_ptr<CUndoData> rec;
            if (keep) {
                SCanvasUndoValues v;
                // The current index may be negative when no layer is active, so the record stores
                // 0 at the least.
                v.activeLayer = std::max(0, layerMngr->getCurIndex());
                v.stack = std::move(F);
                v.maskStack = std::move(G);
                v.oldSize = oldSize;
                v.newSize = size;
                v.place = place;
                v.crop = crop;
                rec = MakeCanvasUndoRecord(*this, cn, v);
            }
            // Older records describe the stack that was just replaced. If this step cannot be
            // recorded, undoing them would skip over the change, so the whole history goes.
            if (!rec || !undoMngrEx->pushRecord(std::move(rec))) disposeUndoAll();
        }
        EventLayerActive(&flow, layerMngr->getCurIndex() >= 0 ? layerMngr->getCurIndex() : active);
        return true;
    }
    if (cn == udcnComplexCrop) {
        ShowWarningMessage(FormatResString(rsOutOfMemoryCommandFmt, LoadResString(rsCrop)));
        return false;
    }
    // Reached when the second stack was not built. Going on would cost the undo history, so the
    // user is asked first; without undo there is nothing to lose and the question is left out.
    if (keep) {
        std::string ask = FormatResString(rsOutOfMemoryAskFmt, LoadResString(rsUndo));
        if (Modified()) ask = FormatText("%s\r%s", ask.c_str(), LoadResString(rsSaveBeforeRunAdvice));
        if (ConfirmMessage(ask, eConfirmButtons::cbYesNo) != mrYes) return false;
    }
    if (!inPlace()) return false;
    // The old layers no longer exist after an in-place change, so the earlier records have nothing
    // to apply to.
    disposeUndoAll();
    if (undo && eventMngr) event();
    EventLayerActive(&flow, std::min(active, MaxLayer()));
    return true;
}

bool TPaper::resizeCanvasInPlace(TFlowImage& flow, const sSize& size, pgType place)
{
    (void)flow;
    // Worked out before the paper size changes further down, as it compares the new size with the
    // current one.
    const sPos pos = AnchorOffset(size, m_paperSize, place);
    // The new paper in old document coordinates: growing from 100 to 160 wide about the centre
    // gives pos.x 30 and a span of -30 to 130.
    const sRect P{-pos.x, -pos.y, size.x - pos.x, size.y - pos.y};
    for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
        CLayerDataPtr n = ResizeLayerToCanvas(*layerMngr->getLayer(i), P, size, 1);
        if (!n) return false;
        // Each old layer is replaced before the next is built, so just one layer at a time exists
        // twice.
        layerMngr->replaceLayerData(i, std::move(n));
    }
    layerMngr->pairSetMarkers();
    layerMngr->setPaperSize(size.x, size.y);
    changePaperSize(*FFlowImage, size.x, size.y);
    moveMask(pos);
    return true;
}

bool TPaper::changeResolutionInPlace(TFlowImage& flow, const sSize& size, int32_t mode, bool keepTypes)
{
    (void)flow;
    // The selections go first: if they cannot be resized, no layer has been touched yet.
    if (!maskMngr->changeResolution(size, mode == 1 ? 1 : 2)) return false;
    // Kept as a copy, because layers without a paper size of their own are scaled against the old
    // paper.
    const sSize old = m_paperSize;
    for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
        CLayerDataPtr n = ZoomLayer(*layerMngr->getLayer(i), old, size, mode, 1, keepTypes);
        if (!n) return false;
        layerMngr->replaceLayerData(i, std::move(n));
    }
    layerMngr->pairSetMarkers();
    layerMngr->setPaperSize(size.x, size.y);
    changePaperSize(*FFlowImage, size.x, size.y);
    updatePreviewAll();
    return true;
}

bool TPaper::eventEditResize(TFlowImage& flow, int32_t w, int32_t h, pgType place, int32_t ver, bool undo)
{
    // An anchor no dialog offers comes only from a damaged record: it places nothing.
    if (!PaperAllowed(w, h) || place >= pgtMaxNum) return false;
    // Computed ahead of replaceStack, so the offset, P and the builder that captures P all refer
    // to the paper before the change.
    const sSize size{w, h};
    const sPos pos = AnchorOffset(size, m_paperSize, place);
    const sRect P{-pos.x, -pos.y, w - pos.x, h - pos.y};
    return replaceStack(
        flow, udcnComplexResize, size, undo,
        [&] {
            return RebuildLayerStack(*layerMngr, size,
                                     [&](const CLayerData& old) { return ResizeLayerToCanvas(old, P, size, ver); });
        },
        nullptr, [&] { return resizeCanvasInPlace(flow, size, place); },
        [&] { eventMngr->pushEventResize(w, h, uint8_t(place), uint8_t(ver)); }, int32_t(place), sBox{0, 0, 0, 0});
}

bool TPaper::eventEditCrop(TFlowImage& flow, int32_t idx, const sBox& box, bool undo, int32_t ver)
{
    // A box that misses the paper, or is no paper at all, crops nothing.
    sBox onPaper = box;
    // The clipped copy serves as a test alone; the crop uses the full box. On a paper 100 wide, a
    // box at 80 with width 50 gives a paper 50 wide, whose last 30 columns show what the layers
    // hold beyond the old edge.
    if (!PaperAllowed(box.w, box.h) || !BoxClipToSize(onPaper, m_paperSize)) return false;
    return replaceStack(
        flow, udcnComplexCrop, box.size(), undo,
        [&] {
            return RebuildLayerStack(*layerMngr, box.size(),
                                     [&](const CLayerData& old) { return CropLayer(old, box, ver); });
        },
        nullptr, [] { return false; },
        [&] { eventMngr->pushEventCropEx(int16_t(idx), box, uint16_t(ver)); }, 0, box);
}

namespace {

enum : int32_t { kResoOld = 1, kResoHQ = 2, kResoHQ2 = 3 };

}  // namespace

bool TPaper::editResolution(TFlowImage& flow, int32_t w, int32_t h, int32_t ver, bool undo, int32_t form)
{
    if (!PaperAllowed(w, h)) return false;
    const sSize size{w, h}, old = m_paperSize;
    // form decides three things: the sampling mode, whether text layers and set markers keep their
    // type, and which event is recorded. The area average serves both newer forms, which differ in
    // the weighting by alpha and in keepTypes.
    const int32_t mode = form == kResoOld ? 1 : 2;
    const bool keepTypes = form == kResoHQ2;
    // Refers to the stack in place now. The builder runs before the swap, so it reads the old
    // layers through it.
    CLayerMngr& layers = *layerMngr;
    return replaceStack(
        flow, udcnComplexReso, size, undo,
        [&]() -> std::unique_ptr<CLayerMngr> {
            auto dlg = ShowProgressDlg(nullptr, layers.getLayerCount(), LoadResString(rsChangingResolution), "");
            return RebuildLayerStack(layers, size, [&](const CLayerData& ld) {
                ProgressSetMsg1(dlg.get(), FormatResString(rsProcessingFmt, ld.Caption().c_str()));
                CLayerDataPtr n = ZoomLayer(ld, old, size, mode, ver, keepTypes);
                ProgressIncStep(dlg.get(), 1);
                return n;
            });
        },
        [&] { return maskMngr->makeZoomMask(size, mode); },
        [&] { return changeResolutionInPlace(flow, size, mode, keepTypes); },
        [&, form] {
            // The event has to name the same form, since a replay under another one would resample
            // differently.
            if (form == kResoOld) eventMngr->pushEventResolutionOld(w, h, uint16_t(ver));
            else if (form == kResoHQ) eventMngr->pushEventResolutionHQ(w, h, uint16_t(ver));
            else eventMngr->pushEventResolutionHQ2(w, h, uint16_t(ver));
        },
        0, sBox{0, 0, 0, 0});
}

bool TPaper::eventEditResolutionOld(TFlowImage& flow, int32_t w, int32_t h, int32_t ver, bool undo)
{
    return editResolution(flow, w, h, ver, undo, kResoOld);
}

bool TPaper::eventEditResolutionHQ(TFlowImage& flow, int32_t w, int32_t h, int32_t ver, bool undo)
{
    return editResolution(flow, w, h, ver, undo, kResoHQ);
}

bool TPaper::eventEditResolutionHQ2(TFlowImage& flow, int32_t w, int32_t h, int32_t ver, bool undo)
{
    return editResolution(flow, w, h, ver, undo, kResoHQ2);
}

// ---------------------------------------------------------------- the older event format

bool TPaper::rebuildOlderLayers(TFlowImage& flow, int32_t width, int32_t height,
                                const std::function<void(CLayerData& old, CLayerData& made)>& fill)
{
    if (!PaperAllowed(width, height)) return false;
    CWaitCursorScope cursor;
    // Every layer is made before any is exchanged: running short of memory half way leaves the
    // document as it was instead of a stack of two sizes.
    std::vector<CLayerDataPtr> made(size_t(layerMngr->getLayerCount()));
    for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
        CLayerData* ld = layerMngr->getLayer(i);
        // A layer without an image leaves its slot in made empty, and the second loop then keeps
        // the old layer in the stack.
        if (!ld->Image()) continue;
        CLayerDataPtr n = std::make_unique<CLayerData>(ld->getIndex(), ld->hasUndoMngr());
        if (!n->createLayer(width, height, ld->Mode(), ld->LayerType())) return false;
        n->copyAttr(*ld, true);
        // A block that could not be stored is lost: the layer would come out with holes.
        CWarningBatch lost;
        fill(*ld, *n);
        if (lost.raised()) return false;
        n->viewSize = {width, height};
        made[size_t(i)] = std::move(n);
    }
    // From here on nothing is refused: the finished layers just take the places of the old ones,
    // and the markers and paper size follow.
    for (size_t i = 0; i < made.size(); ++i) {
        if (!made[i]) continue;
        chkOldMaskMode(int32_t(i), made[i]->Mode());
        Finish(*made[i]);
        layerMngr->replaceLayerData(int32_t(i), std::move(made[i]));
    }
    layerMngr->pairSetMarkers();
    layerMngr->setPaperSize(width, height);
    changePaperSize(flow, width, height);
    EventLayerActive(&flow, ActiveLayer());
    SetLastUpdateRect(SizeToRect(m_paperSize));
    return true;
}

bool TPaper::orgEventEditResize(TFlowImage& flow, int32_t width, int32_t height, pgType place)
{
    // The older documents' layers have the paper's size: each is cut or grown around the anchor
    // and keeps what fits.
    return rebuildOlderLayers(flow, width, height, [&](CLayerData& old, CLayerData& n) {
        // The offset is measured from the layer's own image size. Cutting 100 columns to 60 about
        // the centre gives -20, so old columns 20 to 79 remain and the rest is dropped.
        const sPos at = AnchorOffset({width, height}, *old.Image()->PSZ(), place);
        n.Image()->copyArea(*old.Image(), at, SizeToBox(*old.Image()->PSZ()));
    });
}

bool TPaper::orgEventEditResolution(TFlowImage& flow, int32_t width, int32_t height)
{
    // The target already has the new size, so the whole old image is point sampled onto it,
    // stretched separately in width and height.
    return rebuildOlderLayers(flow, width, height,
                              [](CLayerData& old, CLayerData& n) { old.Image()->FilterSmallenHQ(*n.Image()); });
}
