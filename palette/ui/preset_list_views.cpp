/*
 * Adapts five kinds of preset set (brushes, nibs, swatches, gradients and screen tones) to the row
 * interface of TkVListView, so that the shared list can count, name, select, copy, delete and
 * paint their items. A set arrives through Attach and is handed back by Detach; only the swatch
 * list ever owns one, an empty set it keeps while none is attached. Edits go to the set first,
 * then mark it modified, then select a row. Brush and nib rows can differ from set indexes, so
 * they are converted at each crossing. Brushes and nibs also have a working object that lives in
 * the list, not in the set.
 */
#include "palette/ui/preset_list_views.h"

#include <algorithm>
#include <cstdio>

#include "brush/grad_mngr.h"
#include "brush/gradation.h"
#include "brush/gradation_draw.h"
#include "controls/num_mngr.h"
#include "brush/pattern.h"
#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "brush/preset_preview.h"
#include "brush/swatch.h"
#include "brush/tone_mngr.h"
#include "controls/appearance.h"
#include "image/tmtc.h"
#include "palette/ui/brush_editor.h"
#include "palette/ui/preset_editor_base.h"
#include "palette/ui/tone_editor.h"

namespace {

// Drops the alpha byte, so 0xFF336699 becomes 0x00336699. The preview functions take colours in
// this form, while the cell fills put the alpha back with 0xFF000000.
uint32_t Rgb(TColor32 c) { return c.bgra & 0x00FFFFFFu; }

// A selected or drag-target cell of a list that shows its selection in the preview.
bool Highlighted(const TkVListView& v, TListViewItemStatus state)
{
    return v.UseSelectPreview() && (state & (lviSelect | lviDragTarget)) != 0;
}

// The common rule after a row went: the selection moves up one when the row was above it, and
// stays inside the list.
void SelectAfterDelete(TkVListView& v, int32_t row, int32_t sel, bool updt)
{
    // Called once the row is gone, so GetItemCount is the new count while sel is still the old
    // row. Deleting row 1 with row 3 selected gives 2. Deleting the selected last row 4 of five
    // leaves sel at 4, which the new count of 4 limits to 3. In an emptied list sel is -1 and only
    // the layout is refreshed.
    if (row < sel) --sel;
    sel = std::min(sel, v.GetItemCount() - 1);
    if (sel >= 0) v.SelectItem(sel, updt);
    else if (updt) v.UpdateDisplayPosition(true);
}

}  // namespace

// ============================================================== brushes

TPenMethodListView::TPenMethodListView(QWidget* parent)
    : TkVListView(parent), FAliasParam(std::make_unique<TPaintParam>(uint8_t(pmPencil5)))
{
    // The whole range of layouts except the check-drop one, whose bit is masked out.
    setSupportTypes(LvTypeRange(lvIconS, lvDropMulti) & ~LvTypeBit(lvCheckDrop));
    setListType(lvIconM);
}

// The set stays the caller's. Passing null empties the list but keeps the last working brush
// parameters.
void TPenMethodListView::Attach(CPenMethodMngr* mngr)
{
    FManager = mngr;
    if (FManager) {
        const int32_t sel = allows(lvcSelect) ? FManager->getCurIndex() : 0;
        // Only an unfiltered list takes over the type of the set's brush. A filtered list keeps
        // its own type and shows that type's brushes from the new set.
        if (ShowAll() && FManager->isValid(sel)) setType(typeOf(sel));
        loadAlias();
        FLastIndex = allows(lvcSelect) ? GetSelectIndex() : (GetItemCount() > 0 ? 0 : -1);
    }
    UpdateDisplayPosition(true);
    if (OnChangeManager) OnChangeManager();
}

CPenMethodMngr* TPenMethodListView::Detach()
{
    CPenMethodMngr* m = FManager;
    FManager = nullptr;
    FLastIndex = -1;
    UpdateDisplayPosition(true);
    return m;
}

// 255 stands for no type: no set, no such brush, or a brush whose mode cannot be derived. It lies
// outside the valid types, so callers test against kPenMethodTypeCount.
uint8_t TPenMethodListView::typeOf(int32_t index) const
{
    const CPenMethodObj* p = FManager ? FManager->getObj(index) : nullptr;
    uint8_t mode;
    if (p == nullptr || !PenMethodObjToPaintMode(*p, mode)) return 255;
    return PaintModeToPenMethodType(mode);
}

void TPenMethodListView::setType(uint8_t type)
{
    // An invalid type is ignored, so the result of typeOf can be passed straight in. An unchanged
    // type returns too, which keeps OnChangePaintMode from firing without a change.
    if (type >= kPenMethodTypeCount || type == FPenMtdType) return;
    FPenMtdType = type;
    const uint8_t mode = PenMethodTypeToPaintMode(pl5, type, pmPencil5);
    FPaintLevel = PaintModeToPaintLevel(mode);
    if (OnChangePaintMode) OnChangePaintMode();
}

int32_t TPenMethodListView::countOfType() const
{
    int32_t n = 0;
    if (FManager)
        for (int i = 0; i < FManager->Count(); ++i) n += typeOf(i) == FPenMtdType;
    return n;
}

// The row is counted down only at brushes of the shown type, because && stops before the decrement
// for the others. With types A, B, A, B and B shown, row 1 drops to 0 at index 1 and matches at
// index 3. A row past the last match gives -1.
int32_t TPenMethodListView::RowToIndex(int32_t row) const
{
    if (FManager == nullptr || row < 0) return -1;
    if (ShowAll()) return FManager->isValid(row) ? row : -1;
    for (int i = 0; i < FManager->Count(); ++i)
        if (typeOf(i) == FPenMtdType && row-- == 0) return i;
    return -1;
}

// The inverse of RowToIndex. Starting at -1 makes the first match row 0: with types A, B, A, B and
// B shown, index 3 has two matches up to it and gives row 1. A brush of another type has no row
// and gives -1.
int32_t TPenMethodListView::IndexToRow(int32_t index) const
{
    if (FManager == nullptr || !FManager->isValid(index)) return -1;
    if (ShowAll()) return index;
    if (typeOf(index) != FPenMtdType) return -1;
    int32_t row = -1;
    for (int i = 0; i <= index; ++i) row += typeOf(i) == FPenMtdType;
    return row;
}

