// The free transform commands of the document: starting a transform of the selection, of the
// active layer with the layers that move together with it, or of both; forwarding the user's
// edits while the update rectangle follows the old and the new frame; and ending it, which
// either cancels or applies: every affected layer and the selection are rebuilt from the frame,
// all of them before the stack changes, then recorded as one event and one undo step.
#include "document/paper_transform.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/warning.h"
#include "base/worker_pool.h"
#include "document/chunk_layer.h"
#include "document/layer_blend_table.h"
#include "document/layer_geometry.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_canvas.h"
#include "document/undo_mngr.h"
#include "document/undo_ruler_mask.h"
#include "events/event_mngr.h"
#include "image/utils_cursor.h"
#include "platform/sync.h"

// ---------------------------------------------------------------- the transform object

CPaperFreeTransform::CPaperFreeTransform(CLayerMngr& layers, CMaskMngr& masks, int32_t activeLayerIndex)
    : tr_(activeLayerIndex), layers_(layers), masks_(masks)
{
}

CPaperFreeTransform::~CPaperFreeTransform() = default;

void DeletePaperFreeTransform(CPaperFreeTransform* t) { delete t; }

bool CPaperFreeTransform::setSrcMask(const CMaskData& md)
{
    sRect r;
    if (!md.hasMask() || !md.getMaskEnbRect(r)) return false;
    // The copy is the source for the whole transform: the frame gets only the rectangle r, and
    // maskSrc reads the selection's pixels from this copy at each step, so no step builds on the
    // result of the one before.
    baseMask_ = CMaskData::CreateCopy(md);
    if (!baseMask_) throw std::bad_alloc();
    tr_.setSrcMask(r);
    return true;
}

STransformLayerSrc CPaperFreeTransform::layerSrc(const CLayerData& ld, int32_t k, uint32_t opacity)
{
    return {ld.mipImage(k), ld.GetMipmapOriginPos(k), opacity, ld.getUniqueID(), ld.contentRevision()};
}

STransformMaskSrc CPaperFreeTransform::maskSrc(int32_t k) const
{
    // An empty source stands for "no selection captured", which is the normal case when only the
    // layer is transformed.
    if (!baseMask_ || !baseMask_->hasMask()) return {};
    return {baseMask_->getMipmapImage(k), baseMask_->getViewPos(k)};
}

void CPaperFreeTransform::draw(CDibCore& dst, sPos dstOrg, const CLayerData& ld, const sBox& box, int32_t k,
                               uint32_t opacity, fptrPixelPut4core put)
{
    // A layer without an image at level k leaves dst as it is. prepare skips layers by the same
    // two tests, so both work on the same set.
    if (!ld.isDrawable() || !ld.mipImage(k)) return;
    const STransformLayerSrc src = layerSrc(ld, k, opacity);
    // Above level 0 the preview is a first look by the nearest sample: the finer picture of those
    // levels is level 0 halved. While a handle is dragged level 0 gets the first look too, so that
    // a step costs what the view shows; its finer picture follows the drag's end.
    const bool quick = quickAt(k);
    // A transform of the selection alone matches neither branch, so no layer is drawn through it.
    if (tr_.Target() == transTargetBoth) tr_.TransformLayerWithMask(dst, dstOrg, src, maskSrc(k), box, k, put, quick);
    else if (tr_.Target() == transTargetLayer) tr_.TransformLayer(dst, dstOrg, src, box, k, put, quick);
}

bool CPaperFreeTransform::prepare(int32_t k, const sBox& box)
{
    // Every layer the compositor hands to draw: those that move with the active one.
    const STransformMaskSrc mask = maskSrc(k);
    // Null tells prepareLayer that no selection limits the pixels. The pointer refers to the local
    // above, which outlives the loop.
    const STransformMaskSrc* withMask = tr_.Target() == transTargetBoth ? &mask : nullptr;
    for (int32_t i = 0; i < layers_.getLayerCount(); ++i) {
        const CLayerData* ld = layers_.getLayer(i);
        if (!ld || !layers_.canMoveTogether(tr_.activeLayerIndex(), i) || !ld->isDrawable() || !ld->mipImage(k))
            continue;
        // The quality comes from quickAt, as in draw, so what is prepared is what draw asks for
        // later. The first layer that fails ends the loop, and the layers after it are left
        // unprepared.
        if (!tr_.prepareLayer(layerSrc(*ld, k, 255), withMask, box, k, quickAt(k))) return false;
    }
    return true;
}

void CPaperFreeTransform::CopyTransformImage(CDibCore& dst, sPos dstOrg, const CLayerData& ld, const sBox& box,
                                             int32_t k)
{
    draw(dst, dstOrg, ld, box, k, 255, PutCopy);
}

