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
    FStaticValue = new QLabel(QString::fromUtf8("値(&V)"), body);
    FStaticValue->move(16, 20);
    FEdtValue = new TNumEdit(body);
    FEdtValue->setObjectName(QStringLiteral("EdtValue"));
    FEdtValue->setGeometry(112, 16, 48, 20);
    FEdtValue->setAlignment(Qt::AlignRight);
    FEdtValue->setFormatString("%1.5g");
    FEdtValue->setAssociate(&FNumValue);
    FStaticValue->setBuddy(FEdtValue);
    FStaticValueUnit = new QLabel(QStringLiteral("%"), body);
    FStaticValueUnit->move(164, 20);
    FTrackValue = new TGraphicTrackbar(body);
    FTrackValue->setObjectName(QStringLiteral("TrackValue"));
    FTrackValue->setGeometry(16, 42, 160, 12);
    FTrackValue->FocusControl = FEdtValue;
    FTrackValue->OnChange = [this] { TrackValueChange(); };
    FNumValue.setOnChange([this] { NumValueChange(); });
    NumValueChange();
    placeBody(body);
    FEdtValue->setFocus();
    FEdtValue->selectAll();
}

TFormValue::~TFormValue()
{
    // The slider is not an associate of the model: unhook it before the widgets go.
    FNumValue.setOnChange(nullptr);
    FTrackValue->OnChange = nullptr;
}

// Neither side reports a value equal to the one it holds, so writing back stops the exchange.
void TFormValue::NumValueChange() { FTrackValue->setPosition(FNumValue.Position()); }
void TFormValue::TrackValueChange() { FNumValue.setPosition(FTrackValue->Position()); }
