// The navigator's zoom and rotation fields in the main window: a zoom or an angle typed there
// reaches the document view, the zoom buttons step through the window's zoom table, a label drag
// zooms, and the fields follow the view when it changes by the keys' commands or a canvas zoom.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <cmath>
#include <set>
#include <vector>

#include "controls/ui/glyph_label.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/num_popup.h"
#include "controls/ui/aspect_rotation.h"
#include "controls/loupe_image.h"
#include "palette/tool_form_model.h"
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
        nav = WaitForPanes(*form)->navigator();
        win = newDocument(400, 300);
        PanesBoundTo(*form, win);
    }
    float percent() const { return win->paneZoomLevel() * 100.0f; }
};

// Whether the field shows want once the panes have looked at the window again.
::testing::AssertionResult Shows(const TNumLabelEditPopup* e, const QString& want)
{
    WaitUntil([&] { return e->Text() == want; });
    if (e->Text() == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the field shows " << e->Text().toStdString() << ", not "
                                         << want.toStdString();
}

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
    EXPECT_TRUE(Shows(s.nav->EdtDispScale(), "3200.0"));

    // The field shows the angle with the opposite sign to the window's own.
    TypeInto(s.nav->EdtDispRot(), "30");
    EXPECT_NEAR(s.win->view().FViewDegree, -30.0f, 1e-4f);
    TypeInto(s.nav->EdtDispRot(), "-90");
    EXPECT_NEAR(s.win->view().FViewDegree, 90.0f, 1e-4f);
    EXPECT_TRUE(Shows(s.nav->EdtDispRot(), "-90.0"));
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
    EXPECT_TRUE(Shows(s.nav->EdtDispScale(), "133.3"));
    s.form->execute(cmdViewZoomO);
    s.form->execute(cmdViewZoomO);
    EXPECT_TRUE(Shows(s.nav->EdtDispScale(), "75.0"));
    s.form->execute(cmdViewRot90);
    const float deg = s.win->view().FViewDegree;
    ASSERT_NE(deg, 0.0f);
    EXPECT_TRUE(Shows(s.nav->EdtDispRot(), QString::number(double(-deg), 'f', 1)));
    s.form->execute(cmdViewRot0);
    EXPECT_TRUE(Shows(s.nav->EdtDispRot(), "0.0"));
    // The zoom tool's click on the canvas.
    QTest::mouseClick(s.form->toolForm()->KindButton(tkZoom), Qt::LeftButton);
    GuiSession::drag(s.win, {QPoint(100, 100)});
    const int32_t scale = s.win->view().FViewScale;
    ASSERT_NE(scale, 27000);
    EXPECT_TRUE(Shows(s.nav->EdtDispScale(), QString::number(scale * 100.0 / 36000.0, 'f', 1)));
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
    EXPECT_TRUE(Shows(s.nav->EdtDispScale(), QString::number(double(s.percent()), 'f', 1)));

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
    EXPECT_TRUE(Shows(s.nav->EdtDispRot(), "30.0"));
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
        // Not the view switch in the preview's corner.
        for (int y = 2; y < img.height() - 17; ++y)
            for (int x = 2; x < img.width() - 2; ++x)
                n += qGray(img.pixel(x, y)) < 240 && !nib->GradientRect().contains(x, y);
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

// The angle of the view as 0..360.
float Turned(TDrawWindow* w)
{
    const float d = std::fmod(w->view().FViewDegree, 360.0f);
    return d < 0 ? d + 360.0f : d;
}

// The right button turns the view over the picture, from upright in the press's direction
// whatever the angle was; a click with it (or with Alt) turns the view upright again; its press
// opens no menu there; a move drag with ReverseMove takes the mirrored point.
TEST(NavigatorFields, TheRightButtonTurnsTheViewAndAClickPutsItUpright)
{
    NavigatorSession s;
    ASSERT_NE(s.win, nullptr);
    s.nav->RefreshPreview();
    const TPreviewGeometry& g = s.nav->previewGeometry();
    const TRect box = g.previewRect;
    const QPoint top(0, TNavigatorPane::kPreviewTop);
    const QPoint c(box.Left + (box.Right - box.Left) / 2, box.Top + (box.Bottom - box.Top) / 2);
    const QPoint below = c + top + QPoint(0, 20), right = c + top + QPoint(20, 0);
    ASSERT_TRUE(g.inInner(c.x(), c.y() + 20));
    s.win->dispatchRotate(true, 45.0f);
    // From straight below the centre to straight right of it: a quarter turn from upright.
    QTest::mousePress(s.nav, Qt::RightButton, {}, below);
    QTest::mouseMove(s.nav, right);
    QTest::mouseRelease(s.nav, Qt::RightButton, {}, right);
    EXPECT_NEAR(Turned(s.win), s.nav->counterRotate() ? 270.0f : 90.0f, 0.01f);
    EXPECT_FALSE(s.win->dispatch().drawState.has(stRotate));
    // Within the drag distance nothing turns, and the release puts the view upright.
    const int d = QApplication::startDragDistance();
    QTest::mousePress(s.nav, Qt::RightButton, {}, below);
    QTest::mouseMove(s.nav, below + QPoint(d, d));
    EXPECT_NEAR(Turned(s.win), s.nav->counterRotate() ? 270.0f : 90.0f, 0.01f);
    QTest::mouseRelease(s.nav, Qt::RightButton, {}, below + QPoint(d, d));
    EXPECT_FLOAT_EQ(Turned(s.win), 0.0f);
    // An Alt click does the same.
    s.win->dispatchRotate(true, 30.0f);
    QTest::mouseClick(s.nav, Qt::LeftButton, Qt::AltModifier, below);
    EXPECT_FLOAT_EQ(Turned(s.win), 0.0f);
    EXPECT_TRUE(Shows(s.nav->EdtDispRot(), "0.0"));

    // Over the picture the right button opens no menu; beside it the pane's menu opens.
    int menus = 0;
    SetMenuExecutor([&menus](QMenu&, QPoint) -> QAction* { return ++menus, nullptr; });
    QContextMenuEvent over(QContextMenuEvent::Mouse, below, s.nav->mapToGlobal(below));
    QApplication::sendEvent(s.nav, &over);
    EXPECT_EQ(menus, 0);
    const QPoint beside(0, TNavigatorPane::kPreviewTop + 1);
    ASSERT_FALSE(g.inInner(beside.x(), beside.y() - TNavigatorPane::kPreviewTop));
    QContextMenuEvent off(QContextMenuEvent::Mouse, beside, s.nav->mapToGlobal(beside));
    QApplication::sendEvent(s.nav, &off);
    EXPECT_EQ(menus, 1);
    SetMenuExecutor(nullptr);

    // A move drag with ReverseMove takes the view to the point mirrored in the picture (zoomed in,
    // so that the view can go there).
    s.win->ChangeZoom(4 * kViewScale100, false);
    s.nav->RefreshPreview();
    s.nav->setReverseMove(true);
    const TRect in = g.innerRect();
    const QPoint at(in.Left + g.innerWidth() / 2 - 20, in.Top + g.innerHeight() / 2 + 10);
    QTest::mouseClick(s.nav, Qt::LeftButton, {}, at + top);
    const sPos want = g.documentPoint(at.x(), at.y());
    EXPECT_NEAR(want.x, (g.innerWidth() - g.innerWidth() / 2 + 20) / g.rate, 1.0);
    EXPECT_NEAR(s.win->view().GetViewCenterPaperPos().x, want.x, 1.0);
    EXPECT_NEAR(s.win->view().GetViewCenterPaperPos().y, want.y, 1.0);
    s.nav->setReverseMove(false);
}

// The navigator's picture as it stands.
std::vector<uint32_t> Shown(const TNavigatorPane& nav)
{
    const TMemoryGraphic& m = nav.picture();
    return {reinterpret_cast<const uint32_t*>(m.Bits()),
            reinterpret_cast<const uint32_t*>(m.Bits()) + size_t(m.Width()) * size_t(m.Height())};
}

// A scroll with the hand moves only the navigator's outline; what it shows then, turned or not,
// and after a stroke, is what a picture built afresh for that view shows.
TEST(NavigatorFields, AfterAScrollAndAStrokeThePictureIsTheFreshOne)
{
    NavigatorSession s;
    ASSERT_NE(s.win, nullptr);
    ASSERT_TRUE(s.nav->isVisible());
    s.win->ChangeZoom(4 * kViewScale100, false);
    ASSERT_TRUE(GuiSession::settle(s.win));
    QTest::qWait(60);
    const auto expectFresh = [&s](const char* step) {
        const std::vector<uint32_t> shown = Shown(*s.nav);
        s.nav->RefreshPreview();
        EXPECT_EQ(shown, Shown(*s.nav)) << step;
    };
    for (const float degrees : {0.0f, 30.0f}) {
        s.win->dispatchRotate(true, degrees);
        QTest::qWait(60);
        s.nav->RefreshPreview();
        const std::vector<uint32_t> before = Shown(*s.nav);
        const TPointSingle corner = s.nav->previewGeometry().border[0];
        s.palette()->SetToolMode(tdGrabberPosition);
        GuiSession::drag(s.win, {QPoint(200, 150), QPoint(170, 140), QPoint(120, 110)});
        QTest::qWait(60);
        EXPECT_NE(s.nav->previewGeometry().border[0].x, corner.x) << degrees;
        EXPECT_NE(Shown(*s.nav), before) << degrees;
        expectFresh(degrees == 0.0f ? "scrolled" : "scrolled turned");
    }
    const std::vector<uint32_t> blank = Shown(*s.nav);
    s.palette()->SetToolMode(tdPencil5);
    s.palette()->Model().SetPenRadius(8.0f);
    GuiSession::drag(s.win, {QPoint(60, 60), QPoint(200, 120), QPoint(300, 200)});
    ASSERT_TRUE(GuiSession::settle(s.win));
    QTest::qWait(60);
    EXPECT_NE(Shown(*s.nav), blank);
    expectFresh("painted");
}

// The loupe shows what the document shows behind its transparent pixels: the canvas colour, or
// the checkerboard once the canvas colour is hidden.
TEST(NavigatorFields, TheLoupeShowsTheDocumentsTransparencyDisplay)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    WaitForPanes(*s.form);
    TPalettePanes* panes = s.form->palettePanes();
    ASSERT_NE(panes, nullptr);
    s.newDoc.Transparent = true;
    TDrawWindow* w = s.newDocument(400, 300);
    ASSERT_NE(w, nullptr);
    panes->ShowPane(pidLoupe, true);
    QTest::qWait(50);
    ASSERT_TRUE(GuiSession::settle(w));
    TLoupePane* loupe = panes->loupePane();
    const TMTC& img = loupe->loupe().image();
    ASSERT_GT(img.Width(), 20);
    // The inner box's pixels, the edge and the centre lines left out.
    const auto colours = [&img] {
        std::set<uint32_t> seen;
        for (int32_t y = 3; y < 12; ++y)
            for (int32_t x = 3; x < 12; ++x) seen.insert(img.pixelAt(x, y)->all & 0xFFFFFFu);
        return seen;
    };
    loupe->ShowAt({100.0f, 100.0f});
    EXPECT_EQ(loupe->loupe().Background(), lbCanvas);
    EXPECT_EQ(colours().count(kLoupeCheck2 & 0xFFFFFFu), 0u);
    s.form->execute(219);  // the canvas colour hidden: the background pattern
    ASSERT_FALSE(w->document()->isVisCanvasColor());
    ASSERT_TRUE(GuiSession::settle(w));
    loupe->ShowAt({101.0f, 100.0f});
    EXPECT_EQ(loupe->loupe().Background(), lbTransparent);
    EXPECT_EQ(colours(), (std::set<uint32_t>{kLoupeCheck1 & 0xFFFFFFu, kLoupeCheck2 & 0xFFFFFFu}));
}

}  // namespace
