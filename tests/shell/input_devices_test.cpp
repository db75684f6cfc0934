// The pen and the mouse are two devices, each holding its own buttons, and the keyboard a third:
// whatever order their presses and releases come in through the window system, once nothing is
// held the canvas holds nothing either, and the next stroke paints.
#include <algorithm>

#include <gtest/gtest.h>

#include <QCursor>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include "brush/stroke.h"
#include "controls/ui/item_picker.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "palette/ui/tool_form.h"
#include "platform/key_state.h"
#include "platform/virtual_keys.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"
#include "window/grabber_control.h"

namespace {

// The buttons the canvas holds an operation for: L, R and M.
std::string HeldButtons(TDrawWindow* w)
{
    const BDrawState& st = w->dispatch().drawState;
    std::string s;
    if (st.has(stLBtn)) s += "L";
    if (st.has(stRBtn)) s += "R";
    if (st.has(stMBtn)) s += "M";
    return s;
}

// A pencil stroke by the mouse, with the pen away (a pen within reach of the tablet paints alone),
// and one by the pen across the paper: each must paint.
void ExpectStrokesPaint(TDrawWindow* w, TPen& pen, TSystemMouse& mouse, int y)
{
    pen.proximity(w, false);
    ASSERT_TRUE(GuiSession::settle(w));
    std::vector<uint32_t> before = MergedRGB(w);
    mouse.drag(w, V(w, 30, float(y)), V(w, 250, float(y)));
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_NE(MergedRGB(w), before) << "the mouse's stroke at " << y;
    EXPECT_FALSE(w->isStrokingNow());
    before = MergedRGB(w);
    pen.proximity(w, true);
    pen.drag(w, V(w, 30, float(y + 10)), V(w, 250, float(y + 10)), 0.8);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_NE(MergedRGB(w), before) << "the pen's stroke at " << y + 10;
    EXPECT_FALSE(w->isStrokingNow());
}

// The pen out of the tablet's reach holds nothing: a stroke it left with the tip down ends where it
// left, with its undo step, and the mouse's next stroke is one of its own.
TEST(InputDevices, APenThatLeavesEndsItsStroke)
{
    SToolSession t(320, 200);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TPen pen;
    pen.gap = 20;
    TSystemMouse mouse;
    t.p->SetToolMode(tdPencil5);
    t.p->SetPenRadius(2.0f);
    pen.proximity(w, true);
    pen.up(w, V(w, 40, 40));
    pen.down(w, V(w, 40, 40), 0.8);
    for (int x = 50; x <= 100; x += 10) pen.down(w, V(w, float(x), 40), 0.8);
    ASSERT_TRUE(w->isStrokingNow());
    pen.proximity(w, false, Qt::LeftButton);
    EXPECT_FALSE(w->isStrokingNow());
    EXPECT_TRUE(t.s.form->statusTimer()->isActive());
    EXPECT_TRUE(w->canUndo());
    mouse.drag(w, V(w, 100, 160), V(w, 200, 160));
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_NE(PixelAt(w, 70, 40), 0xFFFFFFu);
    EXPECT_NE(PixelAt(w, 150, 160), 0xFFFFFFu);
    // Nothing joins the pen's last point to the mouse's press.
    EXPECT_EQ(PixelAt(w, 100, 100), 0xFFFFFFu);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "pen_left"));
}

// The pen's events that reach a window, and how many events the document had recorded when its
// last release came.
class TPenEvents : public QObject {
public:
    explicit TPenEvents(TDrawWindow* w) : m_w(w) {}
    int count = 0, releases = 0;
    uint32_t recordedAtRelease = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        const QEvent::Type t = e->type();
        count += t == QEvent::TabletPress || t == QEvent::TabletMove || t == QEvent::TabletRelease;
        if (t == QEvent::TabletRelease) {
            ++releases;
            recordedAtRelease = m_w->document()->__getEventMngr()->getEventCnt();
        }
        return false;
    }

private:
    TDrawWindow* m_w;
};

// The toolkit keeps the widget a pen pressed until the pen lets go of every button, which a pen
// that leaves the tablet's reach with its tip down never does: pressed on a document window's
// scroll bar, the bar took every later pen event, and the pen's next stroke on the canvas scrolled
// the view and painted nothing. The toolkit also went on holding the left button for the mouse,
// whose wheel then zoomed the other way. The release it is handed for the pen records nothing
// where the leave has already ended the canvas's stroke or figure, and a pen that leaves holding
// nothing hands it no event.
TEST(InputDevices, APenThatLeavesLetsGoOfWhatItPressed)
{
    enum eOn { verticalBar, canvasStroke, canvasFigure, hover };
    for (const eOn on : {verticalBar, canvasStroke, canvasFigure, hover}) {
        SCOPED_TRACE(int(on));
        SToolSession t(320, 200);
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        TPen pen;
        pen.gap = 20;
        t.p->SetToolMode(on == canvasFigure ? tdFillRectangle : tdPencil5);
        t.p->SetPenRadius(2.0f);
        w->resize(240, 170);
        ASSERT_TRUE(GuiSession::settle(w));
        QScrollBar* bar = nullptr;
        for (QScrollBar* b : w->findChildren<QScrollBar*>())
            if (b->isVisible() && b->orientation() == Qt::Vertical) bar = b;
        ASSERT_NE(bar, nullptr);
        pen.proximity(w, true);
        if (on == verticalBar) {
            const QPoint mid(bar->width() / 2, bar->height() / 2);
            pen.send(bar, mid, Qt::NoButton, 0.0);
            pen.send(bar, mid, Qt::LeftButton, 0.8);
            pen.send(bar, mid - QPoint(0, 20), Qt::LeftButton, 0.8);
            ASSERT_TRUE(bar->isSliderDown());
        } else {
            pen.up(w, V(w, 40, 40));
            if (on != hover) {
                pen.down(w, V(w, 40, 40), 0.8);
                pen.down(w, V(w, 90, 70), 0.8);
            }
        }
        QWindow* top = t.s.form->windowHandle();
        TPenEvents sent(w);
        top->installEventFilter(&sent);
        pen.proximity(w, false, on == hover ? Qt::NoButton : Qt::LeftButton);
        top->removeEventFilter(&sent);
        EXPECT_EQ(sent.count, on == hover ? 0 : 1);
        EXPECT_EQ(sent.releases, sent.count);
        if (sent.releases) {
            EXPECT_EQ(w->document()->__getEventMngr()->getEventCnt(), sent.recordedAtRelease);
        }
        EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
        EXPECT_FALSE(bar->isSliderDown());
        // The mouse's wheel turned away from the user zooms out, as it does with no button held.
        const float zoom = w->view().GetZoomLevel();
        const QPointF wheelAt = w->canvas()->mapTo(t.s.form.get(), QPointF(w->canvas()->rect().center()));
        QWindowSystemInterface::handleWheelEvent(top, wheelAt, top->mapToGlobal(wheelAt), QPoint(), QPoint(0, 120));
        QWindowSystemInterface::flushWindowSystemEvents();
        EXPECT_LT(w->view().GetZoomLevel(), zoom);

        // The pen back at once: its stroke on the canvas paints, and the view stays where it is.
        const sPos c = w->view().GetViewCenterPaperPos();
        ASSERT_EQ(PixelAt(w, c.x, c.y), 0xFFFFFFu);
        pen.proximity(w, true);
        pen.drag(w, V(w, float(c.x - 40), float(c.y - 10)), V(w, float(c.x + 40), float(c.y + 10)), 0.8);
        pen.proximity(w, false);
        ASSERT_TRUE(GuiSession::settle(w));
        const sPos after = w->view().GetViewCenterPaperPos();
        EXPECT_EQ(after.x, c.x);
        EXPECT_EQ(after.y, c.y);
        EXPECT_NE(PixelAt(w, c.x, c.y), 0xFFFFFFu);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "pen_left_on" + std::to_string(int(on))));
    }
}

void SpaceKey(QWindow* to, bool press)
{
    QWindowSystemInterface::handleExtendedKeyEvent(to, press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Space,
                                                   Qt::NoModifier, 65, 0x20, 0, " ");
    QWindowSystemInterface::flushWindowSystemEvents();
}

