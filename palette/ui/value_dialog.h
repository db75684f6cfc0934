// The small modal dialogs that ask for one number: a number field and a slider kept in step
// through one value model. Dialogs of a single value (how many parts a gradient segment becomes,
// and the like) change only the captions and the model's range.
#pragma once

#include <memory>

#include "controls/num_mngr.h"
#include "controls/ui/base_form.h"
#include "palette/ui/value_row.h"

class QLabel;
class QWidget;
class TNumEdit;
class TGraphicTrackbar;

class TFormValue : public TDialogBaseForm {
public:
    explicit TFormValue(QWidget* parent = nullptr);
    ~TFormValue() override;

    TNumMngr& NumValue() { return FNumValue; }
    QLabel* StaticValue() const { return FRow->Caption(); }
    QLabel* StaticValueUnit() const { return FRow->Unit(); }
    TNumEdit* EdtValue() const { return FRow->Edit(); }
    TGraphicTrackbar* TrackValue() const { return FRow->Track(); }
    // The value plus a half, truncated: what the dialog hands back.
    int32_t RoundedValue() const { return FRow->RoundedValue(); }

private:
    // Declared first: the field and the slider detach from it when they go.
    TNumMngr FNumValue;
    std::unique_ptr<TValueRow> FRow;
};

// "分割": how many parts a gradient segment is split into, 2 to 16.
class TFormSplit : public TFormValue {
public:
    explicit TFormSplit(QWidget* parent = nullptr);
};
