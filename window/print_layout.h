// Where a document lands on the printed sheet: the placement the user chose (kept per window),
// what the printer reports of its sheet, and the arithmetic both the printing and the placement
// dialog's preview use. Sheet coordinates are printer dots from the top left corner of the sheet
// itself (not of its printable area), the coordinates the print job draws in. Headless.
#pragma once

#include <cstdint>
#include <string>

#include "image/geometry.h"

class TMTC;

struct TPrintValue {
    int32_t RepeatX = 1, RepeatY = 1;  // copies across and down
    bool Auto = false;                 // fit the copies to the printable area
    bool Center = true;                // centred on the sheet
    float Left = 0, Top = 0;           // millimetres from the sheet's top left corner
    float Scale = 1;                   // 1.0: the document's own resolution
};

struct TPrinterInfo {
    std::string DeviceName, PortName, FormName;
    sSize Physical{0, 0};   // the sheet in dots
    sRect Printable{0, 0, 0, 0};  // the printable area in dots
    sSize DPI{0, 0};        // dots per inch across and down
    int32_t Color = 2;      // 1 monochrome, 2 colour
    int32_t Copies = 1;
    bool Landscape = false;
};

// The resolution a document prints at: its own, held to 72..600 (72 when it has none).
int32_t PrintResolution(int32_t documentDpi);

// One copy's place and size on the sheet, the copies following it across and down.
struct SPrintLayout {
    sPos origin{0, 0};
    sSize copy{0, 0};
};
// False when nothing can be printed (an empty document or sheet, a printer without resolution).
bool ComputePrintLayout(const TPrintValue& value, sSize document, int32_t documentDpi, const TPrinterInfo& printer,
                        SPrintLayout& out);

// The placement preview: rect of dst (clipped to it) receives src tiled repeat.x by repeat.y times,
// each pixel the average of quality x quality samples, opaque. Nothing is drawn for an empty
// rectangle, an empty source or a repeat below 1.
void DrawPrintPreview(TMTC& dst, const sRect& rect, sSize repeat, int32_t quality, const TMTC& src);
