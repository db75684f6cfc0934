/*
 * Implements the scrolling item list on which concrete lists are built: it lays out and draws the
 * cells and handles the mouse, a popup holding a second list, and drags within and between lists.
 * Subclasses supply the items through virtual getters, and geo() copies their count into the
 * geometry G before it is used. Changes to the view end in DrawItems, which renders the cells in
 * FWork, gathers them in FImage and schedules paintEvent to show it. A press records FLastIndex
 * and FDown, a move into another cell starts a drag, and the release delivers the drop before
 * MouseUp clears that state.
 */
#include "controls/ui/list_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <typeinfo>
#include <unordered_map>

#include "base/resource_strings.h"
#include "base/warning.h"
#include "controls/ui/qt_graphic.h"
#include "controls/ui_fonts.h"

namespace {

// Drag records name their source list by serial instead of by pointer, so a record whose list has
// been destroyed resolves to nullptr in FromSerial and not to a dangling address.
std::unordered_map<uint64_t, TkVListView*>& Registry()
{
    static std::unordered_map<uint64_t, TkVListView*> lists;
    return lists;
}
// Serials start at 1 and only go up, so a new list does not inherit the number of a destroyed one,
// and the 0 that the drop handlers start with matches no list.
uint64_t g_nextSerial = 1;

bool Contains(const TRect& r, int32_t x, int32_t y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// The guard that keeps a redraw from starting another one inside it.
struct SFlagScope {
    bool& f;
    explicit SFlagScope(bool& flag) : f(flag) { f = true; }
    ~SFlagScope() { f = false; }
};

}  // namespace

TkVListView::TkVListView(QWidget* parent) : QWidget(parent), FSerial(g_nextSerial++)
{
    EnsureControlLibrary();
    Registry()[FSerial] = this;
    FFont = DefaultUIFont();
    setFont(UIQFont(FFont));
    // Without tracking, moves arrive only while a button is held, and the hover arrows and item
    // hints would not follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    std::copy(std::begin(kListItemSizes), std::end(kListItemSizes), FItemSizes);
    FImage.setColor(SysColor32GrayText);
    FWork.setColor(SysColor32BtnFace);
    FWork.SetSize(32, 32);
    G.item = {32, 32};
    FButton.setColor(SysColor32BtnFace);
    FVertScroll = new QScrollBar(Qt::Vertical, this);
    FVertScroll->setFocusPolicy(Qt::NoFocus);
    FVertScroll->setRange(0, 0);
    FVertScroll->setPageStep(1);
    FVertScroll->setSingleStep(1);
    FVertScroll->setEnabled(false);
    QObject::connect(FVertScroll, &QScrollBar::valueChanged, this, [this](int v) { onScrollValue(v); });
    // While the slider is held, UpdateDisplayPosition leaves the view alone; otherwise a refresh
    // could jump back to the selected item in the middle of the user's scrolling.
    QObject::connect(FVertScroll, &QScrollBar::sliderPressed, this, [this] { FDragScrollbar = true; });
    QObject::connect(FVertScroll, &QScrollBar::sliderReleased, this, [this] { FDragScrollbar = false; });
    FScrollTimer = new QTimer(this);
    FScrollTimer->setInterval(500);
    QObject::connect(FScrollTimer, &QTimer::timeout, this, [this] { scrollTimerTick(); });
    FNameEditBox = new QLineEdit(this);
    FNameEditBox->hide();
    FNameEditBox->setMaxLength(32766);
}

TkVListView::~TkVListView()
{
    // Unregistered first, so a target told of the cancelled drag can no longer look this list up
    // by its serial. The cancel has to happen here, while the members still exist, because this
    // list may itself be the target that gets the leave call.
    Registry().erase(FSerial);
    if (FDrag) FDrag->cancel();
}

TkVListView* TkVListView::FromSerial(uint64_t serial)
{
    const auto it = Registry().find(serial);
    return it == Registry().end() ? nullptr : it->second;
}

TListGeometry& TkVListView::geo()
{
    // The count belongs to the subclass and can change at any time, so it is read again here. Code
    // that uses G.count directly relies on an earlier geo() or geometry() call in the same
    // operation.
    G.count = GetItemCount();
    return G;
}

const TListGeometry& TkVListView::geometry() const
{
    G.count = GetItemCount();
    return G;
}

// ---------------------------------------------------------------- properties

void TkVListView::setDirection(TListViewDirection d)
{
    if (d == G.direction) return;
    G.direction = d;
    // In the row layouts the direction changes where the items sit, so the view is brought back to
    // the current item; the other layouts are just redrawn.
    if (IsGridLayout(G.type) && !IsIconLayout(G.type)) UpdateDisplayPosition(true);
    else DrawItems();
}

void TkVListView::setChecked(bool v)
{
    if (G.type != lvCheckDrop || v == FChecked) return;
    FChecked = v;
    redrawDropButton();
    DoChange();
}

void TkVListView::setUseSelectPreview(bool v)
{
    if (v == FUseSelectPreview) return;
    FUseSelectPreview = v;
    DrawItems();
}

void TkVListView::SetSupportCommand(TListViewCommandTypes commands)
{
    if (commands == FSupportCommand) return;
    FSupportCommand = commands;
    const bool sel = (commands & lvcSelect) != 0;
    // Border, padding and highlight all follow the select permission and overwrite earlier
    // settings, so a list that wants another mix has to set them after this call.
    FBorder = FPadding = FHilight = sel;
    DrawItems();
}

void TkVListView::SetItemSizes(const sSize sizes[kListViewTypeCount])
{
    std::copy(sizes, sizes + kListViewTypeCount, FItemSizes);
}

void TkVListView::DoChange()
{
    if (OnChange) OnChange();
}

void TkVListView::SetModified(bool v)
{
    FModified = v;
    if (FPopupForm && FPopupForm->PopupListView()) FPopupForm->PopupListView()->setModified(v);
    if (OnModified) OnModified();
}

// ---------------------------------------------------------------- popup

void TkVListView::showPopupForm()
{
    FPopupForm->OnPopupOpen = [this](TPopupBaseForm* f) { PopupFormOpen(f); };
    FPopupForm->OnPopupClose = [this](TPopupBaseForm* f) { PopupFormClose(f); };
    const QPoint at = mapToGlobal(QPoint(0, height()));
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const TRect exclude{origin.x(), origin.y(), origin.x() + width(), origin.y() + height()};
    FPopupForm->ShowPopUp(at.x(), at.y(), &exclude);
}

void TkVListView::PopupFormOpen(TPopupBaseForm* form)
{
    TkVListView* list = form ? form->PopupListView() : nullptr;
    if (list == nullptr) return;
    list->setModified(GetModified());
    list->OnChange = [this] { PopupFormSelect(); };
    list->OnModified = [this] { PopupFormUpdateModified(); };
}

void TkVListView::PopupFormClose(TPopupBaseForm* form)
{
    if (form == nullptr) return;
    // Changes are passed on while the popup is open, so any result but acceptance has to put the
    // remembered index back; the base ignores that index when it is no longer valid.
    if (form->PopupResult() == kPopupAccepted) DoChange();
    else SetSelectIndex(form->PopupOldIndex());
    UpdateDisplayPosition(true);
    if (TkVListView* list = form->PopupListView()) {
        list->OnChange = nullptr;
        list->OnModified = nullptr;
    }
    // Destroyed last, as the form and its list are used up to this point. The callbacks are
    // cleared before, so a closing popup does not call back into this list.
    DestroyPopupForm();
}

void TkVListView::PopupFormSelect()
{
    SetSelectIndex(GetSelectIndex());
    UpdateDisplayPosition(true);
    DoChange();
}

void TkVListView::PopupFormUpdateModified()
{
    if (FPopupForm && FPopupForm->PopupListView()) FModified = FPopupForm->PopupListView()->GetModified();
}

// ---------------------------------------------------------------- layout

void TkVListView::SetListType(TListViewType type)
{
    if (!(FSupportTypes & LvTypeBit(type))) return;
    G.type = type;
    G.inner = TListGeometry::InnerRect(type, width(), height());
    sSize size;
    // Icon cells take both sides from the size table, rows take only the height and fill the
    // width, and the drop layouts fill the whole area. lvDropMulti asks for square cells: an area
    // 200 by 40 gives 40 by 40.
    if (IsIconLayout(type)) {
        FVertScroll->show();
        size = FItemSizes[type];
    } else if (IsGridLayout(type)) {
        FVertScroll->show();
        size = {G.areaWidth(), FItemSizes[type].y};
    } else {
        FVertScroll->hide();
        size = {G.areaWidth(), G.areaHeight()};
        if (type == lvDropMulti) size = {G.areaHeight(), G.areaHeight()};
        if (type == lvCheckDrop) {
            const TMemoryGraphic& box = AppearanceManager().GetCheckBoxImage(FChecked, FCheckState);
            const int32_t top = G.inner.Top + (G.areaHeight() - box.Height()) / 2;
            FCheckRect = {G.inner.Left + 1, top, G.inner.Left + 1 + box.Width(), top + box.Height()};
        }
        redrawDropButton();
    }
    // The image is sized before SetItemSize, which may already redraw into it.
    FImage.SetSize(std::max(G.areaWidth(), 4), std::max(G.areaHeight(), 4));
    SetItemSize(size);
    DrawItems();
}

sSize TkVListView::GetItemSize() const
{
    return FWork.GetPrepared() ? sSize{FWork.Width(), FWork.Height()} : sSize{0, 0};
}

void TkVListView::SetItemSize(sSize size)
{
    if (!FWork.GetPrepared()) return;
    const sSize ws = G.workSizeFor(size);
    if (ws.x == FWork.Width() && ws.y == FWork.Height()) {
        G.item = ws;
        return;
    }
    FWork.SetSize(ws.x, ws.y);
    G.item = {FWork.Width(), FWork.Height()};
    UpdateDisplayPosition(true);
}

void TkVListView::applyBounds()
{
    // The counterpart of SetListType for a changed widget size: rows stretch to the new width and
    // keep their height, drop layouts ask for the new height, and icon cells stay as they are. The
    // lower limits of 1 keep the images and the scroll bar from getting a zero or negative size in
    // a tiny widget.
    G.inner = TListGeometry::InnerRect(G.type, width(), height());
    FButton.SetSize(kListDropButtonWidth, std::max(G.areaHeight(), 1));
    FVertScroll->setGeometry(G.inner.Right, G.inner.Top, kListScrollBarWidth, std::max(G.areaHeight(), 1));
    FImage.SetSize(std::max(G.areaWidth(), 1), std::max(G.areaHeight(), 1));
    if (IsGridLayout(G.type) && !IsIconLayout(G.type)) {
        SetItemSize({G.areaWidth(), GetItemHeight()});
    } else if (G.type == lvDrop || G.type == lvDropMulti || G.type == lvCheckDrop) {
        SetItemSize({GetItemWidth(), G.areaHeight()});
        if (G.type == lvCheckDrop) {
            const TMemoryGraphic& box = AppearanceManager().GetCheckBoxImage(FChecked, FCheckState);
            const int32_t top = G.inner.Top + (G.areaHeight() - box.Height()) / 2;
            FCheckRect = {G.inner.Left + 1, top, G.inner.Left + 1 + box.Width(), top + box.Height()};
        }
        redrawDropButton();
    }
    // Needed here too, since SetItemSize returns early for an unchanged cell size although the
    // visible range may have changed.
    UpdateDisplayPosition(true);
}

void TkVListView::resizeEvent(QResizeEvent*) { applyBounds(); }

// ---------------------------------------------------------------- scrolling

void TkVListView::syncScrollBar()
{
    // setRange and setValue emit valueChanged; the flag makes onScrollValue ignore those, as they
    // only mirror G.scroll. The range goes first because the bar clamps a value to the range it
    // has at that time.
    FSettingScroll = true;
    FVertScroll->setEnabled(G.scroll.enabled);
    FVertScroll->setRange(G.scroll.min, G.scroll.maxPosition());
    FVertScroll->setPageStep(std::max(1, G.scroll.page));
    FVertScroll->setValue(G.scroll.position);
    FSettingScroll = false;
}

void TkVListView::onScrollValue(int value)
{
    if (FSettingScroll) return;
    if (geo().setPosition(value)) DrawItems();
    if (FVertScroll->value() != G.scroll.position) syncScrollBar();
}

void TkVListView::setScrollPosition(int32_t p)
{
    if (geo().setPosition(p)) {
        syncScrollBar();
        DrawItems();
    }
}

void TkVListView::UpdateScrollBar()
{
    geo().updateScroll(allows(lvcAppend));
    if (G.count == 0) FDragScrollbar = false;
    syncScrollBar();
    DrawItems();
}

void TkVListView::UpdateScrollBar(int32_t index)
{
    geo().updateScroll(index, allows(lvcAppend));
    syncScrollBar();
    DrawItems();
}

void TkVListView::UpdateDisplayPosition(bool force)
{
    const int32_t n = geo().count;
    if (n > 0) {
        // A held slider wins: this call then neither scrolls nor redraws.
        if (FDragScrollbar) return;
        const int32_t cur = allows(lvcSelect) ? SelectIndex() : FLastIndex;
        if (IsGridLayout(G.type)) {
            if (force)
                UpdateScrollBar(cur);
            else
                UpdateScrollBar();
        } else {
            UpdateDisplayFirst(cur, true);
        }
        if (FPopupForm && FPopupForm->PopupListView()) FPopupForm->PopupListView()->UpdateDisplayPosition(true);
    } else {
        UpdateScrollBar();
    }
}

void TkVListView::UpdateDisplayFirst(int32_t index, bool updt)
{
    geo().updateDisplayFirst(index);
    if (updt) DrawItems();
}

bool TkVListView::Scroll(Qt::KeyboardModifiers, int wheelDelta, QPoint globalPos)
{
    if (!IsGridLayout(G.type) || !rect().contains(mapFromGlobal(globalPos)) || !G.scroll.enabled) return false;
    // One step per wheel event whatever the size of the turn: deltas of 120 and 240 both ask for
    // one position back.
    setScrollPosition(G.scroll.position + (wheelDelta > 0 ? -1 : 1));
    return true;
}

void TkVListView::wheelEvent(QWheelEvent* e)
{
    if (Scroll(e->modifiers(), e->angleDelta().y(), e->globalPosition().toPoint()))
        e->accept();
    else
        e->ignore();
}

void TkVListView::scrollTimerTick()
{
    int32_t interval = 500;
    // The interval goes in as 500 and DragScrollStep can change how soon the next tick comes. Step
    // 0 means no scrolling at this pointer position and stops the timer; the next drag move starts
    // it again through setDraggingState.
    const int32_t step = DragScrollStep(FDragPointer.y(), G.inner.Top, G.inner.Bottom, GetItemHeight(), interval);
    if (step == 0) {
        FScrollTimer->stop();
        return;
    }
    setScrollPosition(G.scroll.position + step);
    FScrollTimer->setInterval(interval);
    if (FDragging) {
        // The items moved under a pointer that stood still, so the insertion index has to be
        // worked out again.
        PointToDropIndex(FDragPointer.x(), FDragPointer.y());
        DrawItems();
    }
}

void TkVListView::setDraggingState(bool dragging)
{
    FDragging = dragging;
    if (dragging) {
        // Started only when stopped, so frequent drag moves do not keep pushing the next scroll
        // tick back.
        if (!FScrollTimer->isActive()) FScrollTimer->start();
        setToolTip(QString());
    } else {
        FScrollTimer->stop();
    }
}

// ---------------------------------------------------------------- the model (base answers)

int32_t TkVListView::GetItemCount() const { return 0; }
void TkVListView::SetItemCount(int32_t) {}
// The base answer is the full set of restrictions, so the permission checks built on it refuse
// until a subclass answers otherwise.
TListViewItemTypes TkVListView::GetItemType(int32_t) const { return kAllItemRestrictions; }
std::string TkVListView::GetItemName(int32_t) const { return {}; }
void TkVListView::SetItemName(int32_t, const std::string&) {}
bool TkVListView::IsValidIndex(int32_t index) const { return index >= 0 && index < GetItemCount(); }

int32_t TkVListView::GetSelectIndex() const { return allows(lvcSelect) ? FSelectIndex : -1; }

void TkVListView::SetSelectIndex(int32_t index)
{
    // An invalid index changes nothing and raises no OnChange. A valid one raises it even when it
    // is already selected, and lists without selection still remember it in FLastIndex.
    if (!IsValidIndex(index)) return;
    if (allows(lvcSelect)) FSelectIndex = index;
    FLastIndex = index;
    DoChange();
}

TListViewItemStatus TkVListView::GetItemStatus(int32_t index) const
{
    const bool busy = FDown || FDragging;
    const bool current = index == FLastIndex && busy;
    const bool selected = index == SelectIndex();
    TListViewItemStatus s = 0;
    if (current) s |= lviDragTarget;
    if (selected) s |= lviSelect;
    return s;
}

// ---------------------------------------------------------------- permissions

bool TkVListView::CanPutItem(int32_t dst) { return !(GetItemType(dst) & lviFixedIndex); }

bool TkVListView::CanDropItem(int32_t dst, TkVListView* srcView, int32_t src)
{
    if (srcView == nullptr || (srcView->GetItemType(src) & lviDisableDrag)) return false;
    // Within one list a drop is a move; between lists it inserts at an existing index and
    // otherwise appends, as when dst equals the item count.
    if (srcView == this) return CanMoveItem(dst, src);
    return IsValidIndex(dst) ? CanInsertItem(dst, srcView, src) : CanAppendItem(srcView, src);
}

bool TkVListView::CanMoveItem(int32_t dst, int32_t src)
{
    // dst counts gaps, not items: for item 2 the gaps 2 and 3 both lie beside it and would leave
    // the order as it is, so they are refused. dst may equal the item count, so GetItemType
    // overrides can be asked about an index past the last item.
    return IsValidIndex(src) && dst != src && dst != src + 1 && !(GetItemType(src) & lviFixedIndex) &&
           !(GetItemType(dst) & lviFixedIndex);
}

bool TkVListView::CanAppendItem(TkVListView* srcView, int32_t src) { return srcView && srcView->IsValidIndex(src); }

bool TkVListView::CanInsertItem(int32_t dst, TkVListView* srcView, int32_t src)
{
    return srcView && srcView->IsValidIndex(src) && dst != src && dst != src + 1 && !(GetItemType(dst) & lviFixedIndex);
}

bool TkVListView::CanDeleteItem(int32_t index) { return IsValidIndex(index) && !(GetItemType(index) & lviFixedIndex); }

bool TkVListView::CanDuplicateItem(int32_t dst, TkVListView* srcView, int32_t src)
{
    return !(GetItemType(dst) & lviFixedIndex) && srcView && srcView->IsValidIndex(src);
}

bool TkVListView::CanEditItem(int32_t index) { return IsValidIndex(index) && !(GetItemType(index) & lviFixedValue); }

bool TkVListView::AcceptDropItem(int32_t dst, TkVListView* srcView, int32_t src) { return CanDropItem(dst, srcView, src); }

// ---------------------------------------------------------------- commands

bool TkVListView::SelectItem(int32_t dst, bool updt)
{
    if (!IsValidIndex(dst)) return false;
    SetSelectIndex(dst);
    if (updt) UpdateDisplayPosition(true);
    return true;
}

bool TkVListView::CreateItem(bool) { return false; }
bool TkVListView::DeleteItem(int32_t, bool) { return false; }
bool TkVListView::DuplicateItem(TkVListView*, int32_t, int32_t, bool) { return false; }

bool TkVListView::MoveItem(int32_t dst, int32_t src, bool updt)
{
    dst = std::clamp(dst, 0, GetItemCount());
    if (!CanMoveItem(dst, src)) return false;
    // Copying before deleting means a refused copy leaves the list as it was, with no item lost.
    if (!DuplicateItem(this, dst, src, false)) return false;
    // The source now sits one further up when the copy went below it.
    const int32_t old = src >= dst ? src + 1 : src;
    if (!DeleteItem(old, false)) {
        // Both would stay otherwise: the copy goes again and the list is as it was.
        DeleteItem(dst, false);
        return false;
    }
    // Removing a source below the gap shifts the copy down by one: moving item 1 to gap 3 puts the
    // copy at 3, deletes 1 and selects 2. Moving item 3 to gap 1 deletes at 4 and selects 1.
    SelectItem(src < dst ? dst - 1 : dst, updt);
    return true;
}

bool TkVListView::ReplaceItem(int32_t dst, int32_t src, bool updt)
{
    if (dst == src || !IsValidIndex(dst)) return false;
    // The copy goes in at dst and pushes the old item to dst + 1, which is then deleted. For dst 2
    // the old item is removed at 3; if that fails, the copy at 2 is taken out again.
    if (!DuplicateItem(this, dst, src, false)) return false;
    if (dst + 1 < GetItemCount() && !DeleteItem(dst + 1, false)) {
        DeleteItem(dst, false);
        return false;
    }
    SelectItem(dst, updt);
    return true;
}

bool TkVListView::PutItem(int32_t dst, bool updt)
{
    if (IsValidIndex(dst)) return ReplaceItem(dst, FLastIndex, updt);
    return DuplicateItem(this, dst, FLastIndex, updt);
}

bool TkVListView::EditItemName(int32_t) { return false; }
bool TkVListView::EditItemValue(int32_t) { return false; }

// ---------------------------------------------------------------- geometry

int32_t TkVListView::PointToIndex(int32_t x, int32_t y) const
{
    const TListGeometry& g = geometry();
    // These layouts show a single item, so the point is not examined: even one outside the widget
    // yields the selected index. Code that needs the point to lie on the item also asks
    // IsCheckArea.
    if (g.type == lvDrop || g.type == lvCheckDrop) return SelectIndex();
    if (g.type == lvDropMulti) return g.pointToIndexDropMulti(x, y, allows(lvcSelect) ? SelectIndex() : FLastIndex);
    return g.pointToIndexGrid(x, y);
}

int32_t TkVListView::PointToDropIndex(int32_t x, int32_t y)
{
    // The result is also kept in FDropIndex, which the drop marker and BaseDragDrop use
    // afterwards.
    FDropIndex = geo().pointToDropIndex(x, y);
    return FDropIndex;
}

TListHit TkVListView::IsCheckArea(int32_t x, int32_t y) const
{
    const TListGeometry& g = geometry();
    const bool inside = Contains(g.inner, x, y);
    return ListHitTest(g, width(), x, y, inside && IsValidIndex(PointToIndex(x, y)), FCheckRect);
}

TRect TkVListView::GetItemRect(int32_t index) const
{
    const TListGeometry& g = geometry();
    if (IsDropLayout(g.type)) return g.itemRectDrop(index, allows(lvcSelect) ? SelectIndex() : FLastIndex);
    return g.itemRectGrid(index);
}

TRect TkVListView::GetNameRect(int32_t index) const
{
    // Layouts that show no name return an empty rectangle, so no click in them can start name
    // editing.
    if (IsIconLayout(G.type) || !IsGridLayout(G.type)) return {0, 0, 0, 0};
    TRect r = GetItemRect(index);
    if (IsListLayout(G.type)) {
        // The thumbnail takes a square as wide as the row is high, followed by 3 pixels of margin:
        // a 32 pixel row starting at 0 has its name from 35.
        r.Left += (r.Bottom - r.Top) + 3;
        r.Right -= 3;
    } else {
        r.Left += 3;
        r.Right -= 3;
    }
    TRect text{0, 0, 0, 0};
    TMemoryGraphic probe;
    // Measures without drawing, so the result covers the text itself, and a click on the blank
    // rest of the row does not start name editing.
    probe.DrawText(GetItemName(index), text, FFont, SysColor32WindowText, kDT_CALCRECT | kDT_SINGLELINE);
    const int32_t w = text.Right - text.Left, h = text.Bottom - text.Top;
    const int32_t top = r.Top + (r.Bottom - r.Top - h) / 2;
    return {r.Left, top, std::min(r.Right, r.Left + w), top + h};
}

sSize TkVListView::GetPreviewSize(int32_t) const
{
    const int32_t s = std::max(0, PreviewSide(GetItemHeight(), FPadding, FBorder));
    return {s, s};
}

bool TkVListView::GetValueRect(int32_t, TRect&) const { return false; }

// ---------------------------------------------------------------- drawing

void TkVListView::DrawItems()
{
    // Drawing runs subclass code, which may ask for another redraw; that inner call is dropped
    // instead of recursing.
    if (FDrawItems || !FImage.GetPrepared()) return;
    SFlagScope guard(FDrawItems);
    FImage.setColor(SysColor32GrayText);
    FImage.Clear();
    const int32_t n = geo().count;
    if (n > 0) {
        switch (G.type) {
            case lvDrop:
                // The shown item is passed as selected whatever GetItemStatus would say, since
                // DrawItemDrop darkens cells without lviSelect.
                DrawItemDrop(SelectIndex(), {0, 0, FImage.Width(), FImage.Height()}, lviSelect);
                break;
            case lvCheckDrop: {
                DrawItemDrop(SelectIndex(), {0, 0, FImage.Width(), FImage.Height()}, lviSelect);
                const TMemoryGraphic& box = AppearanceManager().GetCheckBoxImage(FChecked, FCheckState);
                FImage.BlendImage(FCheckRect.Left - G.inner.Left, FCheckRect.Top - G.inner.Top, box.Width(),
                                  box.Height(), box, 0, 0, BlendNormal, BlendKeep);
                break;
            }
            case lvDropMulti: DrawItemsDrop(); break;
            default: DrawItemsNormal(); break;
        }
    }
    // Only schedules a paint, so several redraws within one event reach the screen once.
    update(G.inner.Left, G.inner.Top, G.areaWidth(), G.areaHeight());
}

void TkVListView::DrawItemsNormal()
{
    const int32_t n = G.count;
    // The items at two opposite corners bound the visible range. Bottom-up lists give them in
    // reverse order, hence the swap, and the clamp covers corners that lie past the items. n must
    // be at least 1, because std::clamp needs a lower limit not above the upper one; DrawItems
    // makes sure of that.
    int32_t a = PointToIndex(G.inner.Left, G.inner.Top);
    int32_t b = PointToIndex(G.inner.Right - 1, G.inner.Bottom - 1);
    if (a > b) std::swap(a, b);
    a = std::clamp(a, 0, n - 1);
    b = std::clamp(b, 0, n - 1);
    for (int32_t i = a; i <= b; ++i) DrawItemNormal(i, GetItemStatus(i));
    if (FDragging && FLastAccept) DrawDragPos(FDropIndex);
}

void TkVListView::composeCell(const TRect& at)
{
    const int32_t w = FWork.Width(), h = FWork.Height();
    if (FUseCheckBoard) {
        // The pattern is laid first and the cell blended over it, so transparent parts of FWork
        // show the board; without a board the cell simply replaces what was there.
        FImage.FillCheckBoard(at, {FCheckSize.x, FCheckSize.y}, FCheckColor1, FCheckColor2, BlendReplace, BlendKeep);
        FImage.BlendImage(at.Left, at.Top, w, h, FWork, 0, 0, BlendNormal, BlendKeep);
    } else {
        FImage.BlendImage(at.Left, at.Top, w, h, FWork, 0, 0, BlendReplace, BlendKeep);
    }
}

void TkVListView::DrawItemNormal(int32_t index, TListViewItemStatus state)
{
    const int32_t w = FWork.Width(), h = FWork.Height();
    FWork.DrawRectangle({0, 0, w, h}, 1, SysColor32WindowFrame, BlendReplace, BlendReplace);
    // One pixel short at the right and bottom, so the frame colour stays visible there as a
    // separating line: in a 32 by 32 cell the fill covers 0 to 30 and leaves column and row 31.
    const TRect r{0, 0, w - 1, h - 1};
    TColor32 bg = SysColor32BtnFace;
    if ((state & lviSelect) && FUseSelectPreview)
        bg = SysColor32Highlight;
    else if (state & lviDragTarget)
        bg = SysColor32Window;
    else if (state & lviDropTarget)
        bg = MakeColor32(242, 228, 215, 255);
    FWork.FillRectangle(r, bg, BlendReplace, BlendReplace);
    if (IsIconLayout(G.type))
        DrawIconItem(r, index, state);
    else if (IsListLayout(G.type))
        DrawListItem(r, index, state);
    else
        DrawTextItem(r, index, state);
    if (state & lviDragTarget) FWork.DrawRectangle(r, 1, SysColor32Highlight, BlendReplace, BlendKeep);
    composeCell(GetItemRect(index));
}

namespace {

TColor32 PreviewFrameColor(TListViewItemStatus state, bool useSelectPreview)
{
    if ((state & lviSelect) && useSelectPreview) return SysColor32HighlightText;
    if (state & lviDragTarget) return SysColor32WindowText;
    return SysColor32GrayText;
}

TRect CentredSquare(const TRect& r, sSize s)
{
    const int32_t left = r.Left + (r.Right - r.Left - s.x) / 2, top = r.Top + (r.Bottom - r.Top - s.y) / 2;
    return {left, top, left + s.x, top + s.y};
}

}  // namespace

void TkVListView::DrawIconItem(const TRect& r, int32_t index, TListViewItemStatus state)
{
    const sSize ps = GetPreviewSize(index);
    if (ps.x <= 0 || ps.y <= 0) return;
    const TRect sq = CentredSquare(r, ps);
    // The frame lies one pixel outside the square, so the preview drawn next does not cover it.
    if (FBorder)
        FWork.DrawRectangle({sq.Left - 1, sq.Top - 1, sq.Right + 1, sq.Bottom + 1}, 1,
                            PreviewFrameColor(state, FUseSelectPreview), BlendReplace, BlendKeep);
    DrawPreviewIcon(FWork, sq, index, state);
}

void TkVListView::DrawListItem(const TRect& r, int32_t index, TListViewItemStatus state)
{
    const int32_t h = r.Bottom - r.Top;
    DrawIconItem({r.Left, r.Top, r.Left + h, r.Bottom}, index, state);
    DrawTextItem({r.Left + h, r.Top, r.Right, r.Bottom}, index, state);
}

void TkVListView::DrawName(const std::string& name, TRect r, TColor32 color)
{
    // kDT_NOPREFIX keeps an ampersand in a name as it is instead of underlining the next letter.
    FWork.DrawText(name, r, FFont, color, kDT_LEFT | kDT_VCENTER | kDT_SINGLELINE | kDT_END_ELLIPSIS | kDT_NOPREFIX);
}

void TkVListView::DrawTextItem(const TRect& r, int32_t index, TListViewItemStatus state)
{
    const TColor32 c = ((state & lviSelect) && FUseSelectPreview) ? SysColor32HighlightText : SysColor32WindowText;
    DrawName(GetItemName(index), {r.Left + 3, r.Top, r.Right - 3, r.Bottom}, c);
}

void TkVListView::DrawPreviewIcon(TMemoryGraphic&, const TRect&, int32_t, TListViewItemStatus) {}

void TkVListView::DrawDragPos(int32_t index)
{
    const int32_t n = G.count;
    index = std::clamp(index, 0, n);
    const TColor32 c = SysColor32WindowFrame;
    auto bar = [this, c](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        FImage.FillRectangle({x0, y0, x1 + 1, y1 + 1}, c, BlendReplace, BlendKeep);
    };
    // The cell of the insertion index (for n, the cell after the last item).
    TRect cell = G.itemRectGrid(index);
    // No item has index n, so its cell is derived from the last one. With three rows of 32 pixels
    // from the top, the last cell 64 to 96 becomes 96 to 128 and the marker lands at 96.
    if (index == n && n > 0) {
        const TRect last = G.itemRectGrid(n - 1);
        const int32_t h = last.Bottom - last.Top;
        cell = last;
        if (!IsIconLayout(G.type)) {
            const int32_t dy = G.direction == lvdTopDown ? h : -h;
            cell.Top += dy;
            cell.Bottom += dy;
        }
    }
    if (!IsIconLayout(G.type)) {
        // Bottom-up lists have their lower indices further down, so the gap before an item is its
        // lower edge.
        const int32_t B = G.direction == lvdTopDown ? cell.Top : cell.Bottom;
        const int32_t L = cell.Left, R = cell.Right;
        bar(L, B - 4, L, B + 2);
        bar(R - 1, B - 4, R - 1, B + 2);
        bar(L + 1, B - 3, L + 1, B + 1);
        bar(R - 2, B - 3, R - 2, B + 1);
        bar(L + 2, B - 2, R - 3, B);
        return;
    }
    const int32_t h = cell.Bottom - cell.Top;
    int32_t X = cell.Left, Y = cell.Top;
    if (index == n && n > 0) {
        const TRect last = G.itemRectGrid(n - 1);
        X = last.Right;
        Y = last.Top;
    }
    bar(X, Y + 1, X, Y + h - 3);
    bar(X, Y - 1, X + 2, Y - 1);
    bar(X, Y + h - 1, X + 2, Y + h - 1);
    bar(X, Y, X + 1, Y);
    bar(X, Y + h - 2, X + 1, Y + h - 2);
    // The gap between two icons is marked on both sides. The left neighbour can be the last cell
    // of the row above, so its half is placed from its own rectangle; index 0 has no such
    // neighbour and gets one half only.
    if (index > 0) {
        const TRect prev = G.itemRectGrid(index - 1);
        const int32_t E = prev.Left + (prev.Right - prev.Left), Yp = prev.Top;
        bar(E - 2, Yp + 1, E - 1, Yp + h - 3);
        bar(E - 4, Yp - 1, E - 1, Yp - 1);
        bar(E - 4, Yp + h - 1, E - 1, Yp + h - 1);
        bar(E - 3, Yp, E - 1, Yp);
        bar(E - 3, Yp + h - 2, E - 1, Yp + h - 2);
    }
}

void TkVListView::DrawItemsDrop()
{
    const int32_t n = G.count;
    const int32_t first = G.displayFirst, last = G.displayLast();
    if (last < first) return;
    const int32_t s = allows(lvcSelect) ? SelectIndex() : FLastIndex;
    const int32_t m = std::clamp(s, first, last);
    // Neighbours are drawn from the outside in and the middle cell last, so that it ends up on top
    // where cells overlap: with first 0, last 4 and m 2 the order is 0, 1, 4, 3, 2.
    for (int32_t a = first; a < m; ++a) DrawItemDrop(a, G.itemRectDrop(a, m), GetItemStatus(a));
    for (int32_t a = last; a > m; --a) DrawItemDrop(a, G.itemRectDrop(a, m), GetItemStatus(a));
    DrawItemDrop(m, G.itemRectDrop(m, m), GetItemStatus(m));
    const TMemoryGraphic& left = AppearanceManager().GetArrowImage(2, FLeftArrowState);
    const TMemoryGraphic& right = AppearanceManager().GetArrowImage(3, FRightArrowState);
    if (first > 0)
        FImage.BlendImage(1, (FImage.Height() - left.Height()) / 2, left.Width(), left.Height(), left, 0, 0,
                          BlendNormal, BlendKeep);
    if (last < n - 1)
        FImage.BlendImage(FImage.Width() - right.Width() - 1, (FImage.Height() - right.Height()) / 2, right.Width(),
                          right.Height(), right, 0, 0, BlendNormal, BlendKeep);
}

void TkVListView::DrawItemDrop(int32_t index, const TRect& r, TListViewItemStatus state)
{
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
    if (w <= 0 || h <= 0) return;
    // FWork is resized to the cell at hand, while G.item keeps the layout's cell size.
    if (FWork.Width() != w || FWork.Height() != h) FWork.SetSize(w, h);
    FWork.setColor(SysColor32BtnFace);
    FWork.Clear();
    TRect cell{0, 0, w, h};
    if (G.type == lvDropMulti) {
        FWork.DrawRectangle(cell, 1, SysColor32WindowFrame, BlendReplace, BlendReplace);
        cell = {1, 0, w - 1, h};
    }
    DrawPreviewIcon(FWork, cell, index, state);
    composeCell(r);
    if (!(state & lviSelect))
        FImage.FillRectangle({r.Left + 1, r.Top, r.Right - 1, r.Bottom}, MakeColor32(85, 85, 85, 170), BlendNormal,
                             BlendKeep);
}

void TkVListView::redrawDropButton()
{
    if (!FButton.GetPrepared()) return;
    const int32_t w = FButton.Width(), h = FButton.Height();
    FButton.FillRectangle({1, 0, w, h}, SysColor32BtnFace, BlendReplace, BlendReplace);
    FButton.FillRectangle({0, 0, 1, h}, SysColor32WindowFrame, BlendReplace, BlendReplace);
    const int32_t cx = w / 2, y = h / 2 - 1;
    // Rows of 5, 3 and 1 pixels centred on cx form an arrow pointing down: the first runs from cx
    // - 2 to cx + 2, the last covers cx alone.
    for (int32_t k = 0; k < 3; ++k)
        FButton.FillRectangle({cx - 2 + k, y + k, cx + 3 - k, y + k + 1}, SysColor32WindowFrame, BlendReplace,
                              BlendReplace);
    update(G.inner.Right, G.inner.Top, w, h);
}

void TkVListView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    // The sunken frame: shadow top and left, highlight right and bottom, a dark line inside.
    p.fillRect(r, ToQColor(SysColor32BtnFace));
    p.setPen(ToQColor(SysColor32BtnShadow));
    p.drawLine(r.left(), r.top(), r.right(), r.top());
    p.drawLine(r.left(), r.top(), r.left(), r.bottom());
    p.setPen(ToQColor(SysColor32BtnHighlight));
    p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    p.drawLine(r.right(), r.top(), r.right(), r.bottom());
    p.setPen(ToQColor(SysColor32WindowFrame));
    // With a one pixel pen drawRect covers one pixel more than the rectangle's width and height,
    // hence -2: in a 100 pixel widget the line runs at 1 and 98.
    p.drawRect(r.adjusted(1, 1, -2, -2));
    DrawGraphic(p, FImage, G.inner.Left, G.inner.Top, std::min(FImage.Width(), G.areaWidth()),
                std::min(FImage.Height(), G.areaHeight()), 0, 0);
    if (IsDropLayout(G.type)) DrawGraphic(p, FButton, G.inner.Right, G.inner.Top);
}