// Rows change their meaning here, from set indexes to positions within a type or back, so a row
// number kept from before the call must not be used after it.
void TPenMethodListView::setShowAll(bool all)
{
    const TViewType t = all ? vtAll : vtByTypeVersion;
    if (t == FListViewType) return;
    FListViewType = t;
    UpdateDisplayPosition(true);
}

uint8_t TPenMethodListView::PaintMode() const { return PenMethodTypeToPaintMode(FPaintLevel, FPenMtdType, pmPencil5); }

void TPenMethodListView::setPaintMode(uint8_t mode)
{
    const uint8_t type = PaintModeToPenMethodType(mode);
    if (type >= kPenMethodTypeCount) return;
    // The brush the set's selection leaves is the one its type comes back to.
    rememberCurrent();
    FPaintLevel = PaintModeToPaintLevel(mode);
    setType(type);
    // Gives -1 when there is no set or no brush of the type, so the test below also guards
    // FManager. The mode still changes then, while the set's current brush stays.
    const int32_t index = IndexOfType(type);
    if (index >= 0) FManager->setCurIndex(index);
    loadAlias();
    FLastIndex = GetSelectIndex();
    UpdateDisplayPosition(true);
    DoChange();
}

// Counts within the brush's own type, whatever type the list shows; IndexToRow counts within the
// shown type and gives -1 for others.
int32_t TPenMethodListView::rowInType(int32_t index) const
{
    const uint8_t type = typeOf(index);
    if (type >= kPenMethodTypeCount) return -1;
    int32_t row = -1;
    for (int i = 0; i <= index; ++i) row += typeOf(i) == type;
    return row;
}

// Keeps a position within the type rather than a set index, so adding or removing brushes of other
// types does not shift it.
void TPenMethodListView::rememberCurrent()
{
    const int32_t cur = FManager ? FManager->getCurIndex() : -1;
    const uint8_t type = typeOf(cur);
    if (type < kPenMethodTypeCount) FPenMtdIndexs[type] = rowInType(cur);
}

int32_t TPenMethodListView::IndexOfType(uint8_t type) const
{
    if (FManager == nullptr) return -1;
    const int32_t cur = FManager->getCurIndex();
    // The set's current brush wins over the remembered one when it already has the type.
    if (typeOf(cur) == type) return cur;
    // The one last chosen for the type, or its first when that is gone.
    const int32_t remembered = type < kPenMethodTypeCount ? FPenMtdIndexs[type] : 0;
    int32_t found = -1, row = 0;
    // The first match is kept as a fallback and replaced when the remembered position comes up.
    // With the type at indexes 1, 4 and 6 and position 2 remembered, the result is 6; if only 1
    // and 4 are left, it is 1.
    for (int i = 0; i < FManager->Count(); ++i)
        if (typeOf(i) == type) {
            if (found < 0 || row == remembered) found = i;
            ++row;
        }
    return found;
}

// Positions remembered from the former contents mean nothing after a reload, so each type goes
// back to its first brush, and then the type of the current brush gets its real position.
void TPenMethodListView::SetReloaded()
{
    FPenMtdIndexs.fill(0);
    rememberCurrent();
}

void TPenMethodListView::loadAlias()
{
    if (const CPenMethodObj* p = FManager ? FManager->getCurObj() : nullptr) {
        bool ok = false;
        auto param = std::make_unique<TPaintParam>(p, ok);
        // The working parameters are replaced only when the brush could be read in full, so
        // FAliasParam stays usable and is never null.
        if (ok) FAliasParam = std::move(param);
    }
}

// Writes the working parameters into the current brush. Until then, changes made to FAliasParam
// stay out of the set, and loadAlias would discard them.
bool TPenMethodListView::SaveAlias()
{
    CPenMethodObj* p = FManager ? FManager->getCurObj() : nullptr;
    if (p == nullptr || !FAliasParam->Write(p)) return false;
    SetModified(true);
    DoChange();
    return true;
}

CPenMethodObj* TPenMethodListView::GetPenMtdObjRef(int32_t row) const
{
    return FManager ? FManager->getObj(RowToIndex(row)) : nullptr;
}

int32_t TPenMethodListView::GetItemCount() const
{
    if (FManager == nullptr) return 0;
    return ShowAll() ? FManager->Count() : countOfType();
}

std::string TPenMethodListView::GetItemName(int32_t row) const
{
    const CPenMethodObj* p = GetPenMtdObjRef(row);
    return p ? p->Name() : std::string();
}

void TPenMethodListView::SetItemName(int32_t row, const std::string& name)
{
    CPenMethodObj* p = GetPenMtdObjRef(row);
    if (p == nullptr || p->Name() == name) return;
    p->setName(name);
    SetModified(true);
    DoChange();
}

bool TPenMethodListView::IsValidIndex(int32_t row) const { return row >= 0 && row < GetItemCount(); }

// A filtered list gives the row of the brush its type comes back to, which need not be the set's
// current brush when that one has another type.
int32_t TPenMethodListView::GetSelectIndex() const
{
    if (!allows(lvcSelect) || FManager == nullptr) return -1;
    if (ShowAll()) return FManager->getCurIndex();
    return IndexToRow(IndexOfType(FPenMtdType));
}

void TPenMethodListView::SetSelectIndex(int32_t row)
{
    if (!IsValidIndex(row)) return;
    // A list without selection still reports the click, but moves neither the set's current brush
    // nor the working parameters.
    if (!allows(lvcSelect)) {
        DoChange();
        return;
    }
    const int32_t index = RowToIndex(row);
    FManager->setCurIndex(index);
    setType(typeOf(index));
    // After setCurIndex, because it records whichever brush is current in the set.
    rememberCurrent();
    loadAlias();
    FLastIndex = row;
    DoChange();
}

bool TPenMethodListView::GetModified() const { return FManager ? FManager->Modified() : TkVListView::GetModified(); }

void TPenMethodListView::SetModified(bool v)
{
    if (FManager) FManager->setModified(v);
    else TkVListView::SetModified(v);
}

bool TPenMethodListView::CanDeleteItem(int32_t row)
{
    if (!IsValidIndex(row) || !TkVListView::CanDeleteItem(row)) return false;
    // Every brush mode keeps at least one brush.
    const uint8_t type = typeOf(RowToIndex(row));
    // Counted over the whole set and by the brush's own type, so an unfiltered list also refuses
    // to remove the last brush of a type, however many others there are.
    int32_t n = 0;
    for (int i = 0; i < FManager->Count(); ++i) n += typeOf(i) == type;
    return n > 1;
}

