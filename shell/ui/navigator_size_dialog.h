// "最大サイズの指定": the largest size of the navigator's picture, width and height from 16 to 256
// pixels, each a number field with a slider, as in the one-value dialogs.
#pragma once

#include <memory>

#include "controls/num_mngr.h"
#include "controls/ui/base_form.h"
#include "image/geometry.h"
#include "palette/ui/value_row.h"

class TFormForce : public TDialogBaseForm {
public:
    explicit TFormForce(QWidget* parent = nullptr);
    ~TFormForce() override;

    TNumMngr& NumWidth() { return FNumWidth; }
    TNumMngr& NumHeight() { return FNumHeight; }
    const TValueRow& WidthRow() const { return *FWidth; }
    const TValueRow& HeightRow() const { return *FHeight; }

private:
    // Declared first: the fields and the sliders detach from them when they go.
    TNumMngr FNumWidth, FNumHeight;
    std::unique_ptr<TValueRow> FWidth, FHeight;
};

// Opens with size (each side held to 16..256); on OK size takes the values rounded.
bool ShowMaxSizeDialog(sSize& size, QWidget* parent);
