// Layer commands that change one property of a layer, or the visibility of many entries at once.
#include "brush/stroke.h"
#include "document/layer_geometry.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/undo_layer_stack.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"

namespace {

// Setters for single layer properties, followed by commands that switch the visibility of many
// entries. Most look up the layer by index, refuse when there is none, write the event and then
// the undo step while the old value is still in place, and only then change the layer and report
// the touched rectangle. When a step cannot be stored, disposeUndoAll drops the history, so that
// no event is left without its step. EventLayersVisible is the exception: it changes the entries
// first and pushes its step last.
LDATA L(int32_t v)
{
    LDATA d;
    d.all = v;
    return d;
}

}  // namespace

bool TPaper::EventLayerTrans(int32_t index, uint8_t Alpha, bool undo)
{
    CLayerData* ld = layerMngr->getLayer(index);
    if (!ld) return false;
    // Clamped so that a negative count takes the single-layer path. One member or more switches
    // both the undo command and the reported rectangle to those of the group.
    const int32_t members = std::max(0, layerMngr->countGroupMember(index, true));
    if (undo) {
        if (eventMngr) eventMngr->pushEventLayerTrans(int16_t(index), Alpha);
        const bool ok = undoMngrEx && (members > 0 ? undoMngrEx->pushUndo(ld, L(Alpha), L(members), udcnValueLayerGroupTrans)
                                                   : undoMngrEx->pushUndo(ld, L(Alpha), L(0), udcnValueLayerTrans));
        // Without an undo manager ok is false too, but disposeUndoAll then returns at once and the
        // change still goes ahead.
        if (!ok) disposeUndoAll();
    }
    ld->setTrans(Alpha);
    sRect r;
    if (members > 0) calcLayerGroupRect(index, r);
    else calcLayerRect(index, r);
    SetLastUpdateRect(r);
    return true;
}

bool TPaper::EventLayerMode(int32_t index, TLayerMode mode, bool undo)
{
    CLayerData* ld = layerMngr->getLayer(index);
    // A mode the blend table does not hold is refused, never mapped to another one.
    if (!ld || !IsValidLayerMode(mode)) return false;
    // The mode is known to be valid by here, so a refused call leaves neither an event nor an undo
    // step behind.
    if (undo) {
        if (eventMngr) eventMngr->pushEventLayerMode(int16_t(index), mode);
        if (!undoMngrEx || !undoMngrEx->pushUndo(ld, L(mode), L(0), udcnValueLayerMode)) disposeUndoAll();
    }
    ld->setMode(mode);
    sRect r;
    calcLayerRect(index, r);
    SetLastUpdateRect(r);
    return true;
}

bool TPaper::eventLayerDither(int32_t idx, bool enb, uint8_t diz, bool undo)
{
    CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld) return false;
    if (undo) {
        // Has to be read before the two fields below are overwritten: the event and the undo step
        // both carry this earlier state.
        const uint32_t state = ld->DitherState().val;
        if (eventMngr) eventMngr->pushEventLayerDither(int16_t(idx), enb, diz, state);
        // The new values share one number, diz above bit 7 and the flag in bit 0: diz 5 with enb
        // true gives 5 * 256 + 1 = 1281.
        const bool ok = undoMngrEx && undoMngrEx->pushUndo(ld, L(int32_t(diz) << 8 | (enb ? 1 : 0)),
                                                           L(int32_t(state)), udcnValueLayerDither);
        if (!ok) disposeUndoAll();
    }
    ld->ditherEnable = enb;
    ld->dither = diz;
    sRect r;
    calcLayerRect(idx, r);
    SetLastUpdateRect(r);
    return true;
}

