// TkVListView: the owner-drawn item list every list of the program derives from (layers, masks,
// rulers, recent events, swatches, brushes, nibs, gradients, tones). The base knows nothing of the
// items: it asks its subclass how many there are, what each is called, what may be done with it
// and how its preview looks, and keeps the layout (ten of them, from small icons to a one-line
// strip), the drawing into one offscreen image, a vertical scroll bar, the selection and current
// item, the mouse gestures, the generic move, replace, put and duplicate commands built on the
// subclass's create, delete and duplicate, and drags between and within lists. A list only attaches
// to a model that another object owns. Geometry: controls/list_view_geometry.h.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls/appearance.h"
#include "controls/graphic_text.h"
#include "controls/list_view_geometry.h"
#include "controls/memory_graphic.h"
#include "controls/ui/list_drag.h"
#include "controls/ui/popup_base_form.h"

class QLineEdit;
class QMenu;
class QScrollBar;
class QTimer;

class TkVListView : public QWidget, public IListDropTarget {
public:
    explicit TkVListView(QWidget* parent = nullptr);
    ~TkVListView() override;

    // ---- properties ----
    int32_t SelectIndex() const { return GetSelectIndex(); }
    void setSelectIndex(int32_t i) { SetSelectIndex(i); }
    int32_t LastIndex() const { return FLastIndex; }
    int32_t DragIndex() const { return FDragIndex; }
    int32_t DropIndex() const { return FDropIndex; }
    int32_t ItemCount() const { return GetItemCount(); }
    TListViewType ListType() const { return G.type; }
    void setListType(TListViewType t) { SetListType(t); }
    TListViewDirection Direction() const { return G.direction; }
    void setDirection(TListViewDirection d);
    bool Modified() const { return GetModified(); }
    void setModified(bool v) { SetModified(v); }
    TListViewTypes SupportType() const { return FSupportTypes; }
    TListViewCommandTypes SupportCommand() const { return FSupportCommand; }
    void setSupportCommand(TListViewCommandTypes c) { SetSupportCommand(c); }
    bool allows(TListViewCommandType c) const { return (FSupportCommand & c) != 0; }
    bool Checked() const { return FChecked; }
    void setChecked(bool v);
    bool UseSelectPreview() const { return FUseSelectPreview; }
    void setUseSelectPreview(bool v);
    bool DrawItemsNow() const { return FDrawItems; }
    bool Dragging() const { return FDragging; }
    // The list's serial: what a dragged item's record names.
    uint64_t serial() const { return FSerial; }
    // The living list with a serial, nullptr when it is gone.
    static TkVListView* FromSerial(uint64_t serial);
    // The geometry as drawn (item count current).
    const TListGeometry& geometry() const;
    const TMemoryGraphic& itemImage() const { return FImage; }
    const TUIFont& listFont() const { return FFont; }
    // The preset popup opened from the drop button, nullptr while none is open.
    TPopupBaseForm* PopupForm() const { return FPopupForm; }

    std::function<void()> OnChange, OnModified, OnStartDrag, OnEndDrag;
    // The owner sees every drag first: one it accepts (or drops) is its business, not the list's.
    std::function<bool(const TListDrag&, QPoint)> OnDragOver;
    std::function<void(const TListDrag&, QPoint)> OnDragDrop;

    // ---- display ----
    // Brings the current item into view and refreshes the scroll bar; owners call it after they
    // change the model.
    void UpdateDisplayPosition(bool force);
    void UpdateDisplayFirst(int32_t index, bool updt);
    // The wheel over the list (or its pane): one row per notch in the grid layouts; true when it
    // scrolled.
    bool Scroll(Qt::KeyboardModifiers shift, int wheelDelta, QPoint globalPos);
    // Redraws the whole item area (does nothing while it runs or before the list has a size).
    void DrawItems();

    // ---- permission hooks (an invalid Dst stands for the place after the last item) ----
    virtual bool CanPutItem(int32_t dst);
    virtual bool CanDropItem(int32_t dst, TkVListView* srcView, int32_t src);
    virtual bool CanMoveItem(int32_t dst, int32_t src);
    virtual bool CanAppendItem(TkVListView* srcView, int32_t src);
    virtual bool CanInsertItem(int32_t dst, TkVListView* srcView, int32_t src);
    virtual bool CanDeleteItem(int32_t index);
    virtual bool CanDuplicateItem(int32_t dst, TkVListView* srcView, int32_t src);
    virtual bool CanEditItem(int32_t index);
    virtual bool AcceptDropItem(int32_t dst, TkVListView* srcView, int32_t src);