// Presses and releases of the mouse and the pen interleaved; the toolkit hands the canvas only
// some of the releases (it keeps one record of buttons for both devices). With Space held the hand's
// control shows; while one device drags, the other's press, on the control or the canvas, and its
// double click begin nothing.
TEST(InputDevices, NoButtonStateOutlivesTheButtons)
{
    struct SStep {
        // 'm' the mouse, 'p' the pen, 'l' the pen leaves the tablet's reach, 'g' the mouse and 'q' the
        // pen on the hand's control, 's' Space (buttons 1 down, 0 up), 'c' the mouse's double click
        char who;
        int buttons;
    };
    const std::vector<std::vector<SStep>> cases = {
        {{'m', 2}, {'p', 2}, {'p', 3}, {'p', 0}, {'m', 0}},
        {{'m', 2}, {'p', 3}, {'p', 0}, {'m', 0}},
        {{'m', 2}, {'m', 3}, {'p', 2}, {'p', 3}, {'m', 2}, {'m', 3}, {'p', 0}, {'m', 2}, {'m', 0}},
        {{'m', 4}, {'p', 1}, {'p', 0}, {'m', 5}, {'m', 4}, {'m', 0}},
        {{'m', 4}, {'p', 1}, {'p', 0}, {'l', 0}, {'m', 5}, {'m', 4}, {'m', 0}},
        {{'m', 1}, {'p', 1}, {'p', 0}, {'m', 0}},
        {{'p', 1}, {'m', 2}, {'p', 0}, {'m', 0}},
        {{'s', 1}, {'p', 1}, {'g', 1}, {'g', 0}, {'p', 0}, {'s', 0}},
        {{'s', 1}, {'p', 1}, {'g', 1}, {'p', 0}, {'g', 0}, {'s', 0}},
        {{'s', 1}, {'m', 1}, {'q', 1}, {'q', 0}, {'m', 0}, {'s', 0}},
        {{'s', 1}, {'g', 1}, {'p', 1}, {'p', 0}, {'g', 0}, {'s', 0}},
        {{'s', 1}, {'q', 1}, {'m', 1}, {'m', 0}, {'q', 0}, {'s', 0}},
        {{'s', 1}, {'p', 1}, {'c', 0}, {'p', 0}, {'s', 0}},
    };
    struct SRestore {
        bool was = AppProfile().UseGrabCtrl;
        ~SRestore() { AppProfile().UseGrabCtrl = was; }
    } restore;
    AppProfile().UseGrabCtrl = true;
    for (size_t ci = 0; ci < cases.size(); ++ci) {
        SCOPED_TRACE("case " + std::to_string(ci));
        SToolSession t(320, 200);
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        TPen pen;
        pen.gap = 20;
        TSystemMouse mouse;
        t.p->SetToolMode(tdPencil5);
        pen.proximity(w, true);
        Qt::MouseButtons mb;
        int k = 0;
        QWindow* top = t.s.form->windowHandle();
        // Off 100 %, where a double click taken by the hand would put the view back.
        t.s.form->execute(FindAction("ActViewZoomO")->id);
        const int32_t scale = w->view().FViewScale;
        ASSERT_NE(scale, kViewScale100);
        for (const SStep& s : cases[ci]) {
            QPoint p = V(w, 60.f + 15.f * float(k), 60.f + 5.f * float(k));
            ++k;
            const Qt::MouseButtons nb = Qt::MouseButtons(s.buttons);
            if (s.who == 's') {
                // The control comes up over the pointer, away from where the other presses go.
                if (nb) QCursor::setPos(w->canvas()->mapToGlobal(V(w, 240, 140)));
                SpaceKey(top, nb != Qt::NoButton);
                if (nb) {
                    ASSERT_TRUE(w->grabberVisible());
                }
                continue;
            }
            if (s.who == 'g' || s.who == 'q') {
                // The button that turns the view upright, which it already is.
                const TRect b = w->grabber().ButtonRect(gcButton000);
                p = w->grabberRect().topLeft() + QPoint((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
            } else if (w->grabberVisible()) {
                ASSERT_FALSE(w->grabberRect().contains(p));
            }
            if (s.who == 'm' || s.who == 'g') {
                const Qt::MouseButtons changed = nb ^ mb;
                const Qt::MouseButton b = (changed & Qt::LeftButton)    ? Qt::LeftButton
                                          : (changed & Qt::RightButton) ? Qt::RightButton
                                                                        : Qt::MiddleButton;
                if (nb & b)
                    mouse.press(w, p, b);
                else
                    mouse.release(w, p, b);
                mb = nb;
            } else if (s.who == 'c') {
                for (int i = 0; i < 2; ++i) {
                    mouse.press(w, p, Qt::LeftButton);
                    mouse.release(w, p, Qt::LeftButton);
                }
            } else if (s.who == 'p' || s.who == 'q') {
                pen.send(w, p, nb, (nb & Qt::LeftButton) ? 0.7 : 0.0);
            } else {
                pen.proximity(w, false);
            }
        }
        EXPECT_EQ(HeldButtons(w), "");
        EXPECT_EQ(w->view().FViewScale, scale);
        EXPECT_FALSE(w->dispatch().isHookSysMode());
        EXPECT_TRUE(t.s.form->statusTimer()->isActive());
        EXPECT_FALSE(w->isStrokingNow());
        ExpectStrokesPaint(w, pen, mouse, 130);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "buttons" + std::to_string(ci)));
    }
}

// A session whose paper has a black box from (60, 60) to (140, 120), filled by the mouse.
struct SBoxSession : SToolSession {
    TSystemMouse mouse;
    TPen pen;
    SBoxSession() : SToolSession(320, 200)
    {
        if (!p || !w) return;
        p->SetToolMode(tdFillRectangle);
        mouse.drag(w, V(w, 60, 60), V(w, 140, 120));
    }
};

// A recording is saved only of what was done: while the arrow keys hold the layer moved on screen and
// nothing of the move is recorded yet, the command that saves the recording waits, as the picture's
// save does, and the move ended by Return is in the recording that follows.
TEST(InputDevices, SavingTheRecordingWaitsForAKeyMove)
{
    SBoxSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TMainForm& form = *t.s.form;
    QWindow* top = form.windowHandle();
    ASSERT_TRUE(w->canvas()->hasFocus());
    t.p->SetToolMode(tdLayerMove);
    const auto key = [&](Qt::Key k, uint32_t code, uint32_t sym, const char* text) {
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleExtendedKeyEvent(top, type, k, Qt::NoModifier, code, sym, 0, text);
        QWindowSystemInterface::flushWindowSystemEvents();
    };
    QAction* saveRecording = form.action(cmdEventSaveAs);
    form.updateActions();
    ASSERT_TRUE(saveRecording->isEnabled());
    key(Qt::Key_Down, 116, 0xff54, "");
    ASSERT_TRUE(w->isInKeyOnly());
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(PixelAt(w, 100, 60), 0xFFFFFFu);
    form.updateActions();
    EXPECT_FALSE(saveRecording->isEnabled());
    EXPECT_FALSE(w->exportEventFile(t.s.dir + "/key_move_held.ke5", false));
    key(Qt::Key_Return, 36, 0xff0d, "\r");
    ASSERT_FALSE(w->isInKeyOnly());
    form.updateActions();
    EXPECT_TRUE(saveRecording->isEnabled());
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "key_move_ended"));
    EXPECT_EQ(PixelAt(w, 100, 60), 0xFFFFFFu);
}

// Space let go wherever the keyboard is ends the hand in every window that held it: over another
// document, or in a dialog that opened while it was held.
TEST(InputDevices, SpaceLetGoAnywhereEndsTheHand)
{
    enum eWhere { otherDocument, dialog, otherProgram };
    for (const eWhere where : {otherDocument, dialog, otherProgram}) {
        SCOPED_TRACE(int(where));
        SToolSession t(320, 200);
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* a = t.w;
        TPen pen;
        TSystemMouse mouse;
        t.p->SetToolMode(tdPencil5);
        QWindow* top = t.s.form->windowHandle();
        SpaceKey(top, true);
        ASSERT_TRUE(a->currentKeys().space);
        if (where == dialog) {
            WhenModalShows([&](QWidget* m) {
                SpaceKey(m->windowHandle(), false);
                if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
            });
            t.s.form->execute(FindAction("ActLyrNew")->id);
        } else if (where == otherDocument) {
            ASSERT_NE(t.s.newDocument(200, 150), nullptr);
            SpaceKey(top, false);
            t.s.form->mdiArea()->setActiveSubWindow(a);
        } else {
            // Another program takes the keyboard; the release goes to it.
            QWindowSystemInterface::handleWindowActivated(nullptr);
            QWindowSystemInterface::flushWindowSystemEvents();
            QWindowSystemInterface::handleWindowActivated(top);
            QWindowSystemInterface::flushWindowSystemEvents();
        }
        QApplication::processEvents();
        EXPECT_FALSE(a->currentKeys().space);
        const sPos c0 = a->view().GetViewCenterPaperPos();
        ExpectStrokesPaint(a, pen, mouse, 130);
        const sPos c1 = a->view().GetViewCenterPaperPos();
        EXPECT_EQ(c0.x, c1.x);
        EXPECT_EQ(c0.y, c1.y);
    }
}

// The program's key state follows Space through other keys' presses and releases, which the window
// system hands over one after another from the same place, and through another program taking the
// keyboard (key 0) and giving it back.
TEST(InputDevices, SpaceHeldFollowsSpaceAmongOtherKeys)
{
    struct SKey {
        int key;
        uint32_t code;  // the X key code; the key symbol is the text's character
        const char* text;
        bool press;
        bool spaceAfter;
    };
    const SKey sp{Qt::Key_Space, 65, " ", true, true}, spUp{Qt::Key_Space, 65, " ", false, false};
    const SKey away{0, 0, "", false, false};
    const std::vector<std::vector<SKey>> cases = {
        {{Qt::Key_X, 53, "x", true, false}, sp, {Qt::Key_X, 53, "x", false, true}, spUp},
        {sp, {Qt::Key_Z, 52, "z", true, true}, {Qt::Key_Z, 52, "z", false, true}, spUp},
        {sp, away, sp, spUp},
    };
    SToolSession t(320, 200);
    ASSERT_TRUE(t.p && t.w);
    QWindow* top = t.s.form->windowHandle();
    for (size_t ci = 0; ci < cases.size(); ++ci) {
        int step = 0;
        for (const SKey& k : cases[ci]) {
            if (k.key == 0) {
                QWindowSystemInterface::handleWindowActivated(nullptr);
                QWindowSystemInterface::flushWindowSystemEvents();
                QWindowSystemInterface::handleWindowActivated(top);
            } else {
                QWindowSystemInterface::handleExtendedKeyEvent(top, k.press ? QEvent::KeyPress : QEvent::KeyRelease,
                                                               k.key, Qt::NoModifier, k.code, uint32_t(k.text[0]), 0,
                                                               QString::fromLatin1(k.text));
            }
            QWindowSystemInterface::flushWindowSystemEvents();
            EXPECT_EQ(platform::QueryKeyState(platform::vkSpace), k.spaceAfter) << "case " << ci << " step " << step;
            ++step;
        }
    }
    EXPECT_FALSE(t.w->currentKeys().space);
}

