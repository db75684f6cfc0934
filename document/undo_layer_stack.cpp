/*
 * Undoes and redoes changes to the layer stack by exchanging whole layers, flags or positions
 * between the stack and an undo record. MakeLayerStackUndoRecord checks the caller's values, packs
 * them into the record's four value words and moves layers and byte tables into its attachment.
 * Later the handler registered for the record's command reads those words back, checks that the
 * stack still matches, and swaps the two sides, so the same record serves the next step in the
 * other direction. Layers are owned by either the stack or the record, and the direction flag
 * tells which side a referenced layer is on.
 */
#include "document/undo_layer_stack.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <utility>

#include "document/layer_geometry.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_mngr.h"

namespace {

using RecPtr = std::unique_ptr<CUndoData>;

LDATA L(int32_t v)
{
    LDATA d;
    d.all = v;
    return d;
}

// The meaning of the four value words differs from command to command; the set call for the
// command in MakeLayerStackUndoRecord defines the layout that its handler reads through these.
int32_t V0(const CUndoData& r) { return r.getValue0().all; }
int32_t V1(const CUndoData& r) { return r.getValue1().all; }
int32_t V2(const CUndoData& r) { return r.getValue2().all; }
int32_t V3(const CUndoData& r) { return r.getValue3().all; }

// Changes only the value words: every other attribute is read from the record and handed back to
// setAttr, which leaves a saved image in place.
void SetValues(CUndoData& r, int32_t v0, int32_t v1, int32_t v2, int32_t v3)
{
    r.setAttr(r.isEnable(), r.getLayerID(), r.getDataType(), r.getCmdName(), L(v0), L(v1), L(v2), L(v3));
}

// Gives an empty box for a null layer or a layer without an image, so callers can pass the result
// of getLayer without testing it.
sBox ImageBox(const CLayerData* ld)
{
    if (!ld || !ld->Image()) return {0, 0, 0, 0};
    return SizeToBox(*ld->Image()->PSZ());
}

sBox ContentBox(const CLayerMngr& s, int32_t idx)
{
    sRect r;
    return LayerContentRect(s, idx, r) ? RectToBox(r) : sBox{0, 0, 0, 0};
}

// Gives nullptr both when the record has no attachment and when it is of another type, so handlers
// that depend on it test the result before touching the stack.
CLayerStackUndoAttachment* Att(CUndoData& rec)
{
    return dynamic_cast<CLayerStackUndoAttachment*>(rec.attachment.get());
}

// Turns a missing layer into id -1, which lets handlers check index and identity in one
// comparison.
int32_t UidAt(const CLayerMngr& s, int32_t idx)
{
    const CLayerData* ld = s.getLayer(idx);
    return ld ? ld->getUniqueID() : -1;
}

// Puts ld in at idx (0 .. count); false, ld kept, when the index is stale or the stack is full.
bool PutIn(CLayerMngr& s, int32_t idx, CLayerDataPtr& ld)
{
    if (!ld || idx < 0 || idx > s.getLayerCount()) return false;
    return s.insertAt(idx, ld) >= 0;
}

// Run after layers went in or out: positions have shifted, and several handlers read a layer's own
// index afterwards.
void Renumber(CLayerMngr& s)
{
    s.renumberIndex();
    s.chkCurIndex();
}

// Ends a handler that changed the stack: the box and the flip of the direction.
bool Done(RecPtr& rec, sBox& box, bool flip = true)
{
    // The box comes from the record, so a handler that recomputes it must store it there before
    // calling this. Handlers that exchange the same way in both directions and never look at the
    // direction, such as LinkStep and VisibleStep, return without coming here.
    box = rec->getBox();
    if (flip) rec->flipNowRedo();
    return true;
}

// ---- one layer in and out

bool AddLayerStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // dataLayer points to the same layer on both sides of the step: a plain reference while the
    // layer is in the stack, the owning pointer while it is out. Undo therefore requires both the
    // id and the object itself to match before it takes the layer out, and then restores the
    // current index from value 1. Redo puts the layer back at value 0.
    CLayerMngr& s = *m.ownerObj();
    CLayerData* held = rec->dataLayer;
    if (!held) return false;
    if (!redo) {
        const int32_t i = s.findLayer(rec->getLayerID());
        if (i < 0 || s.getLayer(i) != held) return false;
        // A text layer's box is taken afresh while the layer is still in place, so the caller
        // refreshes the area the text covers now rather than the one from when the record was
        // made.
        if (rec->getCmdName() == udcnComplexAddTextLayer) rec->setBox(held->textBox());
        s.removeAt(i).release();  // the step holds it now
        s.setCurIndex(V1(*rec));
        idx = s.getCurIndex();
    } else {
        if (held->getUniqueID() != rec->getLayerID()) return false;
        // p owns the layer only for the insertion. If that fails, release() gives the ownership
        // back to the record; without it p would delete the layer that dataLayer still points to.
        CLayerDataPtr p(held);
        const int32_t at = V0(*rec);
        if (!PutIn(s, at, p)) {
            p.release();
            return false;
        }
        Renumber(s);
        idx = at;
    }
    return Done(rec, box);
}

bool DelLayerStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // The mirror image of AddLayerStep: undo inserts the held layer at value 0, redo finds it by
    // id, checks that it is the same object and takes it out again. The layer belongs to the
    // record from the delete until the undo.
    CLayerMngr& s = *m.ownerObj();
    CLayerData* held = rec->dataLayer;
    if (!held) return false;
    if (held->isTextLayer()) rec->setBox(held->textBox());
    if (!redo) {
        CLayerDataPtr p(held);
        const int32_t at = V0(*rec);
        if (!PutIn(s, at, p)) {
            p.release();
            return false;
        }
        Renumber(s);
        idx = at;
    } else {
        const int32_t i = s.findLayer(rec->getLayerID());
        if (i < 0 || s.getLayer(i) != held) return false;
        s.removeAt(i).release();
        idx = s.getCurIndex();
    }
    return Done(rec, box);
}

bool MoveLayerStep(CUndoMngrEx& m, bool, int32_t& idx, RecPtr& rec, sBox& box)
{
    // Value 1 is where the layer sits now and value 0 where it has to go, whatever the direction.
    // Swapping them afterwards prepares the opposite step: with 4 in value 1 and 1 in value 0,
    // undo moves the layer from 4 to 1, and redo then finds 1 and 4 and moves it back.
    CLayerMngr& s = *m.ownerObj();
    const int32_t from = V1(*rec), to = V0(*rec);
    if (UidAt(s, from) != rec->getLayerID() || !s.chkIndex(to)) return false;
    const int32_t r = s.moveLayer(to, from);
    if (r < 0) return false;
    idx = r;
    rec->swapValue01();
    return Done(rec, box);
}

