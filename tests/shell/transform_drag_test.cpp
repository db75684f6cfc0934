// A handle of the free transform dragged faster than the window draws: the moves that waited while
// a step was drawn become one step at the last of them, so that the frame follows the pointer
// without a backlog, and the release ends the drag where the pointer was last.
#include <gtest/gtest.h>

#include <QWindow>

#include "document/paper.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/system_input.h"

namespace {

sFPos Corner(TDrawWindow* w, int32_t i)
{
    std::lock_guard lk(w->documentLock());
    return w->document()->getSelectTransform()->getViewMarkerPoint(i);
}

TEST(TransformDrag, MovesQueuedDuringAStepAreOneStepAtTheLast)
{
    SToolSession t(480, 360);
    TDrawWindow* w = t.w;
    ASSERT_NE(w, nullptr);
    QWindow* top = t.s.form->windowHandle();
    TSystemMouse mouse;
    t.p->SetToolMode(tdFillRectangle);
    mouse.drag(w, V(w, 100, 80), V(w, 220, 160));
    ASSERT_TRUE(GuiSession::settle(w));
    CtrlKeyClick(top, Qt::Key_T, 28, 't', "\x14");
    ASSERT_TRUE(w->isFreeTransform());
    ASSERT_TRUE(GuiSession::settle(w));

    const sFPos c = Corner(w, kMarkerBottomRight);
    const QPoint at = V(w, c);
    mouse.move(w, at);
    mouse.press(w, at, Qt::LeftButton);
    const int32_t before = w->transformDragSteps();
    // Five moves arrive while the window is busy: one step, at the last of them.
    mouse.queued = true;
    for (int i = 1; i <= 5; ++i) mouse.move(w, at + QPoint(8 * i, 5 * i));
    QTRY_VERIFY_WITH_TIMEOUT(w->transformDragSteps() > before, 10000);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(w->transformDragSteps(), before + 1);
    const sFPos last = Corner(w, kMarkerBottomRight);
    const QPoint want = at + QPoint(40, 25);
    EXPECT_EQ(V(w, last), want);

    // Moves still waiting when the button is let go are taken before the drag ends.
    for (int i = 1; i <= 3; ++i) mouse.move(w, want + QPoint(-4 * i, 2 * i));
    mouse.release(w, want + QPoint(-12, 6), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w->document()->getSelectTransform()->isDragging(), 10000);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(w->transformDragSteps(), before + 2);
    EXPECT_EQ(V(w, Corner(w, kMarkerBottomRight)), want + QPoint(-12, 6));
    mouse.queued = false;
    ASSERT_TRUE(GuiSession::settle(w));
    KeyClick(top, Qt::Key_Return, 36, 0xff0d, "\r");
    EXPECT_FALSE(w->isFreeTransform());
}

}  // namespace