// The shortest input of a random session whose recording rendered otherwise than shown: a stroke
// that runs past the layer's edge (the paper trimmed smaller than the working image), undone, then
// the finger begun out there and drawn onto the paper. The working image kept the undone stroke's
// paint past the edge, where the recording, which holds no undone stroke, has none, and the finger
// dragged it onto the paper.
TEST(InputDevices, AFingerBegunPastTheLayerDragsNothingOfAnUndoneStroke)
{
    // Past the right edge and past the bottom one; the paper is 100 x 75 once trimmed.
    struct SWay {
        QPointF from, out, back;
    };
    for (const SWay& way : {SWay{{80, 40}, {150, 40}, {60, 40}}, SWay{{40, 60}, {40, 130}, {40, 50}}}) {
        SCOPED_TRACE(way.out.x());
        SToolSession t(200, 150);
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        TPen pen;
        pen.gap = 20;
        TSystemMouse mouse;
        t.p->SetToolMode(tdTrim);
        mouse.drag(w, V(w, 0, 0), V(w, 100, 75));
        ASSERT_TRUE(GuiSession::settle(w));
        ASSERT_EQ(w->document()->PaperSize().y, 75);
        t.p->SetToolMode(tdPencil5);
        t.p->SetPenRadius(6.0f);
        t.p->setForegroundColor(0xC02020u);
        pen.proximity(w, true);
        pen.drag(w, V(w, way.from.x(), way.from.y()), V(w, way.out.x(), way.out.y()), 1.0);
        ASSERT_TRUE(GuiSession::settle(w));
        QWindow* top = t.s.form->windowHandle();
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleExtendedKeyEvent(top, type, Qt::Key_Z, Qt::ControlModifier, 52, 'z', 4, "\x1a");
        QWindowSystemInterface::flushWindowSystemEvents();
        ASSERT_TRUE(GuiSession::settle(w));
        ASSERT_EQ(PixelAt(w, int(way.from.x()), int(way.from.y())), 0xFFFFFFu);
        t.p->SetToolMode(tdFingerTip4);
        t.p->SetPenRadius(10.0f);
        const QPointF start = (way.out + way.from) / 2 + (way.out - way.from) / 4;
        pen.drag(w, V(w, start.x(), start.y()), V(w, way.back.x(), way.back.y()), 1.0);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "finger_past_the_layer"));
    }
}

// The shortest input of a random session whose recording no longer rendered to the picture shown:
// the pen presses the layer-move tool on the layer, the mouse wanders over the canvas, a dialog
// comes and goes, the pen lifts. The mouse's moves dragged the pen's layer, and the dialog kept the
// pen's release from the canvas: the layer stayed moved on screen with no move recorded.
TEST(InputDevices, ALayerMoveADialogInterruptedIsRecordedAsShown)
{
    SBoxSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TSystemMouse& mouse = t.mouse;
    TPen& pen = t.pen;
    pen.gap = 20;
    t.p->SetToolMode(tdLayerMove);
    pen.proximity(w, true);
    pen.up(w, V(w, 100, 90));
    pen.down(w, V(w, 100, 90), 0.5);
    mouse.move(w, V(w, 200, 30));
    WhenModalShows([](QWidget* m) {
        if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
    });
    t.s.form->execute(FindAction("ActLyrNew")->id);
    pen.down(w, V(w, 120, 100), 0.5);
    pen.up(w, V(w, 120, 100));
    pen.proximity(w, false);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(HeldButtons(w), "");
    // The pen's own drag moved the layer by (20, 10).
    EXPECT_EQ(PixelAt(w, 70, 70), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(w, 90, 80), 0x000000u);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "dialog_layer_move"));
    EXPECT_TRUE(SavedPictureIsRendered(t.s, w, "dialog_layer_move"));
}

// The levels dialog opens while a filled rectangle or a layer's move is held;
// what the pen or the mouse does while it is up is the dialog's. A device that lets go there
// cancels the figure or the move: the rectangle used to be filled to where the pen was under the
// dialog, and the dialog's Cancel, which puts the layer back as it was, took it from the picture but
// not from the recording. The pen under the dialog paints nothing either, and a pen that still holds
// its tip after the dialog finishes the rectangle where it lifts.
TEST(InputDevices, WhatThePenDoesUnderADialogIsTheDialogs)
{
    enum eUnder { penHovers, penLeaves, penStrokes, mouseLetsGo, pencilStrokes, penStillHeld, layerMoveLetGo };
    for (const eUnder under :
         {penHovers, penLeaves, penStrokes, mouseLetsGo, pencilStrokes, penStillHeld, layerMoveLetGo}) {
        SCOPED_TRACE(int(under));
        SBoxSession t;
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        TPen& pen = t.pen;
        pen.gap = 20;
        TSystemMouse& mouse = t.mouse;
        t.p->SetToolMode(under == pencilStrokes ? tdPencil5 : under == layerMoveLetGo ? tdLayerMove : tdFillRectangle);
        const QPoint press = under == layerMoveLetGo ? V(w, 100, 90) : V(w, 150, 20);
        if (under == mouseLetsGo) {
            mouse.move(w, press);
            mouse.press(w, press, Qt::LeftButton);
        } else {
            pen.proximity(w, true);
            pen.up(w, press);
            if (under != pencilStrokes) pen.down(w, press, 0.5);
            // The layer is shown moved by (10, 5) when the dialog comes.
            if (under == layerMoveLetGo) pen.down(w, V(w, 110, 95), 0.5);
        }
        WhenModalShows([&](QWidget* m) {
            switch (under) {
                case penHovers:
                case layerMoveLetGo: pen.up(w, V(w, 120, 100)); break;
                case penLeaves: pen.proximity(w, false); break;
                case penStrokes:
                case pencilStrokes: pen.drag(w, V(w, 160, 150), V(w, 200, 170), 0.6); break;
                case mouseLetsGo: mouse.release(w, V(w, 120, 100), Qt::LeftButton); break;
                case penStillHeld: break;
            }
            QTest::qWait(20);
            if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
        });
        // Its key waits for the held operation; a box that comes anyway (the command run as it is
        // held, a warning) has the devices' input the same.
        t.s.form->execute(FindAction("actFilterLevels4")->id);
        if (under == mouseLetsGo) {
            mouse.move(w, V(w, 190, 50));
        } else {
            if (under == penLeaves) pen.proximity(w, true);
            if (under == penStillHeld) pen.down(w, V(w, 190, 50), 0.5);
            pen.up(w, V(w, 190, 50));
            pen.proximity(w, false);
        }
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(HeldButtons(w), "");
        EXPECT_EQ(PixelAt(w, 170, 35), under == penStillHeld ? 0x000000u : 0xFFFFFFu);
        EXPECT_EQ(PixelAt(w, 180, 160), 0xFFFFFFu);
        // The box stays where it was.
        EXPECT_EQ(PixelAt(w, 62, 62), 0x000000u);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "under_dialog" + std::to_string(int(under))));
    }
}

// Space held calls up the hand for a drag; Ctrl+T during that drag begins the layer's transform.
// The transform's handlers are in force while it lasts, and its end comes back to the pencil, not
// to the hand that Space had called up.
TEST(InputDevices, ATransformBegunUnderTheHandComesBackToThePalettesTool)
{
    SBoxSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TSystemMouse& mouse = t.mouse;
    TPen& pen = t.pen;
    t.p->SetToolMode(tdPencil5);
    QWindow* top = t.s.form->windowHandle();
    auto sub = [&] { return uint8_t(t.p->Model().FToolSubMode & 0x7F); };
    SpaceKey(top, true);
    mouse.move(w, V(w, 100, 90));
    mouse.press(w, V(w, 100, 90), Qt::LeftButton);
    ASSERT_EQ(ToolSubKindGroup(sub()), tsgGrabber);
    t.s.form->execute(FindAction("ActLyrTrans")->id);
    ASSERT_TRUE(w->isFreeTransform());
    EXPECT_GE(sub(), tskTransformSelection);
    EXPECT_LE(sub(), tskTransformSelectionWithLayer);
    mouse.release(w, V(w, 100, 90), Qt::LeftButton);
    SpaceKey(top, false);
    QTest::keyClick(w->canvas(), Qt::Key_Return);
    ASSERT_FALSE(w->isFreeTransform());
    EXPECT_EQ(sub(), tskDrawLocus);
    ExpectStrokesPaint(w, pen, mouse, 160);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "transform_under_hand"));
}

