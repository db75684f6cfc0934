// The lists of the preset sets: brushes, nibs, swatches, gradients and screen tones. Each attaches
// to a set that another object owns (the palette's); the selection and the modified flag live in
// the set, so two lists on one set (a pane and its popup) always agree. Every cell is drawn from
// the preset at draw time: the lists keep no preview caches. A drop or a copy from a list of
// another kind is refused before anything is copied.
#pragma once

#include <array>
#include <functional>

#include <QPointer>

#include "base/modedef.h"
#include "brush/gradation.h"
#include "brush/paint_mode_tables.h"
#include "brush/paint_param.h"
#include "controls/ui/list_view.h"
#include "controls/ui/preset_previews.h"

class CGradMngr;
class CPenMethodMngr;
class CPenMethodObj;
class CPenShapeMngr;
class CPenShapeObj;
class CToneMngr;
class TMTC;
class TSwatchMngr;
class TPresetPopupForm;

class TPenMethodListView : public TkVListView {
public:
    enum TViewType : uint8_t { vtAll, vtByType, vtByTypeVersion };

    explicit TPenMethodListView(QWidget* parent = nullptr);

    void Attach(CPenMethodMngr* mngr);
    CPenMethodMngr* Detach();
    CPenMethodMngr* Manager() const { return FManager; }
    std::function<void()> OnChangeManager, OnChangePaintMode;

    // Every brush (row = set index), or only those of the list's brush type.
    bool ShowAll() const { return FListViewType == vtAll; }
    void setShowAll(bool all);
    uint8_t PenMtdType() const { return FPenMtdType; }
    // The brush mode of the list's type at its paint level; writing switches the type and loads
    // the alias from the brush then selected.
    uint8_t PaintMode() const;
    void setPaintMode(uint8_t mode);
    // The set was loaded afresh: every type starts again at its first brush, the set's current
    // brush's type at that brush.
    void SetReloaded();
    // The working copy of the selected brush's parameters.
    TPaintParam& AliasRef() { return *FAliasParam; }
    // The alias written into the selected brush.
    bool SaveAlias();

    CPenMethodObj* GetPenMtdObjRef(int32_t row) const;
    int32_t RowToIndex(int32_t row) const;
    int32_t IndexToRow(int32_t index) const;

    int32_t GetItemCount() const override;
    std::string GetItemName(int32_t row) const override;
    void SetItemName(int32_t row, const std::string& name) override;
    TListViewItemTypes GetItemType(int32_t) const override { return 0; }
    bool IsValidIndex(int32_t row) const override;
    int32_t GetSelectIndex() const override;
    void SetSelectIndex(int32_t row) override;
    bool GetModified() const override;
    void SetModified(bool v) override;
    bool CanDeleteItem(int32_t row) override;
    bool DeleteItem(int32_t row, bool updt) override;
    bool DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt) override;
    bool InsertItem(int32_t row, std::unique_ptr<CPenMethodObj> item, bool updt);
    bool AppendItem(std::unique_ptr<CPenMethodObj> item, bool updt);
    // A copy of the selected brush appended and selected, and opened in the brush editor while
    // the palette offers one.
    bool CreateItem(bool updt) override;
    // The brush editor on the row's brush.
    bool EditItemValue(int32_t row) override;

protected:
    void DrawPreviewIcon(TMemoryGraphic& image, const TRect& r, int32_t row, TListViewItemStatus state) override;
    bool CreatePopupForm() override;
    bool DestroyPopupForm() override;
    void PopupFormClose(TPopupBaseForm* form) override;
    void PopupFormSelect() override;

private:
    int32_t countOfType() const;
    uint8_t typeOf(int32_t index) const;
    void setType(uint8_t type);
    void loadAlias();
    // The set index of the brush the list selects for a brush type: the set's current brush when
    // it is of that type, else the one last chosen for the type, else the type's first; -1 when the
    // set has none of the type.
    int32_t IndexOfType(uint8_t type) const;
    // The row of a set index among the brushes of its type; -1 for none.
    int32_t rowInType(int32_t index) const;
    // The set's current brush is the one its type comes back to.
    void rememberCurrent();

    TPaintLevel FPaintLevel = pl5;
    CPenMethodMngr* FManager = nullptr;
    uint8_t FPenMtdType = pmtPencil5;
    std::array<int32_t, kPenMethodTypeCount> FPenMtdIndexs{};
    std::unique_ptr<TPaintParam> FAliasParam;
    TViewType FListViewType = vtAll;
};

class TPenNibListView : public TkVListView {
public:
    explicit TPenNibListView(QWidget* parent = nullptr);

