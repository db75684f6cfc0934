// Selections drawn from shapes, from the whole layer and from text shapes.
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "aids/text_render.h"
#include "brush/fill_mngr.h"
#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_select_steps.h"
#include "events/event_mngr.h"
#include "image/utils_cursor.h"

namespace {

// The layer a selection is drawn over, with the flow image bound to it and its alpha channel
// large enough; nullptr when the layer cannot take one.
CLayerData* BindSelectionLayer(TPaper& paper, TFlowImage& flow, int32_t idx)
{
    CLayerData* ld = paper.getLayerData(idx);
    if (ld == nullptr || ld->Image() == nullptr)
        return nullptr;
    // The result of binding is checked through flow itself below: its layer index must be idx and
    // its alpha channel must cover the layer. A larger channel is accepted, so callers pass the
    // layer's size along with it.
    paper.SetFlow(flow, idx, false);
    const sSize& sz = *ld->Image()->PSZ();
    if (flow.LayerIndex() != idx || flow.Alpha().Width() < sz.x || flow.Alpha().Height() < sz.y)
        return nullptr;
    return ld;
}

// viewPos is the position of the paper's origin in the layer. With viewPos (10, 20), paper point
// (5, 5) is layer point (15, 25).
sFPos PaperToLayer(const sFPos& p, const CLayerData& ld)
{
    return {p.x + float(ld.viewPos.x), p.y + float(ld.viewPos.y)};
}

}  // namespace

// The result is in layer coordinates. The active mask narrows it only when AClipMask is set, masks
// are enabled and the mask has an image; otherwise the whole layer is returned.
sRect TPaper::getFillClipRect(int32_t idx, bool AClipMask) const
{
    const CLayerData* ld = getLayerData(idx);
    if (ld == nullptr || ld->Image() == nullptr)
        return {0, 0, 0, 0};
    sRect clip = SizeToRect(*ld->Image()->PSZ());
    const CMaskData* md = getActiveMaskData();
    if (AClipMask && bEnbMask && md != nullptr && md->hasMask()) {
        sRect e;
        // An enabled mask that selects nothing leaves nothing to fill, so the answer is an empty
        // rectangle and not the whole layer.
        if (!md->getMaskEnbRect(e))
            return {0, 0, 0, 0};
        // The selection is moved from paper to layer coordinates before it is cut: with viewPos.x
        // 10, paper columns 0 to 50 become layer columns 10 to 60.
        RectOffset(e, ld->viewPos.x, ld->viewPos.y);
        if (!RectIntersect(clip, e))
            return {0, 0, 0, 0};
    }
    return clip;
}

// The common frame of the shape commands. init draws the shape into the flow's alpha in layer
// coordinates and returns the number of rows, where 0 or less means failure; record writes the
// event and runs only with undo, after the mask has been replaced.
template <class Init, class Record>
bool TPaper::selectShape(TFlowImage& flow, int32_t idx, eMaskAddType mat, bool undo, Init&& init, Record&& record)
{
    if (!maskMngr->hasActiveMask())
        return false;
    CWaitCursorScope wait;
    try {
        CLayerData* ld = BindSelectionLayer(*this, flow, idx);
        if (ld == nullptr)
            return false;
        const sSize size = *ld->Image()->PSZ();
        // The coverage of a selection is drawn at full strength, whatever the brush's opacity.
        TStroke stroke(5);
        stroke.setOpaque(1.0f);
        TChannel& alpha = flow.Alpha();
        // Coverage left in the channel would become part of the selection, because replaceMask
        // reads the channel over the whole layer size.
        alpha.PixelFill(0);
        // Empties the channel again on each way out from here, including early returns and
        // exceptions, so the drawn shape does not stay behind in the flow.
        struct Clear {
            TChannel& a;
            ~Clear() { a.PixelFill(0); }
        } clearAfter{alpha};
        // The clip is the full layer and not getFillClipRect, so the current selection does not
        // cut the new shape. How the two combine is left to mat in replaceMask.
        const int32_t rows = init(stroke, SizeToRect(size), *ld, alpha);
        if (rows <= 0)
            return false;
        const int32_t midx = getActiveMaskIndex();
        CMaskDataPtr former;
        // former receives the mask for the undo step. Until this call succeeds the mask list is
        // unchanged, so a shape that fails to draw leaves the selection as it was.
        if (!maskMngr->replaceMask(midx, alpha, size, ld->viewPos, former, mat))
            return false;
        EnableSelection();
        if (undo) {
            record(midx);
            // The id is that of the mask now at midx, while the step takes ownership of former.
            PushMaskStep(*this, udcnMaskReplace, idx, midx, maskMngr->getMask(midx)->getUniqueID(), 0,
                         std::move(former));
        }
        return true;
    } catch (const std::bad_alloc&) {
        err_memHandler();
        return false;
    }
}

