// The palette's panes in their floating windows: the navigator, loupe and information panes, the
// layer, mask and ruler panes, bound together to the active document window, and the panes the
// palette makes (option, colour, swatches, brushes, nibs, event log) taken in beside them. The set builds the
// default layout against the main window's client area, stores the layout in the profile at exit
// and rebuilds it at the next start (a damaged layout gives the default one), shows and hides
// each pane for the Window menu, and follows the pointer and the view for the navigator, the
// loupe and the information pane as the bound window reports them: nothing here runs while the
// program is idle. A pane behind another tab skips that work and is brought up to date when it
// comes to the front.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <array>
#include <functional>

#include "base/profile.h"
#include "controls/pane_window.h"
#include "palette/information_values.h"
#include "palette/pane_layout.h"
#include "palette/ui/layer_pane.h"
#include "palette/ui/ruler_pane.h"

class TDockFloatManager;
class TInformationPane;
class TLoupePane;
class TNavigatorPane;

class TPalettePanes : public QObject {
public:
    TPalettePanes(QWidget* owner, SPaneHooks hooks);
    ~TPalettePanes() override;

    TDockFloatManager& manager() const { return *FManager; }
    // The panes of this set (the others have no view here and are nullptr).
    TCustomDockView* view(TPaneId id) const { return FViews[id]; }
    TLayerPane* layerPane() const { return FLayer; }
    TMaskPane* maskPane() const { return FMask; }
    TRulerPane* rulerPane() const { return FRuler; }
    TNavigatorPane* navigator() const { return FNavigator; }
    TLoupePane* loupePane() const { return FLoupe; }
    TInformationPane* informationPane() const { return FInfo; }
    std::vector<TPaneId> present() const;

    // Takes a pane made elsewhere (the option, colour, preset and event panes) into these windows
    // and the stored layout. It stays its maker's, which deletes it; it leaves the set as it goes.
    void Adopt(TPaneId id, TCustomDockView* v);
    // The palette window: placed by the layout, its place stored with it.
    void setToolWindow(QWidget* palette) { FToolWindow = palette; }

    void SetWindow(IPaneWindow* w);
    IPaneWindow* Window() const { return FWindow; }
    // After the layers, masks or rulers changed: the lists and the navigator's picture.
    void LayersChanged();
    // After a stroke or any change of the picture alone.
    void PictureChanged();
    // After the document's size changed: the navigator lays its picture out anew.
    void PaperResized();
    // The bound window's view moved, zoomed, turned or changed its size: the navigator follows.
    void ViewChanged();
    // The pointer moved over the bound window: the loupe reads there.
    void PointerMoved();
    // What the bound window w reports to the information pane (another window's reports are not
    // shown).
    void UpdateInfomationView(IPaneWindow* w, TInfomationUpdateOption o, float x, float y);

    // ---- layout ----
    void ResetPosition(QRect client);
    // Rebuilds the stored layout, or the default one when it does not hold together; false then.
    bool LoadLayout(const CAppProfile& p, QRect client);
    void SaveLayout(CAppProfile& p) const;
    // The panes' settings beside the layout: the navigator's size, the loupe's magnification and
    // centre lines, the layer, mask and ruler lists' layouts; values out of range are not taken.
    void LoadSettings(const CAppProfile& p);
    void SaveSettings(CAppProfile& p) const;
    // The preferences the panes' controls follow (the popup sliders' orientation), again after
    // the preferences dialog.
    void UpdateSettings(const CAppProfile& p);
    // The Window menu: a pane shown (its window too, its tab active) or hidden.
    bool PaneShown(TPaneId id) const;
    void ShowPane(TPaneId id, bool show);
    // With the main window: every window of the set and the palette hidden, and shown again as
    // they were.
    void Minimize();
    void Restore();
    bool Minimized() const;

protected:
    // A view pane that comes to the front catches up with what it missed behind another tab.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TCustomDockView* own(TPaneId id, TCustomDockView* v);

    QPointer<QWidget> FOwner;
    TDockFloatManager* FManager = nullptr;
    std::array<TCustomDockView*, pidCount> FViews{};
    std::array<bool, pidCount> FAdopted{};
    QPointer<QWidget> FToolWindow;
    bool FToolRestoreVisible = false;
    QRect FToolRestoreGeometry;
    TLayerPane* FLayer = nullptr;
    TMaskPane* FMask = nullptr;
    TRulerPane* FRuler = nullptr;
    TNavigatorPane* FNavigator = nullptr;
    TLoupePane* FLoupe = nullptr;
    TInformationPane* FInfo = nullptr;
    IPaneWindow* FWindow = nullptr;
    TPaper* FBoundPaper = nullptr;
    // Where the loupe last read, and the view the navigator last followed.
    sFPos FLastPointer{-1e9f, -1e9f};
    float FLastZoom = 0.0f, FLastRad = 0.0f;
};
