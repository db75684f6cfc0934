/*
 * Runs the option pane of the current tool: it picks the page that fits the tool, fills it from
 * the brush, the profile or the gradient set, and writes the control a person changed back to
 * where it came from. Values go out to the pages through UpdateOptionView and come back through
 * BrushOptionChange, ToolOptionChange and, for the old layout, PaintParamChange; hooks then pass
 * the brush on and may save it. FPaintParamChange and FOptionUpdate are shared by these paths and
 * mark values being loaded, so that a control set by code is not taken for a person's change.
 * While a recording plays, UpdateOptionView does nothing and UpdateOptionVisibility chooses the
 * page instead. A page of fixed size locks the pane; the free size is remembered at the first lock
 * and given back at the release.
 */
#include "palette/ui/option_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QStackedLayout>

#include <algorithm>
#include <string>

#include "base/message_boxes.h"
#include "base/profile.h"
#include "brush/grad_mngr.h"
#include "brush/gradation.h"
#include "brush/paint_param.h"
#include "brush/pen_shape.h"
#include "brush/pen_method.h"
#include "base/resource_strings.h"
#include "brush/tool_model.h"
#include "controls/ui/aspect_rotation.h"
#include "controls/ui/item_dropdowns.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/pressure_gamma.h"
#include "controls/ui/qt_graphic.h"
#include "palette/event_frame_values.h"
#include "palette/palette_operations.h"
#include "palette/tool_form_model.h"
#include "palette/tool_selection.h"
#include "palette/ui/frame_opt_event.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_popup.h"
#include "palette/ui/transform_ruler_frames.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/dock_view.h"
#include "controls/ui/frame_focus.h"

// Builds every page once and keeps them all in one stack; a tool switch later only raises another
// page. The callbacks are set before the first UpdateOptionView at the end, which already loads
// the page of the current tool.
TOptionView::TOptionView(QWidget* parent, TToolFormModel& model, TToolSelection& selection, SHooks hooks)
    : QWidget(parent, Qt::Tool), FModel(model), FSelection(selection), FHooks(std::move(hooks))
{
    setFont(DefaultUIQFont());
    setMinimumSize(210, 162);
    resize(212, 420);
    FStack = new QStackedLayout(this);
    FStack->setContentsMargins(0, 0, 0, 0);
    // The blank page stands in wherever a tool has no options or its own page has nothing to show
    // yet.
    FEmpty = new QWidget(this);
    FStack->addWidget(FEmpty);
    FFrameOptBrush = new TFrameOptBrushUtil(this);
    FFrameOptBrush->OnChange = [this](SBrushSender s) { BrushOptionChange(s); };
    FFrameOptBrush->OnToolSave = [this] { OptionSave(); };
    FStack->addWidget(FFrameOptBrush);
    FFrameOptFillFigure = new TFrameOptFillFigure(this);
    FFrameOptSeedFill = new TFrameOptSeedFill(this);
    FFrameOptSelect = new TFrameOptSelect(this, true);
    FFrameOptLayerMove = new TFrameOptSelect(this, false);
    FFrameOptGradation = new TFrameOptGradation(this);
    FFrameOptGrabber = new TFrameOptGrabber(this);
    // Pairs each page with its kind, because several pages share senders such as density or center
    // and ToolOptionChange needs the kind to know which page's control to read.
    const std::pair<TToolOptionFrame*, eOptionFrame> frames[] = {
        {FFrameOptFillFigure, eOptionFrame::fillFigure}, {FFrameOptSeedFill, eOptionFrame::seedFill},
        {FFrameOptSelect, eOptionFrame::select},         {FFrameOptLayerMove, eOptionFrame::layerMove},
        {FFrameOptGradation, eOptionFrame::gradation},   {FFrameOptGrabber, eOptionFrame::grabber},
    };
    for (const auto& [frame, kind] : frames) {
        // The kind is copied into the callback by an initializer, since a structured binding
        // cannot be captured by its plain name in C++17, and the loop variable is gone when the
        // callback runs.
        frame->OnChange = [this, kind = kind](eOptSender s) { ToolOptionChange(kind, s); };
        FStack->addWidget(frame);
    }
    // The free transform's and the ruler's frames: the document window's commands fill them, the
    // pane shows the one its tool has.
    FToolOptions = new TToolOptionForm(this);
    // The form changes what it shows by itself when a command fills it, so the page is chosen
    // again: frameWidget gives the blank page until the form shows the kind the tool needs.
    FToolOptions->OnShownChange = [this] { UpdateOptionView(true); };
    FStack->addWidget(FToolOptions);
    // The old layout keeps its fixed places at the top of the pane.
    auto* oldPage = new QWidget(this);
    // The old controls sit on a page of their own, so the stack sizes the page and not the
    // controls. Other methods raise them through FOld->parentWidget().
    FOld = new TOldOptionControls(oldPage);
    FOld->move(0, 0);
    // As wide as the pane: the controls its right edge holds move with it.
    FollowResize(oldPage, [this, oldPage] {
        // Never narrower than the layout's fixed width: a page 300 wide gives 300, one of 180
        // still gives 210. The height stays at 162 whatever the page has.
        FOld->resize(std::max<int>(TOldOptionControls::kWidth, oldPage->width()), TOldOptionControls::kHeight);
    });
    FOld->OnChange = [this](eOldSender s) { PaintParamChange(s); };
    FOld->OnToolSave = [this] { OptionSave(); };
    // New stores the brush as it is painted with as a preset at the end of the set; delete asks
    // first unless Alt is held.
    FOld->OnToolNew = [this] {
        TPenMethodListView& list = *FOld->FDrpPenMtd;
        const CPenMethodObj* cur = list.GetPenMtdObjRef(list.GetSelectIndex());
        // Without a selected brush there is no preset to start the copy from, and a set that takes
        // no item at its end gets none.
        if (cur == nullptr || !list.CanPutItem(list.GetItemCount())) return;
        // The copy takes the brush before the list's selection moves to it and reloads the brush.
        auto item = std::make_unique<CPenMethodObj>();
        // The copy starts as the selected preset and is then overwritten with what the current
        // brush writes. If either step fails, the unique_ptr drops the half-made item and the list
        // stays as it was.
        if (!item->copy(*cur) || !FModel.aliasParam().Write(item.get())) return;
        item->setNewID();
        // The list takes ownership of the item here; item is empty from this line on.
        list.AppendItem(std::move(item), true);
        UpdateOptionView(true);
    };
    FOld->OnToolDel = [this] {
        TPenMethodListView& list = *FOld->FDrpPenMtd;
        const int32_t row = list.GetSelectIndex();
        if (list.CanDeleteItem(row)) {
            // The key is asked from the system at this moment, and alt comes first in the test
            // below, so that holding it skips the question altogether.
            const bool alt = QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier;
            const std::string q = FormatText("選択された%sを削除してよろしいですか？", "ブラシ");
            if (alt || ConfirmYesNoCancel(q) == mrYes) list.DeleteItem(row, true);
        }
        // Runs after a refusal too, so that the controls and the new and delete buttons match the
        // list in either case.
        UpdateOptionView(true);
    };
    FOld->FAspRot->OnShowPopupForm = [this](QPoint at) { AspRotShowPopup(at); };
    FOld->FDrpPenMtd->OnChange = [this] {
        // The list also changes its selection when code attaches a set or switches the paint mode.
        // Both run with FPaintParamChange raised, so only a pick by a person reaches the hook.
        if (FHooks.brushPicked && !FPaintParamChange) FHooks.brushPicked(FOld->FDrpPenMtd);
    };
    FStack->addWidget(oldPage);
    // Taken straight into the field: setUseOldOptionView would write the profile again and update
    // a pane that is still being built.
    FUseOldOptionView = AppProfile().UseOldOptionView;
    buildOptionMenu();
    applyListDblClick();
    UpdateOptionView(true);
}

