// Layer-set commands: create, delete, move, duplicate, merge and expand sets (a set is always
// addressed by its upper marker), and the layer list's questions about them.
#include <cstdio>
#include <new>
#include <vector>

#include "base/resource_strings.h"
#include "base/warning.h"
#include "document/chunk_io.h"
#include "document/layer_geometry.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "document/undo_layer_stack.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"

// Edits layer sets, each handled as the unbroken run of entries from its lower to its upper
// marker. The commands that change an existing set check for an upper marker, find the lower one
// with findSetBegin, alter the stack and then activate a fitting entry. If the undo step fails,
// most keep the change, drop the whole history and return false; merging puts the stack back
// instead. Code that inserts or pops entries itself must call renumberIndex and then chkCurIndex
// before relying on indexes again.
std::string TPaper::getLayersetDefaultCaption() const
{
    char num[16];
    std::snprintf(num, sizeof num, "%d", layerMngr->TotalLayerSet() + 1);
    return std::string(LoadResString(rsLayerSet)) + num;
}

int32_t TPaper::getLayersetNestLevel(int32_t AIndex) const { return layerMngr->getNestLevel(AIndex); }

bool TPaper::CanMoveLayerset(int32_t ADst, int32_t ASrc) const { return layerMngr->CanMoveLayerset(ADst, ASrc); }

bool TPaper::CanDropIntoLayerset(int32_t ADst, int32_t ASrc) const
{
    return layerMngr->CanDropIntoLayerset(ADst, ASrc);
}

void TPaper::eventLayersetExpand(int32_t AIndex) { layerMngr->ExpandLayerSet(AIndex); }

bool TPaper::setLayerSetPair()
{
    // Pairing has to come first: the loop writes back the very value it reads, and does so for the
    // effect on the paired lower marker.
    if (!layerMngr->pairSetMarkers()) return false;
    // The file keeps the expansion on the upper marker; the lower one takes it along.
    for (int32_t i = 0; i < layerMngr->getLayerCount(); ++i) {
        CLayerData* ld = layerMngr->getLayer(i);
        if (ld->isSetEnd()) ld->setIsExpand(ld->IsExpand());
    }
    return true;
}

bool TPaper::eventLayersetCreate(int32_t AIndex, TLayerMode AMode, const std::string& ACaption, bool AUndo)
{
    // A new set takes two entries, its markers. AIndex may equal the layer count, which places the
    // set on top.
    if (!layerMngr->canAddLayers(2) || !IsValidLayerMode(AMode) || AIndex < 0 || AIndex > layerMngr->getLayerCount())
        return false;
    // Read before the insertion, because the undo step wants the layer that was active until now.
    const int32_t active = ActiveLayer();
    const int32_t upper = layerMngr->InsertLayerSet(AIndex, AMode, ACaption, true);
    if (upper < 0) {
        ShowWarningMessage(LoadResString(rsLayerAddFailed));
        return false;
    }
    bool result = true;
    if (AUndo) {
        if (eventMngr) eventMngr->pushEventLayersetCreate(int16_t(AIndex), AMode, Utf8ToUtf16(ACaption));
        SLayerUndoValues v;
        v.p0 = AIndex;
        // Looked up after the insertion, so this is the ID of the entry now at AIndex, not of the
        // one that stood there before.
        v.p1 = layerMngr->index2id(AIndex);
        v.p2 = active;
        result = pushLayerUndo(udcnComplexAddLayerset, v);
        if (!result) disposeUndoAll();
    }
    EventLayerActive(FFlowImage.get(), upper);
    return result;
}