    // ---- commands (true on success; updt scrolls to the result) ----
    virtual bool SelectItem(int32_t dst, bool updt);
    virtual bool CreateItem(bool updt);
    virtual bool DeleteItem(int32_t dst, bool updt);
    virtual bool ReplaceItem(int32_t dst, int32_t src, bool updt);
    virtual bool MoveItem(int32_t dst, int32_t src, bool updt);
    // A copy of item src of this list inserted into dstView before dst (at the end for an invalid dst).
    virtual bool DuplicateItem(TkVListView* dstView, int32_t dst, int32_t src, bool updt);
    bool DuplicateItem(int32_t dst, int32_t src, bool updt) { return DuplicateItem(this, dst, src, updt); }
    bool DuplicateItemOfCurrent(int32_t dst, bool updt) { return DuplicateItem(this, dst, FLastIndex, updt); }
    bool DuplicateItemOfCurrent(TkVListView* dstView, int32_t dst, bool updt)
    {
        return DuplicateItem(dstView, dst, FLastIndex, updt);
    }
    virtual bool PutItem(int32_t dst, bool updt);
    virtual bool EditItemName(int32_t index);
    virtual bool EditItemValue(int32_t index);

    // ---- the model, as the subclass answers ----
    virtual int32_t GetItemCount() const;
    virtual void SetItemCount(int32_t count);
    virtual TListViewItemTypes GetItemType(int32_t index) const;
    virtual TListViewItemStatus GetItemStatus(int32_t index) const;
    virtual std::string GetItemName(int32_t index) const;
    virtual void SetItemName(int32_t index, const std::string& name);
    virtual bool IsValidIndex(int32_t index) const;
    virtual int32_t GetSelectIndex() const;
    virtual void SetSelectIndex(int32_t index);
    virtual bool GetModified() const { return FModified; }
    virtual void SetModified(bool v);

    // ---- geometry ----
    virtual int32_t PointToIndex(int32_t x, int32_t y) const;
    virtual int32_t PointToDropIndex(int32_t x, int32_t y);
    virtual TListHit IsCheckArea(int32_t x, int32_t y) const;
    // Cell of item i in the item image's coordinates.
    virtual TRect GetItemRect(int32_t index) const;
    virtual TRect GetNameRect(int32_t index) const;
    virtual sSize GetPreviewSize(int32_t index) const;
    virtual bool GetValueRect(int32_t index, TRect& r) const;
    sSize GetItemSize() const;
    virtual void SetItemSize(sSize size);
    int32_t GetItemWidth() const { return FWork.GetPrepared() ? FWork.Width() : 0; }
    int32_t GetItemHeight() const { return FWork.GetPrepared() ? FWork.Height() : 0; }
    int32_t GetVisibleCount() const { return geometry().visibleCount(); }
    int32_t GetDisplayCount() const { return geometry().displayCount(); }
    int32_t GetDisplayLast() const { return geometry().displayLast(); }
    bool IsDisplayed(int32_t i) const { return geometry().isDisplayed(i); }
    int32_t scrollPosition() const { return G.scroll.position; }
    bool scrollEnabled() const { return G.scroll.enabled; }
    QScrollBar* scrollBar() const { return FVertScroll; }

    // ---- IListDropTarget ----
    bool ListDragOver(const TListDrag& drag, QPoint local, TListDragState state) override;
    void ListDragDrop(const TListDrag& drag, QPoint local) override;

protected:
    // ---- subclass hooks ----
    virtual void SetListType(TListViewType type);
    virtual void SetSupportCommand(TListViewCommandTypes commands);
    virtual void DoChange();
    virtual void DrawItemsNormal();
    virtual void DrawItemsDrop();
    virtual void DrawItemNormal(int32_t index, TListViewItemStatus state);
    virtual void DrawItemDrop(int32_t index, const TRect& r, TListViewItemStatus state);
    // Paints an item's preview into r of image; the base draws nothing.
    virtual void DrawPreviewIcon(TMemoryGraphic& image, const TRect& r, int32_t index, TListViewItemStatus state);
    virtual void DrawDragPos(int32_t index);
    virtual void DrawIconItem(const TRect& r, int32_t index, TListViewItemStatus state);
    virtual void DrawListItem(const TRect& r, int32_t index, TListViewItemStatus state);
    virtual void DrawTextItem(const TRect& r, int32_t index, TListViewItemStatus state);
    virtual void ShowItemHint(int32_t x, int32_t y);
    virtual void UpdateScrollBar(int32_t index);
    virtual void UpdateScrollBar();
    virtual bool CreatePopupForm() { return false; }
    virtual bool DestroyPopupForm() { return true; }
    // The popup opened from the drop button works on the same model as this list: it hands its
    // selections over while open and, unless it closes accepted, the selection it started with
    // comes back.
    virtual void PopupFormOpen(TPopupBaseForm* form);
    virtual void PopupFormClose(TPopupBaseForm* form);
    virtual void PopupFormSelect();
    void PopupFormUpdateModified();

