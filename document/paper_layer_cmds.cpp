// Layer commands that create, delete, duplicate, reorder, rename, activate and paste layers, and
// what every layer command shares: the event mark that lets a failed command cut the event it
// recorded, and the push of its layer-stack undo step.
#include <algorithm>
#include <vector>

#include "base/resource_strings.h"
#include "base/warning.h"
#include "document/chunk_io.h"
#include "document/chunk_layer.h"
#include "document/layer_attr.h"
#include "document/layer_geometry.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/undo_layer_stack.h"
#include "document/undo_mngr.h"
#include "events/event_mngr.h"

// ---- shared by the layer commands

bool TPaper::isRecordingEvents() const { return eventMngr && eventMngr->isRecording(); }

// Remembers how many events exist before a command writes its own. Without recording it gives 0,
// which does no harm because cutEventsSince then does nothing.
uint32_t TPaper::eventMark() const { return isRecordingEvents() ? eventMngr->getEventCnt() : 0; }

// Removes events from the end until the count is back at mark. It also stops when a removal is
// refused, so it cannot loop forever. The redo steps are dropped only if something was really cut.
void TPaper::cutEventsSince(uint32_t mark)
{
    if (!isRecordingEvents()) return;
    bool cut = false;
    while (eventMngr->getEventCnt() > mark && eventMngr->removeLastEvent()) cut = true;
    // The stream lost its redo side when the event was written; the undo history follows.
    if (cut && undoMngrEx) undoMngrEx->cleanRedoAll();
}

void TPaper::warnCommandMemory() const { ShowWarningMessage(LoadResString(rsOutOfMemoryIncomplete)); }

void TPaper::warnCommandException() const { ShowWarningMessage(LoadResString(rsExceptionIncomplete)); }

void TPaper::updateLayerView() const
{
    if (FOnLayerViewUpdate) FOnLayerViewUpdate();
}

bool TPaper::hasMaskImage(int32_t midx) const
{
    const CMaskData* md = maskMngr ? maskMngr->getMask(midx) : nullptr;
    return md && md->hasMask();
}

// Builds the step from v and stores it. False means that no step exists, whether undo is off, the
// record could not be made or memory ran out; the callers answer by clearing the history, as its
// older steps no longer fit the stack. v is not const, because the values can carry a whole layer
// for the record.
bool TPaper::pushLayerUndo(udCmdName cn, SLayerUndoValues& v, const sBox* updateBox)
{
    if (!undoMngrEx || !undoMngrEx->isUndoEnable()) return false;
    std::unique_ptr<CUndoData> rec = MakeLayerStackUndoRecord(*layerMngr, cn, v);
    if (!rec) return false;
    try {
        return undoMngrEx->pushRecord(std::move(rec), updateBox);
    } catch (const std::bad_alloc&) {
        ShowWarningMessage(LoadResString(rsUndoStoreFailed));
        return false;
    }
}

// ---- guards

bool TPaper::isIndexValid(int32_t idx) const { return idx >= 0 && idx <= MaxLayer(); }

// A negative chklm asks only whether there is room for another layer; other values must also be a
// valid layer mode.
bool TPaper::CanLayerAdd(int32_t chklm) const
{
    return layerMngr->canAddLayer() && (chklm < 0 || IsValidLayerMode(uint32_t(chklm)));
}

// At least one layer has to remain. For a set end the whole set is what would go, so it is refused
// when the set reaches from entry 0 to the top; any other entry needs a second one beside it.
bool TPaper::CanLayerDelete() const
{
    const int32_t cur = layerMngr->getCurIndex();
    const CLayerData* ld = layerMngr->getLayer(cur);
    if (ld && ld->isSetEnd()) return !(cur == MaxLayer() && layerMngr->findSetBegin(cur) == 0);
    return layerMngr->getLayerCount() > 1;
}

// ---- activation

