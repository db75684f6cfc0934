// The resolution dialog "画像解像度": pixel size, physical size and resolution change together,
// optionally keeping the aspect ratio; in scale mode ("拡大縮小", a layer's new size) without the
// resolution row.
#pragma once

#include <QWidget>

#include "window/document_dialogs.h"

// True only when OK was pressed and width, height or resolution differs; value then takes all
// three.
bool ShowResolutionDialog(TResolutionValue& value, int32_t mode, QWidget* parent);
