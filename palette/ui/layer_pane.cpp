/*
 * Runs the layer pane and the mask pane: each shows the bound window's document in a list with
 * buttons and turns clicks, edits and drops into document changes. A change goes through the
 * window's own calls or through an action that the host's hooks look up by name; the pane then
 * rereads the document in UpdateLayerView or UpdateMaskView, so the controls end on what the
 * document holds. In the layer pane FRefreshing marks control changes made by that reread, so
 * their handlers do nothing. FDensityUpdate marks an opacity gesture, which runs DensityStart,
 * then DensityChange as often as the value moves, then DensityEnd to record it.
 */
#include "palette/ui/layer_pane.h"

#include <QAction>
#include <QLabel>

#include <algorithm>
#include <cmath>

#include "brush/paint_mode_tables.h"
#include "base/profile.h"
#include "controls/ui/drop_button.h"
#include "controls/ui/glyph_label.h"
#include "controls/ui/item_dropdowns.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/layer_list_view.h"
#include "controls/ui/mask_ruler_list_view.h"
#include "controls/ui/num_popup.h"
#include "controls/ui/qt_graphic.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "palette/ui/pane_host.h"

namespace {

// The panes' small glyph buttons, and the row of them at a pane's foot.
constexpr int32_t kButtonW = 18, kButtonH = 16;

// The button starts disabled and becomes usable when the pane's refresh finds something to edit.
// The parent owns it, so the panes never delete it. Button is a parameter so that a button which
// also takes drops gets the same set-up.
template <class Button = TkVGlyphButton>
Button* MakeButton(QWidget* parent, TkVGlyphType glyph, const char* hint)
{
    auto* b = new Button(parent);
    b->setGlyphType(glyph);
    b->resize(kButtonW, kButtonH);
    b->setToolTip(HintToolTip(hint));
    b->setEnabled(false);
    return b;
}

// Buttons laid right to left from the right edge at y, side by side.
void PlaceRightToLeft(int32_t width, int32_t y, std::initializer_list<QWidget*> buttons)
{
    // x is the left edge of the last button placed, so the first in the list ends up rightmost.
    // With a width of 210 and three buttons of 18 they land at 192, 174 and 156.
    int32_t x = width;
    for (QWidget* b : buttons) {
        x -= b->width();
        b->move(x, y);
    }
}

// False also without a window or a document, so a true result lets the caller use the document
// without a further null check.
bool NoEditorOpen(IPaneWindow* w)
{
    const TPaper* p = w ? w->paneDocument() : nullptr;
    return p && p->FreeTransformer() == nullptr && !p->hasCustomTextEditor();
}

}  // namespace

// Adding a half before truncating rounds to the nearest byte: 50 gives 127.5, then 128. Values
// outside 0 to 100 end at 0 or 255.
uint8_t OpacityPercentToByte(float percent)
{
    return uint8_t(std::clamp(int32_t(std::trunc(percent * 255.0f / 100.0f + 0.5f)), 0, 255));
}

// Whole percents survive the trip to a byte and back: 50 becomes 128 and 128 reads as 50 again.
// Bytes do not, since 127 and 128 both read as 50.
int32_t OpacityByteToPercent(uint8_t b) { return std::clamp(int32_t(std::trunc(b * 100.0f / 255.0f + 0.5f)), 0, 100); }

// ================================================================ layers

