#include "palette/ui/split_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

#include "controls/ui/base_form.h"

namespace {

constexpr int32_t kMinParts = 2;
constexpr int32_t kMaxParts = 16;

}  // namespace

std::pair<int32_t, int32_t> SplitCountRange(int32_t maxCount)
{
    const int32_t hi = std::min(maxCount, kMaxParts);
    // A caller's maximum below two lowers the minimum with it.
    return {std::min(kMinParts, hi), hi};
}

bool ExecuteSplitDialog(int32_t& count, int32_t maxCount, QWidget* parent)
{
    const auto [lo, hi] = SplitCountRange(maxCount);
    TDialogBaseForm dlg(parent);
    dlg.setObjectName(QStringLiteral("FormSplit"));
    dlg.setWindowTitle(QString::fromUtf8("分割"));
    auto* body = new QWidget(&dlg);
    auto* g = new QGridLayout(body);
    g->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QString::fromUtf8("分割数(&D)"));
    auto* edit = new QSpinBox;
    edit->setObjectName(QStringLiteral("EdtValue"));
    edit->setRange(lo, hi);
    edit->setAlignment(Qt::AlignRight);
    caption->setBuddy(edit);
    auto* track = new QSlider(Qt::Horizontal);
    track->setObjectName(QStringLiteral("TrackValue"));
    track->setRange(lo, hi);
    g->addWidget(caption, 0, 0);
    g->addWidget(edit, 0, 1);
    g->addWidget(new QLabel(QString::fromUtf8("個")), 0, 2);
    g->addWidget(track, 1, 0, 1, 3);
    QObject::connect(edit, &QSpinBox::valueChanged, track, [track](int v) {
        const QSignalBlocker quiet(track);
        track->setValue(v);
    });
    QObject::connect(track, &QSlider::valueChanged, edit, [edit](int v) { edit->setValue(v); });
    edit->setValue(lo);
    track->setValue(lo);
    dlg.placeBody(body);
    edit->setFocus();
    edit->selectAll();
    if (dlg.showModal() != kModalOk) return false;
    count = edit->value();
    return true;
}
