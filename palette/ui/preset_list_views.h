// The lists of the preset sets: brushes, nibs, swatches, gradients and screen tones. Each attaches
// to a set that another object owns (the palette's); the selection and the modified flag live in
// the set, so two lists on one set (a pane and its popup) always agree. Every cell is drawn from
// the preset at draw time: the lists keep no preview caches. A drop or a copy from a list of
// another kind is refused before anything is copied.
#pragma once

#include <array>
#include <functional>

#include "base/modedef.h"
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
    // A copy of the selected brush appended and selected (the editor opens it when one is set).
    bool CreateItem(bool updt) override;
    bool EditItemValue(int32_t row) override;
    std::function<bool(CPenMethodObj& brush)> EditBrush;

protected:
    void DrawPreviewIcon(TMemoryGraphic& image, const TRect& r, int32_t row, TListViewItemStatus state) override;

private:
    int32_t countOfType() const;
    uint8_t typeOf(int32_t index) const;
    void setType(uint8_t type);
    void loadAlias();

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
    CPenShapeObj* GetItemRef(int32_t row) const;
    bool DrawRadius() const { return FDrawRadius; }
    void setDrawRadius(bool v);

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

protected:
    void DrawPreviewIcon(TMemoryGraphic& image, const TRect& r, int32_t row, TListViewItemStatus state) override;

private:
    CPenShapeMngr* FManager = nullptr;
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

protected:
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

class TGradientListView : public TkVListView {
public:
    explicit TGradientListView(QWidget* parent = nullptr);

    void Attach(CGradMngr* mngr);
    CGradMngr* Detach();
    CGradMngr* Manager() const { return FManager; }
    std::function<void()> OnChangeManager;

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

private:
    CGradMngr* FManager = nullptr;
};

class TToneListView : public TkVListView {
public:
    explicit TToneListView(QWidget* parent = nullptr);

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
    // Copies go to the end of the destination set.
    bool DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt) override;

protected:
    void SetSupportCommand(TListViewCommandTypes commands) override;
    void DrawPreviewIcon(TMemoryGraphic& image, const TRect& r, int32_t row, TListViewItemStatus state) override;

private:
    CToneMngr* FManager = nullptr;
};