bool TPenMethodListView::DeleteItem(int32_t row, bool updt)
{
    if (!CanDeleteItem(row)) return false;
    // Read before the deletion, since SelectAfterDelete works from the old selected row.
    const int32_t sel = GetSelectIndex();
    if (!FManager->deleteMethod(RowToIndex(row))) return false;
    SetModified(true);
    SelectAfterDelete(*this, row, sel, updt);
    return true;
}

bool TPenMethodListView::InsertItem(int32_t row, std::unique_ptr<CPenMethodObj> item, bool updt)
{
    if (FManager == nullptr || item == nullptr) return false;
    // A row outside the list means the end of the set.
    if (!IsValidIndex(row)) return AppendItem(std::move(item), updt);
    if (GetItemType(row) & lviFixedIndex) return false;
    // Converted before the insertion, while the row still names the brush whose place is taken;
    // the new brush then stands at this same set index.
    const int32_t index = RowToIndex(row);
    if (FManager->insertMethod(index, std::move(item)) != index) return false;
    SetModified(true);
    SelectItem(IndexToRow(index), updt);
    return true;
}

bool TPenMethodListView::AppendItem(std::unique_ptr<CPenMethodObj> item, bool updt)
{
    if (FManager == nullptr) return false;
    const int32_t index = FManager->appendMethod(std::move(item));
    if (index < 0) return false;
    SetModified(true);
    // A brush of another type stays out of a filtered list; the set still holds it.
    const int32_t row = IndexToRow(index);
    if (row >= 0) SelectItem(row, updt);
    return true;
}

bool TPenMethodListView::DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt)
{
    auto* to = dynamic_cast<TPenMethodListView*>(dstView);
    const CPenMethodObj* from = GetPenMtdObjRef(src);
    // The receiving list decides whether it takes the brush. It may be this same list when a brush
    // is duplicated in place.
    if (to == nullptr || from == nullptr || !to->CanDuplicateItem(dst, this, src)) return false;
    auto copy = std::make_unique<CPenMethodObj>();
    if (!copy->copy(*from)) return false;
    // The copy took over the original's ID, and the two must be told apart in a set that holds
    // both.
    copy->setNewID();
    return to->InsertItem(dst, std::move(copy), updt);
}

bool TPenMethodListView::CreateItem(bool updt)
{
    const CPenMethodObj* cur = FManager ? FManager->getCurObj() : nullptr;
    if (cur == nullptr) return false;
    // With an editor context the new brush is made and opened in the editor. Without one, the code
    // below appends a plain copy of the current brush.
    if (PresetEditorContext() != nullptr) {
        // The copy is appended and selected, then opened in the brush editor.
        CreatePenMethodItem(*this);
        SelectItem(IndexToRow(FManager->getCurIndex()), updt);
        return true;
    }
    auto copy = std::make_unique<CPenMethodObj>();
    if (!copy->copy(*cur)) return false;
    copy->setNewID();
    if (!AppendItem(std::move(copy), updt)) return false;
    SelectItem(IndexToRow(FManager->getCurIndex()), updt);
    return true;
}

bool TPenMethodListView::EditItemValue(int32_t row)
{
    if (GetPenMtdObjRef(row) == nullptr || PresetEditorContext() == nullptr) return false;
    // The editor call takes no row and works on the current brush, so the row is selected first.
    // Afterwards the row is worked out again from the set's current index.
    SelectItem(row, true);
    const bool ok = EditPenMethodItem();
    SelectItem(IndexToRow(FManager->getCurIndex()), true);
    return ok;
}

void TPenMethodListView::DrawPreviewIcon(TMemoryGraphic& img, const TRect& r, int32_t row, TListViewItemStatus state)
{
    const CPenMethodObj* p = GetPenMtdObjRef(row);
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (p == nullptr || w <= 0 || h <= 0) return;
    bool ok = false;
    const TPaintParam param(p, ok);
    if (!ok) return;
    TMTC tc(w, h);
    if (!tc.isEnable()) return;
    // The same colour fills the bitmap and is passed to DrawIcon as background, so the icon's
    // edges blend with the cell. The fill is made opaque because the bitmap is copied with
    // EPreviewAlpha::Opaque.
    const TColor32 back = Highlighted(*this, state) ? SysColor32Window : SysColor32BtnFace;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) tc.pixelAt(x, y)->all = back.bgra | 0xFF000000u;
    if (!param.DrawIcon(tc, Rgb(back), sRect{0, 0, w, h})) return;
    BlitPresetPreview(img, r, tc, EPreviewAlpha::Opaque);
}

// ============================================================== nibs

TPenNibListView::TPenNibListView(QWidget* parent) : TkVListView(parent), FAlias(std::make_unique<CPenShapeObj>())
{
    setSupportTypes(LvTypeBit(lvIconM) | LvTypeBit(lvIconL) | LvTypeBit(lvListM) | LvTypeBit(lvListL) |
                    LvTypeBit(lvDrop) | LvTypeBit(lvDropMulti));
    setListType(lvIconM);
}

void TPenNibListView::Attach(CPenShapeMngr* mngr)
{
    FManager = mngr;
    // Without a valid current nib in the set, the working nib counts as the selected one.
    FAliasSelected = FManager == nullptr || !FManager->isValid(FManager->getCurIndex());
    FLastIndex = FManager ? (allows(lvcSelect) ? RowOf(FManager->getCurIndex()) : (GetItemCount() > 0 ? 0 : -1)) : -1;
    UpdateDisplayPosition(true);
    if (OnChangeManager) OnChangeManager();
}

CPenShapeMngr* TPenNibListView::Detach()
{
    CPenShapeMngr* m = FManager;
    FManager = nullptr;
    FLastIndex = -1;
    UpdateDisplayPosition(true);
    return m;
}

CPenShapeObj* TPenNibListView::GetItemRef(int32_t row) const
{
    // With the working nib shown, row 0 is that nib and the set's nibs move down by one, so row 3
    // is nib 2. Row 0 has an object even without a set.
    if (FUseAlias && row == 0) return FAlias.get();
    return FManager ? FManager->getObj(NibIndex(row)) : nullptr;
}

