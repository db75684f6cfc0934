/*
 * Runs the modal form that asks for a new canvas size and an anchor, and paints the small picker
 * that chooses the anchor. The model holds the numbers: the edits reach it through the number
 * models attached to them, the unit boxes and the relative box through signals, and its change
 * hook rewrites the pixel caption. The picker stands apart from the model, and its choice is read
 * after OK. The caller's value is written at the very end, so a cancelled form leaves it as it
 * was.
 */
#include "shell/ui/image_size_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "base/resource_strings.h"
#include "controls/num_mngr.h"
#include "controls/appearance.h"
#include "controls/ui/base_form.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/qt_graphic.h"
#include "shell/ui/dialog_widgets.h"

namespace {

constexpr int kPickerSide = 84;

}  // namespace

TSizePositionControl::TSizePositionControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BoxPosition"));
    setFixedSize(kPickerSide, kPickerSide);
    // It paints in the library's colours.
    EnsureControlLibrary();
}

void TSizePositionControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The library's sunken double frame around the cells, not filled; the chosen cell framed and
    // filled in the selection's colours, the others raised buttons.
    DrawSunkenFrame(p, rect());
    const auto cells = AnchorCells(width(), height());
    // The cell's index is compared with FPosition itself, so AnchorCells has to list the cells in
    // the order of TImageSizePosition.
    for (int i = 0; i < kAnchorCount; ++i) {
        const sRect& r = cells[size_t(i)];
        const QRect q(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
        if (i == FPosition)
            DrawFrame3D(p, q, ToQColor(SysColor32Highlight), ToQColor(SysColor32Highlight),
                        ToQColor(SysColor32HighlightText));
        else
            DrawRaisedFrame(p, q, ToQColor(SysColor32BtnFace));
    }
}

void TSizePositionControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    const QPoint pt = e->position().toPoint();
    // The hit test gets the same width and height as the painting; both must go on using one size,
    // or a click would choose another cell than the one drawn under it.
    const TImageSizePosition at = AnchorAt(width(), height(), pt.x(), pt.y());
    if (at != FPosition) {
        FPosition = at;
        update();
    }
}

bool ShowImageSizeDialog(TImageSizeValue& value, int32_t dpi, QWidget* parent)
{
    using F = TImageSizeModel::Field;
    TDialogBaseForm dlg(parent);
    dlg.setObjectName(QStringLiteral("FormImageSize"));
    dlg.setWindowTitle(Jp("画像サイズ"));
    TImageSizeModel model;
    model.open(value.width, value.height, dpi);

    auto* body = new QWidget(&dlg);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    const SSizeGroups g = AddSizeGroups(col, value.width, value.height);
    AttachSizeGroups(g, *model.number(F::pixelW), *model.number(F::pixelH), *model.number(F::width),
                     *model.number(F::height));
    QGroupBox* grpPixel = g.pixel;
    QComboBox *cmbW = g.unitW, *cmbH = g.unitH;
    auto* chkRelation = new QCheckBox(Jp("相対(&R)"));
    chkRelation->setObjectName(QStringLiteral("ChkRelation"));
    g.imageGrid->addWidget(chkRelation, 2, 1);

    auto* picker = new TSizePositionControl;
    col->addWidget(picker, 0, Qt::AlignHCenter);

    // The numbers follow their models by themselves; the caption follows every recomputation.
    const auto caption = [&] {
        grpPixel->setTitle(QString::fromStdString("ピクセル ( " + FormatNumber("%.0f", model.resultWidthF()) + " × " +
                                                  FormatNumber("%.0f", model.resultHeightF()) + " px )"));
    };
    model.OnChange = caption;
    QObject::connect(cmbW, &QComboBox::currentIndexChanged, &dlg, [&](int i) { model.setUnitItem(false, i); });
    QObject::connect(cmbH, &QComboBox::currentIndexChanged, &dlg, [&](int i) { model.setUnitItem(true, i); });
    QObject::connect(chkRelation, &QCheckBox::toggled, &dlg, [&](bool on) { model.setRelation(on); });
    // model.open ran before the hook was set, so the first caption is written by hand.
    caption();
    dlg.placeBody(body);
    g.pixelW->setFocus();
    g.pixelW->selectAll();
    const int result = dlg.showModal();
    // The hook refers to locals of this call and is dropped before they go.
    model.OnChange = nullptr;
    if (result != kModalOk) return false;
    const int32_t w = model.resultWidth(), h = model.resultHeight();
    // OK with the old size counts as no change, and an anchor picked with it is dropped: from 640
    // x 480, a result of 640 x 480 returns false, one of 640 x 600 goes on.
    if (w == value.width && h == value.height) return false;
    value.width = w;
    value.height = h;
    value.anchor = picker->FPosition;
    return true;
}
