// TEventListView: a short log of the drawing events just recorded or played, newest last. The
// rows are the list's own: a run of the same event is one row with a count, strokes counted in
// tens, and the oldest rows go when the log is full. Activations and undo steps are not logged.
#pragma once

#include <memory>
#include <vector>

#include "controls/ui/list_view.h"
#include "events/event_code.h"

struct TEventItem {
    explicit TEventItem(TEventCode code);
    TEventCode FCode;
    std::string FName;
    TkVGlyphType FGlyph;
    bool FStroke;
    int32_t FCount = 1;
};

class TEventListView : public TkVListView {
public:
    static constexpr int32_t kMaxCapacity = 50;

    explicit TEventListView(QWidget* parent = nullptr);

    // Logs one event; false when logging is off or the log holds no rows.
    bool AppendItem(TEventCode code);
    void Clear();
    bool CanAppend() const { return FCanAppend; }
    void setCanAppend(bool v) { FCanAppend = v; }
    int32_t Capacity() const { return FCapacity; }
    void setCapacity(int32_t n);
    const TEventItem* item(int32_t row) const { return IsValidIndex(row) ? FList[size_t(row)].get() : nullptr; }

    int32_t GetItemCount() const override { return int32_t(FList.size()); }
    std::string GetItemName(int32_t row) const override;
    TListViewItemTypes GetItemType(int32_t) const override { return kAllItemRestrictions; }
    bool CreateItem(bool) override { return false; }
    bool DeleteItem(int32_t, bool) override { return false; }
    bool DuplicateItem(TkVListView*, int32_t, int32_t, bool) override { return false; }

protected:
    void DrawPreviewIcon(TMemoryGraphic& image, const TRect& r, int32_t row, TListViewItemStatus state) override;

private:
    std::vector<std::unique_ptr<TEventItem>> FList;
    TEventItem* FLastItem = nullptr;
    int32_t FCapacity = 10;
    bool FCanAppend = false;
};
