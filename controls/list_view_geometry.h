// The arithmetic of the program's item lists, apart from any widget: the ten layouts, the cell
// grid of the icon, list and text layouts (which item lies under a point, where a cell is drawn,
// where a dragged item would be inserted), the scroll range that keeps the last row reachable,
// the one-line strip of the drop layouts with its overlapping cells, and the pace of the scrolling
// while something is dragged over a list's edge. The list widgets (controls/ui/list_view.h) keep
// one TListGeometry and ask it; headless so that the tables can be tested without a display.
#pragma once

#include <cstdint>

#include "image/geometry.h"

enum TListViewType : uint8_t {
    lvIconS, lvIconM, lvIconL, lvListS, lvListM, lvListL, lvText, lvDrop, lvCheckDrop, lvDropMulti
};
inline constexpr int kListViewTypeCount = 10;
// A set of layouts, one bit per type.
using TListViewTypes = uint16_t;
inline constexpr TListViewTypes LvTypeBit(TListViewType t) { return TListViewTypes(1u << t); }
inline constexpr TListViewTypes LvTypeRange(TListViewType first, TListViewType last)
{
    return TListViewTypes(((1u << (last + 1)) - 1u) & ~((1u << first) - 1u));
}

// Restrictions of one item (bit values as stored).
enum TListViewItemType : uint8_t { lviDisableDrag = 1, lviFixedIndex = 2, lviFixedName = 4, lviFixedValue = 8 };
using TListViewItemTypes = uint8_t;
inline constexpr TListViewItemTypes kAllItemRestrictions = lviDisableDrag | lviFixedIndex | lviFixedName | lviFixedValue;

// Commands a list allows (bit values as stored).
enum TListViewCommandType : uint16_t {
    lvcSelect = 1, lvcMove = 2, lvcAppend = 4, lvcInsert = 8, lvcReplace = 16, lvcDuplicate = 32,
    lvcDelete = 64, lvcDrag = 128, lvcDrop = 256, lvcEditDialog = 512
};
using TListViewCommandTypes = uint16_t;

enum TListViewDirection : uint8_t { lvdTopDown, lvdBottomUp };

// Draw state of one item (bit values as stored).
enum TListViewItemState : uint8_t { lviSelect = 2, lviDragTarget = 4, lviDropTarget = 8 };
using TListViewItemStatus = uint8_t;

enum TPopupPreviewHeight : uint8_t { pphNone, pphSmall, pphDefault, pphLarge };

// Hit codes of a point (IsCheckArea): an item, the check box, the drop button, the empty part of
// the item area, elsewhere (frame and scroll-bar column), and a press a subclass keeps for itself.
enum TListHit : uint8_t { lhItem = 0, lhCheck = 1, lhDropButton = 2, lhEmpty = 3, lhOutside = 4, lhOwn = 5 };

inline bool IsIconLayout(TListViewType t) { return t <= lvIconL; }
inline bool IsListLayout(TListViewType t) { return t >= lvListS && t <= lvListL; }
// The cell grid: icons, lists and text.
inline bool IsGridLayout(TListViewType t) { return t <= lvText; }
inline bool IsDropLayout(TListViewType t) { return t >= lvDrop; }

// The default cell size of each layout; the drop layouts take theirs from the item area.
inline constexpr sSize kListItemSizes[kListViewTypeCount] = {{24, 24}, {32, 32}, {48, 48}, {24, 24}, {32, 32},
                                                             {48, 48}, {20, 20}, {0, 0},   {0, 0},   {0, 0}};
// The scroll bar's column beside the grid layouts and the drop button beside the strip layouts.
inline constexpr int32_t kListScrollBarWidth = 14;
inline constexpr int32_t kListDropButtonWidth = 10;
// The sunken frame around the item area.
inline constexpr int32_t kListFrame = 2;

// The scroll bar's state in the terms of a bar whose position runs from min to max - page + 1.
struct TListScrollState {
    bool enabled = false;
    int32_t min = 0, max = 1, position = 0, page = 1, largeChange = 1;