TLayerPane::TLayerPane(SPaneHooks hooks, QWidget* parent) : TCustomDockView(parent), FHooks(std::move(hooks))
{
    setCaption("レイヤー");
    FDrpMode = new TBlendModeDropDown(this);
    FDrpMode->setPickerType(ipDrop);
    FDrpMode->setToolTip(QString::fromUtf8("合成モード"));
    FDrpMode->OnChange = [this] { BlendChange(); };

    FNumDens.SetValues(nullptr, 100.0f, 0.0f, 100.0f);
    FNumDens.setValueDefault(100.0f);
    const char* densityHint = "レイヤ不透明度|レイヤ不透明度を変更";
    FLblDens = new TkVGlyphLabel(this);
    FLblDens->setGlyphType(kgDensity);
    FLblDens->resize(16, 16);
    FLblDens->setToolTip(HintToolTip(densityHint));
    // A sideways drag on the label moves the opacity as the field's slider would, one recorded
    // change from where it began; a double click puts it back to full. The profile may turn either off.
    FLblDens->OnBeginDrag = [this](float& position) {
        // Leaving before DensityStart keeps FDensityUpdate false, and by that flag the drag and
        // end handlers below ignore the rest of the movement.
        if (!AppProfile().EnbLblDrag) return;
        position = FNumDens.Position();
        DensityStart();
    };
    FLblDens->OnDrag = [this](float position) {
        // The flag test also covers a drag that DensityStart turned down for want of an editable
        // layer: the value then stays put.
        if (AppProfile().EnbLblDrag && FDensityUpdate) FNumDens.setPosition(std::clamp(position, 0.0f, 1.0f));
    };
    // What a drag began is ended, whatever the profile says meanwhile.
    FLblDens->OnEndDrag = [this](float) { DensityEnd(); };
    FLblDens->OnDblClick = [this] {
        if (AppProfile().EnbLblDblClk) FNumDens.setValue(FNumDens.ValueDefault());
    };
    FEdtDens = new TNumLabelEditPopup(this);
    FEdtDens->setAssociate(&FNumDens);
    // The button's square follows the height: the width that shows "100" whole is measured after.
    FEdtDens->resize(37, 17);
    FEdtDens->resize(std::max(37, FEdtDens->FittingWidth()), 17);
    FEdtDens->setToolTip(HintToolTip(densityHint));
    // Typing and the popup slider share one gesture. If one opens while the other is active, the
    // second DensityStart is ignored and the first close ends the gesture.
    FEdtDens->OnEditEnter = FEdtDens->OnPopupOpen = [this] { DensityStart(); };
    FEdtDens->OnEditExit = FEdtDens->OnPopupClose = [this] { DensityEnd(); };
    // Connected after the starting values are set, since a change without an editable window leads
    // to UpdateLayerView, which uses controls created further down.
    FNumDens.setOnChange([this] { DensityChange(); });
    FLblPercent = new QLabel("%", this);
    FLblPercent->resize(11, 13);

    FBtnProtect = MakeButton(this, kgProtectAlpha,
                             "透明部分を保護|オン: レイヤーの透明部分を保護する, オフ: レイヤーの透明部分を保護しない");
    FBtnProtect->setGroupIndex(600);
    FBtnProtect->setAllowAllUp(true);
    FBtnProtect->OnDown = [this] { ProtectChange(); };

    FList = new TLayerListView(this);
    FList->setSupportCommand(lvcSelect | lvcMove | lvcDrag | lvcDrop | lvcEditDialog);
    FList->OnChange = [this] { UpdateLayerView(); };
    FList->OnChangeManager = [this] { UpdateLayerView(); };

    FBtnNew = MakeButton<TDropGlyphButton>(this, kgCreate,
                         "新規レイヤー|クリック: 標準レイヤーを作成, Alt + クリック: 新規レイヤーダイアログを開く, "
                         "ドロップ: ドラッグしたレイヤーを複製");
    FBtnSetNew = MakeButton(this, kgSet, "新規レイヤーセット|クリック: レイヤーセットを作成");
    FBtnDel = MakeButton<TDropGlyphButton>(this, kgDelete,
                         "レイヤー削除|クリック: レイヤーを削除, Alt + クリック: レイヤーを削除( 警告なし ), "
                         "ドロップ: ドラッグしたレイヤーを削除");
    // The second click of a quick pair comes as a double click: it makes another layer or set too.
    FBtnNew->OnClick = FBtnNew->OnDblClick = [this] { NewClick(); };
    FBtnSetNew->OnClick = FBtnSetNew->OnDblClick = [this] { SetNewClick(); };
    FBtnDel->OnClick = [this] { DeleteClick(); };
    NameControls({{FDrpMode, "FDrpLyrMode"}, {FLblDens, "FLblLyrDens"}, {FEdtDens, "EdtLyrDens"},
                  {FLblPercent, "StaticLyrDens"}, {FBtnProtect, "FBtnPrtLyrA"}, {FList, "FLstLyr"},
                  {FBtnNew, "FBtnLyrNew"}, {FBtnSetNew, "FBtnSetNew"}, {FBtnDel, "FBtnLyrDel"}});
    TakeListDrops(FBtnNew, FList, [this](int32_t row) { return FList->CanDuplicateItem(-1, FList, row); }, [this] {
        // A host that supplies actions gets the drop as its own command; otherwise the pane asks
        // the window directly and reports the change itself when that succeeds.
        if (FHooks.action)
            runAction("ActLyrDup");
        else if (FWindow->paneDuplicateLayer())
            FWindow->paneLayersChanged();
        UpdateLayerView();
    });
    TakeListDrops(FBtnDel, FList, [this](int32_t row) { return FList->CanDeleteItem(row); }, [this] {
        // A drop does not pass through deleteAgreed, so the pane asks no question here, unlike a
        // click on the same button.
        if (FHooks.action)
            runAction("ActLyrDel");
        else if (FWindow->paneDeleteLayer(FWindow->paneDocument()->ActiveLayer()))
            FWindow->paneLayersChanged();
        UpdateLayerView();
    });
    // Must stay last: it touches the controls created above.
    UpdateLayerView();
}

