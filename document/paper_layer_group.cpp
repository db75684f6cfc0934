// Commands of the older group model, where a layer's group level nests it under the nearest lower
// layer of a smaller level: levels in and out, visibility, order, delete, bind and moves of a
// group. Documents and recordings still carry such groups.
#include <new>
#include <vector>

#include "document/layer_geometry.h"
#include "document/layer_blend_table.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_layer_stack.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "image/pixel_tables.h"
#include "image/utils_cursor.h"

namespace {

// Changes, moves, deletes and merges layer groups, where a group is a run of consecutive layers
// starting at its head and nesting is held as a level number on each layer. The commands check
// their arguments, set the update rectangle, change the stack through layerMngr and, when undo is
// asked for, push a recording event and an undo step. Undo steps carry indices and counts taken
// from the stack, so when a step cannot be stored the whole history is dropped, since older steps
// would no longer fit. Popping layers must be followed by renumbering and by rebuilding the group
// array before indices are used again.
std::vector<uint8_t> LevelsOf(const CLayerMngr& s)
{
    std::vector<uint8_t> out(size_t(s.getLayerCount()));
    // The position in the vector is the layer index, which lets changeGroupLevel put the levels
    // back from index 0 upwards. A level is cut to one byte here.
    for (int32_t i = 0; i < s.getLayerCount(); ++i) out[size_t(i)] = uint8_t(s.getLayer(i)->getGroupLevel());
    return out;
}

// The range is not checked here and getLayer's result is dereferenced, so callers test idx and cnt
// first; their || chains rely on that order.
bool HasMarker(const CLayerMngr& s, int32_t idx, int32_t cnt)
{
    for (int32_t i = idx; i < idx + cnt; ++i)
        if (s.getLayer(i)->isSetMarker()) return true;
    return false;
}

}  // namespace

// ---- queries

bool TPaper::hasLayerGroup() const { return layerMngr->getMaxGroupLevel() > 0; }

// The head counts as part of its group: three members give 4. A negative member count is taken as
// a lone layer and gives 1, so a result above 1 means there really are members.
int32_t TPaper::getLayerGroupCount(int32_t idx) const
{
    const int32_t n = layerMngr->countGroupMember(idx, true);
    return n < 0 ? 1 : n + 1;
}

int32_t TPaper::getActiveLayerGroupCount() const { return getLayerGroupCount(ActiveLayer()); }

bool TPaper::canGroup(int32_t idx, bool in, bool mk) const
{
    return in ? layerMngr->canGroupIn(idx, mk) : layerMngr->canGroupOut(idx, mk);
}

bool TPaper::canGroup(bool in, bool mk) const { return canGroup(ActiveLayer(), in, mk); }

// The group size is taken from the active layer, while visibility and blend mode are read from the
// layer at idx. A missing layer gives false before anything is dereferenced.
bool TPaper::canLayerGroupBind(int32_t idx) const
{
    const CLayerData* ld = layerMngr->getLayer(idx);
    return ld && getActiveLayerGroupCount() > 1 && ld->Visible() && ld->Mode() == LM_STD;
}

bool TPaper::canGroupDelLayers(int32_t idx) const
{
    if (!isIndexValid(idx)) return false;
    // As in canLayerGroupBind, the active layer's group is measured; idx is only range-checked. A
    // group that fills the whole stack is refused, because deleting it would leave no layer.
    const int32_t n = getActiveLayerGroupCount();
    return n > 1 && n < layerMngr->getLayerCount();
}

// ---- levels