    // The largest position the bar allows (never below min).
    int32_t maxPosition() const;
    // p held inside min .. maxPosition().
    int32_t clampPosition(int32_t p) const;
};

struct TListGeometry {
    TListViewType type = lvListM;
    TListViewDirection direction = lvdTopDown;
    // The item area in control coordinates.
    TRect inner{kListFrame, kListFrame, kListFrame, kListFrame};
    // The cell (the size of the work image).
    sSize item{32, 32};
    int32_t count = 0;
    // The grid layouts scroll by rows; the strip shows items from displayFirst.
    TListScrollState scroll;
    int32_t displayFirst = 0;

    int32_t areaWidth() const { return inner.Right - inner.Left; }
    int32_t areaHeight() const { return inner.Bottom - inner.Top; }
    bool valid(int32_t i) const { return i >= 0 && i < count; }

    // ---- the item area of a control of w x h ----
    static TRect InnerRect(TListViewType type, int32_t w, int32_t h);
    // The cell of a layout for an item area (the argument's height in list and text layouts).
    sSize workSizeFor(sSize requested) const;

    // ---- the grid (icon, list and text layouts) ----
    int32_t columns() const;
    int32_t visibleRows() const;
    // 1-based row and column of item i.
    int32_t itemRow(int32_t i) const;
    int32_t itemColumn(int32_t i) const;
    // The cell of item i in the coordinates of the item area's image (scrolled).
    TRect itemRectGrid(int32_t i) const;
    // The item drawn under a point of the control; not clamped (callers test it). -1 without items.
    int32_t pointToIndexGrid(int32_t x, int32_t y) const;
    // Where a dragged item would be inserted: the cell's nearer edge decides.
    int32_t pointToDropIndex(int32_t x, int32_t y) const;

    // ---- the scroll range ----
    // The rows the bar covers: the last item's row, one more for a row cut by the item area's
    // bottom edge or for the empty append cell after a full last row.
    int32_t scrollRows(bool appendAllowed) const;
    // Recomputes the bar for the current count (UpdateScrollBar).
    void updateScroll(bool appendAllowed);
    // The same, then the bar moves so that item i's row is in view.
    void updateScroll(int32_t i, bool appendAllowed);
    // Moves the bar (only while it is enabled); true when the position changed.
    bool setPosition(int32_t p);

    // ---- the strip (drop layouts) ----
    int32_t visibleCount() const;
    int32_t displayCount() const;
    int32_t displayLast() const;
    bool isDisplayed(int32_t i) const { return i >= displayFirst && i <= displayLast(); }
    // The step between cells when more cells are shown than fit side by side; 0 when they fit.
    double packedStep() const;
    // The cell of item i in the image; s is the item drawn whole (the selection).
    TRect itemRectDrop(int32_t i, int32_t s) const;
    // The displayed item under a point, tried from the last one down; -1 for none.
    int32_t pointToIndexDropMulti(int32_t x, int32_t y, int32_t s) const;
    // Scrolls the strip to item i keeping one neighbour in view on each side.
    void updateDisplayFirst(int32_t i);
};

// The hit code of a point of a control of w x h (IsCheckArea) given the item under it and the
// check box (lvCheckDrop).
TListHit ListHitTest(const TListGeometry& g, int32_t controlWidth, int32_t x, int32_t y, bool validItem,
                     const TRect& checkRect);

// The next tick of the drag auto-scroll: -1 (one row up), 1 (down) or 0 (stop), and the interval
// in milliseconds, for pointer row y of a control whose item area runs from innerTop to
// innerBottom and whose rows are itemHeight high.
int32_t DragScrollStep(int32_t y, int32_t innerTop, int32_t innerBottom, int32_t itemHeight, int32_t& intervalMs);

// The preview square of a cell of height h (the frame and margin of selectable lists).
inline int32_t PreviewSide(int32_t h, bool padding, bool border) { return h - (1 + (padding ? 4 : 0) + (border ? 2 : 0)); }