    // The mouse as the gestures see it (the Qt events forward here); subclasses add theirs
    // around the base handling.
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos);
    virtual void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pos);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos);
    virtual void DblClick(Qt::KeyboardModifiers mods, QPoint pos);
    // The pointer left the list while a drag of its own ran, or the gesture ended some other way.
    virtual void GestureEnded() {}
    // A drag of this list's current item begins (the pointer left the press cell).
    void BeginItemDrag(QPoint global, Qt::KeyboardModifiers mods);
    // The drag-over and drop rules of the base (the subclass decides whom to ask first).
    bool BaseDragOver(TkVListView* source, QPoint local, TListDragState state);
    void BaseDragDrop(TkVListView* source, QPoint local);
    void setDraggingState(bool dragging);
    void setScrollPosition(int32_t p);
    // The work image (one cell) and the item image, for the subclasses' drawing.
    TMemoryGraphic& work() { return FWork; }
    TMemoryGraphic& image() { return FImage; }
    // Draws a name in r of the work image: one line, vertically centred, ending in an ellipsis.
    void DrawName(const std::string& name, TRect r, TColor32 color);
    void SetItemSizes(const sSize sizes[kListViewTypeCount]);
    sSize ItemSizeOf(TListViewType t) const { return FItemSizes[t]; }
    void setSupportTypes(TListViewTypes t) { FSupportTypes = t; }
    void setUseCheckBoard(bool v) { FUseCheckBoard = v; }
    // Sets the command set without the frame, margin and highlight rules (the event list).
    void setSupportCommandRaw(TListViewCommandTypes c) { FSupportCommand = c; }

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void enterEvent(QEnterEvent* e) override;

    // The layout state, item count refreshed.
    TListGeometry& geo();

    mutable TListGeometry G;
    TRect FCheckRect{2, 2, 2, 2};
    bool FPadding = false, FBorder = false, FHilight = false;
    bool FChecked = false;
    bool FDown = false;
    bool FDragging = false;
    bool FDragScrollbar = false;
    int32_t FSelectIndex = -1;
    int32_t FLastIndex = -1;
    int32_t FDragIndex = -1;
    int32_t FDropIndex = -1;
    int32_t FHintIndex = -1;
    TGlyphState FLeftArrowState = gsNone, FRightArrowState = gsNone, FCheckState = gsNone;
    QPoint FLastPos{65536, 65536};
    bool FLastAccept = false;
    TColor32 FCheckColor1 = kCheckColor1, FCheckColor2 = kCheckColor2;
    sSize FCheckSize = kCheckSize;
    QPointer<TPopupBaseForm> FPopupForm;

private:
    void showPopupForm();
    void applyBounds();
    void syncScrollBar();
    void redrawDropButton();
    void updateHover(QPoint pos);
    void scrollTimerTick();
    void onScrollValue(int value);
    // Drives the drag of this list's item while the button stays down; true when one runs.
    bool followDrag(QPoint pos, Qt::KeyboardModifiers mods);
    void endDrag(bool drop, QPoint pos, Qt::KeyboardModifiers mods);
    void composeCell(const TRect& at);

    uint64_t FSerial;
    TMemoryGraphic FImage;
    TMemoryGraphic FWork;
    TMemoryGraphic FButton;
    QScrollBar* FVertScroll = nullptr;
    QTimer* FScrollTimer = nullptr;
    QLineEdit* FNameEditBox = nullptr;
    TListViewTypes FSupportTypes = 0;
    sSize FItemSizes[kListViewTypeCount];
    TListViewCommandTypes FSupportCommand = 0;
    bool FModified = false;
    bool FUseCheckBoard = false;
    bool FUseSelectPreview = true;
    bool FDrawItems = false;
    bool FSettingScroll = false;
    TUIFont FFont;
    std::unique_ptr<TListDrag> FDrag;
    // Where the pointer last was during a drag over this list (the auto-scroll reads it).
    QPoint FDragPointer;
};

// The list layouts offered, checked for the list's own when the menu opens and offered while
// enabled answers true then (always when empty); choose sets one (the list's own setter when empty).
using TListTypeItems = std::vector<std::pair<TListViewType, const char*>>;
void AddListTypeItems(QMenu* menu, TkVListView* list, const TListTypeItems& items,
                      std::function<void(TListViewType)> choose = {}, std::function<bool()> enabled = {});
