// The palette's view panes: the navigator (the whole document reduced, with the outline of what the
// window shows: a drag moves the view there, an Alt drag turns it), the loupe (a magnified cut-out
// around the pointer, turned with the view) and the information pane (the pointer's place and the
// colour under it, the document's size). They read the merged levels only, never a full-size
// picture, and change the view only through the window's own view commands.
#pragma once

#include <QPointer>
#include <QTimer>

#include <functional>

#include "controls/loupe_image.h"
#include "controls/pane_window.h"
#include "controls/preview_geometry.h"
#include "controls/ui/dock_view.h"

class CAppProfile;
class QAction;
class QLabel;

class TNavigatorPane : public TCustomDockView {
public:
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
    // The menu's choice of a size of the user's (the size dialog unless set; tests answer it).
    std::function<bool(sSize& size)> askMaxSize;
    // The forced size and the counter-rotation as the profile keeps them.
    void LoadSettings(const CAppProfile& p);
    void SaveSettings(CAppProfile& p) const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void readInputs();
    void moveTo(QPoint pos);
    void BuildMenu();

    IPaneWindow* FWindow = nullptr;
    TPreviewGeometry FGeom;
    TPreviewImage FPicture;
    enum : uint8_t { dragNone, dragMove, dragRotate } FDrag = dragNone;
    float FStartAngle = 0.0f, FStartDegree = 0.0f;
};

class TLoupePane : public TCustomDockView {
public:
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
};

class TInformationPane : public TCustomDockView {
public:
    explicit TInformationPane(QWidget* parent = nullptr);

    void SetWindow(IPaneWindow* w);
    // The pointer at a paper point: its place and the colour under it.
    void ShowAt(sFPos paper);
    QString text() const;

private:
    IPaneWindow* FWindow = nullptr;
    QLabel* FPos = nullptr;
    QLabel* FColor = nullptr;
    QLabel* FSize = nullptr;
};
