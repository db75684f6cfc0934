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
#include "tests/shell/layout_key_cases.h"

using namespace platform;

namespace {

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

// Ctrl+Alt with = or the keypad's + and - zooms the canvas a step and fits its window to the new
// size. With Ctrl and Alt held the server's keymap hands the keypad's + and - over as its video-mode
// keys, which type nothing: they are taken by their places.
TEST(KeyboardOnX, CanvasZoomKeysFitTheWindow)
{
    if (!OnXServer()) {
        const TXvfbServer x("us");
        if (!x.ok()) GTEST_SKIP() << "no virtual X server";
        return RunOnX(x);
    }
    constexpr uint32_t kCodeKeypadMinus = 82, kCodeKeypadPlus = 86;
    GuiSession s;
    TDrawWindow* w = s.newDocument(640, 480);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(w->isMaximized());
    s.form->activateWindow();
    w->canvas()->setFocus();
    QApplication::processEvents();
    const QSize actual = w->size();
    QWindow* top = s.form->windowHandle();
    PressKey(top, kCodeEqual, Qt::Key_Equal, kCtrlAlt);
    EXPECT_EQ(w->view().FViewScale, 48000);
    const QSize larger = w->size();
    EXPECT_GT(larger.width(), actual.width());
    EXPECT_GT(larger.height(), actual.height());
    // The keypad's keys by their own bindings alone, those of the main keyboard's + and - gone.
    CShortCutMngr& table = s.form->ShortCutMngr();
    for (int i = table.count() - 1; i >= 0; --i)
        if ((table.getCommand(i) == 1328 || table.getCommand(i) == 1329) &&
            (table.getKey(i) == vkOemPlus || table.getKey(i) == vkOemMinus))
            table.deleteObj(i);
    s.form->setShortCutKey();
    PressKey(top, kCodeKeypadMinus, 0, kCtrlAlt);
    EXPECT_EQ(w->view().FViewScale, kViewScale100);
    EXPECT_EQ(w->size(), actual);
    PressKey(top, kCodeKeypadPlus, 0, kCtrlAlt);
    EXPECT_EQ(w->view().FViewScale, 48000);
    EXPECT_EQ(w->size(), larger);
    // The same keys as they type without Ctrl and Alt.
    PressKey(top, kCodeKeypadMinus, Qt::Key_Minus, kCtrlAlt | Qt::KeypadModifier);
    EXPECT_EQ(w->view().FViewScale, kViewScale100);
    PressKey(top, kCodeKeypadPlus, Qt::Key_Plus, kCtrlAlt | Qt::KeypadModifier);
    EXPECT_EQ(w->view().FViewScale, 48000);
}

// A keyboard of the server, the group of it in force, and its keys pressed on a document.
struct SKeyboardKeys {
    const char* name;  // the test's
    const char* keyboard;
    uint32_t group;
    const char *snapKey, *gridKey;
    std::vector<SKeyCase> cases;
};

std::vector<SKeyboardKeys> Keyboards()
{
    const std::vector<SKeyCase> greek = {
        {"Ctrl+Q quits", kCodeQ, Qt::Key_Semicolon, kCtrl, {kFileQuit}, -1, false},
        {"Ctrl+W closes", kCodeW, 0x03A3, kCtrl, {kFileClose}, -1, false},
        {"Ctrl+\\ shows the grid", kCodeBackslash, Qt::Key_Backslash, kCtrl, {kGrid}, -1, false},
        {"2 sets 20 %", kCode2, Qt::Key_2, kNone, {}, 20, false},
    };
    const std::vector<SKeyCase> french = {
        {"4 sets 40 %", kCode4, Qt::Key_Apostrophe, kNone, {}, 40, false},
        {"Ctrl+4 shows the event log", kCode4, Qt::Key_Apostrophe, kCtrl, {kEventLog}, -1, false},
        {"Ctrl+6 shows the swatches", kCode6, Qt::Key_Minus, kCtrl, {kSwatches}, -1, false},
        {"2 sets 20 %", kCode2, Qt::Key_Eacute, kNone, {}, 20, false},
        {"Ctrl+A selects all", kCodeQ, Qt::Key_A, kCtrl, {kSelectAll}, -1, false},
        {"Ctrl+Q quits", kCodeA, Qt::Key_Q, kCtrl, {kFileQuit}, -1, false},
        {", takes no tool", kCodeM, Qt::Key_Comma, kNone, {}, -1, false},
        {"M takes the selection", kCodeSemicolon, Qt::Key_M, kNone, {}, -1, false, tkSelect},
        {"Ctrl+= zooms in", kCodeEqual, Qt::Key_Equal, kCtrl, {kZoomIn}, -1, false},
    };
    return {
        {"Greek", "gr", 0, "Ctrl+;", "Ctrl+\\", greek},
        {"GreekGroup", "us,gr", 1, "Ctrl+;", "Ctrl+\\", greek},
        {"Hebrew", "us,il", 1, "Ctrl+;", "Ctrl+\\",
         {
             {"Ctrl+Q quits", kCodeQ, Qt::Key_Slash, kCtrl, {kFileQuit}, -1, false},
             {"Ctrl+W closes", kCodeW, Qt::Key_Apostrophe, kCtrl, {kFileClose}, -1, false},
             {"Ctrl+A selects all", kCodeA, 0x05E9, kCtrl, {kSelectAll}, -1, false},
         }},
        {"Thai", "us,th", 1, "Ctrl+;", "Ctrl+\\",
         {
             {"1 sets 10 %", kCode1, 0x0E45, kNone, {}, 10, false},
             {"2 sets 20 %", kCode2, Qt::Key_Slash, kNone, {}, 20, false},
             {"Ctrl+3 shows the information", kCode3, Qt::Key_Minus, kCtrl, {kInfoPane}, -1, false},
             {"Ctrl+- zooms out", kCodeMinus, 0x0E02, kCtrl, {kZoomOut}, -1, false},
         }},
        {"French", "fr", 0, "Ctrl+;", "Ctrl+\\", french},
        {"FrenchGroup", "us,fr", 1, "Ctrl+;", "Ctrl+\\", french},
        {"Belgian", "be", 0, "Ctrl+;", "Ctrl+\\",
         {
             {"4 sets 40 %", kCode4, Qt::Key_Apostrophe, kNone, {}, 40, false},
             {"Ctrl+4 shows the event log", kCode4, Qt::Key_Apostrophe, kCtrl, {kEventLog}, -1, false},
             {"8 sets 80 %", kCode8, Qt::Key_Exclam, kNone, {}, 80, false},
             {"Ctrl+- zooms out", kCodeEqual, Qt::Key_Minus, kCtrl, {kZoomOut}, -1, false},
         }},
        // The yen key is named by its cap; the ro key is the one of "\\".
        {"Japanese", "jp(106)", 0, "Ctrl+:", "Ctrl+\u00A5",
         {
             {"Ctrl+yen shows the grid", kCodeYen, Qt::Key_Backslash, kCtrl, {kGrid}, -1, false},
             {"Ctrl+ro is nothing's", kCodeRo, Qt::Key_Backslash, kCtrl, {}, -1, false},
             {"Ctrl+; zooms in", kCodeSemicolon, Qt::Key_Semicolon, kCtrl, {kZoomIn}, -1, false},
         }},
    };
}

void PrintTo(const SKeyboardKeys& k, std::ostream* out) { *out << k.keyboard; }

class KeyboardOnXKeys : public ::testing::TestWithParam<SKeyboardKeys> {};

// The keys of each keyboard run the bindings of their codes: the letter keys those of their
// letters, the number row those of its digits, the other keys those of the symbols they type.
TEST_P(KeyboardOnXKeys, RunTheirCodesBindings)
{
    const SKeyboardKeys& k = GetParam();
    if (!OnXServer()) {
        const TXvfbServer x(k.keyboard);
        if (!x.ok()) GTEST_SKIP() << "no virtual X server";
        return RunOnX(x);
    }
    // The group is locked before the program reads the keyboard, as a desktop leaves it.
    if (k.group != 0) {
        ASSERT_TRUE(LockXKeyboardGroup(XServerDisplay(), uint8_t(k.group)));
    }
    RunKeys(k.cases, k.snapKey, k.gridKey, k.group);
}

INSTANTIATE_TEST_SUITE_P(Keyboards, KeyboardOnXKeys, ::testing::ValuesIn(Keyboards()),
                         [](const ::testing::TestParamInfo<SKeyboardKeys>& i) { return std::string(i.param.name); });

}  // namespace
