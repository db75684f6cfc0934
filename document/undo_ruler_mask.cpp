/*
 * Builds the undo records of ruler and mask commands and replays them in both directions. The two
 * Make functions pack the indexes and ids of a command into the record's four values and put the
 * removed, replaced or earlier object into an attachment that also points at the manager
 * concerned. When a step is replayed, a handler finds the attachment, checks that the live ruler
 * or mask still is the recorded one, and moves or exchanges objects between manager and
 * attachment. Only after success is the record's direction flipped, so that it can serve the
 * opposite step next.
 */
#include "document/undo_ruler_mask.h"

#include <utility>

#include "aids/ruler_data.h"
#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/undo_mngr.h"

namespace {

LDATA L(int32_t v)
{
    LDATA d;
    d.all = v;
    return d;
}

// A missing layer or a layer without an image gives an empty box, so callers need no check of
// their own.
sBox LayerBox(const CLayerData* layer)
{
    if (!layer || !layer->Image())
        return {0, 0, 0, 0};
    return SizeToBox(*layer->Image()->PSZ());
}

bool IsRulerCmd(udCmdName cn) { return cn >= udcnRulerInsert && cn <= udcnRulerRadiantEdit; }
// Relies on the order of the enum: a command added between insert and name is accepted here and
// gets the mask handler. The transform command lies outside that range and is tested by itself.
bool IsMaskCmd(udCmdName cn) { return cn == udcnMaskTransform || (cn >= udcnMaskInsert && cn <= udcnMaskName); }

// ---- rulers ----

CRulerUndoAttachment* RulerAtt(CUndoData& rec) { return dynamic_cast<CRulerUndoAttachment*>(rec.attachment.get()); }

// The ruler at index v0 when it still is the one the record was made for.
TRulerData* RulerOf(CRulerUndoAttachment& a, const CUndoData& rec)
{
    // Index and id must both match, since after a reorder the same index can hold another ruler.
    TRulerData* r = a.rulers->getRulerData(rec.getValue0().all);
    return r && r->uniqueID() == rec.getValue1().all ? r : nullptr;
}

// Exchanges the whole data of ruler live with the record's snapshot, once both are known to be
// the same ruler of the same kind.
bool ExchangeRuler(TRulerData& live, TRulerData& snap)
{
    // The static_casts below are valid only because both objects report the same kind, so this
    // test has to come first.
    if (live.uniqueID() != snap.uniqueID() || live.rulerType() != snap.rulerType())
        return false;
    switch (live.rulerType()) {
    case typeRulerPersOne:
    case typeRulerPersTwo:
    case typeRulerPersThree: {
        auto& l = static_cast<TPerspectiveData&>(live);
        auto& s = static_cast<TPerspectiveData&>(snap);
        // A three-way swap through a copy: after an undo the snapshot holds the state just left,
        // so the same call performs the redo.
        TPerspectiveData tmp(l);
        l.copyAll(s);
        s.copyAll(tmp);
        // Only the record's copy is cleared; the live ruler has already received its data above.
        s.setActiveStatusAll(false);
        return true;
    }
    case typeRulerParallel: {
        auto& l = static_cast<TParallelData&>(live);
        auto& s = static_cast<TParallelData&>(snap);
        TParallelData tmp(l);
        l.copyData(s);
        s.copyData(tmp);
        return true;
    }
    case typeRulerRadiation: {
        auto& l = static_cast<TRadiantData&>(live);
        auto& s = static_cast<TRadiantData&>(snap);
        TRadiantData tmp(l);
        l.copyData(s);
        l.setDens(s.dens());
        l.setTmpDens(s.tmpDens());
        s.copyData(tmp);
        s.setDens(tmp.dens());
        s.setTmpDens(tmp.tmpDens());
        return true;
    }
    default:
        return false;
    }
}

// In the steps that look a ruler up, v1 is its unique id; v0 is its index after the command, or
// the index it was removed from. The meaning of v2 and v3 depends on the command.
bool RulerStep(bool redo, CUndoData& rec)
{
    CRulerUndoAttachment* a = RulerAtt(rec);
    if (!a || !a->rulers)
        return false;
    TRulerMngr& m = *a->rulers;
    const int32_t v0 = rec.getValue0().all, v2 = rec.getValue2().all;
    switch (rec.getCmdName()) {
    case udcnRulerInsert:
    case udcnRulerDuplicate:
    case udcnRulerRemove: {
        // Undo of an insert and redo of a remove take the ruler out; the others put it back.
        const bool takeOut = (rec.getCmdName() == udcnRulerRemove) == redo;
        // v2 holds the index that was active before the command, given back on undo.
        if (takeOut) {
            // The attachment must be empty here: if it already holds a ruler, that ruler is out of
            // the manager and there is nothing to take.
            if (!RulerOf(*a, rec) || a->obj)
                return false;
            a->obj = m.extractData(v0);
            if (!a->obj)
                return false;
            // Redo of a remove keeps whatever active index extractData leaves behind.
            if (!redo)
                m.setActiveIndex(v2);
            return true;
        }
        // The held ruler must be the recorded one. Its index may equal the count, which appends:
        // with 3 rulers, 3 is accepted and 4 refused.
        if (!a->obj || a->obj->uniqueID() != rec.getValue1().all)
            return false;
        // A stale index is refused: the ruler goes back exactly where it was or not at all (the
        // manager itself would put it at the front).
        if (v0 < 0 || v0 > m.count() || !m.insertData(v0, a->obj))
            return false;
        m.setActiveIndex(redo ? v0 : v2);
        return true;
    }
    case udcnRulerMove: {
        // For a ruler moved from 1 to 3 the record has v2 = 1 and v0 = 3: undo moves 3 to 1, redo
        // moves 1 to 3.
        const int32_t from = redo ? v2 : v0, to = redo ? v0 : v2;
        TRulerData* r = m.getRulerData(from);
        // RulerOf cannot be used, because it looks at v0 and on redo the ruler sits at v2.
        if (!r || r->uniqueID() != rec.getValue1().all)
            return false;
        if (!m.moveData(from, to))
            return false;
        // Undo also gives back the ruler that was active before the move (v3).
        if (!redo)
            m.setActiveIndex(rec.getValue3().all);
        return true;
    }
    case udcnRulerActivate: {
        TRulerData* target = RulerOf(*a, rec);
        if (!target)
            return false;
        if (redo) {
            target->setVisible(a->targetVisAfter);
            return m.setActiveIndex(v0);
        }
        target->setVisible(a->targetVisBefore);
        if (TRulerData* prev = m.getRulerData(v2)) {
            // When the ruler activated was already the active one, its visibility has just been
            // restored above and v3 must not overwrite it.
            if (prev != target)
                prev->setVisible(rec.getValue3().all != 0);
            m.setActiveIndex(v2);
        }
        return true;
    }
    case udcnRulerName: {
        TRulerData* r = RulerOf(*a, rec);
        if (!r)
            return false;
        r->setTitle(redo ? rec.dataStr[3] : rec.dataStr[2]);
        return true;
    }
    case udcnRulerOption:
    case udcnRulerPersEdit:
    case udcnRulerParallelEdit:
    case udcnRulerRadiantEdit: {
        TRulerData* r = RulerOf(*a, rec);
        if (!r || !a->obj)
            return false;
        const TRulerType t = r->rulerType();
        // The option command shares the last branch with the perspective edit, so it too is
        // refused for parallel and radiation rulers.
        const bool kindOk = rec.getCmdName() == udcnRulerParallelEdit  ? t == typeRulerParallel
                            : rec.getCmdName() == udcnRulerRadiantEdit ? t == typeRulerRadiation
                                                                       : IsPerspectiveRuler(t);
        return kindOk && ExchangeRuler(*r, *a->obj);
    }
    case udcnRulerDens: {
        TRulerData* r = RulerOf(*a, rec);
        if (!r)
            return false;
        r->setDens(uint8_t(redo ? rec.getValue3().all : rec.getValue2().all));
        return true;
    }
    case udcnRulerVisible: {
        TRulerData* r = RulerOf(*a, rec);
        if (!r)
            return false;
        r->setVisible((redo ? rec.getValue3().all : rec.getValue2().all) != 0);
        return true;
    }
    default:
        return false;
    }
}

// ---- masks ----

CMaskUndoAttachment* MaskAtt(CUndoData& rec) { return dynamic_cast<CMaskUndoAttachment*>(rec.attachment.get()); }

CMaskData* MaskOf(CMaskMngr& m, int32_t idx, int32_t id)
{
    CMaskData* md = m.getMask(idx);
    return md && md->getUniqueID() == id ? md : nullptr;
}

// An index out of range leaves the active mask as it is and is not treated as a failure of the
// step.
void SetActiveMask(CMaskMngr& m, int32_t idx)
{
    // setCurIndex would append a new mask for the count: only real entries become active.
    if (m.chkIndex(idx))
        m.setCurIndex(idx);
}

bool PutMaskBack(CMaskMngr& m, CMaskUndoAttachment& a, int32_t idx)
{
    // Tested before give(), so a refused step leaves the mask with the record. An index equal to
    // the count is allowed and appends.
    if (!a.mask || !a.owned || idx < 0 || idx > m.getMaskCount())
        return false;
    std::unique_ptr<CMaskData> md = a.give();
    if (m.insertAt(idx, md) < 0) {
        // The mask goes back to the attachment, otherwise the failed insert would destroy it on
        // return.
        a.hold(std::move(md));
        return false;
    }
    m.renumberIndex();
    return true;
}

bool TakeMaskOut(CMaskMngr& m, CMaskUndoAttachment& a, int32_t idx)
{
    // A mask already held would be deleted by hold() below, so the step is refused before the
    // manager is touched.
    if (a.owned)
        return false;
    std::unique_ptr<CMaskData> md = m.removeAt(idx);
    if (!md)
        return false;
    // Removal shifts the later masks, so their stored indexes are renewed and the current index is
    // checked before the step goes on.
    m.renumberIndex();
    m.chkCurIndex();
    a.hold(std::move(md));
    return true;
}

// Swaps the held mask with the one at idx. Calling it again restores the first arrangement, so
// undo and redo share it.
bool ExchangeMask(CMaskMngr& m, CMaskUndoAttachment& a, int32_t idx)
{
    if (!a.owned || !a.mask || !m.chkIndex(idx))
        return false;
    std::unique_ptr<CMaskData> out = m.replaceAt(idx, a.give());
    // Both masks get the slot's index: the incoming one may carry an old number, and the outgoing
    // one will return to this slot.
    out->__setIndex(idx);
    m.getMask(idx)->__setIndex(idx);
    a.hold(std::move(out));
    return true;
}

bool MaskStep(bool redo, CUndoData& rec, CUndoMngrEx& mngr, int32_t& idx, sBox& box)
{
    CMaskUndoAttachment* a = MaskAtt(rec);
    if (!a || !a->masks)
        return false;
    CMaskMngr& m = *a->masks;
    const int32_t v0 = rec.getValue0().all, v1 = rec.getValue1().all;
    const LDATA v2 = rec.getValue2();
    const udCmdName cn = rec.getCmdName();
    // Handled before the box is set below: a transform leaves box as the caller passed it and
    // returns the recorded layer index in idx.
    if (cn == udcnMaskTransform) {
        if (!ExchangeMask(m, *a, v0))
            return false;
        idx = rec.getLayerIdx();
        return true;
    }
    if (CLayerMngr* layers = mngr.ownerObj())
        box = LayerBox(layers->getLayer(idx));
    switch (cn) {
    case udcnMaskInsert:
    case udcnMaskRemove: {
        // Undo of an insert compares false with false and takes the mask out; undo of a remove
        // compares true with false and puts it back.
        const bool takeOut = (cn == udcnMaskRemove) == redo;
        if (takeOut) {
            if (!MaskOf(m, v0, v1) || !TakeMaskOut(m, *a, v0))
                return false;
        } else if (!PutMaskBack(m, *a, v0)) {
            return false;
        }
        // v2 packs two active indexes: w0 from before the command, w1 from after it. With w0 = 1
        // and w1 = 2, undo activates 1 and redo 2.
        SetActiveMask(m, redo ? v2.w1 : v2.w0);
        return true;
    }
    case udcnMaskInsert2: {
        if (!redo) {
            // The mask is recognised by its address, not its id. This works on repeated undos
            // because give() leaves the pointer in the attachment.
            if (m.getMask(v0) != a->mask || !TakeMaskOut(m, *a, v0))
                return false;
            SetActiveMask(m, v2.w0);
            return true;
        }
        if (!PutMaskBack(m, *a, v0))
            return false;
        SetActiveMask(m, v2.w1);
        return true;
    }
    case udcnMaskReplace: {
        if (!MaskOf(m, v0, v1) || !ExchangeMask(m, *a, v0))
            return false;
        // The slot now holds a mask with another id, so v1 must follow. If mask 7 had replaced
        // mask 4, undo puts 4 back and stores 4; with 7 still there, the redo would fail its
        // MaskOf check.
        rec.setAttr(true, rec.getLayerID(), uddtMask, cn, rec.getValue0(), L(m.getMask(v0)->getUniqueID()),
                    rec.getValue2(), rec.getValue3());
        return true;
    }
    case udcnMaskActivate:
        if (!m.chkIndex(redo ? v0 : v2.all))
            return false;
        // Here v2 is one whole index, not two halves as for insert and remove.
        SetActiveMask(m, redo ? v0 : v2.all);
        return true;
    case udcnMaskMove:
        // In both directions the first argument of moveMask is the index made active afterwards.
        if (redo ? m.moveMask(v1, v0) < 0 : m.moveMask(v0, v1) < 0)
            return false;
        SetActiveMask(m, redo ? v1 : v0);
        return true;
    case udcnMaskInvert: {
        CMaskData* md = MaskOf(m, v0, v1);
        // Inversion is its own inverse, so both directions make the same call.
        if (!md || !m.invertMask(v0))
            return false;
        m.updatePreview(md);
        return true;
    }
    case udcnMaskMovePos: {
        CMaskData* md = MaskOf(m, v0, v1);
        if (!md)
            return false;
        // v2 and v3 hold the shift that undo adds and redo takes off: with x = 30 and v2 = 5, undo
        // gives 35 and redo 30 again. The sums are unsigned so that they wrap.
        const int32_t s = redo ? -1 : 1;
        md->viewPos.x = int32_t(uint32_t(md->viewPos.x) + uint32_t(s * v2.all));
        md->viewPos.y = int32_t(uint32_t(md->viewPos.y) + uint32_t(s * rec.getValue3().all));
        m.updatePreview(md);
        return true;
    }
    case udcnMaskState:
        if (!a->applyState)
            return false;
        a->applyState(rec.getValue0().w1 != 0, rec.getValue0().w0 != 0);
        // v0 is the state to apply next. The first undo applies the earlier state, and the swap
        // brings the later one into v0 for the redo.
        rec.swapValue01();
        return true;
    case udcnMaskBind: {
        // insideID names the mask expected in the slot now. A negative id means none was known,
        // and the check is skipped.
        if (m.chkIndex(v1) && a->insideID >= 0 && m.getMask(v1)->getUniqueID() != a->insideID)
            return false;
        if (!ExchangeMask(m, *a, v1))
            return false;
        // The masks have changed places, so their ids do too; the next step's check depends on it.
        std::swap(a->insideID, a->outsideID);
        return true;
    }
    case udcnMaskName: {
        CMaskData* md = m.getMask(v0);
        if (!md)
            return false;
        md->setCaption(redo ? rec.dataStr[2] : rec.dataStr[1]);
        return true;
    }
    default:
        return false;
    }
}

void InstallHandlers()
{
    const UndoStepHandler ruler = [](CUndoMngrEx&, bool redo, int32_t&, std::unique_ptr<CUndoData>& rec, sBox&) {
        if (!RulerStep(redo, *rec))
            return false;
        // Flipped only after success. The record stays in rec, which tells the manager to move it
        // to the other list.
        rec->flipNowRedo();
        return true;
    };
    for (int c = udcnRulerInsert; c <= udcnRulerRadiantEdit; ++c)
        SetUndoStepHandler(udCmdName(c), ruler);
    const UndoStepHandler mask = [](CUndoMngrEx& mngr, bool redo, int32_t& idx, std::unique_ptr<CUndoData>& rec,
                                    sBox& box) {
        if (!MaskStep(redo, *rec, mngr, idx, box))
            return false;
        rec->flipNowRedo();
        return true;
    };
    // Registered separately because the loop below does not reach it.
    SetUndoStepHandler(udcnMaskTransform, mask);
    for (int c = udcnMaskInsert; c <= udcnMaskName; ++c)
        SetUndoStepHandler(udCmdName(c), mask);
}

}  // namespace

