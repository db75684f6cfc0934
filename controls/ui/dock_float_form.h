// Floating tool windows and their manager. A TDockFloatForm is a frameless tool window owned by
// the main window with a caption strip and a thin frame of its own: it stacks panes from top to
// bottom, sizes itself to them, snaps to the screen edges, the main window's client area and the
// other tool windows while it is moved, collapses to its strips on a double click of its caption,
// and takes panels dropped onto it as a new tab or a new pane. The TDockFloatManager owns every
// window, makes new ones, hides and restores them together when the main window is minimised and
// restored, and runs the drag of a panel from its tab. Windows and panes that a move leaves empty
// are deleted after the event that emptied them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

#include "controls/ui/dock_view.h"

class TDockFloatManager;
class TDockOutline;

class TDockFloatForm : public QWidget {
public:
    // The caption strip and the frame around the client area.
    static constexpr int32_t kCaptionHeight = 14;
    static constexpr int32_t kFrame = 3;

    explicit TDockFloatForm(QWidget* owner);
    ~TDockFloatForm() override;

    TDockFloatManager* DockFloatManager() const { return FManager; }
    void setManager(TDockFloatManager* m) { FManager = m; }
    QWidget* client() const { return FClient; }

    bool IsValidIndex(int32_t index) const { return index >= 0 && index < Count(); }
    int32_t IndexOf(const TDockViewManager* pane) const;
    int32_t IndexOf(const TCustomDockView* view) const;
    TDockViewManager* GetPane(int32_t index) const { return IsValidIndex(index) ? FPanes[size_t(index)] : nullptr; }
    int32_t Count() const { return int32_t(FPanes.size()); }
    TDockViewManager* AddPane() { return InsertPane(-1); }
    TDockViewManager* InsertPane(int32_t index);
    // Takes the pane out (deleted later); the window goes when it was the last.
    int32_t RemovePane(TDockViewManager* pane);
    TCustomDockView* DockView(int32_t index, TCustomDockView* view);
    TCustomDockView* UnDockView(TCustomDockView* view);
    void ShowPaneView(TDockViewManager* pane, int32_t index);
    // Shows the window keeping its bounds.
    void ShowMM();

    void ClearAligns();
    int32_t SetAligns(bool adjust);
    int32_t AlignPanes(bool adjust)
    {
        ClearAligns();
        return SetAligns(adjust);
    }
    int32_t CalcClientHeight() const;
    int32_t CalcMinClientWidth() const;
    int32_t CalcMaxClientWidth() const;
    int32_t CalcMinClientHeight() const;
    int32_t CalcMaxClientHeight() const;
    bool Collapsed() const;
    void setCollapsed(bool v);
    // The pane whose strip and panel hold client y, -1 for none.
    int32_t PointToIndex(QPoint pos) const;
    // Where a panel dropped at client point pos lands (see DockIndexAt) and the indicator in
    // global coordinates.
    int32_t CalcDockRect(QRect& dockRect, QPoint pos) const;

    // Client size and global client rectangle; setting the client size sizes the window.
    QSize clientSize() const;
    void setClientSize(int32_t w, int32_t h);
    QRect clientRectGlobal() const;
    bool RestoreVisible() const { return FRestoreVisible; }
    void setRestoreVisible(bool v) { FRestoreVisible = v; }
    // Where the window was when it was hidden with the others.
    QRect RestoreGeometry() const { return FRestoreGeometry; }
    void setRestoreGeometry(QRect g) { FRestoreGeometry = g; }
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    // The caption is drawn in the active or the inactive colours.
    void changeEvent(QEvent* e) override;

private:
    enum EDragPart : uint8_t {
        dpNone, dpMove, dpLeft, dpRight, dpTop, dpTopLeft, dpTopRight, dpBottom, dpBottomLeft, dpBottomRight, dpClose
    };
    EDragPart partAt(QPoint pos) const;
    QRect closeButtonRect() const;
    void layoutClient();

