/*
 * Keeps a list of the bound document's rulers and a row of buttons in step. List changes enter
 * through RulerListChange and clicks through BtnRulerClick; both reach the document through
 * FWindow and call UpdateRulerView, which reads the state back into the controls. The plane
 * buttons differ: their Down flags are the source, which setPersSnap copies into the active
 * perspective ruler, and UpdateRulerView changes only whether they can be used. Until SetWindow
 * has bound a window with a document, both handlers return without effect.
 */
#include "palette/ui/ruler_pane.h"

#include <algorithm>

#include "aids/ruler_data.h"
#include "aids/ruler_pers.h"
#include "controls/picture_draw.h"
#include "controls/ui/drop_button.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/mask_ruler_list_view.h"
#include "controls/ui/qt_graphic.h"
#include "document/paper.h"
#include "palette/ui/pane_host.h"

namespace {

// The row of small buttons across the pane's top.
constexpr int32_t kButtonW = 18, kButtonH = 16;

void SetHint(QWidget* b, const char* hint)
{
    b->setToolTip(HintToolTip(hint));
}

// The button starts disabled and stays so until UpdateRulerView finds a document that allows it. A
// picture that fails to load leaves the button without an image but still usable.
TkVImageButton* ImageButton(QWidget* parent, const char* picture, int group, const char* hint)
{
    auto* b = new TkVImageButton(parent);
    const TPicture p = LoadPictureResource(picture);
    if (!p.empty()) b->SetImage(p.pixels.data(), p.width, p.height);
    b->resize(kButtonW, kButtonH);
    b->setGroupIndex(group);
    b->setAllowAllUp(true);
    SetHint(b, hint);
    b->setEnabled(false);
    return b;
}

// Same order as FBtnPlane: BtnRulerClick uses a button's position there as the index here, so the
// two must change together.
constexpr TPersSnapState kPlanes[3] = {pssFloor, pssWall1, pssWall2};

// Accepts null and answers null for it and for any other kind of ruler, so callers test the result
// only.
TPerspectiveData* PerspectiveOf(TRulerData* r)
{
    return r && IsPerspectiveRuler(r->rulerType()) ? dynamic_cast<TPerspectiveData*>(r) : nullptr;
}

}  // namespace

TRulerPane::TRulerPane(SPaneHooks hooks, QWidget* parent) : TCustomDockView(parent), FHooks(std::move(hooks))
{
    setCaption("定規");
    FList = new TRulerListView(this);
    FList->setSupportCommand(lvcSelect | lvcMove | lvcDrag | lvcDrop | lvcEditDialog);
    // A change made in the list runs the full reaction, with edit mode ended and the plane carried
    // over; a change of the manager only refreshes the controls.
    FList->OnChange = [this] { RulerListChange(); };
    FList->OnChangeManager = [this] { UpdateRulerView(); };

    FBtnSnap = ImageButton(this, "Ruler_Snap.png", 1, "定規へスナップ");
    FBtnDisp = ImageButton(this, "Ruler_Disp.png", 2, "表示切り替え|オン：定規の表示, オフ：定規の非表示");
    FBtnEdit = new TkVGlyphButton(this);
    FBtnEdit->setGlyphType(kgRuler);
    FBtnEdit->resize(kButtonW, kButtonH);
    FBtnEdit->setGroupIndex(3);
    FBtnEdit->setAllowAllUp(true);
    SetHint(FBtnEdit, "編集|オン：定規への編集有効, オフ：定規への編集無効");
    FBtnEdit->setEnabled(false);
    // The planes share group 4, so pressing one releases the others, while snap, display and edit
    // have a group each and toggle independently.
    FBtnPlane[0] = ImageButton(this, "Ruler_Snap_Floor.png", 4, "スナップを床に固定|パース定規へのスナップを床に固定する");
    FBtnPlane[1] = ImageButton(this, "Ruler_Snap_Wall1.png", 4, "スナップを壁1に固定|パース定規へのスナップを壁1に固定する");
    FBtnPlane[2] = ImageButton(this, "Ruler_Snap_Wall2.png", 4, "スナップを壁2に固定|パース定規へのスナップを壁2に固定する");
    FBtnDel = new TDropGlyphButton(this);
    FBtnDel->setGlyphType(kgDelete);
    FBtnDel->resize(kButtonW, kButtonH);
    SetHint(FBtnDel, "定規削除|クリック: 定規を削除, Alt + クリック: 定規を削除( 警告なし ), ドロップ: ドラッグした定規を削除");
    FBtnDel->setEnabled(false);

    std::vector<TItemPicker*> buttons{FBtnSnap, FBtnDisp, FBtnEdit, FBtnDel};
    buttons.insert(buttons.end(), FBtnPlane.begin(), FBtnPlane.end());
    for (TItemPicker* b : buttons) {
        b->OnClick = [this, b] { BtnRulerClick(b); };
        // A double click is a second press and a second click.
        b->OnDblClick = [this, b] {
            if (b->GroupIndex() != 0) b->setDown(b->AllowAllUp() ? !b->Down() : true);
            BtnRulerClick(b);
        };
    }
    NameControls({{FList, "FLstRuler"}, {FBtnSnap, "FBtnRulerSnap"}, {FBtnDisp, "FBtnRulerDisp"}, {FBtnEdit, "FBtnRuler"},
                  {FBtnPlane[0], "FBtnRulerFloor"}, {FBtnPlane[1], "FBtnRulerWall1"}, {FBtnPlane[2], "FBtnRulerWall2"},
                  {FBtnDel, "FBtnRulerDel"}});
    // A ruler dropped on the button is deleted without the deleteAgreed question that a click
    // asks; rows that CanDeleteItem refuses are not taken.
    TakeListDrops(FBtnDel, FList, [this](int32_t row) { return FList->CanDeleteItem(row); }, [this] {
        FHooks.run("actRlrDel");
        leaveEditMode();
        UpdateRulerView();
    });
    UpdateRulerView();
}

