// The main window's ruler menu, the grid and snapping entries of the view menu, and the free
// transform entries of the layer and selection menus: each picks the document window's command
// and decides when it is available.
#include <QAction>

#include "aids/ruler_data.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "shell/command_table.h"
#include "palette/ui/option_view.h"
#include "palette/ui/tool_form.h"
#include "palette/ui/transform_ruler_frames.h"
#include "shell/ui/main_form.h"

namespace {

// Command ids shared by the two functions below. updateRulerAction matches them against def.id and
// executeRulerAction against its id, so an entry added here needs a case in both, or its menu item
// is either left unhandled or does nothing.
enum : int32_t {
    kRlrParallel = 1536, kRlrRadiant = 1537, kRlrOnePointPers = 1538, kRlrTwoPointPers = 1539,
    kRlrThreePointPers = 1540, kRlrDup = 1541, kRlrDel = 1542, kRlrProperty = 1543,
    kViewGrid = 221, kViewSnap = 223, kViewSnapGrid = 224, kViewSnapRuler = 238,
    kLyrTrans = 103, kSelTrans = 136,
};

}  // namespace

// False without an active window or without a document, because p is then null. A true result
// therefore also tells the caller that a document exists.
bool TMainForm::rulerCommonRule() const
{
    const TDrawWindow* w = AC();
    const TPaper* p = w ? w->document() : nullptr;
    // Nothing of these while a transform or a text edit holds the document.
    return p && p->FreeTransformer() == nullptr && !p->hasCustomTextEditor();
}

// The result says whether the entry is enabled, and handled says whether the id belongs here. Both
// a disabled entry and a foreign id return false, so the caller needs handled to tell them apart;
// the default case clears it.
bool TMainForm::updateRulerAction(QAction* a, const SActionDef& def, bool& handled)
{
    handled = true;
    TDrawWindow* w = AC();
    TPaper* p = w ? w->document() : nullptr;
    const bool common = rulerCommonRule();
    // Creating a ruler asks for no existing one, while duplicating, deleting and editing need
    // canUseRuler() as well. Event playback turns both groups off.
    const bool creation = w && !w->isEventPlaying() && common;
    const bool activeRuler = w && w->canUseRuler() && !w->isEventPlaying() && common;
    // Sets the check mark apart from the enabled state, so a greyed entry still shows whether its
    // option is on.
    const auto check = [&](bool on) {
        a->setCheckable(true);
        a->setChecked(on);
    };
    switch (def.id) {
        case kRlrParallel:
        case kRlrRadiant:
        case kRlrOnePointPers:
        case kRlrTwoPointPers:
        case kRlrThreePointPers: return creation;
        case kRlrDup:
        case kRlrDel:
        case kRlrProperty: return activeRuler;
        // The grid and snapping entries leave out common, so a running free transform or text edit
        // does not disable them by itself.
        case kViewGrid:
            check(p && p->isGridVisible());
            return w && w->canChangeView();
        case kViewSnap:
            check(w && w->rulers().isSnap());
            return w && w->canChangeView();
        case kViewSnapGrid:
            check(w && w->rulers().isSnapGrid());
            return w && w->canChangeView();
        case kViewSnapRuler:
            check(w && w->rulers().isSnapRuler());
            // Snapping to rulers also needs at least one ruler in the document; the check mark
            // above is set even when the count is 0.
            return w && w->canChangeView() && p && p->__getRulerMngr()->count() > 0;
        case kLyrTrans: {
            // Stays null when there is no document or no active layer, and the test of ld before
            // Visible() relies on that.
            const CLayerData* ld = p ? p->getActiveLayerData() : nullptr;
            return w && w->canBeginTransform() && !w->ActiveLayerIsTextLayer() && common && ld && ld->Visible();
        }
        case kSelTrans:
            return w && w->canBeginTransform() && p->hasActiveMaskImage() && !w->isInKeyOnly() && common;
        default: handled = false; return false;
    }
}

