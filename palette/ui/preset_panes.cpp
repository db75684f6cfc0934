#include "palette/ui/preset_panes.h"

#include <QApplication>

#include <cstdio>

#include "base/message_boxes.h"
#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "controls/ui/drop_button.h"
#include "controls/ui/qt_graphic.h"
#include "palette/ui/brush_editor.h"
#include "palette/ui/pane_host.h"
#include "palette/ui/preset_editor_base.h"
#include "palette/ui/preset_list_views.h"

namespace {

// The panes' small glyph buttons, side by side at the foot's right end.
constexpr int kButtonW = 18, kButtonH = 16;

TDropGlyphButton* MakeGlyphButton(QWidget* parent, TkVGlyphType glyph, const char* hint)
{
    auto* b = new TDropGlyphButton(parent);
    b->setGlyphType(glyph);
    b->resize(kButtonW, kButtonH);
    b->setToolTip(HintToolTip(hint));
    return b;
}

// A click with Alt held deletes without asking.
bool AltHeld() { return QApplication::keyboardModifiers() & Qt::AltModifier; }

bool AskDelete(const char* itemName)
{
    char buf[160];
    std::snprintf(buf, sizeof buf, "選択された%sを削除してよろしいですか？", itemName);
    return ConfirmMessage(buf, eConfirmButtons::cbYesNo) == mrYes;
}

// The list over the whole pane but a row at the bottom, new and delete at the row's right end.
void PlaceListAndButtons(QWidget* pane, QWidget* list, QWidget* add, QWidget* del)
{
    const int w = pane->width(), h = pane->height();
    list->setGeometry(0, 0, w, std::max(h - kButtonH, 0));
    add->move(w - 2 * kButtonW, h - kButtonH);
    del->move(w - kButtonW, h - kButtonH);
}

// An item of the pane's own list dropped onto new is copied to the end, onto delete deleted without
// a question; the list's own rules say which items may be.
template <class List>
void TakeOwnDrops(TDropGlyphButton* add, TDropGlyphButton* del, List* list, std::function<bool()> allowed)
{
    add->OnDragOver = [list, allowed](TkVListView* src, int32_t row) {
        return src == list && allowed() && list->CanDuplicateItem(-1, list, row);
    };
    add->OnDragDrop = [list](TkVListView*, int32_t row) { list->DuplicateItem(list, -1, row, true); };
    del->OnDragOver = [list, allowed](TkVListView* src, int32_t row) {
        return src == list && allowed() && list->CanDeleteItem(row);
    };
    del->OnDragDrop = [list](TkVListView*, int32_t row) { list->DeleteItem(row, true); };
}

}  // namespace

// ---------------------------------------------------------------- brushes

TBrushPane::TBrushPane(QWidget* parent) : TCustomDockView(parent)
{
    setCaption("ブラシ集");
    setViewHeight(200);
    FList = new TPenMethodListView(this);
    FList->setSupportCommand(lvcSelect | lvcDelete | lvcDrag | lvcDrop | lvcEditDialog);
    FList->setShowAll(false);
    FList->setListType(lvListS);
    FBtnNew = MakeGlyphButton(this, kgCreate, "新規ブラシ|クリック: 新規ブラシを作成, ドロップ: ドラッグしたブラシを複製");
    FBtnDel = MakeGlyphButton(this, kgDelete,
                              "ブラシ削除|クリック: ブラシを削除, Alt + クリック: ブラシを削除( 警告なし ), ドロップ: "
                         "ドラッグしたブラシを削除");
    FBtnNew->OnClick = [this] { BtnNewClick(); };
    FBtnDel->OnClick = [this] { BtnDelClick(AltHeld()); };
    TakeOwnDrops(FBtnNew, FBtnDel, FList, [this] { return !allowed || allowed(); });
    NameControls({{FList, "FLstPenMtd"}, {FBtnNew, "FBtnBrushNew"}, {FBtnDel, "FBtnBrushDel"}});
}

void TBrushPane::BtnNewClick()
{
    if (allowed && !allowed()) return;
    if (!FList->CanPutItem(FList->GetItemCount())) return;
    FList->CreateItem(true);
    UpdateButtons();
}

void TBrushPane::BtnDelClick(bool alt)
{
    if (allowed && !allowed()) return;
    const int32_t sel = FList->SelectIndex();
    if (!FList->CanDeleteItem(sel)) return;
    if (!alt && !AskDelete("ブラシ")) return;
    FList->DeleteItem(sel, true);
    UpdateButtons();
}

void TBrushPane::UpdateButtons()
{
    const bool ok = !allowed || allowed();
    FList->setEnabled(ok);
    FBtnNew->setEnabled(ok && FList->CanPutItem(FList->GetItemCount()));
    FBtnDel->setEnabled(ok && FList->CanDeleteItem(FList->SelectIndex()));
}

void TBrushPane::resizeEvent(QResizeEvent* e)
{
    TCustomDockView::resizeEvent(e);
    PlaceListAndButtons(this, FList, FBtnNew, FBtnDel);
}

// ---------------------------------------------------------------- nibs

