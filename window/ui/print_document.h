// Printing a document: the program's printer (its settings kept from job to job), what it tells
// of its sheet, the print job of a document window with the window's placement, and the picture
// the placement dialog's preview shows.
#pragma once

#include <functional>

#include "window/print_layout.h"

class QPrinter;
class QWidget;
class TDrawWindow;
class TMTC;

// The printer every job goes to; tests point it at a PDF file.
QPrinter& CurrentPrinter();
// The page setup ("用紙設定") of the current printer, its margins and paper in the numbers the
// person writes. True when it was accepted.
bool ShowPageSetupDialog(QWidget* parent);
// False when the printer tells no sheet.
bool GetPrinterInfo(QPrinter& printer, TPrinterInfo& info);

// Prints the window's document with its placement after confirm (the print dialog) agreed. The
// canvas colour is shown in the printed picture and its visibility restored afterwards; a job
// that fails is aborted. False when nothing was printed.
bool PrintPaper(TDrawWindow& w, const std::function<bool(QPrinter&)>& confirm);

// The placement preview: the document's merged picture tiled into rect of image.
void DrawPrintFormPreview(TDrawWindow& w, TMTC& image, const sRect& rect, sSize repeat, int32_t quality);
