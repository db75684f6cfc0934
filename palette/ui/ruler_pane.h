// The palette's ruler pane: the document's rulers in a list (icons top-down, a list bottom-up),
// with the delete button below, which also takes a ruler dragged onto it.
#pragma once

#include "controls/list_view_geometry.h"
#include "palette/ui/layer_pane.h"

class TRulerListView;

class TRulerPane : public TCustomDockView {
public:
    explicit TRulerPane(SPaneHooks hooks, QWidget* parent = nullptr);
    ~TRulerPane() override;
    void SetWindow(IPaneWindow* w);
    IPaneWindow* Window() const { return FWindow; }
    void UpdateRulerView();
    TRulerListView* List() const { return FList; }
    TDropGlyphButton* DeleteButton() const { return FBtnDel; }
    // The icons run top-down, the list rows bottom-up as the rulers stack.
    void SetListType(TListViewType type);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    SPaneHooks FHooks;
    IPaneWindow* FWindow = nullptr;
    TPaper* FPaper = nullptr;
    TRulerListView* FList = nullptr;
    TDropGlyphButton* FBtnDel = nullptr;
};
