// Keys typed into a filter dialog with its preview on the canvas, as the X server hands them to the
// dialog that holds the keyboard: Return alone presses the button that has the focus or the
// default one; Return with Ctrl presses none, and Ctrl+Z and the main window's keys reach neither
// the document nor the main window while the dialog is open, nor in the moment between its close
// and the end of the filter's command. The picture and its recording agree.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "document/undo_mngr.h"
#include "filters/core/filter_commands.h"
#include "filters/ui/filter_dialog_model.h"
#include "filters/ui/filter_form.h"
#include "tests/shell/canvas_session.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

int32_t UndoSteps(TDrawWindow* w) { return w->document()->getUndoMngr()->getUndoCnt(); }

void Key(QWindow* to, QEvent::Type type, int key, Qt::KeyboardModifiers mods, uint32_t code, uint32_t sym,
         const char* text)
{
    const uint32_t state = (mods & Qt::ShiftModifier ? 1 : 0) | (mods & Qt::ControlModifier ? 4 : 0);
    QWindowSystemInterface::handleExtendedKeyEvent(to, type, key, mods, code, sym, state, QString::fromLatin1(text));
    QWindowSystemInterface::flushWindowSystemEvents();
}

// A key with Ctrl (and Shift) held, to the window that has the keyboard.
void Chord(QWindow* to, int key, uint32_t code, uint32_t sym, const char* text, bool shift = false)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, both = ctrl | Qt::ShiftModifier;
    Key(to, QEvent::KeyPress, Qt::Key_Control, ctrl, 37, 0xffe3, "");
    if (shift) Key(to, QEvent::KeyPress, Qt::Key_Shift, both, 50, 0xffe1, "");
    Key(to, QEvent::KeyPress, key, shift ? both : ctrl, code, sym, text);
    Key(to, QEvent::KeyRelease, key, shift ? both : ctrl, code, sym, text);
    if (shift) Key(to, QEvent::KeyRelease, Qt::Key_Shift, ctrl, 50, 0xffe1, "");
    Key(to, QEvent::KeyRelease, Qt::Key_Control, {}, 37, 0xffe3, "");
}

// The window the keys go to: a modal dialog's while one is open, else the main window's.
QWindow* Keyboard(GuiSession& s)
{
    QWidget* m = QApplication::activeModalWidget();
    return (m ? m : s.form.get())->windowHandle();
}

// Where the dialog's keyboard focus is put before the keys are typed.
enum class eFocus { ok, cancel, edit };

QWidget* FocusTarget(TFormFilter& f, eFocus at)
{
    switch (at) {
        case eFocus::ok: return f.ButtonOK();
        case eFocus::cancel: return f.ButtonCancel();
        case eFocus::edit: return f.findChild<QLineEdit*>();
    }
    return nullptr;
}

// A pencil stroke across a white paper, then the colour balance dialog by Ctrl+B; while it is open
// the pen presses on the blocked canvas and keys are typed, then the mouse presses on the canvas,
// and what is still open is cancelled. Ctrl+Return presses no button of the dialog, and Ctrl+Z
// undoes nothing while it is open; what is typed after the key that closed it, in the same pass,
// is not taken before its command has ended. The stroke stays, and the recording renders to the
// picture the window shows.
TEST(FilterDialogKeys, KeysTypedIntoTheDialogLeaveTheStrokeBeneathIt)
{
    struct SCase {
        const char* name;
        eFocus at;
        bool closeFirst;  // Esc or Return, before the Ctrl keys
        bool open;        // the dialog is still open after the keys
        int32_t steps;    // undo steps the filter left
    };
    const SCase cases[] = {
        {"Ctrl+Return on OK", eFocus::ok, false, true, 0},
        {"Ctrl+Return on Cancel", eFocus::cancel, false, true, 0},
        {"Ctrl+Return in a number", eFocus::edit, false, true, 0},
        {"Esc, then Ctrl+Return", eFocus::edit, true, false, 0},
        {"Return on OK, then Ctrl+Return", eFocus::ok, true, false, 1},
    };
    ClearLastFilter();
    ResetFilterDialogMemory();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        SToolSession t(200, 150);
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        TPen pen;
        TSystemMouse mouse;
        t.p->SetToolMode(tdPencil5);
        t.p->SetPenRadius(4.0f);
        t.p->setForegroundColor(0x20A040u);
        mouse.drag(w, V(w, 90, 20), V(w, 96, 120));
        ASSERT_TRUE(GuiSession::settle(w));
        const std::vector<uint32_t> stroked = MergedRGB(w);
        ASSERT_NE(PixelAt(w, 93, 70), 0xFFFFFFu);
        const int32_t steps = UndoSteps(w);

        bool openAfterKeys = false;
        WhenModalShows([&](QWidget* m) {
            auto* f = dynamic_cast<TFormFilter*>(m);
            ASSERT_NE(f, nullptr);
            QTest::qWait(20);
            QWidget* focus = FocusTarget(*f, c.at);
            ASSERT_NE(focus, nullptr);
            focus->setFocus();
            pen.tap(w, V(w, 60, 60));
            if (c.closeFirst) {
                if (c.at == eFocus::ok) KeyClick(Keyboard(t.s), Qt::Key_Return, 36, 0xff0d, "\r");
                else KeyClick(Keyboard(t.s), Qt::Key_Escape, 9, 0xff1b, "\x1b");
            }
            Chord(Keyboard(t.s), Qt::Key_Return, 36, 0xff0d, "\r");
            Chord(Keyboard(t.s), Qt::Key_Z, 52, 'z', "\x1a");
            mouse.drag(w, V(w, 140, 30), V(w, 150, 120));
            openAfterKeys = m->isVisible();
            if (auto* d = qobject_cast<QDialog*>(m); d && d->isVisible()) d->reject();
        });
        Chord(t.s.form->windowHandle(), Qt::Key_B, 56, 'b', "\x02");
        EXPECT_EQ(openAfterKeys, c.open);
        ASSERT_TRUE(GuiSession::settle(w));
        // The dialog opens at values that leave every pixel as it was.
        EXPECT_EQ(MergedRGB(w), stroked);
        EXPECT_EQ(UndoSteps(w), steps + c.steps);
        EXPECT_TRUE(ReplaysAsLive(t.s, w, "typed_" + std::to_string(&c - cases)));
    }
    ClearLastFilter();
}