// A tool chosen in the palette during a free transform ends it, as the question asks: applied,
// dropped, or neither, the click then choosing nothing. The click used to change the tool under the
// running transform without a word: the pencil then painted on the layer under the frame, and the
// transform's end put back the tool of its beginning over the pencil the palette showed.
TEST(InputDevices, AToolChosenInThePaletteAsksAboutTheTransform)
{
    for (const int answer : {mrYes, mrNo, mrCancel}) {
        SCOPED_TRACE(answer);
        SBoxSession t;
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        t.p->SetToolMode(tdSelectRectangle);
        t.s.form->execute(FindAction("ActLyrTrans")->id);
        ASSERT_TRUE(w->isFreeTransform());
        t.mouse.drag(w, V(w, 100, 90), V(w, 180, 90));
        int asked = 0;
        w->setTransformEndQuestion([&] {
            ++asked;
            return answer;
        });
        TkVGlyphButton* pencil = t.p->KindButton(tkPencil);
        QWidget* top = pencil->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, pencil->mapTo(top, pencil->rect().center()));
        QApplication::processEvents();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(w->isFreeTransform(), answer == mrCancel);
        if (answer == mrCancel) {
            EXPECT_EQ(t.p->Model().FToolSubMode & 0x7F, tskTransformSelectionWithLayer);
            EXPECT_FALSE(pencil->Down());
            EXPECT_TRUE(t.p->KindButton(ToolKindOfDetail(tdSelectRectangle))->Down());
            KeyClick(t.s.form->windowHandle(), Qt::Key_Return, 36, 0xff0d, "\r");
            EXPECT_EQ(t.p->Model().FToolSubMode & 0x7F, tskSelectRectangle);
            continue;
        }
        EXPECT_EQ(ToolKindOfDetail(t.p->ToolMode()), tkPencil);
        EXPECT_EQ(t.p->Model().FToolSubMode & 0x7F, tskDrawLocus);
        ASSERT_TRUE(GuiSession::settle(w));
        // The box, 60..139 across, stands 80 pixels to the right when the transform was applied.
        EXPECT_EQ(PixelAt(w, 100, 90), answer == mrYes ? 0xFFFFFFu : 0x000000u);
        EXPECT_EQ(PixelAt(w, 170, 90), answer == mrYes ? 0x000000u : 0xFFFFFFu);
        ExpectStrokesPaint(w, t.pen, t.mouse, 160);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "tool_under_transform"));
    }
}

// Another document takes over while a button is held on the first, whose layer is under a free
// transform: the button's operation ends there as another document's activation ends it, the
// transform is dropped, and the palette's pencil paints in the new document. Back in the first one
// Esc finds nothing to end, and the pencil paints there.
TEST(InputDevices, ATransformUnderAHeldButtonIsDroppedWhenAnotherDocumentTakesOver)
{
    SBoxSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* a = t.w;
    TSystemMouse& mouse = t.mouse;
    TPen& pen = t.pen;
    t.p->SetToolMode(tdPencil5);
    t.s.form->execute(FindAction("ActLyrTrans")->id);
    ASSERT_TRUE(a->isFreeTransform());
    mouse.move(a, V(a, 250, 30));
    mouse.press(a, V(a, 250, 30), Qt::RightButton);
    TDrawWindow* b = t.s.newDocument(200, 150);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(HeldButtons(a), "");
    EXPECT_FALSE(a->isFreeTransform());
    EXPECT_EQ(t.p->Model().FToolSubMode & 0x7F, tskDrawLocus);
    mouse.release(b, V(b, 100, 75), Qt::RightButton);
    ExpectStrokesPaint(b, pen, mouse, 60);
    t.s.form->mdiArea()->setActiveSubWindow(a);
    QApplication::processEvents();
    EXPECT_FALSE(a->isFreeTransform());
    EXPECT_EQ(t.p->Model().FToolSubMode & 0x7F, tskDrawLocus);
    KeyClick(t.s.form->windowHandle(), Qt::Key_Escape, 9, 0xff1b, "\x1b");
    EXPECT_EQ(t.p->Model().FToolSubMode & 0x7F, tskDrawLocus);
    ExpectStrokesPaint(a, pen, mouse, 160);
    EXPECT_TRUE(ReplaysAsLive(t.s, a, "transform_left"));
}

// A pen's press on a document behind another makes it the active one, as a click does: the keys
// and the palette follow the document the pen paints on, and a tool's key pressed mid-stroke waits
// for the stroke's end instead of changing the brush under it.
TEST(InputDevices, APenPressTakesItsDocument)
{
    SToolSession t(320, 270);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* a = t.w;
    TPen pen;
    pen.gap = 20;
    t.p->SetToolMode(tdPencil5);
    t.p->SetPenRadius(3.0f);
    TDrawWindow* b = t.s.newDocument(341, 114);
    ASSERT_NE(b, nullptr);
    a->setGeometry(0, 0, 450, 400);
    b->setGeometry(460, 0, 450, 300);
    ASSERT_EQ(t.s.form->AC(), b);
    pen.proximity(a, true);
    pen.up(a, V(a, 100, 100));
    pen.down(a, V(a, 100, 100), 0.6);
    EXPECT_EQ(t.s.form->AC(), a);
    EXPECT_TRUE(a->canvas()->hasFocus());
    pen.down(a, V(a, 110, 130), 0.9);
    ASSERT_TRUE(a->isStrokingNow());
    const int tool = int(t.p->ToolMode());
    QWindow* top = t.s.form->windowHandle();
    QWindowSystemInterface::handleExtendedKeyEvent(top, QEvent::KeyPress, Qt::Key_H, Qt::NoModifier, 43, 'h', 0, "h");
    QWindowSystemInterface::handleExtendedKeyEvent(top, QEvent::KeyRelease, Qt::Key_H, Qt::NoModifier, 43, 'h', 0, "h");
    QWindowSystemInterface::flushWindowSystemEvents();
    EXPECT_EQ(int(t.p->ToolMode()), tool);
    pen.down(a, V(a, 90, 150), 0.9);
    pen.proximity(a, false, Qt::LeftButton);
    ASSERT_TRUE(GuiSession::settle(a));
    EXPECT_FALSE(a->isStrokingNow());
    const std::vector<uint32_t> px = MergedRGB(a);
    EXPECT_GT(std::count_if(px.begin(), px.end(), [](uint32_t v) { return v != 0xFFFFFFu; }), 20);
    EXPECT_TRUE(ReplaysAsLive(t.s, a, "pen_takes_document"));
}

// A command waits for the operation under a held button, by the mouse or by the pen, as undo
// does: the layer being dragged took its place at the press and records its end from it, so a step
// undone in between came back on screen with the drag's end while the recording had lost it, and a
// flip of the picture in between was taken back on screen where the layer stood while the
// recording kept it.
TEST(InputDevices, CommandsWaitForTheDragUnderWay)
{
    struct SCommand {
        int key;
        uint32_t code;
        uint32_t sym;
        const char* text;
    };
    for (const SCommand c : {SCommand{Qt::Key_Z, 52, 'z', "\x1a"}, SCommand{Qt::Key_R, 27, 'r', "\x12"}}) {
        for (const bool byPen : {false, true}) {
            SCOPED_TRACE(std::string(1, char(c.sym)) + (byPen ? " by the pen" : " by the mouse"));
            SBoxSession t;
            ASSERT_TRUE(t.p && t.w);
            TDrawWindow* w = t.w;
            t.p->SetToolMode(tdLayerMove);
            // A first move of 10 to the right: the step that Ctrl+Z would take back, and a layer
            // that a flip of the picture moves.
            t.mouse.drag(w, V(w, 100, 90), V(w, 110, 90));
            QWindow* top = t.s.form->windowHandle();
            const auto drag = [&](float y) {
                if (byPen)
                    t.pen.down(w, V(w, 100, y), 0.5);
                else
                    t.mouse.move(w, V(w, 100, y));
            };
            if (byPen) {
                t.pen.proximity(w, true);
                t.pen.up(w, V(w, 100, 90));
            } else {
                t.mouse.move(w, V(w, 100, 90));
                t.mouse.press(w, V(w, 100, 90), Qt::LeftButton);
            }
            drag(90);
            drag(100);
            EXPECT_FALSE(w->canUndo());
            QWindowSystemInterface::handleExtendedKeyEvent(top, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier,
                                                           37, 0xffe3, 0, "");
            QWindowSystemInterface::handleExtendedKeyEvent(top, QEvent::KeyPress, c.key, Qt::ControlModifier, c.code,
                                                           c.sym, 4, c.text);
            QWindowSystemInterface::handleExtendedKeyEvent(top, QEvent::KeyRelease, c.key, Qt::ControlModifier, c.code,
                                                           c.sym, 4, c.text);
            QWindowSystemInterface::handleExtendedKeyEvent(top, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, 37,
                                                           0xffe3, 4, "");
            QWindowSystemInterface::flushWindowSystemEvents();
            drag(120);
            if (byPen)
                t.pen.up(w, V(w, 100, 120));
            else
                t.mouse.release(w, V(w, 100, 120), Qt::LeftButton);
            ASSERT_TRUE(GuiSession::settle(w));
            // Both moves stand: the box is at (70, 90)-(150, 150).
            EXPECT_EQ(PixelAt(w, 69, 100), 0xFFFFFFu);
            EXPECT_EQ(PixelAt(w, 70, 100), 0x000000u);
            EXPECT_EQ(PixelAt(w, 100, 89), 0xFFFFFFu);
            EXPECT_TRUE(ReplaysAsLive(t.s, w, "command_waits"));
            ASSERT_TRUE(w->canUndo());
            QTest::keyClick(w->canvas(), Qt::Key_Z, Qt::ControlModifier);
            ASSERT_TRUE(GuiSession::settle(w));
            EXPECT_EQ(PixelAt(w, 70, 65), 0x000000u);
            EXPECT_TRUE(ReplaysAsLive(t.s, w, "command_waits"));
        }
    }
}

