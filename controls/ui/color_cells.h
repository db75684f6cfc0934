// Colour cells: the framed swatch that opens the colour picker dialog when clicked, and the
// foreground/background pair with its exchange corner. Each holds its colours in managers of the
// colour model, so a colour passes through them without losing its hue.
#pragma once

#include <functional>

#include "controls/color_model.h"
#include "controls/memory_graphic.h"
#include "controls/ui/graphic_control.h"

class TCustomColorCell : public TGraphicControl {
public:
    explicit TCustomColorCell(QWidget* parent = nullptr);

    virtual TColorPickerValue SelectColor() const { return FSelectColor.Colors(); }
    // When it differs: taken, OnChange raised once, redrawn.
    virtual void setSelectColor(const TColorPickerValue& v);
    const TMemoryGraphic& Image() const { return FImage; }
    std::function<void()> OnChange;

protected:
    virtual void UpdateImage() = 0;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void DoChange()
    {
        if (OnChange) OnChange();
    }

    TColorManager FSelectColor;
    TMemoryGraphic FImage;
};

enum TPickerColorCellPart : uint8_t { pccNonClient, pccSelectColor, pccInitialColor };

class TPickerColorCell : public TCustomColorCell {
public:
    explicit TPickerColorCell(QWidget* parent = nullptr);

    bool CallPickerDialog = true;
    bool DrawInitialColor() const { return FDrawInitialColor; }
    void setDrawInitialColor(bool v);
    TColorPickerValue InitialColor() const { return FInitialColor.Colors(); }
    // Taken without OnChange.
    void setInitialColor(const TColorPickerValue& v);
    TPickerColorCellPart GetPartFromPoint(QPoint p) const;
    std::function<void(QPoint)> OnMouseDown;

protected:
    void UpdateImage() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool FDrawInitialColor = false;
    bool FPressed = false;
    TColorManager FInitialColor;
};

enum TTwinColorCellPart : uint8_t { tccNonClient, tccForegroundColor, tccBackgroundColor, tccExchangeColor };

class TTwinColorCell : public TCustomColorCell {
public:
    explicit TTwinColorCell(QWidget* parent = nullptr);

    bool Activate() const { return FActivate; }
    void setActivate(bool v);
    TTwinColorCellPart ActivePart() const { return FActivePart; }
    void setActivePart(TTwinColorCellPart p);
    TColorPickerValue ForegroundColor() const { return FSelectColor.Colors(); }
    void setForegroundColor(const TColorPickerValue& v) { TCustomColorCell::setSelectColor(v); }
    TColorPickerValue BackgroundColor() const { return FBackgroundColor.Colors(); }
    void setBackgroundColor(const TColorPickerValue& v);
    // The active part's colour.
    TColorPickerValue SelectColor() const override;
    void setSelectColor(const TColorPickerValue& v) override;
    // Components in the space's model written to the active part; raises OnChange and redraws
    // also when nothing changed.
    void SetSelectColors(float a1, float a2, float a3, TColorPickerSpace space);
    void ExchangeColors();
    TTwinColorCellPart GetPartFromPoint(QPoint p) const;
    std::function<void()> OnActivePartChange;

protected:
    void UpdateImage() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    TColorManager FBackgroundColor;
    bool FActivate = true;
    TTwinColorCellPart FActivePart = tccForegroundColor;
};

// Runs the colour picker dialog on a colour; true, with the colour changed, when it closed with OK.
bool ExecuteColorPicker(TColorPickerValue& value);
using TColorPickerExecutor = std::function<bool(TColorPickerValue&)>;
// Tests answer the dialog without running it.
void SetColorPickerExecutor(TColorPickerExecutor exec);