// Falls back to the working nib when the list cannot select, has no set, or the set's current nib
// is missing, so callers get a nib in each case.
CPenShapeObj* TPenNibListView::GetSelectItemRef() const
{
    if (allows(lvcSelect) && FManager && !FAliasSelected) {
        if (CPenShapeObj* nib = FManager->getObj(FManager->getCurIndex())) return nib;
    }
    return FAlias.get();
}

void TPenNibListView::setUseAlias(bool v)
{
    if (v == FUseAlias) return;
    FAliasSelected = false;
    const int32_t cur = FManager ? FManager->getCurIndex() : -1;
    FUseAlias = v;
    // RowOf is asked after FUseAlias has changed, so it gives the row in the new numbering: nib 2
    // moves from row 2 to row 3 when the working nib appears. The same nib stays selected.
    if (FManager && FManager->isValid(cur)) SelectItem(RowOf(cur), true);
    DrawItems();
}

// Copies the values into the existing working nib, so pointers to it stay good. Without a shown
// working nib there is no row 0 for it, and select only leads to a change report.
void TPenNibListView::SetAlias(const CPenShapeObj& item, bool select)
{
    FAlias->copy(item);
    if (select && FUseAlias) SelectItem(0, true);
    else DoChange();
    DrawItems();
}

void TPenNibListView::setDrawRadius(bool v)
{
    if (v == FDrawRadius) return;
    FDrawRadius = v;
    DrawItems();
}

int32_t TPenNibListView::GetItemCount() const { return (FManager ? FManager->Count() : 0) + (FUseAlias ? 1 : 0); }

std::string TPenNibListView::GetItemName(int32_t row) const
{
    const CPenShapeObj* nib = FManager ? GetItemRef(row) : nullptr;
    if (nib == nullptr) return "未定義";
    // radiusMin is kept in tenths of a percent: 250 is shown as 25%.
    return "半径 " + FormatNumber("%0.4g", nib->RealRadius()) + "px, 最小 " +
           FormatNumber("%0.0f", float(double(nib->getPenParam().radiusMin) / 10.0)) + "%";
}

// The working nib is no member of the set: it cannot be renamed, moved, dragged or edited there.
TListViewItemTypes TPenNibListView::GetItemType(int32_t row) const
{
    return FUseAlias && row == 0 ? kAllItemRestrictions : TListViewItemTypes(lviFixedName);
}

bool TPenNibListView::IsValidIndex(int32_t row) const
{
    if (FUseAlias && row == 0) return FAlias != nullptr;
    return FManager && FManager->isValid(NibIndex(row));
}

// Gives -1 while the working nib is selected, although that nib has row 0. Callers that need a row
// then use FLastIndex.
int32_t TPenNibListView::GetSelectIndex() const
{
    if (!allows(lvcSelect) || FManager == nullptr || (FUseAlias && FAliasSelected)) return -1;
    return RowOf(FManager->getCurIndex());
}

void TPenNibListView::SetSelectIndex(int32_t row)
{
    if (!IsValidIndex(row)) return;
    // Row 0 selects the working nib and leaves the set's current index alone, so that nib can be
    // returned to later. Other rows are shifted: row 3 makes nib 2 current.
    if (allows(lvcSelect) && FUseAlias) {
        FAliasSelected = row == 0;
        if (row > 0) FManager->setCurIndexEx(row - 1);
    } else if (allows(lvcSelect)) {
        FManager->setCurIndexEx(row);
    } else if (FUseAlias) {
        FAliasSelected = true;
    }
    FLastIndex = row;
    DoChange();
}

bool TPenNibListView::GetModified() const { return FManager ? FManager->Modified() : TkVListView::GetModified(); }

void TPenNibListView::SetModified(bool v)
{
    if (FManager) FManager->setModified(v);
    else TkVListView::SetModified(v);
}

// At least one nib of the set stays; the working nib is never deleted.
bool TPenNibListView::CanDeleteItem(int32_t row)
{
    if (FUseAlias && row == 0) return false;
    // The working nib takes up one row of the count, so the limit is two rows with it and one
    // without; either way one nib of the set remains.
    return TkVListView::CanDeleteItem(row) && GetItemCount() > (FUseAlias ? 2 : 1);
}

bool TPenNibListView::DeleteItem(int32_t row, bool updt)
{
    if (!CanDeleteItem(row)) return false;
    // While the working nib is selected there is no selected row, so the last clicked row takes
    // its place for the move after the deletion.
    const int32_t sel = GetSelectIndex() >= 0 ? GetSelectIndex() : FLastIndex;
    if (!FManager->deleteShape(NibIndex(row))) return false;
    SetModified(true);
    SelectAfterDelete(*this, row, sel, updt);
    return true;
}

bool TPenNibListView::InsertItem(int32_t row, std::unique_ptr<CPenShapeObj> item, bool updt)
{
    if (FManager == nullptr || item == nullptr) return false;
    // The index is worked out before the insertion. An invalid row means the end of the set, while
    // a valid row with a fixed position is refused.
    int32_t index = NibIndex(row);
    if (!IsValidIndex(row)) index = FManager->Count();
    else if (GetItemType(row) & lviFixedIndex) return false;
    if (FManager->insertShape(index, std::move(item)) != index) return false;
    SetModified(true);
    SelectItem(RowOf(index), updt);
    return true;
}

// Unlike brushes, nibs have no plain copy to fall back on: without an editor context nothing is
// created.
bool TPenNibListView::CreateItem(bool updt)
{
    if (FManager == nullptr || PresetEditorContext() == nullptr) return false;
    CreatePenNibItem(*this, nullptr);
    SelectItem(RowOf(FManager->getCurIndex()), updt);
    return true;
}

bool TPenNibListView::EditItemValue(int32_t row)
{
    // NibIndex is negative for the working nib's row, which keeps that nib out of the set's
    // editor.
    if (FManager == nullptr || PresetEditorContext() == nullptr || NibIndex(row) < 0 || !IsValidIndex(row))
        return false;
    SelectItem(row, true);
    const bool ok = EditPenNibItem();
    SelectItem(RowOf(FManager->getCurIndex()), true);
    return ok;
}

bool TPenNibListView::DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt)
{
    auto* to = dynamic_cast<TPenNibListView*>(dstView);
    const CPenShapeObj* from = GetItemRef(src);
    if (to == nullptr || from == nullptr || !to->CanDuplicateItem(dst, this, src)) return false;
    auto copy = std::make_unique<CPenShapeObj>();
    if (!copy->copy(*from)) return false;
    return to->InsertItem(dst, std::move(copy), updt);
}