// The keys that edit the document wait for a layer drag under way, by the mouse with Ctrl holding
// the move tool, as the commands do: the drag took its layers at the press and moves the active one
// at its release. Ctrl+] in the middle of it used to lift the dragged layer over the one above,
// after which the drag moved that other layer on screen and put it back at the dragged one's place,
// and the release moved the dragged layer on from where the drag had shown it, while the recording
// moved it from where it stood; Alt+] made the layer above the one the release moved; Insert and
// Delete filled and cleared the selection in the layer where the drag showed it, which the
// recording does where it stood. Released, the drag leaves the box moved by 20 down, and the key
// does its work again.
TEST(InputDevices, TheKeysThatEditWaitForTheDragUnderWay)
{
    struct SKey {
        const char* name;
        int key;
        uint32_t code;
        uint32_t sym;
        const char* text;
        Qt::KeyboardModifier modifier;  // the key's own, held over it
        // What the key does once the drag is over: the active layer and the box's layer (layer 2
        // before), and the colour of a probe point.
        int32_t active;
        int32_t boxLayer;
        sPos probe;
        uint32_t probeColour;
    };
    // The selection is (100, 20)-(180, 100), the box after the drag (60, 80)-(140, 140).
    const SKey keys[] = {
        {"Ctrl+]", Qt::Key_BracketRight, 35, ']', "\x1d", Qt::ControlModifier, 3, 3, {110, 90}, 0x000000u},
        {"Ctrl+[", Qt::Key_BracketLeft, 34, '[', "\x1b", Qt::ControlModifier, 1, 1, {110, 90}, 0x000000u},
        {"Alt+]", Qt::Key_BracketRight, 35, ']', "]", Qt::AltModifier, 3, 2, {110, 90}, 0x000000u},
        {"Alt+[", Qt::Key_BracketLeft, 34, '[', "[", Qt::AltModifier, 1, 2, {110, 90}, 0x000000u},
        {"Insert", Qt::Key_Insert, 118, 0xff63, "", Qt::NoModifier, 2, 2, {170, 30}, 0x000000u},
        {"Delete", Qt::Key_Delete, 119, 0xffff, "\x7f", Qt::NoModifier, 2, 2, {110, 90}, 0xFFFFFFu},
    };
    for (const SKey& k : keys) {
        SCOPED_TRACE(k.name);
        SToolSession t(320, 200);
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        TPaper& doc = *w->document();
        TSystemMouse mouse;
        // Above the background an empty layer, the box's layer and another empty one.
        ASSERT_TRUE(w->createLayer(LM_STD));
        ASSERT_TRUE(w->createLayer(LM_STD));
        t.p->SetToolMode(tdFillRectangle);
        mouse.drag(w, V(w, 60, 60), V(w, 140, 120));
        ASSERT_TRUE(w->createLayer(LM_STD));
        ASSERT_TRUE(w->selectVisibleLayer(false));
        ASSERT_EQ(doc.ActiveLayer(), 2);
        const std::string box = doc.getLayerData(2)->Caption();
        ASSERT_NE(doc.getLayerData(1)->Caption(), box);
        ASSERT_NE(doc.getLayerData(3)->Caption(), box);
        t.p->SetToolMode(tdSelectRectangle);
        mouse.drag(w, V(w, 100, 20), V(w, 180, 100));
        ASSERT_TRUE(doc.hasActiveMaskImage());

        QWindow* top = t.s.form->windowHandle();
        const auto modifier = [&](Qt::KeyboardModifier m, QEvent::Type type) {
            if (m == Qt::NoModifier) return;
            const bool ctrl = m == Qt::ControlModifier;
            const bool press = type == QEvent::KeyPress;
            QWindowSystemInterface::handleExtendedKeyEvent(top, type, ctrl ? Qt::Key_Control : Qt::Key_Alt,
                                                           press ? m : Qt::NoModifier, ctrl ? 37 : 64,
                                                           ctrl ? 0xffe3 : 0xffe9, press ? 0 : ctrl ? 4 : 8, "");
            QWindowSystemInterface::flushWindowSystemEvents();
        };
        const auto tap = [&] {
            const uint32_t state = k.modifier == Qt::ControlModifier ? 4 : k.modifier == Qt::AltModifier ? 8 : 0;
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QWindowSystemInterface::handleExtendedKeyEvent(top, type, k.key, k.modifier, k.code, k.sym, state,
                                                               k.text);
            QWindowSystemInterface::flushWindowSystemEvents();
        };
        // The pencil is the tool; Ctrl held over the press makes the drag a layer move.
        t.p->SetToolMode(tdPencil5);
        modifier(Qt::ControlModifier, QEvent::KeyPress);
        mouse.move(w, V(w, 100, 90));
        mouse.press(w, V(w, 100, 90), Qt::LeftButton);
        mouse.move(w, V(w, 100, 100));
        if (k.modifier != Qt::ControlModifier) modifier(Qt::ControlModifier, QEvent::KeyRelease);
        modifier(k.modifier == Qt::ControlModifier ? Qt::NoModifier : k.modifier, QEvent::KeyPress);
        tap();
        EXPECT_EQ(doc.ActiveLayer(), 2);
        EXPECT_EQ(doc.getLayerData(2)->Caption(), box);
        mouse.move(w, V(w, 100, 110));
        modifier(k.modifier, QEvent::KeyRelease);
        mouse.release(w, V(w, 100, 110), Qt::LeftButton);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(PixelAt(w, 60, 79), 0xFFFFFFu);
        EXPECT_EQ(PixelAt(w, 60, 80), 0x000000u);
        EXPECT_EQ(PixelAt(w, 139, 139), 0x000000u);
        EXPECT_EQ(PixelAt(w, 110, 90), 0x000000u);
        EXPECT_EQ(PixelAt(w, 170, 30), 0xFFFFFFu);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "key_waits"));

        modifier(k.modifier, QEvent::KeyPress);
        tap();
        modifier(k.modifier, QEvent::KeyRelease);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(doc.ActiveLayer(), k.active);
        EXPECT_EQ(doc.getLayerData(k.boxLayer)->Caption(), box);
        EXPECT_EQ(PixelAt(w, k.probe.x, k.probe.y), k.probeColour);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "key_waits"));
    }
}

// An arrow key while the pen's barrel holds a right-button operation of the selection tool starts
// no key move. One used to start, taking the temporary tool's place: Esc then ended the barrel's
// operation, which gave that place back and left the move running with nothing to end it, so that
// undo refused for good; without Esc the barrel's release moved the selection by the key's step.
TEST(InputDevices, AnArrowKeyUnderThePensBarrelMovesNothing)
{
    for (const bool esc : {true, false}) {
        SCOPED_TRACE(esc);
        SBoxSession t;
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        TPen& pen = t.pen;
        t.p->SetToolMode(tdSelectRectangle);
        t.mouse.drag(w, V(w, 40, 40), V(w, 200, 150));
        ASSERT_EQ(MaskAt(w, 100, 40), 255);
        QWindow* top = t.s.form->windowHandle();
        pen.proximity(w, true);
        pen.up(w, V(w, 250, 120));
        pen.send(w, V(w, 250, 120), Qt::RightButton, 0.0);
        KeyClick(top, Qt::Key_Up, 111, 0xff52, "");
        if (esc) KeyClick(top, Qt::Key_Escape, 9, 0xff1b, "\x1b");
        pen.up(w, V(w, 252, 121));
        pen.proximity(w, false);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_FALSE(w->isInKeyOnly());
        EXPECT_EQ(MaskAt(w, 100, 39), 0);
        EXPECT_EQ(MaskAt(w, 100, 40), 255);
        // The pencil paints, and undo takes its stroke back.
        t.p->SetToolMode(tdPencil5);
        const std::vector<uint32_t> before = MergedRGB(w);
        t.mouse.drag(w, V(w, 50, 135), V(w, 190, 135));
        ASSERT_TRUE(GuiSession::settle(w));
        ASSERT_NE(MergedRGB(w), before);
        QTest::keyClick(w->canvas(), Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(MergedRGB(w), before);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "barrel_arrow"));
    }
}

// Undo and redo wait for the free transform's end, as the menus' other commands do. The transform
// holds the layer and the selection as they were at its start and applies to them at its end, so
// a step undone or redone in between was put back on screen by the end, while the recording had
// the step taken out (or put in) and then a transform of what it no longer held: a selection undone
// under the transform of the layer with it left a recording that stopped at the transform.
TEST(InputDevices, UndoAndRedoWaitForTheFreeTransform)
{
    enum eStep { selectionUndone, strokeUndone, strokeRedone };
    for (const eStep step : {selectionUndone, strokeUndone, strokeRedone}) {
        SCOPED_TRACE(int(step));
        SBoxSession t;
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        QWindow* top = t.s.form->windowHandle();
        t.p->SetToolMode(tdPencil5);
        t.p->SetPenRadius(2.0f);
        t.mouse.drag(w, V(w, 80, 90), V(w, 250, 90));
        if (step == selectionUndone) {
            t.p->SetToolMode(tdSelectRectangle);
            t.mouse.drag(w, V(w, 40, 40), V(w, 200, 150));
            ASSERT_EQ(MaskAt(w, 100, 40), 255);
        }
        if (step == strokeRedone) CtrlKeyClick(top, Qt::Key_Z, 52, 'z', "\x1a");
        ASSERT_TRUE(GuiSession::settle(w));
        const std::vector<uint32_t> before = MergedRGB(w);
        CtrlKeyClick(top, Qt::Key_T, 28, 't', "\x14");
        ASSERT_TRUE(w->isFreeTransform());
        KeyClick(top, Qt::Key_Left, 113, 0xff51, "");
        if (step == strokeRedone)
            CtrlKeyClick(top, Qt::Key_Y, 29, 'y', "\x19");
        else
            CtrlKeyClick(top, Qt::Key_Z, 52, 'z', "\x1a");
        EXPECT_TRUE(w->isFreeTransform());
        KeyClick(top, Qt::Key_Return, 36, 0xff0d, "\r");
        ASSERT_FALSE(w->isFreeTransform());
        ASSERT_TRUE(GuiSession::settle(w));
        // The transform moved the box one pixel left, and the key in between changed nothing.
        EXPECT_EQ(PixelAt(w, 59, 100), 0x000000u);
        EXPECT_EQ(PixelAt(w, 139, 100), 0xFFFFFFu);
        EXPECT_EQ(MaskAt(w, 100, 40), step == selectionUndone ? 255 : 0);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "undo_under_transform" + std::to_string(int(step))));
        // Undo after the end takes the transform back.
        CtrlKeyClick(top, Qt::Key_Z, 52, 'z', "\x1a");
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(MergedRGB(w), before);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "undo_under_transform" + std::to_string(int(step))));
    }
}

