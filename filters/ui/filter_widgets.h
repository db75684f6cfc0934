// The widgets of the filter dialogs: a control that shows a picture its model draws and hands the
// left button to it, and the preview frame (the pane, its zoom slider and number).
#pragma once

#include <QWidget>

#include <functional>

#include "controls/ui/graphic_control.h"
#include "filters/ui/preview_frame_model.h"

class QLabel;
class QTimer;
class TGraphicTrackbar;
class TMemoryGraphic;
class TNumLabel;

// Paints the model's picture at its top left; presses, drags and releases of the left button go
// to the callbacks in control coordinates.
class TModelGraphicControl : public TGraphicControl {
public:
    TModelGraphicControl(const TMemoryGraphic& image, QWidget* parent = nullptr);
    std::function<void(QPoint)> OnPress, OnMove;
    std::function<void()> OnRelease;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    const TMemoryGraphic& FImage;
    bool FDown = false;
};

// The zoom row under the paint box, and the row of a widget above it.
inline constexpr int kPreviewZoomRow = 22;
inline constexpr int kPreviewTopRow = 26;

// The preview pane: the paint box over the zoom row ("倍率", the slider, the number, "%"). A
// widget may be placed above the paint box (the colour-range dialog's target list).
class TFilterPreviewFrame : public QWidget {
public:
    TFilterPreviewFrame(CPreviewFrameModel& model, QWidget* parent = nullptr, QWidget* top = nullptr);
    ~TFilterPreviewFrame() override;
    CPreviewFrameModel& Model() const { return FModel; }
    QWidget* PaintBox() const { return FPaintBox; }
    TGraphicTrackbar* Track() const { return FTrack; }
    // The zoom row follows the model.
    void Sync();
    // A press in the paint box that the owner takes instead of a drag (the colour picks):
    // true when taken.
    std::function<bool(QPoint)> OnPickPress;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    CPreviewFrameModel& FModel;
    QWidget* FPaintBox;
    TGraphicTrackbar* FTrack;
    TNumLabel* FLabel;
    QTimer* FTimer;
    bool FSyncing = false;
};
