// Presses on the palette's gradient and tone switches and on the popups they open, through the
// window system's mouse entry as a person makes them, and what the lists show.
#pragma once

#include <QAction>
#include <QMenu>

#include "controls/ui/item_picker.h"
#include "controls/ui/list_view.h"
#include "palette/ui/preset_popup.h"
#include "tests/checkerboard.h"
#include "tests/shell/system_input.h"

// The middle of the run of points on the list's middle row that hit as asked; (-1, -1) for none.
inline QPoint HitPoint(TkVListView& list, TListHit hit)
{
    const int y = list.height() / 2;
    int first = -1, last = -1;
    for (int x = 0; x < list.width(); ++x)
        if (list.IsCheckArea(x, y) == hit) {
            if (first < 0) first = x;
            last = x;
        }
    return first < 0 ? QPoint(-1, -1) : QPoint((first + last) / 2, y);
}

// A point inside item i of a list as it is shown; (-1, -1) when the item is not in view.
inline QPoint ItemPoint(TkVListView& list, int32_t i)
{
    for (int y = 0; y < list.height(); y += 2)
        for (int x = 0; x < list.width(); x += 2)
            if (list.IsCheckArea(x, y) == lhItem && list.PointToIndex(x, y) == i) return {x + 4, y + 4};
    return {-1, -1};
}

// Whether the checkerboard shows through item i of a list as it is painted; false also when the
// item is not in view.
inline bool ItemShowsCheckerboard(TkVListView& list, int32_t i)
{
    return ShowsCheckerboard(list.grab().toImage(), [&](int x, int y) {
        return list.IsCheckArea(x, y) == lhItem && list.PointToIndex(x, y) == i;
    });
}

// The popup a click on the list's drop button opens; nullptr when none opens.
inline TPresetPopupForm* OpenPopup(TSystemMouse& mouse, TkVListView& list)
{
    const QPoint drop = HitPoint(list, lhDropButton);
    if (drop.x() < 0) return nullptr;
    mouse.click(&list, drop);
    auto* popup = dynamic_cast<TPresetPopupForm*>(list.PopupForm());
    return popup && popup->isVisible() ? popup : nullptr;
}

// The popup closed with its close glyph, as accepted; its deferred deletion done.
inline void ClosePopup(TSystemMouse& mouse, TPresetPopupForm* popup)
{
    mouse.click(popup, popup->CloseGlyphRect().center());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The entry of the popup's menu chosen through a click on its menu glyph, as the menu opens.
inline void ChooseFromPopupMenu(TSystemMouse& mouse, TPresetPopupForm* popup, QAction* entry)
{
    SetMenuExecutor([entry](QMenu& menu, QPoint) {
        emit menu.aboutToShow();
        if (entry->isVisible() && entry->isEnabled()) entry->trigger();
        return entry;
    });
    mouse.click(popup, popup->MenuGlyphRect().center());
    SetMenuExecutor(nullptr);
}