void TPenNibListView::DrawPreviewIcon(TMemoryGraphic& img, const TRect& r, int32_t row, TListViewItemStatus state)
{
    const CPenShapeObj* nib = GetItemRef(row);
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
    // The largest radius that fits, with a margin of 1.5 pixels: a 32 by 32 cell gives 14.5. Cells
    // with a side under 5 pixels come out below 1 and stay blank.
    const float rad = float(std::min(w, h)) / 2.0f - 1.5f;
    if (nib == nullptr || rad < 1.0f) return;
    TMTC tc(w, h);
    if (!tc.isEnable()) return;
    const TColor32 back = Highlighted(*this, state) ? SysColor32Window : SysColor32BtnFace;
    TShapeImageParam p;
    InitShapeImageParam(p);
    // Holds the nib image that p may point into, so it has to live until the preview is drawn.
    std::vector<uint8_t> block;
    ShapeImageParamFromPenShape(nib, p, block);
    const float radius = nib->RealRadius();
    // Nibs are only ever shrunk: a radius of 58 in a cell with room for 14.5 gives 0.25, while a
    // smaller nib is drawn at its true size.
    const float scale = radius > rad ? rad / radius : 1.0f;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) tc.pixelAt(x, y)->all = back.bgra | 0xFF000000u;
    DrawNibPreview(tc, Rgb(back), p, Rgb(SysColor32WindowText), Rgb(SysColor32GrayText), true, scale);
    FreeShapeImageParam(p);
    BlitPresetPreview(img, r, tc, EPreviewAlpha::Opaque);
    // The figure appears only for a shrunken nib, whose drawn size no longer tells its radius.
    if (scale < 1.0f && FDrawRadius) {
        // The figure sits in the corner on a light oval of its own size, readable over the nib.
        const std::string figure = FormatNumber("%1.0f", radius);
        TRect t{0, 0, 0, 0};
        // This first call only measures: with kDT_CALCRECT the text's size is written to t. The
        // rectangle is then moved into the cell's lower right corner and used for both the oval
        // and the text.
        img.DrawText(figure, t, listFont(), SysColor32WindowText, kDT_CALCRECT | kDT_SINGLELINE);
        const float tw = float(t.Right - t.Left), th = float(t.Bottom - t.Top);
        t = TRect{r.Right - (t.Right - t.Left), r.Bottom - (t.Bottom - t.Top), r.Right, r.Bottom};
        TColor32 halo = SysColor32Window;
        // 204 of 255 is 80 percent, so the nib still shows faintly through the oval.
        halo.a = 204;
        img.FillEllipse({float(t.Left) + tw / 2.0f, float(t.Top) + th / 2.0f}, {tw / 2.0f, th / 2.0f}, 0.0f, halo,
                        BlendNormal, BlendKeep);
        img.DrawText(figure, t, listFont(), SysColor32WindowText, kDT_LEFT | kDT_SINGLELINE);
    }
    // Drawn last, so that neither the preview nor the figure covers the frame.
    if (Highlighted(*this, state))
        img.DrawRectangle(r, 1, SysColor32Highlight, BlendReplace, BlendKeep);
}

// ============================================================== swatches

namespace {

// One size for each list layout, in the order of the layout values. A layout added without a pair
// here would get a size of 0 by 0.
const sSize kSwatchSizes[kListViewTypeCount] = {{12, 12}, {16, 16}, {24, 24}, {20, 20}, {24, 24},
                                                {24, 24}, {20, 20}, {20, 20}, {20, 20}, {20, 20}};

TColor32 ColorOf(uint32_t v)
{
    TColor32 c;
    c.bgra = v;
    return c;
}

}  // namespace

// Starts with an empty set of its own, so FManager is never null and the methods below use it
// without a test. FOwned tells whether the list has to delete it.
TSwatchListView::TSwatchListView(QWidget* parent) : TkVListView(parent), FManager(new TSwatchMngr)
{
    SetItemSizes(kSwatchSizes);
    setSupportTypes(LvTypeRange(lvIconS, lvText));
    setListType(lvIconS);
}

TSwatchListView::~TSwatchListView()
{
    if (FOwned) delete FManager;
}

void TSwatchListView::Attach(TSwatchMngr* mngr)
{
    // Null is ignored instead of detaching, which keeps FManager usable; Detach is the way to give
    // a set back.
    if (mngr == nullptr) return;
    if (FOwned) delete FManager;
    FManager = mngr;
    FOwned = false;
    // The selection is kept in the list, not in the set, so two lists on one swatch set can have
    // different colours selected. A new set starts at its first colour.
    FCurrent = FManager->ItemCount() > 0 ? 0 : -1;
    FLastIndex = FCurrent;
    tellGrid();
    UpdateDisplayPosition(true);
    if (OnChangeManager) OnChangeManager();
}

TSwatchMngr* TSwatchListView::Detach()
{
    // The list's own set is not given away, so null means that nothing was attached. Otherwise the
    // caller gets its set back and a new empty one takes its place.
    if (FOwned) return nullptr;
    TSwatchMngr* m = FManager;
    FManager = new TSwatchMngr;
    FOwned = true;
    FCurrent = FLastIndex = -1;
    UpdateDisplayPosition(true);
    return m;
}

// Records the cell size and the visible grid in the set, so it has to run again whenever either
// changes: on attaching, resizing and a new item size.
void TSwatchListView::tellGrid()
{
    const sSize s = GetItemSize();
    FManager->ItemSize = s;
    const TListGeometry& g = geometry();
    // Columns and full rows in view: 8 columns with 40 visible cells give 8 by 5. The lower limit
    // of 1 avoids a division by zero before the list has a layout and keeps the stored grid from
    // being empty.
    FManager->RepeatSize = sSize{std::max(g.columns(), 1), std::max(g.visibleCount() / std::max(g.columns(), 1), 1)};
}

void TSwatchListView::resizeEvent(QResizeEvent* e)
{
    TkVListView::resizeEvent(e);
    tellGrid();
}

void TSwatchListView::SetItemSize(sSize size)
{
    TkVListView::SetItemSize(size);
    tellGrid();
}

void TSwatchListView::SetSupportCommand(TListViewCommandTypes commands)
{
    // The base call comes first, so that the flags set below have the last word.
    TkVListView::SetSupportCommand(commands);
    // The colour square is the whole cell: no frame, margin or highlight.
    FBorder = FPadding = FHilight = false;
    DrawItems();
}

