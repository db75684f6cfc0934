// The selection, transparency and mask commands of a document window, and the keys the window
// serves itself (clear, fill, and the keys the key-move tools take).
#include "window/ui/draw_window.h"

#include <algorithm>

#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "filters/core/filter_commands.h"
#include "platform/virtual_keys.h"
#include "window/ui/canvas_tools.h"
#include "window/ui/draw_canvas.h"

// Tells whether Delete should act on the selection rather than on the whole layer. A selection
// that exists but is switched off does not count, nor does an active mask holding nothing; paper
// is tested first because the later tests read through it.
bool TDrawWindow::canDeleteWithSelect() const
{
    if (!paper || isInKeyOnly() || !paper->isMaskEnable()) return false;
    const CMaskData* m = paper->__getMaskMngr()->getActiveMask();
    return m != nullptr && m->hasMask();
}

// Fills layer idx, which need not be the active one. The edit check runs only when the step is to
// be recorded; a call with rec false skips it, but still needs a layer that can be drawn on.
bool TDrawWindow::doSelectFill(int32_t idx, uint32_t color, bool undo, bool rec)
{
    const CLayerData* ld = paper ? paper->getLayerData(idx) : nullptr;
    if (!ld || !ld->isDrawable()) return false;
    if (rec && !canEditDocument(true)) return false;
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventFillAll(f, idx, color, undo, rec); })) return false;
    // Reached only once the event has succeeded; the commands below keep the same order, so a
    // refused event returns false with no finishing step run.
    boxFinish();
    return true;
}

// Clears the selected part of layer idx with color. Unlike the fill it refuses when no enabled
// selection exists, so it cannot turn into a clearing of the whole layer.
bool TDrawWindow::doSelectDelete(int32_t idx, uint32_t color, bool undo, bool rec)
{
    const CLayerData* ld = paper ? paper->getLayerData(idx) : nullptr;
    if (!canDeleteWithSelect() || !ld || !ld->isDrawable()) return false;
    if (rec && !canEditDocument(true)) return false;
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.eventLayerDeleteWithMask(idx, color, undo, rec); }))
        return false;
    boxFinish();
    return true;
}

// Clears the active layer without asking about a selection; the Delete key comes here only after
// canDeleteWithSelect has said no.
bool TDrawWindow::doAllDelete()
{
    if (!canEditDocument(true)) return false;
    // The layer index is taken before the event starts and handed in by number, as in most
    // commands below.
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.EventLayerClear(f, active, true); })) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::doSelectAll()
{
    if (!canEditDocument(false)) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventSelectAll(f, active, true); })) return false;
    antsFinish(true);
    return true;
}

bool TDrawWindow::doDeselectAll()
{
    if (!canEditDocument(false)) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventSelectDelete(f, active, true); })) return false;
    antsFinish(true);
    return true;
}

bool TDrawWindow::doSelectInvert()
{
    if (!canEditDocument(false)) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventSelectInvert(f, active, true); })) return false;
    antsFinish(true);
    return true;
}

// Makes a selection from the active layer in a single event. The invert flag changes how the layer
// is converted, so no second inverting event is recorded.
bool TDrawWindow::doSelectLayerTransparency(bool invert)
{
    if (!canEditDocument(false) || ActiveLayerIsLayerset()) return false;
    const int32_t active = paper->ActiveLayer();
    const eMaskLayerConv kind = invert ? mlcValue : mlcMask;
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventSelectFromLayer(f, active, -1, kind, matNew, true); }))
        return false;
    antsFinish(true);
    return true;
}

// Grows the selection by an amount the person chooses. The dialog is answered before runEvent is
// entered, so a cancel leaves the document and its history untouched.
bool TDrawWindow::doSelectExpand()
{
    if (!canEditDocument(true) || !paper->hasActiveMaskImage()) return false;
    IDocumentDialogs* d = dialogs();
    int32_t amount = 1;
    if (!d || !d->ShowSelectExpandDialog(amount)) return false;
    // The mask index is read inside the event, after the dialog has closed, so it names the mask
    // that is active when the change is made.
    if (!runEvent([&](TPaper& p, TFlowImage&) { return p.eventSelectExpand(p.getActiveMaskIndex(), amount, 0, true); }))
        return false;
    antsFinish(false);
    return true;
}

bool TDrawWindow::doSelectContract()
{
    if (!canEditDocument(true) || !paper->hasActiveMaskImage()) return false;
    IDocumentDialogs* d = dialogs();
    int32_t amount = 1;
    if (!d || !d->ShowSelectContractDialog(amount)) return false;
    if (!runEvent(
            [&](TPaper& p, TFlowImage&) { return p.eventSelectContract(p.getActiveMaskIndex(), amount, 0, true); }))
        return false;
    antsFinish(false);
    return true;
}