void CPaperFreeTransform::BltTransformImage(CDibCore& dst, sPos dstOrg, const CLayerData& ld, const sBox& box,
                                            int32_t k, uint32_t opacity)
{
    // The put function comes from the layer's own mode, so the preview blends the moved pixels by
    // the rule of that mode; MixTransformImage differs only in taking fnMix, and it ignores its
    // last argument.
    draw(dst, dstOrg, ld, box, k, opacity, LayerParamOf(ld.Mode()).fnBlt);
}

void CPaperFreeTransform::MixTransformImage(CDibCore& dst, sPos dstOrg, const CLayerData& ld, const sBox& box,
                                            int32_t k, uint32_t opacity, uint32_t)
{
    draw(dst, dstOrg, ld, box, k, opacity, LayerParamOf(ld.Mode()).fnMix);
}

void CPaperFreeTransform::CopyTransformMask(TChannel& dst, const sBox* box, int32_t k)
{
    tr_.CopyTransformMask(dst, box, k, maskSrc(k));
}

// ---------------------------------------------------------------- replay of the older form

bool CPaperFreeTransform::setTransMask(CMaskData& md)
{
    // Copied before viewPos is cleared below, so baseMask_ keeps the position the selection had;
    // setTransImage takes its rectangle from this copy.
    baseMask_ = CMaskData::CreateCopy(md);
    if (!baseMask_) throw std::bad_alloc();
    // The recordings of this form worked on the mask image itself, placed at the paper origin.
    md.viewPos = {0, 0};
    sRect r;
    if (!md.hasMask() || !md.getMaskEnbRect(r)) return false;
    // Kept for transformApply, which must report the place the selection leaves as well as the
    // place it arrives at.
    beforeMaskRect_ = r;
    // The channel is only as large as the selected rectangle: its pixel (0, 0) is the corner
    // (r.x0, r.y0) of the mask. setTransImage relies on this when it looks up single pixels.
    if (!trnsChannel_.Resize(r.x1 - r.x0, r.y1 - r.y0)) throw std::bad_alloc();
    md.maskTC()->copyTo(trnsChannel_, sPos{0, 0}, RectToBox(r), false);
    tr_.setSrcMask(r);
    return true;
}

// Splits the layer in two: trnsImage_ receives the pixels that move and delLayer_ what stays
// behind. When the selection takes part, setTransMask must have run first, because both baseMask_
// and trnsChannel_ are read here.
bool CPaperFreeTransform::setTransImage(CLayerData& ld)
{
    CBlockVMTC* img = ld.Image();
    sRect full;
    if (!img || !ld.isDrawable() || !img->findRect(&full)) return false;
    sRect r = full;
    const bool select = tr_.isTransformSelect();
    if (select) {
        if (!baseMask_ || !baseMask_->getMaskEnbRect(r)) return false;
        // Paper coordinates become layer coordinates by adding viewPos: with viewPos.x = 20, paper
        // column 100 is layer column 120.
        RectOffset(r, ld.viewPos.x, ld.viewPos.y);
    }
    delLayer_ = std::make_unique<CLayerData>(-1, false);
    if (!delLayer_->createLayer(ld)) throw std::bad_alloc();
    delLayer_->viewPos = ld.viewPos;
    // The pixels to move, with a transparent one-pixel border around them.
    const sRect cb{r.x0 - 1, r.y0 - 1, r.x1 + 1, r.y1 + 1};
    // For r = {10, 10, 20, 30} the bordered rectangle cb is {9, 9, 21, 31}, which makes an image
    // of 12 x 22 whose pixel (1, 1) is the layer's (10, 10).
    trnsImage_ = std::make_unique<TMTC>(cb.x1 - cb.x0, cb.y1 - cb.y0);
    if (!trnsImage_->isEnable()) throw std::bad_alloc();
    trnsImage_->fillAll(0x00FFFFFFu);
    CBlockVMTC& del = *delLayer_->Image();
    if (select) {
        // The loops run from 1 to size - 2, so the border keeps the transparent fill.
        for (int32_t y = 1; y < trnsImage_->Height() - 1; ++y) {
            for (int32_t x = 1; x < trnsImage_->Width() - 1; ++x) {
                const int32_t lx = cb.x0 + x, ly = cb.y0 + y;
                // The selection may reach past the layer's image. There is nothing to move there,
                // and the pixel stays transparent.
                if (lx < 0 || ly < 0 || lx >= img->Width() || ly >= img->Height()) continue;
                sBGRA p;
                p.all = img->getColor(lx, ly);
                // The 1 subtracted takes the border off again: image pixel (1, 1) asks for channel
                // pixel (0, 0). Any value but 0 counts as selected, so a partly selected pixel
                // moves whole.
                const bool selected = x - 1 < trnsChannel_.Width() && y - 1 < trnsChannel_.Height() &&
                                      trnsChannel_.getColor(x - 1, y - 1) != 0;
                if (selected) {
                    // What stays behind loses only its alpha here; the colour is kept under it.
                    sBGRA d = p;
                    d.A = 0;
                    del.setPixel(lx, ly, d.all);
                } else {
                    // An unselected pixel inside the rectangle goes into the moving image with its
                    // colour but with alpha 0, so it covers nothing at the new place.
                    p.A = 0;
                }
                *trnsImage_->pixelAt(x, y) = p;
            }
        }
    } else {
        sBox src = RectToBox(cb);
        sPos at{0, 0};
        // The border can start at -1, outside the layer. Then the copy starts later in the target:
        // src.x = -1 with width 12 becomes at.x = 1, src.x = 0 and width 11, and the target's
        // first column stays transparent.
        if (src.x < 0) at.x = -src.x, src.w += src.x, src.x = 0;
        if (src.y < 0) at.y = -src.y, src.h += src.y, src.y = 0;
        img->CopyToEx(*trnsImage_, at, src);
        // Without a selection the whole layer moves, so nothing is left to restore and the copy is
        // emptied.
        del.PixelFill(kBlockVMTCInitColor);
    }
    trnsImageViewPos_ = ld.viewPos;
    layerBounds_ = full;
    sRect o = tr_.calcOuterBounds();
    RectOffset(o, ld.viewPos.x, ld.viewPos.y);
    tr_.setLastUpdateBox(RectToBox(o));
    // Set last, since setLastUpdateBox and transformApply take it as proof that every capture
    // above exists. A call that returns early or throws leaves it unset.
    transformImage_ = true;
    return true;
}

