// The preset lists' working objects and popups: the gradient list's common attributes and the
// attributes of the working gradient, the tone list's working tone, and each list's preset popup.
#include <QApplication>

#include "base/resource_strings.h"
#include "base/warning.h"
#include "brush/grad_mngr.h"
#include "brush/pattern.h"
#include "brush/pen_method.h"
#include "brush/swatch.h"
#include "brush/tone_mngr.h"
#include "controls/ui/color_picker_form.h"
#include "palette/ui/gradient_editor.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_popup.h"

namespace {

// The list's names and the set's cross over: gtRadial maps to gtRot and gtCircular to gtGrade,
// with any other value going to linear. FromGradType has to undo this exactly, because
// storeCommonAttr converts one way and CommonAttr the other, and the setters compare the result
// with what they are given.
eGradType ToGradType(TGradientType t)
{
    switch (t) {
        case gtRadial: return gtRot;
        case gtCircular: return gtGrade;
        default: return gtLinear;
    }
}

TGradientType FromGradType(eGradType t)
{
    switch (t) {
        case gtRot: return gtRadial;
        case gtGrade: return gtCircular;
        default: return gtStandard;
    }
}

// Null for a form of another class as well as for none. A QPointer turns null by itself once the
// form is deleted.
QPointer<TPresetPopupForm> AsPresetPopup(TPopupBaseForm* f) { return QPointer<TPresetPopupForm>(dynamic_cast<TPresetPopupForm*>(f)); }

}  // namespace

// ============================================================== gradients

TGradientListView::~TGradientListView() { delete FPopupForm.data(); }

// The shared shape lives in the set, so that every list on it (the switch, the option pane's list,
// a popup, an editor) draws what the others changed; the list's own fields serve only while it
// has no set.
void TGradientListView::setCommonType(TGradientType t)
{
    // Compared with what the set holds now, not with FCommonType, so a change made by another list
    // on the same set counts.
    if (t == CommonType()) return;
    // Starts from the complete current attributes, so writing them back changes the type alone.
    // The three setters below work the same way; none of them calls DoChange, which setCommonAttr
    // adds.
    SGradAttr a = CommonAttr();
    a.gradType = ToGradType(t);
    storeCommonAttr(a);
}

void TGradientListView::setCommonRound(bool v)
{
    if (v == CommonRound()) return;
    SGradAttr a = CommonAttr();
    a.gradMap = v ? gmReturn : gmNormal;
    storeCommonAttr(a);
}

// Only the repeat mode changes. The count is handed back as it was, so turning endless off needs
// no new count.
void TGradientListView::setCommonInfinity(bool v)
{
    if (v == CommonInfinity()) return;
    SGradAttr a = CommonAttr();
    a.gradRep = v ? grEndless : grTimes;
    storeCommonAttr(a);
}

void TGradientListView::setCommonRepeat(int32_t v)
{
    if (v == CommonRepeat()) return;
    SGradAttr a = CommonAttr();
    a.gradRepCnt = v;
    storeCommonAttr(a);
}

TGradientType TGradientListView::CommonType() const { return FromGradType(CommonAttr().gradType); }
bool TGradientListView::CommonRound() const { return CommonAttr().gradMap == gmReturn; }
bool TGradientListView::CommonInfinity() const { return CommonAttr().gradRep == grEndless; }
int32_t TGradientListView::CommonRepeat() const { return CommonAttr().gradRepCnt; }

SGradAttr TGradientListView::CommonAttr() const
{
    SGradAttr a;
    if (FManager) {
        a = FManager->CommonAttr();
    } else {
        a.gradType = ToGradType(FCommonType);
        a.gradMap = FCommonRound ? gmReturn : gmNormal;
        a.gradRep = FCommonInfinity ? grEndless : grTimes;
        a.gradRepCnt = FCommonRepeat;
    }
    // Shared attributes are no gradient's own, so the flag is cleared whatever the set returned.
    // setAliasAttr decides by this flag where a shape is stored.
    a.enbAttr = false;
    return a;
}