// The steps of a run that stopped: Ctrl+Return typed into the open colour balance dialog, a mouse
// stroke on the blocked canvas and Ctrl+Shift+N. No other dialog opens while the filter's command
// runs (the new layer dialog opened inside the filter dialog's loop, which nothing then closed), no
// layer is made, and the dialog is there to be cancelled.
TEST(FilterDialogKeys, NoSecondDialogOpensInsideAFilterDialog)
{
    ClearLastFilter();
    ResetFilterDialogMemory();
    SToolSession t(200, 150);
    ASSERT_TRUE(t.p && t.w);
    TDrawWindow* w = t.w;
    TSystemMouse mouse;
    t.p->SetToolMode(tdPencil5);
    std::vector<std::string> others;
    bool openAtTheEnd = false;
    WhenModalShows([&](QWidget* m) {
        ASSERT_NE(dynamic_cast<TFormFilter*>(m), nullptr);
        QTest::qWait(20);
        dynamic_cast<TFormFilter*>(m)->ButtonOK()->setFocus();
        // Any other modal window is noted and closed from a timer of its own.
        QTimer other;
        other.setInterval(10);
        QObject::connect(&other, &QTimer::timeout, [&] {
            QWidget* o = QApplication::activeModalWidget();
            if (!o || o == m) return;
            others.push_back(o->windowTitle().toStdString());
            if (auto* d = qobject_cast<QDialog*>(o)) d->reject();
            else o->close();
        });
        other.start();
        Chord(Keyboard(t.s), Qt::Key_Return, 36, 0xff0d, "\r");
        mouse.drag(w, V(w, 40, 40), V(w, 160, 100));
        Chord(Keyboard(t.s), Qt::Key_N, 57, 'n', "\x0e", true);
        QTest::qWait(50);
        other.stop();
        openAtTheEnd = m->isVisible();
        if (auto* d = qobject_cast<QDialog*>(m); d && d->isVisible()) d->reject();
    });
    Chord(t.s.form->windowHandle(), Qt::Key_B, 56, 'b', "\x02");
    EXPECT_TRUE(others.empty()) << others.front();
    EXPECT_TRUE(openAtTheEnd);
    EXPECT_EQ(w->document()->getLayerCount(), 1);
    EXPECT_TRUE(ReplaysAsLive(t.s, w, "second_dialog"));
    ClearLastFilter();
}

// Return alone still presses the dialog's default button, and the focused one: OK applies the
// filter as one undo step, Cancel leaves the layer as it was.
TEST(FilterDialogKeys, ReturnAlonePressesTheFocusedOrDefaultButton)
{
    ClearLastFilter();
    ResetFilterDialogMemory();
    for (const eFocus at : {eFocus::ok, eFocus::cancel, eFocus::edit}) {
        SCOPED_TRACE(int(at));
        SToolSession t(120, 90);
        ASSERT_TRUE(t.p && t.w);
        TDrawWindow* w = t.w;
        const int32_t steps = UndoSteps(w);
        bool closed = false;
        WhenModalShows([&](QWidget* m) {
            auto* f = dynamic_cast<TFormFilter*>(m);
            ASSERT_NE(f, nullptr);
            QTest::qWait(20);
            FocusTarget(*f, at)->setFocus();
            KeyClick(m->windowHandle(), Qt::Key_Return, 36, 0xff0d, "\r");
            closed = !m->isVisible();
            if (auto* d = qobject_cast<QDialog*>(m); d && d->isVisible()) d->reject();
        });
        Chord(t.s.form->windowHandle(), Qt::Key_B, 56, 'b', "\x02");
        EXPECT_TRUE(closed);
        EXPECT_EQ(UndoSteps(w), steps + (at == eFocus::cancel ? 0 : 1));
    }
    ClearLastFilter();
}

}  // namespace
