// The palette's view panes: the navigator (the whole document reduced, with the outline of what the
// window shows: a drag moves the view there, an Alt drag turns it), the loupe (a magnified cut-out
// around the pointer, turned with the view) and the information pane (the pointer's place and the
// colour under it, a drag's start and size, a move's offset). They read the merged levels only,
// never a full-size picture, and change the view only through the window's own view commands.
#pragma once

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>

#include "controls/loupe_image.h"
#include "controls/num_mngr.h"
#include "controls/pane_window.h"
#include "controls/preview_geometry.h"
#include "controls/ui/dock_view.h"
#include "palette/information_values.h"

class CAppProfile;
class QAction;
class QLabel;
class TkVGlyphButton;
class TkVGlyphLabel;
class TNumLabelEditPopup;

class TNavigatorPane : public TCustomDockView {
public:
    // Who changed the view: the window itself (or the pane passing the window's state on), or one
    // of the pane's controls. Each change updates every control but the one that made it.
    enum TViewSender : uint8_t { vsWindow, vsScaleField, vsRotationField };
    // The band of zoom and rotation fields under the picture.
    static constexpr int32_t kPreviewTop = 1;
    // The zoom and angle fields' width by design.
    static constexpr int32_t kFieldWidth = 52;
    static constexpr int32_t kFieldBand = 19;

    explicit TNavigatorPane(QWidget* parent = nullptr);

    void SetWindow(IPaneWindow* w);
    IPaneWindow* Window() const { return FWindow; }
    // Re-reads the document's reduced picture and the view's outline.
    void RefreshPreview();
    // Only the outline (the view moved, turned or zoomed).
    void RefreshBorder();
    const TPreviewGeometry& previewGeometry() const { return FGeom; }
    const TMemoryGraphic& picture() const { return FPicture.image(); }
    // The navigator's forced size (16..256 each way) or none.
    void setForceSize(bool use, sSize size);
    bool forced() const { return FGeom.useForce; }
    sSize forceSize() const { return FGeom.forceSize; }
    bool counterRotate() const { return FGeom.counterRotate; }
    void setCounterRotate(bool v);
    // A move drag takes the view the opposite way (the picture follows the pointer, not the outline).
    bool reverseMove() const { return FGeom.reverseMove; }
    void setReverseMove(bool v) { FGeom.reverseMove = v; }
    // The menu's choice of a size of the user's (the size dialog unless set; tests answer it).
    std::function<bool(sSize& size)> askMaxSize;
    // The forced size and the counter-rotation as the profile keeps them.
    void LoadSettings(const CAppProfile& p);
    void SaveSettings(CAppProfile& p) const;

    // The zoom as a factor (1.0 at 100 %, held to 1/32..32) and the window's view angle in radians.
    void SetDisplayScale(TViewSender sender, float factor);
    // The zoom as it changes, for the brush options' nib control.
    std::function<void(float factor)> displayScaleChanged;
    void SetDisplayRotation(TViewSender sender, float rad);
    // The view changed by other means (keys, the zoom tool, a drag on the canvas): the fields follow.
    void FollowView();
    // The zoom buttons: one step of the window's zoom table.
    void ZoomClick(bool zoomIn);
    TNumMngr& NumDispScale() { return FNumDispScale; }
    TNumMngr& NumDispRot() { return FNumDispRot; }
    TNumLabelEditPopup* EdtDispScale() const { return FEdtDispScale; }
    TNumLabelEditPopup* EdtDispRot() const { return FEdtDispRot; }
    TkVGlyphLabel* LblDispScale() const { return FLblDispScale; }
    TkVGlyphLabel* LblDispRot() const { return FLblDispRot; }
    TkVGlyphButton* BtnZoomIn() const { return FBtnZoomIn; }
    TkVGlyphButton* BtnZoomOut() const { return FBtnZoomOut; }
    // The fields and buttons take input while a window is bound whose view may change.
    void UpdateNavigatorView();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    // The right button turns the view over the picture; elsewhere it opens the pane's menu.
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void readInputs();
    // A pointer position of the pane in the picture's coordinates.
    static QPoint previewPoint(QPointF pos) { return pos.toPoint() - QPoint(0, kPreviewTop); }
    void moveTo(QPoint pos);
    void BuildMenu();
    void BuildFields();
    void PlaceFields();
    int32_t previewHeight() const { return std::max(1, height() - kPreviewTop - kFieldBand + 1); }
    bool adjustDisplay() const;
    int32_t zoomStep(int32_t scale, bool up) const;

