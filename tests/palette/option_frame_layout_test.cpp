// The option frames place their controls at their rectangles: the free transform's frame of 210 x
// 340, where a field grown to show a wide value moves what follows it in its row to the right, the
// gradient frame's individual-settings box, the brush frame's anti-alias box, and the sliders, fields,
// units, name and move-mode button that follow a frame made wider or narrower than by design.
#include "palette/ui/transform_ruler_frames.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "brush/paint_param.h"
#include "brush/tool_model.h"
#include "controls/ui/aspect_rotation.h"
#include "controls/ui/category_panel.h"
#include "palette/ui/brush_image_frame.h"
#include "palette/transform_ruler_values.h"
#include "palette/ui/brush_option_frame.h"
#include "palette/ui/tool_option_frames.h"
#include "tests/qt_app.h"

namespace {

// A control and the rectangle it has by design.
struct SPlace {
    const char* name;
    QWidget* w;
    QRect rect;
};

TEST(TransformFrameLayout, EveryControlSitsAtItsPlace)
{
    TestApp();
    TTransformOptionValues values;
    TFrameOptFreeTransform f(values, nullptr);
    f.resize(210, 340);
    const SPlace places[] = {
        {"edtX", f.edtX, {34, 21, 42, 16}},        {"edtY", f.edtY, {129, 21, 42, 16}},
        {"edtWidth", f.edtWidth, {34, 22, 42, 16}}, {"edtHeight", f.edtHeight, {129, 22, 42, 16}},
        {"edtRot", f.edtRot, {94, 23, 42, 16}},     {"tbrRot", f.tbrRot, {51, 14, 32, 32}},
        {"tbrPers", f.tbrPers, {3, 216, 204, 24}},  {"ButtonFlipLR", f.ButtonFlipLR, {7, 246, 196, 24}},
        {"ButtonFlipTB", f.ButtonFlipTB, {7, 276, 196, 24}}, {"btnOk", f.btnOk, {7, 319, 90, 20}},
        {"btnCancel", f.btnCancel, {114, 319, 90, 20}},
    };
    // A field is at least as wide as by design, wider where its widest value needs it ("1600.0"),
    // and the field after it in its row moves by as much.
    for (const SPlace& p : places) {
        QRect want = p.rect;
        if (auto* e = dynamic_cast<TNumLabelEdit*>(p.w)) {
            EXPECT_EQ(e->width(), std::max(42, e->FittingWidth())) << p.name;
            want.setWidth(e->width());
            if (e == f.edtY) want.moveLeft(129 + f.edtX->width() - 42);
            if (e == f.edtHeight) want.moveLeft(129 + f.edtWidth->width() - 42);
        }
        EXPECT_EQ(p.w->geometry(), want) << p.name;
    }
    // The groups: the datum, the scale with its check box at (16, 48), the rotation.
    EXPECT_EQ(f.edtX->parentWidget()->geometry(), QRect(5, 3, 200, 54));
    EXPECT_EQ(f.edtWidth->parentWidget()->geometry(), QRect(3, 63, 200, 74));
    EXPECT_EQ(f.chkFix->pos(), QPoint(16, 48));
    EXPECT_EQ(f.edtRot->parentWidget()->geometry(), QRect(5, 143, 200, 59));

    // A datum field as wide as a large document's positions need pushes the Y field right.
    values.NumMngrX.SetValues(nullptr, 0.0f, -50000.0f, 150000.0f);
    f.fitEdits();
    const int grown = f.edtX->width() - 42;
    ASSERT_GT(grown, 0);
    EXPECT_EQ(f.edtY->x(), 129 + grown);
    EXPECT_EQ(f.edtWidth->x(), 34);
    EXPECT_EQ(f.edtHeight->x(), 129 + f.edtWidth->width() - 42);
}

TEST(OptionFrameLayout, TheCheckBoxesSitAtTheirPlaces)
{
    TestApp();
    TFrameOptFillFigure fill;
    TFrameOptSeedFill seed;
    TFrameOptSelect select(nullptr, true);
    TFrameOptGradation grad;
    const SPlace places[] = {
        {"fill chkFixRaito", fill.chkFixRaito, {11, 33, 86, 17}},  {"fill chkCenter", fill.chkCenter, {11, 56, 86, 17}},
        {"chkDispImage", seed.chkDispImage, {11, 48, 70, 17}},      {"chkAntiAlias", seed.chkAntiAlias, {11, 68, 97, 17}},
        {"select chkFixRaito", select.chkFixRaito, {11, 33, 86, 17}}, {"select chkCenter", select.chkCenter, {11, 56, 86, 17}},
        {"chkRemind", grad.chkRemind, {136, 29, 70, 17}},
    };
    // Each at its place and as wide as by design; a caption the font makes wider widens it rightwards.
    for (const SPlace& p : places) {
        QRect want = p.rect;
        want.setWidth(std::max(want.width(), p.w->sizeHint().width()));
        EXPECT_EQ(p.w->geometry(), want) << p.name;
    }
    // The gradient's rows keep their places in its body of 209 pixels.
    EXPECT_EQ(grad.FDens->unit->pos(), QPoint(191, 76));
    EXPECT_EQ(grad.FRepeat->bar->geometry(), QRect(3, 52, 149 - (grad.FRepeat->edit->width() - 33), 21));
    // The grabber's size box with its caption level with the box's text.
    TFrameOptGrabber grabber;
    EXPECT_EQ(grabber.cmbSize->geometry(), QRect(38, 12, 67, 20));
    QLabel* size = nullptr;
    for (QLabel* l : grabber.findChildren<QLabel*>())
        if (l->text() == QString::fromUtf8("サイズ")) size = l;
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->pos(), QPoint(3, 16));
}

