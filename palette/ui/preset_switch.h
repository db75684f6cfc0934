// The gradient and screen-tone switches of the palette: a check box that decides whether strokes
// use the set's current item, a preview of the item (its name in the tip), and a drop button that
// picks the current item from a menu of the set. The set is reached through callbacks, so one control serves both managers.
#pragma once

#include <QString>

#include <functional>

#include "controls/color32.h"
#include "controls/memory_graphic.h"
#include "controls/ui/graphic_control.h"

class TMTC;

class TPresetSwitch : public TGraphicControl {
public:
    struct SSource {
        std::function<int()> count;
        std::function<QString(int)> name;
        std::function<int()> current;
        std::function<void(int)> select;
        // Draws item i over the whole of the picture given; nullptr shows the name instead.
        std::function<void(int, TMTC&)> preview;
    };

    // title: what the set is, put before the item's name in the tip.
    TPresetSwitch(QWidget* parent, SSource source, QString title);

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
    QRect PreviewRect() const { return QRect(3, 15, width() - 18, height() - 18); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void DrawImage();
    // Item i's preview over the whole of g, opaque, for the picture and the menu.
    void Preview(int i, TMemoryGraphic& g) const;
    SSource FSource;
    QString FTitle;
    bool FChecked = false;
    TMemoryGraphic FImage;
};