TRulerPane::~TRulerPane() { FList->Detach(); }

void TRulerPane::resizeEvent(QResizeEvent* e)
{
    TCustomDockView::resizeEvent(e);
    // The row of buttons across the top, the list under it down to the bottom.
    const int32_t W = width(), H = height();
    // The height is kept at 1 or more: a pane 10 high would otherwise give 10 - 16 - 4 = -10.
    FList->setGeometry(0, kButtonH + 4, W, std::max(1, H - kButtonH - 4));
    // Snap, display and edit side by side from the left; the three planes after a button's gap.
    int32_t x = 2;
    // With buttons 18 wide these land at x = 2, 20 and 38; the gap then puts the planes at 74, 92
    // and 110.
    for (TItemPicker* b : {static_cast<TItemPicker*>(FBtnSnap), static_cast<TItemPicker*>(FBtnDisp),
                           static_cast<TItemPicker*>(FBtnEdit)}) {
        b->move(x, 2);
        x += kButtonW;
    }
    x += kButtonW;
    for (TkVImageButton* b : FBtnPlane) {
        b->move(x, 2);
        x += kButtonW;
    }
    FBtnDel->move(W - kButtonW, 2);
}

void TRulerPane::SetWindow(IPaneWindow* w)
{
    if (RebindPaneList(w, FWindow, FPaper, *FList)) UpdateRulerView();
}

void TRulerPane::SetListType(TListViewType type)
{
    FList->setDirection(type == lvIconM ? lvdTopDown : lvdBottomUp);
    FList->setListType(type);
    UpdateRulerView();
}

bool TRulerPane::canEdit() const { return FWindow && FWindow->paneCanEdit(false, false, true) && FWindow->paneDocument(); }

// Without an editable document p stays null, so count is 0, there is no active ruler and the
// buttons go disabled. A running free transform clears only ok: the controls are disabled but
// still show the document's real state.
void TRulerPane::UpdateRulerView()
{
    const bool acc = canEdit();
    TPaper* p = acc ? FWindow->paneDocument() : nullptr;
    const bool ok = acc && p->FreeTransformer() == nullptr;
    const int32_t count = p ? p->Rulers().getRulerCount() : 0;
    TRulerData* active = p ? p->getActiveRulerData() : nullptr;
    const bool pers = PerspectiveOf(active) != nullptr;
    const bool vis = count > 0 && active && active->visible();
    FList->setEnabled(ok);
    FList->setUseSelectPreview(vis);
    if (FBtnDisp->Down() != vis) FBtnDisp->setDown(vis);
    FBtnSnap->setEnabled(ok);
    const bool snap = acc && FWindow->paneSnapRuler();
    if (FBtnSnap->Down() != snap) FBtnSnap->setDown(snap);
    FBtnDisp->setEnabled(ok && count > 0);
    FBtnEdit->setEnabled(ok && vis);
    // The hook is optional; without it the edit button shows as up.
    const bool editing = FHooks.rulerEditing && FHooks.rulerEditing();
    if (FBtnEdit->Down() != editing) FBtnEdit->setDown(editing);
    for (TkVImageButton* b : FBtnPlane) b->setEnabled(ok && pers && vis);
    FBtnDel->setEnabled(ok && count > 0 && vis);
    // A playing window's rulers are shown, not changed, also while the playback is paused.
    const bool playing = FWindow && FWindow->panePlaying();
    for (TItemPicker* b : {static_cast<TItemPicker*>(FBtnSnap), static_cast<TItemPicker*>(FBtnDisp),
                           static_cast<TItemPicker*>(FBtnEdit), static_cast<TItemPicker*>(FBtnDel)})
        b->setReadOnly(playing);
    for (TkVImageButton* b : FBtnPlane) b->setReadOnly(playing);
    FList->UpdateDisplayPosition(false);
    FList->DrawItems();
    FList->update();
}

