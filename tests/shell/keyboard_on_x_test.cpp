// The shortcut keys with the keyboard the X server has, the main window on that server: its layout
// is read from the server and followed as the server changes it, as on a desktop.
#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/virtual_keys.h"
#include "tests/on_x_server.h"
#include "tests/platform/key_layouts.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/layout_keys.h"

using namespace platform;

namespace {

enum : int32_t { kSnap = 223 };

// Runs the test again on the server, the body there.
void RunOnX(const TXvfbServer& x)
{
    std::string output;
    EXPECT_EQ(RunTestOnX(x, output), 0) << output;
}

// The key text the menu shows beside the action's caption.
QString MenuKey(const QAction* a)
{
    const QString text = a->text();
    return text.mid(text.indexOf(QLatin1Char('\t')) + 1);
}

bool WaitForMenuKey(const QAction* a, const QString& key)
{
    for (int i = 0; i < 500 && MenuKey(a) != key; ++i) QTest::qWait(10);
    return MenuKey(a) == key;
}

// With a Russian keyboard, Ctrl and the key of N (Cyrillic "т") make a new document and Ctrl with
// the key of W closes it; the menus name the keys by their Latin letters and places.
TEST(KeyboardOnX, RussianLettersRunTheirShortcuts)
{
    if (!OnXServer()) {
        const TXvfbServer x("ru");
        if (!x.ok()) GTEST_SKIP() << "no virtual X server";
        return RunOnX(x);
    }
    GuiSession s;
    s.newDoc.Width = 120;
    s.newDoc.Height = 80;
    EXPECT_EQ(MenuKey(s.form->action(cmdFileNew)), QStringLiteral("Ctrl+N"));
    EXPECT_EQ(MenuKey(s.form->action(kSnap)), QStringLiteral("Ctrl+;"));
    s.form->activateWindow();
    QApplication::processEvents();
    PressKey(s.form->windowHandle(), kCodeN, 0x0422, Qt::ControlModifier);
    ASSERT_EQ(s.form->drawWindows().size(), 1u);
    TDrawWindow* w = s.form->AC();
    ASSERT_NE(w, nullptr);
    w->canvas()->setFocus();
    QApplication::processEvents();
    PressKey(s.form->windowHandle(), kCodeW, 0x0426, Qt::ControlModifier);
    for (int i = 0; i < 100 && !s.form->drawWindows().empty(); ++i) QTest::qWait(10);
    EXPECT_TRUE(s.form->drawWindows().empty());
}

// With two groups, the menus name the keys as the group the server has locked names them, at once
// when another group is locked: Ctrl+; (snap) on the United States keys is Ctrl+: on the Japanese.
TEST(KeyboardOnX, MenusFollowTheLockedGroup)
{
    if (!OnXServer()) {
        const TXvfbServer x("us,jp(106)");
        if (!x.ok()) GTEST_SKIP() << "no virtual X server";
        return RunOnX(x);
    }
    GuiSession s;
    const QAction* snap = s.form->action(kSnap);
    EXPECT_EQ(MenuKey(snap), QStringLiteral("Ctrl+;"));
    ASSERT_TRUE(LockXKeyboardGroup(XServerDisplay(), 1));
    EXPECT_TRUE(WaitForMenuKey(snap, QStringLiteral("Ctrl+:"))) << MenuKey(snap).toStdString();
    EXPECT_EQ(VirtualKeyName(vkOem102), "\\");
    ASSERT_TRUE(LockXKeyboardGroup(XServerDisplay(), 0));
    EXPECT_TRUE(WaitForMenuKey(snap, QStringLiteral("Ctrl+;"))) << MenuKey(snap).toStdString();
}

}  // namespace
