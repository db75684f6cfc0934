// The navigator's zoom and rotation fields in the main window: a zoom or an angle typed there
// reaches the document view, the zoom buttons step through the window's zoom table, a label drag
// zooms, and the fields follow the view when it changes by the keys' commands or a canvas zoom.
#include <gtest/gtest.h>

#include <QTest>

#include <cmath>

#include "controls/ui/glyph_label.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/num_popup.h"
#include "controls/ui/aspect_rotation.h"
#include "palette/ui/brush_option_frame.h"
#include "palette/ui/old_option_controls.h"
#include "palette/ui/option_view.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/tool_form.h"
#include "palette/ui/view_panes.h"
#include "tests/shell/gui_fixture.h"

namespace {

struct NavigatorSession : GuiSession {
    TNavigatorPane* nav = nullptr;
    TDrawWindow* win = nullptr;
    NavigatorSession()
    {
        AppProfile().FloatFormCount = 0;
        for (int i = 0; i < 200 && form->palettePanes() == nullptr; ++i) QTest::qWait(5);
        nav = form->palettePanes()->navigator();
        win = newDocument(400, 300);
        QTest::qWait(100);  // the panes bind the new window
    }
    float percent() const { return win->paneZoomLevel() * 100.0f; }
    // What the fields show once the panes looked at the window again.
    QString shown(TNumLabelEditPopup* e)
    {
        QTest::qWait(100);
        return e->Text();
    }
};

void TypeInto(TNumLabelEditPopup* e, const char* text)
{
    QTest::mouseClick(e, Qt::LeftButton, {}, e->LabelRect().center());
    TCaptureNumEdit& ed = CaptureNumEdit();
    ASSERT_TRUE(ed.isVisible());
    ed.selectAll();
    QTest::keyClicks(&ed, text);
    QTest::keyClick(&ed, Qt::Key_Return);
}

TEST(NavigatorFields, TypedZoomAndAngleReachTheView)
{
    NavigatorSession s;
    ASSERT_NE(s.win, nullptr);
    ASSERT_TRUE(s.nav->EdtDispScale()->isEnabled());
    TypeInto(s.nav->EdtDispScale(), "200");
    EXPECT_FLOAT_EQ(s.percent(), 200.0f);
    EXPECT_EQ(s.win->view().FViewScale, 72000);
    TypeInto(s.nav->EdtDispScale(), "37.5");
    EXPECT_EQ(s.win->view().FViewScale, 13500);
    // Beyond the range the field holds its end.
    TypeInto(s.nav->EdtDispScale(), "9000");
    EXPECT_EQ(s.win->view().FViewScale, 1152000);
    EXPECT_EQ(s.shown(s.nav->EdtDispScale()), "3200.0");

    // The field shows the angle with the opposite sign to the window's own.
    TypeInto(s.nav->EdtDispRot(), "30");
    EXPECT_NEAR(s.win->view().FViewDegree, -30.0f, 1e-4f);
    TypeInto(s.nav->EdtDispRot(), "-90");
    EXPECT_NEAR(s.win->view().FViewDegree, 90.0f, 1e-4f);
    EXPECT_EQ(s.shown(s.nav->EdtDispRot()), "-90.0");
}

TEST(NavigatorFields, TheZoomButtonsStepThroughTheWindowsTable)
{
    NavigatorSession s;
    ASSERT_NE(s.win, nullptr);
    TypeInto(s.nav->EdtDispScale(), "100");
    ASSERT_EQ(s.win->view().FViewScale, 36000);
    // Up from 100 % through the table, back down, and a zoom between entries goes to the next one
    // on either side.
    const struct {
        bool in;
        int32_t want;
    } clicks[] = {{true, 48000}, {true, 54000}, {true, 72000}, {false, 54000}, {false, 48000}, {false, 36000}, {false, 27000}};
    for (const auto& c : clicks) {
        QTest::mouseClick(c.in ? s.nav->BtnZoomIn() : s.nav->BtnZoomOut(), Qt::LeftButton);
        EXPECT_EQ(s.win->view().FViewScale, c.want) << c.in;
    }
    TypeInto(s.nav->EdtDispScale(), "110");
    QTest::mouseClick(s.nav->BtnZoomIn(), Qt::LeftButton);
    EXPECT_EQ(s.win->view().FViewScale, 48000);
    TypeInto(s.nav->EdtDispScale(), "110");
    QTest::mouseClick(s.nav->BtnZoomOut(), Qt::LeftButton);
    EXPECT_EQ(s.win->view().FViewScale, 36000);
    // At the table's top the zoom stays.
    TypeInto(s.nav->EdtDispScale(), "3200");
    QTest::mouseClick(s.nav->BtnZoomIn(), Qt::LeftButton);
    EXPECT_EQ(s.win->view().FViewScale, 1152000);
}

TEST(NavigatorFields, TheFieldsFollowTheViewChangedElsewhere)
{
    NavigatorSession s;
    ASSERT_NE(s.win, nullptr);
    TypeInto(s.nav->EdtDispScale(), "100");
    s.form->execute(cmdViewZoomI);  // Ctrl++
    ASSERT_EQ(s.win->view().FViewScale, 48000);
    EXPECT_EQ(s.shown(s.nav->EdtDispScale()), "133.3");
    s.form->execute(cmdViewZoomO);
    s.form->execute(cmdViewZoomO);
    EXPECT_EQ(s.shown(s.nav->EdtDispScale()), "75.0");
    s.form->execute(cmdViewRot90);
    const float deg = s.win->view().FViewDegree;
    ASSERT_NE(deg, 0.0f);
    EXPECT_EQ(s.shown(s.nav->EdtDispRot()), QString::number(double(-deg), 'f', 1));
    s.form->execute(cmdViewRot0);
    EXPECT_EQ(s.shown(s.nav->EdtDispRot()), "0.0");
    // The zoom tool's click on the canvas.
    QTest::mouseClick(s.form->toolForm()->KindButton(tkZoom), Qt::LeftButton);
    GuiSession::drag(s.win, {QPoint(100, 100)});
    const int32_t scale = s.win->view().FViewScale;
    ASSERT_NE(scale, 27000);
    EXPECT_EQ(s.shown(s.nav->EdtDispScale()), QString::number(scale * 100.0 / 36000.0, 'f', 1));
}

TEST(NavigatorFields, ALabelDragZoomsInOneGestureAndShiftStopsOnTheTable)
{
    NavigatorSession s;
    ASSERT_NE(s.win, nullptr);
    AppProfile().EnbLblDrag = true;
    AppProfile().ForceDispParam = true;  // stops on the table without Shift
    TypeInto(s.nav->EdtDispScale(), "100");
    TkVGlyphLabel* l = s.nav->LblDispScale();
    const QPoint c = l->rect().center();
    QTest::mousePress(l, Qt::LeftButton, {}, c);
    EXPECT_TRUE(s.win->dispatch().drawState.has(stZoom));
    // 100 pixels are the whole slider, 100 % in its middle: 25 pixels to the right stand for
    // 277 %, between the table's 200 % and 300 %, and stop on the nearer.
    QTest::mouseMove(l, c + QPoint(25, 0));
    EXPECT_EQ(s.win->view().FViewScale, 108000);
    // Free again: the zoom follows the pointer.
    AppProfile().ForceDispParam = false;
    QTest::mouseMove(l, c + QPoint(20, 0));
    EXPECT_NEAR(s.percent(), 100.0f * (31 * 0.7f + 1) / (32 - 31 * 0.7f), 0.01f);
    QTest::mouseRelease(l, Qt::LeftButton, {}, c + QPoint(20, 0));
    EXPECT_FALSE(s.win->dispatch().drawState.has(stZoom));
    EXPECT_EQ(s.shown(s.nav->EdtDispScale()), QString::number(double(s.percent()), 'f', 1));

    // The angle's label: 0 degrees sits in the middle of -180..180, 10 pixels are 36 degrees, and
    // the adjusted drag stops on 30.
    AppProfile().ForceDispParam = true;
    TkVGlyphLabel* r = s.nav->LblDispRot();
    QTest::mousePress(r, Qt::LeftButton, {}, c);
    EXPECT_TRUE(s.win->dispatch().drawState.has(stRotate));
    QTest::mouseMove(r, c + QPoint(10, 0));
    QTest::mouseRelease(r, Qt::LeftButton, {}, c + QPoint(10, 0));
    EXPECT_FALSE(s.win->dispatch().drawState.has(stRotate));
    EXPECT_NEAR(s.win->view().FViewDegree, -30.0f, 1e-3f);
    EXPECT_EQ(s.shown(s.nav->EdtDispRot()), "30.0");
    AppProfile().ForceDispParam = false;
    AppProfile().EnbLblDrag = false;
}

// The brush options' nib control shows the nib as large as it paints in the view: the zoom typed
// in the navigator reaches both option layouts' controls, and the preview's nib grows with it.
TEST(NavigatorFields, TheZoomReachesTheNibControlsOfBothLayouts)
{
    NavigatorSession s;
    ASSERT_NE(s.win, nullptr);
    TOptionView* options = s.form->toolForm()->OptionView();
    ASSERT_NE(options, nullptr);
    options->SetPenRadius(6.0f);
    TAspectRotation* nib = options->brushFrame()->aspRot();
    ASSERT_TRUE(nib->isVisible());
    // The nib's pixels in the preview box (white where no nib is).
    auto nibPixels = [&] {
        QTest::qWait(20);
        const QImage img = nib->grab().toImage();
        int n = 0;
        for (int y = 2; y < img.height() - 17; ++y)
            for (int x = 2; x < img.width() - 2; ++x) n += qGray(img.pixel(x, y)) < 240;
        return n;
    };
    TypeInto(s.nav->EdtDispScale(), "100");
    EXPECT_FLOAT_EQ(nib->DisplayScale(), 1.0f);
    const int atFull = nibPixels();
    ASSERT_GT(atFull, 60);  // a disc of radius 6
    TypeInto(s.nav->EdtDispScale(), "200");
    EXPECT_FLOAT_EQ(nib->DisplayScale(), 2.0f);
    EXPECT_GT(nibPixels(), 3 * atFull);
    TypeInto(s.nav->EdtDispScale(), "50");
    EXPECT_FLOAT_EQ(nib->DisplayScale(), 0.5f);
    EXPECT_LT(nibPixels(), atFull / 2);
    EXPECT_FLOAT_EQ(options->oldControls()->FAspRot->DisplayScale(), 0.5f);
}

}  // namespace