void CPaperFreeTransform::setLastUpdateBox()
{
    if (!transformImage_) return;
    // The layer's content and the frame, both in layer coordinates.
    sRect r = layerBounds_;
    // The frame is in paper coordinates and layerBounds_ in layer coordinates, so the frame is
    // shifted before the two are joined. The joined box replaces the one setTransImage stored,
    // which covered the frame alone.
    sRect o = tr_.calcOuterBounds();
    RectOffset(o, trnsImageViewPos_.x, trnsImageViewPos_.y);
    RectUnion(r, o);
    tr_.setLastUpdateBox(RectToBox(r));
}

// Handles the selection and the layer independently and joins their changed areas in u. It works
// once per capture: the buffers are released at the end, so a further call has no layer pixels to
// lay down.
bool CPaperFreeTransform::transformApply(CMaskData* md, CLayerData* ld, sRect& update)
{
    SRectUnion u;
    bool any = false;
    if (md && tr_.isTransformSelect() && md->hasMask()) {
        CBlockVCH& img = *md->maskTC();
        // The result is built in a channel of its own, the size of the mask image, and then
        // replaces the image as a whole. Whatever the frame carries beyond that size is cut off.
        TChannel result(img.Width(), img.Height());
        if (!result.isEnable()) throw std::bad_alloc();
        const sRect b = tr_.calcPointsBounds();
        if (tr_.isSimpleMove()) tr_.simpleMoveMask(trnsChannel_, result, b);
        else tr_.transformMaskChannel(trnsChannel_, result, b);
        md->viewPos = {0, 0};
        img.copy(result, sPos{0, 0}, SizeToBox(*result.PSZ()));
        img.shrinkMemory();
        // The reduced levels are rebuilt after the image has its final content, and the preview
        // after them.
        md->updateMipmap();
        masks_.updatePreview(md);
        // Both the old and the new place have changed: the first must lose its selection on
        // screen, the second gain it.
        u.add(beforeMaskRect_);
        u.add(tr_.calcOuterBounds());
        any = true;
    }
    if (ld && transformImage_ && ld->Image()) {
        sRect b = tr_.calcPointsBounds();
        RectOffset(b, trnsImageViewPos_.x, trnsImageViewPos_.y);
        const sBox ub = TSelectTransform::getUpdateBox(RectToBox(b), tr_.getUpdateBox());
        // Only this copy is clipped to the image. ub stays unclipped, because the rectangle
        // reported to the caller is derived from it further down.
        sBox restore = ub;
        CBlockVMTC& img = *ld->Image();
        // What stays in place comes back first; the moved pixels are laid over it.
        if (BoxClipToSize(restore, *img.PSZ())) img.copyArea(*delLayer_->Image(), restore.pos(), restore);
        // A plain move is tried first; the resampling runs only when simpleMoveImage declines.
        // Either way the restore above must come before, or it would overwrite the moved pixels.
        if (!tr_.simpleMoveImage(img, *trnsImage_, trnsImageViewPos_))
            tr_.transformImage(img, *trnsImage_, trnsImageViewPos_, true);
        img.shrinkMemory(false);
        ld->updateMipmapCaches();
        ld->updatePreview();
        sRect ur = BoxToRect(ub);
        // Back from layer to paper coordinates, the opposite of the shift applied to b, since
        // update is a paper rectangle.
        RectOffset(ur, -trnsImageViewPos_.x, -trnsImageViewPos_.y);
        u.add(ur);
        any = true;
    }
    update = u.r;
    trnsChannel_.Resize(0, 0);
    delLayer_.reset();
    trnsImage_.reset();
    transformImage_ = false;
    return any;
}