bool TPaper::ungroupAllLayers()
{
    // Works in two passes: opacities are folded into the layers while the levels still stand, and
    // only then are the levels taken down. Swapping them would lose the parents needed for the
    // folding. A failed step makes the result false but does not stop the remaining layers or roll
    // anything back.
    const int32_t n = layerMngr->getLayerCount();
    std::vector<SGroupLevelEntry> groups;
    bool ok = true;
    for (int32_t i = 0; i < n; ++i) {
        const CLayerData* ld = layerMngr->getLayer(i);
        if (!ld) continue;
        // The table keeps the opacities the group levels had before anything changed.
        updtGrpLyrTbl(i, groups);
        // What the composition made of the layer: its opacity faded by every level above it.
        // A hidden layer keeps its opacity for when it is shown again.
        uint32_t a = ld->Trans();
        // Goes from the nearest parent outwards: a layer at level 2 is multiplied by entry 1, then
        // by entry 0. A level 0 layer skips the loop and keeps its opacity.
        for (int32_t g = ld->getGroupLevel() - 1; g >= 0; --g) a = MulTable[a][groups[size_t(g)].opacity & 0xFF];
        if (a != ld->Trans()) ok = EventLayerTrans(i, uint8_t(a), true) && ok;
    }
    for (int32_t i = 0; i < n; ++i) {
        const CLayerData* ld = layerMngr->getLayer(i);
        // One step out per level, so a layer at level 2 takes up to two calls, each recorded as
        // its own undo step. The level is read again before each call, and the loop ends early if
        // it is already 0.
        for (int32_t level = ld ? ld->getGroupLevel() : 0; level > 0; --level) {
            if (layerMngr->getLayer(i)->getGroupLevel() == 0) break;
            if (!eventLayerGroup(getActiveFlow(), i, false, true)) {
                ok = false;
                break;
            }
        }
    }
    return ok;
}

bool TPaper::eventLayerGroup(TFlowImage& flow, int32_t idx, bool in, bool undo)
{
    (void)flow;  // the working image stays with the active layer
    // The group array is rebuilt first because the canGroup test and the group rectangle depend on
    // current grouping.
    if (!layerMngr->initGroupAry(true) || !canGroup(idx, in, false)) return false;
    sRect r;
    calcLayerGroupRect(idx, r);
    SetLastUpdateRect(r);
    std::vector<uint8_t> before;
    try {
        // The old levels must be copied before doGroup overwrites them; running out of memory here
        // is harmless because nothing has changed yet.
        if (undo) before = LevelsOf(*layerMngr);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!layerMngr->doGroup(idx, in, false)) return false;
    if (undo) {
        const uint16_t count = uint16_t(layerMngr->getLayerCount());
        SLayerUndoValues v;
        try {
            // The new levels exist only after the change, so a failure at this point has to undo
            // the change itself rather than just return.
            v.bytes1 = LevelsOf(*layerMngr);
        } catch (const std::bad_alloc&) {
            // The change cannot be recorded: the levels go back as they were.
            layerMngr->changeGroupLevel(before, 0, count);
            layerMngr->initGroupAry(true);
            return false;
        }
        if (eventMngr) eventMngr->pushEventGroupIn(uint16_t(idx), in, count, before, v.bytes1);
        v.p0 = idx;
        v.p1 = layerMngr->index2id(idx);
        v.bytes0 = std::move(before);
        // If the step cannot be stored, the level change stays in force and the history goes
        // instead.
        if (!pushLayerUndo(udcnComplexLayerGroup, v)) disposeUndoAll();
    }
    // The group's extent can differ after the level change, so the area to redraw is the union of
    // the rectangle stored earlier and the new one.
    calcLayerGroupRect(idx, r);
    SRectUnion u;
    u.add(LastUpdateRect());
    u.add(r);
    SetLastUpdateRect(u.r);
    return true;
}

bool TPaper::eventLayerGroupVisible(int32_t idx, int32_t cnt, bool vis, bool undo)
{
    const CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld || cnt <= 0) return ld != nullptr && cnt > 0;
    // Only the head's state is compared. If it already matches, the call succeeds without an event
    // or an undo step.
    if (ld->Visible() == vis) return true;
    // Limits the run to the end of the stack: idx 7 with cnt 5 in a stack of 10 layers becomes 3.
    // The event and the undo step below carry the reduced count.
    cnt = std::min(cnt, layerMngr->getLayerCount() - idx);
    if (undo) {
        if (eventMngr)
            eventMngr->pushEventGroupData2(16, uint16_t(idx), uint16_t(layerMngr->getLayerCount()),
                                           int32_t(uint32_t(cnt) << 16 | (vis ? 1u : 0u)), 0);
        SLayerUndoValues v;
        v.p0 = idx;
        // Count in the high half, visibility in bit 0: showing 3 layers gives 0x00030001. The
        // event above packs it the same way.
        v.p1 = int32_t(uint32_t(cnt) << 16 | (vis ? 1u : 0u));
        if (!pushLayerUndo(udcnComplexVisLayerGroup, v)) disposeUndoAll();
    }
    layerMngr->changeVis(idx, cnt, vis);
    sRect r;
    calcLayerGroupRect(idx, r);
    SetLastUpdateRect(r);
    return true;
}

// ---- order

