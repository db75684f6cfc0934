/*
 * Edits the brushes and nibs of the preset lists in one dialog, which setEditorType switches
 * between brush and nib mode. Both modes share one working parameter set, FPaintParam: choosing a
 * list item reads the item into it and fills the frames, and changing a frame reads the controls
 * back into it and redraws the previews. The list's own item is written when OK is handled.
 * FValueUpdate separates the two directions, so controls being filled are not taken for a user's
 * edit. The functions at the end open the dialog modally, some after adding a new item to the
 * list.
 */
#include "palette/ui/brush_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

#include <cmath>

#include "base/profile.h"
#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "controls/ui/preset_previews.h"
#include "controls/ui/tab_strip.h"
#include "palette/ui/brush_type_frame.h"
#include "palette/ui/editor_value_row.h"
#include "palette/ui/nib_shape_frame.h"
#include "palette/ui/preset_list_views.h"

namespace {
constexpr int kTabH = 22;
}  // namespace

// ============================================================== stroke options

TFrameStrokeOpt::TFrameStrokeOpt(QWidget* parent) : QWidget(parent)
{
    resize(384, 312);
    auto* grp = new QGroupBox(QString::fromUtf8("補正"), this);
    grp->setGeometry(0, 0, 384, 76);
    FSmoothLevel = std::make_unique<TEditorValueRow>(grp, "手ぶれ補正(&S)", 255, 0, 24, 2, "%1.0f", "");
    FSmoothLevel->place(6, 18, 372);
    // OnChange is looked up at each call, so the editor can replace or clear it at any time after
    // construction.
    FSmoothLevel->OnChange = [this] {
        if (OnChange) OnChange();
    };
    FCheckInterpolate = new QCheckBox(QString::fromUtf8("曲線補間(&I)"), grp);
    FCheckInterpolate->setGeometry(8, 46, 200, 20);
    // clicked is emitted for the user's action but not for setChecked, so loading a parameter set
    // does not report a change from this box.
    connect(FCheckInterpolate, &QCheckBox::clicked, this, [this] {
        if (OnChange) OnChange();
    });
}

// The callback is dropped before the row and the child widgets are destroyed, so nothing they do
// on the way out reaches the owner.
TFrameStrokeOpt::~TFrameStrokeOpt() { OnChange = nullptr; }

bool TFrameStrokeOpt::GetPaintParam(TPaintParam* p)
{
    if (p == nullptr) return false;
    // nearbyint follows the current rounding mode; in the default one halves go to the even
    // number, so 12.5 gives 12 and 13.5 gives 14.
    p->FSmoothLevel = int32_t(std::nearbyint(FSmoothLevel->value()));
    p->FInterpolateType = FCheckInterpolate->isChecked() ? itBSpline : itLinear;
    return true;
}

bool TFrameStrokeOpt::SetPaintParam(const TPaintParam* p)
{
    if (p == nullptr) return false;
    FSmoothLevel->setValue(float(p->FSmoothLevel));
    // Any type other than itBSpline shows as unchecked, and GetPaintParam then writes it back as
    // itLinear.
    FCheckInterpolate->setChecked(p->FInterpolateType == itBSpline);
    return true;
}

void TFrameStrokeOpt::UpdateControls(uint8_t mode)
{
    // Levels 2 and 4 lock the controls and level 5 frees them; any other level leaves them as they
    // were.
    const TPaintLevel level = PaintModeToPaintLevel(mode);
    if (level == pl2 || level == pl4) SetControlEnabled(false);
    else if (level == pl5) SetControlEnabled(true);
}

void TFrameStrokeOpt::SetControlEnabled(bool on)
{
    FSmoothLevel->setEnabled(on);
    FCheckInterpolate->setEnabled(on);
}

// ============================================================== editor