// ---------------------------------------------------------------- the mouse

void TkVListView::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton) MouseDown(e->button(), e->modifiers(), pos);
}

void TkVListView::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    // Qt keeps sending moves to the widget that got the press, so during a drag this list relays
    // them, also when the pointer is over another widget.
    if (FDrag) {
        FDrag->moveTo(e->globalPosition().toPoint(), e->modifiers());
        return;
    }
    MouseMove(e->buttons(), e->modifiers(), pos);
}

void TkVListView::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() != Qt::LeftButton) return;
    if (FDrag) endDrag(true, e->globalPosition().toPoint(), e->modifiers());
    MouseUp(e->button(), e->modifiers(), pos);
}

void TkVListView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt sends this in place of the second press, so MouseDown does not run again for it.
    if (e->button() == Qt::LeftButton) DblClick(e->modifiers(), e->position().toPoint());
}

void TkVListView::enterEvent(QEnterEvent* e) { updateHover(e->position().toPoint()); }

void TkVListView::leaveEvent(QEvent*)
{
    if (FLeftArrowState == gsNone && FRightArrowState == gsNone && FCheckState == gsNone) return;
    FLeftArrowState = FRightArrowState = FCheckState = gsNone;
    DrawItems();
}

void TkVListView::updateHover(QPoint pos)
{
    if (!isVisible() || !isEnabled() || QWidget::mouseGrabber()) return;
    if (IsDropLayout(G.type)) {
        const int32_t k = geo().pointToIndexDropMulti(pos.x(), pos.y(), allows(lvcSelect) ? SelectIndex() : FLastIndex);
        const TGlyphState l = k >= 0 && k == G.displayFirst ? gsActive : gsNone;
        const TGlyphState r = k >= 0 && k == G.displayLast() ? gsActive : gsNone;
        TGlyphState c = FCheckState;
        if (G.type == lvCheckDrop) c = Contains(FCheckRect, pos.x(), pos.y()) ? gsActive : gsNone;
        // Mouse moves come often, so the redraw is limited to an actual change.
        if (l != FLeftArrowState || r != FRightArrowState || c != FCheckState) {
            FLeftArrowState = l;
            FRightArrowState = r;
            FCheckState = c;
            DrawItems();
        }
    }
}

