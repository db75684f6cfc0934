/*
 * Keeps a bounded list of event rows and folds a repeated event into the newest row by raising its
 * count. FLastItem points at that row, which FList owns, so code that erases rows must keep the
 * two in step. Adding a row, clearing the log or changing its capacity also moves the selection
 * and refreshes the view.
 */
#include "controls/ui/event_list_view.h"

#include <algorithm>

#include "base/resource_strings.h"
#include "controls/glyph_manager.h"

namespace {

// The event log's own cell sizes.
constexpr sSize kEventItemSizes[kListViewTypeCount] = {{16, 16}, {24, 24}, {32, 32}, {20, 20}, {24, 24},
                                                       {32, 32}, {20, 20}, {0, 0},   {0, 0},   {0, 0}};

}  // namespace

TEventItem::TEventItem(TEventCode code)
    : FCode(code),
      FName(GetEventCodeName(code)),
      FGlyph(GetEventCodeGlyph(code)),
      FStroke(code == ecLayer_Draw_Stroke)
{
}

TEventListView::TEventListView(QWidget* parent) : TkVListView(parent)
{
    setSupportTypes(LvTypeRange(lvListS, lvText));
    // Selection only, without the frame and margin of the selectable lists.
    setSupportCommandRaw(lvcSelect);
    SetItemSizes(kEventItemSizes);
    setListType(lvListM);
}

std::string TEventListView::GetItemName(int32_t row) const
{
    const TEventItem* it = item(row);
    if (it == nullptr) return {};
    // A single event shows its bare name; the count appears from two on.
    if (it->FCount < 2) return it->FName;
    return FormatText("%s %s %d", it->FName.c_str(), LoadResString(rsTimesSign), it->FCount);
}

bool TEventListView::AppendItem(TEventCode code)
{
    if (!FCanAppend || FCapacity <= 0) return false;
    // These report success without a row and leave FLastItem alone, so a stroke, an undo and
    // another stroke still make one row with count 2.
    if (code == ecNop || code == ecEvent_Undo || code == ecLayer_Property_Activate || code == ecMask_Property_Activate)
        return true;
    if (FLastItem != nullptr && !FList.empty() && FList.back().get() == FLastItem) {
        // Must come before the general test below, which would refresh the view on every stroke.
        // The count still rises each time, with refreshes at 10, 20 and so on.
        if (code == ecLayer_Draw_Stroke && FLastItem->FStroke) {
            // Strokes come in floods: the view follows every tenth only.
            if (++FLastItem->FCount % 10 == 0) UpdateDisplayPosition(true);
            return true;
        }
        if (code == FLastItem->FCode) {
            ++FLastItem->FCount;
            UpdateDisplayPosition(true);
            return true;
        }
    }
    // Room is made before the push, so the log does not exceed its capacity: with 10 rows of 10,
    // the oldest goes and the new one becomes the tenth.
    auto row = std::make_unique<TEventItem>(code);
    while (int32_t(FList.size()) >= FCapacity) FList.erase(FList.begin());
    FList.push_back(std::move(row));
    FLastItem = FList.back().get();
    SelectItem(int32_t(FList.size()) - 1, true);
    return true;
}

void TEventListView::Clear()
{
    FList.clear();
    FLastItem = nullptr;
    FSelectIndex = FLastIndex = -1;
    UpdateDisplayPosition(true);
}

void TEventListView::setCapacity(int32_t n)
{
    n = std::clamp(n, 0, kMaxCapacity);
    if (n == FCapacity) return;
    FCapacity = n;
    // Cuts from the front, where the oldest rows are: 10 rows at a new capacity of 4 lose the
    // first 6.
    if (int32_t(FList.size()) > n) FList.erase(FList.begin(), FList.begin() + (int32_t(FList.size()) - n));
    if (FList.empty()) FLastItem = nullptr;
    // Compares addresses only, so a pointer to an erased row is not dereferenced here.
    if (FLastItem && std::none_of(FList.begin(), FList.end(), [this](const auto& p) { return p.get() == FLastItem; }))
        FLastItem = nullptr;
    if (!FList.empty())
        SelectItem(int32_t(FList.size()) - 1, true);
    else {
        FSelectIndex = FLastIndex = -1;
        UpdateDisplayPosition(true);
    }
}

void TEventListView::DrawPreviewIcon(TMemoryGraphic& image, const TRect& r, int32_t row, TListViewItemStatus)
{
    if (const TEventItem* it = item(row)) BlendGlyphInBox(image, GlyphManager().GetGlyphs(it->FGlyph, gsNone), r);
}