bool TPaper::EventLayerVisible(int32_t index, bool vis, bool undo)
{
    CLayerData* ld = layerMngr->getLayer(index);
    if (!ld) return false;
    // An unchanged state counts as success, yet writes no event or undo step and leaves the update
    // rectangle alone.
    if (ld->Visible() == vis) return true;
    if (undo) {
        if (eventMngr) eventMngr->pushEventLayerVisible(int16_t(index), vis);
        if (!undoMngrEx || !undoMngrEx->pushUndo(ld, L(vis ? 1 : 0), L(0), udcnValueLayerVisible)) disposeUndoAll();
    }
    layerMngr->SetLayerVisible(index, vis);
    sRect r;
    calcLayerRect(index, r);
    SetLastUpdateRect(r);
    return true;
}

bool TPaper::eventLayerMaskProtected(int32_t idx, int32_t val, bool undo)
{
    // A negative idx means the active layer. The event stores the resolved index, so it does not
    // depend on which layer is active later.
    if (idx < 0) idx = ActiveLayer();
    CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld) return false;
    // Negative toggles, zero clears, positive sets: val -1 on a protected layer gives false. The
    // histories receive this result and not the request to toggle, so replaying it cannot flip the
    // wrong way.
    const bool state = val < 0 ? !ld->MaskProtected() : val > 0;
    if (undo) {
        if (eventMngr) eventMngr->pushEventLayerMaskProtected(int16_t(idx), state);
        if (!undoMngrEx || !undoMngrEx->pushUndo(ld, L(state ? 1 : 0), L(0), udcnValueLayerMaskProtected))
            disposeUndoAll();
    }
    ld->setMaskProtected(state);
    // The stroke paints the active layer: it follows only that layer's protection.
    if (m_activeStroke && idx == ActiveLayer()) m_activeStroke->switchMaskProtection(state, true);
    updateLayerView();
    return true;
}

// Bare setter: no event, no undo step and no update rectangle, and an index without a layer is
// ignored.
void TPaper::SetLayerTrans(int32_t index, uint8_t Alpha)
{
    if (CLayerData* ld = layerMngr->getLayer(index)) ld->setTrans(Alpha);
}

// ---- visibility of many entries

int32_t TPaper::getVisibleLayerCount() const { return layerMngr->getVisibleCount(); }

bool TPaper::eventLayerVisOnly(int32_t idx, bool undo)
{
    const CLayerData* act = getActiveLayerData();
    if (!isIndexValid(idx) || (getVisibleLayerCount() <= 1 && act && act->Visible())) return false;
    if (undo) {
        if (eventMngr) eventMngr->pushEventGlobalVis(int16_t(idx), 0, 25);
        SLayerUndoValues v;
        v.p0 = idx;
        if (!pushLayerUndo(udcnComplexVisOnlyLayer, v)) disposeUndoAll();
    }
    const bool r = layerMngr->visOnly(idx);
    // Entries anywhere in the stack may have appeared or vanished, so the whole paper is reported.
    SetLastUpdateRect(SizeToRect(m_paperSize));
    return r;
}

bool TPaper::eventLayerVisAll(int32_t idx, bool vis, bool undo)
{
    // The index only names the step's layer; playback shows or hides all whatever it says.
    if (undo && !isIndexValid(idx)) return false;
    const int32_t visible = getVisibleLayerCount(), count = layerMngr->getLayerCount();
    // Streams of file version 36 and before never counted the bottom entry when showing all.
    const bool older = eventMngr && eventMngr->fileVersion < 37;
    // With 5 entries of which 4 are visible, showing all is a change for a current stream (4 < 5)
    // but not for an older one (4 < 4). Hiding all needs at least one visible entry.
    const bool changes = vis ? visible < (older ? count - 1 : count) : visible >= 1;
    if (!changes) return false;
    if (undo) {
        if (eventMngr) eventMngr->pushEventGlobalVis(int16_t(idx), vis ? 1 : 0, 24);
        SLayerUndoValues v;
        v.p0 = idx;
        v.p1 = vis ? 1 : 0;
        if (!pushLayerUndo(udcnComplexVisAllLayer, v)) disposeUndoAll();
    }
    const bool r = layerMngr->visAll(vis);
    SetLastUpdateRect(SizeToRect(m_paperSize));
    return r;
}

