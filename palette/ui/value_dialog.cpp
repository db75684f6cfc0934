#include "palette/ui/value_dialog.h"

#include <QLabel>

#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"

namespace {

// The form's client area; its row starts at 16, 16 of it (the caption 4 lower), the body lying at
// the dialog's margin of 8.
constexpr int kClientW = 296, kClientH = 68;
constexpr int kBodyW = 176, kBodyH = 52;
constexpr int kRowLeft = 8, kRowTop = 8, kRowWidth = 160;

}  // namespace

TFormValue::TFormValue(QWidget* parent) : TDialogBaseForm(parent)
{
    setObjectName(QStringLiteral("FormValue"));
    setWindowTitle(QString::fromUtf8("数値入力"));
    FNumValue.SetValues(nullptr, 0.0f, 0.0f, 255.0f);
    auto* body = new QWidget(this);
    body->setFixedSize(kBodyW, kBodyH);
    FRow = std::make_unique<TValueRow>(body, FNumValue, kRowLeft, kRowTop, kRowWidth, QString::fromUtf8("値(&V)"),
                                       QStringLiteral("%"));
    FRow->Edit()->setObjectName(QStringLiteral("EdtValue"));
    FRow->Track()->setObjectName(QStringLiteral("TrackValue"));
    placeBody(body);
    setFixedSize(kClientW, kClientH);
    FRow->Edit()->setFocus();
    FRow->Edit()->selectAll();
}

TFormValue::~TFormValue() = default;