namespace {

// Alpha of a layer's own pixel at paper point (x, y); 0 outside its image.
uint32_t AlphaAt(const CLayerData& ld, int32_t x, int32_t y)
{
    // A text layer is tested against its rendered text, which is placed by the text box and not by
    // the view position.
    if (ld.isTextLayer()) {
        const TMTC* ti = ld.textImage(0);
        const int32_t tx = x - ld.textBox().x, ty = y - ld.textBox().y;
        if (!ti || !ti->isEnable() || tx < 0 || ty < 0 || tx >= ti->Width() || ty >= ti->Height()) return 0;
        return ti->getColor(tx, ty) >> 24;
    }
    const CBlockVMTC* img = ld.Image();
    // Widened before the addition so that a far-off point cannot overflow; the range check then
    // makes the narrowing below harmless.
    const int64_t lx = int64_t(x) + ld.viewPos.x, ly = int64_t(y) + ld.viewPos.y;
    if (!img || lx < 0 || ly < 0 || lx >= img->Width() || ly >= img->Height()) return 0;
    return img->getColor(int32_t(lx), int32_t(ly)) >> 24;
}

}  // namespace

// Activates the topmost layer that shows something at the point. The stack is walked from the
// bottom and each hit replaces the one before, so the last hit wins. Without a hit the active
// layer stays and AActive is false.
bool TPaper::EventLayerActive(int32_t X, int32_t Y, bool& AActive)
{
    int32_t found = -1;
    const int32_t n = layerMngr->getLayerCount();
    for (int32_t i = 0; i < n;) {
        const CLayerData& ld = *layerMngr->getLayer(i);
        if (!ld.Visible() || ld.Trans() == 0) {
            // A hidden set is passed whole; a hidden base hides its clipping members too.
            const int32_t e = ld.isSetBegin() ? layerMngr->findSetEnd(i) : -1;
            // Three ways on: past the end of a hidden set, past a single marker, or past a layer
            // together with its clipped members. A hidden base at 3 with two members continues at
            // 6.
            i = e >= 0 ? e + 1 : ld.isSetMarker() ? i + 1 : i + layerMngr->countClipMember(i) + 1;
            continue;
        }
        // A visible marker has no pixels of its own; stepping by one lets the entries of the set
        // be tested singly.
        if (ld.isSetMarker()) {
            ++i;
            continue;
        }
        // Clipped members show only where their base does, so a base that is transparent here
        // rules them out as well.
        if (AlphaAt(ld, X, Y) == 0) {
            i += layerMngr->countClipMember(i) + 1;
            continue;
        }
        // Moves on by one only, so clipped members above a hit base are tested next and can take
        // its place.
        found = i++;
    }
    AActive = found >= 0;
    if (AActive) EventLayerActive(FFlowImage.get(), found);
    return AActive;
}

// ---- adding

bool TPaper::chgGroupLevelOnInsertLayer(int32_t idx)
{
    CLayerData* below = layerMngr->getLayer(idx - 1);
    CLayerData* above = layerMngr->getLayer(idx + 1);
    CLayerData* ld = layerMngr->getLayer(idx);
    // The new entry joins the level above only where the level rises, which is at the bottom of a
    // group: 0 below and 1 above make it 1. With equal or falling levels, or at either end of the
    // stack where a neighbour is missing, it keeps its own level.
    if (!ld || !below || !above || below->getGroupLevel() >= above->getGroupLevel()) return false;
    ld->setGroupLevel(above->getGroupLevel());
    return true;
}

namespace {

// The content of the entries lo .. hi and of the clipped entries right above them, whose clipping
// base changes when the entries below them move or go.
sRect ReachRect(const TPaper& p, int32_t lo, int32_t hi)
{
    const CLayerMngr& m = *p.__getLayerMngr();
    SRectUnion u;
    // Runs on above hi for as long as the entries are clipped. For 2 .. 3 with 4 and 5 clipped and
    // 6 not, entries 2 to 5 are joined.
    for (int32_t k = lo; k < m.getLayerCount() && (k <= hi || m.getLayer(k)->isClipped()); ++k) {
        sRect r;
        if (p.calcLayerRect(k, r)) u.add(r);
    }
    return u.r;
}

bool LayerSizeAllowed(int32_t w, int32_t h)
{
    return w > 0 && h > 0 && w <= kMaxStoredLayerEdge && h <= kMaxStoredLayerEdge;
}

}  // namespace

