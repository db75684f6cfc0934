#include "shell/ui/resolution_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "base/resource_strings.h"
#include "controls/ui/base_form.h"
#include "shell/resolution_model.h"
#include "shell/ui/dialog_widgets.h"

bool ShowResolutionDialog(TResolutionValue& value, int32_t mode, QWidget* parent)
{
    using F = TResolutionModel::Field;
    const bool scale = mode == kScaleMode;
    TDialogBaseForm dlg(parent);
    dlg.setObjectName(QStringLiteral("FormResolution"));
    dlg.setWindowTitle(Jp(scale ? "拡大縮小" : "画像解像度"));
    TResolutionModel model;
    model.open(value.width, value.height, value.dpi);

    auto* body = new QWidget(&dlg);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    auto* sizeRow = new QGridLayout;
    sizeRow->addWidget(new QLabel(Jp("現在のサイズ")), 0, 0);
    auto* lblSize = new QLabel(QString::fromStdString(FormatText("%d %s %d pixel", value.width, "×", value.height)));
    lblSize->setObjectName(QStringLiteral("LblSize"));
    sizeRow->addWidget(lblSize, 0, 1);
    col->addLayout(sizeRow);

    auto* grpPixel = new QGroupBox(Jp("ピクセル"));
    auto* pg = new QGridLayout(grpPixel);
    QDoubleSpinBox* pixelW = MakeNumberEdit(0, "EdtPixelW");
    QDoubleSpinBox* pixelH = MakeNumberEdit(0, "EdtPixelH");
    AddNumberRow(pg, 0, "幅(&W)", pixelW, QStringLiteral("pixel"));
    AddNumberRow(pg, 1, "高さ(&H)", pixelH, QStringLiteral("pixel"));
    col->addWidget(grpPixel);

    auto* grpImage = new QGroupBox(Jp("画像サイズ"));
    auto* ig = new QGridLayout(grpImage);
    QDoubleSpinBox* width = MakeNumberEdit(3, "EdtWidth");
    QDoubleSpinBox* height = MakeNumberEdit(3, "EdtHeight");
    QDoubleSpinBox* reso = MakeNumberEdit(0, "EdtResolution");
    QComboBox* cmbW = MakeSizeUnitBox("CmbWidth");
    QComboBox* cmbH = MakeSizeUnitBox("CmbHeight");
    AddNumberRow(ig, 0, "幅(&I)", width, QString());
    ig->addWidget(cmbW, 0, 2);
    AddNumberRow(ig, 1, "高さ(&E)", height, QString());
    ig->addWidget(cmbH, 1, 2);
    AddNumberRow(ig, 2, "解像度(&R)", reso, QStringLiteral("pixels/inch"));
    // The scale of a layer keeps the document's resolution: the row is not shown.
    if (scale)
        for (int c = 0; c < 3; ++c)
            if (QLayoutItem* it = ig->itemAtPosition(2, c); it && it->widget()) it->widget()->hide();
    col->addWidget(grpImage);
    auto* chk = new QCheckBox(Jp("縦横比を固定(&C)"));
    chk->setObjectName(QStringLiteral("ChkConstraint"));
    chk->setChecked(true);
    col->addWidget(chk);

    const auto show = [&] {
        ShowNumber(pixelW, model.pixelW());
        ShowNumber(pixelH, model.pixelH());
        ShowNumber(width, model.width());
        ShowNumber(height, model.height());
        ShowNumber(reso, model.resolution());
    };
    const auto bind = [&](QDoubleSpinBox* e, F f) {
        QObject::connect(e, &QDoubleSpinBox::valueChanged, &dlg, [&, f](double v) {
            model.setNumber(f, v);
            show();
        });
    };
    bind(pixelW, F::pixelW);
    bind(pixelH, F::pixelH);
    bind(width, F::width);
    bind(height, F::height);
    bind(reso, F::resolution);
    QObject::connect(cmbW, &QComboBox::currentIndexChanged, &dlg, [&](int i) {
        model.setUnitItem(false, i);
        show();
    });
    QObject::connect(cmbH, &QComboBox::currentIndexChanged, &dlg, [&](int i) {
        model.setUnitItem(true, i);
        show();
    });
    QObject::connect(chk, &QCheckBox::toggled, &dlg, [&](bool on) { model.setConstraint(on); });
    show();
    dlg.placeBody(body);
    pixelW->setFocus();
    pixelW->selectAll();
    if (dlg.showModal() != kModalOk) return false;
    const int32_t w = model.resultWidth(), h = model.resultHeight(), dpi = scale ? value.dpi : model.resultDpi();
    if (w == value.width && h == value.height && dpi == value.dpi) return false;
    value = {w, h, dpi};
    return true;
}