void TkVListView::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint pos)
{
    if (!isVisible() || !isEnabled()) return;
    // Set again only by a plain left press on an item, so a press on the check box or on empty
    // space cannot lead to a drag.
    if (button == Qt::LeftButton) FDown = false;
    const int32_t x = pos.x(), y = pos.y();
    TListHit hit = IsCheckArea(x, y);
    if (hit == lhOutside || hit == lhOwn) return;
    if (hit == lhCheck) {
        setChecked(!FChecked);
        DrawItems();
        return;
    }
    if (hit == lhDropButton) {
        if (CreatePopupForm()) {
            if (FPopupForm) showPopupForm();
            return;
        }
        hit = lhItem;
    }
    FLastPos = pos;
    FLastIndex = PointToIndex(x, y);
    if (hit == lhEmpty) {
        if (allows(lvcAppend) && !PutItem(GetItemCount(), true)) ShowWarningMessage(LoadResString(rsOperationFailed));
        return;
    }
    if (!IsValidIndex(FLastIndex)) return;
    const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier, alt = mods & Qt::AltModifier;
    // Both keys together are tested first, since the single-key branches would match as well. Alt
    // alone does nothing here beyond the redraw.
    if (ctrl && shift) {
        if (allows(lvcInsert)) DuplicateItem(this, FLastIndex, FLastIndex, true);
    } else if (ctrl) {
        if (allows(lvcDelete)) DeleteItem(FLastIndex, true);
    } else if (shift) {
        if (allows(lvcReplace)) PutItem(FLastIndex, true);
    } else if (!alt) {
        if (button == Qt::LeftButton) FDown = true;
        SelectItem(FLastIndex, true);
        if (!(GetItemType(FLastIndex) & lviFixedName) && Contains(GetNameRect(FLastIndex), x, y))
            EditItemName(FLastIndex);
    }
    DrawItems();
}