TPenNibPane::TPenNibPane(QWidget* parent) : TCustomDockView(parent)
{
    setCaption("ペン先集");
    setViewHeight(200);
    FList = new TPenNibListView(this);
    FList->setSupportCommand(lvcSelect | lvcDrag | lvcEditDialog);
    FList->setListType(lvIconL);
    // The selection shows as the brush's nib only once a nib is picked here.
    FList->setUseSelectPreview(false);
    FBtnNew = MakeGlyphButton(this, kgCreate, "新規ペン先|クリック: 新規ペン先を作成, ドロップ: ドラッグしたペン先を複製");
    FBtnDel = MakeGlyphButton(this, kgDelete,
                              "ペン先削除|クリック: ペン先を削除, Alt + クリック: ペン先を削除( 警告なし ), ドロップ: "
                         "ドラッグしたペン先を削除");
    FBtnNew->OnClick = [this] { BtnNewClick(); };
    FBtnDel->OnClick = [this] { BtnDelClick(AltHeld()); };
    TakeOwnDrops(FBtnNew, FBtnDel, FList, [this] { return !allowed || allowed(); });
    NameControls({{FList, "FLstPenNib"}, {FBtnNew, "FBtnPenNibNew"}, {FBtnDel, "FBtnPenNibDel"}});
}

void TPenNibPane::BtnNewClick()
{
    if (allowed && !allowed()) return;
    if (FList->Manager() == nullptr || !FList->CanPutItem(FList->GetItemCount())) return;
    auto nib = std::make_unique<CPenShapeObj>();
    // With the brush's own nib shown as a row, the new nib copies the selected row instead.
    bool seeded = !FList->UseAlias() && seedNib && seedNib(*nib);
    if (PresetEditorContext() != nullptr) {
        // The new nib opens in the nib editor.
        CreatePenNibItem(*FList, seeded ? nib.get() : nullptr);
        UpdateButtons();
        return;
    }
    if (!seeded) {
        const CPenShapeObj* cur = FList->GetItemRef(FList->SelectIndex());
        if (cur == nullptr || !nib->copy(*cur)) return;
    }
    FList->InsertItem(-1, std::move(nib), true);
    UpdateButtons();
}

void TPenNibPane::BtnDelClick(bool alt)
{
    if (allowed && !allowed()) return;
    const int32_t sel = FList->SelectIndex();
    if (!FList->CanDeleteItem(sel)) return;
    if (!alt && !AskDelete("ペン先")) return;
    FList->DeleteItem(sel, true);
    UpdateButtons();
}

void TPenNibPane::UpdateButtons()
{
    const bool ok = !allowed || allowed();
    FList->setEnabled(ok);
    FBtnNew->setEnabled(ok && FList->CanPutItem(FList->GetItemCount()));
    FBtnDel->setEnabled(ok && FList->CanDeleteItem(FList->SelectIndex()) && FList->UseSelectPreview());
}

void TPenNibPane::resizeEvent(QResizeEvent* e)
{
    TCustomDockView::resizeEvent(e);
    PlaceListAndButtons(this, FList, FBtnNew, FBtnDel);
}

// ---------------------------------------------------------------- swatches

TSwatchPane::TSwatchPane(QWidget* parent) : TCustomDockView(parent)
{
    setCaption("色見本");
    setViewHeight(150);
    FList = new TSwatchListView(this);
    FList->setSupportCommand(lvcSelect | lvcAppend | lvcDelete | lvcDrag | lvcDrop | lvcEditDialog);
    FBtnNew = MakeGlyphButton(this, kgCreate, "新規カラー|クリック: 描画色を追加, ドロップ: ドラッグした色を複製");
    FBtnDel = MakeGlyphButton(this, kgDelete, "カラー削除|ドロップ: ドラッグした色を削除");
    FBtnDel->setEnabled(false);
    FBtnNew->OnClick = [this] { BtnNewClick(); };

    // A swatch of any swatch list (another window's too) is copied to the end of this one; the
    // source decides whether its swatch may be copied.
    FBtnNew->OnDragOver = [this](TkVListView* source, int32_t row) {
        auto* from = dynamic_cast<TSwatchListView*>(source);
        return from != nullptr && ok() && from->CanDuplicateItem(-1, from, row);
    };
    FBtnNew->OnDragDrop = [this](TkVListView* source, int32_t row) {
        static_cast<TSwatchListView*>(source)->DuplicateItem(FList, FList->GetItemCount(), row, true);
    };
    FBtnDel->OnDragOver = [this](TkVListView* source, int32_t row) {
        return source == FList && ok() && FList->CanDeleteItem(row);
    };
    FBtnDel->OnDragDrop = [this](TkVListView*, int32_t row) { FList->DeleteItem(row, true); };
    // Nothing but a drag gives delete a swatch: it is offered only while one that may go is dragged.
    FList->OnStartDrag = [this] { FBtnDel->setEnabled(ok() && FList->CanDeleteItem(FList->DragIndex())); };
    FList->OnEndDrag = [this] { FBtnDel->setEnabled(false); };
    NameControls({{FList, "FLstSwt"}, {FBtnNew, "FBtnSwtNew"}, {FBtnDel, "FBtnSwtDel"}});
}

void TSwatchPane::BtnNewClick()
{
    if (!ok() || !FList->CanPutItem(-1)) return;
    FList->PutItem(-1, true);
}

void TSwatchPane::UpdateButtons()
{
    const bool on = ok();
    FList->setEnabled(on);
    FBtnNew->setEnabled(on);
    if (!on) FBtnDel->setEnabled(false);
}

void TSwatchPane::resizeEvent(QResizeEvent* e)
{
    TCustomDockView::resizeEvent(e);
    PlaceListAndButtons(this, FList, FBtnNew, FBtnDel);
}