// ---------------------------------------------------------------- the document's commands

namespace {
// Step of the wait for the merge thread to be idle.
constexpr int32_t kMergeIdleStepMs = 50;
// Rows of the apply's working image that one task clears.
constexpr int32_t kClearBandRows = 64;
}  // namespace

// Keeps the merge thread off the document while a transform is installed or taken away: a pass
// in progress stops, and none starts until the change is done. Within a hold the window already
// keeps (the thread stopped before the window took the document), the hold stays the window's.
struct TPaper::STransformEndScope {
    TPaper& p;
    bool resume = true;
    explicit STransformEndScope(TPaper& paper) : p(paper)
    {
        // The flag goes up before the wait, so that a pass in progress has a reason to stop early
        // instead of running to its end.
        p.setStopMergeFlag(true);
        if (p.FThreadUpdateEvent != nullptr) {
            while (!p.FThreadUpdateEvent->wait(kMergeIdleStepMs)) {
            }
        }
        if (p.FMainThreadUpdateEvent != nullptr) {
            // Remembers whether passes were allowed before this hold. If the event was already
            // reset, an outer hold is in force and the destructor must not set it.
            resume = p.FMainThreadUpdateEvent->isSet();
            p.FMainThreadUpdateEvent->reset();
        }
    }
    ~STransformEndScope()
    {
        // The flag is lowered before the event is set; in the other order a pass could start and
        // find itself told to stop.
        p.setStopMergeFlag(false);
        if (p.FMainThreadUpdateEvent != nullptr && resume) p.FMainThreadUpdateEvent->set();
    }
    STransformEndScope(const STransformEndScope&) = delete;
    STransformEndScope& operator=(const STransformEndScope&) = delete;
};

void TPaper::setTransform(std::unique_ptr<CPaperFreeTransform> t)
{
    // Must come before the exchange: the reset destroys the old transform, and until the next line
    // FFreeTransformer still points to it. With the merge thread idle, that thread cannot draw
    // through the stale pointer.
    STransformEndScope hold(*this);
    FTransform.reset(t.release());
    FFreeTransformer = FTransform.get();
    // What the levels above 0 hold of a preview (a first look, or level 0 halved) is composed anew
    // from the layers, as those levels always are.
    std::lock_guard lk(FMergedStaleLock);
    sRect r = FTransformPreviewRect;
    // Each round halves the rectangle outwards, the low edges rounded down and the high ones up,
    // so that no touched pixel is missed: {5, 5, 10, 10} gives {2, 2, 5, 5} at level 1 and {1, 1,
    // 3, 3} at level 2. An empty rectangle marks nothing.
    for (int32_t k = 1; k < kMergedLevels && !RectIsEmpty(r); ++k) {
        r = {r.x0 >> 1, r.y0 >> 1, (r.x1 + 1) >> 1, (r.y1 + 1) >> 1};
        FMergedStale[size_t(k)].mark(r);
    }
    for (CDirtyTiles& rough : FMergedRough) rough.reset(rough.size(), kMergedTileShift, false);
    FTransformPreviewRect = {0, 0, 0, 0};
}

TSelectTransform* TPaper::getSelectTransform() const { return FTransform ? &FTransform->frame() : nullptr; }

// With transTargetBoth this and isTransformSelection are both true; they are not opposites.
bool TPaper::isTransformImage() const { return FTransform && FTransform->frame().Target() != transTargetSelection; }

bool TPaper::isTransformSelection() const { return FTransform && FTransform->frame().Target() != transTargetLayer; }

// Looks at the layers that would move with ALayerIndex and needs no running transform, so it can
// be asked before one starts.
bool TPaper::hasTransformTextLayer(int32_t ALayerIndex) const
{
    for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i)
        if (layerMngr->canMoveTogether(ALayerIndex, i) && layerMngr->getLayer(i)->isTextLayer()) return true;
    return false;
}

bool TPaper::doSelectTransform()
{
    // One transform at a time: a second start is refused and the running one is left as it is.
    if (FTransform) return false;
    CMaskData* md = getActiveMaskData();
    sRect r;
    if (!md || !md->hasMask() || !md->getMaskEnbRect(r)) return false;
    try {
        auto t = std::make_unique<CPaperFreeTransform>(*layerMngr, *maskMngr, ActiveLayer());
        // The new object is installed only after both steps succeed. On a failure t is destroyed
        // here and the document has not been touched.
        if (!t->setSrcMask(*md) || !t->frame().setFirstParam(r, transTargetSelection, m_paperSize)) return false;
        setTransform(std::move(t));
        return true;
    } catch (const std::bad_alloc&) {
        err_memHandler();
        return false;
    }
}

