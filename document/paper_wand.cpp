// The magic wand and the area fills: a view image of the paper (the active layer alone or the
// merged picture) is searched from a seed into the flow image's alpha channel, which then either
// becomes the selection (wand) or is painted or erased through on the layer (fill). The current
// commands record their parameters and fill again on playback; the older ones record the
// resulting channel itself.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "brush/flood_fill.h"
#include "brush/seed_fill.h"
#include "brush/stroke.h"
#include "document/layer_blend_table.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_select_steps.h"
#include "document/paper_stroke.h"
#include "document/undo_layer_stack.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "image/blend_kernels.h"
#include "image/block_vmtc_blt.h"
#include "image/channel_draw.h"
#include "image/paint_primitives.h"
#include "image/utils_cursor.h"
#include "base/profile.h"
#include "base/resource_strings.h"
#include "base/warning.h"

namespace {

// What the parts of the paper outside a smaller layer read as.
constexpr uint32_t kViewFill = 0x000000FFu;
// The span budget of the older fills; beyond it the area counts as too complex.
constexpr int32_t kSeedFillBudget = 8192;
// The largest edge a recorded fill may resize its layer to.
constexpr int32_t kMaxLayerEdgeForFill = 4 * kMaxPaperEdge;

// Values outside a byte are pulled to the nearest end: 300 becomes 255 and -5 becomes 0. The
// current commands replace a negative limit by the profile's before they come here.
uint8_t Tolerance(int32_t limit) { return uint8_t(std::clamp(limit, 0, 255)); }

// The flow image's alpha channel is the fills' scratch: it is left empty for the next stroke.
struct SClearAlpha {
    // Held by reference, so the flow image must outlive this guard.
    TFlowImage& flow;
    ~SClearAlpha() { flow.clearAlpha(); }
};

// The layer the area commands work on, with the flow image bound to it.
CLayerData* BindFlow(TPaper& paper, TFlowImage& flow, int32_t idx)
{
    // Returns null when the layer is absent, has no image or is not a raster layer. SetFlow's
    // outcome is read back from the flow image's layer index, so a binding that did not take also
    // ends as null.
    CLayerData* ld = paper.getLayerData(idx);
    if (ld == nullptr || ld->Image() == nullptr || ld->LayerType() != ltRaster) return nullptr;
    paper.SetFlow(flow, idx, false);
    return flow.LayerIndex() == idx ? ld : nullptr;
}

// With sign -1 and a layer's view position this turns a layer position into a paper position:
// layer (120, 50) with the view at (20, 10) is paper (100, 40). Sign 1 goes the other way.
sPos Shift(const sPos& p, const sPos& d, int32_t sign) { return {p.x + sign * d.x, p.y + sign * d.y}; }

// The wand's end: the flow image's channel (covering size from ofs) becomes the selection; the
// flow image is loaded again and its channel left empty on every path.
bool WandFromChannel(TPaper& paper, CMaskMngr& masks, TFlowImage& flow, int32_t idx, const sSize& size,
                     const sPos& ofs, eMaskAddType mat, bool undo, const std::function<void(int32_t)>& record)
{
    // Runs after the return value is made, so the mask replacement and the record callback still
    // find the channel filled. The reload comes first and the clearing last.
    struct Reload {
        TPaper& p;
        TFlowImage& f;
        int32_t i;
        ~Reload()
        {
            p.SetFlow(f, i, true);
            f.clearAlpha();
        }
    } reload{paper, flow, idx};
    const int32_t midx = paper.getActiveMaskIndex();
    CMaskDataPtr former;
    // former receives the mask that was replaced, which the undo step needs. A refusal leaves
    // before anything is recorded.
    if (!masks.replaceMask(midx, flow.Alpha(), size, ofs, former, mat)) return false;
    paper.EnableSelection();
    if (undo) {
        // The callback may read the flow image's channel, so it has to run before the guard above
        // empties it. The event is pushed ahead of the undo step.
        record(midx);
        // The unique ID is that of the mask now in place, asked for after the replacement. The
        // step takes ownership of the former mask.
        PushMaskStep(paper, udcnMaskReplace, idx, midx, masks.getMask(midx)->getUniqueID(), 0, std::move(former));
    }
    return true;
}

// The older fills' search, from a seed in paper coordinates with the limit squared twice over;
// false when it fills nothing, and (after the warning) when the area is too complex for its budget.
bool RunOlderFill(CSeedFillTCWithAlpha& filler, TChannel& alpha, const sPos& seed, int32_t limit, bool anti,
                  const sSize& paper)
{
    // Coverage left from earlier work would count as part of the new area, so the channel is
    // emptied before the search starts.
    alpha.PixelFill(0);
    filler.setAntiAlias(anti);
    // A limit of 10 is handed over as 200. Unlike the current commands, this path does not clamp
    // the limit to a byte.
    if (!filler.start(seed, limit * limit * 2)) return false;
    // The budget is checked after the search, when the channel may already hold part of the area.
    // The callers' guards clear it once false is returned.
    if (filler.overflow()) {
        ShowWarningMessage(LoadResString(rsAreaTooComplex));
        return false;
    }
    // The edge pass over the paper's area belongs to the hard-edged fill; an anti-aliased one
    // keeps the coverage the filler wrote.
    if (!anti) {
        const sBox box = SizeToBox(paper);
        alpha.modifyEdge(&box, SetInteriorFull);
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- view images

std::unique_ptr<TMTC> TPaper::makeViewImage2(int32_t idx, int32_t target)
{
    // The result is in paper coordinates and the caller owns it. Null means an unknown layer, a
    // target that is neither of the two, or an image that could not be had.
    const CLayerData* ld = getLayerData(idx);
    if (ld == nullptr || (target != wotLayer && target != wotVram)) return nullptr;
    auto v = std::make_unique<TMTC>();
    if (!v->Resize(m_paperSize.x, m_paperSize.y)) return nullptr;
    sBox all = SizeToBox(m_paperSize);
    // The fill goes down before any pixels are copied, so the places a smaller layer does not
    // reach keep it.
    v->maskImage(&all, 0xFFFFFFFFu, kViewFill);
    if (target == wotVram) {
        // The merged picture as the user sees it, brought up to date first.
        UpdateMergedImage(0, nullptr);
        // Fetched after the update, so that the picture just merged is the one copied.
        const TTC* m = GetVRAM();
        if (m == nullptr) return nullptr;
        // Copies rows of the paper's width, so the merged picture must be at least as large as the
        // paper.
        for (int32_t y = 0; y < m_paperSize.y; ++y)
            std::memcpy(v->pixelAt(0, y), m->pixelAt(0, y), size_t(m_paperSize.x) * sizeof(sBGRA));
    } else if (ld->LayerType() == ltRaster && ld->Image() != nullptr) {
        // The source box starts at the view position: with the view at (20, 10), paper pixel (0,
        // 0) is read from layer pixel (20, 10).
        ld->Image()->CopyToEx(*v, {0, 0}, sBox{ld->viewPos.x, ld->viewPos.y, m_paperSize.x, m_paperSize.y});
    } else if (ld->isTextLayer()) {
        // A text layer is drawn from its rendered image at the text box's origin. Without such an
        // image the view stays at its fill, as it does for a layer of another kind.
        if (const TMTC* ti = ld->textImage(0)) {
            const sPos at = ld->textBoxOrg();
            const sBox box = SizeToBox(*ti->PSZ());
            ti->bltPartEx2(*v, &at, &box, 255, MixPixelStd);
        }
    }
    return v;
}

// The older commands' view. It differs from makeViewImage2 in reading as 0 outside the layer and
// in merging the layers itself instead of copying the displayed picture, so the two can give
// different areas for the same seed.
std::unique_ptr<TMTC> TPaper::makeViewImage(int32_t idx, int32_t target)
{
    const CLayerData* ld = getLayerData(idx);
    if (ld == nullptr || (target != wotLayer && target != wotVram)) return nullptr;
    auto v = std::make_unique<TMTC>();
    if (!v->Resize(m_paperSize.x, m_paperSize.y)) return nullptr;
    sBox all = SizeToBox(m_paperSize);
    if (target == wotLayer) {
        v->maskImage(&all, 0xFFFFFFFFu, 0);
        // The whole layer is placed at the negative view position: with the view at (20, 10), its
        // corner lands at (-20, -10) and layer pixel (20, 10) falls on paper (0, 0).
        if (ld->Image() != nullptr)
            ld->Image()->bltTo(*v, {-ld->viewPos.x, -ld->viewPos.y}, SizeToBox(*ld->Image()->PSZ()), 255, true);
        return v;
    }
    // The canvas colour's own top byte is dropped and replaced by the visibility: 0x00F0E0D0
    // becomes 0xFFF0E0D0 when the canvas is shown and stays 0x00F0E0D0, with alpha 0, when it is
    // hidden.
    v->maskImage(&all, 0xFFFFFFFFu, (m_canvascolor & 0x00FFFFFFu) | (bVisCanvasCol ? 0xFF000000u : 0));
    // Layer sets and clipping groups are not evaluated here: every visible raster layer is laid
    // over the canvas from the bottom.
    for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
        const CLayerData* l = layerMngr->getLayer(i);
        if (!l->Visible() || l->LayerType() != ltRaster || l->Image() == nullptr) continue;
        const sBox src{l->viewPos.x, l->viewPos.y, m_paperSize.x, m_paperSize.y};
        // Over a visible canvas the ground is opaque and the layer's mode and opacity are applied
        // directly. Over a hidden one the ground starts transparent, so the layer's own mixing
        // routine is used.
        if (bVisCanvasCol) l->Image()->layerBltTo(*v, MakeLayerBlendAttr(l->Mode(), l->Trans()), {0, 0}, src);
        else l->mixToEx(*v, 0, {0, 0}, src, FVramMixVersion);
    }
    return v;
}

// ---------------------------------------------------------------- the current commands

bool TPaper::eventMagicWand2(TFlowImage& flow, int32_t idx, const sPos& pos, eMaskAddType mat, bool anti, bool undo,
                             int32_t target, int32_t limit)
{
    // The wand replaces an existing mask, so one must be active. Combination types beyond matAnd
    // are refused before any work is done.
    if (!maskMngr->hasActiveMask() || mat > matAnd) return false;
    CWaitCursorScope wait;
    const CAppProfile& prof = AppProfile();
    // A negative target or limit means the user's current setting; other values are taken as
    // given, which lets a recorded command repeat its own parameters.
    if (target < 0) target = prof.wandTarget;
    if (limit < 0) limit = prof.wandLimit;
    const uint8_t tol = Tolerance(limit);
    try {
        CLayerData* ld = BindFlow(*this, flow, idx);
        if (ld == nullptr) return false;
        // Declared once the binding has succeeded, so that each later exit, an exception included,
        // empties the channel.
        SClearAlpha clear{flow};
        std::unique_ptr<TMTC> view = makeViewImage2(idx, target);
        if (!view) return false;
        const sSize size = *ld->Image()->PSZ();
        TChannel& alpha = flow.Alpha();
        // The view lies in paper coordinates and the channel in the layer's; the view position
        // links the two. The channel covers the layer, which is why its size and view position are
        // passed on to the mask below.
        CQLFloodFiller filler(*view, alpha, ld->viewPos, SizeToRect(size), tol);
        alpha.PixelFill(0);
        filler.setAntiAlias(anti);
        // The incoming seed is a layer position while the search reads the view, hence the shift.
        // The recorded position stays the unshifted one, because playback passes through this line
        // again.
        if (!filler.FloodFill(Shift(pos, ld->viewPos, -1))) return false;
        return WandFromChannel(*this, *maskMngr, flow, idx, size, ld->viewPos, mat, undo, [&](int32_t) {
            // The target and tolerance that were used, so that playback fills the same area.
            const uint8_t opts[4] = {uint8_t(target), tol, uint8_t(anti ? 1 : 0), uint8_t(mat)};
            // Kind 9 marks the wand; eventFloodFill uses 7 for painting and 8 for erasing.
            eventMngr->pushEventFillCmd(uint16_t(idx), pos, opts, 9);
        });
    } catch (const std::bad_alloc&) {
        err_memHandler();
    }
    return false;
}

bool TPaper::eventFloodFill(TFlowImage& flow, int32_t idx, const sPos& pos, bool anti, bool erase, bool undo,
                            int32_t target, int32_t limit)
{
    CLayerData* ld = getLayerData(idx);
    // finishAreaFill paints with the active stroke's settings, so a fill without a stroke is
    // refused before any search.
    if (ld == nullptr || getActiveStroke() == nullptr) return false;
    const CMaskData* md = getActiveMaskData();
    // A mask object that holds no mask data does not restrict the fill.
    const bool bounded = md != nullptr && md->hasMask();
    if (bounded) {
        // A seed outside the enabled part of the selection fills nothing.
        sRect mr;
        if (!md->getMaskEnbRect(mr)) return false;
        // The enabled rectangle is moved to layer coordinates to be compared with pos, while the
        // mask value is read at the paper position. With the view at x 20, an enabled span of 30
        // to 60 becomes 50 to 80; a seed at 55 is inside and its mask value is read at 35.
        RectOffset(mr, ld->viewPos.x, ld->viewPos.y);
        const sPos doc = Shift(pos, ld->viewPos, -1);
        if (!RectContainsPoint(mr, pos) || md->getMaskValue(doc.x, doc.y) <= 0) return false;
    }
    CWaitCursorScope wait;
    const CAppProfile& prof = AppProfile();
    if (target < 0) target = prof.fillTarget;
    if (limit < 0) limit = prof.fillLimit;
    const uint8_t tol = Tolerance(limit);
    try {
        if (BindFlow(*this, flow, idx) == nullptr) return false;
        SClearAlpha clear{flow};
        std::unique_ptr<TMTC> view = makeViewImage2(idx, target);
        if (!view) return false;
        TChannel& alpha = flow.Alpha();
        const sRect paper = SizeToRect(m_paperSize);
        std::unique_ptr<CAbstractFloodFiller> filler;
        // With a selection the filler is also given the mask and the mask's own view position, so
        // that the search is bounded by it.
        if (bounded)
            filler = std::make_unique<CQLFloodFillerWithMask>(*view, alpha, ld->viewPos, md->viewPos, paper, tol,
                                                              *md->maskTC());
        else
            filler = std::make_unique<CQLFloodFiller>(*view, alpha, ld->viewPos, paper, tol);
        alpha.PixelFill(0);
        filler->setAntiAlias(anti);
        if (!filler->FloodFill(Shift(pos, ld->viewPos, -1))) return false;
        // The callback runs inside finishAreaFill after the area is known and before its pixels
        // change, which is what allows undoStockPart to keep the old ones.
        return finishAreaFill(flow, idx, erase, undo, [&](const sRect& r) {
            const uint8_t opts[4] = {uint8_t(target), tol, uint8_t(anti ? 1 : 0), 0};
            eventMngr->pushEventFillCmd(uint16_t(idx), pos, opts, erase ? 8 : 7);
            // When the old pixels cannot be kept, the whole undo history is dropped, since earlier
            // steps would no longer match the layer.
            if (!undoStockPart(idx, RectToBox(r), udcnImageBox)) disposeUndoAll();
        });
    } catch (const std::bad_alloc&) {
        err_memHandler();
    }
    return false;
}

// Expects the coverage in the flow image's channel, in layer coordinates. An empty channel, or one
// that misses the layer, returns false with nothing recorded or painted.
bool TPaper::finishAreaFill(TFlowImage& flow, int32_t idx, bool erase, bool undo,
                            const std::function<void(const sRect&)>& record)
{
    TStroke* stroke = getActiveStroke();
    CLayerData* ld = getLayerData(idx);
    // Stays empty until the area is known, so a failed fill reports an empty update rectangle.
    sRect r{0, 0, 0, 0};
    struct LastRect {
        TPaper& p;
        // A reference, so the destructor sees the rectangle as it is on leaving and not as it was
        // here.
        const sRect& r;
        const TFlowImage& f;
        ~LastRect()
        {
            // The rectangle is in layer coordinates; taking off the view position gives the paper
            // position that is reported.
            sRect d = r;
            RectOffset(d, -f.viewPos.x, -f.viewPos.y);
            p.SetLastUpdateRect(d);
        }
    } last{*this, r, flow};
    if (stroke == nullptr || ld == nullptr || ld->Image() == nullptr) return false;
    SetupStrokePixelFuncs(*stroke);
    stroke->SetDrawLayer(ActiveLayer());
    sRect found;
    // The search result goes into its own variable, so that a failed intersection cannot leave a
    // stray rectangle in r.
    if (!flow.Alpha().findRect(&found) || !RectIntersect(found, SizeToRect(*ld->Image()->PSZ()))) return false;
    r = found;
    const sBox box = RectToBox(r);
    // Must precede the painting: the callers' callbacks save the area's pixels or cut the channel
    // for the event here.
    if (undo) record(r);
    if (erase) flowBltAlphaEraseMask(flow, *stroke, box);
    else flowBltAlphaStd(flow, *stroke, box);
    // From here the layer has changed: the flow image is refreshed, then the reduced levels of the
    // painted area, then the preview.
    RefreshFlow(flow, idx, r, true);
    ld->updateMipmapCaches(r);
    ld->updatePreview();
    return true;
}

void TPaper::flowBltAlphaEraseMask(TFlowImage& flow, TStroke& stroke, const sBox& box)
{
    // A copy, because clipping shrinks the box to the flow image. Nothing is drawn when no part of
    // it remains.
    sBox b = box;
    if (!flow.Image().clipping(&b)) return;
    const int32_t idx = flow.LayerIndex();
    const CLayerData* ld = getLayerData(idx);
    if (ld == nullptr) return;
    // Brings the layer's current pixels for this box into the flow image first, as the erasing
    // below works on what is there.
    bltFromLayer(flow.Image(), idx, b.pos(), b, 255, false);
    CPaperPixelPipeline& pipe = strokeState().pipeline;
    // The final blend is exchanged for the erasing one when the stroke does not protect the mask;
    // otherwise the stroke's own blend stays in use.
    const bool swap = !stroke.m_bProtectMask;
    const fptrStrokeBlend old = swap ? pipe.setFinalBlend(AlphaErasePut) : nullptr;
    // The pipeline belongs to the shared stroke state, so the former blend is put back on leaving;
    // otherwise later strokes would go on erasing.
    struct Restore {
        CPaperPixelPipeline& p;
        bool swap;
        fptrStrokeBlend old;
        ~Restore()
        {
            if (swap) p.setFinalBlend(old);
        }
    } restore{pipe, swap, old};
    const sPos pos = b.pos();
    BltCoverageToTC(flow.Image(), flow.Alpha(), &pos, &b, GetLayerModeBgColor(ld->Mode()), stroke.OpaqueDWORD(), false);
}

// ---------------------------------------------------------------- the older commands

bool TPaper::eventMagicWand(TFlowImage& flow, int32_t idx, const sPos& pos, eMaskAddType mat, bool anti, bool undo)
{
    if (!maskMngr->hasActiveMask() || mat > matAnd) return false;
    CWaitCursorScope wait;
    const CAppProfile& prof = AppProfile();
    try {
        CLayerData* ld = BindFlow(*this, flow, idx);
        if (ld == nullptr) return false;
        std::unique_ptr<TMTC> view = makeViewImage(idx, prof.wandTarget);
        if (!view) return false;
        TChannel& alpha = flow.Alpha();
        // Also covers the two commands called below: their bindings must keep the channel, and it
        // is emptied after they return.
        SClearAlpha clear{flow};
        const sRect paper = SizeToRect(m_paperSize);
        CSeedFillTCWithAlpha filler(kSeedFillBudget, *view, alpha, paper);
        if (!RunOlderFill(filler, alpha, Shift(pos, ld->viewPos, -1), prof.wandLimit, anti, m_paperSize))
            return false;
        // The older search writes the channel at paper positions. With the view at (0, 0) these
        // are also layer positions and the layer's size describes the channel; with the view at
        // (20, 0) they differ, so the mask is made at the paper's size with offset 0.
        if (ld->viewPos.x > 0 || ld->viewPos.y > 0)
            return __eventMagicWandEx(flow, idx, pos, {0, 0}, m_paperSize, mat, anti, undo);
        return __eventMagicWand_Old(flow, idx, pos, mat, anti, undo);
    } catch (const std::bad_alloc&) {
        err_memHandler();
    }
    return false;
}

bool TPaper::eventSeedFill(TFlowImage& flow, int32_t idx, const sPos& pos, bool anti, bool erase, bool undo)
{
    if (getActiveStroke() == nullptr) return false;
    CWaitCursorScope wait;
    const CAppProfile& prof = AppProfile();
    try {
        CLayerData* ld = BindFlow(*this, flow, idx);
        if (ld == nullptr) return false;
        std::unique_ptr<TMTC> view = makeViewImage(idx, prof.fillTarget);
        if (!view) return false;
        TChannel& alpha = flow.Alpha();
        SClearAlpha clear{flow};
        const sRect paper = SizeToRect(m_paperSize);
        const CMaskData* md = getActiveMaskData();
        std::unique_ptr<CSeedFillTCWithAlpha> filler;
        // The selection bounds the search itself. Unlike eventFloodFill, no separate test of the
        // seed is made here.
        if (md != nullptr && md->hasMask())
            filler = std::make_unique<CSeedFillTCWithMask>(kSeedFillBudget, *view, alpha, paper, md->viewPos,
                                                           *md->maskTC());
        else
            filler = std::make_unique<CSeedFillTCWithAlpha>(kSeedFillBudget, *view, alpha, paper);
        if (!RunOlderFill(*filler, alpha, Shift(pos, ld->viewPos, -1), prof.fillLimit, anti, m_paperSize))
            return false;
        if (ld->viewPos.x > 0 || ld->viewPos.y > 0) {
            // The fill lies at paper positions; the layer's pixels start at its view position.
            const sSize size = *ld->Image()->PSZ();
            TChannel placed(size.x, size.y);
            // A channel without memory is turned into the exception, so that it ends in the same
            // handler as other failed allocations.
            if (!placed.isEnable()) throw std::bad_alloc();
            const sBox whole = SizeToBox(*alpha.PSZ());
            // The fill is moved by the view position: coverage at paper (100, 40) with the view at
            // (20, 10) goes to (120, 50).
            alpha.BltPart(placed, &ld->viewPos, &whole);
            // Emptied before the moved fill is copied back, so that no coverage remains at the old
            // place.
            alpha.PixelFill(0);
            placed.Blt(alpha, 0, 0);
            return __eventSeedFillEx(flow, idx, pos, ld->viewPos, size, anti, erase, undo);
        }
        return __eventSeedFill_Old(flow, idx, Shift(pos, ld->viewPos, -1), anti, erase, undo);
    } catch (const std::bad_alloc&) {
        err_memHandler();
    }
    return false;
}


// Takes the finished channel from the flow image and does no search, so the caller must have
// filled it for the layer's full size.
bool TPaper::__eventMagicWand_Old(TFlowImage& flow, int32_t idx, const sPos& pos, eMaskAddType mat, bool anti,
                                  bool undo)
{
    CLayerData* ld = BindFlow(*this, flow, idx);
    if (ld == nullptr || !maskMngr->hasActiveMask() || mat > matAnd) return false;
    const sSize size = *ld->Image()->PSZ();
    return WandFromChannel(*this, *maskMngr, flow, idx, size, ld->viewPos, mat, undo, [&](int32_t midx) {
        const CAppProfile& prof = AppProfile();
        sRect rect;
        std::vector<uint8_t> bytes;
        // Cuts the selected part out of the channel for the event, which therefore carries the
        // result and not just the settings. This must happen before WandFromChannel leaves and
        // empties the channel.
        CutSelectionChannel(flow.Alpha(), size, rect, bytes);
        const uint8_t opts[3] = {uint8_t(prof.wandTarget), uint8_t(prof.wandLimit), uint8_t(anti ? 1 : 0)};
        eventMngr->pushEventAlpha(uint16_t(idx), uint16_t(midx), 1, opts, uint16_t(mat), size.x, size.y, pos, rect,
                                  bytes.data());
    });
}

bool TPaper::__eventMagicWandEx(TFlowImage& flow, int32_t idx, const sPos& pos, const sPos& ofs, const sSize& sz,
                                eMaskAddType mat, bool anti, bool undo)
{
    if (BindFlow(*this, flow, idx) == nullptr || !maskMngr->hasActiveMask() || mat > matAnd) return false;
    // The event and the mask both read sz pixels from the channel, so a size that is empty or
    // larger than the channel is refused.
    if (sz.x <= 0 || sz.y <= 0 || sz.x > flow.Alpha().Width() || sz.y > flow.Alpha().Height()) return false;
    return WandFromChannel(*this, *maskMngr, flow, idx, sz, ofs, mat, undo, [&](int32_t midx) {
        const CAppProfile& prof = AppProfile();
        sRect rect;
        std::vector<uint8_t> bytes;
        CutSelectionChannel(flow.Alpha(), sz, rect, bytes);
        // The combination type and the anti-alias flag share one value: type 2 with anti-aliasing
        // is stored as 0x102.
        eventMngr->pushEventAlphaEx(uint16_t(idx), uint16_t(midx), 3, uint8_t(prof.wandTarget),
                                    uint8_t(prof.wandLimit), uint16_t(mat | (anti ? 0x100 : 0)), sz, pos, ofs, rect,
                                    bytes.data());
    });
}

bool TPaper::__eventSeedFill_Old(TFlowImage& flow, int32_t idx, const sPos& pos, bool anti, bool erase, bool undo)
{
    CLayerData* ld = BindFlow(*this, flow, idx);
    if (ld == nullptr) return false;
    // Reloads the flow image after the fill but does not empty the channel; that is left to the
    // caller's guard.
    struct Reload {
        TPaper& p;
        TFlowImage& f;
        int32_t i;
        ~Reload() { p.SetFlow(f, i, true); }
    } reload{*this, flow, idx};
    const sSize size = *ld->Image()->PSZ();
    return finishAreaFill(flow, idx, erase, undo, [&](const sRect& r) {
        const CAppProfile& prof = AppProfile();
        sRect rect;
        std::vector<uint8_t> bytes;
        CutSelectionChannel(flow.Alpha(), size, rect, bytes);
        const uint8_t opts[3] = {uint8_t(prof.fillTarget), uint8_t(prof.fillLimit), uint8_t(anti ? 1 : 0)};
        // Kind 4 erases and 0 paints. The event stores the cut channel with its own rectangle,
        // while the undo step keeps the rectangle that is really painted.
        eventMngr->pushEventAlpha(uint16_t(idx), uint16_t(getActiveMaskIndex()), erase ? 4 : 0, opts, 0, size.x,
                                  size.y, pos, rect, bytes.data());
        if (!undoStockPart(idx, RectToBox(r), udcnImageBox)) disposeUndoAll();
    });
}

// Gives the layer the size sz at ofs, replacing its data, and then fills. The undo step therefore
// holds a whole layer and not a part of its pixels.
bool TPaper::__eventSeedFillEx(TFlowImage& flow, int32_t idx, const sPos& pos, const sPos& ofs, const sSize& sz,
                               bool anti, bool erase, bool undo)
{
    CLayerData* ld = BindFlow(*this, flow, idx);
    // The resized layer may be larger than the paper, never absurdly so.
    if (ld == nullptr || sz.x <= 0 || sz.y <= 0 || sz.x > kMaxLayerEdgeForFill || sz.y > kMaxLayerEdgeForFill)
        return false;
    struct Reload {
        TPaper& p;
        TFlowImage& f;
        int32_t i;
        ~Reload() { p.SetFlow(f, i, true); }
    } reload{*this, flow, idx};
    sRect r;
    // Checked before the layer is replaced, so an empty fill leaves the document as it was.
    if (!flow.Alpha().findRect(&r)) return false;
    try {
        // The region survives the flow image taking the new layer's size.
        TChannel region(flow.Alpha());
        if (!region.isEnable()) return false;
        CLayerDataPtr resized = ld->createResizeLayer(sz, ofs);
        if (!resized) return false;
        resized->copyAttr(*ld, true);
        // Read now, because resized is empty once it has been moved into the layer manager.
        const int32_t newID = resized->getUniqueID();
        // After this ld points to the former layer, which former owns. The layer in the document
        // has to be looked up by idx, as finishAreaFill does.
        CLayerDataPtr former = layerMngr->replaceLayerData(idx, std::move(resized));
        if (!former) return false;
        SetFlow(flow, idx, true);
        // Loading the new layer may leave the channel in any state, so it is emptied before the
        // saved region goes back.
        flow.Alpha().PixelFill(0);
        region.Blt(flow.Alpha(), 0, 0);
        // The callback gives away the former layer and so can run just once. Without undo it does
        // not run, and the former layer is released when this block ends.
        return finishAreaFill(flow, idx, erase, undo, [&](const sRect&) {
            const CAppProfile& prof = AppProfile();
            sRect rect;
            std::vector<uint8_t> bytes;
            // Cut from the saved copy, which is not affected by the flow image's change of size.
            CutSelectionChannel(region, sz, rect, bytes);
            eventMngr->pushEventAlphaEx(uint16_t(idx), uint16_t(getActiveMaskIndex()), erase ? 5 : 2,
                                        uint8_t(prof.fillTarget), uint8_t(prof.fillLimit),
                                        uint16_t(anti ? 0x100 : 0), sz, pos, ofs, rect, bytes.data());
            // The step holds the former layer; it exchanges the two again.
            SLayerUndoValues v;
            // The step needs the layer's place, the new layer's ID and the former layer itself;
            // former is empty afterwards.
            v.p0 = idx;
            v.p1 = newID;
            v.obj = std::move(former);
            if (!pushLayerUndo(udcnComplexReplaceLayer, v)) disposeUndoAll();
        });
    } catch (const std::bad_alloc&) {
        err_memHandler();
    }
    return false;
}
