// The shortcut keys on a United States, a Japanese and a Russian keyboard, through the real main
// window: a binding stored by its virtual-key code runs from the key that carries that code on the
// keyboard in use, and the menus name that key.
#include <gtest/gtest.h>

#include "brush/tool_model.h"
#include "palette/tool_selection.h"
#include "platform/virtual_keys.h"
#include "tests/platform/key_layouts.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/layout_keys.h"

using namespace platform;

namespace {

enum : int32_t {
    kFileNew = 16, kFileClose = 20, kSelectAll = 128, kZoomIn = 208, kZoomOut = 209, kGrid = 221, kSnap = 223,
    kNavigator = 263,
};

struct SKeyCase {
    const char* what;
    uint32_t code;
    int key;  // the key code of what the key types
    Qt::KeyboardModifiers mods;
    std::vector<int32_t> commands;  // the menu commands it runs
    int32_t density;                // the tool's opacity after it, -1 for as it was
    bool zooms;                     // the canvas zooms in (a key the document window serves)
    int tool = -1;                  // the tool kind chosen after it, -1 for as it was
};

constexpr Qt::KeyboardModifiers kNone{}, kCtrl = Qt::ControlModifier, kCtrlAlt = Qt::ControlModifier | Qt::AltModifier,
                                  kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Presses each key on the canvas of a document with the layout in force and sees what it did. The
// grid is bound to Ctrl with VK_OEM_5 (the Japanese yen key) besides, and the menu commands are
// seen, not run, so that each key starts from the same document.
void RunKeys(const std::vector<SLayoutKey>& layout, const std::vector<SKeyCase>& cases, const char* snapKey)
{
    const SLayoutInForce inForce(layout);
    GuiSession s;
    TDrawWindow* w = s.newDocument(300, 200);
    ASSERT_NE(w, nullptr);
    CShortCutMngr& table = s.form->ShortCutMngr();
    for (int i = 0; i < table.count(); ++i)
        if (table.getCommand(i) == kGrid) table.setKey(i, vkOem5, false, true, false);
    s.form->setShortCutKey();
    // The menu names the keys of this keyboard, and the toolkit's own matching finds them there.
    EXPECT_TRUE(s.form->action(kSnap)->text().endsWith(QStringLiteral("\t") + QString::fromUtf8(snapKey)))
        << s.form->action(kSnap)->text().toStdString();
    std::vector<int32_t> ran;
    s.form->setCommandObserver([&](int32_t id) {
        ran.push_back(id);
        return false;
    });
    s.form->activateWindow();
    w->canvas()->setFocus();
    QApplication::processEvents();
    for (const SKeyCase& c : cases) {
        ran.clear();
        const TToolKind kind = ToolKindOfDetail(TToolDetail(s.form->tool().FToolMode));
        const int32_t density = s.form->toolSelection().toolDensity(kind);
        const int32_t scale = w->view().FViewScale;
        PressKey(s.form->windowHandle(), c.code, c.key, c.mods);
        EXPECT_EQ(ran, c.commands) << c.what;
        EXPECT_EQ(s.form->toolSelection().toolDensity(kind), c.density < 0 ? density : c.density) << c.what;
        EXPECT_EQ(w->view().FViewScale > scale, c.zooms) << c.what;
        EXPECT_EQ(int(ToolKindOfDetail(TToolDetail(s.form->tool().FToolMode))), c.tool < 0 ? int(kind) : c.tool)
            << c.what;
    }
}

TEST(ShortcutLayoutKeys, UnitedStatesKeyboard)
{
    RunKeys(UsKeys(),
            {
                {"Ctrl+= zooms in", kCodeEqual, Qt::Key_Equal, kCtrl, {kZoomIn}, -1, false},
                {"Ctrl+- zooms out", kCodeMinus, Qt::Key_Minus, kCtrl, {kZoomOut}, -1, false},
                {"Ctrl+; snaps", kCodeSemicolon, Qt::Key_Semicolon, kCtrl, {kSnap}, -1, false},
                {"Ctrl+Alt+= zooms the canvas", kCodeEqual, Qt::Key_Equal, kCtrlAlt, {}, -1, true},
                {"Ctrl+Shift+= is nothing's", kCodeEqual, Qt::Key_Plus, kCtrlShift, {}, -1, false},
                {"2 sets 20 %", kCode2, Qt::Key_2, kNone, {}, 20, false},
                {"Ctrl+2 shows the navigator", kCode2, Qt::Key_2, kCtrl, {kNavigator}, -1, false},
                {"Ctrl+\\ shows the grid", kCodeBackslash, Qt::Key_Backslash, kCtrl, {kGrid}, -1, false},
            },
            "Ctrl+;");
}

TEST(ShortcutLayoutKeys, JapaneseKeyboard)
{
    RunKeys(JpKeys(),
            {
                {"Ctrl+; zooms in", kCodeSemicolon, Qt::Key_Semicolon, kCtrl, {kZoomIn}, -1, false},
                {"Ctrl+- zooms out", kCodeMinus, Qt::Key_Minus, kCtrl, {kZoomOut}, -1, false},
                {"Ctrl+: snaps", kCodeApostrophe, Qt::Key_Colon, kCtrl, {kSnap}, -1, false},
                {"Ctrl+Alt+; zooms the canvas", kCodeSemicolon, Qt::Key_Semicolon, kCtrlAlt, {}, -1, true},
                {"Ctrl+Shift+- is nothing's", kCodeMinus, Qt::Key_Equal, kCtrlShift, {}, -1, false},
                {"2 sets 20 %", kCode2, Qt::Key_2, kNone, {}, 20, false},
                {"@ is nothing's", kCodeLBracket, Qt::Key_At, kNone, {}, -1, false},
                {"^ is nothing's", kCodeEqual, Qt::Key_AsciiCircum, kNone, {}, -1, false},
                {"Ctrl+@ is nothing's", kCodeLBracket, Qt::Key_At, kCtrl, {}, -1, false},
                {"Ctrl+2 shows the navigator", kCode2, Qt::Key_2, kCtrl, {kNavigator}, -1, false},
                {"Ctrl+yen shows the grid", kCodeYen, Qt::Key_Backslash, kCtrl, {kGrid}, -1, false},
                {"Ctrl+ro is nothing's", kCodeRo, Qt::Key_Backslash, kCtrl, {}, -1, false},
            },
            "Ctrl+:");
}

// The letters of a Russian keyboard keep the codes of the Latin letters at their places, as the
// menus name them, and its digits theirs: Ctrl with the key of N (Cyrillic "т") makes a document.
TEST(ShortcutLayoutKeys, RussianKeyboard)
{
    const auto cyrillic = [](char32_t capital) { return int(capital); };
    RunKeys(RuKeys(),
            {
                {"Ctrl+N makes a document", kCodeN, cyrillic(U'\u0422'), kCtrl, {kFileNew}, -1, false},
                {"Ctrl+W closes", kCodeW, cyrillic(U'\u0426'), kCtrl, {kFileClose}, -1, false},
                {"Ctrl+A selects all", kCodeA, cyrillic(U'\u0424'), kCtrl, {kSelectAll}, -1, false},
                {"Ctrl+; snaps", kCodeSemicolon, cyrillic(U'\u0416'), kCtrl, {kSnap}, -1, false},
                {"Ctrl+- zooms out", kCodeMinus, Qt::Key_Minus, kCtrl, {kZoomOut}, -1, false},
                {"Ctrl+\\ shows the grid", kCodeBackslash, Qt::Key_Backslash, kCtrl, {kGrid}, -1, false},
                {"2 sets 20 %", kCode2, Qt::Key_2, kNone, {}, 20, false},
                {"S takes the eraser", kCodeS, cyrillic(U'\u042B'), kNone, {}, -1, false, tkEraser},
            },
            "Ctrl+;");
}

}  // namespace
