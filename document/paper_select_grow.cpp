// Growing and shrinking a selection: by one pixel (the older inflate and deflate) and by a count
// of pixels with the selection helpers' round element.
#include <algorithm>
#include <new>
#include <utility>

#include "aids/select_morph.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_select_steps.h"
#include "events/event_mngr.h"
#include "image/utils_cursor.h"

namespace {

// The non-zero rectangle of a mask in paper coordinates; empty when it selects nothing.
sRect EnabledRect(const CMaskData* md)
{
    sRect r{0, 0, 0, 0};
    if (md == nullptr || !md->hasMask() || !md->getMaskEnbRect(r))
        return {0, 0, 0, 0};
    return r;
}

// An empty r changes nothing. An empty acc is overwritten instead of merged, so its placeholder
// corner at 0, 0 never counts: {0, 0, 0, 0} grown by {50, 60, 70, 80} gives {50, 60, 70, 80}.
void GrowBy(sRect& acc, const sRect& r)
{
    if (r.x1 <= r.x0 || r.y1 <= r.y0)
        return;
    if (acc.x1 <= acc.x0 || acc.y1 <= acc.y0)
        acc = r;
    else
        RectUnion(acc, r);
}

// Installs the grown or shrunk mask nmd built from mask midx: title, levels, preview, the
// update rectangle (old and new selection) and, with undo, the event and the step.
bool InstallInflated(TPaper& p, int32_t idx, int32_t midx, bool inf, int32_t method, const CMaskData& old,
                     std::unique_ptr<CMaskData> nmd, sRect update, bool undo)
{
    // The new mask gets its caption, levels and preview before replaceMask puts it in the list,
    // and old is read while it is still the mask at midx.
    nmd->setCaption(old.Caption());
    nmd->maskTC()->shrinkMemory();
    nmd->updateMipmap();
    // update arrives holding the old selection. Adding the new one covers both the pixels lost by
    // shrinking and those gained by growing.
    GrowBy(update, EnabledRect(nmd.get()));
    nmd->makePreview(p.PaperSize().x, p.PaperSize().y);
    // The id is read now because replaceMask takes nmd by reference, and what nmd holds after that
    // call is moved into the undo step.
    const int32_t id = nmd->getUniqueID();
    if (!p.__getMaskMngr()->replaceMask(midx, nmd))
        return false;
    p.SetLastUpdateRect(update);
    p.EnableSelection();
    if (undo) {
        // Both inflate commands record under the same number 10. method tells them apart, 0 from
        // eventSelectInflate and 1 from eventSelectInflate2, and inf gives the direction.
        p.__getEventMngr()->pushEventSelectCmdData2(uint16_t(idx), uint16_t(midx), int32_t(inf), method, 10);
        PushMaskStep(p, udcnMaskReplace, idx, midx, id, 0, std::move(nmd));
    }
    return true;
}

}  // namespace

bool TPaper::eventSelectInflate(TFlowImage&, int32_t idx, int32_t midx, bool inf, bool undo)
{
    midx = ResolveMaskIndex(*this, midx);
    CMaskData* md = maskMngr->getMask(midx);
    if (!hasActiveMaskImage() || md == nullptr || !md->hasMask())
        return false;
    try {
        sRect update = EnabledRect(md);
        // The result has the same size as the old mask, so a selection cannot grow past the edge
        // of its image here; eventSelectInflate2 enlarges the image first.
        auto nmd = std::make_unique<CMaskData>(md->getIndex(), md->maskTC()->PSZ()->x, md->maskTC()->PSZ()->y);
        // The constructor can leave the mask without an image instead of throwing, so that case is
        // turned into bad_alloc and ends in the same handler.
        if (!nmd->hasMask())
            throw std::bad_alloc();
        const bool ok = inf ? nmd->maskTC()->makeInflateFast_Old(*md->maskTC()) : nmd->maskTC()->makeDeflateFast(*md->maskTC());
        if (!ok)
            return false;
        // The position must be set before InstallInflated, which measures the new selection in
        // paper coordinates.
        nmd->viewPos = md->viewPos;
        return InstallInflated(*this, idx, midx, inf, 0, *md, std::move(nmd), update, undo);
    } catch (const std::bad_alloc&) {
        err_memHandler();
        return false;
    }
}

