#include "platform/virtual_keys.h"

#include <QKeySequence>

#include <gtest/gtest.h>

#include "tests/platform/key_layouts.h"

using namespace platform;

namespace {

TEST(VirtualKeys, EveryCodeComesBackFromItsKey)
{
    int mapped = 0;
    for (int vk = 1; vk < 256; ++vk) {
        int key = 0;
        bool keypad = false;
        if (!QtKeyFromVirtualKey(uint16_t(vk), key, keypad)) continue;
        ++mapped;
        EXPECT_EQ(VirtualKeyFromQt(key, keypad), vk) << vk;
        EXPECT_FALSE(VirtualKeyName(uint16_t(vk)).empty()) << vk;
    }
    EXPECT_GT(mapped, 100);
}

TEST(VirtualKeys, KeysOfTheLayoutAndTheKeypad)
{
    struct Case { int key; bool keypad; uint16_t vk; };
    const Case cases[] = {
        {Qt::Key_Plus, true, vkAdd},        {Qt::Key_Plus, false, vkOemPlus},  {Qt::Key_Equal, false, vkOemPlus},
        {Qt::Key_Minus, true, vkSubtract},  {Qt::Key_Minus, false, vkOemMinus}, {Qt::Key_Enter, true, vkReturn},
        {Qt::Key_Return, false, vkReturn},  {Qt::Key_Exclam, false, '1'},       {Qt::Key_Asterisk, false, '8'},
        {Qt::Key_Asterisk, true, vkMultiply}, {Qt::Key_7, true, vkNumpad0 + 7}, {Qt::Key_F7, false, vkF1 + 6},
        {Qt::Key_BracketRight, false, vkOem6}, {Qt::Key_BraceLeft, false, vkOem4}, {Qt::Key_Colon, false, vkOem1},
        {Qt::Key_Delete, false, vkDelete},  {Qt::Key_Backtab, false, vkTab},    {Qt::Key_unknown, false, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyFromQt(c.key, c.keypad), c.vk) << c.key;
    EXPECT_EQ(VirtualKeyName('A'), "A");
    EXPECT_EQ(VirtualKeyName(vkF1 + 4), "F5");
    EXPECT_EQ(VirtualKeyName(vkAdd), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus).toString(QKeySequence::NativeText)
                                         .toStdString());
    EXPECT_EQ(VirtualKeyName(0xFF), "");
}

// Every key of both layouts gets the code its layout gives it, whatever the event's own key code
// (the plain or the shifted symbol): the pair of characters decides.
TEST(VirtualKeys, KeysByThePairTheyType)
{
    for (const auto* layout : {&UsKeys(), &JpKeys()})
        for (const SLayoutKey& k : *layout)
            for (const char32_t typed : {k.plain, k.shifted})
                EXPECT_EQ(VirtualKeyFromKey(QtKeyOfChar(typed), false, {k.plain, k.shifted}), k.vk)
                    << k.code << " " << int(typed);
    struct Case {
        SKeyChars chars;
        int key;  // the key code of the event
        uint16_t vk;
    };
    const Case others[] = {
        // The yen sign where a layout types it, and the key beside the left Shift.
        {{U'\u00A5', U'|'}, Qt::Key_yen, vkOem5}, {{U'<', U'>'}, Qt::Key_Less, vkOem102},
        // A layout that types symbols on the number row unshifted and digits shifted.
        {{U'&', U'1'}, Qt::Key_Ampersand, '1'}, {{U'\u00E9', U'2'}, Qt::Key_Eacute, '2'},
        // Another symbol: its key on the United States layout, never a digit's ("#" is Shift+3 there).
        {{U'#', U'\''}, Qt::Key_NumberSign, 0}, {{U'+', U'*'}, Qt::Key_Plus, vkOemPlus},
    };
    for (const Case& c : others) EXPECT_EQ(VirtualKeyFromKey(c.key, false, c.chars), c.vk) << int(c.chars.plain);
    // The keypad, the keys that type no character and a key whose characters are not known keep
    // their codes.
    const struct {
        int key;
        bool keypad;
        SKeyChars chars;
        uint16_t vk;
    } fixed[] = {
        {Qt::Key_Plus, true, {U'+', U'+'}, vkAdd}, {Qt::Key_7, true, {U'7', U'7'}, vkNumpad0 + 7},
        {Qt::Key_F5, false, {}, vkF1 + 4},         {Qt::Key_Return, false, {U'\r', U'\r'}, vkReturn},
        {Qt::Key_Space, false, {U' ', U' '}, vkSpace}, {Qt::Key_Delete, false, {0x7F, 0x7F}, vkDelete},
        {Qt::Key_At, false, {}, '2'},               {Qt::Key_Semicolon, false, {}, vkOem1},
    };
    for (const auto& c : fixed) EXPECT_EQ(VirtualKeyFromKey(c.key, c.keypad, c.chars), c.vk) << c.key;
}

}  // namespace