    void Attach(CPenShapeMngr* mngr);
    CPenShapeMngr* Detach();
    CPenShapeMngr* Manager() const { return FManager; }
    std::function<void()> OnChangeManager;
    // The nib of a row: with the alias row, row 0 is the working nib and row k the set's nib k - 1.
    CPenShapeObj* GetItemRef(int32_t row) const;
    bool DrawRadius() const { return FDrawRadius; }
    void setDrawRadius(bool v);
    // The alias row: the working nib (the brush's own) shown before the set's nibs. Turning it on or
    // off keeps the same nib selected at its shifted row.
    bool UseAlias() const { return FUseAlias; }
    void setUseAlias(bool v);
    // A copy of item becomes the working nib; with select (and the row shown) it is selected.
    void SetAlias(const CPenShapeObj& item, bool select);
    CPenShapeObj* Alias() const { return FAlias.get(); }
    // The working nib, not a set's nib, is the current one.
    bool AliasSelected() const { return FAliasSelected; }
    // The set's nib the current selection stands for, else the working nib.
    CPenShapeObj* GetSelectItemRef() const;

    int32_t GetItemCount() const override;
    std::string GetItemName(int32_t row) const override;
    TListViewItemTypes GetItemType(int32_t row) const override;
    bool IsValidIndex(int32_t row) const override;
    int32_t GetSelectIndex() const override;
    void SetSelectIndex(int32_t row) override;
    bool GetModified() const override;
    void SetModified(bool v) override;
    bool CanDeleteItem(int32_t row) override;
    bool DeleteItem(int32_t row, bool updt) override;
    bool DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt) override;
    bool InsertItem(int32_t row, std::unique_ptr<CPenShapeObj> item, bool updt);
    // A copy of the selected nib appended and opened in the nib editor; the editor on a row's nib
    // (both while the palette offers the editor).
    bool CreateItem(bool updt) override;
    bool EditItemValue(int32_t row) override;

protected:
    void DrawPreviewIcon(TMemoryGraphic& image, const TRect& r, int32_t row, TListViewItemStatus state) override;

private:
    // The set's index of a row (-1 for the alias row).
    int32_t NibIndex(int32_t row) const { return FUseAlias ? row - 1 : row; }
    int32_t RowOf(int32_t index) const { return FUseAlias ? index + 1 : index; }

    CPenShapeMngr* FManager = nullptr;
    bool FUseAlias = false;
    std::unique_ptr<CPenShapeObj> FAlias;
    bool FAliasSelected = true;
    bool FDrawRadius = true;
};

class TSwatchListView : public TkVListView {
public:
    explicit TSwatchListView(QWidget* parent = nullptr);
    ~TSwatchListView() override;

    // Takes the set (the list's own empty one goes); Detach hands it back and the list makes a new
    // empty one for itself.
    void Attach(TSwatchMngr* mngr);
    TSwatchMngr* Detach();
    TSwatchMngr* Manager() const { return FManager; }
    std::function<void()> OnChangeManager;
    // The colour put by a click on the empty area (Shift-click); the selected swatch's without it.
    std::function<void(TColor32& color)> OnPutItem;

    TColor32 SelectColor() const;
    void setSelectColor(TColor32 c);
    TColor32 GetItemColor(int32_t row) const;

    int32_t GetItemCount() const override;
    std::string GetItemName(int32_t row) const override;
    TListViewItemTypes GetItemType(int32_t row) const override;
    bool IsValidIndex(int32_t row) const override;
    int32_t GetSelectIndex() const override;
    void SetSelectIndex(int32_t row) override;
    bool GetModified() const override;
    void SetModified(bool v) override;
    void SetItemSize(sSize size) override;
    bool DeleteItem(int32_t row, bool updt) override;
    bool DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt) override;
    bool PutItem(int32_t row, bool updt) override;
    bool InsertItem(int32_t row, TColor32 color, bool updt);
    // A colour chosen in the colour picker dialog appended (the dialog starts at black, or at
    // init); false when the dialog is cancelled. Editing a row changes its colour the same way.
    bool CreateItem(bool updt) override;
    bool CreateItem(TColor32 init, bool updt);
    bool EditItemValue(int32_t row) override;
    // The colour picker dialog the commands run (tests put in their own): true with the chosen
    // colour in c on OK.
    static std::function<bool(TColor32& c, bool hsv)> PickColor;
    // No swatch layout has a drop button: the swatch popup opens only through these.
    bool CreatePopupForm() override;
    bool DestroyPopupForm() override;

protected:
    // Swatch lists keep their selection themselves: the popup's pick is taken over.
    void PopupFormSelect() override;
    void SetSupportCommand(TListViewCommandTypes commands) override;
    void DrawPreviewIcon(TMemoryGraphic& image, const TRect& r, int32_t row, TListViewItemStatus state) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void tellGrid();

    TSwatchMngr* FManager = nullptr;
    bool FOwned = true;
    int32_t FCurrent = -1;
    TColor32 FSelectItem = MakeColor32(0, 0, 0, 255);
};

// The shape a gradient without attributes of its own is drawn with.
enum TGradientType : uint8_t { gtStandard, gtRadial, gtCircular };

