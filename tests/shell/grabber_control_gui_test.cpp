// The grabber control over a real document window: it shows with the grabber tool (not when the
// profile turns it off), its buttons and knobs turn and zoom the view, the pointer elsewhere
// still drags the view, and it is composed into what the window shows.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QStatusTipEvent>

#include "palette/tool_form_model.h"
#include "palette/ui/option_view.h"
#include "palette/ui/tool_option_frames.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/system_input.h"
#include "window/grabber_control.h"

namespace {

QPoint At(TDrawWindow* w, const TRect& r)
{
    const QRect g = w->grabberRect();
    return QPoint(g.x() + (r.Left + r.Right) / 2, g.y() + (r.Top + r.Bottom) / 2);
}

TEST(GrabberControlGui, ShowsWithTheGrabberToolAndDrivesTheView)
{
    GuiSession s;
    TToolForm* p = s.palette();
    TDrawWindow* w = s.newDocument(800, 600);
    ASSERT_TRUE(p && w);
    AppProfile().UseGrabCtrl = true;
    AppProfile().GrabberSize = 1;
    p->SetToolMode(tdPencil5);
    EXPECT_FALSE(w->grabberVisible());
    p->SetToolMode(tdGrabberPosition);
    ASSERT_TRUE(w->grabberVisible());
    TGrabberControl& g = w->grabber();
    EXPECT_EQ(g.SizeType(), gsMiddle);
    QWidget* c = w->canvas();
    const QRect r = w->grabberRect();
    // Centred in the view.
    EXPECT_EQ(r.x(), (c->width() - r.width()) / 2);
    EXPECT_EQ(r.y(), (c->height() - r.height()) / 2);

    // The zoom-in button steps the view through the zoom table.
    const int32_t s0 = w->view().FViewScale;
    QTest::mouseClick(c, Qt::LeftButton, {}, At(w, g.ButtonRect(gcButtonZoomIn)));
    EXPECT_GT(w->view().FViewScale, s0);
    EXPECT_EQ(std::lround(g.Scale() * kViewScale100), w->view().FViewScale);
    // The 90 degree button turns the view, the 0 degree button turns it back.
    QTest::mouseClick(c, Qt::LeftButton, {}, At(w, g.ButtonRect(gcButton090)));
    EXPECT_FLOAT_EQ(w->view().FViewDegree, 90.0f);
    QTest::mouseClick(c, Qt::LeftButton, {}, At(w, g.ButtonRect(gcButton000)));
    EXPECT_FLOAT_EQ(w->view().FViewDegree, 0.0f);
    // The zoom knob dragged past the right end gives 32x, and the zoom-in button then stays there.
    const TRect bar = g.BarRect();
    const sPos knob = g.ZoomKnobPos();
    const QPoint k(r.x() + knob.x + 6, r.y() + knob.y + 6);
    QTest::mousePress(c, Qt::LeftButton, {}, k);
    QTest::mouseMove(c, QPoint(r.x() + bar.Right + 30, k.y()));
    QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(r.x() + bar.Right + 30, k.y()));
    EXPECT_EQ(w->view().FViewScale, 1152000);
    QTest::mouseClick(c, Qt::LeftButton, {}, At(w, g.ButtonRect(gcButtonZoomIn)));
    EXPECT_EQ(w->view().FViewScale, 1152000);
    EXPECT_FALSE(w->dispatch().drawState.has(stZoom));
    // 100 % and the flip picture buttons.
    QTest::mouseClick(c, Qt::LeftButton, {}, At(w, g.PictureRect(gcZoomCancel)));
    EXPECT_EQ(w->view().FViewScale, kViewScale100);
    QTest::mouseClick(c, Qt::LeftButton, {}, At(w, g.PictureRect(gcFlipHorizon)));
    EXPECT_TRUE(w->view().FViewFlipHorizontal);
    EXPECT_TRUE(g.Reverse());
    // A view changed another way is shown by the control.
    s.form->execute(cmdViewZoomI);
    QTest::qWait(1);
    c->repaint();
    EXPECT_EQ(std::lround(g.Scale() * kViewScale100), w->view().FViewScale);

