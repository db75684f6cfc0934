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

// A point on item row as the list shows it now (scrolled, top-down or bottom-up).
inline QPoint RowPoint(TkVListView* l, int32_t row)
{
    for (int32_t y = 0; y < l->height(); y += 2)
        for (int32_t x = l->width() / 2; x > 0; x -= 16)
            if (l->PointToIndex(x, y) == row && l->IsCheckArea(x, y) == lhItem) return {x, y + 4};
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