TColor32 TSwatchListView::GetItemColor(int32_t row) const
{
    return IsValidIndex(row) ? ColorOf(FManager->GetItem(row).Color) : TColor32{};
}

// Without a selectable current item the list still carries one colour, FSelectItem, which
// setSelectColor fills in the same case.
TColor32 TSwatchListView::SelectColor() const
{
    return allows(lvcSelect) && IsValidIndex(FCurrent) ? GetItemColor(FCurrent) : FSelectItem;
}

void TSwatchListView::setSelectColor(TColor32 c)
{
    if (allows(lvcSelect) && IsValidIndex(FCurrent)) {
        // Copied before the item is deleted, so that the new colour keeps the old name at the same
        // row.
        const std::string name = FManager->GetItem(FCurrent).Name;
        FManager->DeleteItem(FCurrent);
        FManager->InsertItem(FCurrent, TSwatchItem(c.bgra, name));
        DrawItems();
        DoChange();
    } else {
        FSelectItem = c;
    }
}

int32_t TSwatchListView::GetItemCount() const { return FManager->ItemCount(); }

std::string TSwatchListView::GetItemName(int32_t row) const
{
    const TColor32 c = GetItemColor(row);
    char buf[48];
    // Each channel is padded with zeros to three digits, as in "R 007, G 128, B 255". The name
    // stored with the swatch is not shown.
    std::snprintf(buf, sizeof buf, "R %3.3d, G %3.3d, B %3.3d", c.r, c.g, c.b);
    return buf;
}

TListViewItemTypes TSwatchListView::GetItemType(int32_t) const { return lviFixedName; }

bool TSwatchListView::IsValidIndex(int32_t row) const { return FManager->IsValidIndex(row); }

int32_t TSwatchListView::GetSelectIndex() const { return allows(lvcSelect) ? FCurrent : -1; }

void TSwatchListView::SetSelectIndex(int32_t row)
{
    if (!IsValidIndex(row)) return;
    // Set even in a list without selection, where GetSelectIndex still gives -1.
    FCurrent = row;
    FLastIndex = row;
    DoChange();
}

bool TSwatchListView::GetModified() const { return FManager->Modified(); }
void TSwatchListView::SetModified(bool v) { FManager->setModified(v); }

bool TSwatchListView::InsertItem(int32_t row, TColor32 color, bool updt)
{
    // An invalid row, such as -1 or one past the end, means appending.
    if (!IsValidIndex(row)) row = GetItemCount();
    if (!FManager->InsertItem(row, TSwatchItem(color.bgra, "Undefined"))) return false;
    SetModified(true);
    SelectItem(row, updt);
    return true;
}

// Offers the selected colour, or a default one when there is none, to OnPutItem before inserting
// it.
bool TSwatchListView::PutItem(int32_t row, bool updt)
{
    TColor32 c = allows(lvcSelect) && IsValidIndex(FCurrent) ? GetItemColor(FCurrent) : TColor32{};
    if (OnPutItem) OnPutItem(c);
    return InsertItem(row, c, updt);
}

bool TSwatchListView::DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt)
{
    auto* to = dynamic_cast<TSwatchListView*>(dstView);
    if (to == nullptr || !IsValidIndex(src) || !to->CanDuplicateItem(dst, this, src)) return false;
    // Limited to the list here, so a target of -1 goes to the front, whereas InsertItem alone
    // would append it.
    return to->InsertItem(std::clamp(dst, 0, to->GetItemCount()), GetItemColor(src), updt);
}

// No minimum is kept, unlike in the other lists: a swatch set can be emptied.
bool TSwatchListView::DeleteItem(int32_t row, bool updt)
{
    if (!IsValidIndex(row)) return false;
    const int32_t sel = FCurrent;
    if (!FManager->DeleteItem(row)) return false;
    SetModified(true);
    if (allows(lvcSelect)) {
        SelectAfterDelete(*this, row, sel, updt);
        // SelectAfterDelete selects nothing in an empty list, so the old index has to be cleared
        // here.
        if (GetItemCount() == 0) FCurrent = FLastIndex = -1;
    } else {
        FLastIndex = row < FLastIndex ? FLastIndex - 1 : std::min(FLastIndex, GetItemCount());
        UpdateDisplayPosition(true);
    }
    return true;
}

void TSwatchListView::DrawPreviewIcon(TMemoryGraphic& img, const TRect& r, int32_t row, TListViewItemStatus)
{
    if (!IsValidIndex(row)) return;
    const TColor32 c = GetItemColor(row);
    img.FillRectangle(r, MakeColor32(c.b, c.g, c.r, 255), BlendReplace, BlendReplace);
    // The frame takes 255 minus each channel, so a channel of 30 gives 225 and the frame follows
    // the swatch's own colour instead of a fixed highlight.
    if (allows(lvcSelect) && row == FCurrent) {
        const TColor32 inv = MakeColor32(uint8_t(255 - c.b), uint8_t(255 - c.g), uint8_t(255 - c.r), 255);
        img.DrawRectangle(r, 1, inv, BlendReplace, BlendKeep);
    }
}

// ============================================================== gradients

TGradientListView::TGradientListView(QWidget* parent) : TkVListView(parent)
{
    setSupportTypes(LvTypeRange(lvIconS, lvDropMulti));
    setListType(lvIconM);
    setUseCheckBoard(true);
}

void TGradientListView::Attach(CGradMngr* mngr)
{
    FManager = mngr;
    if (FManager) {
        // The set's shared shape is copied into the list's fields, so that the list keeps
        // answering with it after Detach.
        const SGradAttr a = FManager->CommonAttr();
        FCommonType = a.gradType == gtRot ? gtRadial : a.gradType == gtGrade ? gtCircular : gtStandard;
        FCommonRound = a.gradMap == gmReturn;
        FCommonInfinity = a.gradRep == grEndless;
        FCommonRepeat = a.gradRepCnt;
    }
    FLastIndex = FManager ? (allows(lvcSelect) ? FManager->getCurIndex() : (FManager->Count() > 0 ? 0 : -1)) : -1;
    UpdateDisplayPosition(true);
    if (OnChangeManager) OnChangeManager();
}

CGradMngr* TGradientListView::Detach()
{
    CGradMngr* m = FManager;
    FManager = nullptr;
    FLastIndex = -1;
    UpdateDisplayPosition(true);
    return m;
}