void RegisterRulerMaskUndoHandlers()
{
    // A local static is initialised once, so the handlers are installed on the first call and
    // later calls do nothing. Both Make functions call this before creating a record.
    static const bool installed = (InstallHandlers(), true);
    (void)installed;
}

// An estimate: any held ruler counts as one perspective ruler, whatever its kind.
uint64_t CRulerUndoAttachment::memSize(bool) const { return obj ? sizeof(TPerspectiveData) : 0; }

CMaskUndoAttachment::~CMaskUndoAttachment()
{
    // A mask that is not owned lives in the manager and must not be deleted here.
    if (owned)
        delete mask;
}

void CMaskUndoAttachment::release(bool) {}

// A mask that is only referred to counts as zero, since it does not belong to the record.
uint64_t CMaskUndoAttachment::memSize(bool) const { return owned && mask ? mask->calcMemSize() : 0; }

// Takes ownership and deletes a mask held before. A null md leaves the attachment empty.
void CMaskUndoAttachment::hold(std::unique_ptr<CMaskData> md)
{
    if (owned)
        delete mask;
    mask = md.release();
    owned = mask != nullptr;
}

std::unique_ptr<CMaskData> CMaskUndoAttachment::give()
{
    if (!owned)
        return nullptr;
    // Only ownership is given up: mask keeps its address, so the attachment can still recognise
    // the object but no longer frees it.
    owned = false;
    return std::unique_ptr<CMaskData>(mask);
}

