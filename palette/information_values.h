// What the information pane reads out, apart from the widget: the pointer's place, the colour under
// it, where a selection or figure being dragged starts and how large it is, and the offset of a
// move; every number as the pane shows it ("%0.1f", the colour's bytes as whole numbers). The
// document window says which readouts a change concerns; the pane only shows the texts. Headless.
#pragma once

#include <cstdint>
#include <string>

#include "image/geometry.h"

// What an update of the pane concerns: nothing (every readout cleared), the pointer (its place and
// the colour under it), a drag's start, a drag's size, a move's offset (shown as U and V), and a
// pair of another kind (the optional pair cleared).
enum TInfomationUpdateOption : uint8_t { iuoNone, iuoStandard, iuoSelectStart, iuoSelectEnd, iuoOffsetUV, iuoOffsetAD };

struct SInformationView {
    std::string infX, infY;            // the pointer's place
    std::string col[3];                // red, green, blue
    std::string selX, selY, selW, selH;  // a drag's start and size
    std::string opt1Caption, opt2Caption, opt1, opt2;  // the optional pair ("U", "V" for an offset)
    // The colour readout holds a colour, and which (0xRRGGBB).
    bool colValid = false;
    uint32_t col32 = 0;
};

// A position or size as the pane shows it.
std::string FormatInformationNumber(float v);

// Every readout empty, no colour held.
void ClearInformation(SInformationView& v);

// The place and the drag readouts of an update: x and y are the update's numbers (paper pixels),
// cursor the pointer's paper position. The place shows the pointer, a drag's start where the start
// is; the size and the offset leave it at the pointer.
void ShowInformationPosition(SInformationView& v, TInfomationUpdateOption o, float x, float y, sFPos cursor);

// The colour readout: false when it already showed this colour (nothing to repaint).
bool ShowInformationColor(SInformationView& v, uint32_t rgb);
// No colour held (the pointer over no paper): false when none was.
bool ClearInformationColor(SInformationView& v);

// The view point whose colour the pointer at view position (x, y) reads.
sPos InformationPickPoint(float x, float y);