TFormBrushEditor::TFormBrushEditor(QWidget* parent) : TFormPresetEditor(parent)
{
    // Without a context, or without its presets, the managers are not set here, and setEditorType
    // builds no list for a missing manager.
    const SPresetEditorContext* ctx = PresetEditorContext();
    if (ctx && ctx->presets) {
        FPenMtdMngr = &ctx->presets->PenMtdMngr();
        FPenNibMngr = &ctx->presets->PenNibMngr();
    }
    if (ctx && ctx->brushList) {
        bool ok = false;
        FPaintParam = std::make_unique<TPaintParam>(ctx->brushList->AliasRef(), ok);
    }
    // The code below dereferences FPaintParam without checking it, so it must exist even when
    // there is no brush list to start from.
    if (!FPaintParam) FPaintParam = std::make_unique<TPaintParam>(uint8_t{pmPencil5});

    // Both previews occupy the same box; setEditorType shows the one that fits the mode.
    FPenNibPreview = new TPenNibPreview(this);
    FPenNibPreview->setGeometry(BoxPreview);
    FStrokePreview = new TBrushStrokePreview(this);
    FStrokePreview->setGeometry(BoxPreview);
    if (ctx && ctx->drawColor) FStrokePreview->SetColor(ctx->drawColor());

    BoxTab = QRect(BoxEdit.left(), BoxEdit.top(), BoxEdit.width(), kTabH);
    const QRect page(BoxEdit.left(), BoxEdit.top() + kTabH + 2, BoxEdit.width(), BoxEdit.height() - kTabH - 2);
    FGrpPenMtd = new TFramePenMtdEditor(this);
    FGrpPenMtd->setGeometry(page);
    FGrpPenNib = new TFramePenNibEditor(this);
    FGrpPenNib->setGeometry(page);
    FGrpPenNib->hide();
    FGrpStrokeOpt = new TFrameStrokeOpt(this);
    FGrpStrokeOpt->setGeometry(page);
    FGrpStrokeOpt->hide();
    FGrpPenMtd->OnChange = [this] { FrameValueChange(); };
    FGrpPenNib->OnChange = [this] { FrameValueChange(); };
    FGrpStrokeOpt->OnChange = [this] { FrameValueChange(); };
}

// The frames and lists are children of this widget, so Qt deletes them in the base destructor,
// after this class's own members are gone. Their callbacks capture this and must be cleared here,
// and the lists must let go of their managers.
TFormBrushEditor::~TFormBrushEditor()
{
    FGrpPenMtd->OnChange = nullptr;
    FGrpPenNib->OnChange = nullptr;
    FGrpStrokeOpt->OnChange = nullptr;
    if (FPenMtdList) {
        FPenMtdList->OnChange = nullptr;
        FPenMtdList->Detach();
    }
    if (FPenNibList) {
        FPenNibList->OnChange = nullptr;
        FPenNibList->Detach();
    }
}

int TFormBrushEditor::PresetSet() const
{
    if (FEditorType == beEditPenMtd) return psBrushes;
    if (FEditorType == beEditPenNib) return psNibs;
    // Before a type is chosen there is no set to name, so the count serves as an index beyond the
    // last one.
    return kPresetSetCount;
}

TkVListView* TFormBrushEditor::ListView() const
{
    if (brushMode()) return FPenMtdList;
    return FPenNibList;
}

std::string TFormBrushEditor::Path() const
{
    if (FEditorType == TBrushEditorType(255)) return {};
    return TFormPresetEditor::Path();
}

void TFormBrushEditor::UpdatePathLabel() { TFormPresetEditor::UpdatePathLabel(); }

