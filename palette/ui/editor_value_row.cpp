/*
 * Builds one editor row and keeps its widgets and its value model in step. The field edits num
 * directly, and a slider, if the row has one, is tied to the same num through LinkTrackbarToModel.
 * FValueUpdate is raised while code sets the value, so that OnChange stays quiet then. The
 * constructor gives the parts no position; place has to run for that.
 */
#include "palette/ui/editor_value_row.h"

#include <QLabel>

#include "controls/ui/glyph_label.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"

namespace {
constexpr int kRowH = 20, kLabelW = 84, kGlyphW = 18, kEditW = 44, kUnitW = 18;
}  // namespace

TEditorValueRow::TEditorValueRow(QWidget* parent, const char* caption, int glyphType, float min, float max,
                                 float value, const char* format, const char* unitText, bool withBar)
{
    num.setValueMin(min);
    num.setValueMax(max);
    num.setWrapMin(min);
    num.setWrapMax(max);
    num.setValueDefault(value);
    num.setValue(value);
    label = new QLabel(QString::fromUtf8(caption), parent);
    // With 255 the glyph pointer stays null, which is why the later methods test it; place still
    // leaves its 18-pixel column free, so captions and fields line up across rows.
    if (glyphType != 255) {
        glyph = new TkVGlyphLabel(parent);
        glyph->setGlyphType(TkVGlyphType(glyphType));
    }
    edit = new TNumEdit(parent);
    edit->setFormatString(format);
    edit->setAssociate(&num);
    label->setBuddy(edit);
    unit = new QLabel(QString::fromUtf8(unitText), parent);
    if (!withBar) {
        // No trackbar link exists here to report changes, so the row hooks the model itself and
        // checks the flag that setValue raises.
        num.setOnChange([this] {
            if (!FValueUpdate && OnChange) OnChange();
        });
        return;
    }
    bar = new TGraphicTrackbar(parent);
    LinkTrackbarToModel(bar, num, FValueUpdate, [this] {
        if (OnChange) OnChange();
    });
}

void TEditorValueRow::place(int x, int y, int width)
{
    label->setGeometry(x, y, kLabelW, kRowH);
    int left = x + kLabelW;
    if (glyph) glyph->setGeometry(left, y + 2, 16, 16);
    left += kGlyphW;
    if (bar == nullptr) {
        edit->setGeometry(left + 2, y, kEditW, kRowH);
        unit->setGeometry(left + 2 + kEditW + 3, y, kUnitW, kRowH);
        return;
    }
    // The slider takes what the fixed columns leave: a width of 260 gives 260 - 102 - 44 - 18 - 8
    // = 88. The 8 covers the gaps of 4 and 3 and one spare pixel at the right.
    const int barW = width - (left - x) - kEditW - kUnitW - 8;
    // A dial stays square at the start of the slider's place; the fields keep their column.
    bar->setGeometry(left, y, bar->Orientation() == gtHorizontal ? barW : kRowH, kRowH);
    edit->setGeometry(left + barW + 4, y, kEditW, kRowH);
    unit->setGeometry(left + barW + 4 + kEditW + 3, y, kUnitW, kRowH);
}

void TEditorValueRow::useDial()
{
    // place reads the orientation, so a switch made after it needs another place to get the
    // square.
    if (bar == nullptr) return;
    bar->setOrientation(gtClockWise);
    syncBar();
}

void TEditorValueRow::setEnabled(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit), static_cast<QWidget*>(unit)})
        w->setEnabled(on);
    if (bar) bar->setEnabled(on);
    if (glyph) glyph->setEnabled(on);
}

void TEditorValueRow::setVisible(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edit), static_cast<QWidget*>(unit)})
        w->setVisible(on);
    if (bar) bar->setVisible(on);
    if (glyph) glyph->setVisible(on);
}

void TEditorValueRow::setValue(float v)
{
    // The old flag is restored, not cleared, so a call made inside another silent update leaves
    // that one silent.
    const bool was = FValueUpdate;
    FValueUpdate = true;
    num.setValue(v);
    if (bar) bar->setPosition(num.Position());
    FValueUpdate = was;
}

void TEditorValueRow::syncBar()
{
    const bool was = FValueUpdate;
    FValueUpdate = true;
    if (bar) bar->setPosition(num.Position());
    FValueUpdate = was;
}