void TkVListView::MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, QPoint pos)
{
    if (!isVisible() || !isEnabled()) return;
    const int32_t x = pos.x(), y = pos.y();
    if (allows(lvcDrag) && (buttons & Qt::LeftButton) && FDown &&
        !(mods & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) && IsCheckArea(x, y) == lhItem) {
        const int32_t w = std::max(GetItemWidth(), 1), h = std::max(GetItemHeight(), 1);
        // The drag starts when the pointer enters another cell of a grid counted from the widget's
        // corner, not after a fixed distance. With cells 32 wide, going from x 30 to 33 starts it,
        // while going from 33 to 60 does not.
        if (x / w != FLastPos.x() / w || y / h != FLastPos.y() / h) {
            BeginItemDrag(mapToGlobal(pos), mods);
            return;
        }
    }
    ShowItemHint(x, y);
    updateHover(pos);
}

void TkVListView::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)
{
    setDraggingState(false);
    FDown = false;
    DrawItems();
}

void TkVListView::DblClick(Qt::KeyboardModifiers mods, QPoint pos)
{
    if (!allows(lvcEditDialog)) return;
    const int32_t x = pos.x(), y = pos.y();
    const int32_t item = PointToIndex(x, y);
    // FLastIndex comes from the first click, so two quick clicks on different items do not open
    // the editor.
    if (item != FLastIndex || (mods & (Qt::ControlModifier | Qt::ShiftModifier))) return;
    if (IsCheckArea(x, y) != lhItem || (GetItemType(item) & lviFixedValue)) return;
    EditItemValue(item);
}

