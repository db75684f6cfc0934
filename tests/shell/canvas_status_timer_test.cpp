// The main window's status timer (the status bar, the marching ants and the caret) stands still
// from a press on the canvas to its release and while the transform's frame moves by a key; a
// release that cannot come (a modal box, the window closed) or a cancelled drag never leaves it
// stopped. Every release stops auto-scroll.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "base/profile.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/canvas_session.h"

namespace {

QTimer& StatusTimer(GuiSession& s) { return *s.form->statusTimer(); }

// A press and a move with the button held, the release left to the caller.
void PressAndMove(TDrawWindow* w, QPoint a, QPoint b)
{
    QWidget* c = w->canvas();
    QTest::mouseMove(c, a);
    QTest::mousePress(c, Qt::LeftButton, {}, a);
    QMouseEvent e(QEvent::MouseMove, b, c->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(c, &e);
}

// Tools of several groups, and a press on a window that was not the active one: the timer stops
// at the press and runs again at the release, and the release stops the auto-scroll a drag began.
TEST(CanvasStatusTimer, StandsStillFromPressToRelease)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    struct SAutoScrollOn {
        bool was = AppProfile().useAutoScroll;
        SAutoScrollOn() { AppProfile().useAutoScroll = true; }
        ~SAutoScrollOn() { AppProfile().useAutoScroll = was; }
    } autoScroll;
    TDrawWindow* first = t.w;
    TDrawWindow* second = t.s.newDocument(200, 150);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(t.s.form->AC(), second);
    struct SCase {
        TToolDetail tool;
        TDrawWindow* w;
    };
    const SCase cases[] = {
        {tdPencil5, second}, {tdSelectRectangle, second}, {tdLayerMove, second}, {tdSelectRectangle, first},
    };
    for (const SCase& k : cases) {
        t.p->SetToolMode(k.tool);
        ASSERT_TRUE(StatusTimer(t.s).isActive());
        PressAndMove(k.w, QPoint(50, 40), QPoint(90, 70));
        EXPECT_EQ(t.s.form->AC(), k.w);
        EXPECT_FALSE(StatusTimer(t.s).isActive()) << int(k.tool);
        // The 250 ms steps do not come back while the button is held.
        QTest::qWait(300);
        EXPECT_FALSE(StatusTimer(t.s).isActive()) << int(k.tool);
        if (k.tool == tdSelectRectangle) {
            EXPECT_TRUE(k.w->autoScrolling());
        }
        QTest::mouseRelease(k.w->canvas(), Qt::LeftButton, {}, QPoint(90, 70));
        EXPECT_TRUE(StatusTimer(t.s).isActive()) << int(k.tool);
        EXPECT_FALSE(k.w->autoScrolling()) << int(k.tool);
    }
}

// A modal box that opens while the button is held keeps the release from the canvas; Esc ends a
// drag with the button still down; a window closed under the button never sees the release.
TEST(CanvasStatusTimer, RunsAgainWhenTheReleaseCannotCome)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;

    t.p->SetToolMode(tdSelectRectangle);
    PressAndMove(w, QPoint(50, 40), QPoint(90, 70));
    ASSERT_FALSE(StatusTimer(t.s).isActive());
    bool runningUnderTheBox = false;
    WhenModalShows([&](QWidget* d) {
        runningUnderTheBox = StatusTimer(t.s).isActive();
        d->close();
    });
    QMessageBox box(QMessageBox::Warning, "Kestrova", "A box over the drag", QMessageBox::Ok, t.s.form.get());
    box.exec();
    EXPECT_TRUE(runningUnderTheBox);
    EXPECT_TRUE(StatusTimer(t.s).isActive());
    QTest::mouseRelease(w->canvas(), Qt::LeftButton, {}, QPoint(90, 70));
    EXPECT_TRUE(StatusTimer(t.s).isActive());

    t.p->SetToolMode(tdLayerMove);
    PressAndMove(w, QPoint(50, 40), QPoint(90, 70));
    ASSERT_FALSE(StatusTimer(t.s).isActive());
    QTest::keyClick(w->canvas(), Qt::Key_Escape);
    EXPECT_TRUE(StatusTimer(t.s).isActive());
    QTest::mouseRelease(w->canvas(), Qt::LeftButton, {}, QPoint(90, 70));
    EXPECT_TRUE(StatusTimer(t.s).isActive());

    // Away from the selection, whose inside would call up its move (a window does not close
    // under a tool that keys or a press called up).
    t.p->SetToolMode(tdSelectRectangle);
    PressAndMove(w, QPoint(120, 20), QPoint(150, 60));
    ASSERT_FALSE(StatusTimer(t.s).isActive());
    w->setModified(false);
    QPointer<TDrawWindow> closing(w);
    ASSERT_TRUE(w->close());
    for (int i = 0; i < 200 && closing; ++i) QTest::qWait(5);
    ASSERT_TRUE(closing.isNull());
    EXPECT_TRUE(StatusTimer(t.s).isActive());
}

// An arrow moving the transform's frame stops the timer and starts it afresh: a full period
// follows the move.
TEST(CanvasStatusTimer, TheTransformKeyMoveStartsItAfresh)
{
    SToolSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    ASSERT_TRUE(w->createLayer(LM_STD));
    t.p->setForegroundColor(0xC00000u);
    t.p->SetToolMode(tdFillRectangle);
    GuiSession::drag(w, {QPoint(40, 30), QPoint(90, 70)});
    ASSERT_TRUE(GuiSession::settle(w));
    t.s.form->execute(FindAction("ActLyrTrans")->id);
    ASSERT_TRUE(w->isFreeTransform());

    // A long period, so that nothing but a fresh start brings the time left back near its whole.
    constexpr int kPeriod = 600000, kGone = 400;
    QTimer& timer = StatusTimer(t.s);
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(kPeriod);
    for (int i = 0; i < 400 && timer.remainingTime() > kPeriod - kGone; ++i) QTest::qWait(10);
    ASSERT_LE(timer.remainingTime(), kPeriod - kGone);
    const sFPos c0 = w->document()->getSelectTransform()->getViewMarkerPoint(kMarkerTopLeft);
    w->canvas()->setFocus();
    QTest::keyClick(w->canvas(), Qt::Key_Right);
    EXPECT_FLOAT_EQ(w->document()->getSelectTransform()->getViewMarkerPoint(kMarkerTopLeft).x, c0.x + 1.0f);
    EXPECT_TRUE(timer.isActive());
    EXPECT_GT(timer.remainingTime(), kPeriod - kGone);

    // A drag of the frame holds it as any drag does, and a key pressed meanwhile leaves it held.
    PressAndMove(w, QPoint(60, 50), QPoint(70, 55));
    EXPECT_FALSE(timer.isActive());
    QTest::keyClick(w->canvas(), Qt::Key_Left);
    EXPECT_FALSE(timer.isActive());
    QTest::mouseRelease(w->canvas(), Qt::LeftButton, {}, QPoint(70, 55));
    EXPECT_TRUE(timer.isActive());
    EXPECT_FALSE(w->autoScrolling());
    timer.setInterval(250);
    QTest::keyClick(w->canvas(), Qt::Key_Return);
    EXPECT_FALSE(w->isFreeTransform());
}

}  // namespace