// ---- merges

bool BindLayerStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // Slot 0 holds whichever of merge result and lower source is out of the stack; slot 1 holds
    // the upper source only while the merge is in effect. Both directions look up the id in value
    // 3, so the result and the lower source have to carry the same id.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    const int32_t j = s.findLayer(V3(*rec));
    const int32_t upper = V0(*rec);
    if (!a || a->layers.size() < 2 || j < 0) return false;
    if (!redo) {
        // The merge result (at j) goes out, the two sources come back.
        if (!a->layers[0] || !a->layers[1] || upper < 0 || upper > s.getLayerCount()) return false;
        // Exchanging the result for the lower source leaves the layer count as it was, so upper
        // may be anything up to that count when the second source goes in.
        CLayerDataPtr result = s.popAt(j);
        s.insertAt(j, a->layers[0]);
        s.insertAt(upper, a->layers[1]);
        a->layers[0] = std::move(result);
        idx = upper;
    } else {
        if (!a->layers[0] || a->layers[1] || !s.chkIndex(upper) || upper == j) return false;
        CLayerDataPtr up = s.popAt(upper);
        // Taking out the upper source shifts everything above it down by one. With upper 1 and j 3
        // the lower source is now at 2; with upper 3 and j 2 it stays at 2.
        const int32_t lowerAt = upper < j ? j - 1 : j;
        CLayerDataPtr lower = s.popAt(lowerAt);
        s.insertAt(lowerAt, a->layers[0]);
        a->layers[0] = std::move(lower);
        a->layers[1] = std::move(up);
        idx = lowerAt;
    }
    Renumber(s);
    return Done(rec, box);
}

bool BindAllStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // Slot i stands for stack position i before the merge, and used marks the slots whose layers
    // went into it. Layers that were not used stay in the stack throughout, so the sources have to
    // be slotted in between them.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    if (!a || a->used.size() != a->layers.size()) return false;
    const int32_t n = int32_t(a->layers.size());
    if (!redo) {
        if (UidAt(s, 0) != a->mergedID) return false;
        // A dry run of the insertions, so that a bad slot is found before the stack is touched.
        // With one unused layer beside the merged one and used 1, 0, 1, count starts at 1; slot 0
        // fits and raises it to 2, then slot 2 just fits and raises it to 3.
        int32_t count = s.getLayerCount() - 1;
        for (int32_t i = 0; i < n; ++i) {
            if (!a->used[size_t(i)]) continue;
            if (!a->layers[size_t(i)] || i > count) return false;
            ++count;
        }
        a->merged = s.popAt(0);
        // Ascending order matters: each insertion brings the layers above it to their old
        // positions, so slot i is right when its turn comes.
        for (int32_t i = 0; i < n; ++i)
            if (a->used[size_t(i)]) s.insertAt(i, a->layers[size_t(i)]);
        idx = V0(*rec);
    } else {
        if (!a->merged) return false;
        for (int32_t i = 0; i < n; ++i)
            if (a->used[size_t(i)] && !s.chkIndex(i)) return false;
        // Goes from the top down so that taking one layer out does not shift the positions still
        // to be visited.
        for (int32_t i = n - 1; i >= 0; --i)
            if (a->used[size_t(i)]) a->layers[size_t(i)] = s.popAt(i);
        s.insertAt(0, a->merged);
        idx = 0;
    }
    Renumber(s);
    return Done(rec, box);
}

// ---- a layer exchanged with a rebuilt one

bool ReplaceLayerStep(CUndoMngrEx& m, bool, int32_t& idx, RecPtr& rec, sBox& box)
{
    // Direction does not matter here: the record always owns the version of the layer that is out
    // of the stack, and each run swaps it with the one inside. Value 1 must be non-zero, and value
    // 2 toggles between 0 and 1 with each run.
    CLayerMngr& s = *m.ownerObj();
    const int32_t i = s.findLayer(rec->getLayerID());
    if (i < 0 || !rec->dataLayer || V1(*rec) == 0) return false;
    // The caller gets the extent of the layer coming in, while the record's own box is later set
    // to that of the layer going out, which is the one the next run brings in.
    box = ImageBox(rec->dataLayer);
    // The record must carry the id of the layer about to enter the stack, or the next run could
    // not find it.
    rec->__replaceLayerID(rec->dataLayer->getUniqueID());
    CLayerDataPtr out = s.replaceLayerData(i, CLayerDataPtr(rec->dataLayer));
    rec->dataLayer = out.release();
    rec->setPos(0, 0);
    rec->setSize(ImageBox(rec->dataLayer).size());
    SetValues(*rec, V0(*rec), V1(*rec), V2(*rec) == 0 ? 1 : 0, V3(*rec));
    idx = i;
    return true;
}

// The mask of a step by index and id; nullptr when it is gone or holds no image.
CMaskData* StepMask(CUndoMngrEx& m, int32_t midx, int32_t id)
{
    // The id is compared as well as the index, because another mask may have taken that index
    // since the step was recorded.
    TPaper* p = m.ownerPaper();
    CMaskData* md = p && p->__getMaskMngr() ? p->__getMaskMngr()->getMask(midx) : nullptr;
    return md && md->hasMask() && md->getUniqueID() == id ? md : nullptr;
}

bool ReplaceWithMaskStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // Exchanges the layer as ReplaceLayerStep does and also shifts the selection. The mask is
    // checked first, so a missing one fails the step before the layer changes; a mask that was
    // found also proves that ownerPaper is not null further down.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    const int32_t i = s.findLayer(rec->getLayerID());
    const int32_t midx = V1(*rec);
    if (!a || i < 0 || !rec->dataLayer || !StepMask(m, midx, a->maskID)) return false;
    box = ImageBox(rec->dataLayer);
    rec->__replaceLayerID(rec->dataLayer->getUniqueID());
    CLayerDataPtr out = s.replaceLayerData(i, CLayerDataPtr(rec->dataLayer));
    rec->dataLayer = out.release();
    // Values 2 and 3 hold the forward offset: with 5 and -3 redo moves the selection by (5, -3)
    // and undo by (-5, 3).
    const int32_t sign = redo ? 1 : -1;
    m.ownerPaper()->moveSelect(midx, {sign * V2(*rec), sign * V3(*rec)}, false);
    rec->flipNowRedo();
    rec->setPos(0, 0);
    rec->setSize(ImageBox(rec->dataLayer).size());
    idx = i;
    return true;
}