// True means the id was recognised, not that something happened: without an active window the
// known ids do nothing and still return true.
bool TMainForm::executeRulerAction(int32_t id)
{
    TDrawWindow* w = AC();
    switch (id) {
        case kRlrParallel: if (w) w->createRuler(typeRulerParallel); return true;
        case kRlrRadiant: if (w) w->createRuler(typeRulerRadiation); return true;
        case kRlrOnePointPers: if (w) w->createRuler(typeRulerPersOne); return true;
        case kRlrTwoPointPers: if (w) w->createRuler(typeRulerPersTwo); return true;
        case kRlrThreePointPers: if (w) w->createRuler(typeRulerPersThree); return true;
        case kRlrDup: if (w) w->duplicateRuler(true); return true;
        case kRlrDel: if (w) w->removeRuler(true); return true;
        case kRlrProperty: if (w) w->doRulerOptionWin(); return true;
        case kViewGrid: if (w) w->switchVisibleGrid(); return true;
        case kViewSnap: if (w) w->changeSnap(); return true;
        case kViewSnapGrid:
            // The new state is the opposite of the one read from the rulers at this moment, not of
            // the menu's check mark.
            if (w && w->canChangeView()) w->setSnapGrid(!w->rulers().isSnapGrid());
            return true;
        case kViewSnapRuler:
            if (w && w->canChangeView()) w->setSnapRuler(!w->rulers().isSnapRuler());
            return true;
        case kLyrTrans: if (w) w->transformLayer(); return true;
        case kSelTrans: if (w) w->transformSelect(); return true;
        default: return false;
    }
}

// ---- the tool options ----

void TMainForm::initTransformParam(TDrawWindow& from, float datumX, float datumY)
{
    // A transform of another document is shown when that document becomes the active one.
    if (m_renderMode || &from != AC() || !from.document()) return;
    // The frames are a page of the palette's option pane.
    if (!m_options) return;
    m_options->bind(&from.optionWindow());
    const sSize ps = from.document()->PaperSize();
    m_options->showTransform(ps.x, ps.y, datumX, datumY);
}

// The option window is passed along with the values, so the pane is told whose transform they
// belong to.
void TMainForm::setTransformValues(TDrawWindow& from, float x, float y, float scaleW, float scaleH, float degrees,
                                   int32_t perspective)
{
    if (m_options) m_options->setTransformValues(&from.optionWindow(), x, y, scaleW, scaleH, degrees, perspective);
}

// Render mode leaves the pane as it is, a missing document hides the frames, and otherwise the
// free transform and then the ruler tool decide what stays visible.
void TMainForm::updateOptionView()
{
    TDrawWindow* w = AC();
    if (m_renderMode) return;
    if (!w || !w->document()) {
        if (m_options) m_options->hideFrames();
        return;
    }
    // Leaves before the code below can replace or hide the transform page that initTransformParam
    // put up.
    if (w->isFreeTransform()) return;
    // The mask keeps the low seven bits, so a sub mode of tskRuler with bit 0x80 added still
    // counts as the ruler tool.
    if ((m_tool.FToolSubMode & 0x7F) == tskRuler && w->canUseRuler()) {
        if (!m_options) return;
        m_options->bind(&w->optionWindow());
        m_options->showRuler(w->document()->getActiveRulerData(), false);
        return;
    }
    if (m_options) m_options->hideFrames();
}

// Refreshes the ruler page while the ruler tool is chosen and does nothing otherwise; hiding the
// frames is left to updateOptionView.
void TMainForm::updateOptionRuler(bool useEditData)
{
    TDrawWindow* w = AC();
    if (!m_options || !w || !w->document() || (m_tool.FToolSubMode & 0x7F) != tskRuler) return;
    m_options->showRuler(w->document()->getActiveRulerData(), useEditData);
}