bool TPaper::eventLayerVisFlip(int32_t idx, bool undo)
{
    // visFlip takes no index; idx only labels the event and the step, so a call without undo may
    // pass any value.
    if (undo && !isIndexValid(idx)) return false;
    if (undo) {
        if (eventMngr) eventMngr->pushEventGlobalVis(int16_t(idx), 0, 26);
        SLayerUndoValues v;
        v.p0 = idx;
        if (!pushLayerUndo(udcnComplexVisFlipLayer, v)) disposeUndoAll();
    }
    const bool r = layerMngr->visFlip();
    SetLastUpdateRect(SizeToRect(m_paperSize));
    return r;
}

// The other entries take the layer's present state and the layer takes the opposite: a visible
// layer ends as the only hidden one, a hidden layer as the only visible one. Nothing goes into the
// histories.
bool TPaper::orgEventLayerVisibleFlip(int32_t index)
{
    const CLayerData* ld = layerMngr->getLayer(index);
    if (!ld) return false;
    const bool v = ld->Visible();
    for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i)
        if (i != index) layerMngr->getLayer(i)->setVisible(v);
    layerMngr->SetLayerVisible(index, !v);
    SetLastUpdateRect(SizeToRect(m_paperSize));
    return true;
}

bool TPaper::GetVisibleBackup(std::vector<uint8_t>& AList) const { return layerMngr->makeVisBackup(AList); }

// ABackup must hold the visibility from before this call, because the undo step is pushed after
// the flags have changed. With AUndo it is moved into the step and comes back empty; without AUndo
// it is not touched.
bool TPaper::EventLayersVisible(bool AVisible, const std::vector<uint8_t>& ATargetList,
                                std::vector<uint8_t>& ABackup, bool AUndo)
{
    const int32_t count = layerMngr->getLayerCount();
    // The list needs exactly one byte per entry; nonzero marks a target.
    if (int32_t(ATargetList.size()) != count) return false;
    int32_t marked = 0, only = -1;
    // Lower set markers do not count as targets here or in the loop that changes the flags. The
    // variable only keeps the last hit, which matters just when marked is 1: for {0, 1, 0} it is
    // 1.
    for (int32_t i = 0; i < count; ++i)
        if (ATargetList[size_t(i)] && !layerMngr->getLayer(i)->isSetBegin()) ++marked, only = i;
    if (marked == 0) return false;
    if (AUndo && eventMngr) {
        // One entry is recorded by its own index: the active one may be another.
        if (marked == 1) {
            eventMngr->pushEventLayerVisible(int16_t(only), AVisible);
        } else {
            std::vector<bool> targets(static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i) targets[size_t(i)] = ATargetList[size_t(i)] != 0;
            eventMngr->pushEventLayersVisible(AVisible, targets);
        }
    }
    SRectUnion u;
    for (int32_t i = 0; i < count; ++i) {
        CLayerData* ld = layerMngr->getLayer(i);
        // Entries already in the wanted state are passed over, so the union covers only what
        // really changes.
        if (!ATargetList[size_t(i)] || ld->isSetBegin() || ld->Visible() == AVisible) continue;
        ld->setVisible(AVisible);
        sRect r;
        if (calcLayerRect(i, r)) u.add(r);
    }
    if (u.any) SetLastUpdateRect(u.r);
    // The step is pushed even when no flag changed, with an empty box, since the event has been
    // written by then and needs its partner.
    if (AUndo) {
        SLayerUndoValues v;
        v.p0 = ActiveLayer();
        v.bytes0 = std::move(ABackup);
        const sBox box = u.any ? RectToBox(u.r) : sBox{0, 0, 0, 0};
        if (!pushLayerUndo(udcnComplexVisible, v, &box)) disposeUndoAll();
        ABackup.clear();
    }
    return true;
}
