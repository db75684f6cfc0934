#include "shell/ui/value_dialogs.h"

#include <QDial>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

#include "base/resource_strings.h"
#include "controls/num_mngr.h"
#include "controls/ui/base_form.h"
#include "shell/dialog_fields.h"
#include "shell/layer_dialog_values.h"
#include "shell/ui/dialog_widgets.h"

namespace {

constexpr int kDialSide = 44;

}  // namespace

bool ShowRotationDialog(float& degree, QWidget* parent)
{
    TDialogBaseForm dlg(parent);
    dlg.setObjectName(QStringLiteral("FormRotation"));
    dlg.setWindowTitle(Jp("回転"));
    TNumMngr n;
    SetupRotationNumber(n);
    auto* body = new QWidget(&dlg);
    auto* g = new QGridLayout(body);
    g->setContentsMargins(0, 0, 0, 0);
    QDoubleSpinBox* edit = MakeNumberEdit(2, "EdtValue");
    // The edit takes what may be typed; the value model wraps it into a half turn either way.
    edit->setRange(n.ValueMin(), n.ValueMax());
    AddNumberRow(g, 0, "角度(&A)", edit, Jp("°"));
    auto* dial = new QDial;
    dial->setObjectName(QStringLiteral("TrackValue"));
    dial->setFixedSize(kDialSide, kDialSide);
    dial->setRange(-180, 180);
    dial->setWrapping(true);
    g->addWidget(dial, 0, 3);
    const auto show = [&] {
        const QSignalBlocker a(edit), b(dial);
        edit->setValue(n.Value());
        dial->setValue(int(std::lround(n.Value())));
    };
    QObject::connect(edit, &QDoubleSpinBox::valueChanged, &dlg, [&](double v) {
        n.setValue(float(v));
        show();
    });
    QObject::connect(dial, &QDial::valueChanged, &dlg, [&](int v) {
        n.setValue(float(v));
        show();
    });
    show();
    dlg.placeBody(body);
    edit->setFocus();
    edit->selectAll();
    if (dlg.showModal() != kModalOk) return false;
    degree = n.Value();
    return true;
}

bool ShowSelectAmountDialog(int32_t& amount, const std::string& caption, QWidget* parent)
{
    TDialogBaseForm dlg(parent);
    dlg.setObjectName(QStringLiteral("FormSelExt"));
    dlg.setWindowTitle(QString::fromStdString(caption));
    TNumMngr n;
    SetupSelectAmountNumber(n, amount);
    auto* body = new QWidget(&dlg);
    auto* g = new QGridLayout(body);
    g->setContentsMargins(0, 0, 0, 0);
    QDoubleSpinBox* edit = MakeNumberEdit(0, "EdtValue");
    g->addWidget(edit, 0, 0);
    g->addWidget(new QLabel(QStringLiteral("px")), 0, 1);
    auto* track = new QSlider(Qt::Horizontal);
    track->setObjectName(QStringLiteral("TrackValue"));
    track->setRange(int(n.ValueMin()), int(n.ValueMax()));
    g->addWidget(track, 1, 0, 1, 2);
    const auto show = [&] {
        ShowNumber(edit, n);
        const QSignalBlocker quiet(track);
        track->setValue(int(n.Value() + 0.5f));
    };
    QObject::connect(edit, &QDoubleSpinBox::valueChanged, &dlg, [&](double v) {
        n.setValue(float(v));
        show();
    });
    QObject::connect(track, &QSlider::valueChanged, &dlg, [&](int v) {
        n.setValue(float(v));
        show();
    });
    show();
    dlg.placeBody(body);
    edit->setFocus();
    edit->selectAll();
    if (dlg.showModal() != kModalOk) return false;
    amount = RoundField(n.Value());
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
