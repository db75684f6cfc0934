// The one-value dialogs: the rotation angle of the active layer ("回転", a circular track) and the
// pixel amount that grows or shrinks the selection ("選択範囲の拡張", "選択範囲の縮小").
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "palette/ui/value_dialog.h"

// The angle: -999..999 may be typed, the value wraps into -180..180 and starts at 0.
class TFormRotation : public TFormValue {
public:
    explicit TFormRotation(QWidget* parent = nullptr);
};

// The amount in pixels, 1..32.
class TFormSelExt : public TFormValue {
public:
    explicit TFormSelExt(QWidget* parent = nullptr);
};

// The angle starts at 0 whatever degree holds; on OK degree takes it.
bool ShowRotationDialog(float& degree, QWidget* parent);
// amount is the starting value; on OK it takes the value rounded.
bool ShowSelectAmountDialog(int32_t& amount, const std::string& caption, QWidget* parent);
bool ShowSelectExpandDialog(int32_t& amount, QWidget* parent);
bool ShowSelectContractDialog(int32_t& amount, QWidget* parent);