// Finds the page of a kind. The free transform and the ruler share one form, which counts as their
// page only while it shows that very kind; otherwise the blank page is given, so that a ruler tool
// never shows the transform's leftovers.
QWidget* TOptionView::frameWidget(eOptionFrame f) const
{
    switch (f) {
        case eOptionFrame::brush: return FFrameOptBrush;
        case eOptionFrame::fillFigure: return FFrameOptFillFigure;
        case eOptionFrame::seedFill: return FFrameOptSeedFill;
        case eOptionFrame::select: return FFrameOptSelect;
        case eOptionFrame::layerMove: return FFrameOptLayerMove;
        case eOptionFrame::gradation: return FFrameOptGradation;
        case eOptionFrame::grabber: return FFrameOptGrabber;
        case eOptionFrame::freeTransform:
            return FToolOptions->shown() == TToolOptionForm::eShown::transform ? FToolOptions : FEmpty;
        case eOptionFrame::ruler:
            return FToolOptions->shown() == TToolOptionForm::eShown::ruler ? FToolOptions : FEmpty;
        default: return FEmpty;
    }
}

// FCurrent remembers the kind for SetToolDensityPercent. The old layout's page and the playback
// page are raised on the stack directly, without touching it, so FOldShown has to be asked before
// FCurrent is trusted.
void TOptionView::showFrame(eOptionFrame f)
{
    FCurrent = f;
    FStack->setCurrentWidget(frameWidget(f));
}

// Chooses the page for the tool, sets the caption, menu and size, and loads the controls. With
// redraw false it leaves the page alone and only passes the brush on. It returns without doing
// anything while a recording plays, while another update or change runs, or while the tool
// selection is in the middle of a switch, so a caller must lower its own flag first.
void TOptionView::UpdateOptionView(bool redraw)
{
    if ((FHooks.playing && FHooks.playing()) || FPlay || FOptionUpdate || FPaintParamChange ||
        FSelection.toolModeUpdating())
        return;
    // Raised for the whole update: raising pages and locking the size can call back into this
    // method, and such a call must end at the test above.
    FOptionUpdate = true;
    if (redraw) {
        // The sub-kind is held in the low seven bits; the top bit is masked off before it is
        // compared or looked up, so 0x85 is treated as 0x05.
        const uint8_t sk = FModel.FToolSubMode & 0x7F;
        uint8_t pm = 0;
        const bool brush = ToolDetailToPaintMode(pm, FModel.FToolMode);
        eOptionFrame f = OptionFrameForSubKind(sk);
        // A sub-kind may belong to the brush page although the tool has no paint mode; pm would
        // then mean nothing, so no page is shown.
        if (f == eOptionFrame::brush && !brush) f = eOptionFrame::none;
        std::string name;
        if (f == eOptionFrame::freeTransform)
            name = "自由変形";
        else
            GetToolDetailName(FModel.FToolMode, name);
        setWindowTitle(QString::fromStdString(name));
        showFrame(f);
        updatePaneMenu();
        // A free transform holds the pane at its frame's size and gives the size back at its end.
        if (f == eOptionFrame::freeTransform)
            LockOptionViewSize(210, 340);
        else
            ReleaseOptionViewSize();
        // Cleared on every redraw and set again by showOldControls, so that it is true only while
        // the old page is really the one raised.
        FOldShown = false;
        if (f == eOptionFrame::brush && FUseOldOptionView) {
            showOldControls(pm, sk);
            // The flag falls before the hook runs, as at the end of the method, so that whatever
            // the hook calls may update the view again.
            FOptionUpdate = false;
            if (FHooks.dispatchPaintParam) FHooks.dispatchPaintParam();
            return;
        }
        const CAppProfile& prof = AppProfile();
        // The brush keeps its density as a fraction and the fields show percent: 0.5 becomes 50.
        // The pages that take a whole number get it with the fraction cut off.
        const float dens = FModel.aliasParam().FDensity * 100.0f;
        // Loading a page sets its controls one by one. With this flag up, a control that reports
        // its new value is ignored by BrushOptionChange and ToolOptionChange instead of writing a
        // half-loaded page back.
        FPaintParamChange = true;
        switch (f) {
            case eOptionFrame::brush: {
                TPaintParam& a = FModel.aliasParam();
                FFrameOptBrush->initView(pm, sk, a);
                FFrameOptBrush->setParam(a);
                break;
            }
            case eOptionFrame::fillFigure: FFrameOptFillFigure->initView(sk, dens); break;
            case eOptionFrame::seedFill: FFrameOptSeedFill->initView(sk, dens); break;
            case eOptionFrame::select: FFrameOptSelect->initView(sk); break;
            case eOptionFrame::gradation:
                ReadGradAttr();
                FFrameOptGradation->setToolDens(int32_t(dens));
                break;
            case eOptionFrame::grabber: FFrameOptGrabber->initView(prof.GrabberSize); break;
            default: break;
        }
        FPaintParamChange = false;
    }
    FOptionUpdate = false;
    if (FHooks.dispatchPaintParam) FHooks.dispatchPaintParam();
}