// The list is a child widget, destroyed by the QWidget base after the pane's own members are gone.
// It is detached here, while everything its callbacks use still exists.
TLayerPane::~TLayerPane() { FList->Detach(); }

void TLayerPane::resizeEvent(QResizeEvent* e)
{
    TCustomDockView::resizeEvent(e);
    const int32_t W = width(), H = height();
    // The top row keeps its distance from the right edge; the blend box takes what is left. A
    // font that needs the field wider than designed widens it to the left. The list takes the
    // height between the row and the buttons at the foot.
    FBtnProtect->move(W - kButtonW, 2);
    FLblPercent->move(W - 30, 4);
    // Each position builds on the one before, so the order matters. For a width of 210 and a field
    // of 37, the field starts at 141, the label at 123, and the blend box is 115 wide.
    FEdtDens->move(W - 32 - FEdtDens->width(), 1);
    FLblDens->move(FEdtDens->x() - 18, 2);
    FDrpMode->setGeometry(2, 2, std::max(1, FLblDens->x() - 8), 16);
    // 37 is the 20 above the list plus the 16 of the foot buttons and a gap of 1.
    FList->setGeometry(0, 20, W, std::max(1, H - 37));
    PlaceRightToLeft(W, H - kButtonH, {FBtnDel, FBtnSetNew, FBtnNew});
}

void TLayerPane::SetWindow(IPaneWindow* w)
{
    if (RebindPaneList(w, FWindow, FPaper, *FList)) UpdateLayerView();
}

bool TLayerPane::canEdit() const { return FWindow && FWindow->paneCanEdit(false, false, true); }

// Does nothing when there is no hook or the hook knows no such action. The caller is not told,
// which is why callers refresh from the document afterwards.
void SPaneHooks::run(const char* name) const
{
    if (QAction* a = action ? action(name) : nullptr) a->trigger();
}

// Holding Alt skips the question, and a host without a confirm hook counts as having agreed.
bool SPaneHooks::deleteAgreed(const char* what) const
{
    const bool alt = altHeld && altHeld();
    return alt || !confirmDelete || confirmDelete(what);
}

void TLayerPane::runAction(const char* name) { FHooks.run(name); }

