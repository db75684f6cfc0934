// A glyph button that takes items dragged from the program's lists: under the panes' lists an item
// dropped onto the new button is copied and one dropped onto the delete button is deleted. The
// owner decides which drags the button takes and what a drop does; the button lights up while a
// drag it would take is over it.
#pragma once

#include <functional>

#include "controls/ui/item_picker.h"
#include "controls/ui/list_drag.h"

class TkVListView;

class TDropGlyphButton : public TkVGlyphButton, public IListDropTarget {
public:
    explicit TDropGlyphButton(QWidget* parent = nullptr) : TkVGlyphButton(parent) {}

    // Whether the dragged item of list source would be taken; nothing set takes nothing.
    std::function<bool(TkVListView* source, int32_t index)> OnDragOver;
    std::function<void(TkVListView* source, int32_t index)> OnDragDrop;

    // The list and item a drag carries; false when the list is gone or the record is foreign.
    static bool DraggedItem(const TListDrag& drag, TkVListView*& source, int32_t& index);

    bool ListDragOver(const TListDrag& drag, QPoint local, TListDragState state) override;
    void ListDragDrop(const TListDrag& drag, QPoint local) override;

private:
    void setLit(bool on);
};