// Writes the one control that changed into the current brush, then reloads the page so that
// dependent controls follow. The brush is passed on even when the value was the same, but it is
// saved only when ApplyBrushControl reported a change and automatic saving is on.
void TOptionView::BrushOptionChange(SBrushSender s)
{
    if ((FHooks.playing && FHooks.playing()) || FPaintParamChange) return;
    FPaintParamChange = true;
    // keepFrame holds back the reload of the page, and nibShaped tells that the nib no longer has
    // the shape a preset gave it.
    bool changed = false, keepFrame = false, nibShaped = false;
    TPaintParam& a = FModel.aliasParam();
    TFrameOptBrushUtil& fr = *FFrameOptBrush;
    switch (s.kind) {
        case SBrushSender::strokeMethod: {
            // The stroke method is tool state, not brush state, so changed stays false and nothing
            // is saved. When a listener is set it takes over the change; the model is written here
            // only without one.
            const uint8_t sk = fr.getSubMode();
            if (FSelection.onSubKindChange)
                FSelection.onSubKindChange(sk);
            else
                FModel.FToolSubMode = sk;
            keepFrame = true;
            break;
        }
        case SBrushSender::nib: {
            const TAspectRotation& n = *fr.aspRot();
            constexpr eBrushCompare whole = eBrushCompare::whole;
            // The figure stands for two different things: for a brush with a shape image its size
            // is the image's scale, for the others the largest radius. The |= operator evaluates
            // its right side each time, so all four values are written even when the first one has
            // already changed.
            changed |= a.UseShapeImage() ? ApplyBrushControl(a, eBrushControl::imageScale, n.ShapeScale(), whole)
                                         : ApplyBrushControl(a, eBrushControl::maxRadius, n.Radius());
            changed |= ApplyBrushControl(a, eBrushControl::minRadius, n.MinRadius(), whole);
            changed |= ApplyBrushControl(a, eBrushControl::nibAspect, n.Aspect(), whole);
            changed |= ApplyBrushControl(a, eBrushControl::nibRotation, n.Rotation());
            nibShaped = changed;
            break;
        }
        case SBrushSender::value: {
            float v = 0.0f;
            switch (s.control) {
                // Switches travel as numbers, 1 for on and 0 for off, so that they share one path
                // with the number fields.
                case eBrushControl::antiAlias: v = fr.chkAntiAlias()->isChecked() ? 1.0f : 0.0f; break;
                case eBrushControl::prsDensity: v = fr.chkDens()->isChecked() ? 1.0f : 0.0f; break;
                case eBrushControl::prsSize: v = fr.chkSize()->isChecked() ? 1.0f : 0.0f; break;
                case eBrushControl::gamma: v = fr.gammaNum().Value(); break;
                // Every control without a case above has a row in the page whose model is found by
                // the control itself; a new control that is no number row needs its own case here.
                default: v = fr.row(s.control).num.Value(); break;
            }
            if (s.control == eBrushControl::smoothLevel) keepFrame = true;
            // A value the frame is still laying out is no user change.
            changed = ApplyBrushControl(a, s.control, v);
            // Only the controls that change the nib's size count here. Density or spacing, for
            // instance, leave the picked nib as it is.
            nibShaped = changed && (s.control == eBrushControl::maxRadius || s.control == eBrushControl::imageScale ||
                                    s.control == eBrushControl::minRadius);
            break;
        }
    }
    if (nibShaped && FHooks.nibShaped) FHooks.nibShaped();
    uint8_t pm = 0;
    // Done with FPaintParamChange still raised, because setParam sets the controls again and their
    // reports would otherwise come back into this method.
    if (!keepFrame && ToolDetailToPaintMode(pm, FModel.FToolMode)) fr.setParam(a);
    if (FHooks.dispatchPaintParam) FHooks.dispatchPaintParam();
    FPaintParamChange = false;
    if (changed && AppProfile().DrawToolAutoSave && FHooks.saveAlias) FHooks.saveAlias();
}

// Saves on request, whether or not automatic saving is on. Both layouts' save buttons end here.
void TOptionView::OptionSave()
{
    if (FHooks.saveAlias) FHooks.saveAlias();
    if (FHooks.dispatchPaintParam) FHooks.dispatchPaintParam();
}

// Handles the pages other than the brush page. Most of their options live in the profile and are
// simply stored there; the density belongs to the brush, and the gradient's attributes go to the
// gradient set when it has a current gradient. The frame tells which page sent the change where
// several have the same control.
void TOptionView::ToolOptionChange(eOptionFrame frame, eOptSender s)
{
    if ((FHooks.playing && FHooks.playing()) || FOptionUpdate || FPaintParamChange) return;
    // This button changes no option, so it is handled before FOptionUpdate is raised, and the hook
    // runs with the flag down.
    if (s == eOptSender::cursorMoveMode) {
        if (FHooks.endKeyMove) FHooks.endKeyMove();
        return;
    }
    FOptionUpdate = true;
    CAppProfile& prof = AppProfile();
    // The magic wand and the fill share one page but keep separate settings, so each value read
    // from it goes to the wand's or the fill's entry.
    const bool wand = FModel.FToolMode == tdMagicWand;
    bool densityChanged = false;
    switch (s) {
        case eOptSender::density: {
            // The tool's opacity is the density of the brush it paints with.
            float v = 100.0f;
            if (frame == eOptionFrame::fillFigure) v = FFrameOptFillFigure->FDens->num.Value();
            if (frame == eOptionFrame::seedFill) v = FFrameOptSeedFill->FDens->num.Value();
            if (frame == eOptionFrame::gradation) v = FFrameOptGradation->FDens->num.Value();
            densityChanged = ApplyBrushControl(FModel.aliasParam(), eBrushControl::density, v);
            break;
        }
        case eOptSender::fixRatio:
            if (frame == eOptionFrame::fillFigure) prof.fillAspectRock = FFrameOptFillFigure->chkFixRaito->isChecked();
            if (frame == eOptionFrame::select) prof.selectAspectRock = FFrameOptSelect->chkFixRaito->isChecked();
            break;
        case eOptSender::center:
            if (frame == eOptionFrame::fillFigure) prof.fillCenter = FFrameOptFillFigure->chkCenter->isChecked();
            if (frame == eOptionFrame::select) prof.selectCenter = FFrameOptSelect->chkCenter->isChecked();
            break;
        case eOptSender::colorDiff:
            (wand ? prof.wandLimit : prof.fillLimit) = int32_t(FFrameOptSeedFill->FColorDiff->num.Value());
            break;
        case eOptSender::dispImage:
            (wand ? prof.wandTarget : prof.fillTarget) = FFrameOptSeedFill->chkDispImage->isChecked() ? 1 : 0;
            break;
        case eOptSender::antiAlias:
            (wand ? prof.wandAntiAlias : prof.fillAntiAlias) = FFrameOptSeedFill->chkAntiAlias->isChecked();
            break;
        case eOptSender::gradType:
        case eOptSender::gradReturn:
        case eOptSender::gradInfinite:
        case eOptSender::gradRepeat:
        case eOptSender::gradRemind: {
            const TFrameOptGradation& g = *FFrameOptGradation;
            SGradAttr attr;
            // A box that is checked but disabled does not count: the gradient then has no
            // attributes of its own.
            attr.enbAttr = g.chkRemind->isEnabled() && g.chkRemind->isChecked();
            // The box gives -1 when nothing is selected; the clamp turns that into 0 and keeps the
            // cast inside the three types.
            attr.gradType = eGradType(std::clamp(g.cmbGrad->currentIndex(), 0, 2));
            attr.gradMap = g.FBtnReturn->Down() ? gmReturn : gmNormal;
            attr.gradRep = g.FBtnInfinit->Down() ? grEndless : grTimes;
            attr.gradRepCnt = int32_t(g.FRepeat->num.Value());
            // A gradient with attributes of its own keeps them to itself; the others share the
            // common ones, which the profile keeps.
            if (FGradMngr != nullptr && FGradMngr->hasCurGrad()) {
                const int32_t i = FGradMngr->getCurIndex();
                // The change goes to the item in the set and then to the modified gradient the
                // manager keeps beside it, so that both hold the same attributes.
                FGradMngr->changeGradAttr(i, attr, true);
                FGradMngr->changeModGradAttr(attr, true);
                if (!attr.enbAttr) FGradMngr->SetCommonAttr(attr);
                // The frame's list and the palette's switch draw the gradient in its new shape.
                FFrameOptGradation->FDrpGrad->DrawItems();
                if (FHooks.gradientPicked) FHooks.gradientPicked();
            } else {
                // Without a current gradient the profile is the only place for the values;
                // ReadGradAttr reads them from there under the same condition.
                prof.gradType = attr.gradType;
                prof.gradMap = attr.gradMap;
                prof.gradRep = attr.gradRep;
                prof.gradRepCnt = attr.gradRepCnt;
            }
            break;
        }
        case eOptSender::grabberSize:
            prof.GrabberSize = FFrameOptGrabber->cmbSize->currentIndex();
            // The profile is written first, so that a listener which reads the profile finds the
            // new size as well.
            if (FHooks.grabberSize) FHooks.grabberSize(prof.GrabberSize);
            break;
        case eOptSender::cursorMoveMode: break;  // taken above: it changes no option
    }
    FOptionUpdate = false;
    // Held back until FOptionUpdate is down, so that an update the hook starts is not refused.
    // Only a density change touches the brush, so the other options neither pass it on nor save
    // it.
    if (densityChanged && FHooks.dispatchPaintParam) FHooks.dispatchPaintParam();
    if (densityChanged && prof.DrawToolAutoSave && FHooks.saveAlias) FHooks.saveAlias();
}

