// TLayerListView: the layer stack of one document window, the user's main handle on it. One row
// per listed layer (a set is listed by its upper marker, the members of a closed set are not),
// index 0 at the bottom: a visibility eye, an active or linked mark, indentation by set nesting,
// the thumbnail (or a set or text picture), the name and, in the taller layouts, opacity and blend
// mode. Clicks and drags change visibility, links, the active layer, the order and set membership,
// each through the document's recorded, undoable commands. The list keeps no layer data: every
// redraw reads the document.
#pragma once

#include <vector>

#include "controls/pane_window.h"
#include "controls/ui/list_view.h"

class CLayerData;
class CLayerMngr;

enum TLayerListDragMode : uint8_t { dmVisible, dmLink, dmMove, dmNone };

class TLayerListView : public TkVListView {
public:
    explicit TLayerListView(QWidget* parent = nullptr);
    ~TLayerListView() override;

    void Attach(IPaneWindow* window);
    IPaneWindow* Detach();
    IPaneWindow* DrawWindow() const { return FDrawWindow; }
    std::function<void()> OnChangeManager;

    void SelectPreviousVisible();
    void SelectNextVisible();
    CLayerData* GetItemRef(int32_t row) const;
    CLayerData* GetSelectItemRef() const;
    // The side of the current layout's preview square: the size of the layers' thumbnails.
    int32_t PreviewMax() const { return TkVListView::GetPreviewSize(0).y; }
    TLayerListDragMode DragMode() const { return FDragMode; }
    // The layer index of a row and back (-1 for none).
    int32_t RowToLayer(int32_t row) const;
    int32_t LayerToRow(int32_t layer) const;

    // The drag's own rules (non-virtual forms with the upper-part flags).
    bool CanMoveItem(int32_t dst, int32_t src, bool upper) const;
    bool CanDropItem(int32_t dst, int32_t src, bool upper) const;
    bool DropItem(int32_t dst, int32_t src, bool updateView) { (void)dst; (void)updateView; return IsValidIndex(src); }

    // ---- overrides ----
    int32_t GetItemCount() const override;
    std::string GetItemName(int32_t row) const override;
    void SetItemName(int32_t row, const std::string& name) override;
    TListViewItemTypes GetItemType(int32_t row) const override;
    TListViewItemStatus GetItemStatus(int32_t row) const override;
    int32_t GetSelectIndex() const override;
    void SetSelectIndex(int32_t row) override;
    void SetItemSize(sSize size) override;
    sSize GetPreviewSize(int32_t row) const override;
    TListHit IsCheckArea(int32_t x, int32_t y) const override;
    int32_t PointToDropIndex(int32_t x, int32_t y) override;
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
    bool ListDragOver(const TListDrag& drag, QPoint local, TListDragState state) override;
    void ListDragDrop(const TListDrag& drag, QPoint local) override;

protected:
    void SetListType(TListViewType type) override;
    void DrawItemsNormal() override;
    void DrawDragPos(int32_t row) override;
    void DrawPreviewIcon(TMemoryGraphic& image, const TRect& r, int32_t row, TListViewItemStatus state) override;
    void DrawListItem(const TRect& r, int32_t row, TListViewItemStatus state) override;
    void DrawTextItem(const TRect& r, int32_t row, TListViewItemStatus state) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos) override;
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pos) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos) override;
    void DblClick(Qt::KeyboardModifiers mods, QPoint pos) override;
    void hideEvent(QHideEvent* e) override;
    bool event(QEvent* e) override;

private:
    bool accepting() const;
    CLayerMngr* layers() const;
    int32_t indentOf(int32_t row) const;
    int32_t nestIndent() const;
    bool isSetRow(int32_t row) const;
    // The presses in the eye and link columns (also on a double click).
    void pressColumns(int32_t row, int32_t x, Qt::KeyboardModifiers mods);
    void markVisible(int32_t row);
    // Ends an eye drag with its one recorded change, however the gesture ended.
    void finishVisibleDrag();
    void DrawDropTarget(int32_t row);
    void afterDocumentCommand(bool changed);
    // The layers' thumbnails at this layout's preview size (force: rebuilt even when the size was
    // already right); true when they were rebuilt.
    bool syncThumbnails(bool force);

    IPaneWindow* FDrawWindow = nullptr;
    TPaper* FPaper = nullptr;
    int32_t FDropTarget = -1;
    bool FIsCursorUpper = false;
    bool FIsDropUpper = false;
    std::vector<uint8_t> FBackup;
    std::vector<uint8_t> FTargetList;
    TLayerListDragMode FDragMode = dmNone;
    bool FVisible = false;
    bool FLink = false;
    // The press that began the drag held Ctrl and Shift: a drop copies the dragged layer.
    bool FCopyDrag = false;
    int32_t FLastVisibleRow = -1;
};
