// The palette's layer and mask panes: the layer list with the active layer's blend mode, opacity
// and transparency protection above it and the new layer, new set and delete buttons below; the
// mask list with its new and delete buttons. The panes keep no document data: every change goes
// through a recorded document command of the bound window or a main-window action, and each
// refresh only reads the document (a refresh never writes the opacity back).
#pragma once

#include <functional>

#include "controls/num_mngr.h"
#include "controls/pane_window.h"
#include "controls/ui/dock_view.h"

class QAction;
class QLabel;
class QMenu;
class TBlendModeDropDown;
class TDropGlyphButton;
class TkVGlyphButton;
class TkVGlyphLabel;
class TkVListView;
class TLayerListView;
class TMaskListView;
class TNumLabelEditPopup;

// Percent to byte and back, rounded half up and clamped.
uint8_t OpacityPercentToByte(float percent);
int32_t OpacityByteToPercent(uint8_t b);

// What the panes ask of the main window: its actions by name (dialogs, confirmations), and
// whether Alt is held at a click.
struct SPaneHooks {
    std::function<QAction*(const char* name)> action;
    std::function<bool()> altHeld;
    // Yes/No before a delete; true for yes.
    std::function<bool(const char* what)> confirmDelete;
    // The action by name whatever its state (nullptr when there is none), and the refresh of every
    // action's state that a menu showing them asks for first.
    std::function<QAction*(const char* name)> command;
    std::function<void()> refreshCommands;
    // The ruler edit mode of the palette's tools: switched on (the ruler tool) or back to the tool
    // before it, and whether it is on.
    std::function<void()> toggleRulerEdit;
    std::function<bool()> rulerEditing;
    // The option pane built again for the tool and the active ruler.
    std::function<void()> updateOptionView;

    // Runs the named action of the main window, when there is one.
    void run(const char* name) const;
    // Whether a delete of `what` goes ahead: Alt held skips the question.
    bool deleteAgreed(const char* what) const;
};

// A pane's new or delete button takes the items of the pane's own list that allowed answers for: the
// dropped item becomes the list's selection (a copy drag may carry one that is not) and run acts on
// it. A drop never asks.
void TakeListDrops(TDropGlyphButton* button, TkVListView* list, std::function<bool(int32_t row)> allowed,
                   std::function<void()> run);

// Binds a pane's list to window w. The same window may hold another document now (one made after
// the window was activated), so the pair is compared; false when nothing changed.
template <class List>
bool RebindPaneList(IPaneWindow* w, IPaneWindow*& window, TPaper*& paper, List& list)
{
    TPaper* doc = w ? w->paneDocument() : nullptr;
    if (w == window && doc == paper) return false;
    window = w;
    paper = doc;
    list.Detach();
    if (w) list.Attach(w);
    return true;
}

class TLayerPane : public TCustomDockView {
public:
    explicit TLayerPane(SPaneHooks hooks, QWidget* parent = nullptr);
    ~TLayerPane() override;

    void SetWindow(IPaneWindow* w);
    IPaneWindow* Window() const { return FWindow; }
    void UpdateLayerView();

    TLayerListView* List() const { return FList; }
    TBlendModeDropDown* BlendDrop() const { return FDrpMode; }
    TNumLabelEditPopup* OpacityEdit() const { return FEdtDens; }
    TkVGlyphLabel* OpacityLabel() const { return FLblDens; }
    TNumMngr& Opacity() { return FNumDens; }
    TkVGlyphButton* ProtectButton() const { return FBtnProtect; }
    TDropGlyphButton* NewButton() const { return FBtnNew; }
    TkVGlyphButton* NewSetButton() const { return FBtnSetNew; }
    TDropGlyphButton* DeleteButton() const { return FBtnDel; }

    // The opacity edit's gesture: a live preview from start to end, one recorded change at the end.
    void DensityStart();
    void DensityChange();
    void DensityEnd();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool canEdit() const;
    void BlendChange();
    void ProtectChange();
    void NewClick();
    void SetNewClick();
    void DeleteClick();
    void runAction(const char* name);

    SPaneHooks FHooks;
    IPaneWindow* FWindow = nullptr;
    TPaper* FPaper = nullptr;
    TLayerListView* FList = nullptr;
    TBlendModeDropDown* FDrpMode = nullptr;
    TkVGlyphLabel* FLblDens = nullptr;
    TNumLabelEditPopup* FEdtDens = nullptr;
    QLabel* FLblPercent = nullptr;
    TNumMngr FNumDens;
    TkVGlyphButton* FBtnProtect = nullptr;
    TDropGlyphButton* FBtnNew = nullptr;
    TkVGlyphButton* FBtnSetNew = nullptr;
    TDropGlyphButton* FBtnDel = nullptr;
    uint8_t FOldDens = 255;
    bool FDensityUpdate = false;
    bool FBlendUpdate = false;
    bool FRefreshing = false;
};

class TMaskPane : public TCustomDockView {
public:
    explicit TMaskPane(SPaneHooks hooks, QWidget* parent = nullptr);
    ~TMaskPane() override;

    void SetWindow(IPaneWindow* w);
    IPaneWindow* Window() const { return FWindow; }
    void UpdateMaskView();
    TMaskListView* List() const { return FList; }
    TDropGlyphButton* NewButton() const { return FBtnNew; }
    TDropGlyphButton* DeleteButton() const { return FBtnDel; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool canEdit() const;

    SPaneHooks FHooks;
    IPaneWindow* FWindow = nullptr;
    TPaper* FPaper = nullptr;
    TMaskListView* FList = nullptr;
    TDropGlyphButton* FBtnNew = nullptr;
    TDropGlyphButton* FBtnDel = nullptr;
};