// Enables the key-move button on the page the tool uses. The two tests cover separate ranges of
// sub-kinds, and a tool outside both leaves both buttons alone.
void TOptionView::setCursorKeyMode(bool state)
{
    const uint8_t sk = FModel.FToolSubMode & 0x7F;
    if (sk >= tskSelectRectangle && sk <= tskSelectKeyMove) FFrameOptSelect->btnCursorMoveMode->setEnabled(state);
    if (sk >= tskLayerDragMove && sk <= tskLayerKeyMoveWithSelection)
        FFrameOptLayerMove->btnCursorMoveMode->setEnabled(state);
}

// Raises the old page and loads it from the brush. The steps depend on each other: the list gets
// its paint mode first, because the button states below ask it, and the brush's name is compared
// before loadParam replaces the caption it is compared with.
void TOptionView::showOldControls(uint8_t pm, uint8_t sk)
{
    FOldShown = true;
    FStack->setCurrentWidget(FOld->parentWidget());
    TPaintParam& a = FModel.aliasParam();
    const bool text = FHooks.textEditing && FHooks.textEditing();
    // The flag is put back to what it was rather than cleared, so that a caller that had raised it
    // keeps its protection.
    const bool was = FPaintParamChange;
    FPaintParamChange = true;
    TPenMethodListView& list = *FOld->FDrpPenMtd;
    // Only a real change of mode is passed to the list, and only once a set is attached to it.
    if (list.Manager() != nullptr && list.PaintMode() != pm) list.setPaintMode(pm);
    // The nib the popup picked shaped the brush whose name the field still shows; another brush
    // keeps its own nib, so the pick is no longer its.
    if (FOldNibIndex != -1 && FOld->EdtToolName->Caption().toStdString() != a.FItemName) ClearNibSelection();
    FOld->loadParam(a);
    FOld->layoutFor(a, FModel.FToolMode, text, AppProfile().DrawToolAutoSave);
    FOld->setSubMode(sk);
    // Set after the list has its mode and the controls are loaded, as room in the set and the
    // right to delete depend on the list's state.
    FOld->FBtnToolNew->setEnabled(list.CanPutItem(list.GetItemCount()));
    FOld->FBtnToolDel->setEnabled(list.CanDeleteItem(list.GetSelectIndex()));
    FPaintParamChange = was;
}

// Opens the list of nib presets beside the nib figure. While it is open, each pick is read into
// the brush at once, so the person sees it on the controls; closing it settles which index counts
// as the picked nib.
void TOptionView::AspRotShowPopup(QPoint at)
{
    // One popup at a time: a second request while one is open is dropped, as is one before a nib
    // set is known.
    if (FNibPopup || FPenNibMngr == nullptr) return;
    // The popup gets a nib made from the brush as it is now, which may differ from every preset
    // after a change by hand.
    CPenShapeObj current;
    FModel.aliasParam().Write(&current);
    FNibPopup = TPresetPopupForm::CreatePenNibPopup(FOld->FAspRot, FPenNibMngr, &current, FOldNibIndex);
    if (!FNibPopup) return;
    FNibPopup->OnPopupOpen = [this](TPopupBaseForm* f) {
        TkVListView* list = f->PopupListView();
        if (list == nullptr) return;
        list->OnChange = [this, list] {
            auto* nibs = static_cast<TPenNibListView*>(list);
            const CPenShapeObj* nib = nibs->GetItemRef(nibs->SelectIndex());
            if (nib == nullptr) return;
            // Reads the nib's values into the current brush, after which the whole page is
            // reloaded, since size, shape and air map controls may all have to follow.
            FModel.aliasParam().Read(nib);
            UpdateOptionView(true);
        };
    };
    FNibPopup->OnPopupClose = [this](TPopupBaseForm* f) {
        TkVListView* list = f->PopupListView();
        // An accepted popup gives its selected row; any other end keeps the index from before.
        // With 2 picked earlier and 5 selected now, accepting stores 5 and cancelling stores 2.
        FOldNibIndex = f->PopupResult() == kPopupAccepted && list ? list->SelectIndex() : f->PopupOldIndex();
        // Cut off before the popup is destroyed, so that a selection change while the list goes
        // away cannot write a nib into the brush.
        if (list) list->OnChange = nullptr;
        TPresetPopupForm::DestroyPenNibPopup(FNibPopup);
        if (FHooks.dispatchPaintParam) FHooks.dispatchPaintParam();
    };
    const QPoint origin = FOld->FAspRot->mapToGlobal(QPoint(0, 0));
    // The figure's rectangle in screen coordinates, handed over for the popup to keep clear of.
    // For a figure of 60 x 60 at (300, 200) it is 300, 200, 360, 260: the right and bottom are
    // origin plus size.
    const TRect exclude{origin.x(), origin.y(), origin.x() + FOld->FAspRot->width(), origin.y() + FOld->FAspRot->height()};
    FNibPopup->ShowPopUp(at.x(), at.y(), &exclude);
}

// Switches the layout and remembers it in the profile. During playback UpdateOptionView would
// return at once, so the page is switched by UpdateOptionVisibility and the listener is told that
// the playback has to show itself on other controls.
void TOptionView::setUseOldOptionView(bool useOld)
{
    if (useOld == FUseOldOptionView) return;
    FUseOldOptionView = useOld;
    AppProfile().UseOldOptionView = useOld;
    if (FPlay) {
        UpdateOptionVisibility();
        if (OnPlayLayoutChange) OnPlayLayoutChange(useOld);
        return;
    }
    UpdateOptionView(true);
}

// The flag keeps the list's first selection from being reported as a brush the person picked.
void TOptionView::attachBrushes(CPenMethodMngr* mngr)
{
    FPaintParamChange = true;
    FOld->FDrpPenMtd->Attach(mngr);
    FPaintParamChange = false;
}

