// The layer commands of a document window: create, delete, duplicate, merge, visibility, layer
// sets, clipping groups, per-layer flips, turns and scaling, rasterizing, trimming, splitting by
// the selection and the properties dialog.
#include "window/ui/draw_window.h"

#include <algorithm>

#include "document/layer_blend_table.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "image/block_vmtc.h"
#include "image/utils_cursor.h"
#include "window/ui/draw_canvas.h"

namespace {

// Names longer than this are cut before they become an event.
constexpr size_t kMaxLayerNameChars = 32766;

}  // namespace

// The index i walks from lead byte to lead byte, so it stands at a character's start whenever the
// limit stops the loop. With the limit at 32766, a name of 40000 two-byte letters keeps 65532
// bytes, while a name within the limit comes back whole. An empty name skips the loop and stays
// empty.
std::string CutLayerName(const std::string& name)
{
    // Counted in characters, not bytes: the cut never splits a UTF-8 sequence.
    size_t chars = 0, i = 0;
    while (i < name.size() && chars < kMaxLayerNameChars) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // The lead byte alone tells the sequence's length: 0x61 steps 1 byte, 0xC3 steps 2, 0xE3
        // steps 3 and 0xF0 steps 4. The bytes that follow it are not looked at.
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++chars;
    }
    // A sequence broken off at the end of the name can carry i past it, as a lone 0xE3 in last
    // place steps 3 bytes; the smaller of the two keeps the count within the string.
    return name.substr(0, std::min(i, name.size()));
}

// Where a new layer or layer set goes, counted from the active layer: with layer 5 active the
// answer is 6, but 5 when that layer is the end of an expanded set, so that the newcomer takes the
// set end's own index. It reads paper unchecked, so callers ask canEditDocument first.
int32_t TDrawWindow::insertionIndex() const
{
    const int32_t cur = paper->ActiveLayer();
    const CLayerData* ld = paper->getLayerData(cur);
    return ld && ld->isSetEnd() && ld->IsExpand() ? cur : cur + 1;
}

// The pattern of most commands here: the guards, then one event inside runEvent, then the finish.
// The finish must wait until runEvent has returned, for only then are the document's lock and the
// hold on the merge thread gone, and fullFinish starts a merge. A false from runEvent, be it a
// refused event or memory running out, ends the command without marking the document modified.
bool TDrawWindow::createLayer(TLayerMode lm)
{
    if (!canEditDocument(false) || !paper->CanLayerAdd(-1)) return false;
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventLayerAdd(f, lm, true); })) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::createLayerDlg()
{
    if (!canEditDocument(false) || !paper->CanLayerAdd(-1)) return false;
    IDocumentDialogs* d = dialogs();
    TNewLayerValue v;
    // Kept apart from v.Name, which the dialog may change, so that the two can be compared
    // afterwards.
    const std::string proposal = paper->__getLayerMngr()->getNextCaption();
    v.Name = proposal;
    if (!d || !d->ShowNewLayerDialog(v)) return false;
    if (m_dispatch.drawState.has(stKeyOnly)) m_dispatch.updateEventProcs(true);
    // The proposal kept: the document names the layer itself and moves its caption counter on.
    const std::string name = v.Name == proposal ? std::string() : CutLayerName(v.Name);
    const int32_t at = insertionIndex();
    // The layer is made at the full size of the paper. The name goes in by address, which holds
    // because runEvent does not return before the event has run.
    if (!runEvent([&](TPaper& p, TFlowImage& f) {
            return p.eventLayerAddEx(f, at, p.PaperSize().x, p.PaperSize().y, v.LayerMode, uint8_t(v.Opaque), v.Color,
                                     &name, true, true);
        }))
        return false;
    fullFinish(true);
    return true;
}

// Without a document, -1 is passed on so that paper is not read here; whether anything may be
// deleted is decided by the guards in deleteLayer.
bool TDrawWindow::deleteCurLayer() { return deleteLayer(paper ? paper->ActiveLayer() : -1); }

// CanLayerDelete is asked of the document and not of this index, so the index reaches the event
// unchecked.
bool TDrawWindow::deleteLayer(int32_t index)
{
    if (!canEditDocument(false) || !paper->CanLayerDelete()) return false;
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.doLayerDelete(f, index, true); })) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::duplicateLayer()
{
    if (!canEditDocument(false)) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventLayerCopy(f, active, true); })) return false;
    fullFinish(true);
    return true;
}

// The guard asks about the active layer in particular, since joining it needs a fitting layer
// below.
bool TDrawWindow::bindLayerLower(uint32_t ver)
{
    if (!canEditDocument(false) || !paper->CanLayerCombLower(paper->ActiveLayer())) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventLayerBindBelowEx(f, active, ver, true); }))
        return false;
    fullFinish(true);
    return true;
}

