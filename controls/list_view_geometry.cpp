/*
 * Computes where list items lie in a control, which item a point hits and how far a list scrolls.
 * The caller sets type, direction, inner, item and count first and then updates the scroll state,
 * because rectangles and hit tests read the position it holds. Grid layouts convert between item i
 * and a place j counted from the top left. The strip squeezes its cells around one item shown
 * whole, so drawing and hit testing must pass the same s.
 */
#include "controls/list_view_geometry.h"

#include <algorithm>
#include <cmath>

int32_t TListScrollState::maxPosition() const { return std::max(min, max - page + 1); }

int32_t TListScrollState::clampPosition(int32_t p) const { return std::max(min, std::min(p, maxPosition())); }

TRect TListGeometry::InnerRect(TListViewType type, int32_t w, int32_t h)
{
    const int32_t side = IsDropLayout(type) ? kListDropButtonWidth : kListScrollBarWidth;
    return {kListFrame, kListFrame, kListFrame + std::max(0, w - side - 2 * kListFrame),
            kListFrame + std::max(0, h - 2 * kListFrame)};
}

sSize TListGeometry::workSizeFor(sSize requested) const
{
    sSize s = requested;
    if (type >= lvListS && type <= lvText)
        s = {areaWidth(), requested.y};
    else if (type == lvDrop || type == lvCheckDrop)
        s = {areaWidth(), areaHeight()};
    else if (type == lvDropMulti)
        s = {areaHeight() + 2, areaHeight()};
    return {std::max(s.x, 4), std::max(s.y, 4)};
}

// At least 1, since the row and column methods divide by it. List layouts get one column when
// their cell is as wide as the area, as workSizeFor makes it.
int32_t TListGeometry::columns() const { return item.x > 0 ? std::max(1, areaWidth() / item.x) : 1; }

// Rounds up, so a row cut by the bottom edge counts: 100 pixels of 24-pixel rows give 99 / 24 + 1
// = 5.
int32_t TListGeometry::visibleRows() const { return item.y > 0 ? std::max(1, (areaHeight() - 1) / item.y + 1) : 1; }

int32_t TListGeometry::itemRow(int32_t i) const
{
    // Bottom-up lists count places from the end: of 10 items in 4 columns, item 0 has j = 9, so
    // row 3 and column 2.
    const int32_t j = direction == lvdTopDown ? i : count - i - 1;
    return j / columns() + 1;
}

int32_t TListGeometry::itemColumn(int32_t i) const
{
    const int32_t j = direction == lvdTopDown ? i : count - i - 1;
    return j % columns() + 1;
}

TRect TListGeometry::itemRectGrid(int32_t i) const
{
    const int32_t c = columns();
    const int32_t j = direction == lvdTopDown ? i : count - i - 1;
    const int32_t left = (j % c) * item.x;
    const int32_t top = (j / c) * item.y - item.y * scroll.position;
    return {left, top, left + item.x, top + item.y};
}

int32_t TListGeometry::pointToIndexGrid(int32_t x, int32_t y) const
{
    if (count <= 0 || item.x <= 0 || item.y <= 0) return -1;
    const int32_t c = columns();
    const int32_t r = (y - inner.Top) / item.y;
    // Cells are laid out by their place j from the top-left; bottom-up lists number them from
    // the end, so the cell drawn under the point is found first and its item read from it.
    const int32_t j = (x - inner.Left) / item.x + (scroll.position + r) * c;
    return direction == lvdTopDown ? j : count - 1 - j;
}

int32_t TListGeometry::pointToDropIndex(int32_t x, int32_t y) const
{
    if (count <= 0 || item.x <= 0 || item.y <= 0) return -1;
    // Shifting by half a cell turns the cell under the point into the nearest gap: with 24-pixel
    // list rows, 11 pixels down gives gap 0 and 13 gives gap 1.
    if (IsIconLayout(type))
        x += item.x / 2;
    else
        y += item.y / 2;
    const int32_t c = columns();
    const int32_t r = (y - inner.Top) / item.y;
    const int32_t j = (x - inner.Left) / item.x + (scroll.position + r) * c;
    // There is one more gap than there are items, so bottom-up lists take count - j, without the 1
    // that pointToIndexGrid subtracts.
    return direction == lvdTopDown ? j : count - j;
}

int32_t TListGeometry::scrollRows(bool appendAllowed) const
{
    const int32_t last = direction == lvdTopDown ? count - 1 : 0;
    int32_t r = itemRow(last);
    // visibleRows counts a cut row as visible, so the last row would stop in the cut slot. The
    // extra row lets it scroll one slot higher.
    if (item.y > 0 && (areaHeight() + 1) % item.y != 0)
        ++r;
    else if (appendAllowed && itemColumn(last) == columns())
        ++r;
    return r;
}

void TListGeometry::updateScroll(bool appendAllowed)
{
    if (count <= 0) {
        scroll = TListScrollState{};
        return;
    }
    const int32_t r = scrollRows(appendAllowed);
    const int32_t v = visibleRows();
    if (v < r) {
        scroll.enabled = true;
        scroll.largeChange = v;
        scroll.page = v;
        scroll.min = 0;
        scroll.max = r - 1;
        scroll.position = std::max(0, std::min(scroll.position, r - v));
    } else {
        // Everything fits: whatever the bar showed before, the list starts at its first row.
        scroll.page = v;
        scroll.largeChange = v;
        scroll.min = 0;
        scroll.max = v;
        scroll.position = 0;
        scroll.enabled = false;
    }
}

