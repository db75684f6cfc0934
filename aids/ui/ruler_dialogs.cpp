#include "aids/ui/ruler_dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "controls/ui/base_form.h"

bool ShowRulerNameDialog(std::string& title, QWidget* parent)
{
    TDialogBaseForm dlg(parent);
    dlg.setObjectName(QStringLiteral("FormRulerName"));
    dlg.setWindowTitle(QString::fromUtf8("定規名の変更"));
    dlg.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* label = new QLabel(QString::fromUtf8("定規名(&N)"), &dlg);
    auto* edit = new QLineEdit(QString::fromStdString(title), &dlg);
    edit->setObjectName(QStringLiteral("EditRulerName"));
    edit->setMinimumWidth(200);
    label->setBuddy(edit);
    auto* grid = new QGridLayout(&dlg);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edit, 1, 0);
    grid->addWidget(dlg.ButtonOK(), 0, 1);
    grid->addWidget(dlg.ButtonCancel(), 1, 1);
    edit->selectAll();
    edit->setFocus();
    if (dlg.showModal() != kModalOk) return false;
    title = edit->text().toStdString();
    return true;
}
