// Layer commands that move layer content across the paper (alone, with the selection, with its
// linked layers, or with everything that moves with it), the text move of a text layer, and the
// links between layers. A move never leaves part of the paper uncovered: a layer whose image
// would no longer cover it is rebuilt into a larger image, anything else only changes its view
// position. Moves that rebuild several layers build all of them before the stack changes.
#include <new>
#include <vector>

#include "base/warning.h"
#include "document/layer_blend_table.h"
#include "document/layer_geometry.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_layer_stack.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"
#include "image/utils_cursor.h"

namespace {

// Wraps an integer for pushUndo. The two values carry the old view position in eventLayerMove but
// the move offset in eventLayerSelectMove.
LDATA L(int32_t v)
{
    LDATA d;
    d.all = v;
    return d;
}

// A moved copy of every layer in want that the move would leave short of the paper; slots of
// the layers that only shift stay empty. False (nothing built is kept) when one cannot be made.
bool BuildMovedLayers(CLayerMngr& s, const sSize& paper, const std::vector<uint8_t>& want, const sPos& ofs,
                      std::vector<CLayerDataPtr>& out)
{
    out.clear();
    // Slot k belongs to layer k, so callers can go through the stack and the built layers with one
    // index.
    out.resize(want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        CLayerData* ld = s.getLayer(int32_t(k));
        if (!want[k] || !ld->isDrawable()) continue;
        // A state of 0 means the shifted image still covers the paper, so changing the view
        // position is enough; other states are passed on to MakeMovedLayer.
        const int32_t t = calcLayerMoveState(*ld, paper, ofs.x, ofs.y);
        if (t == 0) continue;
        out[k] = MakeMovedLayer(*ld, paper, s.PreviewSize(), t, ofs.x, ofs.y);
        if (!out[k]) {
            out.clear();
            return false;
        }
    }
    return true;
}

}  // namespace

// ---- the working image after a move

void TPaper::reloadActiveFlow(TFlowImage& flow)
{
    flow.changeSize(false);
    const int32_t cur = ActiveLayer();
    const CLayerData* ld = layerMngr->getLayer(cur);
    // A forced load copies every level of the layer: refreshing it once more would only repeat
    // the copy and rebuild the levels it already took.
    if (ld && ld->isDrawable()) flow.SetFlow(cur, true);
}

// ---- one layer

bool TPaper::eventLayerMove(TFlowImage& flow, int32_t index, int32_t dx, int32_t dy, bool undo)
{
    CLayerData* ld = layerMngr->getLayer(index);
    // A move by nothing succeeds without an undo step or event, provided the layer exists.
    if (!ld || (dx == 0 && dy == 0)) return ld != nullptr;
    const int32_t members = layerMngr->countGroupMember(index, true);
    // Groups are handled first, then links, then single layers, so a linked layer with members
    // moves as a group. The count passed on includes the layer itself, hence members + 1.
    if (members > 0) return eventLayerGroupMove(flow, index, members + 1, {dx, dy}, undo);
    if (layerMngr->isLinked(index)) return eventLayerLinkMove(flow, index, {dx, dy}, undo);
    sRect before;
    calcLayerRect(index, before);
    SetLastUpdateRect(before);
    if (ld->isTextLayer()) return eventTextMove(index, dx, dy, undo);
    // Set markers carry no pixels of their own: they only shift, never rebuilt.
    const int32_t t = ld->isDrawable() ? calcLayerMoveState(*ld, m_paperSize, dx, dy) : 0;
    bool r;
    if (t > 0) {
        r = eventLayerMoveEx(flow, index, t, dx, dy, 1, undo);
    } else {
        const sPos old = ld->viewPos;
        if (undo && eventMngr) eventMngr->pushEventLayerMove(int16_t(index), dx, dy);
        // For a set marker the result of moveParallel is ignored, since it has no image to move
        // and the command still counts as done.
        r = ld->moveParallel({dx, dy}) || !ld->isDrawable();
        if (undo && (!undoMngrEx || !undoMngrEx->pushUndo(ld, L(old.x), L(old.y), udcnValueLayerPos)))
            disposeUndoAll();
        SRectUnion u;
        // The changed area joins the places before and after the move: the old one has to be
        // repainted where the layer has left it, the new one where it arrived.
        u.add(before);
        sRect after;
        if (calcLayerRect(index, after)) u.add(after);
        SetLastUpdateRect(u.r);
    }
    reloadActiveFlow(flow);
    return r;
}

