/*
 * Asks for a number of parts, from 2 to 16, in a value dialog whose upper limit the caller can
 * lower.
 */
#include "palette/ui/split_dialog.h"

#include <algorithm>
#include <cmath>

#include <QLabel>

#include "controls/ui/num_edits.h"
#include "palette/ui/value_dialog.h"

namespace {

constexpr int32_t kMinParts = 2;
constexpr int32_t kMaxParts = 16;

}  // namespace

TFormSplit::TFormSplit(QWidget* parent) : TFormValue(parent)
{
    setObjectName(QStringLiteral("FormSplit"));
    setWindowTitle(QString::fromUtf8("分割"));
    StaticValue()->setText(QString::fromUtf8("分割数(&D)"));
    StaticValueUnit()->setText(QString::fromUtf8("個"));
    EdtValue()->setFormatString("%1.0f");
    TNumMngr& n = NumValue();
    n.SetValues(nullptr, float(kMinParts), float(kMinParts), float(kMaxParts));
    n.setValueDefault(float(kMinParts));
    n.SetWraps(nullptr, false, float(kMinParts), float(kMaxParts));
}

// For example, 40 gives 2 to 16, 5 gives 2 to 5 and 1 gives 1 to 1.
std::pair<int32_t, int32_t> SplitCountRange(int32_t maxCount)
{
    const int32_t hi = std::min(maxCount, kMaxParts);
    // A caller's maximum below two lowers the minimum with it.
    return {std::min(kMinParts, hi), hi};
}

// Leaves count untouched and returns false when the dialog is cancelled.
bool ExecuteSplitDialog(int32_t& count, int32_t maxCount, QWidget* parent)
{
    TFormSplit dlg(parent);
    dlg.NumValue().setValueMax(float(std::min(maxCount, kMaxParts)));
    if (dlg.showModal() != kModalOk) return false;
    // Adding a half before truncating rounds to the nearest whole number: 3.6 becomes 4.1, then 4.
    count = int32_t(std::trunc(dlg.NumValue().Value() + 0.5f));
    return true;
}
