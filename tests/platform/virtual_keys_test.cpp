#include "platform/virtual_keys.h"

#include <QKeySequence>

#include <gtest/gtest.h>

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

}  // namespace