void TListGeometry::updateScroll(int32_t i, bool appendAllowed)
{
    updateScroll(appendAllowed);
    const int32_t p = scroll.position;
    const int32_t r = itemRow(i);
    const int32_t v = visibleRows();
    // r is 1-based and p 0-based. A row above the view goes to the top; one in the last slot,
    // which may be cut, or below it goes to the slot before: p = 0, v = 5, r = 5 moves to 1.
    if (p >= r - 1)
        setPosition(r - 1);
    else if (r >= p + v)
        setPosition(r - v + 1);
}

bool TListGeometry::setPosition(int32_t p)
{
    if (!scroll.enabled) return false;
    p = scroll.clampPosition(p);
    if (p == scroll.position) return false;
    scroll.position = p;
    return true;
}

// ---------------------------------------------------------------- the strip

int32_t TListGeometry::visibleCount() const
{
    if (count <= 0 || item.x < 1) return 0;
    if (type == lvDrop || type == lvCheckDrop || areaWidth() <= item.x) return 1;
    // Cells after the first are counted at half their width, rounded up: 22-pixel cells in 100
    // pixels give 1 + 78 / 11 = 8.
    return 1 + (areaWidth() - item.x) / (item.x / 2 + item.x % 2);
}

int32_t TListGeometry::displayCount() const { return std::max(0, std::min(visibleCount(), count - displayFirst)); }

int32_t TListGeometry::displayLast() const { return std::min(visibleCount() + displayFirst, count) - 1; }

double TListGeometry::packedStep() const
{
    const int32_t h = item.y;
    const int32_t d = displayCount();
    const int32_t den = d * (h + 1) - h - 2;
    if (int64_t(d) * (h + 1) <= areaWidth() || den <= 0) return 0.0;
    // Cells that fit step by h + 1. With h = 20, 8 cells and 100 pixels the step shrinks to 21 *
    // 79 / 146, about 11.36.
    return double(h + 1) * double(areaWidth() - h - 1) / double(den);
}

TRect TListGeometry::itemRectDrop(int32_t a, int32_t s) const
{
    const int32_t L = -1;
    const int32_t top = 0, bottom = areaHeight();
    const TRect none{L, top, L, bottom};
    if (!valid(a)) return none;
    if (type == lvDrop || type == lvCheckDrop) return {L, top, areaWidth(), bottom};
    if (type != lvDropMulti || !isDisplayed(a)) return none;
    const int32_t h = item.y;
    const double x = packedStep();
    const int32_t k = a - displayFirst;
    if (x <= 0.0) {
        const int32_t left = L + (h + 1) * k;
        return {left, top, left + h + 2, bottom};
    }
    auto step = [x](int32_t n) { return int32_t(std::ceil(x * n)); };
    // Cells before s are strips ending at its left edge, those after it start at its right edge.
    // With a step of 11.36, h = 20 and s third, the cells around it are 11 .. 22, 22 .. 44 and 44
    // .. 56; neighbours round the same product, so no gap opens.
    if (a < s) return {L + step(k), top, L + step(k + 1), bottom};
    if (a > s) return {L + h + 2 + step(k - 1), top, L + h + 2 + step(k), bottom};
    const int32_t left = L + step(k);
    return {left, top, left + h + 2, bottom};
}

int32_t TListGeometry::pointToIndexDropMulti(int32_t x, int32_t y, int32_t s) const
{
    if (count <= 0) return -1;
    const int32_t px = x - inner.Left, py = y - inner.Top;
    for (int32_t i = displayLast(); i >= displayFirst; --i) {
        const TRect r = itemRectDrop(i, s);
        if (px >= r.Left && px < r.Right && py >= r.Top && py < r.Bottom) return i;
    }
    return -1;
}

void TListGeometry::updateDisplayFirst(int32_t i)
{
    const int32_t v = visibleCount();
    if (displayFirst >= i)
        displayFirst = i - 1;
    else if (i >= displayLast())
        displayFirst = i - v + 2;
    // count - v is negative when there is room to spare, so 0 has to be the outer bound.
    displayFirst = std::max(0, std::min(displayFirst, count - v));
}

TListHit ListHitTest(const TListGeometry& g, int32_t controlWidth, int32_t x, int32_t y, bool validItem,
                     const TRect& checkRect)
{
    if (g.type == lvCheckDrop && x >= checkRect.Left && x < checkRect.Right && y >= checkRect.Top &&
        y < checkRect.Bottom)
        return lhCheck;
    const bool inRows = y >= g.inner.Top && y < g.inner.Bottom;
    if (IsDropLayout(g.type) && inRows && x >= g.inner.Right && x < controlWidth - g.inner.Left) return lhDropButton;
    if (!inRows || x < g.inner.Left || x >= g.inner.Right) return lhOutside;
    return validItem ? lhItem : lhEmpty;
}

int32_t DragScrollStep(int32_t y, int32_t innerTop, int32_t innerBottom, int32_t itemHeight, int32_t& intervalMs)
{
    // Every 90 ms at the very edge, slowing towards 570 ms at the inner edge of the zone.
    const int32_t z = std::max(itemHeight, 24);
    if (y - innerTop < z) {
        // With z = 24, 12 pixels inside the edge gives 12 * 480 / 23 + 90 = 340 ms; a pointer
        // beyond the edge stays at 90.
        intervalMs = std::max(0, y - innerTop) * 480 / (z - 1) + 90;
        return -1;
    }
    if (innerBottom - y < z) {
        intervalMs = std::max(0, innerBottom - y) * 480 / (z - 1) + 90;
        return 1;
    }
    return 0;
}
