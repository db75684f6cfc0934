// The palette's keys and buttons in the real main window: Tab hides the palette's windows and shows
// them again, a double click on the hand fits the document to the window and one on the zoom
// shows it at 100 % (each turning the view upright when the preferences say so), a brush keeps the
// drawing method the options show unless the preferences want every brush freehand, and the
// opacity keys reach the option control of the tool as well as the next stroke.
#include <gtest/gtest.h>

#include <QTest>

#include <vector>

#include "controls/ui/dock_float_form.h"
#include "controls/ui/item_picker.h"
#include "palette/tool_form_model.h"
#include "palette/ui/brush_option_frame.h"
#include "palette/ui/old_option_controls.h"
#include "palette/ui/option_view.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/tool_form.h"
#include "palette/ui/tool_option_frames.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/replay_check.h"

namespace {

TEST(ToolHabits, TabHidesThePaletteWindowsAndShowsThemAgain)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    TDrawWindow* w = s.newDocument(120, 90);
    ASSERT_NE(w, nullptr);
    std::vector<QWidget*> windows{s.palette()};
    for (int32_t i = 0; i < panes->manager().Count(); ++i)
        if (panes->manager().GetForm(i)->isVisible()) windows.push_back(panes->manager().GetForm(i));
    ASSERT_GT(windows.size(), 3u);
    ASSERT_TRUE(s.palette()->isVisible());
    std::vector<QRect> places;
    for (QWidget* f : windows) places.push_back(f->geometry());
    QTest::keyClick(w->canvas(), Qt::Key_Tab);
    for (QWidget* f : windows) EXPECT_FALSE(f->isVisible());
    QTest::keyClick(w->canvas(), Qt::Key_Tab);
    for (QWidget* f : windows) EXPECT_TRUE(f->isVisible());
    // A window manager that frames the shown windows afresh may report them at the screen's
    // corner for a moment; they come back to their places, where the layout is stored from.
    for (QWidget* f : windows) f->move(0, 0);
    WaitUntil([&] {
        for (size_t i = 0; i < windows.size(); ++i)
            if (windows[i]->geometry() != places[i]) return false;
        return true;
    });
    for (size_t i = 0; i < windows.size(); ++i) EXPECT_EQ(windows[i]->geometry(), places[i]) << i;
    // Ctrl+Tab is no key of the palette's.
    QTest::keyClick(w->canvas(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(s.palette()->isVisible());
}

TEST(ToolHabits, DoubleClicksOnTheHandAndZoomButtonsSetTheView)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TDrawWindow* w = s.newDocument(1600, 1200);
    ASSERT_NE(w, nullptr);
    QTest::qWait(20);
    const auto dblClick = [](TkVGlyphButton* b) {
        QTest::mouseDClick(b, Qt::LeftButton);
        QTest::mouseRelease(b, Qt::LeftButton);
    };
    for (const bool upright : {true, false}) {
        AppProfile().RotGrabDblClk = AppProfile().RotZoomDblClk = upright;
        // The hand: the document fitted to the window (fitting again changes nothing).
        w->ChangeZoom(72000, false);
        w->dispatchRotate(true, 30.0f);
        dblClick(p->KindButton(tkGrabber));
        const int32_t fitted = w->view().FViewScale;
        EXPECT_LT(fitted, kViewScale100) << upright;
        w->ZoomAuto(false, true, true);
        EXPECT_EQ(w->view().FViewScale, fitted) << upright;
        EXPECT_FLOAT_EQ(w->view().FViewDegree, upright ? 0.0f : 30.0f) << upright;
        // The zoom: 100 %.
        w->ChangeZoom(72000, false);
        w->dispatchRotate(true, 30.0f);
        dblClick(p->KindButton(tkZoom));
        EXPECT_EQ(w->view().FViewScale, kViewScale100) << upright;
        EXPECT_FLOAT_EQ(w->view().FViewDegree, upright ? 0.0f : 30.0f) << upright;
    }
    AppProfile().RotGrabDblClk = AppProfile().RotZoomDblClk = true;
}

TEST(ToolHabits, BrushesKeepTheirDrawingMethodUnlessThePreferencesWantFreehand)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TFrameOptBrushUtil& f = *p->OptionView()->brushFrame();
    AppProfile().AutoFreeHand = false;
    p->SetToolMode(tdPencil5);
    QTest::mouseClick(f.methodButton(1), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_EQ(p->ToolSubMode(), tskDrawLine);
    p->SetToolMode(tdEraser5);
    EXPECT_EQ(p->ToolSubMode(), tskDrawLine);
    EXPECT_EQ(f.getSubMode(), tskDrawLine);
    // A tool without a drawing method leaves it for the next brush.
    p->SetToolMode(tdSelectRectangle);
    EXPECT_EQ(p->ToolSubMode(), tskSelectRectangle);
    p->SetToolMode(tdWaterColor5);
    EXPECT_EQ(p->ToolSubMode(), tskDrawLine);
    AppProfile().AutoFreeHand = true;
    p->SetToolMode(tdAirBrush5);
    EXPECT_EQ(p->ToolSubMode(), tskDrawLocus);
    EXPECT_EQ(f.getSubMode(), tskDrawLocus);
    AppProfile().AutoFreeHand = false;
}

// The keys 3, 5 and 7 give 30, 50 and 70 % to the pencil, the figure fill and the gradient: the
// option control of each shows it and the brush paints with it; in the old layout its own field.
TEST(ToolHabits, OpacityKeysReachTheOptionControlAndTheNextStroke)
{
    GuiSession s;
    TToolForm* p = s.palette();
    ASSERT_NE(p, nullptr);
    TOptionView* view = p->OptionView();
    TDrawWindow* w = s.newDocument(300, 200);
    ASSERT_NE(w, nullptr);
    TPaintParam& alias = p->Model().aliasParam();
    p->Model().SetPenRadius(6.0f);
    QTest::keyClick(w->canvas(), Qt::Key_3);
    EXPECT_FLOAT_EQ(view->brushFrame()->row(eBrushControl::density).num.Value(), 30.0f);
    EXPECT_FLOAT_EQ(p->Model().aliasParam().FDensity, 0.3f);
    GuiSession::drag(w, {QPoint(40, 60), QPoint(120, 62), QPoint(200, 66)});
    p->SetToolMode(tdFillRectangle);
    QTest::keyClick(w->canvas(), Qt::Key_5);
    EXPECT_FLOAT_EQ(view->fillFigureFrame()->FDens->num.Value(), 50.0f);
    EXPECT_FLOAT_EQ(p->Model().aliasParam().FDensity, 0.5f);
    GuiSession::drag(w, {QPoint(60, 100), QPoint(100, 130), QPoint(140, 160)});
    p->SetToolMode(tdGradient);
    QTest::keyClick(w->canvas(), Qt::Key_7);
    EXPECT_FLOAT_EQ(view->gradationFrame()->FDens->num.Value(), 70.0f);
    EXPECT_FLOAT_EQ(p->Model().aliasParam().FDensity, 0.7f);
    // Each kind keeps its own: the pencil comes back at 30 %.
    p->SetToolMode(tdPencil5);
    EXPECT_FLOAT_EQ(view->brushFrame()->row(eBrushControl::density).num.Value(), 30.0f);
    view->setUseOldOptionView(true);
    QTest::keyClick(w->canvas(), Qt::Key_4);
    EXPECT_FLOAT_EQ(view->oldControls()->NumToolDens.Value(), 40.0f);
    EXPECT_FLOAT_EQ(alias.FDensity, 0.4f);
    GuiSession::drag(w, {QPoint(40, 170), QPoint(120, 172), QPoint(200, 176)});
    view->setUseOldOptionView(false);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_TRUE(ReplaysAsLive(s, w, "opacity_keys"));
}

}  // namespace
