// The option frames place their controls at their rectangles: the free transform's frame of 210 x
// 340, where a field grown to show a wide value moves what follows it in its row to the right, and
// the gradient frame's individual-settings box.
#include "palette/ui/transform_ruler_frames.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include <algorithm>

#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "palette/transform_ruler_values.h"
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
}

}  // namespace