// The active layer has to be the set's end entry itself; with a layer inside the set active, the
// command is refused.
bool TDrawWindow::mergeLayerset(uint32_t ver)
{
    if (!canEditDocument(false) || !ActiveLayerIsLayerset()) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.eventLayersetMerge(active, ver, true); })) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doBindAll(bool keepTransparency, uint32_t ver)
{
    if (!canEditDocument(false)) return false;
    // The event's flag has the opposite sense of the parameter: keepTransparency true is handed
    // over as false.
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventAllVisibleLayerMerge(f, !keepTransparency, ver, true); }))
        return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doLayerVisible(int32_t index, bool visible)
{
    // The guard gets netOK as true here, while the commands below that switch the visibility of
    // several layers at once pass false. A command modelled on another has to choose this value
    // for itself.
    if (!canEditDocument(true)) return false;
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.EventLayerVisible(index, visible, true); })) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doVisibleOnlyActiveLayer()
{
    if (!canEditDocument(false)) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.eventLayerVisOnly(active, true); })) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doLayerVisAll(bool visible)
{
    if (!canEditDocument(false)) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.eventLayerVisAll(active, visible, true); })) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doFlipVisibleAllLayer()
{
    if (!canEditDocument(false)) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.eventLayerVisFlip(active, true); })) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doLayerRasterize()
{
    if (!canEditDocument(false) || !ActiveLayerIsTextLayer()) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.eventRasterizeText(active, true); })) return false;
    fullFinish(true);
    return true;
}

// The same event runs for the crop choice in doLayerInfoWin; here the full finish follows, with
// its redraw and merge.
bool TDrawWindow::doLayerTrimPaperSize()
{
    if (!canEditDocument(true)) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventLayerCutOutside(f, active, true); })) return false;
    fullFinish(true);
    return true;
}

// The document is asked beforehand whether its selection can split the layer, so a refusal costs
// no wait for the merge thread.
bool TDrawWindow::doLayerSplit(bool copy)
{
    if (!canEditDocument(false) || !paper->canSplitLayerWithMask()) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventSelectSplitLayer(f, active, -1, 1, copy, true); }))
        return false;
    fullFinish(true);
    return true;
}

// The plain flips and the half turn run the orgEvent calls, their Ex forms the eventLayer ones, so
// the two families must not be swapped. Quarter turns are not served: cmdRot90 falls to the
// default and returns false, and doLayerRotate90 does that work.
bool TDrawWindow::doLayerCmd(ePaperCmd cmd)
{
    if (!canEditDocument(true)) return false;
    CWaitCursorScope wait;
    const int32_t active = paper->ActiveLayer();
    const bool ok = runEvent([&](TPaper& p, TFlowImage& f) {
        switch (cmd) {
            case cmdFlipTB: return p.orgEventLayerUpsideDown(f, active, true);
            case cmdFlipLR: return p.orgEventLayerMirror(f, active, true);
            case cmdRot180: return p.orgEventLayer180(f, active, true);
            case cmdNeg: return p.eventLayerNega(f, active, true);
            case cmdFlipTBEx: return p.eventLayerFlipTB(f, active, true);
            case cmdFlipLREx: return p.eventLayerFlipLR(f, active, true);
            case cmdRot180Ex: return p.eventLayerRot180(f, active, true);
            default: return false;
        }
    });
    // Only a changed document is finished: the merge starts too, so that a picture saved,
    // copied or printed at once never shows the levels from before.
    if (!ok) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doLayerRotate90(bool right)
{
    if (!canEditDocument(true) || ActiveLayerIsTextLayer()) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventLayerRotate90(f, active, right, true); }))
        return false;
    fullFinish(true);
    return true;
}

// Text layers are refused before the dialog opens, so nobody enters an angle in vain. Leaving the
// dialog without confirming changes nothing.
bool TDrawWindow::doLayerRotate()
{
    if (!canEditDocument(true) || ActiveLayerIsTextLayer()) return false;
    IDocumentDialogs* d = dialogs();
    float degree = 0.0f;
    if (!d || !d->ShowRotationDialog(degree)) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventLayerRotate2(f, active, degree, true); }))
        return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doLayerZoom()
{
    if (!canEditDocument(true) || ActiveLayerIsTextLayer()) return false;
    const CLayerData* ld = paper->getActiveLayerData();
    // The sizes below are read from the layer's image, so a layer without one is turned away
    // first.
    if (!ld || !ld->Image()) return false;
    IDocumentDialogs* d = dialogs();
    TResolutionValue v;
    // The dialog starts from the size of the layer's own image, not the paper's: a 400 by 300
    // image on a larger paper shows 400 by 300.
    v.width = ld->Image()->Width();
    v.height = ld->Image()->Height();
    v.dpi = paper->PaperDPI();
    if (!d || !d->ShowResolutionDialog(v, kScaleMode)) return false;
    // An unchanged size ends the command before any event. Only width and height count; the
    // resolution the dialog returns is not used, unlike in changeReso.
    if (v.width == ld->Image()->Width() && v.height == ld->Image()->Height()) return false;
    const int32_t active = paper->ActiveLayer();
    CWaitCursorScope wait;
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventLayerZoom2(f, active, v.width, v.height, true); }))
        return false;
    fullFinish(true);
    return true;
}