void TkVListView::BeginItemDrag(QPoint global, Qt::KeyboardModifiers mods)
{
    setDraggingState(true);
    FDragIndex = FLastIndex;
    FDrag = std::make_unique<TListDrag>(this, FSerial, FLastIndex);
    // Called when TListDrag::Current() already returns the new drag but before a target has been
    // told of it.
    if (OnStartDrag) OnStartDrag();
    FDrag->moveTo(global, mods);
}

void TkVListView::endDrag(bool drop, QPoint global, Qt::KeyboardModifiers mods)
{
    // Taken out of FDrag first, so mouse events handled during the drop no longer reach the ending
    // drag; d keeps it alive until the target is done. It is destroyed before OnEndDrag, where
    // TListDrag::Current() no longer returns it.
    std::unique_ptr<TListDrag> d = std::move(FDrag);
    if (drop)
        d->drop(global, mods);
    else
        d->cancel();
    FDragIndex = -1;
    d.reset();
    if (OnEndDrag) OnEndDrag();
}

void TkVListView::ShowItemHint(int32_t x, int32_t y)
{
    if (FDragging) return;
    const int32_t i = PointToIndex(x, y);
    if (!IsValidIndex(i) || IsCheckArea(x, y) != lhItem) {
        FHintIndex = -1;
        if (!toolTip().isEmpty()) setToolTip(QString());
        return;
    }
    // Moving within one item keeps the tip as it is, so the name is not fetched and formatted on
    // each move.
    if (i == FHintIndex && !toolTip().isEmpty()) return;
    FHintIndex = i;
    std::string name = GetItemName(i);
    if (name.empty()) name = std::string("(") + LoadResString(rsUndefined) + ")";
    const std::string hint = FormatResString(rsListItemHintFmt, name.c_str(), name.c_str());
    // The text before the first bar becomes the tooltip and the rest the status tip: A|B gives A
    // and B. Without a bar both get the whole text, as substr(0, npos) returns all of it.
    const size_t bar = hint.find('|');
    setToolTip(QString::fromStdString(hint.substr(0, bar)));
    setStatusTip(QString::fromStdString(bar == std::string::npos ? hint : hint.substr(bar + 1)));
}