// Grows the selection with no dialog, through a different event from doSelectExpand;
// doSelectContract1 runs the same event with its direction flag false.
bool TDrawWindow::doSelectExpand1()
{
    if (!canEditDocument(true) || !paper->hasActiveMaskImage()) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventSelectInflate2(f, active, -1, true, true); }))
        return false;
    antsFinish(false);
    return true;
}

bool TDrawWindow::doSelectContract1()
{
    if (!canEditDocument(true) || !paper->hasActiveMaskImage()) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventSelectInflate2(f, active, -1, false, true); }))
        return false;
    antsFinish(false);
    return true;
}

// Works between the selection and the active layer's mask. It ends in fullFinish like the other
// layer mask commands, where the commands that change only the selection end in antsFinish.
bool TDrawWindow::doLayerMask()
{
    if (!canEditDocument(false) || !canEditActiveLayerAlpha()) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventSelectCopyLayerMask(f, active, -1, true); }))
        return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::notLayerMask()
{
    if (!canEditDocument(true) || !canEditActiveLayerAlpha()) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventLayerMaskNega(f, active, true); })) return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::densityToAlpha(uint32_t drawColor)
{
    if (!canEditDocument(true) || !canEditActiveLayerAlpha()) return false;
    const int32_t active = paper->ActiveLayer();
    // The window's own finish follows, so the filter run is handed no window of its own.
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return ExecFilterDensityToAlpha({&p, nullptr, &f}, active, drawColor); }))
        return false;
    fullFinish(true);
    return true;
}

bool TDrawWindow::fillLayerMask(uint8_t cc)
{
    if (!canEditDocument(true) || !canEditActiveLayerAlpha()) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventLayerMaskFill(f, active, cc, true); })) return false;
    fullFinish(true);
    return true;
}

// Edits name, position and crop of the active mask in one dialog, then applies only what differs
// within one runEvent. The result says that the dialog was accepted, not that something changed:
// accepting it with the old values returns true and marks nothing modified.
bool TDrawWindow::DoMaskInfoWin()
{
    if (!canEditDocument(false)) return false;
    CMaskData* m = paper->__getMaskMngr()->getActiveMask();
    const CLayerData* ld = paper->getActiveLayerData();
    IDocumentDialogs* d = dialogs();
    if (!m || !ld || !d) return false;
    TMaskOptionValue v;
    v.X = m->viewPos.x;
    v.Y = m->viewPos.y;
    v.Crop = false;
    v.Name = m->Caption();
    // A mask without a selection still opens the dialog, with no picture to show, since its name
    // can be changed all the same.
    if (!d->ShowMaskOptionDialog(v, m->hasMask() ? m->maskTC() : nullptr, ld->viewSize)) return false;
    const std::string name = CutLayerName(v.Name);
    bool applied = false, moved = false;
    const int32_t layer = paper->ActiveLayer(), mi = paper->getActiveMaskIndex();
    runEvent([&](TPaper& p, TFlowImage& f) {
        // The mask is looked up again by index instead of through the pointer taken before the
        // dialog, and the event gives up if that index no longer yields one.
        CMaskData* mask = p.getMaskData(mi);
        if (!mask) return false;
        // The event call stands left of the || so that it runs whatever applied already holds.
        // With the operands swapped, a successful rename would short-circuit the crop below.
        if (name != mask->Caption()) applied = p.eventSelectName(f, layer, mi, name, true) || applied;
        // Position and crop only mean something for a mask that holds a selection.
        if (!mask->hasMask()) return applied;
        if (v.Crop) applied = p.eventSelectCutOutside(f, layer, -1, true) || applied;
        // The offset is old position minus wanted position: a mask at x 30 that should go to 50
        // gives -20. It is worked out after the crop, so it starts from wherever the mask stands
        // by then.
        const sPos ofs{mask->viewPos.x - v.X, mask->viewPos.y - v.Y};
        if (ofs.x != 0 || ofs.y != 0) {
            moved = p.eventMoveActiveMask(ofs, true);
            applied = applied || moved;
        }
        // A run in which nothing was applied answers false to runEvent; the caller ignores that
        // result and goes by applied instead.
        return applied;
    });
    if (applied) {
        setModified(true);
        updateCaption(false);
        antsFinish(true);
    }
    return true;
}

bool TDrawWindow::doMaskNew()
{
    if (!canEditDocument(false)) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventSelectInsert(f, active, -1, true); })) return false;
    antsFinish(true);
    return true;
}

bool TDrawWindow::doMaskDuplicate()
{
    if (!canEditDocument(false) || !paper->hasActiveMaskImage()) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventSelectDuplicate(f, active, -1, true); })) return false;
    antsFinish(true);
    return true;
}

// At least one mask has to remain: with two the active one can go, with one the command refuses.
bool TDrawWindow::doMaskDelete()
{
    if (!canEditDocument(false) || paper->getMaskCount() <= 1) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventSelectRemove(f, active, -1, true); })) return false;
    antsFinish(true);
    return true;
}