// Writes its event first and takes it back if the layer cannot be made. idx may equal the layer
// count, which puts the layer on top. The new layer becomes active and is cleared without an undo
// step of its own.
bool TPaper::eventLayerAdd(TFlowImage& flow, int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans,
                           bool vis, bool undo)
{
    if (!CanLayerAdd(-1) || idx < 0 || idx > layerMngr->getLayerCount() || !LayerSizeAllowed(w, h)) return false;
    const uint32_t mark = eventMark();
    // Index and identifier of the active layer are noted before the stack changes, since inserting
    // can shift the index; the undo step receives both.
    const int32_t active = ActiveLayer();
    const int32_t activeID = layerMngr->index2id(active);
    if (undo && eventMngr) eventMngr->pushEventLayerCreate(int16_t(idx), w, h, lm, trans, vis ? 1 : 0);
    const int32_t n = CreateLayer(idx, w, h, lm, trans, vis);
    if (n < 0) {
        if (undo) {
            // The event describes a layer that never came to be, so it is cut before the user is
            // warned.
            cutEventsSince(mark);
            warnCommandMemory();
        }
        return false;
    }
    layerMngr->setDefaultCaption(n, 1);
    // Must follow the creation, because it compares the levels of the entries now directly below
    // and above.
    chgGroupLevelOnInsertLayer(n);
    if (undo) {
        SLayerUndoValues v;
        v.p0 = n;
        v.p1 = layerMngr->index2id(n);
        v.p2 = active;
        v.p3 = activeID;
        if (!pushLayerUndo(udcnComplexAddLayer, v)) disposeUndoAll();
    }
    EventLayerActive(&flow, n);
    EventLayerClear(flow, n, false);
    return true;
}

bool TPaper::eventLayerAdd(TFlowImage& flow, TLayerMode lm, bool undo)
{
    const int32_t cur = ActiveLayer();
    const CLayerData* ld = layerMngr->getLayer(cur);
    // The end marker of a set lies above its members. On an open set the new layer takes the
    // marker's place and so lands inside the set; otherwise it goes right above the active entry.
    const int32_t at = ld && ld->isSetEnd() && ld->IsExpand() ? cur : cur + 1;
    return eventLayerAdd(flow, at, m_paperSize.x, m_paperSize.y, lm, 255, true, undo);
}

// Like eventLayerAdd, but the mode is checked and the layer is filled with col instead of being
// cleared. A missing name is recorded as an empty one, and either leaves the default caption in
// place.
bool TPaper::eventLayerAddEx(TFlowImage& flow, int32_t idx, int32_t w, int32_t h, TLayerMode lm, uint8_t trans,
                             uint32_t col, const std::string* str, bool vis, bool undo)
{
    if (!CanLayerAdd(lm) || idx < 0 || idx > layerMngr->getLayerCount() || !LayerSizeAllowed(w, h)) return false;
    const uint32_t mark = eventMark();
    const int32_t active = ActiveLayer();
    const int32_t activeID = layerMngr->index2id(active);
    if (undo && eventMngr)
        eventMngr->pushEventLayerCreateEx(int16_t(idx), w, h, lm, trans, vis ? 1 : 0, col,
                                          str ? Utf8ToUtf16(*str) : std::u16string());
    const int32_t n = CreateLayer(idx, w, h, lm, trans, vis);
    if (n < 0) {
        if (undo) {
            cutEventsSince(mark);
            warnCommandMemory();
        }
        return false;
    }
    layerMngr->setDefaultCaption(n, 1);
    chgGroupLevelOnInsertLayer(n);
    CLayerData* ld = layerMngr->getLayer(n);
    if (str && !str->empty()) ld->setCaption(*str);
    ld->Image()->PixelFill(col);
    ld->Image()->shrinkMemory(false);
    // The preview may not exist and is filled only if it does.
    if (ld->Preview()) ld->Preview()->PixelFill(col);
    if (undo) {
        SLayerUndoValues v;
        v.p0 = n;
        v.p1 = ld->getUniqueID();
        v.p2 = active;
        v.p3 = activeID;
        if (!pushLayerUndo(udcnComplexAddLayer, v)) disposeUndoAll();
    }
    // Refreshed after the fill, so that the reduced copies show the new colour.
    ld->updateMipmapCaches();
    ld->updatePreview();
    EventLayerActive(&flow, n);
    SetLastUpdateRect(SizeToRect(m_paperSize));
    return true;
}

