#include "palette/ui/value_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"

namespace {

// The form's client area and its row: the caption, field and unit at 16, 16 of it (the captions 4
// lower), the slider under them; the buttons in the column right of the row.
constexpr int kClientW = 296, kClientH = 68;
constexpr int kRowLeft = 16, kRowTop = 16, kRowWidth = 160;
constexpr int kButtonLeft = 192;

}  // namespace

TFormValue::TFormValue(QWidget* parent) : TDialogBaseForm(parent)
{
    setObjectName(QStringLiteral("FormValue"));
    setWindowTitle(QString::fromUtf8("数値入力"));
    FNumValue.SetValues(nullptr, 0.0f, 0.0f, 255.0f);
    FRow = std::make_unique<TValueRow>(this, FNumValue, kRowLeft, kRowTop, kRowWidth, QString::fromUtf8("値(&V)"),
                                       QStringLiteral("%"));
    FRow->Caption()->setObjectName(QStringLiteral("StaticValue"));
    FRow->Unit()->setObjectName(QStringLiteral("StaticValueUnit"));
    FRow->Edit()->setObjectName(QStringLiteral("EdtValue"));
    FRow->Track()->setObjectName(QStringLiteral("TrackValue"));
    ButtonOK()->setObjectName(QStringLiteral("ButtonOK"));
    ButtonCancel()->setObjectName(QStringLiteral("ButtonCancel"));
    for (QWidget* b : {static_cast<QWidget*>(ButtonOK()), static_cast<QWidget*>(ButtonCancel())}) b->move(kButtonLeft, b->y());
    setFixedSize(kClientW, kClientH);
    FRow->Edit()->setFocus();
    FRow->Edit()->selectAll();
}

TFormValue::~TFormValue() = default;