// ---------------------------------------------------------------- drops

bool TkVListView::ListDragOver(const TListDrag& drag, QPoint local, TListDragState state)
{
    uint64_t serial = 0;
    int32_t index = -1;
    TkVListView* src = TListDrag::Decode(drag.mimeData(), serial, index) ? FromSerial(serial) : nullptr;
    // Handled before the source is judged, so the marker and the timer are cleared even for a drag
    // that was not accepted.
    if (state == ldsLeave) {
        setDraggingState(false);
        FLastAccept = false;
        FDropIndex = -1;
        DrawItems();
        return false;
    }
    if (OnDragOver && OnDragOver(drag, local)) return true;
    // The classes must match exactly; a list of a base or derived class is refused unless the
    // handler above accepted it.
    if (src == nullptr || typeid(*src) != typeid(*this)) return false;
    return BaseDragOver(src, local, state);
}

bool TkVListView::BaseDragOver(TkVListView* src, QPoint local, TListDragState state)
{
    // Kept for scrollTimerTick, which has to scroll while the pointer stands still and no moves
    // arrive.
    FDragPointer = local;
    if (!allows(lvcDrop)) {
        FLastAccept = false;
        return false;
    }
    const int32_t x = local.x(), y = local.y();
    PointToDropIndex(x, y);
    // Items of this list are checked against the move rules here. For an item of another list a
    // point that is not outside is enough; whether it can be placed shows only at the drop, in
    // DuplicateItem.
    const bool accept =
        IsCheckArea(x, y) != lhOutside && (src != this || AcceptDropItem(FDropIndex, src, src->LastIndex()));
    FLastAccept = accept;
    if (src == this && state == ldsEnter)
        setDraggingState(true);
    else
        setDraggingState(state == ldsMove && allows(lvcDrop));
    DrawItems();
    // Paints at once, so the marker keeps up with the pointer instead of waiting for the event
    // loop.
    repaint();
    return accept;
}

