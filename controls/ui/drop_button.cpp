/*
 * Resolves a list drag to its live source list and row, and lights the button through its icon
 * part, redrawing when that hover state changes.
 */
#include "controls/ui/drop_button.h"

#include "controls/ui/list_view.h"

bool DraggedListItem(const TListDrag& drag, TkVListView*& source, int32_t& index)
{
    uint64_t serial = 0;
    source = nullptr;
    index = -1;
    if (!TListDrag::Decode(drag.mimeData(), serial, index)) return false;
    source = TkVListView::FromSerial(serial);
    return source != nullptr;
}

void TDropGlyphButton::showDropHover(bool on)
{
    const TItemPickerParts hover = on ? PartBit(ippIcon) : 0;
    if (hover == FHover) return;
    FHover = hover;
    Redraw();
}
