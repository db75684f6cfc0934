// Dockable panels and the panes that group them. A panel (TCustomDockView, subclassed by the
// palette's panes) always lives in a floating tool window (controls/ui/dock_float_form.h); inside it
// panels are grouped into panes: a pane (TDockViewManager) is a thin strip with one tab per panel,
// the active tab's panel shown directly below it. The strip draws its own tabs and keeps a hit map
// of them, carries a menu button for the active panel's menu, a splitter band that resizes the
// pane above, collapses on a double click, and starts the drag that moves a panel to another pane,
// window or a new window.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/appearance.h"
#include "controls/memory_graphic.h"

#include <QMenu>
class TDockFloatForm;
class TDockFloatManager;
class TDockViewManager;

enum TDockViewDisplayState : uint8_t { ddsDisplay, ddsNotActive, ddsCollapsed, ddsParentHide };
enum TDockTabSplitterPart : uint8_t { dtspNone, dtspTab, dtspSplitter };

class TCustomDockView : public QWidget {
public:
    explicit TCustomDockView(QWidget* parent = nullptr);
    ~TCustomDockView() override;

    const std::string& Caption() const { return FCaption; }
    void setCaption(const std::string& caption);
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* menu);
    int32_t GetTabWidth() const;
    const TMemoryGraphic& TabImage() const { return *FImage[FTabState]; }
    int32_t TabLeft() const { return FTabLeft; }
    void setTabLeft(int32_t x) { FTabLeft = x; }
    TTabState TabState() const { return FTabState; }
    void setTabState(TTabState s);
    bool Display() const { return FDisplay; }
    void setDisplay(bool v);
    // The flag alone, for the pane that makes a panel its displayed tab.
    void setDisplayFlag(bool v) { FDisplay = v; }
    bool Collapsed() const { return FCollapsed; }
    void setCollapsed(bool v);
    TDockViewDisplayState DisplayState() const;
    TDockViewManager* DockViewManager() const { return FManager; }
    TDockFloatForm* DockFloatForm() const;
    TDockFloatManager* DockFloatManager() const;
    // Attaches the panel to a pane (its window's client becomes the parent) or, with nullptr,
    // detaches it. The pane's tab list is not changed.
    void SetManager(TDockViewManager* pane);
    // The height the panel keeps while it is not the bottom one of its window.
    int32_t viewHeight() const { return FHeight; }
    void setViewHeight(int32_t h);
    // Whether the panel is shown under its tab (active, displayed, not collapsed).
    bool panelVisible() const { return FTabState == tsActive && FDisplay && !FCollapsed; }

    std::function<void()> OnPaint;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // A right click anywhere in the panel (its list included) opens the panel's menu.
    void contextMenuEvent(QContextMenuEvent* e) override;
    virtual void DoPaint();

private:
    void applyVisibility();

    std::array<std::unique_ptr<TMemoryGraphic>, 2> FImage;
    std::string FCaption;
    QPointer<TDockViewManager> FManager;
    int32_t FTabLeft = 0;
    TTabState FTabState = tsNone;
    bool FDisplay = true;
    bool FCollapsed = false;
    QPointer<QMenu> FPopupMenu;
    int32_t FHeight = 96;
};

class TDockViewManager : public QWidget {
public:
    explicit TDockViewManager(QWidget* parent = nullptr);
    ~TDockViewManager() override;

    int32_t AddTab(TCustomDockView* view) { return InsertTab(-1, view); }
    int32_t InsertTab(int32_t index, TCustomDockView* view);
    // Takes the panel out; the pane goes when it was the last tab. The former index, -1 when absent.
    int32_t RemoveTab(TCustomDockView* view);
    int32_t IndexOf(const TCustomDockView* view) const;
    bool IsValidIndex(int32_t index) const;
    TCustomDockView* GetView(int32_t index) const;
    int32_t Count() const { return int32_t(FTabs.size()); }
    int32_t ActiveIndex() const { return FActiveIndex; }
    void setActiveIndex(int32_t index);
    bool Collapsed() const;
    void setCollapsed(bool v);
    bool First() const { return FFirst; }
    void setFirst(bool v);
    bool Last() const { return FLast; }
    void setLast(bool v) { FLast = v; }
    TDockFloatForm* DockFloatForm() const;
    TDockFloatManager* DockFloatManager() const;
    int32_t stripHeight() const;

    void ShowView(TCustomDockView* view);
    void HideView(TCustomDockView* view);
    int32_t NextDisplayedIndex(int32_t from) const;
    bool HasDisplayedView() const;
    int32_t GetDisplayCount() const;
    TCustomDockView* GetUpperView() const;

    // Places the pane at top of its window's client (and its active panel below it) with the
    // given width; the bottom pane's panel takes bottomFill (the rest of the client) when the
    // window is being filled. The y below the pane and its panel.
    int32_t AlignPane(int32_t top, int32_t width, int32_t bottomFill);
    int32_t GetPaneHeight() const;
    int32_t GetMinPaneWidth() const;
    int32_t GetMaxPaneWidth() const;
    int32_t GetMinPaneHeight() const;
    int32_t GetMaxPaneHeight() const;
    // The drop indicator in client coordinates: before (-1), into (0) or after (1) this pane.
    QRect GetDockRect(int32_t diff) const;
    // The tab under a point of the strip, -1 for none.
    int32_t HitTestTab(QPoint pos) const;
    // Rebuilds the strip's picture and hit map.
    void RenderImage();
    const TMemoryGraphic& stripImage() const { return FImage; }
    TGlyphState arrowState() const { return FArrowState; }
    TDockTabSplitterPart dragPart() const { return FDragPart; }
    void cancelDrag() { FDragPart = dtspNone; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QRect menuButtonRect() const;
    void LayoutTabs();
    void setArrowState(TGlyphState s);

    std::vector<TCustomDockView*> FTabs;
    TMemoryGraphic FImage;
    TMemoryGraphic FTabHit;
    int32_t FActiveIndex = -1;
    bool FFirst = true;
    bool FLast = true;
    TDockTabSplitterPart FDragPart = dtspNone;
    QPoint FLButtonDownPos;
    TGlyphState FArrowState = gsNone;
    bool FPanelDragging = false;
};
