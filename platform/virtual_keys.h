// Keys as the program stores them: the virtual-key codes of the shortcut file, the recorded key
// events and the key tables (one byte per key, 1 to 254), and their translation to and from the
// key codes the window system reports. A code names a physical key: which key of a keyboard
// carries a symbol key's code depends on its layout, which the pair of characters the key types
// tells (";" with ":" is the United States key of VK_OEM_1, ";" with "+" the Japanese key of
// VK_OEM_PLUS). Where no layout is known the symbol keys are taken as the United States layout
// places them.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum : uint16_t {
    vkBack = 0x08, vkTab = 0x09, vkReturn = 0x0D, vkShift = 0x10, vkControl = 0x11, vkMenu = 0x12,
    vkPause = 0x13, vkCapital = 0x14, vkEscape = 0x1B, vkSpace = 0x20, vkPrior = 0x21, vkNext = 0x22,
    vkEnd = 0x23, vkHome = 0x24, vkLeft = 0x25, vkUp = 0x26, vkRight = 0x27, vkDown = 0x28, vkSnapshot = 0x2C,
    vkInsert = 0x2D, vkDelete = 0x2E, vk0 = 0x30, vk9 = 0x39, vkA = 0x41, vkZ = 0x5A, vkLWin = 0x5B,
    vkRWin = 0x5C, vkApps = 0x5D, vkNumpad0 = 0x60, vkNumpad9 = 0x69, vkMultiply = 0x6A, vkAdd = 0x6B,
    vkSeparator = 0x6C, vkSubtract = 0x6D, vkDecimal = 0x6E, vkDivide = 0x6F, vkF1 = 0x70, vkF12 = 0x7B,
    vkF24 = 0x87, vkNumLock = 0x90, vkScroll = 0x91, vkOem1 = 0xBA, vkOemPlus = 0xBB, vkOemComma = 0xBC,
    vkOemMinus = 0xBD, vkOemPeriod = 0xBE, vkOem2 = 0xBF, vkOem3 = 0xC0, vkOem4 = 0xDB, vkOem5 = 0xDC,
    vkOem6 = 0xDD, vkOem7 = 0xDE, vkOem102 = 0xE2,
};

// The virtual key of a key event: qtKey is the window system's key code (Qt::Key), keypad whether
// the event came from the numeric keypad. A shifted symbol names its key on the United States
// layout (Shift+1 gives "!", which is the key of "1"). 0 for a key without a code.
uint16_t VirtualKeyFromQt(int qtKey, bool keypad);

// The characters a physical key types in the layout in force, without and with Shift; 0 where
// the layout is not known or the key types no character.
struct SKeyChars {
    char32_t plain = 0;
    char32_t shifted = 0;
};

// The virtual key of a key event whose key types chars: the code that the key's layout gives it
// (letters and digits by what the key types unshifted, symbol keys by the pair). A symbol never
// gets a digit's code. Without chars, VirtualKeyFromQt.
uint16_t VirtualKeyFromKey(int qtKey, bool keypad, SKeyChars chars);

// The window-system key code of a character as the key's caption names it (Qt::Key_A for "a").
int QtKeyOfChar(char32_t c);

// Whether a key that types c is a letter or digit key of another script than the Latin one (a
// Cyrillic or Greek letter, a Devanagari vowel sign or digit), which no code is known by.
bool IsOtherScriptChar(char32_t c);

// Whether c is one of the Latin letters "a" to "z", in either case.
bool IsLatinLetter(char32_t c);

// Whether a symbol key takes its code from the very pair it types, a pair that only that key of a
// keyboard types (";" with "+" is the Japanese key of VK_OEM_PLUS), rather than from its unshifted
// character alone.
bool IsPairKey(SKeyChars chars);

// The window-system key of a virtual key on the United States layout and whether it lies on the
// keypad; false for a code no key carries.
bool QtKeyFromVirtualKey(uint16_t vk, int& qtKey, bool& keypad);

// The same on the layout in force (platform/key_layout.h): a symbol key's code gives the key that
// carries it there ("+" of VK_OEM_PLUS is ";" on a Japanese keyboard).
bool QtKeyOnLayout(uint16_t vk, int& qtKey, bool& keypad);

// The name the key caps of the layout in force carry ("A", "F5", "Del", "Num++"), in the texts of
// the window system's key sequences; empty for a code without a key.
std::string VirtualKeyName(uint16_t vk);

}  // namespace platform