void TkVListView::ListDragDrop(const TListDrag& drag, QPoint local)
{
    uint64_t serial = 0;
    int32_t index = -1;
    TkVListView* src = TListDrag::Decode(drag.mimeData(), serial, index) ? FromSerial(serial) : nullptr;
    // The handler does not replace the built-in drop: for a list of the same class BaseDragDrop
    // still runs after it.
    if (OnDragDrop) OnDragDrop(drag, local);
    if (src != nullptr && typeid(*src) == typeid(*this)) BaseDragDrop(src, local);
    // TListDrag sends no leave after a drop, so the state a leave would clear is cleared here.
    setDraggingState(false);
    FLastAccept = false;
    DrawItems();
}

void TkVListView::BaseDragDrop(TkVListView* src, QPoint local)
{
    PointToDropIndex(local.x(), local.y());
    const int32_t from = src->LastIndex();
    if (src == this) {
        if (AcceptDropItem(FDropIndex, this, from) && from != FDropIndex) MoveItem(FDropIndex, from, true);
    } else {
        // Between lists the item is copied: no delete follows on the source. The call goes to the
        // source list, with this one as the destination.
        src->DuplicateItem(this, FDropIndex, from, true);
    }
    FDropIndex = -1;
}

void AddListTypeItems(QMenu* menu, TkVListView* list, const TListTypeItems& items,
                      std::function<void(TListViewType)> choose, std::function<bool()> enabled)
{
    menu->addSeparator();
    std::vector<std::pair<QAction*, TListViewType>> actions;
    for (const auto& item : items) {
        const TListViewType type = item.first;
        QAction* a = menu->addAction(QString::fromUtf8(item.second));
        a->setCheckable(true);
        // The menu as context object ends the connection together with the menu. list is captured
        // as a plain pointer, so it must outlive the menu.
        QObject::connect(a, &QAction::triggered, menu, [list, type, choose] {
            if (choose)
                choose(type);
            else
                list->setListType(type);
        });
        actions.emplace_back(a, type);
    }
    // Check marks are set each time the menu opens, because the layout may have been changed
    // elsewhere meanwhile. setChecked emits toggled and not triggered, so this does not choose a
    // layout.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [list, actions, enabled] {
        const bool on = !enabled || enabled();
        for (const auto& [a, type] : actions) {
            a->setChecked(list->ListType() == type);
            a->setEnabled(on);
        }
    });
}
