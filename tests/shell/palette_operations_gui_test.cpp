// What the rest of the program asks of the palette, through the real main window on the
// offscreen platform: the nib-size keys and the canvas's size drag move the option pane's size
// control, and the brush follows it.
#include <gtest/gtest.h>

#include <QApplication>

#include "brush/paint_param.h"
#include "palette/tool_form_model.h"
#include "palette/ui/option_view.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/gui_fixture.h"

namespace {

// ] and [ step the size slider of the brush frame (0.03 of it: 20 px in the middle to 48.8 px,
// the upper half spanning 480 px); with Shift they step the minimum radius by one per cent. The
// brush that paints follows, and the palette answers the size as the control shows it.
TEST(PaletteOperations, NibSizeKeysStepTheSizeControl)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    TFrameOptBrushUtil& f = *p->OptionView()->brushFrame();
    TPaintParam& a = p->Model().aliasParam();
    p->SetPenRadius(20.0f);
    ASSERT_FLOAT_EQ(a.FRadius, 20.0f);
    f.row(eBrushControl::minRadius).num.setValue(10.0f);
    s.form->activateWindow();
    w->canvas()->setFocus();
    QApplication::processEvents();
    QTest::keyClick(w->canvas(), Qt::Key_BracketRight);
    EXPECT_NEAR(a.FRadius, 48.8f, 1e-3f);
    EXPECT_NEAR(f.row(eBrushControl::maxRadius).num.Value(), 48.8f, 1e-3f);
    EXPECT_NEAR(p->SelectNibRadius(), 48.8f, 1e-3f);
    QTest::keyClick(w->canvas(), Qt::Key_BracketLeft);
    EXPECT_NEAR(a.FRadius, 20.0f, 1e-3f);
    QTest::keyClick(w->canvas(), Qt::Key_BracketRight, Qt::ShiftModifier);
    EXPECT_NEAR(a.FMinRadius, 0.11f, 1e-5f);
    EXPECT_NEAR(a.FRadius, 20.0f, 1e-3f);
}

}  // namespace