// Writes all three flags at once, so with no plane button down the ruler's fixed plane is cleared.
// Does nothing unless the active ruler is a perspective one.
void TRulerPane::setPersSnap()
{
    if (FWindow == nullptr || FWindow->paneDocument() == nullptr) return;
    TPerspectiveData* pers = PerspectiveOf(FWindow->paneDocument()->getActiveRulerData());
    if (pers == nullptr) return;
    FWindow->runPaneEvent([&](TPaper&, TFlowImage&) {
        pers->setSnapMode(FBtnPlane[0]->Down(), FBtnPlane[1]->Down(), FBtnPlane[2]->Down());
        return true;
    });
}

void TRulerPane::RulerListChange()
{
    TPaper* p = FWindow ? FWindow->paneDocument() : nullptr;
    if (p == nullptr) return;
    if (const TRulerData* active = p->getActiveRulerData()) {
        // A hidden ruler cannot be edited at all.
        if (!active->visible()) leaveEditMode();
        // A ruler of lines has no plane to snap to: the plane held for perspective rulers is let go.
        const int kind = active->rulerType();
        if (kind == typeRulerParallel || kind == typeRulerRadiation) {
            const auto down =
                std::find_if(FBtnPlane.begin(), FBtnPlane.end(), [](const TkVImageButton* b) { return b->Down(); });
            if (down != FBtnPlane.end()) {
                (*down)->setDown(false);
                // The click handler sees no perspective ruler here, so it leaves the button up and
                // writes no plane. This has to come before setPersSnap below.
                BtnRulerClick(*down);
            }
        }
        // Another ruler ends the editing of the one before.
        leaveEditMode();
    }
    // A newly active ruler takes the plane the buttons hold.
    setPersSnap();
    if (FHooks.updateOptionView) FHooks.updateOptionView();
    UpdateRulerView();
    FWindow->paneMakeRulerImage();
    FWindow->paneViewChanged();
}

// The click on the edit button toggles the mode, so it is sent only while editing is on; otherwise
// this would start it. That branch of BtnRulerClick never calls back here, so the two do not
// recurse.
void TRulerPane::leaveEditMode()
{
    FBtnEdit->setDown(false);
    if (FHooks.rulerEditing && FHooks.rulerEditing()) BtnRulerClick(FBtnEdit);
}

// Handlers take the new state from the document or window rather than from the button's Down flag,
// and the closing UpdateRulerView corrects the flag.
void TRulerPane::BtnRulerClick(TItemPicker* sender)
{
    if (FWindow == nullptr || FWindow->paneDocument() == nullptr) return;
    TPaper* p = FWindow->paneDocument();
    if (sender == FBtnSnap) {
        FWindow->paneChangeSnapRuler();
        leaveEditMode();
    } else if (sender == FBtnDisp) {
        // The ruler shown or hidden is the one selected in the list. With no ruler at that index
        // nothing changes.
        const int32_t index = FList->SelectIndex();
        const TRulerData* r = p->Rulers().getRulerData(index);
        if (r == nullptr) return;
        const bool show = !r->visible();
        FList->setUseSelectPreview(show);
        // The document is marked modified and redrawn only when the event reports success.
        if (FWindow->runPaneEvent(
                [&](TPaper& doc, TFlowImage&) { return doc.Rulers().eventRulerActivate(index, show, true); })) {
            FWindow->paneSetModified(true);
            FWindow->paneMakeRulerImage();
            FWindow->paneViewChanged();
        }
        if (!show) leaveEditMode();
    } else if (sender == FBtnEdit) {
        if (FHooks.toggleRulerEdit) FHooks.toggleRulerEdit();
        FWindow->paneMakeRulerImage();
    } else if (const auto it = std::find(FBtnPlane.begin(), FBtnPlane.end(), sender); it != FBtnPlane.end()) {
        TRulerData* active = p->getActiveRulerData();
        if (active == nullptr) return;
        // Down is set from the ruler's own state before setPersSnap reads it. With the floor held,
        // a click on the floor gives false, false, false; a click on wall 1 gives false, true,
        // false.
        if (const TPerspectiveData* pers = PerspectiveOf(active)) {
            // A click toggles the plane for this ruler; the group keeps the planes exclusive.
            const TPersSnapState plane = kPlanes[it - FBtnPlane.begin()];
            (*it)->setDown(!(pers->snapState() & plane));
        } else {
            (*it)->setDown(false);
        }
        setPersSnap();
        leaveEditMode();
    } else if (sender == FBtnDel) {
        // Checked again at the click, since the document may have changed after the button was
        // enabled. Edit mode ends even when the deletion is declined.
        if (!canEdit() || p->Rulers().getRulerCount() < 1) return;
        if (FHooks.deleteAgreed("定規")) FHooks.run("actRlrDel");
        leaveEditMode();
    }
    UpdateRulerView();
}