// The playback page is made elsewhere and added later; until then FFrameOptEvent is null and the
// blank page or no menu is used in its place.
void TOptionView::setEventFrame(TFrameOptEvent* frame)
{
    FFrameOptEvent = frame;
    if (frame != nullptr) FStack->addWidget(frame);
}

// Enters or leaves playback. A call with the state it already has is ignored, so canPause and
// locked are taken only at the start; they are kept in fields because a layout switch in the
// middle of playback has to hand them to the old controls again.
void TOptionView::setPlayMode(bool on, bool canPause, bool locked)
{
    if (on == FPlay) return;
    // Set before anything else: UpdateOptionView returns while it is true, and paneMenu picks the
    // menu by it.
    FPlay = on;
    if (on) {
        FPlayCanPause = canPause;
        FPlayLocked = locked;
        FPlayPaused = false;
        UpdateOptionVisibility();
        return;
    }
    if (FOldPlay) {
        FOld->setPlayMode(false, false, false);
        FOldPlay = false;
    }
    // The tool's page and caption come back, and with them the pane's free size (or a free
    // transform's, when the bound window still runs one).
    UpdateOptionView(true);
    // Asked for once more because UpdateOptionView returns early under its conditions, for example
    // while the playing hook still answers yes, and would then leave the playback's menu in place.
    updatePaneMenu();
}

// The state is remembered even outside playback, but the caption is changed only while the pane
// belongs to the recording.
void TOptionView::setPlayPaused(bool paused)
{
    FPlayPaused = paused;
    if (FPlay) setWindowTitle(QString::fromStdString(EventViewCaption(paused)));
}

// The counterpart of UpdateOptionView during playback. It can run again when the layout is
// switched, so each branch also undoes what the other one left: the old one releases the size, the
// new one takes the old controls out of play mode.
void TOptionView::UpdateOptionVisibility()
{
    setWindowTitle(QString::fromStdString(EventViewCaption(FPlayPaused)));
    updatePaneMenu();
    if (FUseOldOptionView) {
        // The old controls keep the pane's fixed places at its top: the pane may be any size.
        FOldPlay = true;
        FOldShown = true;
        FStack->setCurrentWidget(FOld->parentWidget());
        FOld->setPlayMode(true, FPlayCanPause, FPlayLocked);
        ReleaseOptionViewSize();
        return;
    }
    if (FOldPlay) {
        FOld->setPlayMode(false, false, false);
        FOldPlay = false;
    }
    FOldShown = false;
    FStack->setCurrentWidget(FFrameOptEvent ? static_cast<QWidget*>(FFrameOptEvent) : FEmpty);
    LockOptionViewSize(260, 420);
}

// The old layout's way from a control to the brush. Reports are ignored while the old page is not
// shown, while it only displays a played brush, or while values are being loaded. The page is not
// reloaded as in BrushOptionChange; only the nib preview is drawn again, except after a change of
// the drawing figure.
void TOptionView::PaintParamChange(eOldSender sender)
{
    if (!FOldShown || FOldPlay) return;
    if ((FHooks.playing && FHooks.playing()) || FPaintParamChange) return;
    FPaintParamChange = true;
    TPaintParam& a = FModel.aliasParam();
    TOldOptionControls& o = *FOld;
    bool changed = false;
    switch (sender) {
        case eOldSender::toolDens:
            // A density a tool switch puts back is no change of the brush's own.
            changed = ApplyBrushControl(a, eBrushControl::density, o.NumToolDens.Value()) &&
                      !FSelection.toolModeUpdating();
            break;
        case eOldSender::aspRot: {
            const TAspectRotation& n = *o.FAspRot;
            changed |= a.UseShapeImage() ? ApplyBrushControl(a, eBrushControl::imageScale, n.ShapeScale())
                                         : ApplyBrushControl(a, eBrushControl::maxRadius, n.Radius());
            changed |= ApplyBrushControl(a, eBrushControl::minRadius, n.MinRadius());
            changed |= ApplyBrushControl(a, eBrushControl::nibAspect, n.Aspect());
            changed |= ApplyBrushControl(a, eBrushControl::nibRotation, n.Rotation());
            // The number fields follow the figure. Setting them may report a change in turn, which
            // ends at the raised FPaintParamChange.
            o.NumNibRadius.setValue(n.Radius());
            o.NumNibShpScl.setValue(n.ShapeScale());
            o.NumNibMinRad.setValue(n.MinRadius());
            break;
        }
        case eOldSender::airMap: {
            const TAirMapDropDown& d = *o.FDrpAirMap;
            if (a.SupportAirMaps() == pamtNo) {
                // A brush without air maps may still have a soft edge. The drop-down then serves
                // as a switch: flat means a hard edge, every other choice a smooth one.
                if (HasParam(a.SupportParams(), ppSmoothEdge)) {
                    const bool smooth = d.AirMap() != pamFlat;
                    changed = smooth != a.FSmoothEdge;
                    a.FSmoothEdge = smooth;
                }
                break;
            }
            changed = a.FAirMap != d.AirMap();
            a.FAirMap = d.AirMap();
            // Flat and add are written only for brushes with the second kind of air map support;
            // for the others the figures in the drop-down are left unread.
            if (a.SupportAirMaps() == pamt2) {
                changed |= ApplyBrushControl(a, eBrushControl::flat, d.Flat());
                changed |= ApplyBrushControl(a, eBrushControl::add, d.Add());
            }
            break;
        }
        case eOldSender::space: changed = ApplyBrushControl(a, eBrushControl::spacing, o.NumBrushSpace.Value()); break;
        case eOldSender::efct1: changed = ApplyBrushControl(a, eBrushControl::extend, o.NumBrushEfct[0].Value()); break;
        case eOldSender::efct2: changed = ApplyBrushControl(a, eBrushControl::blur, o.NumBrushEfct[1].Value()); break;
        case eOldSender::efct3:
            changed = ApplyBrushControl(a, eBrushControl::effectDistance, o.NumBrushEfct[2].Value());
            break;
        case eOldSender::prsGam: changed = ApplyBrushControl(a, eBrushControl::gamma, o.FPrsGam->Gamma()); break;
        case eOldSender::nibRadius:
            changed = ApplyBrushControl(a, eBrushControl::maxRadius, o.NumNibRadius.Value());
            // The figure takes its parameters as one set, so the new radius goes in together with
            // the figure's own present values, which leaves the rest of its shape unchanged.
            o.FAspRot->SetParams(o.NumNibRadius.Value(), o.FAspRot->MinRadius(), o.FAspRot->Aspect(),
                                 o.FAspRot->Rotation(), o.FAspRot->Flat(), o.FAspRot->Add(), o.FAspRot->AntiAlias());
            break;
        case eOldSender::nibShpScl:
            changed = ApplyBrushControl(a, eBrushControl::imageScale, o.NumNibShpScl.Value());
            o.FAspRot->setShapeScale(o.NumNibShpScl.Value());
            break;
        case eOldSender::nibMinRad:
            changed = ApplyBrushControl(a, eBrushControl::minRadius, o.NumNibMinRad.Value());
            break;
        case eOldSender::presDens:
            changed = ApplyBrushControl(a, eBrushControl::prsDensity, o.FBtnPresDens->Down() ? 1.0f : 0.0f);
            break;
        case eOldSender::presSize:
            changed = ApplyBrushControl(a, eBrushControl::prsSize, o.FBtnPresSize->Down() ? 1.0f : 0.0f);
            break;
        case eOldSender::toolAA:
            changed = ApplyBrushControl(a, eBrushControl::antiAlias, o.FBtnToolAA->Down() ? 1.0f : 0.0f);
            break;
        case eOldSender::smoothLevel:
            changed = ApplyBrushControl(a, eBrushControl::smoothLevel, o.NumSmoothLevel.Value());
            break;
        case eOldSender::subMode:
            if (FSelection.onSubKindChange)
                FSelection.onSubKindChange(o.subMode());
            else
                FModel.FToolSubMode = o.subMode();
            break;
        case eOldSender::toolName: {
            const std::string name = o.EdtToolName->Caption().toStdString();
            // The name belongs to the brush only while the brush list shows (not while a text is
            // edited in the window).
            if (o.FDrpPenMtd->isHidden() || !HasParam(a.SupportParams(), ppItemName) || name == a.FItemName) {
                // This way out skips the end of the method, so the flag has to be lowered here;
                // left up, it would block every later change and update. Nothing is saved or
                // passed on either.
                FPaintParamChange = false;
                return;
            }
            a.FItemName = name;
            changed = true;
            break;
        }
    }
    // A nib shaped by hand is no longer the nib the popup picked.
    if (sender == eOldSender::aspRot || sender == eOldSender::airMap || sender == eOldSender::nibRadius ||
        sender == eOldSender::nibShpScl || sender == eOldSender::nibMinRad || sender == eOldSender::toolAA)
        ClearNibSelection();
    // Must fall before the lines below, since UpdateOptionView does nothing while it is up.
    FPaintParamChange = false;
    // The controls stay as the person left them (reloading them would close a number field still
    // being typed into); the nib preview and the engines take the brush.
    if (sender == eOldSender::subMode) {
        // A new drawing figure can change which controls the brush offers, so here the page is
        // laid out anew; this also passes the brush on.
        UpdateOptionView(true);
    } else {
        o.FAspRot->DrawShape();
        if (FHooks.dispatchPaintParam) FHooks.dispatchPaintParam();
    }
    if (changed && AppProfile().DrawToolAutoSave && FHooks.saveAlias) FHooks.saveAlias();
}