// Fills the dialog from the active layer, then runs one event for each property that differs, all
// in a single runEvent so that the merge is held and the lock taken once. True means the dialog
// was confirmed, even if nothing changed.
bool TDrawWindow::doLayerInfoWin()
{
    if (!canEditDocument(false)) return false;
    CLayerData* ld = paper->getActiveLayerData();
    IDocumentDialogs* d = dialogs();
    if (!ld || !d) return false;
    TLayerOptionValue v;
    v.X = ld->viewPos.x;
    v.Y = ld->viewPos.y;
    v.Crop = false;
    v.Name = ld->Caption();
    v.LayerMode = ld->Mode();
    v.Opaque = ld->Trans();
    v.Dither = ld->ditherEnable;
    v.DitherDensity = ld->dither;
    v.LayerType = uint8_t(ld->LayerType());
    if (!d->ShowLayerOptionDialog(v, ld->Image(), ld->viewSize)) return false;
    const int32_t idx = paper->ActiveLayer();
    bool applied = false, rendered = false;
    const std::string name = CutLayerName(v.Name);
    // The result is not needed, as the two flags outside carry it. Should memory run out midway,
    // the steps already done have set their flags, and the finishes below still run for them.
    runEvent([&](TPaper& p, TFlowImage& f) {
        CLayerData& l = *p.getLayerData(idx);
        // Notes a step's outcome: applied if its event took effect, rendered only if that step
        // also alters the picture. A rename alone gives applied without rendered.
        const auto step = [&](bool changed, bool looks) {
            applied = applied || changed;
            rendered = rendered || (changed && looks);
        };
        if (name != l.Caption()) step(p.eventLayerName(f, idx, name, true), false);
        if (v.Opaque != l.Trans()) step(p.EventLayerTrans(idx, uint8_t(v.Opaque), true), true);
        // Both dither values travel in one event, so a change to either sends the pair.
        if (v.Dither != l.ditherEnable || v.DitherDensity != l.dither)
            step(p.eventLayerDither(idx, v.Dither, uint8_t(v.DitherDensity), true), true);
        if (v.LayerMode != l.Mode()) step(p.EventLayerMode(idx, v.LayerMode, true), true);
        if (v.Crop) step(p.eventLayerCutOutside(f, idx, true), false);
        // The distance is measured from the layer's position at this moment, after a crop has run,
        // not from the one the dialog was filled with.
        const int32_t dx = v.X - l.viewPos.x, dy = v.Y - l.viewPos.y;
        // The event is given the distance with its sign turned: from X 10 to X 25, dx is 15 and
        // -15 is passed.
        if (dx != 0 || dy != 0) step(p.eventLayerMove(f, idx, -dx, -dy, true), true);
        return applied;
    });
    if (applied) {
        setModified(true);
        updateCaption(false);
    }
    // The redraw and the merge come only after runEvent has let the lock and the merge thread go,
    // and are spared when no step touched the picture.
    if (rendered) {
        UpdatePaperView(nullptr, true);
        m_canvas->update();
        StartMergeThread(paper->LastUpdateRect(), true);
    }
    if (applied) m_shell.layersChanged();
    return true;
}

bool TDrawWindow::doLayerClipping()
{
    if (!canEditDocument(false)) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.eventLayerClipping(active, true); })) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doReleaseClippingGroup()
{
    if (!canEditDocument(false) || !paper->isClippingGroup(paper->ActiveLayer())) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.eventReleaseClippingGroup(active, true); })) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doBindClippingGroup()
{
    if (!canEditDocument(false) || !paper->isClippingGroup(paper->ActiveLayer())) return false;
    const int32_t active = paper->ActiveLayer();
    // The mix version is fixed here, whereas bindLayerLower, mergeLayerset and doBindAll take
    // theirs from the caller.
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.eventBindClippingGroupEx(active, kVramMixVersionCurrent, true); }))
        return false;
    fullFinish(true);
    return true;
}

// The set goes where createLayerDlg would put a layer, by the same insertionIndex. Its caption is
// fetched inside the event, under the document's lock.
bool TDrawWindow::doLayersetCreate()
{
    if (!canEditDocument(false) || !paper->CanLayerAdd(-1)) return false;
    const int32_t at = insertionIndex();
    if (!runEvent([&](TPaper& p, TFlowImage&) {
            return p.eventLayersetCreate(at, LM_PASSTHROUGH, p.getLayersetDefaultCaption(), true);
        }))
        return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doLayersetDelete()
{
    if (!canEditDocument(false) || !ActiveLayerIsLayerset()) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.eventLayersetDelete(active, true); })) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doLayersetDuplicate(bool changeCaption)
{
    if (!canEditDocument(false) || !ActiveLayerIsLayerset()) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.eventLayersetDuplicate(active, changeCaption, true); }))
        return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doLayerProtectAlpha()
{
    if (!canEditDocument(true) || !ActiveLayerIsRasterLayer()) return false;
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.eventLayerMaskProtected(-1, -1, true); })) return false;
    // No full finish here: the view is not redrawn and no merge starts; the document is marked
    // modified and the shell is told of the layers' change.
    setModified(true);
    m_shell.layersChanged();
    return true;
}