void TGradientListView::SetSupportCommand(TListViewCommandTypes commands)
{
    TkVListView::SetSupportCommand(commands);
    FBorder = FPadding = true;
    // Cells are highlighted only in a list where something can be selected.
    FHilight = (commands & lvcSelect) != 0;
    DrawItems();
}

int32_t TGradientListView::GetItemCount() const { return FManager ? FManager->Count() : 0; }
bool TGradientListView::IsValidIndex(int32_t row) const { return FManager && FManager->isValidIndex(row); }

std::string TGradientListView::GetItemName(int32_t row) const
{
    const CGradObj* g = FManager ? FManager->getGrad(row) : nullptr;
    return g ? g->getColorSlotGroup().getName() : std::string();
}

void TGradientListView::SetItemName(int32_t row, const std::string& name)
{
    CGradObj* g = FManager ? FManager->getGrad(row) : nullptr;
    if (g == nullptr || (GetItemType(row) & lviFixedName) || g->getColorSlotGroup().getName() == name) return;
    g->getColorSlotGroup().setName(name);
    SetModified(true);
    DoChange();
}

TListViewItemTypes TGradientListView::GetItemType(int32_t row) const
{
    // The special gradient cannot be renamed, moved or otherwise changed through the list; without
    // a set each row is restricted the same way.
    if (FManager == nullptr || FManager->isSpecialIdx(row)) return kAllItemRestrictions;
    if (FManager->hasSpecialGrad() && FManager->Count() <= 1) return lviFixedIndex;
    return 0;
}

int32_t TGradientListView::GetSelectIndex() const { return allows(lvcSelect) && FManager ? FManager->getCurIndex() : -1; }

void TGradientListView::SetSelectIndex(int32_t row)
{
    if (!IsValidIndex(row)) return;
    if (allows(lvcSelect)) FManager->setCurGrad(row);
    // After setCurGrad, since the working gradient is built from the set's current one. It also
    // runs in a list without selection, where the current gradient has not moved.
    FManager->makeModifiedGrad();
    FLastIndex = row;
    DoChange();
}

bool TGradientListView::GetModified() const { return FManager ? FManager->Modified() : TkVListView::GetModified(); }

void TGradientListView::SetModified(bool v)
{
    if (FManager) FManager->setModified(v);
    else TkVListView::SetModified(v);
}

// The special gradient keeps its place: nothing can be moved onto its row, and CanInsertItem
// refuses insertions there in the same way.
bool TGradientListView::CanMoveItem(int32_t dst, int32_t src)
{
    return TkVListView::CanMoveItem(dst, src) && !(FManager && FManager->isSpecialIdx(dst));
}

bool TGradientListView::CanInsertItem(int32_t dst, TkVListView* srcView, int32_t src)
{
    return TkVListView::CanInsertItem(dst, srcView, src) && !(FManager && FManager->isSpecialIdx(dst));
}

bool TGradientListView::CanDeleteItem(int32_t row)
{
    // Without a set the count is 0, so the test ends before FManager is used. At least one
    // gradient stays, and the special one is never deleted.
    return TkVListView::CanDeleteItem(row) && GetItemCount() > 1 && !FManager->isSpecialIdx(row);
}

bool TGradientListView::DeleteItem(int32_t row, bool updt)
{
    if (!CanDeleteItem(row)) return false;
    const int32_t sel = GetSelectIndex() >= 0 ? GetSelectIndex() : FLastIndex;
    if (!FManager->deleteGrad(row)) return false;
    SetModified(true);
    SelectAfterDelete(*this, row, sel, updt);
    return true;
}

bool TGradientListView::DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt)
{
    auto* to = dynamic_cast<TGradientListView*>(dstView);
    const CGradObj* from = FManager ? FManager->getGrad(src) : nullptr;
    if (to == nullptr || to->FManager == nullptr || from == nullptr || !to->CanDuplicateItem(dst, this, src)) return false;
    auto copy = std::make_unique<CGradObj>();
    if (!copy->copy(*from)) return false;
    copy->setNewID();
    // The copy goes to the end of the set whatever dst says; dst only takes part in the permission
    // check above.
    const int32_t index = to->FManager->appendGrad(std::move(copy));
    if (index < 0) return false;
    to->SetModified(true);
    to->SelectItem(index, updt);
    return true;
}

void TGradientListView::DrawPreviewIcon(TMemoryGraphic& img, const TRect& r, int32_t row, TListViewItemStatus state)
{
    const CGradObj* g = FManager ? FManager->getGrad(row) : nullptr;
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (g == nullptr || w <= 0 || h <= 0) return;
    TMTC tc(w, h);
    if (!tc.isEnable()) return;
    // A gradient without a shape of its own shows the list's shared one.
    const SGradAttr common = CommonAttr();
    const SGradAttr& own = g->getGradAttr();
    // The special gradient is drawn with the shared shape even when its own flag is set.
    const bool shared = !own.enbAttr || FManager->isSpecialIdx(row);
    const bool same = own.gradType == common.gradType && own.gradMap == common.gradMap &&
                      own.gradRep == common.gradRep && own.gradRepCnt == common.gradRepCnt;
    bool drawn;
    if (shared && !same) {
        // The shared shape is put on a temporary copy, so painting never alters the preset. When
        // the shapes already agree, the copy is spared and the gradient is drawn directly.
        CGradObj shown(*g);
        shown.copyGradAttr(common);
        drawn = DrawGradientPreview(tc, shown);
    } else {
        drawn = DrawGradientPreview(tc, *g);
    }
    if (!drawn) return;
    // With their alpha: the cell is composed over the list's checkerboard, which shows through a
    // stop's transparency as it does in the preview strip.
    BlitPresetPreview(img, r, tc, EPreviewAlpha::Own);
    // Opaque, so that it shows over a transparent end too.
    if (Highlighted(*this, state)) img.DrawRectangle(r, 2, SysColor32Highlight, BlendReplace, BlendReplace);
}

// ============================================================== screen tones

TToneListView::TToneListView(QWidget* parent) : TkVListView(parent)
{
    setSupportTypes(LvTypeRange(lvIconS, lvDropMulti));
    setListType(lvIconM);
}

