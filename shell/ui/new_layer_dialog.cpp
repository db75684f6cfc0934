/*
 * Asks for the name, mode, opacity and first colour of a new layer. Of the caller's value only the
 * name is used to fill the dialog; the rest starts from fixed settings, with the first mode, 100
 * percent and transparent. Changing the mode rebuilds the colour list, and the opacity field and
 * its track share one number model. The value is written on OK alone.
 */
#include "shell/ui/new_layer_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include "controls/num_mngr.h"
#include "controls/ui/base_form.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "shell/layer_dialog_values.h"
#include "shell/ui/dialog_widgets.h"

namespace {

constexpr int kTrackMinWidth = 160;

}  // namespace

bool ShowNewLayerDialog(TNewLayerValue& value, QWidget* parent)
{
    TDialogBaseForm dlg(parent);
    dlg.setObjectName(QStringLiteral("FormNewLayer"));
    dlg.setWindowTitle(Jp("新規レイヤ"));
    auto* body = new QWidget(&dlg);
    auto* g = new QGridLayout(body);
    g->setContentsMargins(0, 0, 0, 0);

    auto* name = new QLineEdit(QString::fromStdString(value.Name));
    name->setObjectName(QStringLiteral("EdtLayerName"));
    name->setMinimumWidth(180);
    auto* nameLabel = new QLabel(Jp("レイヤ名(&N)"));
    nameLabel->setBuddy(name);
    g->addWidget(nameLabel, 0, 0);
    g->addWidget(name, 0, 1, 1, 2);

    auto* mode = new QComboBox;
    mode->setObjectName(QStringLiteral("CmbDrawMode"));
    // Names are asked for from 1 while items count from 0, so item 0 shows BlendModeName(1).
    for (int32_t k = 0; k < kNewLayerModeItems; ++k) mode->addItem(QString::fromStdString(BlendModeName(k + 1)));
    auto* modeLabel = new QLabel(Jp("モード(&M)"));
    modeLabel->setBuddy(mode);
    g->addWidget(modeLabel, 1, 0);
    g->addWidget(mode, 1, 1, 1, 2);

    TNumMngr opacity;
    opacity.SetValues(nullptr, 100, 0, 100);
    opacity.setValueDefault(100);
    TNumEdit* numOpaque = MakeNumEdit(&opacity, "%1.0f", "EdtOpaque");
    AddNumberRow(g, 2, "不透明度(&O)", numOpaque, QStringLiteral("%"));
    TGraphicTrackbar* track = MakeTrackbar("TrackOpaque", kTrackMinWidth);
    g->addWidget(track, 3, 1, 1, 2);

    auto* color = new QComboBox;
    color->setObjectName(QStringLiteral("CmbColor"));
    auto* colorLabel = new QLabel(Jp("初期色(&C)"));
    colorLabel->setBuddy(color);
    g->addWidget(colorLabel, 4, 0);
    g->addWidget(color, 4, 1, 1, 2);
    auto* transparent = new QCheckBox(Jp("透明(&T)"));
    transparent->setObjectName(QStringLiteral("ChkTransparent"));
    transparent->setChecked(true);
    g->addWidget(transparent, 5, 1);

    // The number follows its model by itself; the track follows every change, and the model the track.
    bool linking = false;
    LinkTrackbarToModel(track, opacity, linking, nullptr);
    // Stands for no mode shown yet, so the first modeChange() is not skipped as a repeat.
    TLayerMode shownMode = LM_MAX_NUM;
    const auto modeChange = [&](int item) {
        const TLayerMode lm = NewLayerModeOfItem(item);
        // Staying in the same mode keeps the colour the user picked; a real change replaces the
        // list and selects its default.
        if (lm == shownMode) return;
        shownMode = lm;
        const SInitialColorList list = InitialColorsForMode(lm);
        const QSignalBlocker quiet(color);
        color->clear();
        for (const std::string& n : list.names) color->addItem(QString::fromStdString(n));
        color->setCurrentIndex(list.selected);
    };
    QObject::connect(mode, &QComboBox::currentIndexChanged, &dlg, modeChange);
    // Called by hand because the box already stands on item 0 and connecting sends no signal;
    // without it the colour list would open empty.
    modeChange(0);
    dlg.placeBody(body);
    name->setFocus();
    name->selectAll();
    const int result = dlg.showModal();
    // The handlers use opacity and linking, locals that are destroyed before the dialog and its
    // track, so the links are cut first.
    opacity.setOnChange(nullptr);
    track->OnChange = nullptr;
    if (result != kModalOk) return false;
    value.Name = name->text().toStdString();
    value.LayerMode = NewLayerModeOfItem(mode->currentIndex());
    value.Opaque = PercentToOpaque(opacity.Value());
    // The colour index and the transparent mark are combined into one value here; the list stays
    // selectable while the box is ticked.
    value.Color = InitialColorValue(color->currentIndex(), transparent->isChecked());
    return true;
}
