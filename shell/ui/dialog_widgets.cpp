#include "shell/ui/dialog_widgets.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <QSignalBlocker>

#include "base/length_units.h"
#include "base/resource_strings.h"
#include "controls/num_mngr.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/num_spin_box.h"

TNumSpinBox* MakeNumberEdit(int decimals, const char* objectName)
{
    auto* e = new TNumSpinBox;
    e->setObjectName(QString::fromUtf8(objectName));
    e->setDecimals(decimals);
    e->setKeyboardTracking(false);
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(80);
    return e;
}

void ShowNumber(QDoubleSpinBox* edit, const TNumMngr& n)
{
    const QSignalBlocker quiet(edit);
    edit->setRange(n.ValueMin(), n.ValueMax());
    edit->setValue(n.Value());
}

void AddNumberRow(QGridLayout* grid, int row, const char* label, QDoubleSpinBox* edit, const QString& unit)
{
    auto* l = new QLabel(Jp(label));
    l->setBuddy(edit);
    grid->addWidget(l, row, 0);
    grid->addWidget(edit, row, 1);
    if (!unit.isEmpty()) grid->addWidget(new QLabel(unit), row, 2);
}

QComboBox* MakeSizeUnitBox(const char* objectName)
{
    auto* c = new QComboBox;
    c->setObjectName(QString::fromUtf8(objectName));
    for (TUnitType u : {utpercent, utinch, utcm, utmm}) c->addItem(QString::fromUtf8(UnitLongName(u)));
    return c;
}

SSizeGroups AddSizeGroups(QVBoxLayout* col, int32_t w, int32_t h)
{
    SSizeGroups g;
    auto* sizeRow = new QGridLayout;
    sizeRow->addWidget(new QLabel(Jp("現在のサイズ")), 0, 0);
    auto* lblSize = new QLabel(QString::fromStdString(FormatText("%d %s %d pixel", w, "×", h)));
    lblSize->setObjectName(QStringLiteral("LblSize"));
    sizeRow->addWidget(lblSize, 0, 1);
    col->addLayout(sizeRow);

    g.pixel = new QGroupBox(Jp("ピクセル"));
    g.pixel->setObjectName(QStringLiteral("GrpPixel"));
    auto* pg = new QGridLayout(g.pixel);
    g.pixelW = MakeNumberEdit(0, "EdtPixelW");
    g.pixelH = MakeNumberEdit(0, "EdtPixelH");
    AddNumberRow(pg, 0, "幅(&W)", g.pixelW, QStringLiteral("pixel"));
    AddNumberRow(pg, 1, "高さ(&H)", g.pixelH, QStringLiteral("pixel"));
    col->addWidget(g.pixel);

    g.image = new QGroupBox(Jp("画像サイズ"));
    g.image->setObjectName(QStringLiteral("GrpImage"));
    g.imageGrid = new QGridLayout(g.image);
    // Five significant digits of a length or a percentage, held to three decimals.
    TNumSpinBox* width = MakeNumberEdit(3, "EdtWidth");
    TNumSpinBox* height = MakeNumberEdit(3, "EdtHeight");
    width->setFormatString("%1.5g");
    height->setFormatString("%1.5g");
    g.width = width;
    g.height = height;
    g.unitW = MakeSizeUnitBox("CmbWidth");
    g.unitH = MakeSizeUnitBox("CmbHeight");
    AddNumberRow(g.imageGrid, 0, "幅(&I)", g.width, QString());
    g.imageGrid->addWidget(g.unitW, 0, 2);
    AddNumberRow(g.imageGrid, 1, "高さ(&E)", g.height, QString());
    g.imageGrid->addWidget(g.unitH, 1, 2);
    col->addWidget(g.image);
    return g;
}