bool TPaper::eventSelectRect(TFlowImage& flow, int32_t idx, const sFPos& p0, const sFPos& p1, eMaskAddType mat,
                             bool undo)
{
    // Only the drawing uses converted points. The event stores p0 and p1 in paper coordinates as
    // they came in, so a repeat of the command has to convert them again.
    return selectShape(flow, idx, mat, undo, [&](TStroke& s, const sRect& clip, const CLayerData& ld, TChannel& a) {
        CFillMngr f(nullptr, s, clip);
        f.setAlphaMode(255);
        if (!f.initBoxFill(PaperToLayer(p0, ld), PaperToLayer(p1, ld)))
            return 0;
        return f.boxFill(a);
    }, [&](int32_t midx) { eventMngr->pushEventSelectDrawCmd(uint16_t(idx), uint16_t(midx), uint8_t(mat), p0, p1, 16); });
}

bool TPaper::eventSelectEllipse(TFlowImage& flow, int32_t idx, int32_t ver, const sFPos& p0, const sFPos& p1,
                                eMaskAddType mat, bool undo)
{
    return selectShape(flow, idx, mat, undo, [&](TStroke& s, const sRect& clip, const CLayerData& ld, TChannel& a) {
        CEllipseFiller f(nullptr, s, clip, ver);
        f.setAlphaMode(255);
        if (!f.initEllipseFill(PaperToLayer(p0, ld), PaperToLayer(p1, ld)))
            return 0;
        return f.ellipseFill(a);
    }, [&](int32_t midx) { eventMngr->pushEventSelectDrawCmd(uint16_t(idx), uint16_t(midx), uint8_t(mat), p0, p1, 19); });
}

bool TPaper::eventSelectPolygon(TFlowImage& flow, int32_t idx, const sFPos* plist, int32_t n, eMaskAddType mat,
                                bool undo)
{
    // A recording carries at most 65535 points.
    if (plist == nullptr || n < 3 || n > 0xFFFF)
        return false;
    return selectShape(flow, idx, mat, undo, [&](TStroke& s, const sRect& clip, const CLayerData& ld, TChannel& a) {
        // A converted copy is drawn, leaving plist in paper coordinates for the event. It is
        // declared before the filler, so the points outlive the object that is handed a pointer to
        // them.
        std::vector<sFPos> pts(plist, plist + n);
        for (sFPos& p : pts)
            p = PaperToLayer(p, ld);
        CPolygonFiller f(nullptr, s, clip);
        f.setAlphaMode(255);
        if (!f.initPolygonFill(pts.data(), n))
            return 0;
        return f.polygonFill(a);
    }, [&](int32_t midx) {
        eventMngr->pushEventSelectPoly(uint16_t(idx), uint16_t(midx), uint8_t(mat), std::vector<sFPos>(plist, plist + n));
    });
}