void TakeListDrops(TDropGlyphButton* button, TkVListView* list, std::function<bool(int32_t row)> allowed,
                   std::function<void()> run)
{
    // Rows dragged from another list are turned away, because the row number has meaning in this
    // list alone.
    button->OnDragOver = [list, allowed](TkVListView* source, int32_t row) { return source == list && allowed(row); };
    button->OnDragDrop = [list, run](TkVListView*, int32_t row) {
        // The commands work on the active item, so the dropped row is selected first. If the list
        // does not take the selection, the command is not run and no other item is hit.
        if (row != list->SelectIndex()) list->setSelectIndex(row);
        if (row == list->SelectIndex()) run();
    };
}

void TLayerPane::UpdateLayerView()
{
    // An open gesture owns the field. DensityEnd clears the flag before it refreshes, so whatever
    // is skipped here is caught up then.
    if (FDensityUpdate) return;
    FRefreshing = true;
    IPaneWindow* w = FWindow;
    const bool acc = canEdit();
    const bool free = NoEditorOpen(w);
    TPaper* p = w ? w->paneDocument() : nullptr;
    const CLayerData* ld = p ? p->getActiveLayerData() : nullptr;
    // A free transform disables the whole pane, while an open text editor disables just the
    // controls, through free below. Without a window the pane itself stays enabled and its
    // controls do not.
    setEnabled(w == nullptr || (p && p->FreeTransformer() == nullptr));
    if (ld) {
        FDrpMode->LayerType = uint8_t(ld->LayerType());
        FDrpMode->setBlendMode(LayerModeToBlendMode(ld->Mode()));
        // The edit shows the layer's opacity; its model's change is not an edit of the layer here.
        FNumDens.setValue(float(OpacityByteToPercent(ld->Trans())));
        if (FBtnProtect->Down() != ld->MaskProtected()) FBtnProtect->setDown(ld->MaskProtected());
        FBtnDel->setEnabled(acc && p->CanLayerDelete() && free);
    } else {
        FDrpMode->setBlendMode(bmStandard);
        FNumDens.setValue(FNumDens.ValueDefault());
        if (FBtnProtect->Down()) FBtnProtect->setDown(false);
        FBtnDel->setEnabled(false);
    }
    const bool shown = ld && free;
    // A playing window's layer is shown, not changed, also while the playback is paused.
    const bool playing = w && w->panePlaying();
    FDrpMode->setReadOnly(playing);
    FLblDens->setReadOnly(playing);
    FEdtDens->setReadOnly(playing);
    FBtnProtect->setReadOnly(playing);
    FDrpMode->setEnabled(shown);
    FEdtDens->setEnabled(shown);
    FLblDens->setEnabled(shown);
    FLblPercent->setEnabled(shown);
    // The order of the test matters: shown implies a layer, and so a window, before w is used.
    FBtnProtect->setEnabled(shown && w->paneActiveIsRaster());
    FBtnNew->setEnabled(acc && free);
    FBtnSetNew->setEnabled(acc && free);
    FList->setEnabled(acc && free);
    FList->DrawItems();
    FList->UpdateDisplayPosition(false);
    FList->update();
    FRefreshing = false;
}

void TLayerPane::BlendChange()
{
    if (FRefreshing || FBlendUpdate) return;
    if (!canEdit() || FWindow->panePlaying()) {
        // Refused: the box shows the layer's own mode again, not the one picked.
        UpdateLayerView();
        return;
    }
    // Keeps a further change notice, raised while the event runs, from starting a second edit
    // inside this one.
    FBlendUpdate = true;
    TPaper* p = FWindow->paneDocument();
    const int32_t index = p->ActiveLayer();
    const CLayerData* ld = p->getActiveLayerData();
    const TLayerMode mode = BlendModeToLayerMode(FDrpMode->BlendMode());
    // Picking the mode the layer already has runs no event.
    if (ld && mode != ld->Mode() &&
        FWindow->runPaneEvent([&](TPaper& doc, TFlowImage&) { return doc.EventLayerMode(index, mode, true); }))
        FWindow->paneLayersChanged();
    FBlendUpdate = false;
    UpdateLayerView();
}