// Puts the layer on top of the stack whatever is active, and writes neither an event nor an undo
// step.
bool TPaper::orgEventLayerAdd(TFlowImage& flow, TLayerMode lm)
{
    if (!CanLayerAdd(-1)) return false;
    const int32_t n = CreateLayer(layerMngr->getLayerCount(), lm, 255, true);
    if (n < 0) return false;
    layerMngr->setDefaultCaption(n, 1);
    EventLayerActive(&flow, n);
    EventLayerClear(flow, n, false);
    return true;
}

// ---- deleting

bool TPaper::EventLayerDelete(TFlowImage& flow, int32_t index, bool undo)
{
    const CLayerData* ld = layerMngr->getLayer(index);
    // Half a set is never taken out: sets go through their own delete.
    if (!CanLayerDelete() || !ld || ld->isSetMarker()) return false;
    // Worked out while the layer is still in the stack; afterwards its own rectangle could not be
    // found.
    SetLastUpdateRect(ReachRect(*this, index, index));
    bool held = false;
    if (undo) {
        if (eventMngr) eventMngr->pushEventLayerCmd(int16_t(index), int16_t(index), 1);
        SLayerUndoValues v;
        v.p0 = index;
        v.p1 = ld->getUniqueID();
        v.p2 = layerMngr->index2id(ActiveLayer());
        // Decides who owns the layer from here on. If the step was stored, the layer is only
        // detached below; if not, it is destroyed, and the history is cleared with it.
        held = pushLayerUndo(udcnComplexDelLayer, v);
        if (!held) disposeUndoAll();
    }
    if (held)
        layerMngr->removeAt(index).release();  // the undo step holds it
    else
        layerMngr->deleteLayer(index);
    // The active index is asked for again, after the removal, instead of being carried over from
    // before.
    EventLayerActive(&flow, ActiveLayer());
    return true;
}

// Chooses the delete that fits the entry: a set end takes its whole set, a layer with a group
// count above one takes its group, and the rest goes to EventLayerDelete, which refuses lone
// markers.
bool TPaper::doLayerDelete(TFlowImage& flow, int32_t idx, bool undo)
{
    const CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld) return false;
    if (ld->isSetEnd()) return eventLayersetDelete(idx, undo);
    if (getLayerGroupCount(idx) > 1) return eventLayerGroupDelete(flow, idx, undo);
    return EventLayerDelete(flow, idx, undo);
}

bool TPaper::orgEventLayerDelete(TFlowImage& flow, int32_t index) { return EventLayerDelete(flow, index, false); }

// ---- duplicating and reordering

