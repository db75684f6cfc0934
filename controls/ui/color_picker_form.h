// The colour picker dialog: one picker of three kinds, a swatch of the initial and the new colour,
// number fields for R, G, B, H, S, V and the HSL hue, saturation and lightness, and a hexadecimal
// field; every part follows every other.
#pragma once

#include <array>

#include "controls/num_mngr.h"
#include "controls/ui/base_form.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/color_picker_view.h"
#include "controls/ui/num_edits.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

class TColorPickerForm : public TDialogBaseForm {
public:
    explicit TColorPickerForm(QWidget* parent = nullptr);

    void setValue(const TColorPickerValue& v);
    TColorPickerValue Value() const { return FColorCell->SelectColor(); }

    TColorPickerView* Picker() const { return FColorPicker; }
    TPickerColorCell* Cell() const { return FColorCell; }
    QComboBox* ComboBoxK() const { return FComboK; }
    QCheckBox* CheckBoxC() const { return FCheckC; }
    QLineEdit* EditSharp() const { return FEditSharp; }
    // R, G, B, H, S, V, U (HSL hue), A (HSL saturation), L.
    enum EField { fR, fG, fB, fH, fS, fV, fU, fA, fL, kFieldCount };
    TNumEdit* Edit(EField f) const { return FEdits[f]; }
    TNumMngr& Num(EField f) { return FNums[f]; }
    QRadioButton* Radio(EField f) const { return FRadios[f]; }

private:
    void ComboBoxKChange();
    void RadioClick(EField f);
    void InitialColorDown(QPoint p);
    void ColorChange(int sender);
    void FillFields(const TColorPickerValue& v);
    void FillFromManager(bool hsvFromRGB, bool hslFromRGB);
    QString HexOfFields() const;
    void Refresh();

    TColorPickerView* FColorPicker;
    TPickerColorCell* FColorCell;
    QComboBox* FComboK;
    QCheckBox* FCheckC;
    QLineEdit* FEditSharp;
    std::array<TNumMngr, kFieldCount> FNums;
    std::array<TNumEdit*, kFieldCount> FEdits{};
    std::array<QRadioButton*, kFieldCount> FRadios{};
    std::array<TColorPickerSpace, 3> FColorSpaces{cpHSV, cpHSL, cpLHS};
    bool FColorUpdate = false;
};