bool TPaper::doLayerTransform()
{
    if (FTransform) return false;
    sRect r;
    // With no layer content to move, the command falls back to the selection alone, so a caller
    // that needs a certain target has to check it afterwards, as eventFreeTransformEx does.
    if (!calcTransformLayerRect(ActiveLayer(), r)) return doSelectTransform();
    try {
        auto t = std::make_unique<CPaperFreeTransform>(*layerMngr, *maskMngr, ActiveLayer());
        const CMaskData* md = getActiveMaskData();
        // setSrcMask answers false for a selection that selects nothing, and the transform then
        // covers the whole layer.
        const bool both = md && t->setSrcMask(*md);
        if (!t->frame().setFirstParam(r, both ? transTargetBoth : transTargetLayer, m_paperSize)) return false;
        setTransform(std::move(t));
        return true;
    } catch (const std::bad_alloc&) {
        err_memHandler();
        return false;
    }
}

namespace {

// An edit of the frame: the update rectangle covers the frame before and after it.
template <class F>
bool EditFrame(TPaper& p, TSelectTransform* t, F&& f)
{
    // Callers pass getSelectTransform() unchecked; with no transform running the edit is simply
    // refused.
    if (!t) return false;
    sRect before, after;
    t->calcTransformRect(before);
    const bool r = f(*t);
    t->calcTransformRect(after);
    // The union is set even when f reports false. Without the old frame in it, the picture would
    // keep a trace of the place the frame has left.
    RectUnion(before, after);
    p.SetLastUpdateRect(before);
    return r;
}

}  // namespace

bool TPaper::doTransformDragStart(const sFPos& pos)
{
    return EditFrame(*this, getSelectTransform(), [&](TSelectTransform& t) {
        // The marker decides what the drag does: the pivot moves the anchor, handles 0 to 7 scale,
        // the inside moves, and any other marker rotates. With kMarkerNone the type in force is
        // kept. The type has to be set before dragStart.
        const TTransformMarker m = t.markerTypeNow();
        if (m == kMarkerPivot) t.setTransformType(TRANSFORM_ANCHOR);
        else if (m >= 0 && m < 8) t.setTransformType(TRANSFORM_SCALE);
        else if (m == kMarkerInside) t.setTransformType(TRANSFORM_MOVE);
        else if (m != kMarkerNone) t.setTransformType(TRANSFORM_ROTATE);
        t.setLastPressMarker(m);
        t.dragStart(pos);
        return true;
    });
}

bool TPaper::doTransformDrag(const sFPos& pos, STransformKeys keys)
{
    return EditFrame(*this, getSelectTransform(), [&](TSelectTransform& t) {
        t.transform(pos, keys);
        return true;
    });
}

bool TPaper::doTransformDragEnd()
{
    CWaitCursorScope cursor;
    return EditFrame(*this, getSelectTransform(), [](TSelectTransform& t) {
        t.dragEnd();
        return true;
    });
}

bool TPaper::doTransformKeyMove(const sPos& ofs)
{
    return EditFrame(*this, getSelectTransform(), [&](TSelectTransform& t) {
        // A key press is a complete small drag: the offset is set and closed by dragEnd, the
        // parameters are worked out anew under the anchor type, and the type returns to none so
        // that no drag appears to be active.
        t.setTransformOfs(ofs);
        t.dragEnd();
        t.setTransformType(TRANSFORM_ANCHOR);
        t.calcTransformParam();
        t.setTransformType(TRANSFORM_NONE);
        return true;
    });
}

bool TPaper::doTransformPerspective(uint16_t ARatio)
{
    TSelectTransform* t = getSelectTransform();
    // The request is compared after limiting it to 100, so asking for 250 when 100 is in force
    // counts as no change and sets no update rectangle.
    if (!t || t->Perspective() == std::min<uint16_t>(ARatio, 100)) return false;
    return EditFrame(*this, t, [&](TSelectTransform& f) {
        f.SetPerspective(ARatio);
        return true;
    });
}

bool TPaper::doTransformFlipLR()
{
    return EditFrame(*this, getSelectTransform(), [](TSelectTransform& t) {
        t.flipHorizontal();
        return true;
    });
}

bool TPaper::doTransformFlipTB()
{
    return EditFrame(*this, getSelectTransform(), [](TSelectTransform& t) {
        t.flipVertical();
        return true;
    });
}