bool TPaper::eventSelectInflate2(TFlowImage&, int32_t idx, int32_t midx, bool inf, bool undo)
{
    midx = ResolveMaskIndex(*this, midx);
    CMaskData* md = maskMngr->getMask(midx);
    sRect E;
    // An image that selects nothing is refused too, since there is no edge to move.
    if (md == nullptr || !md->hasMask() || !md->getMaskEnbRect(E))
        return false;
    try {
        sRect update = E;
        sRect O;
        md->getMaskRect(O);
        // A selection touching its image's edge gets one more pixel on that side, so that growing
        // it is not cut off.
        const int32_t l = E.x0 == O.x0, t = E.y0 == O.y0, r = E.x1 == O.x1, b = E.y1 == O.y1;
        const sSize sz = *md->maskTC()->PSZ();
        const CBlockVCH* src = md->maskTC();
        std::unique_ptr<CBlockVCH> enlarged;
        if (l || t || r || b) {
            // The flags count as 0 or 1 pixel. A 100 pixel wide mask selected up to both its left
            // and right edge becomes 102 wide, and its old pixel (0, 0) lands at (l, t).
            enlarged = std::make_unique<CBlockVCH>(sz.x + l + r, sz.y + t + b);
            if (!enlarged->isEnable() || !enlarged->copyArea(*src, l, t))
                throw std::bad_alloc();
            src = enlarged.get();
        }
        auto nmd = std::make_unique<CMaskData>(md->getIndex(), src->PSZ()->x, src->PSZ()->y);
        if (!nmd->hasMask())
            throw std::bad_alloc();
        const bool ok = inf ? nmd->maskTC()->makeInflateFast(*src) : nmd->maskTC()->makeDeflateFast(*src);
        if (!ok)
            return false;
        // viewPos is where the paper's origin lies in the mask, so pixels added at the left or top
        // push it along. With viewPos.x 0 and l 1, old column 0 is now column 1, and viewPos.x 1
        // keeps it at paper column 0.
        nmd->viewPos = {md->viewPos.x + l, md->viewPos.y + t};
        return InstallInflated(*this, idx, midx, inf, 1, *md, std::move(nmd), update, undo);
    } catch (const std::bad_alloc&) {
        err_memHandler();
        return false;
    }
}

bool TPaper::morphSelection(int32_t AMaskIndex, int32_t count, int32_t shape, bool undo, bool expand)
{
    AMaskIndex = ResolveMaskIndex(*this, AMaskIndex);
    CMaskData* md = maskMngr->getMask(AMaskIndex);
    if (md == nullptr || !md->hasMask() || count <= 0 || count > kMaxSelectMorphCount)
        return false;
    sRect update = EnabledRect(md);
    // Set before the work starts, so the old selection is the update rectangle even if the helper
    // fails. On success it is widened below.
    SetLastUpdateRect(update);
    CWaitCursorScope wait;
    try {
        TChannel ch;
        sPos origin{0, 0};
        // The helper fills ch and sets origin, and both go to replaceMask together with the size
        // ch has by then.
        const bool ok = expand ? ExpandSelection(ch, md->maskTC(), md->viewPos, count, origin, shape)
                               : ContractSelection(ch, md->maskTC(), md->viewPos, count, origin, shape);
        if (!ok)
            return false;
        CMaskDataPtr former;
        if (!maskMngr->replaceMask(AMaskIndex, ch, *ch.PSZ(), origin, former, matNew))
            return false;
        EnableSelection();
        if (undo) {
            // The shape goes in the upper 16 bits and the count in the lower 16: shape 1 with
            // count 5 gives 0x10005, or 65541. The direction is not packed; it is told by the
            // command number, 25 or 26.
            const int32_t packed = int32_t((uint32_t(shape) << 16) | (uint32_t(count) & 0xFFFF));
            eventMngr->pushEventSelectCmdData2(uint16_t(ActiveLayer()), uint16_t(AMaskIndex), packed, 0,
                                               expand ? 25 : 26);
            PushMaskStep(*this, udcnMaskReplace, ActiveLayer(), AMaskIndex,
                         maskMngr->getMask(AMaskIndex)->getUniqueID(), 0, std::move(former));
        }
        // The mask is fetched again by index, because the one md pointed to has been replaced.
        GrowBy(update, EnabledRect(maskMngr->getMask(AMaskIndex)));
        SetLastUpdateRect(update);
        return true;
    } catch (const std::bad_alloc&) {
        err_memHandler();
        return false;
    }
}

bool TPaper::eventSelectExpand(int32_t AMaskIndex, int32_t AExpandCount, int32_t AShape, bool AUndo)
{
    return morphSelection(AMaskIndex, AExpandCount, AShape, AUndo, true);
}

bool TPaper::eventSelectContract(int32_t AMaskIndex, int32_t AContractCount, int32_t AShape, bool AUndo)
{
    return morphSelection(AMaskIndex, AContractCount, AShape, AUndo, false);
}
