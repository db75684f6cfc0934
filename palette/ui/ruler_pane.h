// The palette's ruler pane: the document's rulers in a list (icons top-down, a list bottom-up) and
// a row of buttons under it: snapping to rulers, the active ruler shown or hidden, the ruler edit
// mode, the plane a perspective ruler snaps to (floor, wall 1, wall 2, at most one) and delete,
// which also takes a ruler dragged onto it.
#pragma once

#include <array>

#include "controls/list_view_geometry.h"
#include "palette/ui/layer_pane.h"

class TItemPicker;
class TkVImageButton;
class TRulerListView;

class TRulerPane : public TCustomDockView {
public:
    explicit TRulerPane(SPaneHooks hooks, QWidget* parent = nullptr);
    ~TRulerPane() override;
    void SetWindow(IPaneWindow* w);
    IPaneWindow* Window() const { return FWindow; }
    void UpdateRulerView();
    TRulerListView* List() const { return FList; }
    TkVImageButton* SnapButton() const { return FBtnSnap; }
    TkVImageButton* DisplayButton() const { return FBtnDisp; }
    TkVGlyphButton* EditButton() const { return FBtnEdit; }
    // 0 floor, 1 wall 1, 2 wall 2.
    TkVImageButton* PlaneButton(int plane) const { return FBtnPlane[size_t(plane)]; }
    TDropGlyphButton* DeleteButton() const { return FBtnDel; }
    // The icons run top-down, the list rows bottom-up as the rulers stack.
    void SetListType(TListViewType type);
    // The plane chosen by the buttons into the active perspective ruler.
    void setPersSnap();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // Another ruler chosen in the list: ruler editing ends, the option pane and the view follow.
    void RulerListChange();
    // Every button's click and double click.
    void BtnRulerClick(TItemPicker* sender);
    void leaveEditMode();
    bool canEdit() const;

    SPaneHooks FHooks;
    IPaneWindow* FWindow = nullptr;
    TPaper* FPaper = nullptr;
    TRulerListView* FList = nullptr;
    TkVImageButton* FBtnSnap = nullptr;
    TkVImageButton* FBtnDisp = nullptr;
    TkVGlyphButton* FBtnEdit = nullptr;
    std::array<TkVImageButton*, 3> FBtnPlane{};
    TDropGlyphButton* FBtnDel = nullptr;
};