// ---- many layers moved

sPos StepOffset(const CUndoData& rec, bool redo, int32_t first)
{
    // first says which value word holds x: 0 for values 0 and 1, otherwise values 1 and 2, as the
    // group steps keep their layer count in value 0. With values 3, 10, -4 and first 1, redo gives
    // (10, -4) and undo (-10, 4).
    const int32_t x = first == 0 ? V0(rec) : V1(rec), y = first == 0 ? V1(rec) : V2(rec);
    return redo ? sPos{x, y} : sPos{-x, -y};
}

// Exchanges the rebuilt layer held in slot k with stack entry at.
void ExchangeSlot(CLayerMngr& s, CLayerStackUndoAttachment& a, size_t k, int32_t at)
{
    // The layer taken out lands in the same slot, so the slot stays filled and the next run swaps
    // the two back.
    a.layers[k] = s.replaceLayerData(at, std::move(a.layers[k]));
}

bool MoveTogetherStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // The attachment has one slot for each stack entry, which is why the sizes must be equal. A
    // filled slot holds the other version of its layer and is exchanged; an empty one means the
    // raster layer is shifted in place by the offset. Text layers go through the paper's text move
    // and do not use their slot.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    const int32_t p = rec->getLayerIdx();
    if (!a || UidAt(s, p) != rec->getLayerID() || int32_t(a->layers.size()) != s.getLayerCount()) return false;
    const sPos o = StepOffset(*rec, redo, 0);
    for (int32_t k = 0; k < s.getLayerCount(); ++k) {
        if (!s.canMoveTogether(p, k)) continue;
        CLayerData* ld = s.getLayer(k);
        if (ld->isTextLayer()) {
            m.ownerPaper()->eventTextMove(k, o.x, o.y, false);
        } else if (ld->LayerType() == ltRaster) {
            if (a->layers[size_t(k)]) ExchangeSlot(s, *a, size_t(k), k);
            else ld->moveParallel(o);
        }
    }
    // The layer the step is filed under may have been exchanged with its other side.
    rec->__replaceLayerID(UidAt(s, p));
    // Here the selection is optional: if the mask has gone, the layers still move and only this
    // part is skipped. MoveLinkedStep refuses the whole step in that case.
    if (rec->getCmdName() == udcnComplexMoveLayersSelectPos) {
        if (CMaskData* md = StepMask(m, V2(*rec), a->maskID)) {
            md->viewPos.x -= o.x;
            md->viewPos.y -= o.y;
            m.ownerPaper()->__getMaskMngr()->updatePreview(md);
        }
    }
    idx = p;
    return Done(rec, box);
}

bool MoveLinkedStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // Same slot scheme as MoveTogetherStep, but a filled slot is exchanged without asking whether
    // the layer is linked; the link test only picks the layers to shift in place. The mask is
    // checked before the loop, so a step that needs it fails with the layers unmoved.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    const int32_t p = rec->getLayerIdx();
    if (!a || UidAt(s, p) != rec->getLayerID() || int32_t(a->layers.size()) != s.getLayerCount()) return false;
    const bool select = rec->getCmdName() == udcnComplexMoveLayerLinkSelPos;
    if (select && !StepMask(m, V2(*rec), a->maskID)) return false;
    const sPos o = StepOffset(*rec, redo, 0);
    for (int32_t k = 0; k < s.getLayerCount(); ++k) {
        if (a->layers[size_t(k)]) ExchangeSlot(s, *a, size_t(k), k);
        else if (k == p || s.isLinked(p, k)) s.getLayer(k)->moveParallel(o);
    }
    rec->__replaceLayerID(UidAt(s, p));
    bool ok = true;
    if (select) ok = m.ownerPaper()->moveSelect(V2(*rec), o, false);
    // Taken after the move, so both the caller and the record get the extent of the layer that is
    // in the stack now.
    box = ImageBox(s.getLayer(p));
    rec->setBox(box);
    rec->flipNowRedo();
    idx = p;
    return ok;
}

bool MoveGroupStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // Covers a run of n entries starting at p, with slot k standing for stack position p + k. With
    // p 2 and n 3 it touches positions 2 to 4 and needs at least 5 layers. The sum is done in 64
    // bits so that a large n cannot wrap past the test.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    const int32_t p = rec->getLayerIdx(), n = V0(*rec);
    if (!a || UidAt(s, p) != rec->getLayerID() || n < 0 || int32_t(a->layers.size()) != n ||
        int64_t(p) + n > s.getLayerCount())
        return false;
    const bool select = rec->getCmdName() == udcnComplexMoveLayerGroupSelPos;
    if (select && !StepMask(m, V3(*rec), a->maskID)) return false;
    const sPos o = StepOffset(*rec, redo, 1);
    for (int32_t k = 0; k < n; ++k) {
        if (a->layers[size_t(k)]) ExchangeSlot(s, *a, size_t(k), p + k);
        else s.getLayer(p + k)->moveParallel(o);
    }
    rec->__replaceLayerID(UidAt(s, p));
    bool ok = true;
    if (select) ok = m.ownerPaper()->moveSelect(V3(*rec), o, false);
    box = ImageBox(s.getLayer(p));
    rec->setBox(box);
    rec->flipNowRedo();
    idx = p;
    return ok;
}

// ---- older groups

bool LayerGroupStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // Keeps the complete level tables of both sides, bytes0 from before and bytes1 from after, so
    // nothing has to be exchanged. The range is cut to the smallest of recorded count, present
    // count and table size, and the group array is rebuilt once the levels are set.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    if (!a || s.findLayer(rec->getLayerID()) < 0) return false;
    const std::vector<uint8_t>& tbl = redo ? a->bytes1 : a->bytes0;
    const int32_t n = std::min({V0(*rec), s.getLayerCount(), int32_t(tbl.size())});
    s.changeGroupLevel(tbl, 0, n);
    s.initGroupAry(true);
    idx = rec->getLayerIdx();
    return Done(rec, box);
}

bool DelLayerGroupStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    CLayerData* held = rec->dataLayer;
    const int32_t c = V2(*rec);
    if (!a || !held) return false;
    if (redo) {
        const int32_t i = s.findLayer(rec->getLayerID());
        if (i < 0 || s.getLayer(i) != held) return false;
        // Runs before the removal, because i + 1 is counted with the layer still in place. With i
        // 2 and c 3, positions 3 to 5 lose one level and then layer 2 goes out.
        s.modifyGroup(i + 1, c, -1, true);
        s.removeAt(i).release();
        idx = s.getCurIndex();
    } else {
        CLayerDataPtr p(held);
        const int32_t at = rec->getLayerIdx();
        if (!PutIn(s, at, p)) {
            p.release();
            return false;
        }
        Renumber(s);
        // The levels as they were before the delete, when the copy still fits the stack.
        if (int32_t(a->bytes0.size()) == s.getLayerCount())
            s.changeGroupLevel(a->bytes0, 0, s.getLayerCount());
        else
            s.modifyGroup(at + 1, c, 1, true);
        idx = at;
    }
    s.initGroupAry(true);
    return Done(rec, box);
}