bool TPaper::eventLayersetDelete(int32_t AIndex, bool AUndo)
{
    const CLayerData* up = layerMngr->getLayer(AIndex);
    // A missing entry, a plain layer and a lower marker all end up as -1 and are refused by the
    // test that follows.
    const int32_t lower = up && up->isSetEnd() ? layerMngr->findSetBegin(AIndex) : -1;
    // The set itself is guarded: a set that is the whole stack would leave nothing behind.
    if (lower < 0 || (lower == 0 && AIndex == MaxLayer())) return false;
    // The rectangle must be taken while the set is still in the stack.
    sRect r;
    calcLayerRect(AIndex, r);
    SetLastUpdateRect(r);
    // The entry just under the set becomes active, or entry 0 when there is none: a set at 3 to 6
    // gives 2, one at 0 to 2 gives 0.
    const int32_t next = std::max(0, lower - 1);
    bool result = true;
    if (AUndo) {
        SLayerUndoValues v;
        // With undo the layers are taken out and kept in the step instead of being deleted. An
        // empty list ends the command before an event is written.
        v.list = layerMngr->ExtractLayerSet(AIndex);
        if (v.list.empty()) return false;
        if (eventMngr) eventMngr->pushEventLayersetDelete(int16_t(AIndex));
        v.p0 = lower;
        v.p1 = AIndex;
        v.p2 = next;
        v.p3 = v.list.back()->getUniqueID();
        result = pushLayerUndo(udcnComplexDeleteLayerset, v);
        if (!result) disposeUndoAll();
    } else if (!layerMngr->DeleteLayerSet(AIndex)) {
        return false;
    }
    EventLayerActive(FFlowImage.get(), std::min(next, MaxLayer()));
    return result;
}

bool TPaper::eventLayersetInsert(int32_t ASrc, int32_t ADst, bool AUndo)
{
    const CLayerData* up = layerMngr->getLayer(ASrc);
    // For a set at 2 to 5 the destinations 3, 4 and 5 are refused below, while 2 is passed on to
    // MoveLayerSet.
    const int32_t lower = up && up->isSetEnd() ? layerMngr->findSetBegin(ASrc) : -1;
    // Never into the set itself.
    if (lower < 0 || !isIndexValid(ADst) || (ADst > lower && ADst <= ASrc)) return false;
    // Both IDs are read before the move shifts the indexes: upperID finds the marker again
    // afterwards, aboveID names the neighbour that stood directly over the set.
    const int32_t upperID = up->getUniqueID();
    const int32_t aboveID = layerMngr->index2id(ASrc + 1);
    if (!layerMngr->MoveLayerSet(ASrc, ADst)) return false;
    const int32_t now = layerMngr->findLayer(upperID);
    bool result = true;
    if (AUndo) {
        if (eventMngr) eventMngr->pushEventLayersetInsert(int16_t(ASrc), int16_t(ADst));
        SLayerUndoValues v;
        v.p0 = ASrc;
        v.p1 = ADst;
        v.p2 = upperID;
        v.p3 = aboveID;
        result = pushLayerUndo(udcnComplexInsertLayerset, v);
        if (!result) disposeUndoAll();
    }
    EventLayerActive(FFlowImage.get(), now);
    sRect r;
    calcLayerRect(now, r);
    SetLastUpdateRect(r);
    return result;
}