// A key move left under way in a document ends, kept, when another document takes over by the pen's
// press or the mouse's. The move held the palette's one tool as its own kind, so the document taking
// over had no tool of its own; and the move's end, when its document came back, put the tool of the
// move's beginning back over the pencil chosen in between, which the palette went on showing: the
// pencil painted nothing there, and choosing it again changed nothing.
TEST(InputDevices, AKeyMoveEndsWhenAnotherDocumentTakesOver)
{
    for (const bool byPen : {true, false}) {
        SCOPED_TRACE(byPen);
        SBoxSession t;
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* a = t.w;
        TPen& pen = t.pen;
        TSystemMouse& mouse = t.mouse;
        TMainForm& form = *t.s.form;
        auto sub = [&] { return uint8_t(t.p->Model().FToolSubMode & 0x7F); };
        auto take = [&](TDrawWindow* w, QPoint at) {
            if (byPen) {
                pen.proximity(w, true);
                pen.tap(w, at);
            } else {
                pen.proximity(w, false);
                mouse.move(w, at);
                mouse.press(w, at, Qt::LeftButton);
                mouse.release(w, at, Qt::LeftButton);
            }
        };
        TDrawWindow* b = t.s.newDocument(200, 150);
        ASSERT_NE(b, nullptr);
        a->setGeometry(0, 0, 450, 330);
        b->setGeometry(460, 0, 400, 300);
        form.mdiArea()->setActiveSubWindow(a);
        t.p->SetToolMode(tdLayerMove);
        KeyClick(form.windowHandle(), Qt::Key_Right, 114, 0xff53, "");
        ASSERT_TRUE(a->isInKeyOnly());
        take(b, V(b, 100, 75));
        ASSERT_EQ(form.AC(), b);
        EXPECT_FALSE(a->isInKeyOnly());
        EXPECT_EQ(sub(), tskLayerDragMove);
        // The box stands one pixel to the right.
        EXPECT_EQ(PixelAt(a, 60, 62), 0xFFFFFFu);
        EXPECT_EQ(PixelAt(a, 61, 62), 0x000000u);
        t.p->SetToolMode(tdPencil5);
        ExpectStrokesPaint(b, pen, mouse, 60);
        take(a, V(a, 250, 170));
        ASSERT_EQ(form.AC(), a);
        EXPECT_EQ(sub(), tskDrawLocus);
        ExpectStrokesPaint(a, pen, mouse, 150);
        EXPECT_NE(PixelAt(a, 200, 150), 0xFFFFFFu);
        EXPECT_NE(PixelAt(a, 200, 160), 0xFFFFFFu);
        EXPECT_TRUE(ReplaysAsLive(t.s, a, "key_move_left" + std::to_string(byPen)));
    }
}

void ControlKey(QWindow* to, bool press)
{
    QWindowSystemInterface::handleExtendedKeyEvent(to, press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Control,
                                                   press ? Qt::ControlModifier : Qt::NoModifier, 37, 0xffe3, 0, "");
    QWindowSystemInterface::flushWindowSystemEvents();
}

// The pen takes one document's hand under Space, then the mouse presses in the other under Ctrl as
// well, with the main window not active: the window system then makes neither document the active
// one at a press, and no taking over ends the first one's operation. The press ends it all the
// same, as taking over would: the second document's layer move used to keep the first one's hand
// as the tool to go back to, and put it back at its end, the pen's release having put back the
// pencil before it, so that the palette showed the pencil while the window scrolled the view with
// every press and the pen painted nothing. Whichever device lets go first, the pencil is the tool.
// (Space is held for both documents: under Ctrl as well the second press calls up the zoom.)
TEST(InputDevices, APressInAnotherDocumentEndsTheTemporaryToolOfTheFirst)
{
    for (const bool penFirst : {true, false}) {
        SCOPED_TRACE(penFirst);
        SToolSession t(320, 200);
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* a = t.w;
        TPen pen;
        TSystemMouse mouse;
        TMainForm& form = *t.s.form;
        TDrawWindow* b = t.s.newDocument(320, 200);
        ASSERT_NE(b, nullptr);
        a->setGeometry(0, 0, 420, 320);
        b->setGeometry(430, 0, 420, 320);
        t.p->SetToolMode(tdPencil5);
        auto sub = [&] { return uint8_t(t.p->Model().FToolSubMode & 0x7F); };
        QWindow* top = form.windowHandle();
        QWindowSystemInterface::handleWindowActivated(nullptr);
        QWindowSystemInterface::flushWindowSystemEvents();
        ASSERT_FALSE(form.isActiveWindow());
        SpaceKey(top, true);
        pen.proximity(b, true);
        pen.up(b, V(b, 100, 100));
        pen.down(b, V(b, 100, 100), 0.5);
        ASSERT_EQ(HeldButtons(b), "L");
        ASSERT_EQ(sub(), tskGrabberPosition);
        ControlKey(top, true);
        mouse.move(a, V(a, 100, 100));
        mouse.press(a, V(a, 100, 100), Qt::LeftButton);
        ASSERT_EQ(HeldButtons(a), "L");
        EXPECT_EQ(sub(), tskZoomIn);
        EXPECT_EQ(HeldButtons(b), "");
        auto penLetsGo = [&] {
            pen.down(b, V(b, 120, 100), 0.5);
            pen.up(b, V(b, 120, 100));
            pen.proximity(b, false);
        };
        if (penFirst) penLetsGo();
        mouse.release(a, V(a, 100, 100), Qt::LeftButton);
        if (!penFirst) penLetsGo();
        SpaceKey(top, false);
        ControlKey(top, false);
        // The event loop comes round: the devices' releases the toolkit dropped reach the windows.
        QCoreApplication::processEvents();
        EXPECT_EQ(sub(), tskDrawLocus);
        EXPECT_EQ(t.p->ToolMode(), tdPencil5);
        for (TDrawWindow* w : {a, b}) {
            EXPECT_EQ(HeldButtons(w), "");
            EXPECT_FALSE(w->dispatch().isHookSysMode());
        }
        ExpectStrokesPaint(a, pen, mouse, 60);
        ExpectStrokesPaint(b, pen, mouse, 60);
        EXPECT_EQ(sub(), tskDrawLocus);
        EXPECT_TRUE(ReplaysAsLive(t.s, a, "two_temporary_tools_a" + std::to_string(penFirst)));
        EXPECT_TRUE(ReplaysAsLive(t.s, b, "two_temporary_tools_b" + std::to_string(penFirst)));
    }
}