// A merge result put in at i in place of n layers (redo), or the n layers back (undo).
bool BindRunStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // One list stores either side: the n source layers while the result is in the stack, or the
    // result alone while the sources are. Its size is checked against the direction, and for undo
    // the id at i must also be that of the result.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    const int32_t i = rec->getLayerIdx(), n = V0(*rec);
    if (!a || n <= 0) return false;
    if (redo) {
        if (a->layers.size() != 1 || !a->layers[0] || int64_t(i) + n > s.getLayerCount()) return false;
        CLayerDataPtr result = std::move(a->layers[0]);
        a->layers.clear();
        // Popping at i again and again works because the rest slides down. With i 1 and n 3, the
        // stack A B C D gives the list B, C, D; the result then enters at 1, and undo puts the
        // three back at 1, 2 and 3.
        for (int32_t k = 0; k < n; ++k) a->layers.push_back(s.popAt(i));
        s.insertAt(i, result);
    } else {
        if (int32_t(a->layers.size()) != n || UidAt(s, i) != a->mergedID) return false;
        for (const auto& ld : a->layers)
            if (!ld) return false;
        CLayerDataPtr result = s.popAt(i);
        for (int32_t k = 0; k < n; ++k) s.insertAt(i + k, a->layers[size_t(k)]);
        a->layers.clear();
        a->layers.push_back(std::move(result));
    }
    Renumber(s);
    s.initGroupAry(true);
    rec->setPos(0, 0);
    rec->setSize(ImageBox(s.getLayer(i)).size());
    idx = i;
    return Done(rec, box);
}

bool DelGroupLayersStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // The list is empty while the layers are in the stack and holds all n, lowest first, while
    // they are out. Redo refuses a list that is not empty, since it would mix two sets of layers.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    const int32_t i = V0(*rec), n = V1(*rec);
    if (!a || n <= 0 || i < 0) return false;
    if (redo) {
        if (!a->layers.empty() || int64_t(i) + n > s.getLayerCount()) return false;
        for (int32_t k = 0; k < n; ++k) a->layers.push_back(s.popAt(i));
        idx = rec->getLayerIdx();
    } else {
        if (int32_t(a->layers.size()) != n || i > s.getLayerCount()) return false;
        for (int32_t k = 0; k < n; ++k) s.insertAt(i + k, a->layers[size_t(k)]);
        a->layers.clear();
        idx = i;
    }
    Renumber(s);
    s.initGroupAry(true);
    // The size is taken from the layer at idx, the one that becomes current, after the stack has
    // its final order.
    rec->setPos(0, 0);
    rec->setSize(ImageBox(s.getLayer(idx)).size());
    return Done(rec, box);
}

bool MoveLayerGroupStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // Redo moves c layers from src towards dst and expects them to start at after. Undo first
    // checks that the step's layer is at after and moves the same run back, expecting it to start
    // at src.
    CLayerMngr& s = *m.ownerObj();
    const int32_t src = rec->getLayerIdx(), dst = V0(*rec), c = V2(*rec), after = V3(*rec);
    int32_t r;
    if (redo) {
        if (UidAt(s, src) != rec->getLayerID()) return false;
        r = s.moveLayers(dst, src, c);
        if (r != after) return false;
    } else {
        if (UidAt(s, after) != rec->getLayerID()) return false;
        // Derives the way back without a case split. Moving 2 layers from 1 with dst 5 and after 3
        // gives 1 + 3 + 2 - 5 = 1; moving them from 4 with dst 1 and after 1 gives 4 + 1 + 2 - 1 =
        // 6, which is src + c.
        r = s.moveLayers(src + after + c - dst, after, c);
        if (r != src) return false;
        // The levels in the run may have changed with the move. Value 1 is the first layer's old
        // level, and its difference is added to the whole run, so nesting inside the run is kept:
        // old level 2 and present level 0 adds 2 to each.
        const int32_t diff = V1(*rec) - s.getLayer(r)->getGroupLevel();
        if (diff != 0)
            for (int32_t k = r; k < r + c; ++k) s.getLayer(k)->addGroupLevel(diff);
        s.initGroupAry(true);
    }
    idx = r;
    return Done(rec, box);
}

// ---- clipping groups

bool ReleaseClipStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // Value 0 is the base layer, value 1 its own clip flag before the release and value 2 the
    // number of entries above it. Redo clears the flag on all of them; undo sets it on the entries
    // above but gives the base its old flag.
    CLayerMngr& s = *m.ownerObj();
    const int32_t b = V0(*rec), c = V2(*rec);
    if (!s.chkIndex(b) || int64_t(b) + c > s.getMaxIndex()) return false;
    SRectUnion u;
    auto touch = [&](int32_t j, bool clip) {
        CLayerData* ld = s.getLayer(j);
        ld->ChangeUnderLyrClip(clip);
        sRect r;
        ld->getLayerRect(r);
        u.add(r);
        // A set counts as one entry: only its begin marker is changed and the walk goes on behind
        // its end marker. With b 2, c 4 and a set at 3 to 5, the loop touches 3, jumps to 6,
        // touches that and stops at 7.
        const int32_t e = ld->isSetBegin() ? s.findSetEnd(j) : -1;
        return e >= 0 ? e + 1 : j + 1;
    };
    touch(b, redo ? false : V1(*rec) != 0);
    for (int32_t j = b + 1; j <= b + c;) j = touch(j, !redo);
    if (redo && u.any) rec->setBox(RectToBox(u.r));
    idx = s.getCurIndex();
    return Done(rec, box);
}

