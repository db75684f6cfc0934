// The shortcut keys on a United States, a Japanese and a Russian keyboard, through the real main
// window: a binding stored by its virtual-key code runs from the key that carries that code on the
// keyboard in use, and the menus name that key.
#include <gtest/gtest.h>

#include "platform/virtual_keys.h"
#include "tests/platform/key_layouts.h"
#include "tests/shell/layout_key_cases.h"

using namespace platform;

namespace {

TEST(ShortcutLayoutKeys, UnitedStatesKeyboard)
{
    const SLayoutInForce inForce(UsKeys());
    RunKeys(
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
        "Ctrl+;", "Ctrl+\\");
}

// The grid's key is the yen key, named by its cap and not by the "\\" it types as the ro key does.
TEST(ShortcutLayoutKeys, JapaneseKeyboard)
{
    const SLayoutInForce inForce(JpKeys());
    RunKeys(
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
        "Ctrl+:", "Ctrl+\u00A5");
}

// The letters of a Russian keyboard keep the codes of the Latin letters at their places, as the
// menus name them, and its digits theirs: Ctrl with the key of N (Cyrillic "т") makes a document.
TEST(ShortcutLayoutKeys, RussianKeyboard)
{
    const auto cyrillic = [](char32_t capital) { return int(capital); };
    const SLayoutInForce inForce(RuKeys());
    RunKeys(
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
        "Ctrl+;", "Ctrl+\\");
}

}  // namespace