bool TPaper::eventLayersetDuplicate(int32_t AIndex, bool AChangeCaption, bool AUndo)
{
    const CLayerData* up = layerMngr->getLayer(AIndex);
    const int32_t lower = up && up->isSetEnd() ? layerMngr->findSetBegin(AIndex) : -1;
    // The whole run is copied, markers included, so a set at 2 to 5 needs room for 4 entries.
    if (lower < 0 || !layerMngr->canAddLayers(AIndex - lower + 1)) return false;
    sRect r;
    calcLayerRect(AIndex, r);
    SetLastUpdateRect(r);
    // The copies are built aside and join the stack only when all are complete, so a failed copy
    // or allocation leaves the document and the histories as they were.
    std::vector<CLayerDataPtr> copies;
    try {
        for (int32_t i = lower; i <= AIndex; ++i) {
            const CLayerData& src = *layerMngr->getLayer(i);
            if (!src.Image()) return false;
            auto c = std::make_unique<CLayerData>(i, false);
            if (!c->createLayer(src.Image()->Width(), src.Image()->Height(), src.Mode(), src.LayerType()) ||
                !c->copy(src))
                return false;
            copies.push_back(std::move(c));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Each copied upper marker pairs with the copy of its own lower marker, at the same distance
    // from the start of the run as in the source.
    for (int32_t k = 0; k < int32_t(copies.size()); ++k) {
        if (!copies[size_t(k)]->isSetEnd()) continue;
        // The source run has not moved yet, so its indexes still hold. For a set at 2 to 5 with an
        // inner one at 3 to 4, k = 2 looks up marker 4, finds 3, and pairs copies[1] with
        // copies[2].
        const int32_t b = layerMngr->findSetBegin(lower + k);
        if (b < lower) return false;
        copies[size_t(b - lower)]->setLayerSetPair(copies[size_t(k)].get());
    }
    // The last copy is the outer upper marker, so the set gets the new caption and its contents
    // keep theirs.
    if (AChangeCaption) copies.back()->setCaption(layerMngr->GetCopyCaption(AIndex));
    if (AUndo && eventMngr) eventMngr->pushEventLayersetDuplicate(int16_t(AIndex), AChangeCaption);
    // Going backwards at one fixed index keeps the order, as each insertion pushes the earlier
    // ones up. Copies of 2 to 5 land at 6 to 9, which makes copyUpper 5 + 4 = 9.
    for (auto it = copies.rbegin(); it != copies.rend(); ++it) layerMngr->insertAt(AIndex + 1, *it);
    layerMngr->renumberIndex();
    layerMngr->chkCurIndex();
    const int32_t copyUpper = AIndex + int32_t(copies.size());
    bool result = true;
    if (AUndo) {
        SLayerUndoValues v;
        v.p0 = copyUpper;
        v.p1 = AIndex + 1;
        result = pushLayerUndo(udcnComplexDuplicateLayerset, v);
        if (!result) disposeUndoAll();
    }
    EventLayerActive(FFlowImage.get(), copyUpper);
    return result;
}

bool TPaper::eventLayersetMerge(int32_t AIndex, uint32_t AVersion, bool AUndo)
{
    const CLayerData* up = layerMngr->getLayer(AIndex);
    if (!up) return false;
    // Anything but an upper marker has nothing to merge and counts as success, without an event or
    // a step.
    if (!up->isSetEnd()) return true;
    const int32_t lower = layerMngr->findSetBegin(AIndex);
    if (lower < 0) return false;
    // The result is composed while the set is still whole, so a failure here leaves the stack
    // unchanged.
    CLayerDataPtr merged = layerMngr->getMergedLayerSet(AIndex, AVersion);
    if (!merged) return false;
    const int32_t mergedID = merged->getUniqueID();
    SLayerUndoValues v;
    // Popping from the top down keeps the remaining indexes valid. A set at 2 to 5 is listed as 5,
    // 4, 3, 2, an order the rollback below depends on.
    for (int32_t k = AIndex; k >= lower; --k) v.list.push_back(layerMngr->popAt(k));
    layerMngr->insertAt(lower, merged);
    layerMngr->renumberIndex();
    layerMngr->chkCurIndex();
    if (AUndo) {
        // The event goes first: when either it or the step cannot be stored the set comes back
        // whole and neither history keeps a merge that did not happen.
        const uint32_t mark = eventMark();
        const bool written = !eventMngr || eventMngr->pushEventLayersetMerge(int16_t(AIndex), int32_t(AVersion));
        v.p0 = lower;
        v.p1 = mergedID;
        v.p2 = lower;
        v.p3 = AIndex;
        if (!written || !pushLayerUndo(udcnComplexMergeLayerset, v)) {
            cutEventsSince(mark);
            // The merged layer leaves first. Then the list goes in at one index, highest entry
            // first, and each later one lifts those before it, which restores the original order.
            layerMngr->popAt(lower);
            for (auto& ld : v.list) layerMngr->insertAt(lower, ld);
            layerMngr->renumberIndex();
            layerMngr->chkCurIndex();
            return false;
        }
    }
    sRect r;
    calcLayerRect(lower, r);
    SetLastUpdateRect(r);
    // The merged layer now stands where the lower marker was, so that index becomes the active
    // one.
    EventLayerActive(FFlowImage.get(), lower);
    return true;
}