void TLayerPane::DensityStart()
{
    // A repeated start is ignored, so FOldDens keeps the opacity from the very beginning of the
    // gesture.
    if (!canEdit() || FDensityUpdate) return;
    const CLayerData* ld = FWindow->paneDocument()->getActiveLayerData();
    if (ld == nullptr) return;
    FDensityUpdate = true;
    FOldDens = ld->Trans();
}

void TLayerPane::DensityChange()
{
    if (FRefreshing) return;
    if (!canEdit() || FWindow->panePlaying()) {
        // Refused: the field shows the layer's own opacity again.
        UpdateLayerView();
        return;
    }
    TPaper* p = FWindow->paneDocument();
    const int32_t index = p->ActiveLayer();
    const uint8_t a = OpacityPercentToByte(FNumDens.Value());
    if (!FDensityUpdate) {
        // A change without its gesture (a typed value): one recorded change at once.
        const CLayerData* ld = p->getActiveLayerData();
        if (ld == nullptr || ld->Trans() == a) return;
        if (FWindow->runPaneEvent([&](TPaper& doc, TFlowImage&) { return doc.EventLayerTrans(index, a, true); }))
            FWindow->paneLayersChanged();
        return;
    }
    // Inside a gesture each step is applied unrecorded as a preview, and just the view is told;
    // the wider layers notice waits for DensityEnd.
    if (FWindow->runPaneEvent([&](TPaper& doc, TFlowImage&) { return doc.EventLayerTrans(index, a, false); }))
        FWindow->paneViewChanged();
}

void TLayerPane::DensityEnd()
{
    if (!FDensityUpdate) return;
    // Cleared before anything else, since UpdateLayerView returns at once while it is set.
    FDensityUpdate = false;
    if (!canEdit()) {
        UpdateLayerView();
        return;
    }
    TPaper* p = FWindow->paneDocument();
    const int32_t index = p->ActiveLayer();
    const uint8_t a = OpacityPercentToByte(FNumDens.Value());
    const uint8_t old = FOldDens;
    // Dragging from 100 to 50 percent leaves the layer at 128 by preview. It is set back to 255
    // and then changed to 128 with recording, so one undo gives 255. A gesture that ends where it
    // began records nothing.
    FWindow->runPaneEvent([&](TPaper& doc, TFlowImage&) {
        if (a == old) return doc.EventLayerTrans(index, a, false);
        // The preview changed the layer unrecorded: back to where the gesture began, then the one
        // recorded change from there, so that undo returns to the old opacity.
        doc.SetLayerTrans(index, old);
        return doc.EventLayerTrans(index, a, true);
    });
    FWindow->paneLayersChanged();
    UpdateLayerView();
}

void TLayerPane::ProtectChange()
{
    if (FRefreshing || !canEdit() || FWindow->panePlaying()) return;
    const CLayerData* ld = FWindow->paneDocument()->getActiveLayerData();
    // The button has already flipped when this runs. The command is sent only if button and layer
    // now differ, and the refresh then shows whatever state the layer ended with.
    if (ld == nullptr || FBtnProtect->Down() == ld->MaskProtected()) return;
    runAction("ActLyrProtectA");
    UpdateLayerView();
}

void TLayerPane::NewClick()
{
    if (!canEdit()) return;
    // Without an altHeld hook every click makes a standard layer.
    if (FHooks.altHeld && FHooks.altHeld())
        runAction("ActLyrNew");
    else if (FWindow->paneCreateLayer(LM_STD))
        FWindow->paneLayersChanged();
    UpdateLayerView();
}

void TLayerPane::SetNewClick()
{
    if (!canEdit()) return;
    if (FWindow->paneCreateLayerset()) FWindow->paneLayersChanged();
    UpdateLayerView();
}