bool BindClipExStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // Like BindRunStep, but the list runs from the top layer down. Redo pops from last to i, and
    // undo inserts each layer at i, pushing the earlier ones up: D, C, B inserted at 1 ends as B,
    // C, D from 1 to 3. A list handed in with a new record needs this order too.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    const int32_t i = V0(*rec), last = V2(*rec);
    if (!a || i < 0 || last < i) return false;
    if (redo) {
        if (a->layers.size() != 1 || !a->layers[0] || last > s.getMaxIndex()) return false;
        CLayerDataPtr result = std::move(a->layers[0]);
        a->layers.clear();
        for (int32_t k = last; k >= i; --k) a->layers.push_back(s.popAt(k));
        s.insertAt(i, result);
        idx = i;
    } else {
        if (a->layers.empty() || UidAt(s, i) != a->mergedID) return false;
        CLayerDataPtr result = s.popAt(i);
        for (auto& ld : a->layers) s.insertAt(i, ld);
        a->layers.clear();
        a->layers.push_back(std::move(result));
        idx = V1(*rec);
    }
    Renumber(s);
    return Done(rec, box);
}

// ---- sets

bool AddSetStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    if (!a) return false;
    if (!redo) {
        const int32_t i = s.findLayer(rec->getLayerID());
        const CLayerData* lo = s.getLayer(i);
        // Only an empty set can be taken out this way: its end marker must lie directly above the
        // begin marker. Anything between them makes the step fail.
        if (!lo || !lo->isSetBegin() || !a->layers.empty() || s.getLayer(i + 1) != lo->LayerSetPair()) return false;
        a->layers.push_back(s.popAt(i));
        // The same index again, because the end marker has moved down into the place of the begin
        // marker.
        a->layers.push_back(s.popAt(i));
        idx = V2(*rec);
    } else {
        if (a->layers.size() != 2 || !a->layers[0] || !a->layers[0]->isSetBegin()) return false;
        const int32_t at = a->layers[0]->getIndex();
        if (at < 0 || at > s.getLayerCount()) return false;
        // The end marker goes in first and the begin marker at the same place after it, which
        // pushes the end marker up to at + 1, the index reported.
        s.insertAt(at, a->layers[1]);
        s.insertAt(at, a->layers[0]);
        a->layers.clear();
        idx = at + 1;
    }
    Renumber(s);
    return Done(rec, box);
}

bool InsertSetStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // The set is identified by the id of its end marker in value 2. The marker is held as a
    // pointer, since its index changes with the move and is read again afterwards.
    CLayerMngr& s = *m.ownerObj();
    const int32_t i = s.findLayer(V2(*rec));
    CLayerData* upper = s.getLayer(i);
    if (!upper || !upper->isSetEnd()) return false;
    if (redo) {
        if (i != V0(*rec) || !s.MoveLayerSet(V0(*rec), V1(*rec))) return false;
    } else {
        // Back directly below the entry that was above the set, or to the top.
        int32_t to = s.getMaxIndex();
        if (V3(*rec) >= 0) {
            const int32_t e = s.findLayer(V3(*rec));
            if (e < 0) return false;
            // A set below its neighbour needs a target one lower, as the neighbour keeps its
            // place: set at 3 and neighbour at 6 gives 5. A set above it takes the neighbour's own
            // index: set at 5 and neighbour at 2 gives 2.
            to = i > e ? e : e - 1;
        }
        if (!s.MoveLayerSet(i, to)) return false;
    }
    idx = upper->getIndex();
    return Done(rec, box);
}

bool DuplicateSetStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // The record's id names the copy's end marker, and undo takes out everything from there down
    // to the matching begin marker. Each layer is put at the front of the list, so the list ends
    // up lowest first.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    if (!a) return false;
    if (!redo) {
        const int32_t e = s.findLayer(rec->getLayerID());
        const CLayerData* up = s.getLayer(e);
        const int32_t b = up && up->isSetEnd() ? s.findSetBegin(e) : -1;
        if (b < 0 || !a->layers.empty()) return false;
        for (int32_t k = e; k >= b; --k) a->layers.insert(a->layers.begin(), s.popAt(k));
        idx = V1(*rec) - 1;
    } else {
        const int32_t at = V1(*rec);
        if (a->layers.empty() || at < 0 || at > s.getLayerCount()) return false;
        // Inserting from the back of the list at one fixed index rebuilds the order, because each
        // later layer pushes the earlier ones up and the lowest goes in last.
        for (auto it = a->layers.rbegin(); it != a->layers.rend(); ++it) s.insertAt(at, *it);
        a->layers.clear();
        idx = V0(*rec);
    }
    Renumber(s);
    return Done(rec, box);
}

bool DeleteSetStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // The reverse of DuplicateSetStep: undo puts the layers in and redo takes them out. Redo finds
    // the end marker by the index in value 1 and also checks its id, so a stack that has shifted
    // is refused.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    if (!a) return false;
    if (!redo) {
        const int32_t at = V0(*rec);
        if (a->layers.empty() || at < 0 || at > s.getLayerCount()) return false;
        // The list is lowest first, so its last entry is the end marker. The plain pointer is
        // taken before the insertions hand the layers to the stack, and its index is read only
        // after renumbering.
        CLayerData* upper = a->layers.back().get();
        for (auto it = a->layers.rbegin(); it != a->layers.rend(); ++it) s.insertAt(at, *it);
        a->layers.clear();
        Renumber(s);
        idx = upper->getIndex();
    } else {
        const int32_t e = V1(*rec);
        const CLayerData* up = s.getLayer(e);
        const int32_t b = up && up->isSetEnd() && up->getUniqueID() == rec->getLayerID() ? s.findSetBegin(e) : -1;
        if (b < 0 || !a->layers.empty()) return false;
        for (int32_t k = e; k >= b; --k) a->layers.insert(a->layers.begin(), s.popAt(k));
        Renumber(s);
        idx = V2(*rec);
    }
    return Done(rec, box);
}

bool MergeSetStep(CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box)
{
    // The list holds the set's layers from the top down while the merge result is in the stack,
    // and the result alone after an undo. Redo collects them again from value 3 down to value 2
    // and puts the result at the recorded layer index.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    if (!a) return false;
    if (!redo) {
        const int32_t i = s.findLayer(rec->getLayerID());
        if (i < 0 || a->layers.empty()) return false;
        CLayerDataPtr result = s.popAt(i);
        for (auto& ld : a->layers) s.insertAt(i, ld);
        a->layers.clear();
        a->layers.push_back(std::move(result));
        idx = V3(*rec);
    } else {
        const int32_t lo = V2(*rec), up = V3(*rec);
        if (a->layers.size() != 1 || !a->layers[0] || lo < 0 || up < lo || up > s.getMaxIndex()) return false;
        CLayerDataPtr result = std::move(a->layers[0]);
        a->layers.clear();
        for (int32_t k = up; k >= lo; --k) a->layers.push_back(s.popAt(k));
        s.insertAt(rec->getLayerIdx(), result);
        idx = rec->getLayerIdx();
    }
    Renumber(s);
    return Done(rec, box);
}

// ---- links and visibility (the same exchange both ways)