    IPaneWindow* FWindow = nullptr;
    TPreviewGeometry FGeom;
    TPreviewImage FPicture;
    enum : uint8_t { dragNone, dragMove, dragRotate } FDrag = dragNone;
    // The press: where it was, the pointer's angle there, and whether a rotate drag has moved past
    // the drag distance (a rotate press released before that turns the view back to 0).
    QPoint FLastPosition;
    float FLastRotation = 0.0f;
    bool FDraged = false;
    IPaneWindow* FDragWindow = nullptr;

    TNumMngr FNumDispScale, FNumDispRot;
    TNumLabelEditPopup* FEdtDispScale = nullptr;
    TNumLabelEditPopup* FEdtDispRot = nullptr;
    QLabel* FStaticDispScale = nullptr;
    QLabel* FStaticDispRot = nullptr;
    TkVGlyphLabel* FLblDispScale = nullptr;
    TkVGlyphLabel* FLblDispRot = nullptr;
    TkVGlyphButton* FBtnZoomIn = nullptr;
    TkVGlyphButton* FBtnZoomOut = nullptr;
    bool FScaleUpdate = false, FRotationUpdate = false;
    // A label drag began a zoom or a rotation in this window, which its end closes.
    enum : uint8_t { labelNone, labelZoom, labelRotate } FLabelDrag = labelNone;
    IPaneWindow* FLabelWindow = nullptr;
};

class TLoupePane : public TCustomDockView {
public:
    // The loupe's longest side; the pane grows no taller.
    static constexpr int32_t kMaxSide = 320;
    explicit TLoupePane(QWidget* parent = nullptr);

    void SetWindow(IPaneWindow* w);
    TLoupeImage& loupe() { return FLoupe; }
    // Draws the cut-out around the paper point, turned with the window's view; while a stroke is
    // drawn and the profile says so, around the point where the stroke began.
    void ShowAt(sFPos paper);
    void setMagnification(float m);
    void setGrid(bool on);
    void LoadSettings(const CAppProfile& p);
    void SaveSettings(CAppProfile& p) const;
    void Idle();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildMenu();

    IPaneWindow* FWindow = nullptr;
    TLoupeImage FLoupe;
    sFPos FCenter{0.0f, 0.0f};
    bool FCentered = false;  // FCenter is what the loupe shows
};

// The information pane: the colour swatch and the R, G, B readouts at the top left, the pointer's
// X and Y under them, a drag's start (X, Y) and size (W, H) at the right with the optional pair (U
// and V for a move's offset) under them, parted by two etched lines. The document window feeds it
// through UpdateInfomationView as the pointer moves, a drag goes on, the pointer leaves the window
// or the document changes.
class TInformationPane : public TCustomDockView {
public:
    static constexpr int32_t kWidth = 210, kHeight = 96;

    explicit TInformationPane(QWidget* parent = nullptr);

    // Binds the pane to a window (or none) with every readout cleared.
    void SetWindow(IPaneWindow* w);
    IPaneWindow* Window() const { return FWindow; }
    // x, y: the pointer's view position for iuoStandard, paper pixels for the others. Only the
    // bound window's updates are shown.
    void UpdateInfomationView(IPaneWindow* w, TInfomationUpdateOption o, float x, float y);
    // The pointer's place and colour read again where it is now (the pane shown, having missed
    // the moves behind another tab or the picture changed meanwhile); cleared when the pointer is
    // not over the window.
    void CatchUp();
    const SInformationView& readouts() const { return FView; }
    // The readouts and their captions as shown, for the tests: R, G, B, X, Y, selection X, Y, W,
    // H, then the optional pair's captions and values.
    enum ELabel : uint8_t { lblCol1, lblCol2, lblCol3, lblInfX, lblInfY, lblSelX, lblSelY, lblSelW, lblSelH, lblOpt1, lblOpt2, lblCount };
    QLabel* Label(ELabel l) const { return FLabels[l]; }
    QLabel* OptCaption(int i) const { return i == 0 ? FStaticOpt1 : FStaticOpt2; }
    QWidget* ColorBox() const { return FColorBox; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void showReadouts();

    IPaneWindow* FWindow = nullptr;
    SInformationView FView;
    QWidget* FColorBox = nullptr;
    std::array<QLabel*, lblCount> FLabels{};
    QLabel* FStaticOpt1 = nullptr;
    QLabel* FStaticOpt2 = nullptr;
    // The pointer moved while the pane was hidden: its colour is read when it shows.
    bool FStale = false;
};