void TToneListView::Attach(CToneMngr* mngr)
{
    FManager = mngr;
    FLastIndex = FManager ? (allows(lvcSelect) ? FManager->getCurIndex() : (FManager->Count() > 0 ? 0 : -1)) : -1;
    UpdateDisplayPosition(true);
    if (OnChangeManager) OnChangeManager();
}

CToneMngr* TToneListView::Detach()
{
    CToneMngr* m = FManager;
    FManager = nullptr;
    UpdateDisplayPosition(true);
    return m;
}

void TToneListView::SetSupportCommand(TListViewCommandTypes commands)
{
    TkVListView::SetSupportCommand(commands);
    FBorder = FPadding = true;
    FHilight = (commands & lvcSelect) != 0;
    DrawItems();
}

int32_t TToneListView::GetItemCount() const { return FManager ? FManager->Count() : 0; }
bool TToneListView::IsValidIndex(int32_t row) const { return FManager && FManager->isValidIndex(row); }

std::string TToneListView::GetItemName(int32_t row) const
{
    const CPatObj* p = FManager ? FManager->getPattern(row) : nullptr;
    return p ? p->Name() : std::string();
}

void TToneListView::SetItemName(int32_t row, const std::string& name)
{
    if (FManager == nullptr || (GetItemType(row) & lviFixedName) || GetItemName(row) == name) return;
    // The set does the renaming and may refuse the name; the list is then neither marked modified
    // nor reported as changed.
    if (!FManager->changeName(row, name)) return;
    SetModified(true);
    DoChange();
}

int32_t TToneListView::GetSelectIndex() const { return allows(lvcSelect) && FManager ? FManager->getCurIndex() : -1; }

void TToneListView::SetSelectIndex(int32_t row)
{
    if (!IsValidIndex(row)) return;
    // A list without selection leaves the set's current tone alone and only remembers the clicked
    // row.
    if (allows(lvcSelect)) FManager->setCurPat(row);
    FLastIndex = row;
    DoChange();
}

bool TToneListView::GetModified() const { return FManager ? FManager->Modified() : TkVListView::GetModified(); }

void TToneListView::SetModified(bool v)
{
    if (FManager) FManager->setModified(v);
    else TkVListView::SetModified(v);
}

// At least one tone stays. Without a set the count is 0, so DeleteItem returns before it uses
// FManager.
bool TToneListView::CanDeleteItem(int32_t row) { return TkVListView::CanDeleteItem(row) && GetItemCount() > 1; }

bool TToneListView::DeleteItem(int32_t row, bool updt)
{
    if (!CanDeleteItem(row)) return false;
    const int32_t sel = GetSelectIndex() >= 0 ? GetSelectIndex() : FLastIndex;
    if (!FManager->deletePattern(row)) return false;
    SetModified(true);
    SelectAfterDelete(*this, row, sel, updt);
    return true;
}

bool TToneListView::DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt)
{
    auto* to = dynamic_cast<TToneListView*>(dstView);
    const CPatObj* from = FManager ? FManager->getPattern(src) : nullptr;
    if (to == nullptr || to->FManager == nullptr || from == nullptr || !to->CanDuplicateItem(dst, this, src)) return false;
    // CPat8Tone is tried before CPat8, so that a tone is copied as one and not cut down to the
    // plain class. A pattern of any other class is not copied.
    std::unique_ptr<CPatObj> copy;
    if (const auto* tone = dynamic_cast<const CPat8Tone*>(from)) copy = std::make_unique<CPat8Tone>(*tone);
    else if (const auto* plain = dynamic_cast<const CPat8*>(from)) copy = std::make_unique<CPat8>(*plain);
    if (copy == nullptr) return false;
    // Appended at the end, whatever row dst names, and then selected there.
    const int32_t index = to->FManager->appendPattern(std::move(copy));
    if (index < 0) return false;
    to->SetModified(true);
    to->SelectItem(index, updt);
    return true;
}

bool TToneListView::CreateItem(bool updt)
{
    // The new tone starts from the selected one, so an editor context alone is not enough: a valid
    // selection is needed too.
    if (FManager == nullptr || PresetEditorContext() == nullptr || !IsValidIndex(GetSelectIndex())) return false;
    CreateToneItem(*this);
    SelectItem(FManager->getCurIndex(), updt);
    return true;
}

bool TToneListView::EditItemValue(int32_t row)
{
    if (!IsValidIndex(row) || PresetEditorContext() == nullptr) return false;
    // The editor call takes no row, so the tone is made current first; afterwards the row is read
    // back from the set.
    SelectItem(row, true);
    const bool ok = EditToneItem();
    SelectItem(FManager->getCurIndex(), true);
    return ok;
}

void TToneListView::DrawPreviewIcon(TMemoryGraphic& img, const TRect& r, int32_t row, TListViewItemStatus state)
{
    const CPatObj* p = FManager ? FManager->getPattern(row) : nullptr;
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (p == nullptr || w <= 0 || h <= 0) return;
    if (Highlighted(*this, state)) img.FillRectangle(r, SysColor32Window, BlendReplace, BlendKeep);
    TMTC tc(w, h);
    if (!tc.isEnable()) return;
    // A drop cell shows the current tone as strokes paint through it: the working copy at its zoom
    // and offset, negative or not. A cell of the whole set shows the tone's own image, inverted
    // when the tone paints inverted.
    const CPat8* working = IsDropLayout(ListType()) && row == SelectIndex() ? AliasRef() : nullptr;
    if (working != nullptr) {
        // Coverage becomes grey on white: 0 gives white, 255 gives black, and 55 gives 200, or
        // 0xFFC8C8C8. Values above 255 are capped first, since the unsigned subtraction would wrap
        // around.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                tc.pixelAt(x, y)->all = 0xFF000000u | (255u - std::min(working->getValue(x, y), 255u)) * 0x010101u;
    } else {
        // White is the neutral ground: when the result is multiplied onto the cell, pixels the
        // tone leaves white let the cell's own colour through.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) tc.pixelAt(x, y)->all = 0xFFFFFFFFu;
        p->drawPreview(tc, sBox{0, 0, w, h});
        // The XOR turns each colour channel into 255 minus itself and leaves the alpha byte alone.
        // It covers the white ground too, so the empty parts of a negative tone come out black.
        if (const auto* p8 = dynamic_cast<const CPat8*>(p); p8 != nullptr && p8->Nega())
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) tc.pixelAt(x, y)->all ^= 0x00FFFFFFu;
    }
    MultiplyPresetPreview(img, r, tc);
}