class TGradientListView : public TkVListView {
public:
    explicit TGradientListView(QWidget* parent = nullptr);
    ~TGradientListView() override;

    void Attach(CGradMngr* mngr);
    CGradMngr* Detach();
    CGradMngr* Manager() const { return FManager; }
    std::function<void()> OnChangeManager;

    // ---- the attributes shared by gradients without their own (preset_list_attrs.cpp) ----
    TGradientType CommonType() const;
    void setCommonType(TGradientType t);
    bool CommonRound() const;
    void setCommonRound(bool v);
    bool CommonInfinity() const;
    void setCommonInfinity(bool v);
    int32_t CommonRepeat() const;
    void setCommonRepeat(int32_t v);
    SGradAttr CommonAttr() const;
    // The list's fields and the set's common attributes from the record.
    void setCommonAttr(const SGradAttr& attr);
    CGradObj* GetItemRef(int32_t row) const;
    CGradObj* GetSelectItemRef() const;
    // A copy of item written into the row's gradient.
    bool SetItem(int32_t row, const CGradObj& item);
    // A copy of the selected gradient appended and opened in the gradient editor; the editor on
    // the selected one.
    bool CreateItem(bool updt) override;
    bool EditItemValue(int32_t row) override;
    // The working gradient the tool paints with, and its attributes.
    CGradObj* AliasRef() const;
    SGradAttr AliasAttr() const;
    // Changes the working gradient's attributes: kept in the selected gradient when they are its
    // own, else they become the common attributes. A refused change is reported.
    void setAliasAttr(const SGradAttr& attr);
    // Stops that follow the drawing colours take these.
    bool SetColor(TColor32 foreground, TColor32 background);

    int32_t GetItemCount() const override;
    std::string GetItemName(int32_t row) const override;
    void SetItemName(int32_t row, const std::string& name) override;
    TListViewItemTypes GetItemType(int32_t row) const override;
    bool IsValidIndex(int32_t row) const override;
    int32_t GetSelectIndex() const override;
    void SetSelectIndex(int32_t row) override;
    bool GetModified() const override;
    void SetModified(bool v) override;
    bool CanMoveItem(int32_t dst, int32_t src) override;
    bool CanInsertItem(int32_t dst, TkVListView* srcView, int32_t src) override;
    bool CanDeleteItem(int32_t row) override;
    bool DeleteItem(int32_t row, bool updt) override;
    // Copies go to the end of the destination set (gradient sets keep their order otherwise).
    bool DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt) override;

protected:
    void SetSupportCommand(TListViewCommandTypes commands) override;
    void DrawPreviewIcon(TMemoryGraphic& image, const TRect& r, int32_t row, TListViewItemStatus state) override;
    bool CreatePopupForm() override;
    bool DestroyPopupForm() override;
    void PopupFormSelect() override;

private:
    // The fields, and the set's common attributes when there is one, from the record; redrawn.
    void storeCommonAttr(const SGradAttr& attr);

    CGradMngr* FManager = nullptr;
    TGradientType FCommonType = gtStandard;
    bool FCommonRound = false;
    bool FCommonInfinity = false;
    int32_t FCommonRepeat = 1;
};

class CPat8;

class TToneListView : public TkVListView {
public:
    explicit TToneListView(QWidget* parent = nullptr);
    ~TToneListView() override;

    void Attach(CToneMngr* mngr);
    CToneMngr* Detach();
    CToneMngr* Manager() const { return FManager; }
    std::function<void()> OnChangeManager;

    int32_t GetItemCount() const override;
    std::string GetItemName(int32_t row) const override;
    void SetItemName(int32_t row, const std::string& name) override;
    TListViewItemTypes GetItemType(int32_t) const override { return 0; }
    bool IsValidIndex(int32_t row) const override;
    int32_t GetSelectIndex() const override;
    void SetSelectIndex(int32_t row) override;
    bool GetModified() const override;
    void SetModified(bool v) override;
    bool CanDeleteItem(int32_t row) override;
    bool DeleteItem(int32_t row, bool updt) override;
    // A copy of the selected tone appended and opened in the tone editor, and the editor on a
    // row's tone, while the palette offers the editor.
    bool CreateItem(bool updt) override;
    bool EditItemValue(int32_t row) override;
    // Copies go to the end of the destination set.
    bool DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt) override;
    // The working tone (preset_list_attrs.cpp).
    CPat8* AliasRef() const;
    CPat8* GetSelectItemRef() const;
    // Offset, scale and negative of the selected tone; its working copy follows.
    void SetAliasAttr(sPos offset, int32_t scale, bool nega);

protected:
    void SetSupportCommand(TListViewCommandTypes commands) override;
    void DrawPreviewIcon(TMemoryGraphic& image, const TRect& r, int32_t row, TListViewItemStatus state) override;
    bool CreatePopupForm() override;
    bool DestroyPopupForm() override;
    void PopupFormSelect() override;

private:
    CToneMngr* FManager = nullptr;
};
