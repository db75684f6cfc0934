#include "shell/ui/value_dialogs.h"

#include <QLabel>

#include "base/resource_strings.h"
#include "controls/num_mngr.h"
#include "controls/ui/base_form.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "shell/layer_dialog_values.h"

namespace {

// The angle's row: the caption, the field and the degree sign, with the dial beside them in
// place of the slider, centred on the field's line so that the dialog keeps its height.
constexpr int32_t kDialSide = 44;
constexpr int32_t kDialLeft = 132, kDialTop = 4;
constexpr int32_t kAngleEditLeft = 64;
constexpr int32_t kUnitGap = 4;

}  // namespace

TFormRotation::TFormRotation(QWidget* parent) : TFormValue(parent)
{
    setObjectName(QStringLiteral("FormRotation"));
    setWindowTitle(QString::fromUtf8("回転"));
    StaticValue()->setText(QString::fromUtf8("角度(&A)"));
    StaticValueUnit()->setText(QString::fromUtf8("°"));
    TNumEdit* edit = EdtValue();
    edit->setFormatString("%1.4g");
    SetupRotationNumber(NumValue());
    edit->move(kAngleEditLeft, edit->y());
    StaticValueUnit()->move(edit->geometry().right() + 1 + kUnitGap, StaticValueUnit()->y());
    TGraphicTrackbar* dial = TrackValue();
    dial->setOrientation(gtCounterClockWise);
    dial->setGeometry(kDialLeft, kDialTop, kDialSide, kDialSide);
    // The wrap range sets the scale of the position without a change notice: the dial reads it again.
    dial->setPosition(NumValue().Position());
}

TFormSelExt::TFormSelExt(QWidget* parent) : TFormValue(parent)
{
    setObjectName(QStringLiteral("FormSelExt"));
    setWindowTitle(QString::fromStdString(LoadResString(rsEvMaskFilterInflate)));
    StaticValueUnit()->setText(QStringLiteral("px"));
    EdtValue()->setFormatString("%1.0f");
    SetupSelectAmountNumber(NumValue(), 1);
}

bool ShowRotationDialog(float& degree, QWidget* parent)
{
    TFormRotation dlg(parent);
    if (dlg.showModal() != kModalOk) return false;
    degree = dlg.NumValue().Value();
    return true;
}

bool ShowSelectAmountDialog(int32_t& amount, const std::string& caption, QWidget* parent)
{
    TFormSelExt dlg(parent);
    dlg.setWindowTitle(QString::fromStdString(caption));
    dlg.NumValue().setValue(float(amount));
    if (dlg.showModal() != kModalOk) return false;
    amount = dlg.RoundedValue();
    return true;
}

bool ShowSelectExpandDialog(int32_t& amount, QWidget* parent)
{
    return ShowSelectAmountDialog(amount, LoadResString(rsEvMaskFilterInflate), parent);
}

bool ShowSelectContractDialog(int32_t& amount, QWidget* parent)
{
    return ShowSelectAmountDialog(amount, LoadResString(rsEvMaskFilterDeflate), parent);
}