    QPointer<TDockFloatManager> FManager;
    QWidget* FClient = nullptr;
    std::vector<TDockViewManager*> FPanes;
    QPoint FMovingPosition;
    QRect FPressGeometry;
    QPoint FPressGlobal;
    EDragPart FDragPart = dpNone;
    bool FRestoreVisible = false;
    QRect FRestoreGeometry;
    bool FAligning = false;
    QString FCaption;
};

class TDockFloatManager : public QObject {
public:
    explicit TDockFloatManager(QWidget* owner);
    ~TDockFloatManager() override;

    QWidget* owner() const { return FOwner; }
    TDockFloatForm* AddForm();
    TDockFloatForm* AddForm(TDockFloatForm* form);
    // Takes the window out and deletes it after the current event; its former index or -1.
    int32_t RemoveForm(TDockFloatForm* form);
    bool RemoveView(TCustomDockView* view);
    bool IsValidIndex(int32_t index) const { return index >= 0 && index < Count(); }
    int32_t IndexOf(const TDockFloatForm* form) const;
    TDockFloatForm* GetForm(int32_t index) const { return IsValidIndex(index) ? FForms[size_t(index)] : nullptr; }
    int32_t Count() const { return int32_t(FForms.size()); }

    // Pulls a window's rectangle (global) to the screen edges, the main window's client area
    // and the other windows (form itself left out when flag is set).
    bool SnapRect(QRect& r, const TDockFloatForm* form, bool flag) const;
    // The owner's client area in global coordinates (the document area); the owner's own when
    // unset.
    std::function<QRect()> mainClientRect;
    // A wheel turn over a tool window that nothing there took (the active document gets it).
    std::function<bool(QWheelEvent*)> OnUnhandledWheel;
    // Called after a drag changed the layout (a panel moved, a window came or went).
    std::function<void()> OnLayoutChange;

    void Minimize();
    void Restore();
    bool Minimized() const { return FMinimized; }
    void setMinimized(bool v) { v ? Minimize() : Restore(); }

    // ---- the drag of a panel from its tab ----
    void beginPanelDrag(TCustomDockView* view, QPoint global);
    void movePanelDrag(QPoint global);
    void endPanelDrag(QPoint global, bool drop);
    bool panelDragging() const { return FDragView != nullptr; }
    // The outline the drag shows (global), empty when none, and the window that draws it.
    QRect dragOutline() const { return FDragRect; }
    QWidget* outlineWindow() const;

protected:
    // Escape, wherever the keyboard is, cancels a panel drag.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The window under a global point (visible ones only), nullptr for none.
    TDockFloatForm* formAt(QPoint global) const;
    // The window a panel gets when it is dropped in the open at global.
    QRect floatRect(const TCustomDockView* v, QPoint global) const;

    QPointer<QWidget> FOwner;
    std::vector<TDockFloatForm*> FForms;
    bool FMinimized = false;
    QPointer<TCustomDockView> FDragView;
    QPoint FDragOffset;
    QRect FDragRect;
    QPointer<TDockFloatForm> FDragTarget;
    TDockOutline* FOutline = nullptr;
};

// The outline of a panel's drag: a hatched frame as wide as a drop's frame, through which the
// windows under it stay visible and take no input.
class TDockOutline : public QWidget {
public:
    static constexpr int32_t kFrameWidth = 4;
    TDockOutline();
    void place(const QRect& global);

protected:
    void paintEvent(QPaintEvent* e) override;
};

// r moved wholly onto the available area of the screen at (else the primary one), as far as it
// fits there; its size is kept.
QRect OnScreen(QRect r, QPoint at);
// Shows a palette window, never minimised: a window hidden while minimised would come back iconic.
void ShowNotMinimized(QWidget* w);
// Shows a hidden window again at g, and holds it there against a window manager's first reports.
void ShowAgainAt(QWidget* w, QRect g);