bool TPaper::eventLayerCopy(TFlowImage& flow, int32_t index, bool undo)
{
    const CLayerData* src = layerMngr->getLayer(index);
    // A lone set marker has no copy of its own: sets are duplicated whole.
    if (!CanLayerAdd(-1) || !src || src->isSetMarker() || !src->Image()) return false;
    // Taken before the event is pushed, so that a failed copy can cut exactly this event.
    const uint32_t mark = eventMark();
    if (undo && eventMngr) eventMngr->pushEventLayerCmd(int16_t(index), int16_t(index), 3);
    sRect r;
    calcLayerRect(index, r);
    SetLastUpdateRect(r);
    // A new layer of the source's size goes right above it, which leaves the source at index.
    // copyLayer then fills it.
    const int32_t n = CreateLayer(index + 1, src->Image()->Width(), src->Image()->Height(), src->Mode(), 255, true);
    if (n < 0 || !layerMngr->copyLayer(n, index)) {
        // If only the copying failed, the empty new layer is still in the stack and has to go.
        if (n >= 0) layerMngr->deleteLayer(n);
        if (undo) {
            cutEventsSince(mark);
            warnCommandMemory();
        }
        return false;
    }
    if (undo) {
        SLayerUndoValues v;
        v.p0 = n;
        v.p1 = layerMngr->index2id(n);
        v.p2 = index;
        v.p3 = layerMngr->index2id(index);
        if (!pushLayerUndo(udcnComplexDupLayer, v)) disposeUndoAll();
    }
    EventLayerActive(&flow, n);
    return true;
}

bool TPaper::orgEventLayerCopy(TFlowImage& flow, int32_t index)
{
    (void)index;  // the older form copies the active layer whatever it is given
    const int32_t cur = ActiveLayer();
    const CLayerData* src = layerMngr->getLayer(cur);
    if (!CanLayerAdd(-1) || !src || src->isSetMarker()) return false;
    // The copy goes on top of the stack and not next to its source, and nothing is recorded.
    const int32_t n = CreateLayer(layerMngr->getLayerCount(), src->Mode(), 255, true);
    if (n < 0) return false;
    if (!layerMngr->copyLayer(n, cur)) {
        layerMngr->deleteLayer(n);
        return false;
    }
    sRect r;
    calcLayerRect(n, r);
    SetLastUpdateRect(r);
    EventLayerActive(&flow, n);
    return true;
}

bool TPaper::EventLayerInsert(TFlowImage& flow, int32_t src, int32_t dst, bool undo)
{
    const CLayerData* ld = layerMngr->getLayer(src);
    // A marker alone would tear its set apart; sets move with their own command.
    if (!ld || ld->isSetMarker() || !isIndexValid(dst)) return false;
    // Moving a layer onto itself succeeds without an event, an undo step or a redraw.
    if (src == dst) return true;
    const uint32_t mark = eventMark();
    if (undo && eventMngr) eventMngr->pushEventLayerCmd(int16_t(src), int16_t(dst), 4);
    // Everything between the two places changes its order, so that whole range is reported,
    // measured before the move.
    SetLastUpdateRect(ReachRect(*this, std::min(src, dst), std::max(src, dst)));
    const int32_t id = ld->getUniqueID();
    // The index that comes back is where the layer really ended up. It, and not dst, goes into the
    // undo step and is activated.
    const int32_t n = layerMngr->moveLayer(dst, src);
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
        v.p1 = n;
        v.p2 = id;
        if (!pushLayerUndo(udcnComplexMoveLayer, v)) disposeUndoAll();
    }
    EventLayerActive(&flow, n);
    return true;
}

// ---- renaming

bool TPaper::eventLayerName(TFlowImage& flow, int32_t idx, const std::string& name, bool undo)
{
    CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld) return false;
    if (undo) {
        if (eventMngr) eventMngr->pushEventLayerName(uint16_t(idx), Utf8ToUtf16(name));
        // Stored ahead of setCaption, because the step needs the old caption, which is read from
        // the layer here.
        if (!undoMngrEx || !undoMngrEx->pushUndoName(ld, ld->Caption(), name)) disposeUndoAll();
    }
    ld->setCaption(name);
    EventLayerActive(&flow, idx);
    return true;
}