bool TPaper::doTransformRotate90()
{
    return EditFrame(*this, getSelectTransform(), [](TSelectTransform& t) {
        t.rotate90();
        return true;
    });
}

bool TPaper::doTransform(eTransformType AType, float AX, float AY, float AAngle)
{
    return EditFrame(*this, getSelectTransform(),
                     [&](TSelectTransform& t) { return t.changeTransformParam(AType, AX, AY, AAngle); });
}

bool TPaper::doTransformEnd(bool apply)
{
    if (!FTransform) return false;
    CWaitCursorScope cursor;
    TSelectTransform& t = FTransform->frame();
    t.setAntiAliasType(aatIntegration);
    sRect r;
    t.calcTransformRect(r);
    SetLastUpdateRect(r);
    // Applying a frame that was not modified takes the cancel path below, so it leaves neither an
    // event nor an undo step.
    if (apply && t.modifyOriginal()) {
        const TStdTransformPoints V = t.ViewMarkerPoints();
        // The last argument, true, makes the call work on the transform already installed and
        // record the result. Once past its argument checks, that call also takes the transform
        // away, so nothing is left to end here.
        return eventFreeTransformEx(tmFreeTransform, V.data(), 4, t.isSimpleMove(), t.Target(), aatIntegration,
                                    t.Perspective(), true);
    }
    sRect f;
    // On a cancel the picture returns to the first frame, so that area is redrawn together with
    // the current one.
    t.calcFirstRect(f);
    RectUnion(r, f);
    SetLastUpdateRect(r);
    // The selection and the layers were never written while the frame was edited: a cancel only
    // drops the transform.
    setTransform(nullptr);
    return true;
}

namespace {

bool SoundPoint(const sFPos& p)
{
    // The finite test refuses NaN and infinity, and the bound keeps the later conversion to whole
    // pixels within range.
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= kMaxTransformCoord &&
           std::fabs(p.y) <= kMaxTransformCoord;
}

bool EdgeAllowed(int64_t n) { return n > 0 && n <= kMaxStoredLayerEdge; }

// A raster record of box's size like ld (mode, attributes) holding the work image, placed with
// the paper at (-box.x, -box.y).
CLayerDataPtr LayerFromWork(const CLayerData& ld, const TMTC& work, const sBox& box, const sSize& paper)
{
    auto n = std::make_unique<CLayerData>(ld.getIndex(), ld.hasUndoMngr());
    if (!n->createLayer(box.w, box.h, ld.Mode(), ltRaster)) throw std::bad_alloc();
    n->copyAttr(ld, true);
    n->viewSize = paper;
    // The negated corner puts paper pixel (0, 0) at its place in the larger image: for box.x =
    // -30, viewPos.x is 30 and paper column 0 is image column 30.
    n->viewPos = {-box.x, -box.y};
    // The row writes return nothing that is checked here, so a block that could not be stored is
    // noticed only through this batch. It must be opened before the first write; raised() then
    // turns a loss into an exception, and the incomplete layer is dropped.
    CWarningBatch lostBlocks;
    for (int32_t y = 0; y < box.h; ++y)
        n->Image()->writeRow(0, y, reinterpret_cast<const uint32_t*>(work.pixelAt(0, y)), box.w);
    if (lostBlocks.raised()) throw std::bad_alloc();
    n->Image()->shrinkMemory(true);
    n->updateMipmapCaches();
    n->resizePreview();
    n->updatePreview();
    return n;
}

}  // namespace

