/*
 * Builds the number edits, labelled rows, tracks and unit lists that dialogs put into their
 * layouts. The size groups are made in two stages: AddSizeGroups creates the widgets with no value
 * model, and AttachSizeGroups later ties the four edits to their models and widens them. The
 * widgets are created without a parent, apart from what a layout gives them, so the caller has to
 * put a returned one into a layout or delete it.
 */
#include "shell/ui/dialog_widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "base/length_units.h"
#include "base/resource_strings.h"
#include "controls/num_mngr.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"

namespace {

// The least width of a dialog's number, as wide as the fields the dialogs were laid out for.
constexpr int kNumberEditMinWidth = 80;
// The groove's 8 rows and the 9-pixel thumb drawn 2 rows down, with a row to spare.
constexpr int kTrackbarHeight = 12;

}  // namespace

TNumEdit* MakeNumEdit(TNumMngr* model, const char* format, const char* objectName)
{
    auto* e = new TNumEdit;
    e->setObjectName(QString::fromUtf8(objectName));
    e->setFormatString(format);
    e->setAssociate(model);
    // An edit with no model has no range to measure, so it gets the plain minimum of 80;
    // AttachSizeGroups measures it later.
    e->setMinimumWidth(std::max(kNumberEditMinWidth, model ? e->FittingWidth() : 0));
    return e;
}

void FitNumEdit(TNumEdit* edit, const std::string& format, float lo, float hi)
{
    // The width only grows. After fits needing 120 and then 100 the edit stays at 120, so one edit
    // can be fitted for several ranges or patterns in turn.
    edit->setMinimumWidth(std::max(edit->minimumWidth(), edit->FittingWidth(format, lo, hi)));
}

void AddNumberRow(QGridLayout* grid, int row, const char* label, QWidget* edit, const QString& unit)
{
    auto* l = new QLabel(Jp(label));
    l->setBuddy(edit);
    grid->addWidget(l, row, 0);
    grid->addWidget(edit, row, 1);
    // With an empty unit, column 2 stays free for the caller; AddSizeGroups puts its unit boxes
    // there.
    if (!unit.isEmpty()) grid->addWidget(new QLabel(unit), row, 2);
}

TGraphicTrackbar* MakeTrackbar(const char* objectName, int minWidth)
{
    auto* t = new TGraphicTrackbar;
    t->setObjectName(QString::fromUtf8(objectName));
    t->setFixedHeight(kTrackbarHeight);
    t->setMinimumWidth(minWidth);
    return t;
}

QComboBox* MakeSizeUnitBox(const char* objectName)
{
    auto* c = new QComboBox;
    c->setObjectName(QString::fromUtf8(objectName));
    // The items carry text and no data, so a unit is told by its position: 0 percent, 1 inch, 2
    // cm, 3 mm. Reordering the list changes what an index means to the callers.
    for (TUnitType u : {utpercent, utinch, utcm, utmm}) c->addItem(QString::fromUtf8(UnitLongName(u)));
    return c;
}

SSizeGroups AddSizeGroups(QVBoxLayout* col, int32_t w, int32_t h)
{
    SSizeGroups g;
    auto* sizeRow = new QGridLayout;
    sizeRow->addWidget(new QLabel(Jp("現在のサイズ")), 0, 0);
    // The text is set once from w and h, for example "640 × 480 pixel", and does not follow the
    // edits.
    auto* lblSize = new QLabel(QString::fromStdString(FormatText("%d %s %d pixel", w, "×", h)));
    lblSize->setObjectName(QStringLiteral("LblSize"));
    sizeRow->addWidget(lblSize, 0, 1);
    col->addLayout(sizeRow);

    g.pixel = new QGroupBox(Jp("ピクセル"));
    g.pixel->setObjectName(QStringLiteral("GrpPixel"));
    auto* pg = new QGridLayout(g.pixel);
    g.pixelW = MakeNumEdit(nullptr, "%1.0f", "EdtPixelW");
    g.pixelH = MakeNumEdit(nullptr, "%1.0f", "EdtPixelH");
    AddNumberRow(pg, 0, "幅(&W)", g.pixelW, QStringLiteral("pixel"));
    AddNumberRow(pg, 1, "高さ(&H)", g.pixelH, QStringLiteral("pixel"));
    col->addWidget(g.pixel);

    g.image = new QGroupBox(Jp("画像サイズ"));
    g.image->setObjectName(QStringLiteral("GrpImage"));
    g.imageGrid = new QGridLayout(g.image);
    // Five significant digits of a length or a percentage.
    g.width = MakeNumEdit(nullptr, "%1.5g", "EdtWidth");
    // 12.3456 reads "12.346" here; from 100000 up this pattern changes to exponent form.
    g.height = MakeNumEdit(nullptr, "%1.5g", "EdtHeight");
    g.unitW = MakeSizeUnitBox("CmbWidth");
    g.unitH = MakeSizeUnitBox("CmbHeight");
    AddNumberRow(g.imageGrid, 0, "幅(&I)", g.width, QString());
    g.imageGrid->addWidget(g.unitW, 0, 2);
    AddNumberRow(g.imageGrid, 1, "高さ(&E)", g.height, QString());
    g.imageGrid->addWidget(g.unitH, 1, 2);
    col->addWidget(g.image);
    return g;
}

void AttachSizeGroups(const SSizeGroups& g, TNumMngr& pixelW, TNumMngr& pixelH, TNumMngr& width, TNumMngr& height)
{
    const std::pair<TNumEdit*, TNumMngr*> pairs[] = {{g.pixelW, &pixelW}, {g.pixelH, &pixelH}, {g.width, &width},
                                                      {g.height, &height}};
    for (const auto& [edit, model] : pairs) {
        // The model comes first, because the width measured next depends on its range. The maximum
        // keeps the 80 given by MakeNumEdit as the lower limit.
        edit->setAssociate(model);
        edit->setMinimumWidth(std::max(edit->minimumWidth(), edit->FittingWidth()));
    }
}