    // A size chosen in the options reaches the control on show at once, without a pointer move.
    QComboBox* size = p->OptionView()->grabberFrame()->cmbSize;
    size->setFocus();
    QTest::keyClick(size, Qt::Key_Down);
    EXPECT_EQ(AppProfile().GrabberSize, 2);
    EXPECT_EQ(g.SizeType(), gsLarge);
    EXPECT_EQ(w->grabberRect().size(), QSize(g.Size().x, g.Size().y));
    QTest::keyClick(size, Qt::Key_Up);
    EXPECT_EQ(g.SizeType(), gsMiddle);

    // Away from the control the grabber tool drags the view as before.
    const sPos c0 = w->view().GetViewCenterPaperPos();
    GuiSession::drag(w, {QPoint(40, 40), QPoint(60, 50), QPoint(80, 60)});
    EXPECT_NE(w->view().GetViewCenterPaperPos().x, c0.x);

    // The control is in the picture the window shows, and goes with the tool.
    const sBGRA shown = *w->vramImage().pixelAt(r.x() + g.CircleRect().Left + 6, r.y() + (r.height() / 2) - 40);
    p->SetToolMode(tdPencil5);
    EXPECT_FALSE(w->grabberVisible());
    c->repaint();
    const sBGRA plain = *w->vramImage().pixelAt(r.x() + g.CircleRect().Left + 6, r.y() + (r.height() / 2) - 40);
    EXPECT_NE(shown.all, plain.all);

    // Turned off in the profile, the grabber tool shows only its cursor.
    AppProfile().UseGrabCtrl = false;
    p->SetToolMode(tdGrabberPosition);
    EXPECT_FALSE(w->grabberVisible());
    AppProfile().UseGrabCtrl = true;
}

// The pointer over a part of the control shows the part's short hint as its tip and tells the main
// window the long one, as a menu item does; off the control both go. The tip used to hold both
// parts, one under the other, and the status bar never heard of the part.
TEST(GrabberControlGui, APartShowsItsShortHintAndTellsTheStatusBarTheLongOne)
{
    GuiSession s;
    TToolForm* p = s.palette();
    TDrawWindow* w = s.newDocument(800, 600);
    ASSERT_TRUE(p && w);
    AppProfile().UseGrabCtrl = true;
    p->SetToolMode(tdGrabberPosition);
    ASSERT_TRUE(w->grabberVisible());
    TGrabberControl& g = w->grabber();
    QWidget* c = w->canvas();
    TSystemMouse mouse;
    struct SCase {
        TRect rect;
        const char* tip;
        const char* status;
    };
    const SCase cases[] = {
        {g.ButtonRect(gcButton000), "角度をリセット", "クリック: 表示角度をリセット"},
        {g.ButtonRect(gcButtonZoomIn), "拡大表示", "クリック: 一段階拡大表示"},
        {g.PictureRect(gcActualPixel), "ウィンドウサイズに合わせる", "クリック: 表示倍率をウィンドウサイズに合わせる"},
    };
    for (const SCase& k : cases) {
        SCOPED_TRACE(k.tip);
        mouse.move(c, At(w, k.rect));
        EXPECT_EQ(c->toolTip(), QString::fromUtf8(k.tip));
        EXPECT_EQ(s.form->statusText(stiHint), QString::fromUtf8(k.status));
    }
    mouse.move(c, QPoint(5, 5));
    EXPECT_TRUE(c->toolTip().isEmpty());
    EXPECT_EQ(s.form->statusText(stiHint), QString());
    // The control going with its tool takes its hints along.
    mouse.move(c, At(w, g.ButtonRect(gcButton180)));
    EXPECT_EQ(c->toolTip(), QString::fromUtf8("180° 回転"));
    ASSERT_FALSE(s.form->statusText(stiHint).isEmpty());
    p->SetToolMode(tdPencil5);
    EXPECT_FALSE(w->grabberVisible());
    EXPECT_TRUE(c->toolTip().isEmpty());
    EXPECT_EQ(s.form->statusText(stiHint), QString());
}

}  // namespace