// Rebuilds the dialog for another type: the old list and tabs are deleted, the frames are
// rearranged, and a new list is attached and selected. Asking for the current type returns at once
// and keeps the list and its selection.
void TFormBrushEditor::setEditorType(TBrushEditorType t)
{
    if (t == FEditorType) return;
    FEditorType = t;
    if (FPenMtdList) {
        // The list is silenced and detached before it is deleted, so its teardown cannot call back
        // into a half-switched editor.
        FPenMtdList->OnChange = nullptr;
        FPenMtdList->Detach();
        delete FPenMtdList;
        FPenMtdList = nullptr;
    }
    if (FPenNibList) {
        FPenNibList->OnChange = nullptr;
        FPenNibList->Detach();
        delete FPenNibList;
        FPenNibList = nullptr;
    }
    delete FTab;
    FTab = nullptr;
    const QRect page(BoxEdit.left(), BoxEdit.top() + kTabH + 2, BoxEdit.width(), BoxEdit.height() - kTabH - 2);
    if (!brushMode()) {
        setWindowTitle(QString::fromUtf8("ペン先エディタ"));
        FGrpPenMtd->hide();
        FGrpStrokeOpt->hide();
        FGrpPenNib->show();
        // The hidden frames lose their callbacks in nib mode, so only the nib frame can start
        // FrameValueChange; the brush branch gives all three back.
        FGrpPenMtd->OnChange = nullptr;
        FGrpStrokeOpt->OnChange = nullptr;
        FGrpPenNib->OnChange = [this] { FrameValueChange(); };
        FPenNibPreview->show();
        FStrokePreview->hide();
        // No tabs: the nib frame takes the tab strip's place too.
        FGrpPenNib->setGeometry(page.left(), BoxTab.top(), page.width(), page.bottom() - BoxTab.top() + 1);
    } else {
        setWindowTitle(QString::fromUtf8("ブラシエディタ"));
        FTab = new TGraphicTabControl(this);
        FTab->setGeometry(BoxTab);
        FTab->AddTab("ブラシ設定");
        FTab->AddTab("ペン先設定");
        FTab->AddTab("ストロークオプション");
        // The first tab is chosen before OnChange is attached, so TabChange is not called and the
        // frames' visibility is set by hand below.
        FTab->setActiveIndex(0);
        FTab->OnChange = [this] { TabChange(); };
        FTab->show();
        FGrpPenNib->setGeometry(page);
        FGrpPenMtd->show();
        FGrpPenNib->hide();
        FGrpStrokeOpt->hide();
        FGrpPenMtd->OnChange = [this] { FrameValueChange(); };
        FGrpPenNib->OnChange = [this] { FrameValueChange(); };
        FGrpStrokeOpt->OnChange = [this] { FrameValueChange(); };
        FPenNibPreview->hide();
        FStrokePreview->show();
    }
    if (t == beEditPenMtd && FPenMtdMngr) {
        FPenMtdList = new TPenMethodListView(this);
        FPenMtdList->setListType(lvListS);
        FPenMtdList->setSupportCommand(lvcSelect | lvcDrag | lvcDrop);
        FPenMtdList->setShowAll(true);
        FPenMtdList->setGeometry(BoxListView);
        FPenMtdList->Attach(FPenMtdMngr);
        // Attached before the selection is made, so that a change reported by SelectItem already
        // loads the frames.
        FPenMtdList->OnChange = [this] { PenMethodListChange(); };
        FPenMtdList->show();
        FPenMtdList->SelectItem(FPenMtdList->SelectIndex(), true);
    } else if (t == beEditPenNib && FPenNibMngr) {
        // Nib mode starts from a fresh pencil parameter set, because the list items it reads later
        // are nibs and not whole brushes.
        FPaintParam = std::make_unique<TPaintParam>(uint8_t{pmPencil5});
        FPenNibList = new TPenNibListView(this);
        FPenNibList->setListType(lvListM);
        FPenNibList->setSupportCommand(lvcSelect | lvcDrag | lvcDrop);
        FPenNibList->setGeometry(BoxListView);
        FPenNibList->Attach(FPenNibMngr);
        // The working nib is the nib of the brush set's current brush (not shown as a row here).
        if (const CPenMethodObj* cur = FPenMtdMngr ? FPenMtdMngr->getCurObj() : nullptr) {
            // The brush is read into a parameter set and its nib part written out from there. The
            // alias is set only if both steps succeed.
            bool ok = false;
            const TPaintParam brush(cur, ok);
            CPenShapeObj nib;
            if (ok && brush.Write(&nib)) FPenNibList->SetAlias(nib, false);
        }
        FPenNibList->OnChange = [this] { PenNibListChange(); };
        FPenNibList->show();
        FPenNibList->SelectItem(FPenNibList->SelectIndex(), true);
    }
    UpdatePathLabel();
}