// Shared by the plain move and the move with the selection; midx is -1 for the plain one and
// otherwise names the mask to move along. It also decides which event and which undo code are
// recorded.
bool TPaper::moveRebuilt(TFlowImage& flow, int32_t idx, int32_t midx, int32_t t, const sPos& ofs, int32_t ver,
                         bool undo)
{
    CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld || !ld->isDrawable()) return false;
    CWaitCursorScope cursor;
    SRectUnion u;
    sRect r;
    if (calcMoveLayerRect(idx, r)) u.add(r);
    SetLastUpdateRect(u.r);
    try {
        // The moved copy is finished before the layer is exchanged, so running out of memory while
        // building it leaves the stack untouched.
        CLayerDataPtr moved = MakeMovedLayer(*ld, m_paperSize, layerMngr->PreviewSize(), t, ofs.x, ofs.y);
        if (!moved) return false;
        const CMaskData* md = midx >= 0 ? maskMngr->getMask(midx) : nullptr;
        const int32_t maskID = md ? md->getUniqueID() : -1;
        SLayerUndoValues v;
        v.p0 = idx;
        // The ID is read before the next line moves the pointer away. The replaced layer then goes
        // into the undo values, which own it from here on.
        v.p1 = moved->getUniqueID();
        v.obj = layerMngr->replaceLayerData(idx, std::move(moved));
        bool result = true;
        if (midx >= 0) result = moveSelect(midx, ofs, true);
        if (undo) {
            if (eventMngr) {
                if (midx >= 0) eventMngr->pushEventLayerSelectMoveEx(int16_t(idx), int16_t(midx), ofs, uint16_t(t));
                else eventMngr->pushEventLayerMoveEx(int16_t(idx), uint8_t(t), uint8_t(ver), ofs.x, ofs.y);
            }
            v.p2 = midx;
            v.p3 = maskID;
            v.ofs = ofs;
            if (!pushLayerUndo(midx >= 0 ? udcnComplexMoveLayerSelectPos : udcnComplexMoveLayerPos, v))
                disposeUndoAll();
        }
        reloadActiveFlow(flow);
        if (calcMoveLayerRect(idx, r)) u.add(r);
        SetLastUpdateRect(u.r);
        return result;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool TPaper::eventLayerMoveEx(TFlowImage& flow, int32_t idx, int32_t t, int32_t dx, int32_t dy, int32_t ver, bool undo)
{
    return moveRebuilt(flow, idx, -1, t, {dx, dy}, ver, undo);
}

// Redraws the content at an offset into a new image of paper size, so pixels pushed past the
// paper's edge are gone. It makes no undo step.
bool TPaper::orgEventLayerMove(TFlowImage& flow, int32_t index, int32_t x, int32_t y)
{
    CLayerData* ld = layerMngr->getLayer(index);
    if (!ld || !ld->isDrawable() || !ld->Image()) return false;
    flow.SetFlow(index, true);
    try {
        auto img = std::make_unique<CBlockVMTC>(m_paperSize.x, m_paperSize.y);
        if (!img->isEnable()) return false;
        // Uncovered places get the background colour of the layer's mode, opaque at this older
        // paint level and with alpha 0 otherwise.
        const uint32_t bg = (GetLayerModeBgColor(ld->Mode()) & 0x00FFFFFF) | (isPaintLevelkV1() ? 0xFF000000u : 0);
        img->setBgCol(bg);
        img->PixelFill(bg);
        {
            CWarningBatch lostBlocks;
            img->copyArea(*ld->Image(), {x, y}, SizeToBox(*ld->Image()->PSZ()));
            // A copy that raised a warning is dropped before replaceImage, so the layer keeps its
            // complete old image.
            if (lostBlocks.raised()) return false;
        }
        img->shrinkMemory(false);
        ld->replaceImage(std::move(img));
        ld->updateMipmapCaches();
        ld->updatePreview();
        sRect r;
        ld->getLayerRect(r);
        SetLastUpdateRect(r);
        RefreshFlow(flow, index, false);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---- with the selection

bool TPaper::eventLayerSelectMove(TFlowImage& flow, int32_t idx, int32_t midx, const sPos& ofs, bool undo)
{
    CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld || (ofs.x == 0 && ofs.y == 0)) return ld != nullptr;
    // Without a mask image this is an ordinary layer move. Otherwise groups, links and rebuilds
    // are chosen in the same order as in eventLayerMove, each in its variant that takes the mask
    // along.
    if (!hasMaskImage(midx)) return eventLayerMove(flow, idx, ofs.x, ofs.y, undo);
    const int32_t members = layerMngr->countGroupMember(idx, true);
    if (members > 0) return eventLayerGroupSelectMove(flow, idx, midx, members + 1, ofs, undo);
    if (layerMngr->isLinked(idx)) return eventLayerLinkSelectMove(flow, idx, midx, ofs, undo);
    const int32_t t = ld->isDrawable() ? calcLayerMoveState(*ld, m_paperSize, ofs.x, ofs.y) : 0;
    if (t > 0) return eventLayerSelectMoveEx(flow, idx, midx, t, ofs, undo);
    sRect before;
    calcLayerRect(idx, before);
    if (undo && eventMngr) eventMngr->pushEventLayerSelectMove(int16_t(idx), int16_t(midx), ofs);
    if (undo && (!undoMngrEx || !undoMngrEx->pushUndo(ld, L(ofs.x), L(ofs.y), udcnValueLayerSelectPos)))
        disposeUndoAll();
    // Both moves are run before their results are combined; joining the calls directly with &&
    // would leave the layer behind when the mask could not be moved.
    const bool a = moveSelect(midx, ofs, true);
    const bool b = ld->moveParallel(ofs) || !ld->isDrawable();
    SRectUnion u;
    u.add(before);
    sRect after;
    if (calcLayerRect(idx, after)) u.add(after);
    SetLastUpdateRect(u.r);
    reloadActiveFlow(flow);
    return a && b;
}

bool TPaper::eventLayerSelectMoveEx(TFlowImage& flow, int32_t idx, int32_t midx, int32_t t, const sPos& ofs, bool undo)
{
    if (!hasMaskImage(midx)) return eventLayerMoveEx(flow, idx, t, ofs.x, ofs.y, 1, undo);
    return moveRebuilt(flow, idx, midx, t, ofs, 1, undo);
}

// ---- everything that moves together

bool TPaper::eventLayerMoveEx2(TFlowImage& AFlow, int32_t AIndex, int32_t AX, int32_t AY, bool AMoveMask, bool AUndo)
{
    (void)AFlow;  // the document's own working image follows the active layer
    if (!isIndexValid(AIndex)) return false;
    sRect before;
    // With no area to move there is nothing to do, and that counts as success.
    if (!calcMoveLayerRect(AIndex, before)) return true;
    CWaitCursorScope cursor;
    const int32_t count = layerMngr->getLayerCount();
    const sPos ofs{AX, AY};
    std::vector<uint8_t> moving(size_t(count), 0);
    // Which layers take part is settled before the first one changes, so the later steps work from
    // one fixed selection.
    for (int32_t k = 0; k < count; ++k) moving[size_t(k)] = layerMngr->canMoveTogether(AIndex, k) ? 1 : 0;
    SLayerUndoValues v;
    try {
        if (!BuildMovedLayers(*layerMngr, m_paperSize, moving, ofs, v.list)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Text layers go without an undo step of their own, because a single step after the loop
    // covers the whole move. For rebuilt layers the exchange puts the old layer into the slot that
    // held the new one, so v.list ends up with the originals; an empty slot means no layer was
    // replaced there.
    for (int32_t k = 0; k < count; ++k) {
        if (!moving[size_t(k)]) continue;
        CLayerData* ld = layerMngr->getLayer(k);
        if (ld->isTextLayer())
            eventTextMove(k, AX, AY, false);
        else if (v.list[size_t(k)])
            v.list[size_t(k)] = layerMngr->replaceLayerData(k, std::move(v.list[size_t(k)]));
        else if (ld->isDrawable())
            ld->moveParallel(ofs);
    }
    const int32_t midx = maskMngr->getCurIndex();
    const CMaskData* md = maskMngr->getActiveMask();
    // The mask moves only when the caller asks for it and the active mask has content, but the
    // undo code depends on the request alone.
    const bool maskMoves = AMoveMask && md && md->hasMask();
    const int32_t maskID = md ? md->getUniqueID() : -1;
    if (maskMoves) moveSelect(midx, ofs, true);
    if (AUndo) {
        v.p0 = AIndex;
        v.ofs = ofs;
        v.p2 = AMoveMask ? midx : 0;
        v.p3 = maskID;
        if (!pushLayerUndo(AMoveMask ? udcnComplexMoveLayersSelectPos : udcnComplexMoveLayersPos, v))
            disposeUndoAll();
        if (eventMngr) eventMngr->pushEventLayerMoveEx2(int16_t(AIndex), AMoveMask, AX, AY);
    }
    SRectUnion u;
    u.add(before);
    sRect after;
    if (calcMoveLayerRect(AIndex, after)) u.add(after);
    SetLastUpdateRect(u.r);
    reloadActiveFlow(*FFlowImage);
    return true;
}

// ---- linked layers

bool TPaper::moveLinked(TFlowImage& flow, int32_t idx, int32_t midx, const sPos& ofs, bool undo)
{
    if (!isIndexValid(idx)) return false;
    SRectUnion u;
    sRect r;
    if (calcMoveLayerRect(idx, r)) u.add(r);
    SetLastUpdateRect(u.r);
    CWaitCursorScope cursor;
    const int32_t count = layerMngr->getLayerCount();
    std::vector<uint8_t> moving(size_t(count), 0);
    // The layer itself is added explicitly and does not depend on how isLinked answers for a layer
    // paired with itself.
    for (int32_t k = 0; k < count; ++k) moving[size_t(k)] = k == idx || layerMngr->isLinked(idx, k) ? 1 : 0;
    SLayerUndoValues v;
    try {
        if (!BuildMovedLayers(*layerMngr, m_paperSize, moving, ofs, v.list)) return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    const CMaskData* md = midx >= 0 ? maskMngr->getMask(midx) : nullptr;
    const int32_t maskID = md ? md->getUniqueID() : -1;
    // The event is recorded after the copies have been built, so a move that fails for lack of
    // memory leaves no event behind.
    if (undo && eventMngr) {
        if (midx >= 0) eventMngr->pushEventLayerLinkSelectMove(int16_t(idx), int16_t(midx), ofs);
        else eventMngr->pushEventLayerLinkMove(int16_t(idx), ofs);
    }
    for (int32_t k = 0; k < count; ++k) {
        if (!moving[size_t(k)]) continue;
        // As in eventLayerMoveEx2, the slot trades the new layer for the old one, ready for undo;
        // layers with an empty slot just shift their view.
        if (v.list[size_t(k)])
            v.list[size_t(k)] = layerMngr->replaceLayerData(k, std::move(v.list[size_t(k)]));
        else
            layerMngr->getLayer(k)->moveParallel(ofs);
    }
    bool result = true;
    if (midx >= 0) result = moveSelect(midx, ofs, true);
    if (undo) {
        v.p0 = idx;
        v.ofs = ofs;
        v.p2 = midx >= 0 ? midx : 0;
        v.p3 = maskID;
        if (!pushLayerUndo(midx >= 0 ? udcnComplexMoveLayerLinkSelPos : udcnComplexMoveLayerLinkPos, v))
            disposeUndoAll();
    }
    reloadActiveFlow(flow);
    if (calcMoveLayerRect(idx, r)) u.add(r);
    SetLastUpdateRect(u.r);
    return result;
}

bool TPaper::eventLayerLinkMove(TFlowImage& flow, int32_t idx, const sPos& ofs, bool undo)
{
    return moveLinked(flow, idx, -1, ofs, undo);
}

bool TPaper::eventLayerLinkSelectMove(TFlowImage& flow, int32_t idx, int32_t midx, const sPos& ofs, bool undo)
{
    if (!hasMaskImage(midx)) return eventLayerLinkMove(flow, idx, ofs, undo);
    return moveLinked(flow, idx, midx, ofs, undo);
}

// ---- links

bool TPaper::isLinked(int32_t idx) const { return layerMngr->isLinked(idx); }

bool TPaper::isLinked(int32_t idx1, int32_t idx2) const { return layerMngr->isLinked(idx1, idx2); }

bool TPaper::GetLinkIndexBackup(std::vector<int32_t>& AList) const { return layerMngr->makeAllLinkBackup(AList); }

void TPaper::optimizeLinkIndex()
{
    // Clears a link number that no longer joins a layer to another one, such as the one left on
    // the last layer of a link.
    for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i)
        if (layerMngr->getLayer(i)->getLinkIndex() != 0 && !layerMngr->isLinked(i)) layerMngr->setLinkIndex(i, 0);
}

bool TPaper::eventLayerLink(int32_t primary, int32_t secondary, bool undo)
{
    CLayerData* p = layerMngr->getLayer(primary);
    CLayerData* s = layerMngr->getLayer(secondary);
    if (!p || !s || primary == secondary) return false;
    // The command toggles, so the present state is read first: it selects event 65 for unlinking
    // or 64 for linking, and then the action itself. Both link numbers go into the undo step
    // before they change.
    const bool linked = layerMngr->isLinked(primary, secondary);
    if (undo) {
        SLayerUndoValues v;
        v.p0 = primary;
        v.p1 = p->getLinkIndex();
        v.p2 = secondary;
        v.p3 = s->getLinkIndex();
        if (!pushLayerUndo(udcnComplexLinkLayer, v)) disposeUndoAll();
        if (eventMngr) eventMngr->pushEventLayerLink(linked ? 65 : 64, uint16_t(primary), uint16_t(secondary));
    }
    if (linked)
        layerMngr->unlinkLayer(primary, secondary);
    else
        layerMngr->linkLayer(primary, secondary);
    return true;
}

// ---- the selection mask and text

bool TPaper::moveSelect(int32_t midx, const sPos& ofs, bool updt)
{
    CMaskData* md = maskMngr ? maskMngr->getMask(midx) : nullptr;
    if (!md) return false;
    // viewPos is the paper's origin within the mask image, so moving the mask right means lowering
    // it. With x at 50 and an offset of 10 it becomes 40, and the mask column that stood at paper
    // column 0 now stands at 10.
    md->viewPos.x -= ofs.x;
    md->viewPos.y -= ofs.y;
    maskMngr->updatePreview(md);
    if (updt && FOnSelectWindowUpdate) FOnSelectWindowUpdate(-1);
    return true;
}

bool TPaper::eventTextMove(int32_t idx, int32_t dx, int32_t dy, bool undo)
{
    CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld || !ld->isTextLayer()) return false;
    SRectUnion u;
    // The text box is added once before and once after the move, so the area the characters leave
    // is repainted too. The undo step stores the position itself and must therefore be made before
    // moveText.
    u.add(BoxToRect(ld->textBox()));
    if (undo) {
        SLayerUndoValues v;
        v.p0 = idx;
        v.p1 = ld->textDstPos().x;
        v.p2 = ld->textDstPos().y;
        if (!pushLayerUndo(udcnComplexMoveTextLayer, v)) disposeUndoAll();
        if (eventMngr) eventMngr->pushEventLayerMoveText(int16_t(idx), dx, dy);
    }
    ld->moveText(dx, dy);
    u.add(BoxToRect(ld->textBox()));
    SetLastUpdateRect(u.r);
    return true;
}