bool TPaper::eventLayerGroupInsert(TFlowImage& flow, int32_t src, int32_t cnt, int32_t dst, bool undo)
{
    if (!layerMngr->canMoveLayers(dst, src, cnt, true) || HasMarker(*layerMngr, src, cnt)) return false;
    // The mark is taken before the event is pushed, so that a failed move can cut that event out
    // of the recording again.
    const uint32_t mark = eventMark();
    // ID and level are read now because after the move index src may name a different layer.
    const int32_t id = layerMngr->index2id(src);
    const int32_t level = layerMngr->getLayer(src)->getGroupLevel();
    if (undo && eventMngr)
        eventMngr->pushEventGroupData2(11, uint16_t(src), uint16_t(dst), int32_t(uint32_t(cnt) & 0xFFFF) | level << 16, 0);
    // The result is the index where the group now starts, or negative on failure. It can differ
    // from dst, so both are kept in the undo step, and the new index is the one made active.
    const int32_t n = layerMngr->moveLayers(dst, src, cnt);
    if (n < 0) {
        if (undo) {
            cutEventsSince(mark);
            warnCommandMemory();
        }
        return false;
    }
    if (undo) {
        SLayerUndoValues v;
        v.p0 = src;
        v.p1 = dst;
        v.p2 = id;
        v.p3 = n;
        v.q0 = cnt;
        v.q1 = level;
        if (!pushLayerUndo(udcnComplexMoveLayerGroup, v)) disposeUndoAll();
    }
    sRect r;
    calcLayerGroupRect(n, r);
    SetLastUpdateRect(r);
    EventLayerActive(&flow, n);
    return true;
}

// ---- deleting

bool TPaper::eventLayerGroupDelete(TFlowImage& flow, int32_t idx, bool undo)
{
    const CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld) return false;
    // Only the head is deleted here; its members survive one level further out. A layer without
    // members goes through the ordinary layer delete.
    const int32_t members = getLayerGroupCount(idx) - 1;
    if (members <= 0) return EventLayerDelete(flow, idx, undo);
    if (!CanLayerDelete() || ld->isSetMarker()) return false;
    sRect r;
    calcLayerGroupRect(idx, r);
    SetLastUpdateRect(r);
    bool held = false;
    if (undo) {
        SLayerUndoValues v;
        try {
            // The snapshot precedes modifyGroup, so the step holds the levels from before the
            // members were moved out.
            v.bytes0 = LevelsOf(*layerMngr);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (eventMngr)
            eventMngr->pushEventGroupData2(8, uint16_t(idx), uint16_t(members), layerMngr->getLayerCount(), 0);
        v.p0 = idx;
        v.p1 = ld->getUniqueID();
        v.p2 = layerMngr->index2id(ActiveLayer());
        v.p3 = members;
        held = pushLayerUndo(udcnComplexDelLayerGroup, v);
        if (!held) disposeUndoAll();
    }
    // Done while the head is still in place, so the members start at idx + 1; after the removal
    // they would start at idx.
    layerMngr->modifyGroup(idx + 1, members, -1, true);
    // Ownership depends on the push. With a stored step the pointer is released without destroying
    // the layer, otherwise the step would be left with a dead one; without a step the layer is
    // destroyed here.
    if (held)
        layerMngr->removeAt(idx).release();  // the undo step holds it
    else
        layerMngr->deleteLayer(idx);
    layerMngr->initGroupAry(true);
    EventLayerActive(&flow, ActiveLayer());
    return true;
}

bool TPaper::eventGroupDelLayers(TFlowImage& flow, int32_t idx, int32_t cnt, bool undo)
{
    const int32_t count = layerMngr->getLayerCount();
    // Something stays, and no set loses one marker.
    if (!canGroupDelLayers(idx) || cnt <= 0 || int64_t(idx) + cnt > count || cnt >= count ||
        HasMarker(*layerMngr, idx, cnt))
        return false;
    sRect r;
    calcLayerGroupRect(idx, r);
    SetLastUpdateRect(r);
    if (undo && eventMngr)
        eventMngr->pushEventGroupData2(13, uint16_t(idx), uint16_t(cnt),
                                       (layerMngr->getLayer(idx)->getGroupLevel() & 0xFFFF) | count << 16, 0);
    SLayerUndoValues v;
    // The index stays at idx because the following layers slide down after each pop. The popped
    // layers belong to v, so they are destroyed with it when no undo step takes them.
    for (int32_t k = 0; k < cnt; ++k) v.list.push_back(layerMngr->popAt(idx));
    layerMngr->renumberIndex();
    layerMngr->chkCurIndex();
    layerMngr->initGroupAry(true);
    // The layer below the removed run becomes active: idx 4 gives 3, and idx 0 stays at 0.
    const int32_t next = std::max(0, idx - 1);
    EventLayerActive(&flow, next);
    if (undo) {
        v.p0 = idx;
        v.p1 = cnt;
        // This is the count after the removal, whereas the event above carries the count from
        // before it.
        v.p2 = layerMngr->getLayerCount();
        v.p3 = next;
        if (!pushLayerUndo(udcnComplexDelGroupLayers, v)) disposeUndoAll();
    }
    return true;
}

