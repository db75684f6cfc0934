// Buttons that take items dragged from the program's lists: under the panes' lists an item dropped
// onto the new button is copied and one dropped onto the delete button is deleted. The owner
// decides which drags the button takes and what a drop does; the button lights up while a drag it
// would take is over it. The glyph buttons of the document panes and of the preset panes share
// the behaviour.
#pragma once

#include <functional>

#include "controls/ui/item_picker.h"
#include "controls/ui/list_drag.h"

class TkVListView;

// The list and item a drag carries; false when the list is gone or the record is foreign.
bool DraggedListItem(const TListDrag& drag, TkVListView*& source, int32_t& index);

template <class Button>
class TListDropButton : public Button, public IListDropTarget {
public:
    explicit TListDropButton(QWidget* parent = nullptr) : Button(parent) {}

    // Whether the dragged item of list source would be taken; nothing set takes nothing.
    std::function<bool(TkVListView* source, int32_t index)> OnDragOver;
    std::function<void(TkVListView* source, int32_t index)> OnDragDrop;

    bool ListDragOver(const TListDrag& drag, QPoint, TListDragState state) override
    {
        TkVListView* source = nullptr;
        int32_t index = -1;
        const bool take = state != ldsLeave && this->isEnabled() && OnDragOver &&
                          DraggedListItem(drag, source, index) && OnDragOver(source, index);
        showDropHover(take);
        return take;
    }

    void ListDragDrop(const TListDrag& drag, QPoint) override
    {
        showDropHover(false);
        TkVListView* source = nullptr;
        int32_t index = -1;
        // The answer is asked again: the list may have changed since the last move.
        if (!OnDragDrop || !OnDragOver || !DraggedListItem(drag, source, index) || !OnDragOver(source, index)) return;
        OnDragDrop(source, index);
    }

protected:
    virtual void showDropHover(bool on) = 0;
};

class TDropGlyphButton : public TListDropButton<TkVGlyphButton> {
public:
    using TListDropButton::TListDropButton;

protected:
    void showDropHover(bool on) override;
};