bool LinkStep(CUndoMngrEx& m, bool, int32_t& idx, RecPtr& rec, sBox& box)
{
    // Values 0 and 2 are the two layer positions, values 1 and 3 the link indices to give them.
    // The present links are read before either is written and then stored in the record, so
    // running the step again reverses it. The reported box is empty.
    CLayerMngr& s = *m.ownerObj();
    CLayerData* p = s.getLayer(V0(*rec));
    CLayerData* q = s.getLayer(V2(*rec));
    if (!p || !q) return false;
    const int32_t pl = p->getLinkIndex(), ql = q->getLinkIndex();
    p->setLinkIndex(V1(*rec));
    q->setLinkIndex(V3(*rec));
    SetValues(*rec, V0(*rec), pl, V2(*rec), ql);
    idx = rec->getLayerIdx();
    box = {0, 0, 0, 0};
    return true;
}

bool VisibleStep(CUndoMngrEx& m, bool, int32_t& idx, RecPtr& rec, sBox& box)
{
    // Swaps each layer's visibility with its byte, so a second run restores the first state:
    // hidden layers with bytes 1, 0 become shown, hidden, and the bytes become 0, 0. Begin markers
    // of sets are left out except for the layer-group command.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    if (!a || a->bytes0.empty() || s.findLayer(rec->getLayerID()) < 0) return false;
    const bool markers = rec->getCmdName() == udcnComplexVisLayerGroup;
    const int32_t n = std::min({V1(*rec), s.getLayerCount(), int32_t(a->bytes0.size())});
    for (int32_t k = 0; k < n; ++k) {
        CLayerData* ld = s.getLayer(k);
        if (!markers && ld->isSetBegin()) continue;
        const bool cur = ld->Visible();
        ld->setVisible(a->bytes0[size_t(k)] != 0);
        a->bytes0[size_t(k)] = cur ? 1 : 0;
    }
    idx = s.findLayer(rec->getLayerID());
    box = rec->getBox();
    return true;
}

// ---- text layers

bool MoveTextStep(CUndoMngrEx& m, bool, int32_t& idx, RecPtr& rec, sBox& box)
{
    // Exchanges three things with the record: the saved pixel blocks, the text box and the text
    // position. Without a saved image only the last two are swapped.
    CLayerMngr& s = *m.ownerObj();
    CLayerStackUndoAttachment* a = Att(*rec);
    CLayerData* ld = s.getLayer(rec->getLayerIdx());
    if (!a || !ld || !ld->isTextLayer() || ld->getUniqueID() != rec->getLayerID()) return false;
    if (rec->hasImage() && ld->Image()) {
        sBox b = rec->getBox();
        // The present blocks are copied to a temporary record before copyTo overwrites them. If
        // the copy fails, the step ends with the layer unchanged; otherwise these blocks become
        // the record's image for the opposite step.
        CUndoData now(rec->getLayerID(), b, rec->getCmdName());
        if (!now.copy(*ld->Image(), b)) return false;
        rec->copyTo(*ld->Image());
        ld->updateMipmapCaches(b);
        rec->setImage(now.releaseImage());
    }
    const sBox tb = ld->textBox();
    ld->setTextBox(a->textBox);
    a->textBox = tb;
    const sPos dp = ld->textDstPos();
    ld->setTextDstPos({V0(*rec), V1(*rec)});
    SetValues(*rec, dp.x, dp.y, V2(*rec), V3(*rec));
    ld->updatePreview();
    idx = rec->getLayerIdx();
    box = rec->getBox();
    return true;
}

using Handler = bool (*)(CUndoMngrEx&, bool, int32_t&, RecPtr&, sBox&);

void Register(udCmdName cn, Handler h)
{
    // Tests the owning stack once for all handlers, which dereference it without a check of their
    // own, and turns a failed allocation into an ordinary false result.
    SetUndoStepHandler(cn, [h](CUndoMngrEx& m, bool redo, int32_t& idx, RecPtr& rec, sBox& box) {
        if (!m.ownerObj()) return false;
        try {
            return h(m, redo, idx, rec, box);
        } catch (const std::bad_alloc&) {
            return false;
        }
    });
}

}  // namespace

uint64_t CLayerStackUndoAttachment::memSize(bool) const
{
    // Empty slots count nothing, so the figure changes as layers pass between record and stack.
    // The layer in the record's dataLayer is not part of this sum.
    uint64_t n = bytes0.size() + bytes1.size();
    for (const auto& ld : layers)
        if (ld) n += ld->calcMemSize();
    if (merged) n += merged->calcMemSize();
    return n;
}

void RegisterLayerStackUndoHandlers()
{
    // Safe to call repeatedly; MakeLayerStackUndoRecord does so each time, which guarantees that a
    // record's handler exists before the record does.
    static std::once_flag once;
    std::call_once(once, [] {
        for (udCmdName cn : {udcnComplexAddLayer, udcnComplexDupLayer, udcnComplexPasteLayer, udcnComplexAddTextLayer})
            Register(cn, AddLayerStep);
        Register(udcnComplexDelLayer, DelLayerStep);
        Register(udcnComplexMoveLayer, MoveLayerStep);
        Register(udcnComplexBindLayer, BindLayerStep);
        Register(udcnComplexBindAllLayers, BindAllStep);
        for (udCmdName cn : {udcnComplexMoveLayerPos, udcnComplexReplaceLayer, udcnComplexRasterizeTextLayer})
            Register(cn, ReplaceLayerStep);
        Register(udcnComplexMoveLayerSelectPos, ReplaceWithMaskStep);
        Register(udcnComplexMoveLayersPos, MoveTogetherStep);
        Register(udcnComplexMoveLayersSelectPos, MoveTogetherStep);
        Register(udcnComplexMoveLayerLinkPos, MoveLinkedStep);
        Register(udcnComplexMoveLayerLinkSelPos, MoveLinkedStep);
        Register(udcnComplexMoveLayerGroupPos, MoveGroupStep);
        Register(udcnComplexMoveLayerGroupSelPos, MoveGroupStep);
        Register(udcnComplexLayerGroup, LayerGroupStep);
        Register(udcnComplexDelLayerGroup, DelLayerGroupStep);
        Register(udcnComplexBindLayerGroup, BindRunStep);
        Register(udcnComplexLayerBindClippingGroup, BindRunStep);
        Register(udcnComplexDelGroupLayers, DelGroupLayersStep);
        Register(udcnComplexMoveLayerGroup, MoveLayerGroupStep);
        Register(udcnComplexLayerReleaseClippingGroup, ReleaseClipStep);
        Register(udcnComplexBindClippingGroupEx, BindClipExStep);
        Register(udcnComplexAddLayerset, AddSetStep);
        Register(udcnComplexInsertLayerset, InsertSetStep);
        Register(udcnComplexDuplicateLayerset, DuplicateSetStep);
        Register(udcnComplexDeleteLayerset, DeleteSetStep);
        Register(udcnComplexMergeLayerset, MergeSetStep);
        Register(udcnComplexLinkLayer, LinkStep);
        for (udCmdName cn : {udcnComplexVisible, udcnComplexVisOnlyLayer, udcnComplexVisAllLayer,
                             udcnComplexVisFlipLayer, udcnComplexVisLayerGroup})
            Register(cn, VisibleStep);
        Register(udcnComplexMoveTextLayer, MoveTextStep);
    });
}