std::unique_ptr<CUndoData> MakeRulerUndoRecord(TRulerMngr& rulers, const CLayerData* activeLayer, udCmdName cn,
                                               SRulerUndoValues values)
{
    if (!IsRulerCmd(cn))
        return nullptr;
    RegisterRulerMaskUndoHandlers();
    // With no active layer the record carries the layer id -1.
    const int32_t layerID = activeLayer ? activeLayer->getUniqueID() : -1;
    auto rec = std::make_unique<CUndoData>(layerID);
    rec->setAttr(true, layerID, uddtRuler, cn, L(values.v0), L(values.v1), L(values.v2), L(values.v3));
    rec->setBox(LayerBox(activeLayer));
    if (activeLayer)
        rec->setIndex(activeLayer->getIndex());
    auto att = std::make_unique<CRulerUndoAttachment>(rulers);
    att->obj = std::move(values.obj);
    att->targetVisBefore = values.targetVisBefore;
    att->targetVisAfter = values.targetVisAfter;
    rec->attachment = std::move(att);
    if (cn == udcnRulerName) {
        rec->dataStr[2] = std::move(values.oldTitle);
        rec->dataStr[3] = std::move(values.newTitle);
    }
    return rec;
}

std::unique_ptr<CUndoData> MakeMaskUndoRecord(CMaskMngr& masks, const CLayerData* layer, udCmdName cn,
                                              SMaskUndoValues v)
{
    if (!IsMaskCmd(cn))
        return nullptr;
    RegisterRulerMaskUndoHandlers();
    const int32_t layerID = layer ? layer->getUniqueID() : -1;
    auto rec = std::make_unique<CUndoData>(layerID);
    auto att = std::make_unique<CMaskUndoAttachment>(masks);
    // The default layout puts p1 to p3 into v0 to v2 and zero into v3; the cases below change it
    // where MaskStep reads something else.
    LDATA d[4] = {L(v.p1), L(v.p2), L(v.p3), L(0)};
    sBox box = LayerBox(layer);
    switch (cn) {
    case udcnMaskTransform:
        d[1] = d[2] = L(0);
        box = v.transformBox;
        break;
    case udcnMaskMovePos: {
        // The mask's id takes v1, which pushes the two shifts on to v2 and v3.
        CMaskData* md = masks.getMask(v.p1);
        d[0] = L(v.p1);
        d[1] = L(md ? md->getUniqueID() : -1);
        d[2] = L(v.p2);
        d[3] = L(v.p3);
        break;
    }
    case udcnMaskState:
        // The two states must lie in v0 and v1, because the step swaps those two after each use.
        d[0] = L(v.p2);
        d[1] = L(v.p3);
        d[2] = L(v.p1);
        break;
    case udcnMaskBind: {
        CMaskData* inside = masks.getMask(v.p2);
        att->insideID = inside ? inside->getUniqueID() : -1;
        // Read before v.obj is moved into the attachment below; afterwards it would be null.
        att->outsideID = v.obj ? v.obj->getUniqueID() : -1;
        LDATA ids;
        ids.w0 = uint16_t(att->insideID);
        ids.w1 = uint16_t(att->outsideID);
        d[2] = ids;
        d[3] = L(v.p3);
        break;
    }
    default:
        break;
    }
    rec->setAttr(true, layerID, uddtMask, cn, d[0], d[1], d[2], d[3]);
    rec->setIndex(v.layerIdx);
    rec->setBox(box);
    // An object passed in v.obj becomes the record's own. v.ref is only pointed at and stays with
    // its owner until an undo takes it out; it is ignored when both are given.
    if (v.obj)
        att->hold(std::move(v.obj));
    else if (v.ref)
        att->mask = v.ref;
    att->applyState = std::move(v.applyState);
    rec->attachment = std::move(att);
    if (cn == udcnMaskName) {
        // Mask titles use slots 1 and 2 for old and new, one lower than ruler titles; MaskStep
        // reads the same slots.
        rec->dataStr[1] = std::move(v.oldTitle);
        rec->dataStr[2] = std::move(v.newTitle);
    }
    return rec;
}
