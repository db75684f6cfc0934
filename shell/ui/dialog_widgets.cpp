#include "shell/ui/dialog_widgets.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "base/length_units.h"
#include "controls/num_mngr.h"

QDoubleSpinBox* MakeNumberEdit(int decimals, const char* objectName)
{
    auto* e = new QDoubleSpinBox;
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
