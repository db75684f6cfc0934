// The image size dialog "画像サイズ": the new canvas size in pixels, a physical unit or percent,
// absolutely or relative to the current size, and the anchor that keeps the old picture in place.
#pragma once

#include <QWidget>

#include "shell/image_size_model.h"
#include "window/document_dialogs.h"

// The anchor picker: nine cells, the chosen one highlighted; a click chooses the cell under it.
class TSizePositionControl : public QWidget {
public:
    explicit TSizePositionControl(QWidget* parent = nullptr);
    TImageSizePosition FPosition = ispCenterMiddle;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
};

// True only when OK was pressed and the pixel size differs; value then takes the size and anchor.
bool ShowImageSizeDialog(TImageSizeValue& value, int32_t dpi, QWidget* parent);