// Writes the list's own fields as well as the set, so that CommonAttr still answers with the last
// shape after Detach.
void TGradientListView::storeCommonAttr(const SGradAttr& attr)
{
    FCommonType = FromGradType(attr.gradType);
    FCommonRound = attr.gradMap == gmReturn;
    FCommonInfinity = attr.gradRep == grEndless;
    FCommonRepeat = attr.gradRepCnt;
    if (FManager) FManager->SetCommonAttr(attr);
    DrawItems();
}

void TGradientListView::setCommonAttr(const SGradAttr& attr)
{
    storeCommonAttr(attr);
    DoChange();
}

CGradObj* TGradientListView::GetItemRef(int32_t row) const { return FManager ? FManager->getGrad(row) : nullptr; }

CGradObj* TGradientListView::GetSelectItemRef() const
{
    return allows(lvcSelect) && FManager ? FManager->getCurGrad() : nullptr;
}

// Copies into the gradient already in the set instead of replacing it, so pointers to that row
// stay good. A gradient given as its own source is refused, and only a successful copy marks the
// set modified.
bool TGradientListView::SetItem(int32_t row, const CGradObj& item)
{
    CGradObj* g = GetItemRef(row);
    if (g == nullptr || g == &item || !g->copy(item)) return false;
    SetModified(true);
    DoChange();
    return true;
}

bool TGradientListView::CreateItem(bool updt)
{
    const bool made = CreateGradientItem(this);
    // What the editor applied to the copy reaches the working gradient, and the popup's strip and
    // the switch that show it, only when the set's current gradient is selected again.
    if (made && IsValidIndex(GetSelectIndex())) SelectItem(GetSelectIndex(), updt);
    return made;
}

bool TGradientListView::EditItemValue(int32_t row)
{
    if (!IsValidIndex(row)) return false;
    const bool ok = EditGradientItem();
    // Runs whether or not the edit succeeded, so that the working gradient follows the set's
    // current one again after a cancelled edit too.
    if (IsValidIndex(GetSelectIndex())) SelectItem(GetSelectIndex(), true);
    return ok;
}

// The working copy, not the preset: GetSelectItemRef gives the set's entry, while this is what
// makeModifiedGrad builds from it.
CGradObj* TGradientListView::AliasRef() const { return FManager ? FManager->getCurModGrad() : nullptr; }

SGradAttr TGradientListView::AliasAttr() const
{
    if (const CGradObj* g = AliasRef()) return g->getGradAttr();
    return CommonAttr();
}

void TGradientListView::setAliasAttr(const SGradAttr& attr)
{
    CGradObj* selected = GetSelectItemRef();
    if (selected == nullptr || AliasRef() == nullptr) return;
    // The working gradient is changed first. If that fails, the user is warned and neither the
    // preset nor the shared shape has been touched.
    if (!FManager->changeModGradAttr(attr, false)) {
        ShowWarningMessage(LoadResString(rsOperationFailed));
        return;
    }
    if (attr.enbAttr) {
        // The gradient keeps these as its own: they go into the preset as well.
        FManager->changeGradAttr(FManager->getCurIndex(), AliasRef()->getGradAttr(), false);
        DrawItems();
        DoChange();
    } else {
        // With enbAttr clear the preset records that it has no shape of its own, and the shape
        // becomes the shared one, which changes how every gradient without its own shape is drawn.
        FManager->changeGradAttr(FManager->getCurIndex(), attr, false);
        setCommonAttr(attr);
    }
}

bool TGradientListView::SetColor(TColor32 foreground, TColor32 background)
{
    if (FManager == nullptr || FManager->Count() == 0) return false;
    // The list's colours are BGRA words; the stops keep red in the low byte.
    const auto toSlot = [](TColor32 c) { return sRGBA{c.r, c.g, c.b, 255}; };
    FManager->setColors(toSlot(foreground), toSlot(background));
    // Has to follow setColors: it builds the working gradient anew, and run earlier it would do so
    // from the previous colours.
    FManager->makeModifiedGrad();
    DrawItems();
    DoChange();
    return true;
}