void TFormBrushEditor::TabChange()
{
    if (!FTab) return;
    // The indexes follow the order of the AddTab calls: 0 brush, 1 nib, 2 stroke options.
    const int i = FTab->ActiveIndex();
    FGrpPenMtd->setVisible(i == 0);
    FGrpPenNib->setVisible(i == 1);
    FGrpStrokeOpt->setVisible(i == 2);
}

void TFormBrushEditor::refreshPreviews()
{
    TShapeImageParam sp;
    FPaintParam->GetShapeImageParam(sp);
    FPenNibPreview->SetShapeImageParam(sp);
    if (brushMode()) FStrokePreview->SetPaintParam(*FPaintParam);
}

// Loads the list's working copy of the brush into the frames. The flag is set and cleared by hand,
// so a return added in between would leave the editor deaf to every later change.
void TFormBrushEditor::PenMethodListChange()
{
    if (FValueUpdate || !FPenMtdList) return;
    FValueUpdate = true;
    FPaintParam->Read(&FPenMtdList->AliasRef());
    FGrpPenMtd->SetPaintParam(FPaintParam.get());
    // Every brush type keeps at least one preset: the last of its type cannot change type.
    FGrpPenMtd->CmbType()->setEnabled(FPenMtdList->CanDeleteItem(FPenMtdList->SelectIndex()));
    // The nib controls are fitted to the brush before they receive its values; the stroke options
    // below follow the same order.
    FGrpPenNib->UpdateControls(FPaintParam.get());
    FGrpPenNib->SetPaintParam(FPaintParam.get());
    FStrokePreview->SetPaintParam(*FPaintParam);
    FGrpStrokeOpt->UpdateControls(FPaintParam->Mode());
    FGrpStrokeOpt->SetPaintParam(FPaintParam.get());
    // Freshly loaded values match the list, so there is nothing to apply yet.
    setApplyEnabled(false);
    FValueUpdate = false;
}

void TFormBrushEditor::PenNibListChange()
{
    if (FValueUpdate || !FPenNibList) return;
    FValueUpdate = true;
    FPaintParam->Read(FPenNibList->GetItemRef(FPenNibList->SelectIndex()));
    FGrpPenNib->UpdateControls(FPaintParam.get());
    FGrpPenNib->SetPaintParam(FPaintParam.get());
    TShapeImageParam sp;
    FPaintParam->GetShapeImageParam(sp);
    FPenNibPreview->SetShapeImageParam(sp);
    setApplyEnabled(false);
    FValueUpdate = false;
}

// Reads the controls back into the working parameters after a user's change. The list item stays
// untouched until ButtonOKClick.
void TFormBrushEditor::FrameValueChange()
{
    if (FValueUpdate) return;
    FValueUpdate = true;
    if (!brushMode()) {
        FGrpPenNib->GetPaintParam(FPaintParam.get());
    } else {
        // The brush frame is read first because it can change the mode. The nib and stroke
        // controls are then adjusted to that mode before their own values are read.
        FGrpPenMtd->GetPaintParam(FPaintParam.get());
        FGrpPenNib->UpdateControls(FPaintParam.get());
        FGrpStrokeOpt->UpdateControls(FPaintParam->Mode());
        FGrpPenNib->GetPaintParam(FPaintParam.get());
        // Older engines keep their mode's smoothing and interpolation.
        if (FPaintParam->PaintLevel() == pl5) FGrpStrokeOpt->GetPaintParam(FPaintParam.get());
    }
    refreshPreviews();
    setApplyEnabled(true);
    FValueUpdate = false;
}

