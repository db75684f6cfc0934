// Another document window made the active one, by Ctrl+F6, a new document or a click: the palette
// follows it into and out of its play mode, and the grabber control shows on it alone.
#include <gtest/gtest.h>

#include <QMdiArea>

#include "controls/ui/item_picker.h"
#include "palette/ui/frame_opt_event.h"
#include "palette/ui/tool_form.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/mixed_recording.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

constexpr uint32_t kCodeF6 = 72, kSymF6 = 0xffc3;

// Ctrl pressed, F6 pressed and let go (the next document), and Ctrl still held.
void CtrlF6Held(QWindow* top)
{
    QWindowSystemInterface::handleExtendedKeyEvent(top, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 37,
                                                   0xffe3, 0, "");
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleExtendedKeyEvent(top, t, Qt::Key_F6, Qt::ControlModifier, kCodeF6, kSymF6, 4, "");
    QWindowSystemInterface::flushWindowSystemEvents();
}

void CtrlUp(QWindow* top)
{
    QWindowSystemInterface::handleExtendedKeyEvent(top, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, 37,
                                                   0xffe3, 4, "");
    QWindowSystemInterface::flushWindowSystemEvents();
}

struct SSwitchSession : SToolSession {
    QWindow* top = s.form->windowHandle();
    std::string recording;
    SSwitchSession() : SToolSession(320, 200)
    {
        AppProfile().eventWait = 0;
        AppProfile().UseGrabCtrl = true;
        s.form->setEventReportDialog([](const TEventReportParam&) {});
        recording = s.dir + "/mixed.ke5";
        std::string failed;
        EXPECT_TRUE(WriteMixedRecording(recording, &failed)) << failed;
        WaitForPanes(*s.form);
    }
    // The palette plays: only the hand and the zoom can be chosen, and the option pane shows the
    // playback's frame, with its pause in its caption.
    void expectPlaying(bool playing, bool paused = true)
    {
        EXPECT_EQ(p->KindButton(tkPencil)->isEnabled(), !playing);
        EXPECT_TRUE(p->KindButton(tkGrabber)->isEnabled());
        const std::string caption = p->OptionDockView()->Caption();
        if (playing) {
            EXPECT_EQ(caption, paused ? "イベント - 一時停止" : "イベント - 再生");
            EXPECT_TRUE(s.form->palettePlay()->Frame().isVisible());
        } else {
            EXPECT_NE(caption.rfind("イベント", 0), 0u) << caption;
        }
    }
};

// A recording opened paused, then another document, new or one already open: that document's tools
// can be chosen, the pane shows its tool, and the pencil paints there as its recording renders. Back
// to the recording, the palette plays paused again with the playback's frame, where the recording
// goes on from where it was paused.
TEST(DocumentSwitch, ThePalettePlaysWhileTheActiveWindowPlays)
{
    for (const bool byNew : {true, false}) {
        SCOPED_TRACE(byNew);
        SSwitchSession t;
        ASSERT_TRUE(t.p && t.w);
        t.p->SetToolMode(tdPencil5);
        TDrawWindow* r = OpenRecordingPaused(*t.s.form, t.recording);
        ASSERT_TRUE(r && r->isEventPlayPaused());
        ASSERT_NE(r, t.w);
        t.expectPlaying(true);
        EXPECT_EQ(t.p->ToolMode(), tdGrabberPosition);

        TDrawWindow* other = t.w;
        if (byNew) {
            t.s.newDoc.Width = 200;
            t.s.newDoc.Height = 150;
            CtrlKeyClick(t.top, Qt::Key_N, 57, 'n', "\x0e");
            other = t.s.form->AC();
            ASSERT_NE(other, r);
            ASSERT_NE(other, t.w);
        } else {
            CtrlF6Held(t.top);
            CtrlUp(t.top);
            ASSERT_EQ(t.s.form->AC(), other);
        }
        t.expectPlaying(false);
        EXPECT_EQ(t.p->ToolMode(), tdPencil5);
        ASSERT_TRUE(GuiSession::settle(other));
        const std::vector<uint32_t> before = MergedRGB(other);
        GuiSession::drag(other, {V(other, 20, 20), V(other, 60, 40), V(other, 100, 30)});
        ASSERT_TRUE(GuiSession::settle(other));
        EXPECT_NE(MergedRGB(other), before);
        EXPECT_TRUE(ReplaysAsLive(t.s, other, "painted_beside"));

        t.s.form->mdiArea()->setActiveSubWindow(r);
        QApplication::processEvents();
        ASSERT_EQ(t.s.form->AC(), r);
        EXPECT_TRUE(r->isEventPlayPaused());
        t.expectPlaying(true);
        EXPECT_EQ(t.p->ToolMode(), tdGrabberPosition);
        t.s.form->execute(cmdEventPause);
        t.expectPlaying(true, false);
        ASSERT_TRUE(WaitUntil([r] { return !r->isEventPlaying(); }));
        t.expectPlaying(false);
        EXPECT_EQ(t.p->ToolMode(), tdPencil5);
    }
}

// With the hand chosen, the grabber control shows over the active document alone: Ctrl+F6 hides it
// on the document left and shows it in the middle of the one taken up at once, Ctrl still held and
// the pointer nowhere near. A recording paused in a third window shows none, the palette playing,
// and the one left keeps none either; the way back shows it again.
TEST(DocumentSwitch, TheGrabberShowsOverTheActiveDocumentOnly)
{
    SSwitchSession t;
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* a = t.w;
    TDrawWindow* b = t.s.newDocument(300, 200);
    ASSERT_NE(b, nullptr);
    a->setGeometry(0, 0, 400, 300);
    b->setGeometry(420, 0, 400, 300);
    t.s.form->mdiArea()->setActiveSubWindow(a);
    QApplication::processEvents();
    t.p->SetToolMode(tdGrabberPosition);
    ASSERT_TRUE(a->grabberVisible());
    EXPECT_FALSE(b->grabberVisible());
    const auto centred = [](TDrawWindow* w) {
        const QRect g = w->grabberRect();
        return g.center() == QRect(QPoint(0, 0), w->canvas()->size()).center() ||
               std::abs(g.center().x() - w->canvas()->width() / 2) <= 1;
    };

    CtrlF6Held(t.top);
    ASSERT_EQ(t.s.form->AC(), b);
    EXPECT_TRUE(b->grabberVisible());
    EXPECT_TRUE(centred(b));
    EXPECT_FALSE(a->grabberVisible());
    CtrlUp(t.top);
    EXPECT_TRUE(b->grabberVisible());

    TDrawWindow* r = OpenRecordingPaused(*t.s.form, t.recording);
    ASSERT_TRUE(r && r->isEventPlayPaused());
    EXPECT_EQ(t.p->ToolMode(), tdGrabberPosition);
    EXPECT_FALSE(r->grabberVisible());
    EXPECT_FALSE(b->grabberVisible());
    EXPECT_FALSE(a->grabberVisible());

    t.s.form->mdiArea()->setActiveSubWindow(b);
    QApplication::processEvents();
    EXPECT_TRUE(b->grabberVisible());
    EXPECT_TRUE(centred(b));
    EXPECT_FALSE(r->grabberVisible());
    t.s.form->mdiArea()->setActiveSubWindow(r);
    QApplication::processEvents();
    EXPECT_FALSE(b->grabberVisible());
    EXPECT_FALSE(r->grabberVisible());
}

}  // namespace
