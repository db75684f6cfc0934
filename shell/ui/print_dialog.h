// The print placement dialog "印刷プレビュー": the printer's sheet with the picture placed on it,
// and the numbers that place it (position, size or scale, centring, fitting, repeats) in dots,
// inches, centimetres or millimetres. The dialog never prints; the window keeps the placement.
#pragma once

#include <functional>

#include "image/geometry.h"
#include "window/print_layout.h"

class QWidget;
class TMTC;

// Draws the picture tiled repeat.x by repeat.y times into rect of the preview layer; quality is
// the samples per axis (1 while dragging, 4 otherwise).
using TFormPrintDrawEvent = std::function<void(TMTC& image, const sRect& rect, sSize repeat, int32_t quality)>;

// The dialog's result when its settings are kept without printing.
inline constexpr int kModalKeepSettings = 8;

// 1 (print), kModalKeepSettings, or 2 (cancel; also when the placement cannot be prepared). For
// every result but 2 value takes the dialog's placement.
int ShowPrintPreviewDialog(TPrintValue& value, sSize imageSize, int32_t ppi, const TFormPrintDrawEvent& onDrawWork,
                           QWidget* parent);