// Here -1 means that no preset is picked. The hook lets the other places that show a picked nib
// drop their mark as well.
void TOptionView::ClearNibSelection()
{
    FOldNibIndex = -1;
    if (FHooks.nibShaped) FHooks.nibShaped();
}

// The set is only referred to, not owned. A pick in the list and a change of the set behind it are
// handled alike, since either one may give another current gradient.
void TOptionView::attachGrad(CGradMngr* mngr)
{
    FGradMngr = mngr;
    FFrameOptGradation->attachGrad(mngr);
    FFrameOptGradation->FDrpGrad->OnChange = [this] { GradientChange(true); };
    FFrameOptGradation->FDrpGrad->OnChangeManager = [this] { GradientChange(true); };
}

// Keeps the frame's list and the rest of the program on the same gradient. A change made in the
// frame is reported outward; one made elsewhere scrolls the list to the selection and draws it
// again. In both cases the attribute controls are then read from the new gradient.
void TOptionView::GradientChange(bool fromFrame)
{
    // The hook may answer by announcing the gradient again, which would run in a circle without
    // FGradientUpdate. An empty set has nothing to show and leaves the controls as they are.
    if (FGradientUpdate || FGradMngr == nullptr || FGradMngr->Count() == 0) return;
    FGradientUpdate = true;
    if (fromFrame) {
        if (FHooks.gradientPicked) FHooks.gradientPicked();
    } else {
        TGradientListView& list = *FFrameOptGradation->FDrpGrad;
        list.UpdateDisplayPosition(true);
        list.DrawItems();
    }
    ReadGradAttr();
    FGradientUpdate = false;
    if (FHooks.dispatchPaintParam) FHooks.dispatchPaintParam();
}

// Moves the selection by one row: from row 2, next asks for 3 and the other way for 1. The result
// only tells whether there was a list to step in, not whether the selection moved.
bool TOptionView::StepGradient(bool next)
{
    TGradientListView& list = *FFrameOptGradation->FDrpGrad;
    if (FGradMngr == nullptr || list.ItemCount() == 0) return false;
    list.SelectItem(list.GetSelectIndex() + (next ? 1 : -1), true);
    return true;
}

// Loads the attribute controls from the current gradient, or from the common values in the profile
// when there is none.
void TOptionView::ReadGradAttr()
{
    const CGradObj* g = FGradMngr ? FGradMngr->getCurGrad() : nullptr;
    SGradAttr a;
    if (g != nullptr) {
        a = g->getGradAttr();
    } else {
        const CAppProfile& prof = AppProfile();
        // The profile holds plain numbers, so they are brought into range before use: a type of 7
        // becomes 2, and any mode other than 0 counts as the second choice.
        a.gradType = eGradType(std::clamp(prof.gradType, 0, 2));
        a.gradMap = prof.gradMap != 0 ? gmReturn : gmNormal;
        a.gradRep = prof.gradRep != 0 ? grEndless : grTimes;
        a.gradRepCnt = prof.gradRepCnt;
    }
    const bool remind = FGradMngr != nullptr && !FGradMngr->isUsingSpecialGrad();
    // UpdateOptionView calls this with the flag already up and goes on to set the density.
    // Clearing it here instead of restoring it would let that density be taken for a person's
    // change.
    const bool was = FPaintParamChange;
    FPaintParamChange = true;
    // The repeat count shown is at least 1, so a stored 0 appears as 1.
    FFrameOptGradation->initView(a.gradType, a.gradMap == gmReturn, a.gradRep == grEndless, std::max(1, a.gradRepCnt),
                                 a.enbAttr, remind);
    FPaintParamChange = was;
}

// Shows a density set elsewhere. The old layout's model is kept up to date even while hidden; of
// the new pages only the one in FCurrent is set, as the others are loaded when they are raised.
void TOptionView::SetToolDensityPercent(int32_t percent)
{
    const float v = float(percent);
    FOld->NumToolDens.setValue(v);
    if (FOldShown) return;
    switch (FCurrent) {
        case eOptionFrame::brush: FFrameOptBrush->row(eBrushControl::density).num.setValue(v); break;
        case eOptionFrame::fillFigure: FFrameOptFillFigure->setToolDens(percent); break;
        case eOptionFrame::seedFill: FFrameOptSeedFill->setToolDens(percent); break;
        case eOptionFrame::gradation: FFrameOptGradation->setToolDens(percent); break;
        default: break;
    }
}