// An arrow key while the mouse drags a layer, pressed on a document other than the active one with
// the main window inactive, starts no key move: the press makes its document the active one, and
// neither that one nor the document left begins a move. One used to start in the document left,
// which kept the keys, taking the palette's one tool as its own kind: the drag went on with a tool
// that moves nothing, and its release left the layer where the drag had shown it, unrecorded.
TEST(InputDevices, NoKeyMoveBeginsWhileAnotherDocumentDrags)
{
    SBoxSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* a = t.w;
    TSystemMouse& mouse = t.mouse;
    TMainForm& form = *t.s.form;
    t.p->SetToolMode(tdLayerMove);
    TDrawWindow* b = t.s.newDocument(200, 150);
    ASSERT_NE(b, nullptr);
    a->setGeometry(0, 0, 450, 330);
    b->setGeometry(460, 0, 400, 300);
    QWindowSystemInterface::handleWindowActivated(nullptr);
    QWindowSystemInterface::flushWindowSystemEvents();
    ASSERT_EQ(form.AC(), b);
    mouse.move(a, V(a, 100, 90));
    mouse.press(a, V(a, 100, 90), Qt::LeftButton);
    EXPECT_EQ(form.AC(), a);
    mouse.move(a, V(a, 110, 90));
    KeyClick(form.windowHandle(), Qt::Key_Right, 114, 0xff53, "");
    EXPECT_FALSE(b->isInKeyOnly());
    EXPECT_FALSE(a->isInKeyOnly());
    mouse.move(a, V(a, 120, 90));
    mouse.release(a, V(a, 120, 90), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(b->isInKeyOnly());
    EXPECT_EQ(t.p->Model().FToolSubMode & 0x7F, tskLayerDragMove);
    ASSERT_TRUE(GuiSession::settle(a));
    // The box stands 20 pixels to the right.
    EXPECT_EQ(PixelAt(a, 79, 62), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(a, 80, 62), 0x000000u);
    EXPECT_TRUE(ReplaysAsLive(t.s, a, "drag_under_key"));
    // The arrow key begins its move once the drag is over, and Return ends it.
    KeyClick(form.windowHandle(), Qt::Key_Right, 114, 0xff53, "");
    EXPECT_TRUE(a->isInKeyOnly());
    EXPECT_FALSE(b->isInKeyOnly());
    KeyClick(form.windowHandle(), Qt::Key_Return, 36, 0xff0d, "\r");
    EXPECT_FALSE(a->isInKeyOnly());
    // One step to the right.
    ASSERT_TRUE(GuiSession::settle(a));
    EXPECT_EQ(PixelAt(a, 80, 62), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(a, 81, 62), 0x000000u);
    EXPECT_TRUE(ReplaysAsLive(t.s, a, "key_after_drag"));
    EXPECT_EQ(t.p->Model().FToolSubMode & 0x7F, tskLayerDragMove);
}

// With the grabber control in use, the middle button's hand shows it over the view while held. The
// release puts the palette's tool back and the control goes at once: it stayed until the pointer
// next moved off it, and kept a pen stroke begun on it from the canvas.
TEST(InputDevices, TheGrabberGoesWithTheMiddleButtonsHand)
{
    SToolSession t(320, 200);
    ASSERT_TRUE(t.p && t.w);
    struct SRestore {
        bool was = AppProfile().UseGrabCtrl;
        ~SRestore() { AppProfile().UseGrabCtrl = was; }
    } restore;
    AppProfile().UseGrabCtrl = true;
    TDrawWindow* w = t.w;
    TSystemMouse mouse;
    t.p->SetToolMode(tdPencil5);
    const QPoint at = V(w, 160, 100);
    mouse.move(w, at);
    mouse.press(w, at, Qt::MiddleButton);
    mouse.move(w, at + QPoint(0, 10));
    mouse.release(w, at + QPoint(0, 10), Qt::MiddleButton);
    EXPECT_FALSE(w->grabberVisible());
    EXPECT_EQ(t.p->Model().FToolSubMode & 0x7F, tskDrawLocus);
    // The pen, which the control would have kept from the canvas, paints where it stood.
    const std::vector<uint32_t> before = MergedRGB(w);
    TPen pen;
    pen.proximity(w, true);
    pen.drag(w, at + QPoint(0, 10), at + QPoint(60, 30), 0.8);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_NE(MergedRGB(w), before);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "grabber_goes"));
}

// A press of the mouse where the pen brought the pointer, soon after a click elsewhere, begins a
// stroke: the toolkit, which saw no move of the mouse to its place, made it a double click, which
// begins nothing, and the stroke painted nothing.
TEST(InputDevices, APressWhereThePenLeftThePointerIsNoDoubleClick)
{
    SToolSession t(320, 200);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TPen pen;
    TSystemMouse mouse;
    t.p->SetToolMode(tdPencil5);
    const QPoint at = V(w, 40, 120);
    pen.proximity(w, true);
    pen.tap(w, at);
    pen.proximity(w, false);
    mouse.move(w, V(w, 150, 40));
    mouse.press(w, V(w, 150, 40), Qt::LeftButton);
    mouse.release(w, V(w, 150, 40), Qt::LeftButton);
    pen.proximity(w, true);
    pen.up(w, at);
    pen.proximity(w, false);
    mouse.drag(w, at, V(w, 240, 120));
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_NE(PixelAt(w, 140, 120), 0xFFFFFFu);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "press_after_pen"));
    // Two clicks at one place are still a double click: with the hand's control shown it sets the
    // view back to 100 %.
    struct SRestore {
        bool was = AppProfile().UseGrabCtrl;
        ~SRestore() { AppProfile().UseGrabCtrl = was; }
    } restore;
    AppProfile().UseGrabCtrl = true;
    t.p->SetToolMode(tdGrabberPosition);
    w->ChangeZoom(2 * kViewScale100, false);
    ASSERT_TRUE(w->grabberVisible());
    const QPoint away = w->grabberRect().bottomRight() + QPoint(20, 20);
    mouse.wait(1000);
    mouse.move(w, away);
    for (int i = 0; i < 2; ++i) {
        mouse.press(w, away, Qt::LeftButton);
        mouse.release(w, away, Qt::LeftButton);
    }
    EXPECT_FLOAT_EQ(w->view().GetZoomLevel(), 1.0f);
}

// The pen's stroke holds the left button as a mouse drag does: a press of the mouse meanwhile, its
// layer move under Ctrl or by the middle button, or a drag of its own, begins nothing, and the blur
// goes on to the pen's lift as one stroke. A layer moved under the stroke used to change the layer
// the stroke blurs in the middle of it, while the recording put the move ahead of the samples it
// still held, so that the picture rendered from it was blurred on the moved layer; the mouse's own
// release ended the pen's stroke where the mouse was.
TEST(InputDevices, AMousePressUnderThePensStrokeBeginsNothing)
{
    struct SCase {
        const char* name;
        Qt::MouseButton button;
        bool ctrl;
    };
    const SCase cases[] = {
        {"ctrl_left", Qt::LeftButton, true},
        {"middle", Qt::MiddleButton, false},
        {"left", Qt::LeftButton, false},
    };
    struct SRestore {
        int32_t was = AppProfile().mouseMBtnFunc;
        ~SRestore() { AppProfile().mouseMBtnFunc = was; }
    } restore;
    AppProfile().mouseMBtnFunc = 3;  // the layer move
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SBoxSession t;
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        TSystemMouse& mouse = t.mouse;
        TPen& pen = t.pen;
        QWindow* top = t.s.form->windowHandle();
        t.p->SetToolMode(tdBlur4);
        ASSERT_TRUE(GuiSession::settle(w));
        const std::vector<uint32_t> before = MergedRGB(w);
        const sPos layerAt = w->document()->getActiveLayerData()->viewPos;
        pen.proximity(w, true);
        pen.up(w, V(w, 40, 90));
        pen.down(w, V(w, 40, 90), 0.8);
        pen.down(w, V(w, 55, 92), 0.8);
        ASSERT_TRUE(w->isStrokingNow());
        if (c.ctrl) ControlKey(top, true);
        mouse.move(w, V(w, 100, 90));
        mouse.press(w, V(w, 100, 90), c.button);
        for (int i = 1; i <= 4; ++i) mouse.move(w, V(w, 100.f + 5.f * float(i), 90.f - 6.f * float(i)));
        mouse.release(w, V(w, 120, 66), c.button);
        if (c.ctrl) ControlKey(top, false);
        EXPECT_EQ(HeldButtons(w), "");
        EXPECT_FALSE(t.s.form->statusTimer()->isActive());
        pen.down(w, V(w, 70, 95), 0.8);
        pen.down(w, V(w, 85, 95), 0.8);
        pen.up(w, V(w, 85, 95));
        pen.proximity(w, false);
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_FALSE(w->isStrokingNow());
        EXPECT_TRUE(t.s.form->statusTimer()->isActive());
        EXPECT_EQ(w->document()->getActiveLayerData()->viewPos, layerAt);
        // The box stays where it was filled, its edge blurred by the stroke.
        EXPECT_EQ(PixelAt(w, 62, 62), 0x000000u);
        EXPECT_EQ(PixelAt(w, 150, 70), 0xFFFFFFu);
        EXPECT_NE(MergedRGB(w), before);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, std::string("under_pen_") + c.name));
        // One undo takes the whole stroke back.
        CtrlKeyClick(top, Qt::Key_Z, 52, 'z', "\x1a");
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(MergedRGB(w), before);
    }
}

// The centre of a button of document w's title bar, in w's own coordinates.
QPoint TitleBarButton(TDrawWindow* w, QStyle::SubControl button)
{
    QStyleOptionTitleBar opt;
    opt.initFrom(w);
    opt.titleBarFlags = w->windowFlags();
    opt.titleBarState = int(w->windowState());
    opt.subControls = QStyle::SC_All;
    opt.rect = QRect(0, 0, w->width(), w->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, w));
    return w->style()->subControlRect(QStyle::CC_TitleBar, &opt, button, w).center();
}