void TFormBrushEditor::ButtonOKClick()
{
    TFormPresetEditor::ButtonOKClick();
    const SPresetEditorContext* ctx = PresetEditorContext();
    if (!brushMode() && FPenNibList) {
        CPenShapeObj* nib = FPenNibList->GetItemRef(FPenNibList->SelectIndex());
        // The nib is written directly into the list's item, so the manager has to be marked
        // modified by hand.
        if (nib != nullptr && FPaintParam->Write(nib)) {
            FPenNibMngr->setModified(true);
            FPenNibList->UpdateDisplayPosition(true);
        }
        PathLabel()->setModified(FPenNibMngr->Modified());
        if (ctx && ctx->afterApply) ctx->afterApply(psNibs);
    } else if (FPenMtdList) {
        // Held while the working copy is rewritten and saved, so a change reported by the list
        // does not make PenMethodListChange reload the frames midway.
        FValueUpdate = true;
        FPenMtdList->AliasRef().Read(FPaintParam.get());
        FPenMtdList->SaveAlias();
        FValueUpdate = false;
        FPenMtdList->UpdateDisplayPosition(true);
        PathLabel()->setModified(FPenMtdMngr->Modified());
        if (ctx && ctx->afterApply) ctx->afterApply(psBrushes);
    }
    setApplyEnabled(false);
}

void TFormBrushEditor::BeforeShowModal()
{
    TkVListView* l = ListView();
    if (l == nullptr) return;
    // Each mode keeps its own view type in the profile. A stored value is used only if it is in
    // range and the list supports it; otherwise the type set in setEditorType stays.
    const int32_t t = brushMode() ? AppProfile().EdtBrushListType : AppProfile().EdtPenNibListType;
    if (t >= 0 && t < kListViewTypeCount && (l->SupportType() & LvTypeBit(TListViewType(t))) != 0)
        l->setListType(TListViewType(t));
}

// The conditional selects the profile field itself, so the view type is stored under the mode that
// was open and BeforeShowModal finds it next time.
void TFormBrushEditor::AfterShowModal()
{
    TkVListView* l = ListView();
    if (l == nullptr) return;
    (brushMode() ? AppProfile().EdtBrushListType : AppProfile().EdtPenNibListType) = l->ListType();
}

// ============================================================== entry points

bool EditPenMethodItem()
{
    if (PresetEditorContext() == nullptr) return false;
    TFormBrushEditor ed;
    ed.setEditorType(beEditPenMtd);
    return ed.ShowModal() == kModalOk;
}

bool CreatePenMethodItem(TPenMethodListView& list)
{
    // The copy is added before the editor opens, so a result of false does not mean that the list
    // is unchanged.
    list.DuplicateItem(&list, list.ItemCount(), list.SelectIndex(), true);
    return EditPenMethodItem();
}

bool EditPenNibItem()
{
    if (PresetEditorContext() == nullptr) return false;
    TFormBrushEditor ed;
    ed.setEditorType(beEditPenNib);
    return ed.ShowModal() == kModalOk;
}

bool CreatePenNibItem(TPenNibListView& list, const CPenShapeObj* nib)
{
    // A given nib is copied into a new object, which goes to the end of the list only if the copy
    // succeeds. With null, the selected item is duplicated instead. The editor opens in either
    // case.
    if (nib != nullptr) {
        auto copy = std::make_unique<CPenShapeObj>();
        if (copy->copy(*nib)) list.InsertItem(list.ItemCount(), std::move(copy), true);
    } else {
        list.DuplicateItem(&list, list.ItemCount(), list.SelectIndex(), true);
    }
    return EditPenNibItem();
}