// ---- pasting

namespace {

// Row by row without gaps: the pixel at (x, y) is entry y * width + x, the plain array that
// pushEventImage is given.
std::vector<uint32_t> PixelsOf(const TMTC& tc)
{
    std::vector<uint32_t> px(size_t(tc.Width()) * size_t(tc.Height()));
    for (int32_t y = 0; y < tc.Height(); ++y)
        for (int32_t x = 0; x < tc.Width(); ++x) px[size_t(y) * size_t(tc.Width()) + size_t(x)] = tc.getColor(x, y);
    return px;
}

// Having nothing to record counts as success and skips the pixel copy. The name is recorded only
// along with a header.
bool RecordPaste(CEventMngr* m, int32_t target, const TMTC& tc, const SOlyHeader* hdr, const std::string* name,
                 uint8_t code)
{
    if (!m || !m->canRecord()) return true;
    std::vector<uint8_t> header;
    std::u16string wname;
    if (hdr) {
        header.resize(kOlyHeaderBytes);
        EncodeOlyHeader(*hdr, header.data());
        if (name) wname = Utf8ToUtf16(*name);
    }
    const std::vector<uint32_t> px = PixelsOf(tc);
    return m->pushEventImage(uint16_t(target), tc.Width(), tc.Height(), px.data(), header, wname, code);
}

// The edge of a layer that takes a paste of extent img on a paper of extent paper.
int64_t PasteEdge(int32_t img, int32_t paper, const SOlyHeader* hdr, int32_t hdrImg, int32_t hdrView)
{
    // Without a header the layer covers the larger of image and paper. Take image 300, paper 200,
    // header image 320 and view 50: with the clipboard flag the edge is max(300, 320, 250) = 320,
    // otherwise 300 + 50 = 350. The sums are made in 64 bits.
    int64_t e = std::max(img, paper);
    if (!hdr) return e;
    if (hdr->flags & kOlyClipboard) return std::max<int64_t>({e, hdrImg, int64_t(paper) + hdrView});
    return e + hdrView;
}

}  // namespace

bool TPaper::eventPasteNewLayer(TFlowImage& flow, const TMTC& tc, const SOlyHeader* hdr, const std::string* nam,
                                bool undo)
{
    return pasteAsNewLayer(flow, tc, hdr, nam, undo, false);
}

bool TPaper::eventPasteNewLayerA(TFlowImage& flow, const TMTC& tc, const SOlyHeader* hdr, const std::string* nam,
                                 bool undo)
{
    return pasteAsNewLayer(flow, tc, hdr, nam, undo, true);
}

