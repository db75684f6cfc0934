// The document's mask-list commands and selection queries.
#include <algorithm>
#include <utility>

#include "aids/text_data.h"
#include "document/chunk_io.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_select_steps.h"
#include "document/undo_mngr.h"
#include "document/undo_ruler_mask.h"
#include "events/event_mngr.h"
#include "image/utils_cursor.h"
#include "image/utils_keys.h"
#include "base/profile.h"

// A negative index stands for the active mask. The result can still name no mask, so the commands
// here check it before use.
int32_t ResolveMaskIndex(const TPaper& paper, int32_t midx)
{
    return midx < 0 ? paper.getActiveMaskIndex() : midx;
}

// Puts enable in the upper half and visible in the lowest bit: both on gives 65537, enable alone
// 65536 and visible alone 1.
int32_t PackMaskState(bool enable, bool visible) { return (int32_t(enable) << 16) | int32_t(visible); }

// Files a mask step after the change has been made. The meaning of p1 to p3 depends on cn.
// Ownership of obj passes to the step, while ref is a plain pointer.
bool PushMaskStep(TPaper& paper, udCmdName cn, int32_t layerIdx, int32_t p1, int32_t p2, int32_t p3,
                  std::unique_ptr<CMaskData> obj, CMaskData* ref)
{
    CUndoMngrEx* undo = paper.getUndoMngr();
    CMaskMngr* masks = paper.__getMaskMngr();
    bool pushed = false;
    if (undo != nullptr && masks != nullptr) {
        SMaskUndoValues v;
        v.layerIdx = layerIdx;
        v.p1 = p1;
        v.p2 = p2;
        v.p3 = p3;
        v.obj = std::move(obj);
        v.ref = ref;
        // A state step changes two switches of the paper rather than a mask, so it gets a callback
        // for them. The callback holds the paper by reference and must not outlive it.
        if (cn == udcnMaskState)
            v.applyState = [&paper](bool enable, bool visible) {
                paper.setMaskEnable(enable);
                paper.setMaskVisible(visible);
            };
        pushed = undo->pushRecord(MakeMaskUndoRecord(*masks, paper.getLayerData(layerIdx), cn, std::move(v)));
    }
    // The change has already happened, so without its step the older ones would be undone against
    // a state they do not fit. The whole history is dropped instead.
    if (!pushed)
        paper.disposeUndoAll();
    return pushed;
}

void CutSelectionChannel(const TChannel& ch, const sSize& size, sRect& rect, std::vector<uint8_t>& bytes)
{
    // Both results are reset first, so an empty selection, or one wholly outside size, leaves a
    // zero rectangle and no bytes.
    rect = {0, 0, 0, 0};
    bytes.clear();
    sRect r;
    if (!ch.findRect(&r) || !RectIntersect(r, SizeToRect(size)))
        return;
    rect = r;
    // The right and bottom edges are exclusive. A rectangle from (2, 1) to (5, 3) is 3 wide and 2
    // high, so 6 bytes are reserved.
    const int32_t w = r.x1 - r.x0;
    // Appended row by row: a kept vector grown to size would be zeroed first, a pass over the
    // whole selection for bytes the rows overwrite.
    bytes.reserve(size_t(w) * size_t(r.y1 - r.y0));
    // Rows follow each other without padding, so pixel (x, y) lies at (y - y0) * w + (x - x0). In
    // that rectangle pixel (4, 2) is byte 5, the last one.
    for (int32_t y = r.y0; y < r.y1; ++y)
        bytes.insert(bytes.end(), ch.seek(r.x0, y), ch.seek(r.x0, y) + w);
}

bool CEventAhead::Recording(const CEventMngr* m, bool undo) { return undo && m != nullptr && m->isRecording(); }

CEventAhead::~CEventAhead()
{
    // A guard that still holds its manager takes back the newest event, as after a command that
    // returned early. No other event may therefore be pushed while a guard is open.
    if (m_ != nullptr)
        m_->removeLastEvent();
}

namespace {

// (new index << 16) | former active index: what insert steps give back on undo and redo.
int32_t InsertActivePair(int32_t newIndex, int32_t formerActive)
{
    // New index 3 with former index 2 gives 0x00030002. The mask keeps a former index of -1 in the
    // lower half as 0xFFFF; without it the sign bits would overwrite the new index.
    return int32_t((uint32_t(newIndex) << 16) | (uint32_t(formerActive) & 0xFFFF));
}

}  // namespace

// ---- queries ----

bool TPaper::hasActiveMask() const { return maskMngr->hasActiveMask(); }

bool TPaper::hasActiveMaskImage() const
{
    // An entry can be active and yet hold no mask, so both are tested.
    const CMaskData* md = maskMngr->getActiveMask();
    return md != nullptr && md->hasMask();
}