bool TGradientListView::CreatePopupForm()
{
    // One popup at a time: a second request returns false and leaves the open one alone.
    if (FPopupForm) return false;
    FPopupForm = TPresetPopupForm::CreateGradientPopup(this, FManager);
    return FPopupForm != nullptr;
}

// Clears FPopupForm so that CreatePopupForm can work again. True is returned even when no popup
// was open.
bool TGradientListView::DestroyPopupForm()
{
    QPointer<TPresetPopupForm> f = AsPresetPopup(FPopupForm);
    TPresetPopupForm::DestroyGradientPopup(f);
    FPopupForm = nullptr;
    return true;
}

void TGradientListView::PopupFormSelect()
{
    if (auto* f = dynamic_cast<TPresetPopupForm*>(FPopupForm.data())) f->ReadGradAttr();
    TkVListView::PopupFormSelect();
}

// ============================================================== screen tones

TToneListView::~TToneListView() { delete FPopupForm.data(); }

// Null also when the working pattern is not a CPat8; DrawPreviewIcon then falls back to the tone's
// own image.
CPat8* TToneListView::AliasRef() const
{
    return allows(lvcSelect) && FManager ? dynamic_cast<CPat8*>(FManager->getCurModPat()) : nullptr;
}

CPat8* TToneListView::GetSelectItemRef() const
{
    return allows(lvcSelect) && FManager ? FManager->getActiveTone() : nullptr;
}

// Writes to the set's active tone and then brings the working tone into line. Equal values return
// early, so a repeated call neither marks the set modified nor reports a change.
void TToneListView::SetAliasAttr(sPos offset, int32_t scale, bool nega)
{
    CPat8* tone = GetSelectItemRef();
    if (tone == nullptr) return;
    if (tone->Offset().x == offset.x && tone->Offset().y == offset.y && tone->Zoom() == scale && tone->Nega() == nega)
        return;
    // Read before setZoom, after which the two zooms would be equal and the rebuild would be
    // skipped.
    const bool rezoom = tone->Zoom() != scale;
    tone->setOffset(offset);
    tone->setZoom(scale);
    tone->setNega(nega);
    // A new zoom needs the working tone built again; offset and negative only change parameters.
    if (rezoom) FManager->makeModifiedTone();
    else FManager->updateModifiedPatParam();
    SetModified(true);
    DrawItems();
    DoChange();
}

bool TToneListView::CreatePopupForm()
{
    if (FPopupForm) return false;
    FPopupForm = TPresetPopupForm::CreateTonePopup(this, FManager);
    return FPopupForm != nullptr;
}

bool TToneListView::DestroyPopupForm()
{
    QPointer<TPresetPopupForm> f = AsPresetPopup(FPopupForm);
    TPresetPopupForm::DestroyTonePopup(f);
    FPopupForm = nullptr;
    return true;
}

void TToneListView::PopupFormSelect()
{
    if (auto* f = dynamic_cast<TPresetPopupForm*>(FPopupForm.data())) f->ReadToneAttr();
    TkVListView::PopupFormSelect();
}

// ============================================================== brushes

bool TPenMethodListView::CreatePopupForm()
{
    if (FPopupForm) return false;
    FPopupForm = TPresetPopupForm::CreatePenMethodPopup(this, FManager);
    return FPopupForm != nullptr;
}

bool TPenMethodListView::DestroyPopupForm()
{
    QPointer<TPresetPopupForm> f = AsPresetPopup(FPopupForm);
    TPresetPopupForm::DestroyPenMethodPopup(f);
    FPopupForm = nullptr;
    return true;
}

