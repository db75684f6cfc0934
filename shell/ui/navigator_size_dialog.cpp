/*
 * Asks for a width and a height in a modal dialog. The form keeps one number model per side, and a
 * value row with a field and a slider works on each. ShowMaxSizeDialog fills the models, runs the
 * form and reads the rounded values back from the rows.
 */
#include "shell/ui/navigator_size_dialog.h"

#include "controls/ui/num_edits.h"
#include "palette/pane_settings.h"

namespace {

constexpr int32_t kSliderWidth = 176;
constexpr int32_t kRowHeight = 46;

// Both the starting value and the default are the minimum; ShowMaxSizeDialog sets the real size
// afterwards.
void InitSide(TNumMngr& n)
{
    n.SetValues(nullptr, float(kNavigatorForceMin), float(kNavigatorForceMin), float(kNavigatorForceMax));
    n.setValueDefault(float(kNavigatorForceMin));
}

}  // namespace

TFormForce::TFormForce(QWidget* parent) : TDialogBaseForm(parent)
{
    setObjectName(QStringLiteral("FormForce"));
    setWindowTitle(QString::fromUtf8("最大サイズの指定"));
    InitSide(FNumWidth);
    InitSide(FNumHeight);
    auto* body = new QWidget(this);
    // This gives 192 by 100 pixels: the rows start at 8 and 54, and the second ends at 100.
    body->setFixedSize(kSliderWidth + 16, 2 * kRowHeight + 8);
    FWidth = std::make_unique<TValueRow>(body, FNumWidth, 8, 8, kSliderWidth, QString::fromUtf8("幅(&W)"),
                                         QStringLiteral("px"));
    FHeight = std::make_unique<TValueRow>(body, FNumHeight, 8, 8 + kRowHeight, kSliderWidth,
                                          QString::fromUtf8("高さ(&H)"), QStringLiteral("px"));
    for (const TValueRow* r : {FWidth.get(), FHeight.get()}) r->Edit()->setFormatString("%1.0f");
    FWidth->Edit()->setObjectName(QStringLiteral("EdtWidth"));
    FHeight->Edit()->setObjectName(QStringLiteral("EdtHeight"));
    placeBody(body);
    FWidth->Edit()->setFocus();
    FWidth->Edit()->selectAll();
}

TFormForce::~TFormForce() = default;

bool ShowMaxSizeDialog(sSize& size, QWidget* parent)
{
    TFormForce dlg(parent);
    dlg.NumWidth().setValue(float(size.x));
    dlg.NumHeight().setValue(float(size.y));
    if (dlg.showModal() != kModalOk) return false;
    // Reached on OK alone, so a cancelled dialog leaves size unchanged.
    size = {dlg.WidthRow().RoundedValue(), dlg.HeightRow().RoundedValue()};
    return true;
}