bool TPaper::isActiveMaskExtend() const { return maskMngr->hasExtendSize(-1, m_paperSize); }

int32_t TPaper::getActiveMaskIndex() const { return maskMngr->getCurIndex(); }

CMaskData* TPaper::getActiveMaskData() const { return maskMngr->getActiveMask(); }

CMaskData* TPaper::getMaskData(int32_t idx) const { return maskMngr->getMask(idx); }

int32_t TPaper::getMaskCount() const { return maskMngr->getMaskCount(); }

int32_t TPaper::getViewMaskValue(const sPos& pos, int32_t AIndex) const
{
    return getViewMaskValue(pos.x, pos.y, AIndex);
}

int32_t TPaper::getViewMaskValue(int32_t AX, int32_t AY, int32_t AIndex) const
{
    return maskMngr->getMaskValue(AX, AY, AIndex);
}

void TPaper::EnableSelection()
{
    // Sets both switches directly, with no event or undo step, unlike eventMaskEnable and
    // eventMaskVisible.
    bEnbMask = true;
    bVisMask = true;
}

eMaskAddType TPaper::getMaskAddType() const
{
    // With no selection to combine with, the keys are ignored and a new one is started.
    if (!hasActiveMaskImage())
        return matNew;
    const bool shift = IsKeyDown(vkShift), alt = IsKeyDown(vkMenu), ctrl = IsKeyDown(vkControl);
    if (!AppProfile().UseOldShortCut) {
        // The pair is tested before the single keys, otherwise Shift with Alt would already be
        // taken as add.
        if (shift && alt)
            return matAnd;
        if (shift)
            return matAdd;
        return alt ? matSub : matNew;
    }
    // The old shortcuts use Ctrl where the others use Alt, with the same order of tests.
    if (shift && ctrl)
        return matAnd;
    if (shift)
        return matAdd;
    return ctrl ? matSub : matNew;
}

TSelectMng& TPaper::getSelectMng()
{
    // Created on first use with the paper size of that moment. Later calls return the same object.
    if (!m_select)
        m_select = std::make_unique<TSelectMng>(m_paperSize.x, m_paperSize.y);
    return *m_select;
}

// ---- the mask list ----

bool TPaper::eventSelectDelete(TFlowImage&, int32_t idx, bool undo)
{
    const int32_t midx = getActiveMaskIndex();
    CMaskDataPtr former;
    // The entry stays in the list and only its contents go, which is why getMask(midx) can still
    // be asked for its id below. The old contents move into former.
    if (!hasActiveMaskImage() || !maskMngr->deleteMask(midx, former))
        return false;
    if (!undo) {
        // The emptied mask is gone for good: steps that could bring it back are dropped.
        disposeUndoAll();
        return true;
    }
    eventMngr->pushEventSelectCmd(uint16_t(idx), uint16_t(midx), 1);
    PushMaskStep(*this, udcnMaskReplace, idx, midx, maskMngr->getMask(midx)->getUniqueID(), 0, std::move(former));
    return true;
}

bool TPaper::eventSelectInvert(TFlowImage&, int32_t idx, bool undo)
{
    const int32_t midx = getActiveMaskIndex();
    CMaskDataPtr former;
    if (!hasActiveMaskImage() || !maskMngr->invertMaskEx(midx, former))
        return false;
    maskMngr->updatePreview();
    if (undo) {
        eventMngr->pushEventSelectCmd(uint16_t(idx), uint16_t(midx), 3);
        const int32_t id = maskMngr->getMask(midx)->getUniqueID();
        // If the inversion handed back the old mask, the step keeps it and undo puts it back.
        // Otherwise no data is stored and the step just records that an inversion took place.
        if (former)
            PushMaskStep(*this, udcnMaskReplace, idx, midx, id, 0, std::move(former));
        else
            PushMaskStep(*this, udcnMaskInvert, idx, midx, id, 0);
    }
    return true;
}

bool TPaper::eventSelectActivate(TFlowImage&, int32_t idx, int32_t midx, bool undo)
{
    midx = ResolveMaskIndex(*this, midx);
    // Read before setCurIndex, as undo has to return to this mask.
    const int32_t former = getActiveMaskIndex();
    // The count itself appends an empty mask; anything beyond it names no mask.
    if (midx < 0 || midx > getMaskCount())
        return false;
    CEventAhead ev(eventMngr.get(), undo, [&] { return eventMngr->pushEventSelectCmd(uint16_t(idx), uint16_t(midx), 5); });
    // Landing on another index counts as failure, and leaving here before the commit lets the
    // guard withdraw its event.
    if (maskMngr->setCurIndex(midx) != midx)
        return false;
    ev.commit();
    if (undo)
        PushMaskStep(*this, udcnMaskActivate, idx, midx, maskMngr->getMask(midx)->getUniqueID(), former);
    return true;
}