// Switches the selection's effect on and off without discarding it. While it is off
// canDeleteWithSelect is false, so Delete clears the whole layer.
bool TDrawWindow::doMaskEnable()
{
    if (!canEditDocument(false) || !paper->hasActiveMaskImage()) return false;
    // The event answers the new state, not whether it happened.
    if (!runEvent([&](TPaper& p, TFlowImage&) {
            p.eventMaskEnable(!p.isMaskEnable(), true);
            return true;
        }))
        return false;
    antsFinish(true);
    return true;
}

// Runs the same event as the crop choice of DoMaskInfoWin, but as a command of its own and only
// when isActiveMaskExtend holds.
bool TDrawWindow::doMaskTrimOut()
{
    if (!canEditDocument(true) || !paper->hasActiveMaskImage() || !paper->isActiveMaskExtend()) return false;
    const int32_t active = paper->ActiveLayer();
    if (!runEvent([&](TPaper& p, TFlowImage& f) { return p.eventSelectCutOutside(f, active, -1, true); }))
        return false;
    antsFinish(true);
    return true;
}

// Needs only an active mask, which may be empty, whereas doMaskEnable asks for one with an image.
bool TDrawWindow::SwitchSelectionEdgeVisibility()
{
    if (!paper || !paper->hasActiveMask()) return false;
    // Showing the outline is part of the recording and of the undo history, like the switch that
    // limits drawing to the selection.
    if (!runEvent([](TPaper& p, TFlowImage&) {
            p.eventMaskVisible(!p.isMaskVisible(), true);
            return true;
        }))
        return false;
    antsFinish(true);
    return true;
}

// ---- the window's own keys ----

bool TDrawWindow::checkKeyboardAccelarator(uint16_t vk, bool shift, bool autoRepeat)
{
    // True means the key was used here. Repeats of a held key are turned away, so one press gives
    // one action, and an open text editor keeps Delete, the arrows and Enter for its own text.
    if (!paper || autoRepeat || paper->hasCustomTextEditor()) return false;
    const bool transform = paper->FreeTransformer() != nullptr;
    // Hands the key to the current tool's key handler. True says it was delivered, not that the
    // tool did something with it; a forced end under way or a key without a toolkit code gives
    // false.
    const auto toKeyTool = [&]() {
        if (m_dispatch.drawState.has(stForceEnd)) return false;
        // The tools take the toolkit's key codes.
        int key = 0;
        bool keypad = false;
        if (!platform::QtKeyFromVirtualKey(vk, key, keypad)) return false;
        m_dispatch.callKeyProc(key);
        return true;
    };
    switch (vk) {
        case platform::vkLeft:
        case platform::vkRight:
        case platform::vkUp:
        case platform::vkDown:
            // A transform that waited while another document was worked on takes the tool back.
            if (transform) takeTransformTools();
            return toKeyTool();
        case platform::vkBack:
        case platform::vkDelete:
            if (transform) return false;
            // The result is returned as it is, with no fall through to the clearing below: if a
            // selection exists but the active layer cannot be drawn on, the layer stays whole.
            if (canDeleteWithSelect()) return doSelectDelete(paper->ActiveLayer(), paper->CanvasColor(), true, true);
            if (canEditDocument(true)) {
                doAllDelete();
                // Once editing is allowed the key counts as used, even if the clearing itself
                // fails.
                return true;
            }
            return false;
        case platform::vkInsert:
            if (transform) return false;
            // Shift picks the background colour, otherwise the drawing colour is used. Recording
            // is on, so doSelectFill makes the edit check itself.
            return doSelectFill(paper->ActiveLayer(), shift ? stroke().BgCol() : stroke().DrawColor(), true, true);
        case platform::vkReturn:
        case platform::vkEscape: {
            // Enter applies a free transform and Esc discards it; the key-move tools take them as
            // the end of their move.
            if (transform) {
                // True applies the transform and false discards it, so of the two keys only Esc
                // gives false.
                transformEnd(vk != platform::vkEscape);
                return true;
            }
            const uint8_t sub = toolSubMode();
            // These three tools are asked before the Esc test below, because they need Enter as
            // well and may have no button down when it comes.
            if (sub == tskSelectKeyMove || sub == tskLayerKeyMove || sub == tskLayerKeyMoveWithSelection)
                return toKeyTool();
            // Esc ends a drag or a figure of points that is under way.
            const BDrawState& st = m_dispatch.drawState;
            // Enter does not pass this test, so outside a transform and the key-move tools it is
            // left unused. Esc with no button down and no figure of points begun is left unused
            // too.
            if (vk == platform::vkEscape &&
                (st.has(stLBtn) || st.has(stRBtn) || st.has(stMBtn) || st.has(stMultiSelect)))
                return toKeyTool();
            return false;
        }
        case platform::vkSpace:
            // Space makes a figure under way and goes no further; otherwise it calls up the hand.
            if (transform || !m_canvasTools->figureRuns()) return false;
            return toKeyTool();
        default:
            return false;
    }
}
