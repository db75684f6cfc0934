// The end of a free transform as a person reaches it through the window system: Return applies and
// Esc discards whatever view changes came between the start and the key, and an apply shows the
// wait cursor from the key on until the view shows the result.
#include <gtest/gtest.h>

#include <QWindow>

#include "document/paper.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/view_panes.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/system_input.h"
#include "window/ui/busy_cursor.h"

namespace {

sFPos Corner(TDrawWindow* w, int32_t i)
{
    std::lock_guard lk(w->documentLock());
    return w->document()->getSelectTransform()->getViewMarkerPoint(i);
}

// A click in the navigator's picture; the window manager makes its palette window the active one,
// as a click into another top-level window does on a desktop.
void ClickNavigator(TSystemMouse& mouse, TNavigatorPane* nav, QPoint at)
{
    mouse.click(nav, at);
    QWindowSystemInterface::handleWindowActivated(nav->window()->windowHandle(), Qt::ActiveWindowFocusReason);
    QWindowSystemInterface::flushWindowSystemEvents();
}

// A transform of a box on a layer of its own on a picture larger than the view, its corner dragged
// at 75 %.
struct STransformSession {
    SToolSession t{2400, 1800};
    TDrawWindow* w = t.w;
    QWindow* top = t.s.form->windowHandle();
    TSystemMouse mouse;

    void start()
    {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->createLayer(LM_STD));
        t.p->SetToolMode(tdFillRectangle);
        mouse.drag(w, V(w, 1100, 820), V(w, 1300, 980));
        ASSERT_TRUE(GuiSession::settle(w));
        w->setModified(false);
        CtrlKeyClick(top, Qt::Key_T, 28, 't', "\x14");
        ASSERT_TRUE(w->isFreeTransform());
        CtrlKeyClick(top, Qt::Key_Minus, 20, 0x2d, "\x1f");
        ASSERT_EQ(w->view().FViewScale, 27000);
        ASSERT_TRUE(GuiSession::settle(w));
        const QPoint at = V(w, Corner(w, kMarkerBottomRight));
        mouse.drag(w, at, at + QPoint(60, 30));
        ASSERT_TRUE(GuiSession::settle(w));
        ASSERT_TRUE(w->document()->getSelectTransform()->modifyOriginal());
    }
};

// Zoom keys, clicks in the navigator, the view turned and put upright by the menu, another click in
// the navigator: the key that ends the transform still reaches it, wherever the keyboard went.
TEST(TransformEnd, ReturnAndEscReachTheTransformAfterViewChanges)
{
    for (const bool apply : {true, false}) {
        SCOPED_TRACE(apply ? "Return" : "Esc");
        STransformSession s;
        s.start();
        TDrawWindow* w = s.w;
        TPalettePanes* panes = WaitForPanes(*s.t.s.form);
        ASSERT_NE(panes, nullptr);
        TNavigatorPane* nav = panes->navigator();
        CtrlKeyClick(s.top, Qt::Key_Minus, 20, 0x2d, "\x1f");
        CtrlKeyClick(s.top, Qt::Key_Plus, 21, 0x2b, "+");
        const QPoint mid(nav->width() / 2, nav->height() / 3);
        ClickNavigator(s.mouse, nav, mid);
        ClickNavigator(s.mouse, nav, mid + QPoint(10, 5));
        ChooseFromMenu(*s.t.s.form, s.mouse, cmdViewRot90);
        ChooseFromMenu(*s.t.s.form, s.mouse, cmdViewRot0);
        ClickNavigator(s.mouse, nav, mid - QPoint(8, 4));
        QWindow* focused = QGuiApplication::focusWindow();
        ASSERT_NE(focused, nullptr);
        if (apply) KeyClick(focused, Qt::Key_Return, 36, 0xff0d, "\r");
        else KeyClick(focused, Qt::Key_Escape, 9, 0xff1b, "\x1b");
        EXPECT_FALSE(w->isFreeTransform());
        EXPECT_EQ(w->isModified(), apply);
    }
}

// Return shows the wait cursor while the transform is applied, and takes it away once the view
// shows the result; Esc, which only drops the frame, shows none.
TEST(TransformEnd, TheApplyShowsTheWaitCursor)
{
    for (const bool apply : {true, false}) {
        SCOPED_TRACE(apply ? "Return" : "Esc");
        STransformSession s;
        s.start();
        int shown = 0;
        bool waiting = false, during = false;
        CBusyCursor::shownHook() = [&] {
            ++shown;
            const QCursor* c = QGuiApplication::overrideCursor();
            waiting = c && c->shape() == Qt::WaitCursor;
            during = s.w->isFreeTransform();
        };
        if (apply) KeyClick(s.top, Qt::Key_Return, 36, 0xff0d, "\r");
        else KeyClick(s.top, Qt::Key_Escape, 9, 0xff1b, "\x1b");
        CBusyCursor::shownHook() = nullptr;
        EXPECT_FALSE(s.w->isFreeTransform());
        EXPECT_EQ(shown, apply ? 1 : 0);
        EXPECT_EQ(waiting, apply);
        EXPECT_EQ(during, apply);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

}  // namespace