// The minimise or maximise button of the document window pressed while the arrow keys move the
// layer, by the mouse or by the pen's eraser end that leaves the tablet while pressed there: the
// command is swallowed, the window keeps its state and place, and the move goes on to end by Return
// as it would have. The frame used to put its old state back by a change of state that came back to
// it to be put back again, for ever, until the program died. Once the move is over the button does
// its work.
TEST(InputDevices, AFrameButtonPressedDuringAKeyMoveIsSwallowed)
{
    struct SCase {
        const char* name;
        QStyle::SubControl button;
        Qt::WindowState state;  // what the button gives once the move is over
        bool byEraser;
    };
    const SCase cases[] = {
        {"minimise", QStyle::SC_TitleBarMinButton, Qt::WindowMinimized, false},
        {"minimise by the eraser", QStyle::SC_TitleBarMinButton, Qt::WindowMinimized, true},
        {"maximise", QStyle::SC_TitleBarMaxButton, Qt::WindowMaximized, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SBoxSession t;
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        QWidget* frame = w;
        QWindow* top = t.s.form->windowHandle();
        const auto press = [&] {
            const QPoint at = TitleBarButton(w, c.button);
            if (!c.byEraser) {
                t.mouse.click(frame, at);
            } else {
                t.pen.eraser = true;
                t.pen.proximity(w, true);
                t.pen.send(frame, at, Qt::NoButton, 0.0);
                t.pen.send(frame, at, Qt::LeftButton, 0.6);
                t.pen.proximity(w, false, Qt::LeftButton);
            }
            QApplication::processEvents();
        };
        t.p->SetToolMode(tdLayerMove);
        ASSERT_TRUE(GuiSession::settle(w));
        KeyClick(top, Qt::Key_Down, 116, 0xff54, "");
        ASSERT_TRUE(w->isInKeyOnly());
        const Qt::WindowStates state = w->windowState();
        const QRect geometry = w->geometry();
        press();
        EXPECT_EQ(w->windowState(), state);
        EXPECT_EQ(w->geometry(), geometry);
        EXPECT_TRUE(w->canvas()->isVisible());
        EXPECT_EQ(t.s.form->AC(), w);
        EXPECT_TRUE(w->isInKeyOnly());
        KeyClick(top, Qt::Key_Return, 36, 0xff0d, "\r");
        EXPECT_FALSE(w->isInKeyOnly());
        ASSERT_TRUE(GuiSession::settle(w));
        // The box is one pixel lower: (60, 61)-(140, 121).
        EXPECT_EQ(PixelAt(w, 100, 60), 0xFFFFFFu);
        EXPECT_EQ(PixelAt(w, 100, 61), 0x000000u);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "frame_button_swallowed"));
        press();
        EXPECT_TRUE(w->windowState() & c.state);
    }
}

// While the arrow keys move the layer the document window's frame holds, as its buttons do: a drag
// of its title bar, of its lower right edge or of the grip between the scroll bars leaves its place
// and size, and the window menu's move command stands greyed, so that the arrow keys and Esc stay
// the key move's. The title bar moved the window, the edge and the grip grew it (the paper
// re-centred), and the menu's move gave the arrow keys to the frame, whose Esc put the layer back.
// The move goes on and Return keeps it; then each way moves or sizes the window again.
TEST(InputDevices, AKeyMoveHoldsTheDocumentWindowsFrame)
{
    enum class eWay { title, edge, grip, menu };
    for (const eWay way : {eWay::title, eWay::edge, eWay::grip, eWay::menu}) {
        SCOPED_TRACE(int(way));
        SBoxSession t;
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        QWindow* top = t.s.form->windowHandle();
        auto* grip = w->findChild<QSizeGrip*>();
        ASSERT_NE(grip, nullptr);
        ASSERT_TRUE(grip->isVisible());
        const QString moveText = QCoreApplication::translate("QMdiSubWindow", "&Move");
        QAction* move = nullptr;
        for (QAction* a : w->systemMenu()->actions())
            if (a->text() == moveText) move = a;
        ASSERT_NE(move, nullptr);
        // The frame's gesture, its points fixed on the main window as the frame moves under them;
        // for the menu, whether its move command could be chosen.
        bool couldMove = false;
        const auto gesture = [&] {
            QWidget* form = t.s.form.get();
            if (way != eWay::menu) {
                QWidget* on = way == eWay::grip ? static_cast<QWidget*>(grip) : w;
                const QPoint from = on->mapTo(form, way == eWay::title  ? QPoint(w->width() / 3, w->widget()->y() / 2)
                                                    : way == eWay::edge ? QPoint(w->width() - 2, w->height() - 2)
                                                                        : grip->rect().center());
                t.mouse.move(form, from);
                t.mouse.press(form, from, Qt::LeftButton);
                for (int i = 1; i <= 4; ++i) t.mouse.move(form, from + QPoint(15, 10) * i);
                t.mouse.release(form, from + QPoint(60, 40), Qt::LeftButton);
                QApplication::processEvents();
                return;
            }
            t.mouse.click(w, TitleBarButton(w, QStyle::SC_TitleBarSysMenu));
            QApplication::processEvents();
            QMenu* menu = w->systemMenu();
            EXPECT_TRUE(menu->isVisible());
            couldMove = move->isEnabled();
            // Chosen while greyed, it does nothing; the menu's own Esc closes it.
            if (!couldMove) t.mouse.click(menu, menu->actionGeometry(move).center());
            KeyClick(menu->windowHandle(), Qt::Key_Escape, 9, 0xff1b, "\x1b");
            QApplication::processEvents();
            EXPECT_FALSE(menu->isVisible());
        };
        t.p->SetToolMode(tdLayerMove);
        ASSERT_TRUE(GuiSession::settle(w));
        KeyClick(top, Qt::Key_Down, 116, 0xff54, "");
        ASSERT_TRUE(w->isInKeyOnly());
        const QRect geometry = w->geometry();
        const sPos centre = w->view().GetViewCenterPaperPos();
        gesture();
        EXPECT_FALSE(couldMove);
        EXPECT_EQ(w->geometry(), geometry);
        EXPECT_EQ(w->view().GetViewCenterPaperPos().x, centre.x);
        EXPECT_EQ(w->view().GetViewCenterPaperPos().y, centre.y);
        EXPECT_EQ(t.s.form->AC(), w);
        ASSERT_TRUE(w->isInKeyOnly());
        KeyClick(top, Qt::Key_Down, 116, 0xff54, "");
        EXPECT_EQ(w->geometry(), geometry);
        KeyClick(top, Qt::Key_Return, 36, 0xff0d, "\r");
        EXPECT_FALSE(w->isInKeyOnly());
        ASSERT_TRUE(GuiSession::settle(w));
        // Two steps down: the box is at (60, 62)-(140, 122).
        EXPECT_EQ(PixelAt(w, 100, 61), 0xFFFFFFu);
        EXPECT_EQ(PixelAt(w, 100, 62), 0x000000u);
        EXPECT_EQ(PixelAt(w, 100, 121), 0x000000u);
        EXPECT_EQ(PixelAt(w, 100, 122), 0xFFFFFFu);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "key_move_holds_frame"));
        gesture();
        if (way == eWay::menu) {
            EXPECT_TRUE(couldMove);
        } else if (way == eWay::title) {
            EXPECT_EQ(w->geometry(), geometry.translated(60, 40));
        } else {
            EXPECT_EQ(w->geometry().size(), geometry.size() + QSize(60, 40));
        }
    }
}

// Ctrl+T waits for a drag under way, as the other commands do: pressed while Ctrl holds the move
// tool's drag of the layer, or while the selection tool drags the selection, it began a free
// transform in the middle of the drag, whose end by Return or Esc put the layer back where it stood
// at the press, the drag's move lost on screen. Neither the key nor the menu's entry begins one
// then; once the drag is released its move stands, Ctrl+T begins the transform and Esc ends it, and
// the recording renders the picture shown.
TEST(InputDevices, AFreeTransformWaitsForTheDragUnderWay)
{
    for (const bool selectionDrag : {false, true}) {
        SCOPED_TRACE(selectionDrag ? "the selection dragged" : "the layer dragged under Ctrl");
        SBoxSession t;
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        TMainForm& form = *t.s.form;
        QWindow* top = form.windowHandle();
        const int32_t transformId = FindAction("ActLyrTrans")->id;
        QAction* transform = form.action(transformId);
        ASSERT_NE(transform, nullptr);
        const auto ctrlT = [&] {
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QWindowSystemInterface::handleExtendedKeyEvent(top, type, Qt::Key_T, Qt::ControlModifier, 28, 't', 4,
                                                               "\x14");
            QWindowSystemInterface::flushWindowSystemEvents();
        };
        if (selectionDrag) {
            t.p->SetToolMode(tdSelectRectangle);
            t.mouse.drag(w, V(w, 50, 50), V(w, 150, 130));
            ASSERT_TRUE(w->document()->hasActiveMaskImage());
        } else {
            t.p->SetToolMode(tdPencil5);
        }
        // Ctrl held over the press makes the pencil's drag a layer move; the selection tool's drag
        // inside the selection moves the selection.
        if (!selectionDrag) ControlKey(top, true);
        t.mouse.move(w, V(w, 100, 90));
        t.mouse.press(w, V(w, 100, 90), Qt::LeftButton);
        t.mouse.move(w, V(w, 100, 100));
        if (selectionDrag) ControlKey(top, true);
        ctrlT();
        EXPECT_FALSE(w->isFreeTransform());
        form.updateActions();
        EXPECT_FALSE(transform->isEnabled());
        form.execute(transformId);
        EXPECT_FALSE(w->isFreeTransform());
        t.mouse.move(w, V(w, 100, 110));
        ControlKey(top, false);
        t.mouse.release(w, V(w, 100, 110), Qt::LeftButton);
        ASSERT_TRUE(GuiSession::settle(w));
        if (selectionDrag) {
            // The selection is 20 lower, the box where it was filled.
            EXPECT_EQ(MaskAt(w, 100, 69), 0);
            EXPECT_EQ(MaskAt(w, 100, 70), 255);
            EXPECT_EQ(MaskAt(w, 100, 149), 255);
        }
        ControlKey(top, true);
        ctrlT();
        ControlKey(top, false);
        ASSERT_TRUE(w->isFreeTransform());
        KeyClick(top, Qt::Key_Escape, 9, 0xff1b, "\x1b");
        EXPECT_FALSE(w->isFreeTransform());
        ASSERT_TRUE(GuiSession::settle(w));
        const int top0 = selectionDrag ? 60 : 80;
        EXPECT_EQ(PixelAt(w, 100, top0 - 1), 0xFFFFFFu);
        EXPECT_EQ(PixelAt(w, 100, top0), 0x000000u);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "transform_waits"));
    }
}

}  // namespace
