// The gradient and screen-tone switches of the palette: a check box that decides whether strokes
// use the set's current item, the item's name, and a drop button that picks the current item from
// a menu of the set. The set is reached through callbacks, so one control serves both managers.
#pragma once

#include <QString>

#include <functional>

#include "controls/color32.h"
#include "controls/memory_graphic.h"
#include "controls/ui/graphic_control.h"

class TPresetSwitch : public TGraphicControl {
public:
    struct SSource {
        std::function<int()> count;
        std::function<QString(int)> name;
        std::function<int()> current;
        std::function<void(int)> select;
    };

    TPresetSwitch(QWidget* parent, SSource source);

    bool Checked() const { return FChecked; }
    void setChecked(bool v);
    // The colours the gradients follow.
    void SetColor(TColor32 fore, TColor32 back);
    std::function<void(TColor32, TColor32)> OnColors;
    // The check changed or another item was chosen.
    std::function<void()> OnChange;
    QRect CheckRect() const { return QRect(2, 2, 11, 11); }
    QRect DropRect() const { return QRect(width() - 12, 1, 11, height() - 2); }
    void Refresh();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void DrawImage();
    SSource FSource;
    bool FChecked = false;
    TMemoryGraphic FImage;
};