void TLayerPane::DeleteClick()
{
    if (!canEdit() || !FWindow->paneDocument()->CanLayerDelete()) return;
    // When the user declines, the layer stays and the refresh below still runs.
    if (FHooks.deleteAgreed("レイヤー")) {
        if (FHooks.action)
            runAction("ActLyrDel");
        else if (FWindow->paneDeleteLayer(FWindow->paneDocument()->ActiveLayer()))
            FWindow->paneLayersChanged();
    }
    UpdateLayerView();
}

// ================================================================ masks

TMaskPane::TMaskPane(SPaneHooks hooks, QWidget* parent) : TCustomDockView(parent), FHooks(std::move(hooks))
{
    setCaption("マスク");
    setMinimumSize(210, 96);
    FList = new TMaskListView(this);
    FList->setSupportCommand(lvcSelect | lvcMove | lvcDrag | lvcDrop | lvcEditDialog);
    FList->OnChange = [this] { UpdateMaskView(); };
    FList->OnChangeManager = [this] { UpdateMaskView(); };
    FBtnNew = MakeButton<TDropGlyphButton>(this, kgCreate,
                                           "新規マスク|クリック: 新規マスクを作成, ドロップ: ドラッグしたマスクを複製");
    FBtnDel = MakeButton<TDropGlyphButton>(this, kgDelete,
                         "マスク削除|クリック: マスクを削除, Alt + クリック: マスクを削除( 警告なし ), "
                         "ドロップ: ドラッグしたマスクを削除");
    FBtnNew->OnClick = [this] {
        if (!canEdit()) return;
        // Mask commands exist as actions alone: there is no direct call to the window as for
        // layers, so without the action hook the click changes nothing.
        FHooks.run("ActMaskNew");
        UpdateMaskView();
    };
    FBtnDel->OnClick = [this] {
        // The last mask cannot be deleted; the count is checked before the user is asked.
        if (!canEdit() || FWindow->paneDocument()->getMaskCount() <= 1) return;
        if (FHooks.deleteAgreed("マスク")) FHooks.run("ActMaskDel");
        UpdateMaskView();
    };
    NameControls({{FList, "FLstMask"}, {FBtnNew, "FBtnMskNew"}, {FBtnDel, "FBtnMskDel"}});
    TakeListDrops(FBtnNew, FList, [this](int32_t row) { return FList->CanDuplicateItem(-1, FList, row); }, [this] {
        FHooks.run("ActMaskDup");
        UpdateMaskView();
    });
    TakeListDrops(FBtnDel, FList, [this](int32_t row) { return FList->CanDeleteItem(row); }, [this] {
        FHooks.run("ActMaskDel");
        UpdateMaskView();
    });
    UpdateMaskView();
}

TMaskPane::~TMaskPane() { FList->Detach(); }

void TMaskPane::resizeEvent(QResizeEvent* e)
{
    TCustomDockView::resizeEvent(e);
    // 18 is the 1 above the list, the 16 of the buttons and a gap of 1: at a height of 96 the list
    // is 78 high and the buttons start at 80.
    FList->setGeometry(0, 1, width(), std::max(1, height() - 18));
    PlaceRightToLeft(width(), height() - kButtonH, {FBtnDel, FBtnNew});
}

void TMaskPane::SetWindow(IPaneWindow* w)
{
    if (RebindPaneList(w, FWindow, FPaper, *FList)) UpdateMaskView();
}

bool TMaskPane::canEdit() const { return FWindow && FWindow->paneCanEdit(false, false, true); }

void TMaskPane::UpdateMaskView()
{
    // True requires both a window and a document, so the mask count below can be read without
    // another check.
    const bool ok = canEdit() && NoEditorOpen(FWindow);
    FBtnNew->setEnabled(ok);
    FList->setEnabled(ok);
    FBtnDel->setEnabled(ok && FWindow->paneDocument()->getMaskCount() > 1);
    FList->DrawItems();
    FList->UpdateDisplayPosition(false);
    FList->update();
}