bool TPaper::eventSelectAll(TFlowImage& flow, int32_t idx, bool undo)
{
    return selectShape(flow, idx, matNew, undo, [&](TStroke&, const sRect& clip, const CLayerData&, TChannel& a) {
        // fillBox only reports success, so the layer's height stands in for the row count that
        // selectShape expects; a failed fill gives 0 and ends the command.
        return a.fillBox(clip.x0, clip.y0, clip.x1 - clip.x0, clip.y1 - clip.y0, 255) ? clip.y1 - clip.y0 : 0;
    }, [&](int32_t midx) { eventMngr->pushEventSelectCmd(uint16_t(idx), uint16_t(midx), 20); });
}

// Turns what is already in the flow's alpha into a selection. The caller must have bound flow to
// idx and drawn the coverage first, as nothing is cleared or drawn here.
bool TPaper::eventSelectText(TFlowImage& flow, int32_t idx, const sBox& box, eMaskAddType mat, bool undo)
{
    (void)box;
    if (!maskMngr->hasActiveMask())
        return false;
    CLayerData* ld = getLayerData(idx);
    if (ld == nullptr || ld->Image() == nullptr || flow.LayerIndex() != idx)
        return false;
    const sSize size = *ld->Image()->PSZ();
    TChannel& alpha = flow.Alpha();
    // Declared ahead of the size check, so a channel that is too small is emptied as well. The
    // returns above this point leave it untouched.
    struct Clear {
        TChannel& a;
        ~Clear() { a.PixelFill(0); }
    } clearAfter{alpha};
    if (alpha.Width() < size.x || alpha.Height() < size.y)
        return false;
    try {
        const int32_t midx = getActiveMaskIndex();
        CMaskDataPtr former;
        if (!maskMngr->replaceMask(midx, alpha, size, ld->viewPos, former, mat))
            return false;
        EnableSelection();
        // Only the undo step is pushed here; eventSelectTextMask writes its event itself once this
        // call has succeeded.
        if (undo)
            PushMaskStep(*this, udcnMaskReplace, idx, midx, maskMngr->getMask(midx)->getUniqueID(), 0,
                         std::move(former));
        return true;
    } catch (const std::bad_alloc&) {
        err_memHandler();
        return false;
    }
}

bool TPaper::eventSelectTextMask(TFlowImage& flow, int32_t idx, TFontList& list, const sPos& origin,
                                 eMaskAddType mat, bool undo)
{
    CLayerData* ld = BindSelectionLayer(*this, flow, idx);
    if (ld == nullptr || !maskMngr->hasActiveMask() || !CreateTextGlyphImages(&list, true))
        return false;
    const sSize size = *ld->Image()->PSZ();
    TChannel& alpha = flow.Alpha();
    // eventSelectText takes the channel as it finds it, so old coverage has to go before the text
    // is drawn.
    alpha.PixelFill(0);
    sRect drawn{origin.x, origin.y, origin.x, origin.y};
    DrawTextMask(&list, origin, drawn, alpha);
    sRect rect;
    std::vector<uint8_t> bytes;
    // The bytes must be cut out now, because eventSelectText empties the channel before it
    // returns. The rectangle is measured from the pixels themselves, not taken from drawn.
    CutSelectionChannel(alpha, size, rect, bytes);
    // No pixel was covered, for instance when the text lies wholly outside the layer.
    // eventSelectText is not reached, so the channel is cleared here.
    if (rect.x1 <= rect.x0) {
        alpha.PixelFill(0);
        return false;
    }
    const int32_t midx = getActiveMaskIndex();
    if (!eventSelectText(flow, idx, RectToBox(rect), mat, undo))
        return false;
    if (undo) {
        // The shapes themselves are recorded, so playback needs no fonts; the combining mode
        // travels in the first option byte.
        const uint8_t options[3] = {uint8_t(mat), 0, 0};
        // rect and bytes hold just the covered part, while size gives the full layer area they
        // were cut from.
        eventMngr->pushEventAlpha(uint16_t(idx), uint16_t(midx), 17, options, 0, size.x, size.y, sPos{0, 0}, rect,
                                  bytes.data());
    }
    return true;
}
