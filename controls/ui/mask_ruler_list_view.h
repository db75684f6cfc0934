// The selection masks and the rulers of a document window, each as a list the palette's panes
// show. Both attach to a window like the layer list and act only through the document's recorded
// commands, and only while the window accepts edit commands: a document that plays events is
// never written into from here. Clicks with modifiers on a mask combine it into the active mask;
// Alt on a ruler makes it active and hides it.
#pragma once

#include "controls/pane_window.h"
#include "controls/ui/list_view.h"

class CMaskData;
class TRulerData;

class TMaskListView : public TkVListView {
public:
    explicit TMaskListView(QWidget* parent = nullptr);

    void Attach(IPaneWindow* window);
    IPaneWindow* Detach();
    IPaneWindow* DrawWindow() const { return FDrawWindow; }
    std::function<void()> OnChangeManager;
    CMaskData* GetItemRef(int32_t row) const;
    CMaskData* GetSelectItemRef() const;
    int32_t PreviewMax() const { return TkVListView::GetPreviewSize(0).y; }
    // The combine menu after a right click; returns the chosen combination (matNew .. matAnd) or
    // -1. Tests answer it.
    std::function<int(QPoint global)> ChooseCombine;

    int32_t GetItemCount() const override;
    std::string GetItemName(int32_t row) const override;
    void SetItemName(int32_t row, const std::string& name) override;
    TListViewItemTypes GetItemType(int32_t row) const override;
    int32_t GetSelectIndex() const override;
    void SetSelectIndex(int32_t row) override;
    void SetItemSize(sSize size) override;
    sSize GetPreviewSize(int32_t row) const override;
    TListHit IsCheckArea(int32_t x, int32_t y) const override;
    bool CanMoveItem(int32_t dst, int32_t src) override;
    bool CanAppendItem(TkVListView* srcView, int32_t src) override;
    bool CanInsertItem(int32_t dst, TkVListView* srcView, int32_t src) override;
    bool CanDeleteItem(int32_t row) override;
    bool CanDuplicateItem(int32_t dst, TkVListView* srcView, int32_t src) override;
    bool CreateItem(bool updt) override;
    bool DeleteItem(int32_t row, bool updt) override;
    bool MoveItem(int32_t dst, int32_t src, bool updt) override;
    bool DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt) override;
    bool EditItemValue(int32_t row) override;

protected:
    void DrawPreviewIcon(TMemoryGraphic& image, const TRect& r, int32_t row, TListViewItemStatus state) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos) override;

private:
    bool accepting() const;
    // Combines mask src into the active mask; true when the document changed.
    bool combine(int32_t src, int kind);
    void rebuildPreviews();

    IPaneWindow* FDrawWindow = nullptr;
    TPaper* FPaper = nullptr;
    bool FIgnoreAreaType = false;
};

class TRulerListView : public TkVListView {
public:
    explicit TRulerListView(QWidget* parent = nullptr);

    void Attach(IPaneWindow* window);
    IPaneWindow* Detach();
    IPaneWindow* DrawWindow() const { return FDrawWindow; }
    std::function<void()> OnChangeManager;
    TRulerData* GetItemRef(int32_t row) const;
    TRulerData* GetSelectItemRef() const;

    int32_t GetItemCount() const override;
    std::string GetItemName(int32_t row) const override;
    TListViewItemTypes GetItemType(int32_t row) const override;
    int32_t GetSelectIndex() const override;
    void SetSelectIndex(int32_t row) override;
    void SetItemSize(sSize size) override;
    sSize GetPreviewSize(int32_t row) const override;
    TListHit IsCheckArea(int32_t x, int32_t y) const override;
    bool GetValueRect(int32_t row, TRect& r) const override;
    bool CanMoveItem(int32_t dst, int32_t src) override;
    bool MoveItem(int32_t dst, int32_t src, bool updt) override;
    bool EditItemValue(int32_t row) override;

protected:
    void DrawPreviewIcon(TMemoryGraphic& image, const TRect& r, int32_t row, TListViewItemStatus state) override;
    void DrawListItem(const TRect& r, int32_t row, TListViewItemStatus state) override;
    void DrawTextItem(const TRect& r, int32_t row, TListViewItemStatus state) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos) override;
    void DblClick(Qt::KeyboardModifiers mods, QPoint pos) override;

private:
    bool accepting() const;
    // Makes ruler row active, shown or hidden (recorded); false when nothing changed.
    bool activate(int32_t row, bool visible);

    IPaneWindow* FDrawWindow = nullptr;
    TPaper* FPaper = nullptr;
    bool FIgnoreAreaType = false;
    bool FAltPress = false;
};
