// The widget of a colour picker: it shows the picker's picture and hands it the mouse. Changing
// the kind swaps the picker inside the same widget, so the colour, the size, the menu and the
// handlers stay.
#pragma once

#include <functional>
#include <memory>

#include "controls/color_pickers.h"
#include "controls/ui/graphic_control.h"

class QMenu;

class TColorPickerView : public TGraphicControl {
public:
    explicit TColorPickerView(QWidget* parent = nullptr, int kind = 0);

    TCustomColorPicker& Picker() { return *FPicker; }
    const TCustomColorPicker& Picker() const { return *FPicker; }
    int Kind() const { return FPicker->Kind(); }
    // Swaps the picker for one of another kind (the space taken when offered); true when one was made.
    bool ChangeKind(int kind, TColorPickerSpace space);

    TColorPickerValue Colors() const { return FPicker->Colors(); }
    void setColors(const TColorPickerValue& v) { FPicker->setColors(v); }
    TColorPickerSpace ColorSpace() const { return FPicker->ColorSpace(); }
    void setColorSpace(TColorPickerSpace s) { FPicker->setColorSpace(s); }

    std::function<void()> OnChange;
    QMenu* PopupMenu = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void wire();
    std::unique_ptr<TCustomColorPicker> FPicker;
};