bool TPaper::eventSelectInsert(TFlowImage& flow, int32_t idx, int32_t midx, bool undo)
{
    const int32_t former = getActiveMaskIndex();
    // A negative index means right behind the active mask, so with mask 2 active the new one goes
    // to 3. An index equal to the count appends.
    if (midx < 0)
        midx = former + 1;
    if (midx > getMaskCount())
        return false;
    CEventAhead ev(eventMngr.get(), undo, [&] { return eventMngr->pushEventSelectCmd(uint16_t(idx), uint16_t(midx), 0); });
    const int32_t at = maskMngr->insertMask(midx);
    if (at < 0)
        return false;
    ev.commit();
    // Activated with undo off, so no second event or step appears. The insert step below covers
    // both, with the new and former active index packed into one value.
    eventSelectActivate(flow, idx, at, false);
    if (undo) {
        PushMaskStep(*this, udcnMaskInsert, idx, at, maskMngr->getMask(at)->getUniqueID(),
                     InsertActivePair(at, former));
    }
    return true;
}

bool TPaper::eventSelectRemove(TFlowImage& flow, int32_t idx, int32_t midx, bool undo)
{
    midx = ResolveMaskIndex(*this, midx);
    const int32_t former = getActiveMaskIndex();
    CMaskDataPtr removed;
    // The last remaining mask cannot be removed, so a successful removal leaves at least one in
    // the list.
    if (getMaskCount() < 2 || !maskMngr->chkIndex(midx) || !maskMngr->removeMask(midx, removed))
        return false;
    eventSelectActivate(flow, idx, getActiveMaskIndex(), false);
    if (undo) {
        eventMngr->pushEventSelectCmd(uint16_t(idx), uint16_t(midx), 2);
        // The id is read in its own statement because removed is moved away in the call below,
        // where the order in which arguments are evaluated is not fixed.
        const int32_t id = removed->getUniqueID();
        PushMaskStep(*this, udcnMaskRemove, idx, midx, id, InsertActivePair(getActiveMaskIndex(), former),
                     std::move(removed));
    }
    return true;
}

bool TPaper::eventSelectDuplicate(TFlowImage& flow, int32_t idx, int32_t midx, bool undo)
{
    midx = ResolveMaskIndex(*this, midx);
    const int32_t former = getActiveMaskIndex();
    if (!maskMngr->chkIndex(midx))
        return false;
    // The copy takes the place of its source, which moves up by one.
    CEventAhead ev(eventMngr.get(), undo, [&] { return eventMngr->pushEventSelectCmd(uint16_t(idx), uint16_t(midx), 4); });
    const int32_t at = maskMngr->duplicateMask(midx);
    if (at < 0)
        return false;
    ev.commit();
    eventSelectActivate(flow, idx, at, false);
    if (undo) {
        // Filed as an insert, since undoing a duplicate also means taking one mask out again.
        PushMaskStep(*this, udcnMaskInsert, idx, at, maskMngr->getMask(at)->getUniqueID(),
                     InsertActivePair(at, former));
    }
    return true;
}

bool TPaper::eventSelectCutOutside(TFlowImage& flow, int32_t idx, int32_t midx, bool undo)
{
    midx = ResolveMaskIndex(*this, midx);
    CMaskDataPtr former;
    if (!maskMngr->chkIndex(midx) || !maskMngr->cutOutside(midx, former))
        return false;
    eventSelectActivate(flow, idx, midx, false);
    if (undo) {
        eventMngr->pushEventSelectCmd(uint16_t(idx), uint16_t(midx), 6);
        // The mask from before the cut goes into the step, as the pixels outside cannot be worked
        // out from what is left.
        PushMaskStep(*this, udcnMaskReplace, idx, midx, maskMngr->getMask(midx)->getUniqueID(), 0,
                     std::move(former));
    }
    return true;
}

bool TPaper::eventSelectMove(TFlowImage& flow, int32_t idx, int32_t midxDst, int32_t midxSrc, bool undo)
{
    if (maskMngr->moveMask(midxDst, midxSrc) < 0)
        return false;
    eventSelectActivate(flow, idx, midxDst, false);
    if (undo) {
        eventMngr->pushEventSelectCmdData2(uint16_t(idx), uint16_t(midxSrc), midxDst, 0, 7);
        // The mask now stands at the target, so its id is read there. In this step p2 is the
        // target position and the id comes third, unlike in the replace and insert steps.
        PushMaskStep(*this, udcnMaskMove, idx, midxSrc, midxDst, maskMngr->getMask(midxDst)->getUniqueID());
    }
    return true;
}

