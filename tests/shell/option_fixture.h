// What the option pane's window tests share: typing into a number field as a person does, and
// reading how dark a stroke came out.
#pragma once

#include <QTest>

#include <algorithm>
#include <vector>

#include "controls/ui/num_edits.h"
#include "controls/ui/num_popup.h"
#include "tests/shell/replay_check.h"

// Clicks the field at the point given, types the digits into the editor that opens and confirms
// with Return.
inline void TypeIntoAt(QWidget* field, QPoint at, const char* digits)
{
    QTest::mouseClick(field, Qt::LeftButton, {}, at);
    TCaptureNumEdit& ed = CaptureNumEdit();
    ed.selectAll();
    QTest::keyClicks(&ed, digits);
    QTest::keyClick(&ed, Qt::Key_Return);
}

inline void TypeInto(TNumLabelEdit* e, const char* digits) { TypeIntoAt(e, e->rect().center(), digits); }

// A field with a slider button takes the click on its text, not on the button.
inline void TypeInto(TNumLabelEditPopup* e, const char* digits) { TypeIntoAt(e, e->LabelRect().center(), digits); }

// The darkest value of the red channel along a column of the picture (a black stroke crossing it).
inline int DarkestRed(TDrawWindow* w, int column, int y0, int y1)
{
    const std::vector<uint32_t> px = MergedRGB(w);
    const int width = w->document()->PaperSize().x;
    int best = 255;
    for (int y = y0; y < y1; ++y) best = std::min(best, int((px[size_t(y * width + column)] >> 16) & 0xFF));
    return best;
}
