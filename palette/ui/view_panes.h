// The palette's view panes: the navigator (the whole document reduced, with the outline of what the
// window shows: a drag moves the view there, an Alt drag turns it), the loupe (a magnified cut-out
// around the pointer, turned with the view) and the information pane (the pointer's place and the
// colour under it, the document's size). They read the merged levels only, never a full-size
// picture, and change the view only through the window's own view commands.
#pragma once

#include <QPointer>
#include <QTimer>

#include "controls/loupe_image.h"
#include "controls/pane_window.h"
#include "controls/preview_geometry.h"
#include "controls/ui/dock_view.h"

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
    bool counterRotate() const { return FGeom.counterRotate; }
    void setCounterRotate(bool v);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void readInputs();
    void moveTo(QPoint pos);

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
    // Draws the cut-out around the paper point, turned with the window's view.
    void ShowAt(sFPos paper);
    void Idle();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    IPaneWindow* FWindow = nullptr;
    TLoupeImage FLoupe;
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
