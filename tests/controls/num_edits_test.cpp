// The numeric edit, the label edits and the capture editors they borrow, on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QLineEdit>
#include <QWheelEvent>

#include <qpa/qwindowsysteminterface.h>

#include "controls/ui/num_edits.h"
#include "tests/qt_app.h"

namespace {

void Wheel(QWidget* w, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

TEST(NumEdit, KeysWheelCutAndPaste)
{
    TestApp();
    QWidget parent;
    TNumEdit e(&parent);
    EXPECT_EQ(e.text(), "0");  // without a model
    TNumMngr m;
    m.SetValues(nullptr, 12, 0, 100);
    m.setValueDefault(7);
    int changes = 0;
    e.OnChange = [&] { ++changes; };
    e.setAssociate(&m);
    parent.show();
    e.setFocus();
    EXPECT_EQ(e.text(), "12");

    Wheel(&e, 120);
    EXPECT_FLOAT_EQ(m.Value(), 13.0f);
    Wheel(&e, 120, Qt::ShiftModifier);
    EXPECT_FLOAT_EQ(m.Value(), 23.0f);
    Wheel(&e, -360);  // one step whatever the size
    EXPECT_FLOAT_EQ(m.Value(), 22.0f);

    // Typing: letters, a second separator and a minus (the range is not signed) do nothing.
    e.clear();
    QTest::keyClicks(&e, "4a.5.-");
    EXPECT_EQ(e.text(), "4.5");
    EXPECT_FLOAT_EQ(m.Value(), 4.5f);
    EXPECT_GT(changes, 0);
    // A typed number beyond the range is held to it, and the edit's own text is not rewritten.
    e.clear();
    QTest::keyClicks(&e, "300");
    EXPECT_FLOAT_EQ(m.Value(), 100.0f);
    EXPECT_EQ(e.text(), "300");

    // Cutting part of the number applies what is left; cutting all of it gives the default.
    e.setText("85");
    e.setSelection(1, 1);
    QTest::keyClick(&e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(m.Value(), 8.0f);
    e.selectAll();
    QTest::keyClick(&e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(m.Value(), 7.0f);
    // Pasting "1a2" into an empty edit gives 12.
    e.clear();
    QApplication::clipboard()->setText("1a2");
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(m.Value(), 12.0f);

    // A signed range takes a minus.
    m.SetValues(nullptr, 0, -50, 50);
    e.clear();
    QTest::keyClicks(&e, "-20");
    EXPECT_FLOAT_EQ(m.Value(), -20.0f);
    e.setAssociate(nullptr);
}

struct SLabels {
    QApplication& app = TestApp();
    QWidget parent;
    TNumMngr a, b;
    TNumLabelEdit la{&parent}, lb{&parent};
    SLabels()
    {
        parent.resize(200, 60);
        a.SetValues(nullptr, 10, 0, 100);
        b.SetValues(nullptr, 20, 0, 100);
        la.setGeometry(10, 10, 40, 16);
        lb.setGeometry(60, 10, 40, 16);
        la.setAssociate(&a);
        lb.setAssociate(&b);
        la.TabNext = &lb;
        lb.TabPrev = &la;
        parent.show();
    }
};

TEST(NumLabelEdit, EnterAppliesEscRestoresTabMovesOn)
{
    SLabels s;
    QTest::mouseClick(&s.la, Qt::LeftButton);
    ASSERT_TRUE(s.la.IsEditing());
    TCaptureNumEdit& ed = CaptureNumEdit();
    ed.selectAll();
    QTest::keyClicks(&ed, "55");
    QTest::keyClick(&ed, Qt::Key_Return);
    EXPECT_FALSE(s.la.IsEditing());
    EXPECT_FLOAT_EQ(s.a.Value(), 55.0f);
    EXPECT_EQ(s.la.Caption(), "55");

    // Esc puts back the value from before the edit, even after the arrows moved it.
    QTest::mouseClick(&s.la, Qt::LeftButton);
    QTest::keyClick(&ed, Qt::Key_Up);
    QTest::keyClick(&ed, Qt::Key_Up);
    EXPECT_FLOAT_EQ(s.a.Value(), 57.0f);
    QTest::keyClick(&ed, Qt::Key_Escape);
    EXPECT_FLOAT_EQ(s.a.Value(), 55.0f);
    EXPECT_EQ(ed.EditResult(), kEditCancelled);

    // Space ends like Enter; Tab applies and starts editing the next label, Shift+Tab the previous.
    QTest::mouseClick(&s.la, Qt::LeftButton);
    ed.selectAll();
    QTest::keyClicks(&ed, "3");
    QTest::keyClick(&ed, Qt::Key_Tab);
    EXPECT_FLOAT_EQ(s.a.Value(), 3.0f);
    ASSERT_TRUE(s.lb.IsEditing());
    EXPECT_EQ(ed.Associate(), &s.b);
    QTest::keyClick(&ed, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(ed.Associate(), &s.a);
    QTest::keyClick(&ed, Qt::Key_Space);
    EXPECT_FALSE(s.la.IsEditing());
    EXPECT_EQ(ed.EditResult(), kEditAccepted);

    // A click inside the editor leaves it editing; one outside ends it with the text applied.
    QTest::mouseClick(&s.lb, Qt::LeftButton);
    ed.selectAll();
    QTest::keyClicks(&ed, "44");
    QTest::mouseClick(&ed, Qt::LeftButton);
    EXPECT_TRUE(s.lb.IsEditing());
    QTest::mouseClick(&s.parent, Qt::LeftButton, {}, QPoint(150, 50));
    EXPECT_FALSE(s.lb.IsEditing());
    EXPECT_FLOAT_EQ(s.b.Value(), 44.0f);
}

TEST(LabelEdit, CaptionTakesTheTextOnlyWhenAccepted)
{
    TestApp();
    QWidget parent;
    parent.resize(200, 40);
    TLabelEdit l(&parent);
    l.setGeometry(5, 5, 120, 18);
    l.setCaption("鉛筆");
    int changes = 0;
    l.OnChange = [&] { ++changes; };
    parent.show();
    QTest::mouseClick(&l, Qt::LeftButton);
    ASSERT_TRUE(l.IsEditing());
    CaptureEdit().setText("筆");
    QTest::keyClick(&CaptureEdit(), Qt::Key_Escape);
    EXPECT_EQ(l.Caption(), "鉛筆");
    EXPECT_EQ(changes, 0);
    QTest::mouseClick(&l, Qt::LeftButton);
    CaptureEdit().setText("筆");
    QTest::keyClick(&CaptureEdit(), Qt::Key_Return);
    EXPECT_EQ(l.Caption(), "筆");
    EXPECT_EQ(changes, 1);
    l.setReadOnly(true);
    QTest::mouseClick(&l, Qt::LeftButton);
    EXPECT_FALSE(l.IsEditing());
}

// Another window made active while an in-place edit runs (the window manager does so on a press on
// another window, or its frame, before the press reaches the program; or the person switches to
// another program) takes the edit as a press elsewhere does. The keyboard taken to another field of
// the same window, by the program itself, ends the edit without taking it.
TEST(CaptureEditors, AnotherWindowMadeActiveTakesTheEdit)
{
    SLabels s;
    QWidget other;
    other.resize(100, 40);
    other.show();
    QLineEdit sibling(&s.parent);
    sibling.setGeometry(110, 30, 60, 20);
    sibling.show();
    const auto activate = [](QWidget& w) {
        QWindowSystemInterface::handleWindowActivated(w.windowHandle(), Qt::ActiveWindowFocusReason);
        QWindowSystemInterface::flushWindowSystemEvents();
        return QTest::qWaitFor([&w] { return QGuiApplication::focusWindow() == w.windowHandle(); });
    };
    TCaptureNumEdit& ed = CaptureNumEdit();
    for (const bool otherWindow : {true, false}) {
        SCOPED_TRACE(otherWindow ? "another window" : "a field of the same window");
        ASSERT_TRUE(activate(s.parent));
        s.a.setValue(10);
        QTest::mouseClick(&s.la, Qt::LeftButton);
        ASSERT_TRUE(s.la.IsEditing());
        ed.selectAll();
        QTest::keyClicks(&ed, "66");
        if (otherWindow)
            ASSERT_TRUE(activate(other));
        else
            sibling.setFocus(Qt::OtherFocusReason);
        EXPECT_FALSE(s.la.IsEditing());
        EXPECT_EQ(ed.EditResult(), otherWindow ? kEditAccepted : kEditNone);
        EXPECT_FLOAT_EQ(s.a.Value(), otherWindow ? 66.0f : 10.0f);
    }

    TLabelEdit l(&s.parent);
    l.setGeometry(10, 30, 90, 18);
    l.setCaption("a");
    l.show();
    ASSERT_TRUE(activate(s.parent));
    QTest::mouseClick(&l, Qt::LeftButton);
    ASSERT_TRUE(l.IsEditing());
    CaptureEdit().setText("b");
    ASSERT_TRUE(activate(other));
    EXPECT_FALSE(l.IsEditing());
    EXPECT_EQ(l.Caption(), "b");
}

TEST(LabelEdit, TextRectangleKeepsItsInsets)
{
    const QRect client(0, 0, 40, 16);
    EXPECT_EQ(LabelEditTextRect(client, Qt::AlignRight), QRect(QPoint(4, 2), QPoint(36, 15)));
    EXPECT_EQ(LabelEditTextRect(client, Qt::AlignLeft), QRect(QPoint(3, 2), QPoint(35, 15)));
    EXPECT_EQ(LabelEditTextRect(client, Qt::AlignHCenter), QRect(QPoint(0, 2), QPoint(39, 15)));
}

}  // namespace