// Any result but kPopupAccepted puts back the brush that was current when the popup opened,
// provided that index still exists in the set.
void TPenMethodListView::PopupFormClose(TPopupBaseForm* form)
{
    if (form == nullptr) return;
    if (form->PopupResult() != kPopupAccepted && FManager && FManager->isValid(form->PopupOldIndex())) {
        // The popup shows every brush: its old index is the set's, which this list may filter.
        const int32_t old = form->PopupOldIndex();
        FManager->setCurIndex(old);
        // The type is set before GetSelectIndex is asked, because a filtered list counts its rows
        // within FPenMtdType.
        setType(typeOf(old));
        loadAlias();
        FLastIndex = GetSelectIndex();
    }
    DoChange();
    UpdateDisplayPosition(true);
    // The handlers are cleared before the popup is destroyed, so that its list cannot call back
    // while it goes away.
    if (TkVListView* list = form->PopupListView()) {
        list->OnChange = nullptr;
        list->OnModified = nullptr;
    }
    DestroyPopupForm();
}

void TPenMethodListView::PopupFormSelect()
{
    auto* f = dynamic_cast<TPresetPopupForm*>(FPopupForm.data());
    if (auto* list = f ? dynamic_cast<TPenMethodListView*>(f->ListView()) : nullptr) {
        // The popup can pick a brush of another type. This list has to change its type first, or a
        // filtered view would have no row for the brush.
        if (list->PenMtdType() != FPenMtdType) {
            FPaintLevel = list->FPaintLevel;
            setType(list->PenMtdType());
        }
    }
    TkVListView::PopupFormSelect();
}

// ============================================================== swatches

namespace {

// Writes c only when the dialog is accepted, and then with full alpha; a cancel leaves the
// caller's colour as it was.
bool RunColorPicker(TColor32& c, bool hsv)
{
    TColorPickerForm dlg;
    TColorPickerValue v;
    Color32ToPickerValue(c, v);
    if (hsv) v.space = cpHSV;
    dlg.setValue(v);
    if (dlg.showModal() != kModalOk) return false;
    c = PickerValueToColor32(dlg.Value(), 255);
    return true;
}

}  // namespace

// A replaceable function rather than a direct call. CreateItem and EditItemValue treat an empty
// one like a cancelled dialog.
std::function<bool(TColor32& c, bool hsv)> TSwatchListView::PickColor = RunColorPicker;

bool TSwatchListView::CreateItem(bool updt) { return CreateItem(MakeColor32(0, 0, 0, 255), updt); }

bool TSwatchListView::CreateItem(TColor32 init, bool updt)
{
    TColor32 c = init;
    if (!PickColor || !PickColor(c, true)) return false;
    c.a = 255;
    return InsertItem(GetItemCount(), c, updt);
}

bool TSwatchListView::EditItemValue(int32_t row)
{
    if (!IsValidIndex(row)) return false;
    TColor32 c = GetItemColor(row);
    if (!PickColor || !PickColor(c, false)) return false;
    c.a = 255;
    // The name is copied out before DeleteItem removes its owner. Deleting and inserting at the
    // same row changes the colour while order, count and name stay.
    const std::string name = FManager->GetItem(row).Name;
    SetModified(true);
    FManager->DeleteItem(row);
    FManager->InsertItem(row, TSwatchItem(c.bgra, name));
    DrawItems();
    DoChange();
    return true;
}

bool TSwatchListView::CreatePopupForm()
{
    if (FPopupForm) return false;
    FPopupForm = TPresetPopupForm::CreateSwatchPopup(this, FManager);
    return FPopupForm != nullptr;
}

bool TSwatchListView::DestroyPopupForm()
{
    QPointer<TPresetPopupForm> f = AsPresetPopup(FPopupForm);
    TPresetPopupForm::DestroySwatchPopup(f);
    FPopupForm = nullptr;
    return true;
}

// Takes the popup's row as it is, since both lists show the whole set unfiltered. A row of -1 is
// ignored by SetSelectIndex.
void TSwatchListView::PopupFormSelect()
{
    if (TkVListView* list = FPopupForm ? FPopupForm->PopupListView() : nullptr) SetSelectIndex(list->SelectIndex());
    UpdateDisplayPosition(true);
}
