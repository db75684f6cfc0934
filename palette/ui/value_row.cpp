/*
 * Builds one row of a number dialog, in which the field and the slider both act on the caller's
 * TNumMngr, so that model must outlive the row.
 */
#include "palette/ui/value_row.h"

#include <QLabel>

#include <cmath>

#include "controls/num_mngr.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"

namespace {

constexpr int32_t kEditWidth = 48, kEditHeight = 20, kTrackHeight = 12;

}  // namespace

TValueRow::TValueRow(QWidget* body, TNumMngr& model, int32_t left, int32_t top, int32_t width, const QString& caption,
                     const QString& unit)
    : FModel(model)
{
    const int32_t right = left + width;
    FCaption = new QLabel(caption, body);
    FCaption->move(left, top + 4);
    FEdit = new TNumEdit(body);
    // With left 16 and width 160, right is 176: the field spans 112 to 160 and the unit starts at
    // 164.
    FEdit->setGeometry(right - kEditWidth - 16, top, kEditWidth, kEditHeight);
    FEdit->setAlignment(Qt::AlignRight);
    FEdit->setFormatString("%1.5g");
    FEdit->setAssociate(&FModel);
    FCaption->setBuddy(FEdit);
    FUnit = new QLabel(unit, body);
    FUnit->move(right - 12, top + 4);
    FTrack = new TGraphicTrackbar(body);
    FTrack->setGeometry(left, top + 26, width, kTrackHeight);
    FTrack->FocusControl = FEdit;
    LinkTrackbarToModel(FTrack, FModel, FChanging, nullptr);
}

TValueRow::~TValueRow()
{
    // The slider is not an associate of the model: unhook both before the widgets go.
    FModel.setOnChange(nullptr);
    FTrack->OnChange = nullptr;
}

// The cast cuts toward zero, so from zero up this rounds to nearest: 2.4 gives 2 and 2.5 gives 3.
int32_t TValueRow::RoundedValue() const { return int32_t(std::trunc(FModel.Value() + 0.5f)); }