// The stroke panel's anti-alias box stands under the smoothing row where that is shown and takes
// the row's place where it is not; the panel ends 10 pixels under the box.
TEST(OptionFrameLayout, TheAntiAliasBoxTakesItsPlaceByPaintMode)
{
    TestApp();
    TFrameOptBrushUtil f;
    const struct {
        TPaintMode pm;
        int top;
    } cases[] = {{pmPencil5, 24}, {pmPencil4, 5}, {pmBlur1, 5}};
    for (const auto& c : cases) {
        TPaintParam p(c.pm);
        f.initView(uint8_t(c.pm), tskDrawLocus, p);
        EXPECT_EQ(f.chkAntiAlias()->geometry(), QRect(3, c.top, 150, 17)) << int(c.pm);
        EXPECT_EQ(f.panel(2)->ContentHeight(), c.top + 17 + 10) << int(c.pm);
    }
}

// Each field stands level with its slider's top, and the brush values' panel ends 10 pixels under
// the last field its paint mode shows, the spacing row 22 pixels under the last effect row.
TEST(OptionFrameLayout, TheBrushValuesEndUnderTheirLastField)
{
    TestApp();
    TFrameOptBrushUtil f;
    const struct {
        TPaintMode pm;
        int spacingTop, height;
    } cases[] = {
        {pmPencil3, -1, 75},     {pmPencil5, 71, 97},  {pmWaterColor3, -1, 141}, {pmWaterColor4, 137, 163},
        {pmBlur3, -1, 97},       {pmBlur4, 93, 119},   {pmBurn4, 93, 119},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.pm));
        TPaintParam p(c.pm);
        f.initView(uint8_t(c.pm), tskDrawLocus, p);
        TOptValueRow& spacing = f.row(eBrushControl::spacing);
        EXPECT_EQ(spacing.isVisible(), c.spacingTop >= 0);
        if (c.spacingTop >= 0) {
            EXPECT_EQ(spacing.top(), c.spacingTop);
        }
        EXPECT_EQ(f.panel(0)->ContentHeight(), c.height);
        for (eBrushControl r : {eBrushControl::density, eBrushControl::spacing, eBrushControl::extend})
            EXPECT_EQ(f.row(r).edit->y(), f.row(r).top());
    }
    // The distribution panel ends 10 pixels under its second field, shown or not.
    EXPECT_EQ(f.panel(4)->ContentHeight(), 27 + 16 + 10);
}

// A frame wider or narrower than its 210 pixels by design (a pane widened, or narrowed by the panels'
// scroll bar): each slider stretches by the difference, and its field and unit move with the right
// edge; the brush's name widens with it and the move-mode button spans the frame less 3 pixels a side.
// Above them the nib and the sample stroke stand 90 high, the nib 74 wide.
TEST(OptionFrameLayout, RowsFollowTheFrameWidth)
{
    TestApp();
    TFrameOptBrushUtil brush;
    TPaintParam pencil(pmPencil5);
    brush.initView(pmPencil5, tskDrawLocus, pencil);
    TFrameOptFillFigure fill;
    TFrameOptSeedFill seed;
    TFrameOptSelect select(nullptr, true);
    QWidget* values = brush.panel(0)->Content();
    QWidget* stroke = brush.panel(2)->Content();
    struct SRowCase {
        const char* name;
        QWidget* frame;
        TOptValueRow* row;
    };
    const SRowCase rows[] = {
        {"density", values, &brush.row(eBrushControl::density)},
        {"spacing", values, &brush.row(eBrushControl::spacing)},
        {"smoothing", stroke, &brush.row(eBrushControl::smoothLevel)},
        {"fill opacity", &fill, fill.FDens.get()},
        {"seed colour range", &seed, seed.FColorDiff.get()},
    };
    // Tall enough for every panel, then too short for them, so that the scroll bar narrows the panels.
    const struct {
        int width, height;
    } sizes[] = {{210, 3000}, {260, 3000}, {210, 250}};
    for (const auto& size : sizes) {
        brush.resize(size.width, size.height);
        brush.show();
        QApplication::processEvents();
        // A frame resized while hidden places its rows as it is shown.
        fill.resize(size.width, 79);
        seed.resize(size.width, 93);
        select.resize(size.width, 79);
        for (QWidget* w : {static_cast<QWidget*>(&fill), static_cast<QWidget*>(&seed), static_cast<QWidget*>(&select)})
            w->show();
        if (size.height < 1000) {
            ASSERT_LT(values->width(), 210) << "no scroll bar";
        }
        for (const SRowCase& r : rows) {
            SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(r.frame->width()));
            const int grown = r.frame->width() - 210;
            const int wider = r.row->edit->width() - 33;
            const int top = r.row->top();
            EXPECT_EQ(r.row->bar->geometry(), QRect(3, top, 149 - wider + grown, 21));
            EXPECT_EQ(r.row->edit->geometry(), QRect(154 - wider + grown, top, 33 + wider, 16));
            EXPECT_EQ(r.row->unit->geometry(), QRect(191 + grown, top + 3, 16, 16));
        }
        const int grown = size.width - 210;
        EXPECT_EQ(brush.toolNameLabel()->geometry(), QRect(26, 2, 175 + grown, 18)) << size.width;
        // The nib and the sample stroke above, 90 high across the frame.
        EXPECT_EQ(brush.brushImage()->geometry(), QRect(0, 0, size.width, 90));
        EXPECT_EQ(brush.aspRot()->geometry(), QRect(0, 0, 74, 90));
        EXPECT_EQ(select.btnCursorMoveMode->geometry(), QRect(3, 3, 204 + grown, 22)) << size.width;
    }
}

}  // namespace