// Holds the pane at one size. Only the first lock stores the free size: going from the transform's
// 210 x 340 straight to the playback's 260 x 420 leaves the stored size alone, so the release
// returns to the person's own size and not to 210 x 340.
void TOptionView::LockOptionViewSize(int32_t width, int32_t height)
{
    if (FSizeLocked) {
        // Relaid only when the holder changes: the pane's window is laid out afresh each time.
        const QWidget* pane = parentWidget();
        if (pane == nullptr || (pane->minimumSize() == QSize(width, height) && pane->maximumSize() == QSize(width, height)))
            return;
    } else if (const QWidget* pane = parentWidget()) {
        const auto* view = dynamic_cast<const TCustomDockView*>(pane);
        FOptionWidth = pane->width();
        // A dock pane gives its view height, the same measure that setViewHeight takes when the
        // size is given back.
        FOptionHeight = view ? view->viewHeight() : pane->height();
    }
    SetOptionViewSize(width, height, true);
}

void TOptionView::SetOptionViewSize(int32_t width, int32_t height, bool lock)
{
    // Recorded even when the parent is no dock pane and nothing can be sized.
    FSizeLocked = lock;
    auto* pane = dynamic_cast<TCustomDockView*>(parentWidget());
    if (pane == nullptr) return;
    // Equal limits force the pane to exactly this size. For a release they do the same for a
    // moment, which brings the old size back, and the lines below then open the limits again.
    pane->setMinimumSize(width, height);
    pane->setMaximumSize(width, height);
    pane->setViewHeight(height);
    if (!lock) {
        pane->setMinimumSize(210, 162);
        pane->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    // The pane's window takes the width and lays its panes out again.
    TDockFloatForm* f = pane->DockFloatForm();
    if (f == nullptr) return;
    // Position and width are taken before the window is laid out again, because the shift further
    // down is worked out from the difference.
    const QPoint wasAt = f->pos();
    const int32_t wasWidth = f->width();
    // The alignments and limits come off first, as a window cannot be resized past its own limits;
    // the alignments are set again once the new size stands.
    f->ClearAligns();
    f->setMinimumSize(0, 0);
    f->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    f->setClientSize(width, f->CalcClientHeight());
    f->SetAligns(true);
    // A held size wider than the window grows it to the left, as far as the screen allows, so
    // that it covers the document area's edge rather than the panes beside the window; a narrower
    // one takes that back first, and the free size puts the window back where it stood.
    const int32_t grown = f->width() - wasWidth;
    // Worked example: a window at x = 30 on a screen starting at 0 grows by 48. The room is 30, so
    // it moves to 0 and FWindowShift is 30. Shrinking by 50 while still locked would move it back
    // by 30 at most; a release adds whatever shift is left and clears it.
    int32_t x = wasAt.x();
    if (!lock) {
        x += FWindowShift;
        FWindowShift = 0;
    } else if (grown > 0) {
        const QScreen* sc = f->screen();
        const int32_t room = sc ? std::max(0, x - sc->availableGeometry().left()) : grown;
        const int32_t shift = std::min(grown, room);
        x -= shift;
        FWindowShift += shift;
    } else if (grown < 0) {
        const int32_t back = std::min(-grown, FWindowShift);
        x += back;
        FWindowShift -= back;
    }
    // Only the horizontal position is changed, and a window already in place is not moved at all.
    if (x != f->pos().x()) f->move(x, f->pos().y());
}

// Called on every redraw for a tool without a fixed size, so without a lock it must do nothing.
// The stored size is raised to the pane's smallest, 210 x 162, in case less was remembered.
void TOptionView::ReleaseOptionViewSize()
{
    if (!FSizeLocked) return;
    SetOptionViewSize(std::max(FOptionWidth, 210), std::max(FOptionHeight, 162), false);
}

// Follows the chosen layout and not the page shown, so it gives an answer also while another
// tool's page is up.
uint8_t TOptionView::drawMethod() const { return FUseOldOptionView ? FOld->subMode() : FFrameOptBrush->getSubMode(); }

// Sets whichever field carries the nib's size for this brush: the scale for a shape image,
// otherwise the largest radius. Only the model of the layout on show is set.
void TOptionView::SetPenRadius(float value)
{
    const bool shape = FModel.aliasParam().UseShapeImage();
    if (FOldShown) {
        (shape ? FOld->NumNibShpScl : FOld->NumNibRadius).setValue(value);
        return;
    }
    FFrameOptBrush->row(shape ? eBrushControl::imageScale : eBrushControl::maxRadius).num.setValue(value);
}

// Both layouts' figures get the scale, so that a switch of the layout needs no further call.
void TOptionView::SetDisplayScale(float factor)
{
    FOld->FAspRot->setDisplayScale(factor);
    FFrameOptBrush->aspRot()->setDisplayScale(factor);
}

// Steps the nib by one. With shift the smallest radius moves by its field's plain step; otherwise
// the main size moves, in the new layout along the slider's position and in the old one through a
// pair of filters that convert the value before and after the step.
void TOptionView::StepNibSize(bool up, bool shift)
{
    TFrameOptBrushUtil& fr = *FFrameOptBrush;
    if (shift) {
        TNumMngr& m = FOldShown ? FOld->NumNibMinRad : fr.row(eBrushControl::minRadius).num;
        if (up)
            m.Increment(nullptr, false);
        else
            m.Decrement(nullptr, false);
        return;
    }
    const bool shape = FModel.aliasParam().UseShapeImage();
    if (!FOldShown) {
        StepNibSizePosition(fr.row(shape ? eBrushControl::imageScale : eBrushControl::maxRadius).num, up);
    } else if (!shape) {
        StepNibSizeFiltered(FOld->NumNibRadius, up, NibRadiusInFilter, NibRadiusOutFilter);
    } else {
        // The scale field counts in percent and the filters take factors: a maximum of 200 gives
        // hi = 2.0.
        const float lo = FOld->NumNibShpScl.ValueMin() / 100.0f, hi = FOld->NumNibShpScl.ValueMax() / 100.0f;
        StepNibSizeFiltered(FOld->NumNibShpScl, up, [lo, hi](float p) { return ShapeScaleInFilter(p, lo, hi); },
                            [lo, hi](float p) { return ShapeScaleOutFilter(p, lo, hi); });
    }
}

// Writes the current brush back into the preset it belongs to. The set's current brush is taken if
// its paint mode matches; otherwise the first one with that mode. False means that no preset
// matched or the write failed, and the set is then not marked as modified.
bool SaveBrushAlias(CPenMethodMngr& set, const TPaintParam& alias)
{
    // A null item or one without a paint mode gives false, and m is then not looked at, since each
    // use stands behind the && operator.
    auto modeOf = [](const CPenMethodObj* p, uint8_t& m) { return p != nullptr && PenMethodObjToPaintMode(*p, m); };
    uint8_t m = 0;
    CPenMethodObj* target = nullptr;
    if (modeOf(set.getCurObj(), m) && m == alias.Mode()) target = set.getCurObj();
    // The test for a target comes first, so the loop does not run at all when the current brush
    // already matched, and it stops at the first hit.
    for (int i = 0; target == nullptr && i < set.Count(); ++i)
        if (modeOf(set.getObj(i), m) && m == alias.Mode()) target = set.getObj(i);
    if (target == nullptr || !alias.Write(target)) return false;
    set.setModified(true);
    return true;
}

TPresetPopupForm* TOptionView::nibPopup() const { return FNibPopup; }

// The list that the pane's menu works on. The brush list lives on the old page but serves both
// layouts. Null means that the tool has no list, and the menu is then not offered.
TkVListView* TOptionView::optionList() const
{
    uint8_t pm = 0;
    // Asked before the paint mode, so that the gradient tool gets its own list whatever mode it
    // maps to.
    if (FModel.FToolMode == tdGradient) return FFrameOptGradation->FDrpGrad;
    // A free transform's frame has no list.
    if (OptionFrameForSubKind(FModel.FToolSubMode & 0x7F) == eOptionFrame::freeTransform) return nullptr;
    if (ToolDetailToPaintMode(pm, FModel.FToolMode)) return FOld->FDrpPenMtd;
    return nullptr;
}

void TOptionView::applyListDblClick()
{
    const bool on = AppProfile().OptionListDblClick;
    for (TkVListView* list : {static_cast<TkVListView*>(FOld->FDrpPenMtd), static_cast<TkVListView*>(FFrameOptGradation->FDrpGrad)}) {
        // Only the one command bit is changed; the other commands each list supports are kept as
        // they are.
        const TListViewCommandTypes c = list->SupportCommand();
        list->setSupportCommand(on ? (c | lvcEditDialog) : (c & ~TListViewCommandTypes(lvcEditDialog)));
    }
}

// Builds the menu once and fills in texts and states each time it opens, because the same entries
// serve brushes and gradients. The actions stand in items in the order they are added, without the
// separators, and that order has to match both the enum and the table of texts.
void TOptionView::buildOptionMenu()
{
    FPopOption = new QMenu(this);
    enum eItem { itNew, itDuplicate, itDelete, itEdit, itRevert, itAppend, itSave, itOpen, itDblClick };
    std::vector<QAction*> items;
    auto add = [this, &items](int id) {
        QAction* a = FPopOption->addAction(QString());
        a->setData(id);
        items.push_back(a);
        return a;
    };
    add(itNew);
    add(itDuplicate);
    add(itDelete);
    FPopOption->addSeparator();
    add(itEdit);
    FPopOption->addSeparator();
    add(itRevert);
    add(itAppend);
    add(itSave);
    add(itOpen);
    QAction* sep = FPopOption->addSeparator();
    QAction* dbl = add(itDblClick);
    dbl->setText(QString::fromUtf8("リストのダブルクリックでエディタを起動(&L)"));
    dbl->setCheckable(true);
    QObject::connect(FPopOption, &QMenu::aboutToShow, this, [this, items, sep, dbl] {
        TkVListView* list = optionList();
        const bool grad = FModel.FToolMode == tdGradient;
        const char* n = grad ? "グラデーション" : "ブラシ";
        const char* setName = grad ? "グラデーション集" : "ブラシ集";
        const ePresetSet set = grad ? psGradients : psBrushes;
        // Without a list the selection is -1 and the count 0; each entry below also tests list
        // itself, so all of them are disabled then.
        const int32_t sel = list ? list->GetSelectIndex() : -1;
        const int32_t count = list ? list->GetItemCount() : 0;
        // A missing hook counts as nothing to revert to.
        const bool revert = FHooks.canRevert && FHooks.canRevert(set);
        const struct {
            const char* format;
            const char* name;
            const char* tail;
            bool enabled;
        } texts[] = {
            {"新規%s(&N)%s", n, "...", list && list->CanPutItem(count)},
            {"%sを複製(&D)%s", n, "", list && list->CanDuplicateItem(count, list, sel)},
            {"%sを削除(&R)%s", n, "...", list && list->CanDeleteItem(sel)},
            {"%sを編集(&E)%s", n, "...", list && list->CanEditItem(sel)},
            {"%sを復帰(&V)%s", setName, "...", list && revert},
            {"%sを追加(&A)%s", setName, "...", list != nullptr},
            {"%sを保存(&S)%s", setName, "...", list != nullptr},
            {"%sの置き換え(&O)%s", setName, "...", list != nullptr},
        };
        // Runs over the first eight entries only: items[4] is the revert entry and gets texts[4].
        // The double-click entry is the ninth; it has a fixed text and is handled after the loop.
        for (size_t i = 0; i < std::size(texts); ++i) {
            items[i]->setText(QString::fromStdString(FormatText(texts[i].format, texts[i].name, texts[i].tail)));
            items[i]->setEnabled(texts[i].enabled);
        }
        // The double click item belongs to the old layout.
        sep->setVisible(FUseOldOptionView);
        dbl->setVisible(FUseOldOptionView);
        dbl->setEnabled(list != nullptr);
        dbl->setChecked(AppProfile().OptionListDblClick);
    });
    QObject::connect(FPopOption, &QMenu::triggered, this, [this](QAction* a) {
        // Asked again instead of being kept from the opening, so that the command goes to the list
        // of the tool that is current now.
        TkVListView* list = optionList();
        if (list == nullptr) return;
        const bool grad = FModel.FToolMode == tdGradient;
        const ePresetSet set = grad ? psGradients : psBrushes;
        const int32_t sel = list->GetSelectIndex();
        switch (a->data().toInt()) {
            case itNew: list->CreateItem(true); break;
            case itDuplicate: list->DuplicateItem(list->GetItemCount(), sel, true); break;
            case itDelete: {
                const std::string q = FormatText("選択された%sを削除してよろしいですか？", grad ? "グラデーション" : "ブラシ");
                if (ConfirmYesNoCancel(q) == mrYes) list->DeleteItem(sel, true);
                break;
            }
            case itEdit: list->EditItemValue(sel); break;
            case itRevert:
            case itAppend:
            case itSave:
            case itOpen: {
                // Turns the entry into a command number counted from the revert entry: revert 0,
                // append 1, save 2, open 3. The enum has to keep these four together and in this
                // order.
                const int cmd = a->data().toInt() - itRevert;
                if (FHooks.setCommand) FHooks.setCommand(set, cmd);
                break;
            }
            case itDblClick:
                // The stored setting is turned over and then applied to both lists, so they agree
                // whichever one the menu was opened for.
                AppProfile().OptionListDblClick = !AppProfile().OptionListDblClick;
                applyListDblClick();
                break;
            default: break;
        }
        // The list selects its selection again, so that the brush or gradient follows.
        list->SelectItem(list->GetSelectIndex(), true);
    });
}

QMenu* TOptionView::PopOption() { return optionList() ? FPopOption : nullptr; }

// The one place that decides which menu the pane has; the pane's own menu button and the context
// menu both go through it. Null means no menu, as during playback before its page has been set.
QMenu* TOptionView::paneMenu()
{
    // A playing window's pane offers the playback's menu in either layout.
    if (FPlay) return FFrameOptEvent ? FFrameOptEvent->PopEvent() : nullptr;
    return PopOption();
}

// Has to be called after anything that can change the answer of paneMenu, such as a tool switch or
// the start and end of playback, since the listener keeps what it was last given.
void TOptionView::updatePaneMenu()
{
    if (OnPaneMenuChange) OnPaneMenuChange(paneMenu());
}

void TOptionView::contextMenuEvent(QContextMenuEvent* e)
{
    // Without a menu the click is simply left without an effect.
    if (QMenu* m = paneMenu()) m->popup(e->globalPos());
}
