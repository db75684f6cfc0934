/*
 * Runs a modal form around a local TResolutionModel and hands back what the model worked out. The
 * model is opened from the caller's value, its numbers are tied to the edit fields, and the unit
 * boxes and the check box feed it through signals. After OK the result is read from the model, not
 * from the widgets, so value stays untouched on every path that returns false.
 */
#include "shell/ui/resolution_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "base/resource_strings.h"
#include "controls/ui/base_form.h"
#include "controls/ui/num_edits.h"
#include "shell/resolution_model.h"
#include "shell/ui/dialog_widgets.h"

bool ShowResolutionDialog(TResolutionValue& value, int32_t mode, QWidget* parent)
{
    using F = TResolutionModel::Field;
    const bool scale = mode == kScaleMode;
    TDialogBaseForm dlg(parent);
    dlg.setObjectName(QStringLiteral("FormResolution"));
    dlg.setWindowTitle(Jp(scale ? "拡大縮小" : "画像解像度"));
    TResolutionModel model;
    model.open(value.width, value.height, value.dpi);

    auto* body = new QWidget(&dlg);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    const SSizeGroups g = AddSizeGroups(col, value.width, value.height);
    AttachSizeGroups(g, *model.number(F::pixelW), *model.number(F::pixelH), *model.number(F::width),
                     *model.number(F::height));
    QComboBox *cmbW = g.unitW, *cmbH = g.unitH;
    TNumEdit* reso = MakeNumEdit(model.number(F::resolution), "%1.0f", "EdtResolution");
    QGridLayout* ig = g.imageGrid;
    // This row has to exist in scale mode too, because its widgets are measured below before they
    // are hidden.
    AddNumberRow(ig, 2, "解像度(&R)", reso, QStringLiteral("pixels/inch"));
    // The scale of a layer keeps the document's resolution: the row is not shown, and the dialog
    // is only that row lower; its columns keep the widths the row gave them.
    if (scale)
        for (int c = 0; c < 3; ++c)
            if (QLayoutItem* it = ig->itemAtPosition(2, c); it && it->widget()) {
                // A hidden widget no longer counts in the grid, so its width is first kept as the
                // column's minimum. The larger of the two wins: a minimum of 60 stays 60 beside a
                // hint of 48.
                ig->setColumnMinimumWidth(c, std::max(ig->columnMinimumWidth(c), it->widget()->sizeHint().width()));
                it->widget()->hide();
            }
    auto* chk = new QCheckBox(Jp("縦横比を固定(&C)"));
    chk->setObjectName(QStringLiteral("ChkConstraint"));
    chk->setChecked(true);
    col->addWidget(chk);

    // The flag tells the model which unit box changed: false for the width, true for the height.
    // The lambdas hold the local model by reference, which works because the modal loop ends
    // before this function returns.
    QObject::connect(cmbW, &QComboBox::currentIndexChanged, &dlg, [&](int i) { model.setUnitItem(false, i); });
    QObject::connect(cmbH, &QComboBox::currentIndexChanged, &dlg, [&](int i) { model.setUnitItem(true, i); });
    QObject::connect(chk, &QCheckBox::toggled, &dlg, [&](bool on) { model.setConstraint(on); });
    dlg.placeBody(body);
    g.pixelW->setFocus();
    g.pixelW->selectAll();
    if (dlg.showModal() != kModalOk) return false;
    // In scale mode the resolution is the caller's own, so the comparison below then turns on
    // width and height alone.
    const int32_t w = model.resultWidth(), h = model.resultHeight(), dpi = scale ? value.dpi : model.resultDpi();
    if (w == value.width && h == value.height && dpi == value.dpi) return false;
    value = {w, h, dpi};
    return true;
}
