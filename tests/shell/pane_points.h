// Where a test finds a palette pane and the items of its list on the test screen, as a person's
// pointer finds them.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPoint>

#include "controls/ui/dock_float_form.h"
#include "controls/ui/list_view.h"
#include "palette/ui/palette_panes.h"

// Brings a pane's tab forward in its window, and the window onto the test screen (800 x 600),
// where the pointer finds it.
inline void ShowPaneAt(TPalettePanes& panes, TPaneId id, QPoint at = {40, 40})
{
    TCustomDockView* v = panes.view(id);
    v->DockViewManager()->setActiveIndex(v->DockViewManager()->IndexOf(v));
    v->DockFloatForm()->move(at);
    QApplication::processEvents();
}

// A point on item row as the list shows it now (scrolled, top-down or bottom-up): the middle of the
// row's item area, so that a move to another row's point crosses into another cell of a grid.
inline QPoint RowPoint(TkVListView* l, int32_t row)
{
    const auto on = [&](int32_t x, int32_t y) { return l->PointToIndex(x, y) == row && l->IsCheckArea(x, y) == lhItem; };
    for (int32_t y = 0; y < l->height(); y += 2)
        for (int32_t x = l->width() / 2; x > 0; x -= 16) {
            if (!on(x, y)) continue;
            int32_t x0 = x, x1 = x, y0 = y, y1 = y;
            while (x0 > 0 && on(x0 - 1, y)) --x0;
            while (x1 + 1 < l->width() && on(x1 + 1, y)) ++x1;
            const int32_t cx = (x0 + x1) / 2;
            while (y0 > 0 && on(cx, y0 - 1)) --y0;
            while (y1 + 1 < l->height() && on(cx, y1 + 1)) ++y1;
            return {cx, (y0 + y1) / 2};
        }
    ADD_FAILURE() << "row " << row << " is not shown";
    return {};
}

// A point on a cell of a grid list as the list shows it now.
inline QPoint CellPoint(TkVListView* l, int32_t row)
{
    for (int32_t y = 1; y < l->height(); ++y)
        for (int32_t x = 1; x < l->width(); ++x)
            if (l->PointToIndex(x, y) == row && l->IsCheckArea(x, y) == lhItem) return {x + 1, y + 1};
    ADD_FAILURE() << "cell " << row << " is not shown";
    return {};
}