bool TPaper::eventFreeTransformEx(eTransformMode ATransformMode, const sFPos* AControlPoints, int32_t APointCount,
                                  bool AIsSimple, eTransformTarget ATransformTarget, eAntiAliasType AAntiAliasType,
                                  uint16_t APerspective, bool AUndo)
{
    // Values from a stream are checked before anything is made from them.
    if (!AControlPoints || APointCount < 4 || APointCount > 10 || ATransformTarget > transTargetBoth ||
        AAntiAliasType > aatBilinear)
        return false;
    for (int32_t i = 0; i < APointCount; ++i)
        if (!SoundPoint(AControlPoints[i])) return false;
    // Two ways in: with AUndo the user's installed transform is applied and recorded; without it a
    // recorded one is replayed, which needs a transform of its own, started here from the
    // document's present state and then given the recorded points and options.
    if (!AUndo) {
        if (FTransform) return false;
        const bool started = ATransformTarget == transTargetSelection ? doSelectTransform() : doLayerTransform();
        if (!started) return false;
        // The start picks its target from what the document holds now. A recording made for layer
        // and selection would get the layer alone if nothing is selected, so a mismatch drops the
        // transform and refuses the event.
        if (FTransform->frame().Target() != ATransformTarget) {
            setTransform(nullptr);
            return false;
        }
        TSelectTransform& f = FTransform->frame();
        f.setTransformPoints(AControlPoints, APointCount);
        f.setAntiAliasType(AAntiAliasType);
        f.SetPerspective(APerspective);
        f.setSimpleMove(AIsSimple);
    }
    if (!FTransform) return false;
    CPaperFreeTransform& pt = *FTransform;
    TSelectTransform& t = pt.frame();
    CWaitCursorScope cursor;
    // Whatever happens, the transform ends here and the working image follows the stack.
    struct Finally {
        TPaper& p;
        ~Finally()
        {
            sRect r;
            // The rectangle is read while the frame still exists; setTransform(nullptr) destroys
            // it. This runs on every return after this point, failures included.
            p.FTransform->frame().getAllUpdateRect(r);
            p.SetLastUpdateRect(r);
            p.setTransform(nullptr);
            p.reloadActiveFlow(*p.FFlowImage);
        }
    } finally{*this};

    // Remembers the end of the event record, so that the catch below can remove what was pushed
    // after it.
    const uint32_t mark = eventMark();
    const int32_t active = ActiveLayer();
    const int32_t midx = maskMngr->ActiveIndex();
    sRect T;
    t.calcTransformRect(T);
    // R covers just the frames before and after and goes to the undo record. T is widened to the
    // whole paper, since the new images must cover it: a frame {-50, 100, 300, 400} on a paper of
    // 1000 x 800 gives T = {-50, 0, 1000, 800}, so B starts at x = -50 and is 1050 wide.
    sRect R = T, first;
    t.calcFirstRect(first);
    RectUnion(R, first);
    RectUnion(T, SizeToRect(m_paperSize));
    const sBox B = RectToBox(T);
    if (!EdgeAllowed(B.w) || !EdgeAllowed(B.h)) return false;
    const bool withMask = ATransformTarget != transTargetLayer;
    const bool withLayers = ATransformTarget != transTargetSelection;
    try {
        // Everything is built first; the document changes only once all of it exists.
        CMaskDataPtr newMask;
        if (withMask) {
            const CMaskData* old = maskMngr->getMask(midx);
            if (!old || !pt.baseMask()) return false;
            TChannel ch(B.w, B.h);
            if (!ch.isEnable()) throw std::bad_alloc();
            if (!t.CopyTransformMask(ch, {0, 0, B.w, B.h}, B.x, B.y, pt.maskSrc(0))) throw std::bad_alloc();
            newMask = maskMngr->createNewMask(midx, ch, {B.w, B.h}, {-B.x, -B.y});
            if (!newMask) throw std::bad_alloc();
            newMask->setCaption(old->Caption());
        }
        // One slot for each position in the stack. A slot left empty means that layer takes no
        // part and is not replaced.
        std::vector<CLayerDataPtr> made(size_t(layerMngr->getLayerCount()));
        bool anyLayer = false;
        if (withLayers) {
            sRect T2 = T;
            sRect mv;
            if (ATransformTarget == transTargetBoth && calcMoveLayerRect(active, mv)) RectUnion(T2, mv);
            for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
                const CLayerData* ld = layerMngr->getLayer(i);
                if (!ld->isDrawable() || !ld->Image() || !layerMngr->canMoveTogether(active, i)) continue;
                sRect own = T;
                if (ATransformTarget == transTargetBoth) {
                    // With a selection, the unselected pixels stay where they are, so the new
                    // image must also hold the layer's content outside the frame, or it would be
                    // lost. Without one all the content moves into the frame, and T is enough.
                    own = T2;
                    sRect c;
                    if (LayerContentRect(*layerMngr, i, c)) RectUnion(own, c);
                }
                const sBox box = RectToBox(own);
                if (!EdgeAllowed(box.w) || !EdgeAllowed(box.h)) return false;
                TMTC work(box.w, box.h);
                if (!work.isEnable()) throw std::bad_alloc();
                // Cleared in bands on several threads: the first touch of a large image's fresh
                // pages is most of what clearing it costs.
                worker_pool::ParallelBands(0, box.h, kClearBandRows, [&](int32_t y0, int32_t y1) {
                    sBox band{0, y0, box.w, y1 - y0};
                    work.fillBox(&band, 0x00FFFFFFu);
                });
                // Level 0 at full opacity: the result is made from the full-size pixels, and the
                // layer's own opacity is not worked into them.
                const STransformLayerSrc src = CPaperFreeTransform::layerSrc(*ld, 0, 255);
                const bool ok = ATransformTarget == transTargetBoth
                                    ? t.CopyTransformImageWithMask(work, {0, 0, box.w, box.h}, box.x, box.y, src,
                                                                   pt.maskSrc(0))
                                    : t.CopyTransformImage(work, {0, 0, box.w, box.h}, box.x, box.y, src);
                if (!ok) throw std::bad_alloc();
                made[size_t(i)] = LayerFromWork(*ld, work, box, m_paperSize);
                anyLayer = true;
            }
            if (!anyLayer && !withMask) return false;
        }
        // The change: nothing below can fail but the recording of it.
        CMaskDataPtr oldMask;
        if (newMask) {
            // replaceAt hands back the previous selection, which is kept alive for the undo
            // record.
            oldMask = maskMngr->replaceAt(midx, std::move(newMask));
            maskMngr->updatePreview(maskMngr->getMask(midx));
        }
        std::vector<CLayerDataPtr> old(made.size());
        // old mirrors made: a replaced layer's previous data lands at the same index, and the
        // other slots stay empty.
        for (size_t i = 0; i < made.size(); ++i)
            if (made[i]) old[i] = layerMngr->replaceLayerData(int32_t(i), std::move(made[i]));
        if (AUndo) {
            if (eventMngr) {
                std::vector<sFPos> pts(AControlPoints, AControlPoints + APointCount);
                // The perspective is limited to 100 before the cast, so it fits the byte and does
                // not wrap.
                const uint8_t options[4] = {uint8_t(AIsSimple ? 1 : 0), uint8_t(ATransformTarget),
                                            uint8_t(AAntiAliasType), uint8_t(std::min<uint16_t>(APerspective, 100))};
                eventMngr->pushEventFreeTransformEx(uint16_t(active), uint8_t(ATransformMode),
                                                    ATransformTarget == transTargetLayer ? 80 : 33, pts, options);
            }
            bool pushed = false;
            if (undoMngrEx && undoMngrEx->isUndoEnable()) {
                std::unique_ptr<CUndoData> rec;
                if (ATransformTarget == transTargetSelection) {
                    SMaskUndoValues mv;
                    mv.layerIdx = active;
                    mv.p1 = midx;
                    mv.obj = std::move(oldMask);
                    mv.transformBox = RectToBox(R);
                    rec = MakeMaskUndoRecord(*maskMngr, layerMngr->getLayer(active), udcnMaskTransform, std::move(mv));
                } else {
                    SCanvasUndoValues cv;
                    cv.activeLayer = active;
                    cv.maskIndex = midx;
                    cv.bounds = RectToBox(R);
                    // The undo record takes over the replaced layers and selection. Whatever is
                    // not moved into a record is freed when this function returns.
                    cv.layers = std::move(old);
                    cv.mask = std::move(oldMask);
                    rec = MakeCanvasUndoRecord(*this, udcnComplexTransformLayer, cv);
                }
                pushed = rec && undoMngrEx->pushRecord(std::move(rec));
            }
            // If this step could not be recorded, the older ones describe a stack that no longer
            // exists, so the whole undo history is dropped with it.
            if (!pushed) disposeUndoAll();
        }
        return true;
    } catch (const std::bad_alloc&) {
        // An event without its finished change would make a replay differ from the document, so
        // those pushed since mark are removed.
        cutEventsSince(mark);
        err_memHandler();
        return false;
    }
}

