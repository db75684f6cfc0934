// One numeric row of the preset editors: a caption, a glyph, a slider, a number field and a unit,
// the slider and the field both on one value model. The slider and the model copy each other and
// only the user's change is reported; a position filter lets a row map its slider unevenly. A row
// without a slider has its field right after the glyph.
#pragma once

#include <QString>

#include <functional>

#include "controls/num_mngr.h"
#include "events/kv_glyph_type.h"

class QLabel;
class QWidget;
class TGraphicTrackbar;
class TkVGlyphLabel;
class TNumEdit;

class TEditorValueRow {
public:
    // glyph 255: none. The row's parts are children of parent, laid out by place.
    TEditorValueRow(QWidget* parent, const char* caption, int glyph, float min, float max, float value,
                    const char* format, const char* unit, bool withBar = true);
    TEditorValueRow(const TEditorValueRow&) = delete;
    TEditorValueRow& operator=(const TEditorValueRow&) = delete;

    TNumMngr num;
    QLabel* label = nullptr;
    TkVGlyphLabel* glyph = nullptr;
    // nullptr in a row without a slider.
    TGraphicTrackbar* bar = nullptr;
    TNumEdit* edit = nullptr;
    QLabel* unit = nullptr;
    // A user change of the field or the slider.
    std::function<void()> OnChange;

    // Caption at x, slider and field after it, in a row of height 20 at y; width is the row's.
    // A dial stays square where the slider would start; the field keeps its column.
    void place(int x, int y, int width);
    // Turns the slider into a clockwise dial: an angle reads better as a direction than as a bar.
    void useDial();
    void setEnabled(bool on);
    void setVisible(bool on);
    // Sets the value without reporting it (the slider follows).
    void setValue(float v);
    float value() const { return num.Value(); }
    // Moves the slider to the model again (after the model's range changed).
    void syncBar();

private:
    bool FValueUpdate = false;
};
