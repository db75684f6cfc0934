#include "palette/ui/value_dialog.h"

#include <QLabel>

#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"

TFormValue::TFormValue(QWidget* parent) : TDialogBaseForm(parent)
{
    setObjectName(QStringLiteral("FormValue"));
    setWindowTitle(QString::fromUtf8("数値入力"));
    FNumValue.SetValues(nullptr, 0.0f, 0.0f, 255.0f);
    auto* body = new QWidget(this);
    body->setFixedSize(176, 60);
    FRow = std::make_unique<TValueRow>(body, FNumValue, 16, 16, 160, QString::fromUtf8("値(&V)"), QStringLiteral("%"));
    FRow->Edit()->setObjectName(QStringLiteral("EdtValue"));
    FRow->Track()->setObjectName(QStringLiteral("TrackValue"));
    placeBody(body);
    FRow->Edit()->setFocus();
    FRow->Edit()->selectAll();
}

TFormValue::~TFormValue() = default;