// Pastes tc at the origin of a new layer large enough for it and the paper. The older form goes on
// top of the stack and is recorded with code 1, the current one goes right above the active layer
// with code 4. A header, if given, then sets the layer's attributes.
bool TPaper::pasteAsNewLayer(TFlowImage& flow, const TMTC& tc, const SOlyHeader* hdr, const std::string* nam,
                             bool undo, bool older)
{
    if (!tc.isEnable() || tc.Width() <= 0 || tc.Height() <= 0 || !CanLayerAdd(-1)) return false;
    const int64_t w = PasteEdge(tc.Width(), m_paperSize.x, hdr, hdr ? hdr->imgSize.x : 0, hdr ? hdr->viewPos.x : 0);
    const int64_t h = PasteEdge(tc.Height(), m_paperSize.y, hdr, hdr ? hdr->imgSize.y : 0, hdr ? hdr->viewPos.y : 0);
    // Checked before the casts to int32_t, since the edges include values from the header that may
    // be negative or huge.
    if (w <= 0 || h <= 0 || w > kMaxStoredLayerEdge || h > kMaxStoredLayerEdge) return false;
    const int32_t active = ActiveLayer();
    const int32_t activeID = layerMngr->index2id(active);
    const int32_t at = older ? layerMngr->getLayerCount() : active + 1;
    const int32_t n = layerMngr->addLayerAt(at, int32_t(w), int32_t(h), LM_STD, false, 255, true);
    if (n < 0) return false;
    layerMngr->setDefaultCaption(n, 1);
    CLayerData* ld = layerMngr->getLayer(n);
    // The new layer starts with the paper at its origin; the header's attributes are applied only
    // after the pixels are in.
    ld->viewPos = {0, 0};
    ld->viewSize = m_paperSize;
    layerMngr->resizeLayerPreview(n);
    bltToLayer(n, tc, 0, 0, 255);
    SetLastUpdateRect(SizeToRect(*tc.PSZ()));
    if (hdr) ApplyClipLayerAttr(*ld, *hdr, nam);
    if (undo) {
        // Recorded after the layer exists, so the early returns above have no event to cut. The
        // target is the layer that was active before the paste, not the new one.
        RecordPaste(eventMngr.get(), active, tc, hdr, nam, older ? 1 : 4);
        SLayerUndoValues v;
        v.p0 = n;
        v.p1 = ld->getUniqueID();
        v.p2 = active;
        v.p3 = activeID;
        if (!pushLayerUndo(udcnComplexPasteLayer, v)) disposeUndoAll();
    }
    EventLayerActive(&flow, n);
    // Last, so that the reduced copies and the preview include both the pasted pixels and the
    // header's attributes.
    ld->updateMipmapCaches();
    ld->updatePreview();
    return true;
}

bool TPaper::eventLayerPaste(TFlowImage& flow, int32_t idx, const TMTC& tc, const SOlyHeader* hdr,
                             const std::string* name, bool undo)
{
    return pasteIntoLayer(flow, idx, tc, hdr, name, undo, 3);
}

bool TPaper::eventLayerPasteA(TFlowImage& flow, int32_t idx, const TMTC& tc, const SOlyHeader* hdr,
                              const std::string* name, bool undo)
{
    return pasteIntoLayer(flow, idx, tc, hdr, name, undo, 0);
}

// Pastes into an existing layer at the origin of its image, not of the paper. Only drawable layers
// are accepted, and the part of tc beyond the image is cut off.
bool TPaper::pasteIntoLayer(TFlowImage& flow, int32_t idx, const TMTC& tc, const SOlyHeader* hdr,
                            const std::string* name, bool undo, uint8_t code)
{
    CLayerData* ld = layerMngr->getLayer(idx);
    if (!ld || !ld->isDrawable() || !ld->Image() || !tc.isEnable()) return false;
    sBox box = SizeToBox(*tc.PSZ());
    if (!BoxClipToSize(box, *ld->Image()->PSZ())) return false;
    if (undo) {
        // The oldest paste has no code the recorder writes; it is recorded in the current form,
        // which plays the same.
        RecordPaste(eventMngr.get(), idx, tc, hdr, name, code == 0 ? 3 : code);
        // Takes the pixels under the paste, so it has to run before bltFrom overwrites them.
        if (!undoStockPart(idx, box, udcnImagePaste)) disposeUndoAll();
    }
    const bool ok = ld->bltFrom(tc, {0, 0}, box, 255);
    // Image to paper coordinates: a 50 x 40 paste on a layer viewed at (10, 5) covers the paper
    // from (-10, -5) to (40, 35).
    SetLastUpdateRect(sRect{box.x - ld->viewPos.x, box.y - ld->viewPos.y, box.x + box.w - ld->viewPos.x,
                            box.y + box.h - ld->viewPos.y});
    if (hdr) ApplyClipLayerAttr(*ld, *hdr, name);
    ld->updateMipmapCaches();
    ld->updatePreview();
    // The working image follows only the layer it holds.
    if (flow.LayerID() == ld->getUniqueID()) RefreshFlow(flow, idx, false);
    // The outcome of the blit is reported only now, so the caches, the preview and the working
    // image are refreshed even if it failed.
    return ok;
}
