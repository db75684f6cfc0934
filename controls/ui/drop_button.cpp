#include "controls/ui/drop_button.h"

#include "controls/ui/list_view.h"

bool TDropGlyphButton::DraggedItem(const TListDrag& drag, TkVListView*& source, int32_t& index)
{
    uint64_t serial = 0;
    source = nullptr;
    index = -1;
    if (!TListDrag::Decode(drag.mimeData(), serial, index)) return false;
    source = TkVListView::FromSerial(serial);
    return source != nullptr;
}

bool TDropGlyphButton::ListDragOver(const TListDrag& drag, QPoint, TListDragState state)
{
    TkVListView* source = nullptr;
    int32_t index = -1;
    const bool take = state != ldsLeave && isEnabled() && OnDragOver && DraggedItem(drag, source, index) &&
                      OnDragOver(source, index);
    setLit(take);
    return take;
}

void TDropGlyphButton::ListDragDrop(const TListDrag& drag, QPoint)
{
    setLit(false);
    TkVListView* source = nullptr;
    int32_t index = -1;
    // The answer is asked again: the list may have changed since the last move.
    if (!OnDragDrop || !OnDragOver || !DraggedItem(drag, source, index) || !OnDragOver(source, index)) return;
    OnDragDrop(source, index);
}

void TDropGlyphButton::setLit(bool on)
{
    const TItemPickerParts hover = on ? PartBit(ippIcon) : 0;
    if (hover == FHover) return;
    FHover = hover;
    Redraw();
}