// ---- binding

bool TPaper::eventLayerGroupBind(TFlowImage& flow, int32_t idx, int32_t cnt, bool undo)
{
    // A count that is not the group's own size would merge a part of another group.
    if (cnt <= 1 || !isIndexValid(idx) || cnt != getLayerGroupCount(idx) || HasMarker(*layerMngr, idx, cnt))
        return false;
    sRect r;
    calcLayerGroupRect(idx, r);
    SetLastUpdateRect(r);
    try {
        sRect area;
        // The merged layer is only as large as the area found for the group, not the whole paper.
        findMaxVisRect(idx, cnt, area, true);
        const sSize size = RectToSize(area);
        CLayerData& base = *layerMngr->getLayer(idx);
        auto rec = std::make_unique<CLayerData>(idx, false);
        if (!rec->createLayer(size.x, size.y, LM_STD, ltRaster)) return false;
        // The offset is the negated corner of that area: a corner at (-20, 10) gives a view
        // position of (20, -10).
        rec->viewPos = {-area.x0, -area.y0};
        rec->viewSize = m_paperSize;
        rec->setCaption(base.Caption());
        rec->setGroupLevel(base.getGroupLevel());
        // The mask clears the top byte of the background colour and keeps the lower three.
        rec->Image()->PixelFill(GetLayerModeBgColor(base.Mode()) & 0x00FFFFFF);
        std::vector<SGroupLevelEntry> groups;
        // Running the table over the layers below the group fills in the parent levels, so the
        // members are evaluated in their proper nesting.
        for (int32_t i = 0; i < idx; ++i) updtGrpLyrTbl(i, groups);
        // The group's parents do not fade the bound result: it keeps their opacity itself.
        if (groups.size() <= size_t(base.getGroupLevel())) groups.resize(size_t(base.getGroupLevel()) + 1);
        for (int32_t l = 0; l <= base.getGroupLevel(); ++l) groups[size_t(l)].opacity = 255;
        for (int32_t j = idx; j < idx + cnt; ++j) {
            CLayerData& ld = *layerMngr->getLayer(j);
            // The table has to see hidden layers too, so it is updated before the skip test; their
            // level entry affects the members nested under them.
            const int32_t eff = updtGrpLyrTbl(j, groups);
            if (eff == 0 || !ld.Visible() || !ld.Image()) continue;
            sRect lr;
            ld.getLayerRect(lr);
            const uint8_t keep = ld.Trans();
            // The layer briefly carries its effective opacity for the mix and then gets its own
            // back, since the same object later goes into the undo list.
            ld.setTrans(uint8_t(eff));
            rec->mixWithEx(ld, {lr.x0 - area.x0, lr.y0 - area.y0}, SizeToBox(*ld.Image()->PSZ()), FVramMixVersion);
            ld.setTrans(keep);
            rec->setTrans(255);
        }
        rec->resizePreview(layerMngr->PreviewSize().x, layerMngr->PreviewSize().y);
        rec->updateMipmapCaches();
        rec->updatePreview();
        if (undo && eventMngr)
            eventMngr->pushEventGroupData2(12, uint16_t(idx), uint16_t(cnt),
                                           (base.getGroupLevel() & 0xFFFF) | layerMngr->getLayerCount() << 16, 0);
        // Taken before the pops, so the step records which layer the merged one replaced.
        const int32_t formerID = base.getUniqueID();
        SLayerUndoValues v;
        for (int32_t k = 0; k < cnt; ++k) v.list.push_back(layerMngr->popAt(idx));
        layerMngr->insertAt(idx, rec);
        layerMngr->renumberIndex();
        layerMngr->chkCurIndex();
        layerMngr->initGroupAry(true);
        if (undo) {
            v.p0 = idx;
            v.p1 = cnt;
            // The count after binding: 10 layers with a group of 3 bound leave 8.
            v.p2 = layerMngr->getLayerCount();
            v.p3 = formerID;
            if (!pushLayerUndo(udcnComplexBindLayerGroup, v)) disposeUndoAll();
        }
        EventLayerActive(&flow, idx);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---- moving a group across the paper

bool TPaper::moveGroup(TFlowImage& flow, int32_t idx, int32_t midx, int32_t cnt, const sPos& ofs, bool undo)
{
    if (!isIndexValid(idx) || cnt <= 0 || int64_t(idx) + cnt > layerMngr->getLayerCount()) return false;
    SRectUnion u;
    sRect r;
    if (calcLayerGroupRect(idx, r)) u.add(r);
    SetLastUpdateRect(u.r);
    CWaitCursorScope cursor;
    SLayerUndoValues v;
    try {
        // One slot per layer, so slot k matches layer idx + k. A slot stays empty when the layer
        // needs no rebuilt image. All replacements are built before anything is touched, so a
        // failure can return with the group unmoved.
        v.list.resize(size_t(cnt));
        for (int32_t k = 0; k < cnt; ++k) {
            CLayerData* ld = layerMngr->getLayer(idx + k);
            const int32_t t = ld->isDrawable() ? calcLayerMoveState(*ld, m_paperSize, ofs.x, ofs.y) : 0;
            if (t == 0) continue;
            v.list[size_t(k)] = MakeMovedLayer(*ld, m_paperSize, layerMngr->PreviewSize(), t, ofs.x, ofs.y);
            if (!v.list[size_t(k)]) return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    const CMaskData* md = midx >= 0 ? maskMngr->getMask(midx) : nullptr;
    // A midx of -1 means that no selection moves along, and the ID is then -1 as well.
    const int32_t maskID = md ? md->getUniqueID() : -1;
    if (undo && eventMngr) {
        const int32_t count = layerMngr->getLayerCount();
        if (midx >= 0)
            eventMngr->pushEventGroupMovePos(10, uint16_t(idx), uint16_t(midx), ofs, cnt,
                                             (count & 0xFFFF) | maskMngr->getMaskCount() << 16);
        else
            eventMngr->pushEventGroupMovePos(9, uint16_t(idx), 0xFFFF, ofs, cnt, count);
    }
    for (int32_t k = 0; k < cnt; ++k) {
        // After the swap the slot holds the former layer, which is what undo needs. Layers with an
        // empty slot are just shifted in place, so undo can reverse them from the stored offset.
        if (v.list[size_t(k)])
            v.list[size_t(k)] = layerMngr->replaceLayerData(idx + k, std::move(v.list[size_t(k)]));
        else
            layerMngr->getLayer(idx + k)->moveParallel(ofs);
    }
    bool result = true;
    // A failed selection move only changes the return value: the layers have already moved, and
    // the undo step is still pushed for them.
    if (midx >= 0) result = moveSelect(midx, ofs, true);
    if (undo) {
        v.p0 = idx;
        v.p1 = cnt;
        v.ofs = ofs;
        v.p3 = midx >= 0 ? midx : 0;
        v.q0 = maskID;
        if (!pushLayerUndo(midx >= 0 ? udcnComplexMoveLayerGroupSelPos : udcnComplexMoveLayerGroupPos, v))
            disposeUndoAll();
    }
    // The active layer may be among those replaced or shifted, so the working image is loaded
    // again from it.
    reloadActiveFlow(flow);
    if (calcLayerGroupRect(idx, r)) u.add(r);
    SetLastUpdateRect(u.r);
    return result;
}

bool TPaper::eventLayerGroupMove(TFlowImage& flow, int32_t idx, int32_t cnt, const sPos& ofs, bool undo)
{
    return moveGroup(flow, idx, -1, cnt, ofs, undo);
}

bool TPaper::eventLayerGroupSelectMove(TFlowImage& flow, int32_t idx, int32_t midx, int32_t cnt, const sPos& ofs,
                                       bool undo)
{
    // Without a mask image there is nothing to move along, so this becomes a plain group move,
    // recorded as such.
    if (!hasMaskImage(midx)) return eventLayerGroupMove(flow, idx, cnt, ofs, undo);
    return moveGroup(flow, idx, midx, cnt, ofs, undo);
}