bool TPaper::eventFreeTransform(const sFPos& topleft, const sFPos& topright, const sFPos& bottomright,
                                const sFPos& bottomleft, bool simple, uint8_t code)
{
    if (code != 32 && code != 56 && code != 57) return false;
    for (const sFPos& p : {topleft, topright, bottomright, bottomleft})
        if (!SoundPoint(p)) return false;
    // The replay builds its own local transform and writes straight into the active layer and
    // selection, so it cannot run beside an interactive one.
    if (FTransform) return false;
    CWaitCursorScope cursor;
    try {
        CPaperFreeTransform t(*layerMngr, *maskMngr, ActiveLayer());
        t.frame().setTransformPoints(topleft, topright, bottomright, bottomleft);
        t.frame().setSimpleMove(simple);
        // The code selects the parts: 32 is the selection alone, 56 the layer alone, 57 both.
        CMaskData* md = code != 56 ? getActiveMaskData() : nullptr;
        CLayerData* ld = code != 32 ? getActiveLayerData() : nullptr;
        // The selection is captured before the layer, because setTransImage cuts the layer's
        // pixels by it. A part with nothing to transform is set to null, and transformApply skips
        // it.
        if (md && !t.setTransMask(*md)) md = nullptr;
        if (ld) {
            if (t.setTransImage(*ld)) t.setLastUpdateBox();
            else ld = nullptr;
        }
        // Starts empty and is filled by transformApply with the paper area that the old and new
        // places cover.
        sRect upd{0, 0, 0, 0};
        t.transformApply(md, ld, upd);
        SetLastUpdateRect(upd);
        if (code != 32) reloadActiveFlow(*FFlowImage);
        return true;
    } catch (const std::bad_alloc&) {
        err_memHandler();
        return false;
    }
}
