// The small modal dialogs that ask for one number: a number field and a slider kept in step
// through one value model. Dialogs of a single value (how many parts a gradient segment becomes,
// and the like) change only the captions and the model's range.
#pragma once

#include "controls/num_mngr.h"
#include "controls/ui/base_form.h"

class QLabel;
class QWidget;
class TNumEdit;
class TGraphicTrackbar;

class TFormValue : public TDialogBaseForm {
public:
    explicit TFormValue(QWidget* parent = nullptr);
    ~TFormValue() override;

    TNumMngr& NumValue() { return FNumValue; }
    QLabel* StaticValue() const { return FStaticValue; }
    QLabel* StaticValueUnit() const { return FStaticValueUnit; }
    TNumEdit* EdtValue() const { return FEdtValue; }
    TGraphicTrackbar* TrackValue() const { return FTrackValue; }

protected:
    void NumValueChange();
    void TrackValueChange();

private:
    // Declared first: the field and the slider detach from it when they go.
    TNumMngr FNumValue;
    QLabel* FStaticValue = nullptr;
    TNumEdit* FEdtValue = nullptr;
    QLabel* FStaticValueUnit = nullptr;
    TGraphicTrackbar* FTrackValue = nullptr;
};

// "分割": how many parts a gradient segment is split into, 2 to 16.
class TFormSplit : public TFormValue {
public:
    explicit TFormSplit(QWidget* parent = nullptr);
};