std::unique_ptr<CUndoData> MakeLayerStackUndoRecord(CLayerMngr& s, udCmdName cn, SLayerUndoValues& v)
{
    // The number fields of v mean something different for each command. The switch only validates
    // and notes what to take; lists, tables and obj are moved out of v after the last check that
    // can fail, so on nullptr the caller still owns its layers.
    RegisterLayerStackUndoHandlers();
    int32_t id = -1, layerIdx = -1;
    int32_t d[4] = {0, 0, 0, 0};
    sBox box{0, 0, 0, 0};
    CLayerData* ref = nullptr;  // a layer the step refers to (dataLayer)
    bool takeObj = false, takeList = false, takeUsed = false, takeBytes = false, ownVis = false;
    bool textRegion = false;
    auto att = std::make_unique<CLayerStackUndoAttachment>();
    auto set = [&d](int32_t a, int32_t b, int32_t c, int32_t e) {
        d[0] = a, d[1] = b, d[2] = c, d[3] = e;
    };
    const int32_t count = s.getLayerCount();
    switch (cn) {
    case udcnComplexAddLayer:
    case udcnComplexDupLayer:
    case udcnComplexPasteLayer:
    case udcnComplexAddTextLayer:
    case udcnComplexDelLayer: {
        // The layer has to be in the stack at this point, so the record of a delete must be made
        // before the layer is removed. ref is only a reference until then.
        const int32_t i = s.findLayer(v.p1);
        if (i < 0) return nullptr;
        id = v.p1;
        set(v.p0, v.p2, v.p3, 0);
        box = ContentBox(s, i);
        ref = s.getLayer(i);
        break;
    }
    case udcnComplexMoveLayer: {
        // Expects the move to have been made: p1 is the layer's present index and p0 the one that
        // undo sends it to.
        const int32_t i = s.findLayer(v.p2);
        if (i < 0) return nullptr;
        id = v.p2;
        set(v.p0, v.p1, 0, 0);
        box = ImageBox(s.getLayer(i));
        break;
    }
    case udcnComplexBindLayer: {
        // Made after the merge, when p3 is the id of the result in the stack. The list must hold
        // the lower source first and the upper one second, as BindLayerStep puts them back in that
        // order.
        const int32_t j = s.findLayer(v.p3);
        if (j < 0 || v.list.size() != 2 || !v.list[0] || !v.list[1]) return nullptr;
        id = v.p3;
        set(v.p0, v.p1, j, v.p3);
        box = ImageBox(s.getLayer(j));
        takeList = true;
        break;
    }
    case udcnComplexBindAllLayers:
        if (count == 0 || v.list.size() != v.used.size()) return nullptr;
        id = v.p1;
        set(v.p0, 0, 0, 0);
        box = ImageBox(s.getLayer(0));
        // The merged layer must already be at position 0, since its id is read from there for the
        // check that undo makes.
        att->mergedID = UidAt(s, 0);
        takeList = takeUsed = true;
        break;
    case udcnComplexMoveLayerPos:
    case udcnComplexReplaceLayer:
    case udcnComplexRasterizeTextLayer:
    case udcnComplexMoveLayerSelectPos: {
        // p1 names the version now in the stack and obj is the other one, which the record owns
        // from the start.
        const int32_t i = s.findLayer(v.p1);
        if (i < 0 || !v.obj) return nullptr;
        id = v.p1;
        if (cn == udcnComplexMoveLayerSelectPos) {
            set(v.p0, v.p2, v.ofs.x, v.ofs.y);
            att->maskID = v.p3;
        } else {
            // The second value only has to be non-zero (it once named the document).
            set(v.p0, 1, 0, 0);
        }
        box = ImageBox(s.getLayer(i));
        takeObj = true;
        break;
    }
    case udcnComplexMoveLayersPos:
    case udcnComplexMoveLayersSelectPos:
    case udcnComplexMoveLayerLinkPos:
    case udcnComplexMoveLayerLinkSelPos:
        // One slot for each stack entry is required, with null for a layer that is to be shifted
        // in place.
        if (!s.chkIndex(v.p0) || int32_t(v.list.size()) != count) return nullptr;
        layerIdx = v.p0;
        id = UidAt(s, v.p0);
        set(v.ofs.x, v.ofs.y, v.p2, 0);
        att->maskID = v.p3;
        box = ImageBox(s.getLayer(v.p0));
        takeList = true;
        break;
    case udcnComplexMoveLayerGroupPos:
    case udcnComplexMoveLayerGroupSelPos:
        if (!s.chkIndex(v.p0) || int32_t(v.list.size()) != v.p1) return nullptr;
        layerIdx = v.p0;
        id = UidAt(s, v.p0);
        set(v.p1, v.ofs.x, v.ofs.y, v.p3);
        att->maskID = v.q0;
        box = ImageBox(s.getLayer(v.p0));
        takeList = true;
        break;
    case udcnComplexLayerGroup: {
        const int32_t i = s.findLayer(v.p1);
        if (i < 0 || v.bytes0.empty() || v.bytes1.empty()) return nullptr;
        layerIdx = v.p0;
        id = v.p1;
        set(count, 0, 0, 0);
        box = ImageBox(s.getLayer(i));
        takeBytes = true;
        break;
    }
    case udcnComplexDelLayerGroup: {
        const int32_t i = s.findLayer(v.p1);
        if (i < 0) return nullptr;
        layerIdx = v.p0;
        id = v.p1;
        set(v.p2, count, v.p3, 0);
        box = ImageBox(s.getLayer(i));
        ref = s.getLayer(i);
        takeBytes = true;
        break;
    }
    case udcnComplexBindLayerGroup:
    case udcnComplexLayerBindClippingGroup:
        if (!s.chkIndex(v.p0) || int32_t(v.list.size()) != v.p1) return nullptr;
        layerIdx = v.p0;
        id = v.p3;
        set(v.p1, v.p2, 0, 0);
        box = ImageBox(s.getLayer(v.p0));
        // Read from the stack, so the result must already have replaced the source layers.
        att->mergedID = UidAt(s, v.p0);
        takeList = true;
        break;
    case udcnComplexDelGroupLayers:
        if (int32_t(v.list.size()) != v.p1) return nullptr;
        layerIdx = v.p3;
        id = UidAt(s, v.p3);
        set(v.p0, v.p1, v.p2, 0);
        box = ImageBox(s.getLayer(v.p3));
        takeList = true;
        break;
    case udcnComplexMoveLayerGroup:
        // Made after the move: p3 is where the run starts now, p0 where it came from. q0 is the
        // number of layers and q1 the first layer's level before the move.
        if (s.findLayer(v.p2) < 0) return nullptr;
        layerIdx = v.p0;
        id = v.p2;
        set(v.p1, v.q1, v.q0, v.p3);
        box = ImageBox(s.getLayer(v.p3));
        break;
    case udcnComplexLayerReleaseClippingGroup:
        if (!s.chkIndex(v.p1)) return nullptr;
        layerIdx = v.p0;
        id = UidAt(s, v.p1);
        set(v.p1, v.p2, v.p3, 0);
        box = ImageBox(s.getLayer(v.p1));
        break;
    case udcnComplexBindClippingGroupEx:
        if (!s.chkIndex(v.p0) || v.list.empty()) return nullptr;
        layerIdx = v.p0;
        id = att->mergedID = UidAt(s, v.p0);
        set(v.p0, v.p1, v.p2, 0);
        box = ImageBox(s.getLayer(v.p0));
        takeList = true;
        break;
    case udcnComplexAddLayerset:
        if (s.findLayer(v.p1) < 0) return nullptr;
        id = v.p1;
        set(v.p0, v.p1, v.p2, v.p3);
        box = ImageBox(s.getLayer(v.p0));
        break;
    case udcnComplexInsertLayerset:
        if (s.findLayer(v.p2) < 0) return nullptr;
        layerIdx = v.p0;
        id = v.p2;
        set(v.p0, v.p1, v.p2, v.p3);
        box = ImageBox(s.getLayer(s.findLayer(v.p2)));
        break;
    case udcnComplexDuplicateLayerset:
        if (!s.chkIndex(v.p0)) return nullptr;
        layerIdx = v.p0;
        id = UidAt(s, v.p0);
        set(v.p0, v.p1, 0, 0);
        box = ImageBox(s.getLayer(v.p0));
        break;
    case udcnComplexDeleteLayerset:
        // The set is already out of the stack, so its id has to come from the caller and the box
        // stays empty.
        if (v.list.empty()) return nullptr;
        layerIdx = v.p1;
        id = v.p3;
        set(v.p0, v.p1, v.p2, 0);
        takeList = true;
        break;
    case udcnComplexMergeLayerset:
        if (s.findLayer(v.p1) < 0 || v.list.empty()) return nullptr;
        layerIdx = v.p0;
        id = v.p1;
        set(v.p0, v.p1, v.p2, v.p3);
        takeList = true;
        break;
    case udcnComplexLinkLayer:
        if (!s.chkIndex(v.p0) || !s.chkIndex(v.p2)) return nullptr;
        layerIdx = v.p0;
        id = UidAt(s, v.p0);
        set(v.p0, v.p1, v.p2, v.p3);
        break;
    case udcnComplexVisible:
    case udcnComplexVisOnlyLayer:
    case udcnComplexVisAllLayer:
    case udcnComplexVisFlipLayer:
    case udcnComplexVisLayerGroup:
        if (!s.chkIndex(v.p0)) return nullptr;
        id = UidAt(s, v.p0);
        set(v.p0, count, v.p1, v.p2);
        box = ImageBox(s.getLayer(v.p0));
        if (cn == udcnComplexVisible) {
            // For this command the caller supplies the earlier flags, one for each layer. The
            // other visibility commands take a backup of the stack as it is now, so their record
            // must be made before the change.
            if (int32_t(v.bytes0.size()) != count) return nullptr;
            takeBytes = true;
        } else {
            ownVis = true;
        }
        break;
    // Made before the move: the text box and the pixels saved here are those that undo brings
    // back, and p1 and p2 are the text position to restore.
    case udcnComplexMoveTextLayer: {
        const CLayerData* ld = s.getLayer(v.p0);
        if (!ld || !ld->isTextLayer()) return nullptr;
        layerIdx = v.p0;
        id = ld->getUniqueID();
        set(v.p1, v.p2, v.p3, 0);
        att->textBox = ld->textBox();
        textRegion = true;
        break;
    }
    default:
        return nullptr;
    }

    try {
        if (ownVis && !s.makeVisBackup(att->bytes0)) return nullptr;
        std::unique_ptr<CUndoData> rec;
        if (textRegion) {
            // The blocks of the layer image under the text box, its negative corners cut off.
            const CLayerData* ld = s.getLayer(v.p0);
            sBox b = att->textBox;
            // Moves a negative corner to 0 and shortens the box by the same amount: {-10, 5, 40,
            // 20} becomes {0, 5, 30, 20}. The record's constructor then widens b to whole blocks,
            // here {0, 0, 32, 32}, and copy saves that region.
            const int32_t cx = std::max(0, -b.x), cy = std::max(0, -b.y);
            b = {b.x + cx, b.y + cy, b.w - cx, b.h - cy};
            if (ld->Image() && BoxClipToSize(b, *ld->Image()->PSZ())) {
                rec = std::make_unique<CUndoData>(id, b, cn);
                if (!rec->getImage()->isEnable() || !rec->copy(*ld->Image(), b)) return nullptr;
            } else {
                // Nothing of the text lies on the image, so the record carries no pixels and
                // MoveTextStep swaps only box and position.
                rec = std::make_unique<CUndoData>(id);
            }
        } else {
            rec = std::make_unique<CUndoData>(id);
            rec->setBox(box);
        }
        rec->setAttr(true, id, uddtComplex, cn, L(d[0]), L(d[1]), L(d[2]), L(d[3]));
        rec->setIndex(layerIdx);
        if (takeList) att->layers = std::move(v.list);
        if (takeUsed) att->used = std::move(v.used);
        if (takeBytes) {
            att->bytes0 = std::move(v.bytes0);
            att->bytes1 = std::move(v.bytes1);
        }
        rec->dataLayer = takeObj ? v.obj.release() : ref;
        rec->attachment = std::move(att);
        return rec;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
