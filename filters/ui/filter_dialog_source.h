// Where the filter commands get their parameters from in the program: the filter's dialog, or the
// values remembered at its last OK when the filter is repeated. The main window installs one.
#pragma once

#include <functional>

#include "filters/ui/filter_dialog_model.h"

class QWidget;

class TFilterDialogSource final : public IFilterParamSource {
public:
    bool filterParams(EFilterCommand cmd, CFlt4Core& run, bool useLast, SFilterParams& out) override;
    uint32_t foregroundColor() override;
    uint32_t backgroundColor() override;

    // The window the dialogs belong to.
    std::function<QWidget*()> parent;
    // Shows a dialog modally (kModalOk = 1 for OK); tests answer it themselves. Unset: the
    // dialog's own window.
    std::function<int(CFilterDialogModel&)> showModal;
};