bool TPaper::eventSelectBind(TFlowImage& flow, int32_t idx, int32_t dst, int32_t src, eMaskAddType mat, bool undo)
{
    CWaitCursorScope wait;
    CMaskDataPtr former;
    // Both indices are checked before bindMask runs, so a bad one changes nothing.
    if (!maskMngr->chkIndex(dst) || !maskMngr->chkIndex(src) || !maskMngr->bindMask(dst, src, former, mat))
        return false;
    eventSelectActivate(flow, idx, dst, false);
    if (undo) {
        eventMngr->pushEventSelectCmdData2(uint16_t(idx), uint16_t(src), dst, int32_t(mat), 9);
        PushMaskStep(*this, udcnMaskBind, idx, src, dst, int32_t(mat), std::move(former));
    }
    return true;
}

bool TPaper::eventSelectName(TFlowImage&, int32_t idx, int32_t midx, const std::string& name, bool undo)
{
    midx = ResolveMaskIndex(*this, midx);
    CMaskData* md = maskMngr->getMask(midx);
    if (md == nullptr)
        return false;
    // Copied before the caption is overwritten, as the step needs the old name as well as the new.
    std::string old = md->Caption();
    md->setCaption(name);
    if (undo) {
        eventMngr->pushEventSelectName(uint16_t(midx), Utf8ToUtf16(name));
        CUndoMngrEx* u = getUndoMngr();
        SMaskUndoValues v;
        v.layerIdx = idx;
        v.p1 = midx;
        v.oldTitle = std::move(old);
        v.newTitle = name;
        // Built without PushMaskStep because the titles need their own fields, but it keeps the
        // same rule: if the step cannot be stored, the history is dropped.
        if (u == nullptr || !u->pushRecord(MakeMaskUndoRecord(*maskMngr, getLayerData(idx), udcnMaskName, std::move(v))))
            disposeUndoAll();
    }
    return true;
}

namespace {

// Switches the selection's overlay (code 13) or its limit on drawing (code 14) while an active
// entry exists; the event and the step carry the packed switches before and after.
bool SwitchMaskState(TPaper& p, bool visible, bool sw, bool undo)
{
    // With no active entry nothing is switched, and the caller gets the switch as it stands
    // instead of the value it asked for.
    if (!p.hasActiveMask())
        return visible ? p.isMaskVisible() : p.isMaskEnable();
    // Taken before the switch changes. Hiding the overlay while both are on records 65537 before
    // and 65536 after.
    const int32_t before = PackMaskState(p.isMaskEnable(), p.isMaskVisible());
    if (visible)
        p.setMaskVisible(sw);
    else
        p.setMaskEnable(sw);
    if (undo) {
        const int32_t after = PackMaskState(p.isMaskEnable(), p.isMaskVisible());
        const int32_t layer = p.ActiveLayer(), midx = p.getActiveMaskIndex();
        p.__getEventMngr()->pushEventSelectCmdData2(uint16_t(layer), uint16_t(midx), before, after, visible ? 13 : 14);
        PushMaskStep(p, udcnMaskState, layer, midx, before, after);
    }
    return sw;
}

}  // namespace

bool TPaper::eventMaskVisible(bool sw, bool undo) { return SwitchMaskState(*this, true, sw, undo); }

bool TPaper::eventMaskEnable(bool sw, bool undo) { return SwitchMaskState(*this, false, sw, undo); }

bool TPaper::eventMoveActiveMask(const sPos& ofs, bool undo)
{
    CMaskData* md = getActiveMaskData();
    // A zero offset or a mask without contents changes nothing, so neither an event nor a step is
    // made.
    if (md == nullptr || !md->hasMask() || (ofs.x == 0 && ofs.y == 0))
        return false;
    // Wrapping arithmetic: a recorded offset can never overflow into undefined behaviour.
    md->viewPos.x = int32_t(uint32_t(md->viewPos.x) - uint32_t(ofs.x));
    // The offset is subtracted, so a view position of 10 with an offset of 3 becomes 7.
    md->viewPos.y = int32_t(uint32_t(md->viewPos.y) - uint32_t(ofs.y));
    maskMngr->updatePreview(md);
    if (undo) {
        const int32_t midx = getActiveMaskIndex();
        eventMngr->pushEventSelectCmdData2(uint16_t(ActiveLayer()), uint16_t(midx), ofs.x, ofs.y, 8);
        // Only the offset is stored, not the mask, since adding it back restores the position
        // exactly, even after a wrap.
        PushMaskStep(*this, udcnMaskMovePos, ActiveLayer(), midx, ofs.x, ofs.y);
    }
    return true;
}
